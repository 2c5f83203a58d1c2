#pragma once

#include "base/QPoint.h"
#include "view/QMouseTrack.h"

class NView;
class OverviewInset;

/// Drags the frame of an overview inset inside the thumbnail; the release shows the dragged
/// area in the pane. Task coordinates are those of the clipping pane. A grab exactly at the
/// frame's centre drags like any other. User-interface thread only.
class MoveVisibleAreaTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;

    /// view: the inset's clipping pane (not owned, outlives the task).
    MoveVisibleAreaTask(OverviewInset& inset, NView* view);

    [[nodiscard]] bool HasMoved() const { return m_moved; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;

private:
    OverviewInset& m_inset;
    QPoint m_grabOffset;
    bool m_moved = false;
};
