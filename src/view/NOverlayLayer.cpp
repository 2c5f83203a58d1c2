/*
 * Groups overlays and keeps running counts of how many children are visible, shown and selected.
 * The counts change only by the difference in each reported state change, so every change must be
 * reported once and with the true old state. The report then goes on to the owner, while a
 * separate hidden flag follows the events of the layer itself.
 */
#include "view/NOverlayLayer.h"

const NRuntimeInfo NOverlayLayer::s_runtimeInfo("NOverlayLayer");

int NOverlayLayer::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NOverlayLayer::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NOverlayLayer::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NOverlayLayer::NOverlayLayer(NVisualObject* parent, NOverlay* owner)
    : NOverlay(parent), m_owner(owner)
{
    NOverlayLayer::ChangeState(kVisibleNotSelected);
}

void NOverlayLayer::OnChildStateChanged(NOverlay& child, int oldState, int newState)
{
    if ((oldState & kVisible) != 0)
        --m_visibleCount;
    if (oldState == kVisible)
        --m_shownCount;
    else if (oldState == kSelected || oldState == (kVisible | kSelected))
    {
        --m_selectedCount;
        --m_shownCount;
    }
    // The removal value -1 has all bits set and would otherwise count as visible.
    if (newState != -1)
    {
        if ((newState & kVisible) != 0)
            ++m_visibleCount;
        // A child going from visible to visible and selected leaves the visible and shown counts
        // unchanged and raises only the selected count.
        if (newState == kVisible)
            ++m_shownCount;
        else if (newState == kSelected || newState == (kVisible | kSelected))
        {
            ++m_selectedCount;
            ++m_shownCount;
        }
    }
    // The counts are already up to date here, so an owner that reads them sees the new state.
    if (m_owner != nullptr)
        m_owner->OnChildStateChanged(child, oldState, newState);
}

int NOverlayLayer::GetOrderKey() const
{
    return 0;
}

void NOverlayLayer::InvalidateChildren()
{
    ChildArray<NDrawable> children;
    GetDrawChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        (void)InvalidateObject(*children[i]);
}

bool NOverlayLayer::RecordShownState(int event)
{
    switch (event)
    {
    case kSetVisible:
    case kVisibleNotSelected:
    case kSetBoth:
        m_hidden = false;
        return true;
    case kClearVisible:
    case kClearBoth:
    case kSelectedNotVisible:
        m_hidden = true;
        return true;
    default:
        return false;
    }
}
