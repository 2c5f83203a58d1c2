/*
 * Maintains a tree of nodes whose effective visible and selected bits are their own bits masked by
 * the parent's effective ones. A change of own state first adjusts the own selected bits of the
 * ancestors, then is stored, then is carried down the subtree as far as effective states really
 * change. Changing the parent replays the selection, so that the old and the new ancestors both
 * stay consistent. A single static pointer marks the lowest hovered node, and a flag on each node
 * of its path lets two paths be compared without a list.
 */
#include "view/NVisualObject.h"

namespace
{
NVisualObject* s_hoverView = nullptr; // not owned
} // namespace

// Works on the unshifted two-bit form that GetOwnState returns: toggling selection turns 3 (both)
// into 1 (visible), and clearing visible turns 3 into 2.
int NVisualObject::OwnStateAfter(int event, int own)
{
    constexpr int visible = QVisualState::kVisible;
    constexpr int selected = QVisualState::kSelected;
    switch (event)
    {
    case kSetSelected:
        return own | selected;
    case kClearSelected:
        return own & ~selected;
    case kSetVisible:
        return own | visible;
    case kClearVisible:
        return own & ~visible;
    case kToggleSelected:
        return own ^ selected;
    case kClearBoth:
        return 0;
    case kVisibleNotSelected:
        return visible;
    case kSelectedNotVisible:
        return selected;
    case kSetBoth:
        return visible | selected;
    default:
        return own;
    }
}

void RBaseArray::Init(NVisualObject* const* items, int count)
{
    m_items = items;
    m_count = items == nullptr ? 0 : count;
}

const NRuntimeInfo NVisualObject::s_runtimeInfo("NVisualObject");

int NVisualObject::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NVisualObject::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NVisualObject::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NVisualObject::NVisualObject(NVisualObject* parent, int ownState) : m_parent(parent)
{
    SetOwnState(ownState);
    UpdateSubtree();
}

NVisualObject::~NVisualObject()
{
    // Runs while the parent is still linked, so ancestors selected only because of this node are
    // deselected too. In a destructor virtual calls on this object stop at this class, so
    // GetChildren shows no children here.
    ChangeState(kClearBoth);
    NVisualObject::SetParent(nullptr);
}

void NVisualObject::ChangeState(int event)
{
    ApplyOwnState(OwnStateAfter(event, GetOwnState()));
}

void NVisualObject::SetSelected(bool selected)
{
    ChangeState(selected ? kSetSelected : kClearSelected);
}

bool NVisualObject::CanOrderChildren() const
{
    return false;
}

void NVisualObject::SetChildOrderPending(bool pending)
{
    SetFlag(kChildOrderPending, pending);
}

void NVisualObject::SetSelectionLinked(bool linked)
{
    if (linked)
    {
        SetFlag(kSelectionUnlinked, false);
        return;
    }
    SetFlag(kSelectionUnlinked, true);
    SetOwnState(GetOwnState() | kSelected);
}

void NVisualObject::OnStateChanged(int) {}

void NVisualObject::OnOwnStateChanged(int) {}

void NVisualObject::SetParent(NVisualObject* parent)
{
    // Has to precede the change of m_parent, because SetHoverView walks the parent links to clear
    // the old marks. It also happens when the parent stays the same.
    if (IsOnHoverChain())
        SetHoverView(m_parent);
    if (parent == m_parent)
        return;
    const bool wasSelected = IsSelected();
    // Deselected under the old parent so that its ancestors can drop their selection. Without a
    // new parent the own selected bit stays cleared.
    if (wasSelected)
        ChangeState(kClearSelected);
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    m_parent = parent;
    if (parent != nullptr)
    {
        parent->AddChild(this);
        if (wasSelected)
            ChangeState(kSetSelected);
    }
    UpdateSubtree();
}

void NVisualObject::GetChildren(RBaseArray& children) const
{
    children.Init(nullptr, 0);
}

void NVisualObject::AddChild(NVisualObject*) {}

void NVisualObject::RemoveChild(NVisualObject*) {}

bool NVisualObject::UpdateFromParent()
{
    // A linked node without a parent gets 0, hence no effective bits whatever its own state.
    // UpdateFromParentState can supply another value: own 3 with parent state 1 gives 1.
    return ComputeState(m_parent != nullptr ? m_parent->GetState() : 0);
}

void NVisualObject::HandleAction(Action* action)
{
    if (m_parent != nullptr)
        m_parent->HandleAction(action);
    else if (action != nullptr)
        action->Perform();
}

void NVisualObject::SetOwnState(int ownState)
{
    const int previous = GetOwnState();
    const int own = ownState & kEffectiveMask;
    if (own == previous)
        return;
    // Replaces only the own bits: state byte 0x11 with own 3 becomes 0x1D, keeping the effective
    // visible bit and the hover flag.
    m_state = std::uint8_t((m_state & ~kOwnMask) | (own << kOwnShift));
    OnOwnStateChanged(previous);
}

bool NVisualObject::ComputeState(int parentState)
{
    // An unlinked node acts as if its parent were selected, so only its own bit decides: parent 1
    // and own 3 give 3 instead of 1.
    if (!IsSelectionLinked())
        parentState |= kSelected;
    const int state = parentState & GetOwnState();
    const int previous = GetState();
    if (state == previous)
        return false;
    m_state = std::uint8_t((m_state & ~kEffectiveMask) | state);
    OnStateChanged(previous);
    return true;
}

void NVisualObject::ApplyOwnState(int ownState)
{
    if (IsSelectionLinked())
    {
        if ((ownState & kSelected) != 0)
        {
            // Ancestors go first, since this node's effective selected bit is masked by theirs in
            // UpdateSubtree below.
            if (m_parent != nullptr)
                SelectAncestors(m_parent);
        }
        else if ((GetOwnState() & kSelected) != 0)
        {
            // Stored before asking the ancestors, because HasSelectedChild reads own bits and
            // would otherwise still count this node. The second SetOwnState below then finds
            // nothing to change.
            SetOwnState(ownState);
            if (m_parent != nullptr)
                DeselectAncestorsIfLast(m_parent);
        }
    }
    SetOwnState(ownState);
    UpdateSubtree();
}

void NVisualObject::SelectAncestors(NVisualObject* ancestor)
{
    if (ancestor->IsSelected())
        return;
    ancestor->SetOwnSelectedBit(true);
    // Own bits are set on the way up and effective states computed on the way back, so each
    // ancestor reads a parent that is already up to date.
    if (ancestor->m_parent != nullptr)
        SelectAncestors(ancestor->m_parent);
    ancestor->UpdateFromParent();
}

void NVisualObject::DeselectAncestorsIfLast(NVisualObject* ancestor)
{
    // With two selected children, deselecting one stops here; deselecting the other clears this
    // ancestor and goes on to the next one up.
    if ((ancestor->GetOwnState() & kSelected) == 0 || ancestor->HasSelectedChild())
        return;
    ancestor->SetOwnSelectedBit(false);
    if (ancestor->m_parent != nullptr)
        DeselectAncestorsIfLast(ancestor->m_parent);
    ancestor->UpdateFromParent();
}

int NVisualObject::CountSelectedChildren() const
{
    ChildArray<NVisualObject> children;
    GetChildren(children);
    int count = 0;
    for (int i = 0; i < children.GetCount(); ++i)
    {
        if ((children[i]->GetOwnState() & kSelected) != 0)
            ++count;
    }
    return count;
}

bool NVisualObject::HasSelectedChild() const
{
    ChildArray<NVisualObject> children;
    GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
        if ((children[i]->GetOwnState() & kSelected) != 0)
            return true;
    return false;
}

void NVisualObject::UpdateSubtree()
{
    // A child's effective state depends on this node only through its effective bits, so an
    // unchanged result ends the descent.
    if (!UpdateFromParent())
        return;
    ChildArray<NVisualObject> children;
    GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->UpdateSubtree();
}

void NVisualObject::UpdateFromParentState(int parentState)
{
    if (!ComputeState(parentState))
        return;
    ChildArray<NVisualObject> children;
    GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->UpdateSubtree();
}

void NVisualObject::SetOwnVisible(bool visible)
{
    const int own = GetOwnState();
    // The own selected bit is kept, so a hidden node can remain selected.
    SetOwnState(visible ? own | kVisible : own & ~kVisible);
    UpdateSubtree();
}

void NVisualObject::ClearSelection()
{
    DeselectSubtree();
}

void NVisualObject::DeselectSubtree()
{
    if ((GetOwnState() & kSelected) != 0)
    {
        SetOwnSelectedBit(false);
        UpdateFromParent();
    }
    ChildArray<NVisualObject> children;
    GetChildren(children);
    // Descends even when this node was not selected, since children may carry own selected bits
    // that are masked at present.
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->DeselectSubtree();
}

bool NVisualObject::IsAncestorOf(const NVisualObject* node) const
{
    for (; node != nullptr; node = node->m_parent)
    {
        if (node == this)
            return true;
    }
    return false;
}

NVisualObject* NVisualObject::FindAncestorOfClass(const NRuntimeInfo& info) const
{
    for (NVisualObject* node = m_parent; node != nullptr; node = node->m_parent)
    {
        if (node->RuntimeCast(info) != nullptr)
            return node;
    }
    return nullptr;
}

void NVisualObject::Detach()
{
    // The call is virtual, so an override such as NView's runs as well, unlike in the destructor.
    SetParent(nullptr);
}

NVisualObject* NVisualObject::GetHoverView()
{
    return s_hoverView;
}

void NVisualObject::SetHoverView(NVisualObject* view)
{
    if (view == s_hoverView)
        return;
    // Finds the lowest node shared with the former chain, while the old flags are still set.
    // Moving from R-A-B to R-A-C gives A: only B is cleared and only C marked. For a null view
    // there is no common node, and the whole former chain is cleared.
    NVisualObject* common = view;
    while (common != nullptr && !common->IsOnHoverChain())
        common = common->m_parent;
    for (NVisualObject* node = s_hoverView; node != nullptr && node != common;
         node = node->m_parent)
        node->SetFlag(kOnHoverChain, false);
    s_hoverView = view;
    for (NVisualObject* node = view; node != nullptr && node != common; node = node->m_parent)
        node->SetFlag(kOnHoverChain, true);
}

void NVisualObject::RequestParentChildOrder()
{
    if (m_parent != nullptr)
        m_parent->SetChildOrderPending(true);
}

void NVisualObject::SetQueuedForRedraw(bool queued)
{
    SetFlag(kQueuedForRedraw, queued);
}

void NVisualObject::SetOwnSelectedBit(bool selected)
{
    const int own = GetOwnState();
    SetOwnState(selected ? own | kSelected : own & ~kSelected);
}

void NVisualObject::SetFlag(std::uint8_t flag, bool on)
{
    // Flags change without any notification, unlike the own and effective bits.
    m_state = std::uint8_t(on ? (m_state | flag) : (m_state & ~flag));
}

const NRuntimeInfo NVisualObject::Action::s_runtimeInfo("NVisualObject::Action");

int NVisualObject::Action::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NVisualObject::Action::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NVisualObject::Action::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void NVisualObject::Action::Perform() {}

NVisualObject* NVisualObject::Action::GetTarget()
{
    return nullptr;
}
