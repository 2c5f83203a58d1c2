/*
 * Keeps references between tree items consistent from both ends: a referring part knows its
 * manager, and that manager lists the part. A new link enters one list and climbs the chain of
 * parent managers as an indirect one, so an item also knows of references to items below it.
 * Unlinking climbs the same way. Either end may be destroyed first, as each destructor detaches
 * the other side, except during tree teardown, when no list is touched.
 */
#include "workspace/LinkItems.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "ui/QTreeCtrl.h"
#include "ui/QTreeItem.h"
#include "workspace/WorkspaceQuestions.h"

#include <algorithm>
#include <string>

namespace
{
// Removes the first occurrence only; a part listed twice stays listed once.
bool Erase(std::vector<LinkedItem*>& list, LinkedItem* linked)
{
    auto it = std::find(list.begin(), list.end(), linked);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

bool IsTreeTornDown(const QTreeItem* item)
{
    // A null item or one outside a tree counts as torn down too, so destructors then leave other
    // objects alone.
    return item == nullptr || item->GetTreeCtrl() == nullptr || item->GetTreeCtrl()->IsDetached();
}
} // namespace

LinkItemManager::~LinkItemManager()
{
    if (IsTornDown())
        return;
    LinkItemManager* parent = GetParentManager();
    for (std::vector<LinkedItem*>* list : {&m_direct, &m_indirect})
    {
        for (LinkedItem* linked : *list)
        {
            // An indirect part stays with its own manager while that one lives.
            if (linked->m_manager == this)
            {
                // With its manager cleared, the part's own destructor will not call back into this
                // destroyed one.
                linked->m_manager = nullptr;
                linked->m_item = nullptr;
            }
            if (parent != nullptr)
                (void)parent->RemoveLink(linked, true);
        }
        list->clear();
    }
}

LinkItemManager* LinkItemManager::Of(QTreeItem* item)
{
    return dynamic_cast<LinkItemManager*>(item);
}

LinkItemManager* LinkItemManager::GetParentManager() const
{
    // The flag, not the pointer, marks the cache as filled, because null is a valid answer.
    if (!m_parentKnown)
    {
        m_parent = m_owner != nullptr ? Of(m_owner->GetParentItem()) : nullptr;
        m_parentKnown = true;
    }
    return m_parent;
}

bool LinkItemManager::IsTornDown() const
{
    return IsTreeTornDown(m_owner);
}

void LinkItemManager::AddLink(LinkedItem* linked, bool direct)
{
    (direct ? m_direct : m_indirect).push_back(linked);
    // One class entry linked to a run two levels below a root gives 1 direct link at the run and 1
    // indirect link at each manager above.
    if (LinkItemManager* parent = GetParentManager())
        parent->AddLink(linked, false);
}

bool LinkItemManager::RemoveLink(LinkedItem* linked, bool propagate)
{
    // The indirect list is searched only if the direct one lacks the part.
    const bool removed = Erase(m_direct, linked) || Erase(m_indirect, linked);
    if (propagate)
    {
        // The climb goes on even when the part was not listed here.
        if (LinkItemManager* parent = GetParentManager())
            (void)parent->RemoveLink(linked, true);
    }
    return removed;
}

void LinkItemManager::NotifyLinked()
{
    // Copies: a notified item may rebind itself.
    const std::vector<LinkedItem*> direct = m_direct;
    for (auto it = direct.rbegin(); it != direct.rend(); ++it)
        (*it)->OnManagerChanged(m_owner);
    // Copied after the direct parts were told, so changes they made to this list are seen.
    const std::vector<LinkedItem*> indirect = m_indirect;
    for (auto it = indirect.rbegin(); it != indirect.rend(); ++it)
        (*it)->OnManagerChanged(m_owner);
}

void LinkItemManager::PropagateLabel()
{
    if (m_owner == nullptr)
        return;
    NString label;
    m_owner->GetText(label);
    // Indirect parts are left out, since they name an item further down with a label of its own.
    for (auto it = m_direct.rbegin(); it != m_direct.rend(); ++it)
    {
        if (QTreeItem* item = (*it)->m_item)
            item->SetText(label);
    }
}

void LinkItemManager::TransferLinksTo(LinkItemManager& other)
{
    // Copies, because each RemoveLink shrinks the lists being walked.
    const std::vector<LinkedItem*> direct = m_direct;
    const std::vector<LinkedItem*> indirect = m_indirect;
    for (LinkedItem* linked : direct)
        (void)RemoveLink(linked, true);
    for (LinkedItem* linked : indirect)
        (void)RemoveLink(linked, true);
    // All parts have left by now, so an ancestor shared with other does not list them twice.
    for (LinkedItem* linked : direct)
        linked->Link(&other, linked->m_item, true);
    for (LinkedItem* linked : indirect)
        linked->Link(&other, linked->m_item, false);
}

void LinkItemManager::RemoveLinkedItems()
{
    for (std::vector<LinkedItem*>* list : {&m_direct, &m_indirect})
    {
        // The end is read afresh each time, since one deletion can take several parts out of the
        // list.
        while (!list->empty())
        {
            LinkedItem* linked = list->back();
            // The item's destructor takes its part out of this list and those above.
            if (QTreeItem* item = linked->m_item)
                (void)item->Delete(true, false);
            // The part may be destroyed by now, so just its address is compared. If it is still
            // listed it is taken out by hand, without which the loop would not end.
            if (!list->empty() && list->back() == linked)
            {
                linked->Unlink(true);
                (void)Erase(*list, linked);
            }
        }
    }
}

LinkedItem::~LinkedItem()
{
    if (m_manager != nullptr && !IsTreeTornDown(m_item))
        Unlink(true);
}

void LinkedItem::OnManagerChanged(QTreeItem* /*item*/) {}

// A bound part must leave its old manager first, since the pointer is simply overwritten.
void LinkedItem::Link(LinkItemManager* manager, QTreeItem* item, bool direct)
{
    m_manager = manager;
    m_item = item;
    if (m_manager != nullptr)
        m_manager->AddLink(this, direct);
}

void LinkedItem::Unlink(bool propagate)
{
    // Makes a second call harmless.
    if (m_manager == nullptr)
        return;
    (void)m_manager->RemoveLink(this, propagate);
    m_manager = nullptr;
}

bool LinkItemManager::ConfirmRemove(const NBaseString& typeWord, const NBaseString& referringWord,
                                    bool ask)
{
    // One key serves all type words, so an "Apply to all" answer covers them together.
    static const QuestionKey key(NStr("RemoveReferences"));
    if (!HasLinks())
        return true;
    const std::string type(typeWord.GetText(), std::size_t(typeWord.GetLength()));
    const std::string referring(referringWord.GetText(), std::size_t(referringWord.GetLength()));
    const std::string title = "Remove " + type;
    const std::string text = "Do you really want to remove this " + type + " and its dependencies?";
    // With 2 direct links, "MatchSet" and "Class" give "This MatchSet is referenced by 2 Class.";
    // with indirect links alone the number becomes "a".
    const std::string detail = "This " + type + " is referenced by " +
                               (DirectCount() > 0 ? std::to_string(DirectCount()) : "a") + " " +
                               referring + ".";
    if (ask && !AskYesNoApplyToAll(key, NStr(title.c_str()), NStr(text.c_str()),
                                   NStr(detail.c_str()), NStr("Yes"), NStr("No")))
        return false;
    // Reached after a yes, or directly when ask is false.
    RemoveLinkedItems();
    return true;
}
