#pragma once

#include "base/NDynamicArray.h"
#include "view/NOverlay.h"

class NOverlayLayer;

/// The root overlay of one view: holds the view's overlay layers (not owned; whoever builds the
/// manager creates, appends and deletes them). The layer array is its child and draw list.
/// User-interface thread only.
class NLayerManager : public NOverlay
{
public:
    using RuntimeClass = TRuntimeClass<NLayerManager, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// No layers; shown and unselected.
    explicit NLayerManager(NVisualObject* parent);
    ~NLayerManager() override;

    /// True.
    [[nodiscard]] bool CanOrderChildren() const override;
    /// The layers.
    void GetChildren(RBaseArray& children) const override;
    void GetDrawChildren(RBaseArray& children) const override;
    /// Sorts the layers by their order keys.
    void SortChildren() override;

    void AppendLayer(NOverlayLayer& layer);
    [[nodiscard]] int GetLayerCount() const { return m_layers.GetCount(); }

private:
    NDynamicArray<NVisualObject*> m_layers; // not owned
};
