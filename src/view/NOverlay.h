#pragma once

#include "view/NDrawable.h"

/// A drawable whose children stay in visibility order (selected children in front); the base
/// of every overlay. Children report their state changes to their layer through
/// OnChildStateChanged. User-interface thread only.
class NOverlay : public NDrawable
{
public:
    using RuntimeClass = TRuntimeClass<NOverlay, NDrawable>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Keys above this count as it.
    static constexpr int kMaxOrderKey = 100;

    /// State 0; not registered with parent.
    explicit NOverlay(NVisualObject* parent);

    /// Re-orders the children when their order is stale.
    void PrepareDraw() override;
    /// A child's state went from oldState to newState (-1: the child was removed); nothing in
    /// the base.
    virtual void OnChildStateChanged(NOverlay& child, int oldState, int newState);
    /// Sorts the draw children by GetOrderKey; nothing in the base, which keeps no list.
    virtual void SortChildren();
    /// 0 when selected, 10 otherwise; smaller keys come first.
    [[nodiscard]] virtual int GetOrderKey() const;

    /// SortChildren when the children's order is stale (the overlay must order its children),
    /// then the order is current.
    void AdjustChildsVisibilityOrder();

    /// Sorts items (overlays) by their order keys, those in state 0 moved behind the others in
    /// their previous order; equal keys end in the reverse of their previous order. Answers
    /// the number of items whose state is not 0.
    static int SortByVisibilityOrder(NVisualObject** items, int count);
};
