#pragma once

#include "base/NRuntimeInfo.h"

#include <cstdint>

class NVisualObject;

/// The state byte of a visual object: the effective and the own (requested) visible and
/// selected bits, and the hover, child-order, unlinked-selection and redraw-queue flags.
class QVisualState
{
public:
    /// Values of the two-bit states (effective or own).
    static constexpr std::uint8_t kVisible = 1;
    static constexpr std::uint8_t kSelected = 2;

protected:
    static constexpr std::uint8_t kEffectiveMask = 0x03;
    static constexpr std::uint8_t kOwnMask = 0x0C;
    static constexpr int kOwnShift = 2;
    static constexpr std::uint8_t kOnHoverChain = 0x10;
    static constexpr std::uint8_t kChildOrderPending = 0x20;
    static constexpr std::uint8_t kSelectionUnlinked = 0x40;
    static constexpr std::uint8_t kQueuedForRedraw = 0x80;

    std::uint8_t m_state = 0;
};

/// A non-owning window onto a parent's own array of child pointers, filled by
/// NVisualObject::GetChildren; walking it allocates nothing.
class RBaseArray
{
public:
    RBaseArray() = default;
    RBaseArray(const RBaseArray&) = delete;
    RBaseArray& operator=(const RBaseArray&) = delete;
    virtual ~RBaseArray() = default;

    /// Shows count items of the parent's storage (null with 0: no children).
    virtual void Init(NVisualObject* const* items, int count);
    /// Whether the array may show object.
    [[nodiscard]] virtual bool Accepts(const NVisualObject* object) const = 0;

    [[nodiscard]] int GetCount() const { return m_count; }

protected:
    NVisualObject* const* m_items = nullptr; // not owned: the parent's storage
    int m_count = 0;
};

/// A node of the tree in which everything visible in a pane lives: views and drawables. It
/// knows its parent (not owned), carries its own and its effective state (the own state masked
/// by the parent's effective state), keeps selection consistent with its ancestors and passes
/// actions up to the root. The hover chain (the path from the view under the mouse up to its
/// root) is marked on the nodes. User-interface thread only.
class NVisualObject : public QVisualState
{
public:
    using RuntimeClass = TRuntimeClass<NVisualObject>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    template <class T> class ChildArray;
    class Action;

    /// Events of ChangeState; each sets the own state as its name says.
    enum StateEvent : int
    {
        kSetSelected = 4,
        kClearSelected = 5,
        kSetVisible = 6,
        kClearVisible = 7,
        kToggleSelected = 8,
        kClearBoth = 9, // a node destroyed or detached
        kVisibleNotSelected = 10,
        kSelectedNotVisible = 11,
        kSetBoth = 12,
    };
    /// The own state (visible and selected bits) event asks for, from own; other events keep it.
    [[nodiscard]] static int OwnStateAfter(int event, int own);

    /// Links to parent without registering with it (the parent's own operations or the caller
    /// do that), then takes ownState.
    NVisualObject(NVisualObject* parent, int ownState);
    NVisualObject(const NVisualObject&) = delete;
    NVisualObject& operator=(const NVisualObject&) = delete;
    /// Clears the own state (deselecting ancestors as ChangeState does), then detaches.
    virtual ~NVisualObject();

    /// Applies the event's own state with selection propagation; an event outside 4..12
    /// re-applies the current own state.
    virtual void ChangeState(int event);
    virtual void SetSelected(bool selected);
    [[nodiscard]] virtual bool CanOrderChildren() const;
    virtual void SetChildOrderPending(bool pending);
    /// Unlinked, the node's selection neither pulls its ancestors in nor depends on theirs;
    /// unlinking sets the own selected bit (effective at the next update).
    virtual void SetSelectionLinked(bool linked);
    /// Called when the effective state changed.
    virtual void OnStateChanged(int previousState);
    /// Called when the own state changed.
    virtual void OnOwnStateChanged(int previousOwnState);
    /// Moves the hover chain to the old parent when the node was on it; for a new parent,
    /// leaves the old one (deselected first when selected, selected again under the new one)
    /// and registers with the new one.
    virtual void SetParent(NVisualObject* parent);
    /// Shows the children (none in the base).
    virtual void GetChildren(RBaseArray& children) const;
    /// Registration of a child; nothing in the base.
    virtual void AddChild(NVisualObject* child);
    virtual void RemoveChild(NVisualObject* child);
    /// Recomputes the effective state from the parent's; true when it changed.
    virtual bool UpdateFromParent();
    /// Hands the action to the parent; the root performs it.
    virtual void HandleAction(Action* action);

    [[nodiscard]] NVisualObject* GetParent() const { return m_parent; }
    /// The effective state bits (kVisible, kSelected).
    [[nodiscard]] int GetState() const { return m_state & kEffectiveMask; }
    [[nodiscard]] int GetOwnState() const { return (m_state & kOwnMask) >> kOwnShift; }
    [[nodiscard]] bool IsVisible() const { return (GetState() & kVisible) != 0; }
    [[nodiscard]] bool IsSelected() const { return (GetState() & kSelected) != 0; }

    /// Stores the own state and calls OnOwnStateChanged when it differs; nothing else.
    void SetOwnState(int ownState);
    /// The effective state from parentState; true when it changed.
    bool ComputeState(int parentState);
    /// What ChangeState does with a new own state: selection propagation, then the subtree.
    void ApplyOwnState(int ownState);
    [[nodiscard]] int CountSelectedChildren() const;
    /// Whether a child has its own selected bit; layers of many children answer without a copy.
    [[nodiscard]] virtual bool HasSelectedChild() const;
    /// UpdateFromParent, and when the state changed the children's subtrees.
    void UpdateSubtree();
    void UpdateFromParentState(int parentState);
    /// The own visible bit and the subtree, without selection propagation.
    void SetOwnVisible(bool visible);
    void ClearSelection();
    /// Deselects this node and every descendant; ancestors are left alone.
    void DeselectSubtree();
    /// True when node is this object or one of its descendants.
    [[nodiscard]] bool IsAncestorOf(const NVisualObject* node) const;
    /// The nearest ancestor (the parent first) of the class of info, or null.
    [[nodiscard]] NVisualObject* FindAncestorOfClass(const NRuntimeInfo& info) const;
    void Detach();

    /// The lowest node of the hover chain; null when none.
    [[nodiscard]] static NVisualObject* GetHoverView();
    /// Marks the chain from view up to its root, clearing the former chain (null: none).
    static void SetHoverView(NVisualObject* view);
    [[nodiscard]] bool IsOnHoverChain() const { return (m_state & kOnHoverChain) != 0; }

    [[nodiscard]] bool IsChildOrderPending() const { return (m_state & kChildOrderPending) != 0; }
    void RequestParentChildOrder();
    [[nodiscard]] bool IsSelectionLinked() const { return (m_state & kSelectionUnlinked) == 0; }
    [[nodiscard]] bool IsQueuedForRedraw() const { return (m_state & kQueuedForRedraw) != 0; }
    void SetQueuedForRedraw(bool queued);

private:
    /// Sets or clears the own selected bit, telling OnOwnStateChanged.
    void SetOwnSelectedBit(bool selected);
    static void SelectAncestors(NVisualObject* ancestor);
    static void DeselectAncestorsIfLast(NVisualObject* ancestor);
    void SetFlag(std::uint8_t flag, bool on);

    NVisualObject* m_parent; // not owned; null for a root or a detached node
};

/// The children of a node seen as T: empty unless the first child is a T (only the first is
/// tested; a parent keeps children of one kind). Elements are read from the last to the first
/// unless a rule says otherwise.
template <class T> class NVisualObject::ChildArray : public RBaseArray
{
public:
    void Init(NVisualObject* const* items, int count) override
    {
        RBaseArray::Init(items, count);
        if (count != 0 && !Accepts(items[0]))
            m_count = 0;
    }

    [[nodiscard]] bool Accepts(const NVisualObject* object) const override
    {
        return object != nullptr &&
               const_cast<NVisualObject*>(object)->RuntimeCast(T::s_runtimeInfo) != nullptr;
    }

    T* operator[](int i) const { return static_cast<T*>(m_items[i]); }
};

/// An action object handed up the tree (HandleAction) and performed by the root.
class NVisualObject::Action
{
public:
    using RuntimeClass = TRuntimeClass<Action>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    virtual ~Action() = default;

    /// Nothing in the base.
    virtual void Perform();
    /// Null in the base.
    [[nodiscard]] virtual NVisualObject* GetTarget();
};
