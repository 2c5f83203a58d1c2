#pragma once

#include "base/QPoint.h"
#include "ui/QMouseCapture.h"

class NBaseView;
class NGridCell;

/// The pointer over the views while a grid cell is dragged: the task follows the pointer until
/// every button is up, tells which object lies under it (Highlight), where it moves (Move) and
/// where it was released (Drop), and shows the cursor-table cursors 6 (pressed), 7 (over a
/// target) and 10 (over none). It waits for the pointer's events in the installed capture loop;
/// nothing runs while the pointer rests. User-interface thread only.
class DragMouseTask : private QMouseCapture::Client
{
public:
    /// Cursor-table entries.
    static constexpr int kCursorPressed = 6;
    static constexpr int kCursorOverTarget = 7;
    static constexpr int kCursorNoTarget = 10;
    /// The pointer must move more than this from the press, in x or y, before it drags.
    static constexpr int kDragThreshold = 5;

    DragMouseTask() = default;
    DragMouseTask(const DragMouseTask&) = delete;
    DragMouseTask& operator=(const DragMouseTask&) = delete;
    virtual ~DragMouseTask() = default;

    /// Follows the pointer from where it is now; view (not owned) limits the targets to that
    /// root pane's tree, null allows any. Answers the object under the pointer when the buttons
    /// were released; null for none or when the pointer never dragged.
    NBaseView* Run(NGridCell* cell, NBaseView* view);

protected:
    // Nothing in the base.
    /// The pointer is at point (the view's own coordinates) over view.
    virtual void Move(NBaseView* view, const QPoint& point);
    virtual void Highlight(NBaseView* object, bool on);
    virtual void Drop(NBaseView* object);

private:
    void OnPointer(const QMouseCapture::PointerState& state) override;
    void Follow(const QPoint& screen);

    NGridCell* m_cell = nullptr; // not owned; during Run
    NBaseView* m_view = nullptr; // not owned; during Run
    QPoint m_start;
    bool m_dragging = false;
    NBaseView* m_current = nullptr;
    bool m_running = false;
};

/// What lies under the screen point while cell is dragged: the root pane there (null when
/// none, or when view is given and it is another) into viewOut, the point in its own
/// coordinates into pointOut, and the deepest visible view at that point into objectOut (null
/// when none).
void FindDropTarget(NGridCell* cell, NBaseView* view, const QPoint& screen, QPoint& pointOut,
                    NBaseView*& viewOut, NBaseView*& objectOut);
