#pragma once

#include "base/QPoint.h"

#include <memory>

class QBaseWindow;
class QControl;

/// Two controls of one window side by side with a divider the user can drag (the native layer's
/// splitter). While it lives the controls are its panes; deleting it gives them back to the
/// window, where they keep their last places. User-interface thread only.
class QSplitter
{
public:
    class Factory;

    virtual ~QSplitter() = default;

    /// A splitter in window's client area, topOffset pixels below its top, with first at the
    /// left sized firstSize and second at the right sized secondSize. Null when no factory is
    /// installed or the native layer cannot make one (a control or the window without a native
    /// window).
    [[nodiscard]] static std::unique_ptr<QSplitter>
    CreateSideBySide(QBaseWindow& window, QControl& first, QControl& second, int topOffset,
                     const QPoint& firstSize, const QPoint& secondSize);
    /// Installs the native splitters' factory (null: none); answers the one it replaces.
    static Factory* Install(Factory* factory);

    /// The window's new outer size: the splitter fills the client area below the top offset,
    /// the right pane keeping at least 70 pixels.
    virtual void FitToOwner(const QPoint& size) = 0;
    /// A pane's width (0 left, 1 right); 0 when it is hidden.
    [[nodiscard]] virtual int GetPaneWidth(int index) = 0;
};

/// Makes the native splitters; the native layer installs one.
class QSplitter::Factory
{
public:
    virtual ~Factory() = default;
    [[nodiscard]] virtual std::unique_ptr<QSplitter>
    CreateSideBySide(QBaseWindow& window, QControl& first, QControl& second, int topOffset,
                     const QPoint& firstSize, const QPoint& secondSize) = 0;
};
