#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

class NBaseView;
class QRootPane;

/// Moves one view onto an off-screen surface for one drawing pass: the view's top-left corner
/// goes to a position in root coordinates and its bounds become the surface
/// (0, 0, width - 1, height - 1). Ending the move puts the view back where it was.
class OffScreenContext
{
public:
    /// Inactive.
    OffScreenContext() = default;
    /// Begin(view, position, size).
    OffScreenContext(NBaseView& view, const QPoint& position, const QPoint& size);
    OffScreenContext(const OffScreenContext&) = delete;
    OffScreenContext& operator=(const OffScreenContext&) = delete;
    /// End().
    virtual ~OffScreenContext();

    /// Saves the view's position in its parent, root pane and rectangle, moves its top-left
    /// corner to position (root coordinates) and attaches it to the same root pane with the
    /// bounds (0, 0, size.x - 1, size.y - 1). A move already begun is ended first.
    void Begin(NBaseView& view, const QPoint& position, const QPoint& size);
    /// When active: the saved root pane and rectangle, then the saved position.
    void End();

private:
    NBaseView* m_view = nullptr; // not owned; null when inactive
    QRootPane* m_savedRootPane = nullptr;
    QPoint m_savedPosition;
    QRect m_savedRect;
};
