#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <cstdint>

class GelPane;
class NBaseView;
class QDrawContext;

/// The peak layer of an MS-Run pane as the pane calls it. It has no overlays yet: it draws
/// nothing and holds no selection.
class SpotOverlayManager
{
public:
    explicit SpotOverlayManager(GelPane& pane) : m_pane(pane) {}
    SpotOverlayManager(const SpotOverlayManager&) = delete;
    SpotOverlayManager& operator=(const SpotOverlayManager&) = delete;

    /// The peaks under rect (view coordinates of mapping); overlapped is the reference pass
    /// drawn without outlines.
    void DrawPeaks(QDrawContext& /*context*/, const QRect& /*rect*/, const NBaseView& /*mapping*/,
                   bool /*overlapped*/)
    {
    }
    void DrawLabels(QDrawContext& /*context*/, const QRect& /*rect*/) {}
    void UnselectAll() {}
    [[nodiscard]] bool HasSelectedOverlays() const { return false; }
    /// Appends the peak identifiers of the selected overlays, the last overlay first.
    void GetSelectedPeakIds(NDynamicArray<std::int32_t>& /*out*/) const {}
    /// Selects the overlay of the peak; false when the layer has none for it.
    bool SelectPeak(std::int32_t /*id*/) { return false; }
    /// The selection outline is redrawn with the pane's next redraw.
    void FlagOutlineForRedraw() {}

    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    GelPane& m_pane;
};
