#pragma once

#include "base/QPoint.h"

/// A window that needs room to be of use when docked: the docking layer keeps its pane at least
/// this client size, whatever else shares the dock.
class QDockedMinimum
{
public:
    virtual ~QDockedMinimum() = default;
    /// Width and height in pixels of the window's client area.
    [[nodiscard]] virtual QPoint GetDockedMinSize() const = 0;
};
