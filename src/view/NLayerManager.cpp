/*
 * Keeps a view's overlay layers in one array that serves as both child list and draw list, so a
 * change to its order affects both.
 */
#include "view/NLayerManager.h"

#include "view/NOverlayLayer.h"

const NRuntimeInfo NLayerManager::s_runtimeInfo("NLayerManager");

int NLayerManager::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NLayerManager::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NLayerManager::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NLayerManager::NLayerManager(NVisualObject* parent) : NOverlay(parent)
{
    ChangeState(kVisibleNotSelected);
}

NLayerManager::~NLayerManager() = default;

bool NLayerManager::CanOrderChildren() const
{
    return true;
}

void NLayerManager::GetChildren(RBaseArray& children) const
{
    children.Init(m_layers.GetItems(), m_layers.GetCount());
}

void NLayerManager::GetDrawChildren(RBaseArray& children) const
{
    children.Init(m_layers.GetItems(), m_layers.GetCount());
}

// Sorts the member array in place, so a layer's index from before the call may afterwards name
// another layer.
void NLayerManager::SortChildren()
{
    (void)SortByVisibilityOrder(m_layers.GetItems(), m_layers.GetCount());
}

// Does not sort or touch the layer's parent; order keys count once SortChildren runs.
void NLayerManager::AppendLayer(NOverlayLayer& layer)
{
    (void)m_layers.Add(&layer);
}
