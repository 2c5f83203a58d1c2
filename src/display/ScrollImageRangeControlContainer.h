#pragma once

#include "view/RangeControl.h"

#include <memory>

class GelPane;
class NBaseView;

/// The scroll bar of an MS-Run cell along one of its edges: a rectangular range control that
/// shows which fraction of the run's image the pane shows along that edge, and whose release
/// zooms and scrolls the pane and its followers as one "Zoom Image". User-interface thread only.
class ScrollImageRangeControlContainer : public RangeControlListener
{
public:
    /// The command the release records.
    static constexpr int kZoomImageCommand = 39901;

    /// A horizontal (flag true) or vertical control on cell, at (0, 0) with the cell's size,
    /// with this container as its listener. pane is not owned and may be null.
    ScrollImageRangeControlContainer(NBaseView& cell, GelPane* pane, bool horizontal);
    ~ScrollImageRangeControlContainer() override;

    /// The bar shows the pane's visible fraction of the image extent along its edge; the
    /// control is invalidated when it changed. Nothing without a pane, an image extent or a
    /// zoom.
    void UpdateFromPane();
    /// Phase 1: the control is redrawn. Phase 0: the pane takes the bar's range.
    void OnRangeChanged(int phase, int keys) override;

    [[nodiscard]] RangeControl& GetControl() const { return *m_control; }
    [[nodiscard]] GelPane* GetPane() const { return m_pane; }

private:
    /// The image extent along the bar's edge, the pane's zoom and offset along it, and the
    /// clipping pane's extent along it; false when one of them cannot be used.
    bool ReadAxis(double& n, double& zoom, double& offset, double& view) const;

    GelPane* m_pane; // not owned
    std::unique_ptr<RangeControl> m_control;
    bool m_horizontal;
};
