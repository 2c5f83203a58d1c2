#pragma once

#include <vector>

class LinkedItem;
class NBaseString;
class QTreeItem;

/// The references to a tree item: the referring parts that name the item itself (direct) or an
/// item below it (indirect), each in the order added. Neither list owns its parts.
/// User-interface thread only.
class LinkItemManager
{
public:
    LinkItemManager() = default;
    LinkItemManager(const LinkItemManager&) = delete;
    LinkItemManager& operator=(const LinkItemManager&) = delete;
    /// While the tree lives: every listed part forgets this manager and its item, and leaves
    /// the managers above the owner. A torn-down tree touches no list.
    virtual ~LinkItemManager();

    void SetOwner(QTreeItem* owner)
    {
        m_owner = owner;
        m_parentKnown = false;
    }
    [[nodiscard]] QTreeItem* GetOwner() const { return m_owner; }
    /// Records manager as the one of the owner's parent, sparing its look-up.
    void SetParentManager(LinkItemManager* manager)
    {
        m_parent = manager;
        m_parentKnown = true;
    }

    /// Appends linked to the direct or the indirect list, then to every manager above the owner
    /// as an indirect reference.
    void AddLink(LinkedItem* linked, bool direct);
    /// Takes linked out of the direct list, else of the indirect one; with propagate, out of
    /// every manager above the owner too. False when it is in neither list here.
    bool RemoveLink(LinkedItem* linked, bool propagate);
    [[nodiscard]] bool HasLinks() const { return !m_direct.empty() || !m_indirect.empty(); }
    [[nodiscard]] int DirectCount() const { return int(m_direct.size()); }
    /// LinkedItem::OnManagerChanged with the owner on the direct parts, then on the indirect
    /// ones, each list from the last to the first.
    void NotifyLinked();
    /// The items of the direct list, from the last to the first, take the owner's label.
    void PropagateLabel();
    /// Every part leaves this manager (and those above it) and binds to other: the direct ones
    /// directly, the indirect ones indirectly.
    void TransferLinksTo(LinkItemManager& other);
    /// Deletes from the tree the items of the direct list, from the last to the first, then
    /// those of the indirect list, without asking; both lists end empty.
    void RemoveLinkedItems();
    /// Without references true at once. Otherwise asks, when ask, "Do you really want to remove
    /// this <type> and its dependencies?" under the reference questions' key ("Apply to all");
    /// on yes the referring items leave the tree. False on no.
    bool ConfirmRemove(const NBaseString& typeWord, const NBaseString& referringWord, bool ask);

    [[nodiscard]] const std::vector<LinkedItem*>& GetDirectLinks() const { return m_direct; }
    [[nodiscard]] const std::vector<LinkedItem*>& GetIndirectLinks() const { return m_indirect; }

    /// The manager of item, or null when it carries none.
    [[nodiscard]] static LinkItemManager* Of(QTreeItem* item);

private:
    /// The manager of the owner's parent, or null.
    [[nodiscard]] LinkItemManager* GetParentManager() const;
    /// The owner's tree is being torn down (or there is no owner in a tree).
    [[nodiscard]] bool IsTornDown() const;

    QTreeItem* m_owner = nullptr;        // the item this part belongs to
    // Cache of GetParentManager: an item keeps its parent for life.
    mutable LinkItemManager* m_parent = nullptr;
    mutable bool m_parentKnown = false;
    std::vector<LinkedItem*> m_direct;   // not owned
    std::vector<LinkedItem*> m_indirect; // not owned
};

/// The referring part of a tree item: the manager of the item it refers to, or none.
class LinkedItem
{
public:
    LinkedItem() = default;
    LinkedItem(const LinkedItem&) = delete;
    LinkedItem& operator=(const LinkedItem&) = delete;
    /// Leaves its manager (with propagation), unless the tree is being torn down.
    virtual ~LinkedItem();

    /// The referred item changed; item is the manager's owner.
    virtual void OnManagerChanged(QTreeItem* item);

    /// Records manager and item; with a manager, LinkItemManager::AddLink there.
    void Link(LinkItemManager* manager, QTreeItem* item, bool direct);
    /// When bound: LinkItemManager::RemoveLink on the manager, then the manager is forgotten.
    void Unlink(bool propagate);

    [[nodiscard]] LinkItemManager* GetManager() const { return m_manager; }
    [[nodiscard]] QTreeItem* GetLinkItem() const { return m_item; }

private:
    friend class LinkItemManager;

    LinkItemManager* m_manager = nullptr; // not owned
    QTreeItem* m_item = nullptr;          // the item this part belongs to
};
