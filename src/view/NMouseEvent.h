#pragma once

#include "base/QPoint.h"

class NBaseView;

/// A mouse event of the views: the pointer in window coordinates, the modifier keys, the view
/// it was dispatched to, the button (or the wheel notches) and the double-click flag.
class NMouseEvent
{
public:
    /// Modifier key bits.
    static constexpr int kShift = 1;
    static constexpr int kControl = 2;
    static constexpr int kAlt = 4;

    /// Buttons.
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kMiddle = 2;

    /// The native double-click wait: whether a second press of the button comes within the
    /// double-click time with the pointer staying within 4 pixels of the event's point. The
    /// native layer installs one.
    class DoubleClickWaiter
    {
    public:
        virtual ~DoubleClickWaiter() = default;
        virtual bool WaitForDoubleClick(const NMouseEvent& event, int button) = 0;
    };

    /// A pointer event (moves): button 0, no double click.
    NMouseEvent(const QPoint& point, int keys, NBaseView* view);
    /// A button event.
    NMouseEvent(const QPoint& point, int keys, NBaseView* view, int button, bool doubleClick);
    /// A wheel event: the notches (positive away from the user) in the button field.
    [[nodiscard]] static NMouseEvent Wheel(const QPoint& point, int keys, NBaseView* view,
                                           int notches);

    /// The point in view's own coordinates.
    [[nodiscard]] QPoint GetPositionIn(const NBaseView& view) const;
    [[nodiscard]] int GetNotches() const { return button; }
    /// Sets the double-click flag from the installed waiter (false without one).
    void DetectDoubleClick();
    /// Installs waiter (null: none) and answers the one it replaces; not owned.
    static DoubleClickWaiter* InstallDoubleClickWaiter(DoubleClickWaiter* waiter);

    QPoint point;
    int keys = 0;
    NBaseView* view = nullptr; // not owned
    int button = 0;
    bool doubleClick = false;
};
