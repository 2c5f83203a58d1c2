#pragma once

#include "base/QPoint.h"

/// Where a 3D scene draws: a window or an off-screen buffer on which the program's one OpenGL
/// context can be made current. The GL canvas peer implements it on screen; tests and
/// benchmarks use an off-screen buffer.
class QGLSurface
{
public:
    virtual ~QGLSurface() = default;

    /// Makes the shared context current on this surface; false when that fails.
    [[nodiscard]] virtual bool MakeCurrent() = 0;
    /// Shows the back buffer (a no-op off screen).
    virtual void SwapBuffers() = 0;
    /// Size in pixels.
    [[nodiscard]] virtual QPoint GetSize() = 0;
    /// Whether the window has the keyboard focus.
    [[nodiscard]] virtual bool HasFocus() = 0;
};
