#pragma once

#include "view/QMouseTrack.h"

class GelPane;

/// Shows the pane's magnifier square under the pointer while the button is down, scrolling the
/// pane while the pointer lingers beyond its visible edge. The last square stays until the
/// pane's next redraw. User-interface thread only.
class MagnifyMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    /// Auto-scroll: at least one pixel per step, a step every 0.05 s.
    static constexpr int kScrollStep = 1;
    static constexpr double kScrollPeriod = 0.05;
    static constexpr int kScrollMargin = 10000;

    explicit MagnifyMouseTask(GelPane& pane);

protected:
    void Begin(const QPoint& pressPoint) override;
    void Track(const QPoint& point) override;

private:
    GelPane& m_pane;
};
