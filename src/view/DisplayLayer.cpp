#include "view/DisplayLayer.h"

const NRuntimeInfo DisplayLayer::s_runtimeInfo("DisplayLayer");

int DisplayLayer::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* DisplayLayer::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& DisplayLayer::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

DisplayLayer::DisplayLayer(NVisualObject* parent, NOverlay* owner) : NOverlayLayer(parent, owner)
{
}

bool DisplayLayer::CanOrderChildren() const
{
    return true;
}

void DisplayLayer::GetChildren(RBaseArray& children) const
{
    children.Init(m_displayList.GetItems(), m_displayList.GetCount());
}

void DisplayLayer::GetDrawChildren(RBaseArray& children) const
{
    children.Init(m_displayList.GetItems(), m_displayList.GetCount());
}

void DisplayLayer::OnChildStateChanged(NOverlay& child, int oldState, int newState)
{
    NOverlayLayer::OnChildStateChanged(child, oldState, newState);
    if (newState == -1)
    {
        if (m_listed.erase(&child) != 0)
            (void)m_displayList.Remove(&child);
        SetChildOrderPending(true);
        (void)InvalidateObject(child);
    }
    else
    {
        if (oldState == 0 && m_listed.insert(&child).second)
            (void)m_displayList.Add(&child);
        if (oldState != 0 || newState != 0)
        {
            SetChildOrderPending(true);
            (void)InvalidateObject(child);
        }
    }
    if (NVisualObject* parent = GetParent())
        if (void* overlay = parent->RuntimeCast(NOverlay::s_runtimeInfo))
            static_cast<NOverlay*>(overlay)->OnChildStateChanged(child, oldState, newState);
}

void DisplayLayer::DropHidden()
{
    int kept = 0;
    for (int i = 0; i < m_displayList.GetCount(); ++i)
    {
        NVisualObject* item = m_displayList[i];
        if (item->GetState() == 0)
            (void)m_listed.erase(item);
        else
            m_displayList[kept++] = item;
    }
    m_displayList.SetCount(kept);
}

void DisplayLayer::SortChildren()
{
    const int shown = SortByVisibilityOrder(m_displayList.GetItems(), m_displayList.GetCount());
    for (int i = shown; i < m_displayList.GetCount(); ++i)
        (void)m_listed.erase(m_displayList[i]);
    m_displayList.SetCount(shown);
}
