/*
 * Gives GL code an off-screen target without a window system. The first surface made sets up one
 * display, config and context for the process; each surface adds only a pbuffer of its own.
 * Because the context is shared, GL objects and state outlive a surface and are seen by the next
 * one. MakeCurrent has to come before any drawing, as it chooses whose pbuffer receives it.
 */
#pragma once

#include "view/QGLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <stdexcept>

/// An off-screen surface for the 3D tests: a pbuffer of Mesa's surfaceless EGL platform with
/// 8 bits per channel (alpha too) and 16 depth bits, in a process-wide desktop OpenGL context.
/// Software rendering is forced so that pixel probes stay exact on any machine. Never in the
/// same process as a window's GL context.
class EglSurface : public QGLSurface
{
public:
    EglSurface(int width, int height) : m_width(width), m_height(height)
    {
        Shared& shared = GetShared();
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        m_surface = eglCreatePbufferSurface(shared.display, shared.config, attributes);
        if (m_surface == EGL_NO_SURFACE)
            throw std::runtime_error("no EGL pbuffer");
    }
    ~EglSurface() override
    {
        Shared& shared = GetShared();
        // EGL puts off destroying a surface that is still current, so it is unbound first. This
        // leaves the thread with no context even when another EglSurface was current; that one
        // needs MakeCurrent again.
        eglMakeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(shared.display, m_surface);
    }

    bool MakeCurrent() override
    {
        Shared& shared = GetShared();
        return eglMakeCurrent(shared.display, m_surface, m_surface, shared.context) == EGL_TRUE;
    }
    // Only counts, as a pbuffer has no window to show its picture in.
    void SwapBuffers() override { ++swaps; }
    QPoint GetSize() override { return QPoint(m_width, m_height); }
    bool HasFocus() override { return focus; }

    int swaps = 0;
    bool focus = false;

private:
    struct Shared
    {
        EGLDisplay display = EGL_NO_DISPLAY;
        EGLConfig config = nullptr;
        EGLContext context = EGL_NO_CONTEXT;
    };

    static Shared& GetShared()
    {
        // Runs once, on first use. A throw leaves the static unset, so the next surface tries
        // again.
        static Shared shared = []
        {
            // Mesa reads this while it sets up the display, so it has to come before
            // eglInitialize.
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            Shared s;
            auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getDisplay == nullptr)
                throw std::runtime_error("no eglGetPlatformDisplayEXT");
            s.display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, nullptr, nullptr))
                throw std::runtime_error("no surfaceless EGL display");
            // eglCreateContext makes a context for the API bound at that moment, and EGL starts
            // out with OpenGL ES.
            eglBindAPI(EGL_OPENGL_API);
            const EGLint want[] = {EGL_RED_SIZE,     8, EGL_GREEN_SIZE,      8,
                                   EGL_BLUE_SIZE,    8, EGL_ALPHA_SIZE,      8,
                                   EGL_DEPTH_SIZE,   16, EGL_SURFACE_TYPE,   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,   EGL_NONE};
            EGLint count = 0;
            if (!eglChooseConfig(s.display, want, &s.config, 1, &count) || count < 1)
                throw std::runtime_error("no EGL config");
            s.context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, nullptr);
            if (s.context == EGL_NO_CONTEXT)
                throw std::runtime_error("no EGL context");
            return s;
        }();
        return shared;
    }

    int m_width;
    int m_height;
    EGLSurface m_surface = EGL_NO_SURFACE;
};
