/*
 * Keeps a flat list of shown overlays up to date from their state changes. OnChildStateChanged
 * adds or removes entries and marks the order as pending; SortChildren and DropHidden later cut
 * off the overlays whose state has become 0. The list carries the order, while m_listed, a hash
 * set of the same pointers, tells whether one is present, so a change to one must be made to the
 * other.
 */
#include "view/DisplayLayer.h"

#include <algorithm>
#include <cstdint>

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

DisplayLayer::DisplayLayer(NVisualObject* parent, NOverlay* owner) : NOverlayLayer(parent, owner) {}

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
        // The set is asked first, so the list is searched only for a child it holds.
        if (m_listed.Erase(&child))
            (void)m_displayList.Remove(&child);
        SetChildOrderPending(true);
        (void)InvalidateObject(child);
    }
    else
    {
        // A child that goes to state 0 stays listed until the next SortChildren or DropHidden. If
        // it is shown again before that, Insert returns false and it is not listed twice.
        if (oldState == 0 && m_listed.Insert(&child))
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
    // Moves the kept items down in place: states 1, 0, 2 leave the first and third item, and kept
    // ends at 2.
    int kept = 0;
    for (int i = 0; i < m_displayList.GetCount(); ++i)
    {
        NVisualObject* item = m_displayList[i];
        if (item->GetState() == 0)
            (void)m_listed.Erase(item);
        else
            m_displayList[kept++] = item;
    }
    m_displayList.SetCount(kept);
}

void DisplayLayer::SortChildren()
{
    const int shown = SortByVisibilityOrder(m_displayList.GetItems(), m_displayList.GetCount());
    // The cut-off tail must leave the set before SetCount drops it, or a later Insert would refuse
    // those overlays.
    for (int i = shown; i < m_displayList.GetCount(); ++i)
        (void)m_listed.Erase(m_displayList[i]);
    m_displayList.SetCount(shown);
}

// Needs a non-empty table, since the mask comes from its length. The upper half is folded down
// because the mask keeps only low bits.
std::size_t DisplayLayer::PointerSet::Home(const NVisualObject* object) const
{
    std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) >> 3;
    h *= 0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 32)) & (m_slots.size() - 1);
}

std::size_t DisplayLayer::PointerSet::SlotOf(const NVisualObject* object) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = Home(object);
    // Ends because at least half of the slots are empty.
    while (m_slots[at] != nullptr && m_slots[at] != object)
        at = (at + 1) & mask;
    return at;
}

bool DisplayLayer::PointerSet::Insert(const NVisualObject* object)
{
    if (object == nullptr)
        return false;
    // Sixteen slots take eight members; for the ninth, 2 * 9 > 16 doubles the table to 32. The
    // first insertion creates 16 slots.
    if (2 * (m_count + 1) > m_slots.size())
    {
        std::vector<const NVisualObject*> old(std::max<std::size_t>(16, 2 * m_slots.size()),
                                              nullptr);
        // After the swap old holds the former table. Its members are placed anew because a home
        // depends on the table's length.
        old.swap(m_slots);
        for (const NVisualObject* member : old)
            if (member != nullptr)
                m_slots[SlotOf(member)] = member;
    }
    const NVisualObject*& slot = m_slots[SlotOf(object)];
    if (slot == object)
        return false;
    slot = object;
    ++m_count;
    return true;
}

bool DisplayLayer::PointerSet::Erase(const NVisualObject* object)
{
    if (object == nullptr || m_slots.empty())
        return false;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = SlotOf(object);
    if (m_slots[hole] != object)
        return false;
    m_slots[hole] = nullptr;
    --m_count;
    // Members after the hole in its run move back when their home is not between the hole and
    // them, so that every member stays reachable from its home.
    for (std::size_t at = (hole + 1) & mask; m_slots[at] != nullptr; at = (at + 1) & mask)
    {
        const std::size_t home = Home(m_slots[at]);
        // Tests whether home lies after the hole and no further than at, going round the end of
        // the table. With 16 slots, hole 14 and a member at 1, a home of 15 stays, while a home of
        // 14 moves to the hole and slot 1 becomes the new hole.
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (stays)
            continue;
        m_slots[hole] = m_slots[at];
        m_slots[at] = nullptr;
        hole = at;
    }
    return true;
}
