#pragma once

#include "view/NOverlay.h"

/// An overlay that groups overlays and counts the states of its children from their reports,
/// passing each report on to its owner. User-interface thread only.
class NOverlayLayer : public NOverlay
{
public:
    using RuntimeClass = TRuntimeClass<NOverlayLayer, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Counts 0, hidden; then shown and unselected. owner (not owned) receives the reports.
    NOverlayLayer(NVisualObject* parent, NOverlay* owner);

    /// Counts, then the report to the owner.
    void OnChildStateChanged(NOverlay& child, int oldState, int newState) override;
    /// 0.
    [[nodiscard]] int GetOrderKey() const override;
    /// Invalidates every draw child, the last first.
    virtual void InvalidateChildren();

    /// Events 6, 10 and 12 clear the hidden flag, 7, 9 and 11 set it; true for those events.
    bool RecordShownState(int event);

    [[nodiscard]] NOverlay* GetOwner() const { return m_owner; }
    [[nodiscard]] int GetVisibleCount() const { return m_visibleCount; }
    [[nodiscard]] int GetShownCount() const { return m_shownCount; }
    [[nodiscard]] int GetSelectedCount() const { return m_selectedCount; }
    [[nodiscard]] bool IsHiddenAsAWhole() const { return m_hidden; }

private:
    NOverlay* m_owner; // not owned
    int m_visibleCount = 0;
    int m_shownCount = 0;
    int m_selectedCount = 0;
    bool m_hidden = true;
};
