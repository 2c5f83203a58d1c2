#pragma once

#include "view/QMouseTrack.h"

class Gel3DPane;

/// The drag of the zoom/contrast tool: sideways zooms, up and down change the contrast of the
/// target runs; moves below 2 pixels add up.
class ContrastZoom3DTask : public QMouseTrack
{
public:
    explicit ContrastZoom3DTask(Gel3DPane& pane);

    // The steps, public so that scripted pointer steps can drive them.
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    /// The tool's cursor again once the pointer rested at one point for two holds.
    void Hold(const QPoint& point) override;

private:
    Gel3DPane& m_pane;
    QPoint m_last{0, 0};
};
