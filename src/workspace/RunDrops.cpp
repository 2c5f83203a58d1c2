// MS-Runs of match sets dropped on match sets: reordering, adding to another match set and
// carrying their matches over to the new leaves.

#include "workspace/WorkspaceItems.h"

#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/SeriesManager.h"
#include "ui/ApplicationQuestion.h"
#include "ui/ShowProgress.h"
#include "workspace/MatchManagerTool.h"
#include "workspace/WorkspaceQuestions.h"

#include <algorithm>
#include <vector>

namespace
{
bool HasMatchedChild(const NPopulation* node)
{
    const auto& children = node->GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [](const NPopulation* child) { return child->HasMatches(); });
}

bool HasDetectedRun(const NPopulation* node)
{
    for (NPopulation* child : node->GetChildren())
        if (child->IsLeaf() && static_cast<NPopulationLeaf*>(child)->IsDetected())
            return true;
    return false;
}

bool HoldsSubMatchSets(const NPopulation* node)
{
    const auto& children = node->GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [](const NPopulation* child) { return !child->IsLeaf(); });
}

constexpr int kPoolFileType = 513;
constexpr int kPoolGroupType = 514;

/// No child but the hidden fusion leaf.
bool IsEmptyMatchSet(const NPopulation* node)
{
    for (const NPopulation* child : node->GetChildren())
        if (!child->IsFusionLeaf())
            return false;
    return true;
}

bool HoldsRuns(const NPopulation* node)
{
    return IsEmptyMatchSet(node) || node->GetChild(0)->IsLeaf();
}

/// "Cancel" of the reference warning for match sets.
bool RefusesMatchSetReferenceChange()
{
    return AskApplicationQuestionRememberedWithDefault(
        GetApplicationQuestionKey(), NStr("Move matchSet"),
        NStr("Do you really want to move matchSet?"),
        NStr("It is not recommended to change reference when matches already exist"), false,
        NStr("Cancel"), NStr("Move"));
}

/// The copy-or-move question: 1 copy, 0 move, -1 cancelled.
int AskCopyOrMove(const NPopulation* s)
{
    static const QuestionKey key;
    const bool copy = AskQuestion(nullptr, key, NStr("MatchSet"),
                                  NString(NStr("Do you want to copy or move '"), s->GetName(),
                                          NStr("'?")),
                                  NStr(""), NStr(""), true, NStr("Copy"), NStr("Move"), false, true);
    if (copy)
        return 1;
    return NPopUpDialogManager::Get().IsQuestionCancelled() ? -1 : 0;
}

/// The inside-or-after question: 1 inside, 0 after, -1 cancelled.
int AskInsideOrAfter(const NPopulation* s, const NPopulation* t, bool copy)
{
    static const QuestionKey key;
    const NString verb(copy ? NStr("copy") : NStr("move"));
    const bool inside = AskQuestion(
        nullptr, key, NString(NStr("MatchSet "), verb),
        NString(NStr("Where do you want to "), verb, NStr(" '"), s->GetName(), NStr("'?")),
        NString(NStr("You can "), verb, NStr(" the matchSet '"), s->GetName(),
                NString(NStr("' inside or after the matchSet '"), t->GetName(), NStr("'."))),
        NStr(""), true, NString(NStr("Inside '"), t->GetName(), NStr("'")),
        NString(NStr("After '"), t->GetName(), NStr("'")), false, true);
    if (inside)
        return 1;
    return NPopUpDialogManager::Get().IsQuestionCancelled() ? -1 : 0;
}

/// "Cancel" of the reference warning for MS-Runs.
bool RefusesRunReferenceChange()
{
    return AskApplicationQuestionRememberedWithDefault(
        GetApplicationQuestionKey(), NStr("Move MS-Run"), NStr("Do you really want to move MS-Run?"),
        NStr("It is not recommended to change reference when matches already exist."), false,
        NStr("Cancel"), NStr("Move"));
}

/// Some leaf of node's subtree is of the same MS-Run file as leaf (by path or identity).
bool IncludesRun(NPopulation* node, const NPopulationLeaf& leaf)
{
    std::vector<NPopulationLeaf*> leaves;
    NPopulation::CollectLeavesOf(node, true, leaves);
    return std::any_of(leaves.begin(), leaves.end(), [&leaf](const NPopulationLeaf* other) {
        return other->GetImageID().GetPath().IsEqual(leaf.GetImageID().GetPath()) ||
               (!MatchManagerTool::FileIdOf(leaf).IsNil() &&
                MatchManagerTool::FileIdOf(*other) == MatchManagerTool::FileIdOf(leaf));
    });
}

/// The restore entry of a source root, made on first use.
MatchManagerTool::RestoreSource& EntryOf(std::vector<MatchManagerTool::RestoreSource>& entries,
                                         NPopulation* root)
{
    const NString& id = root->GetIdentifier().GetText();
    for (MatchManagerTool::RestoreSource& entry : entries)
        if (entry.rootId.GetLength() == id.GetLength() &&
            std::equal(id.GetText(), id.GetText() + id.GetLength(), entry.rootId.GetText()))
            return entry;
    entries.emplace_back();
    entries.back().rootId = id;
    return entries.back();
}
} // namespace

bool ConfirmMatchSetMove(NPopulation* s, NPopulation* t, bool sameProject, bool& copy,
                         bool& sibling)
{
    sibling = false;
    if (!sameProject)
    {
        copy = true;
        return true;
    }
    if (copy)
        return true;
    if (t != nullptr && t == s->GetParent())
    {
        if (HasMatchedChild(t) && RefusesMatchSetReferenceChange())
            return false;
    }
    else
    {
        NPopulation* parent = s->GetParent();
        sibling = t != nullptr && parent != nullptr && t->GetParent() == parent;
        if (sibling && HasMatchedChild(parent) && parent->GetReference() == s &&
            RefusesMatchSetReferenceChange())
            return false;
    }
    if (s->HasMatches())
    {
        if (!sibling)
            copy = true;
        return true;
    }
    if (t == nullptr || s->GetParent() == nullptr || t->GetParent() == nullptr)
    {
        const int answer = AskCopyOrMove(s);
        if (answer < 0)
            return false;
        copy = answer == 1;
    }
    return true;
}

bool AskMatchSetDropPlace(QMatchSetItem* dragged, QMatchSetItem* target, bool& inside,
                          bool& copy, bool& sibling, int& position)
{
    NPopulation* s = dragged->GetNode();
    NPopulation* t = target->GetNode();
    const bool same = dragged->GetProject() == target->GetProject();
    if (s->GetParent() == nullptr && t->GetParent() == nullptr && !copy && !same)
        copy = true;
    inside = false;
    const auto indexOf = [](NPopulation* node) {
        NPopulation* parent = node->GetParent();
        if (parent != nullptr)
            return parent->IndexOfChild(node);
        NProject* project = node->GetProject();
        return project != nullptr ? project->GetContainer().IndexOf(node) : 0;
    };
    if (HoldsRuns(t))
    {
        position = indexOf(t) + 1;
        return ConfirmMatchSetMove(s, t, same, copy, sibling);
    }
    if (copy && t == s->GetParent())
    {
        inside = true;
        position = t->GetChildCount();
        return true;
    }
    if (!ConfirmMatchSetMove(s, t, same, copy, sibling))
        return false;
    const int insidePosition = !copy && t == s->GetParent() ? -1 : t->GetChildCount();
    if (dynamic_cast<QMatchManagerItem*>(target) != nullptr)
    {
        inside = true;
        position = insidePosition;
        return true;
    }
    const int answer = AskInsideOrAfter(s, t, copy);
    if (answer < 0)
        return false;
    inside = answer == 1;
    position = inside ? insidePosition : indexOf(t) + 1;
    return true;
}

QGelMatchSetItem* QMatchSetItem::MoveRunHere(QGelMatchSetItem* dragged, NString& message,
                                             int position)
{
    NPopulationLeaf* leaf = dragged->GetLeaf();
    NPopulation* m = m_node;
    const int count = m->GetChildCount();
    NPopulation* anchor = nullptr;
    if (position >= count)
    {
        position = Tree<NPopulation>::kLast;
        anchor = count > 0 ? m->GetChild(count - 1) : nullptr;
    }
    else if (position > 0)
        anchor = m->GetChild(position - 1);
    SeriesManager series(m);
    if (!series.CanModify(&message))
        return nullptr;
    QBusyState busy;
    QMatchSetItem* container = GetChildContainer();
    if (leaf->GetParent() == m)
    {
        NPopulation::RootData* data = m->GetRoot()->GetRootData();
        if (data != nullptr && data->detectionType != NPopulation::kDetectEachRun &&
            HasDetectedRun(m))
        {
            ShowMessage(nullptr, NMessageKind::Error, NStr("Move MS-Run"),
                        NStr("It is not allowed to change reference when peaks already exist."),
                        NStr(""), -1);
            return nullptr;
        }
        if (!m->IsDige() && HasMatchedChild(m) &&
            (leaf == m->GetReference() || anchor == nullptr) && RefusesRunReferenceChange())
            return nullptr;
        int index = -1;
        if (anchor != nullptr && anchor != leaf)
        {
            std::vector<NPopulation*> others(m->GetChildren());
            others.erase(std::remove(others.begin(), others.end(), leaf), others.end());
            index = int(std::find(others.begin(), others.end(), anchor) - others.begin()) + 1;
        }
        else if (anchor == leaf)
            index = m->IndexOfChild(leaf);
        if (!leaf->MoveTo(m, index))
            return nullptr;
        QGelMatchSetItem* made = MakeRunItem(container, leaf);
        if (LinkItemManager* from = LinkItemManager::Of(dragged))
            if (LinkItemManager* to = LinkItemManager::Of(made))
                from->TransferLinksTo(*to);
        (void)dragged->QTreeItem::Delete(true, false);
        return made;
    }
    if (IncludesRun(m, *leaf))
    {
        // The "Match" item stands for its root, whose item carries the name.
        QTreeItem* named = this;
        if (dynamic_cast<QMatchManagerItem*>(this) != nullptr && GetParentItem() != nullptr)
            named = GetParentItem();
        FileAlreadyIncludedText(*named, NStr("MatchSet"), leaf->GetImageID().GetPath(), message);
        return nullptr;
    }
    NPopulationLeaf* made =
        NPopulation::CopyLeafInto(m, *leaf, leaf->GetImageID().GetPath(), false, position);
    if (made == nullptr)
        return nullptr;
    return MakeRunItem(container, made);
}

bool QMatchSetItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                              NString& message)
{
    if ((flags & kDropMerge) != 0 || (items.GetCount() > 0 &&
                                      dynamic_cast<QMatchSetItem*>(items[0]) != nullptr))
        return DropMerged(items, newItems, flags, message);
    QBusyState busy;
    const NString title(NStr("Drag and Drop"));
    NPopulation* t = m_node;
    NProject* project = GetProject();
    int position = t->GetChildCount();
    bool refused = false;
    bool newSubMatchSet = false;
    std::vector<NPopulation*> recorded;
    std::vector<NPopulation*> sourceRoots;
    for (QTreeItem* item : items)
    {
        auto* run = dynamic_cast<QGelMatchSetItem*>(item);
        NPopulation* parent = run != nullptr ? run->GetLeaf()->GetParent() : nullptr;
        if (parent == nullptr || parent->GetProject() != project)
        {
            refused = true;
            break;
        }
        if (!NPopulation::CanModify(t->GetRoot(), title, message, true))
        {
            refused = true;
            break;
        }
        if (std::find(recorded.begin(), recorded.end(), parent) == recorded.end())
            recorded.push_back(parent);
        if (std::find(sourceRoots.begin(), sourceRoots.end(), parent->GetRoot()) ==
            sourceRoots.end())
            sourceRoots.push_back(parent->GetRoot());
        if (!parent->IsDige() && HoldsSubMatchSets(t))
            newSubMatchSet = true;
        if (!HoldsSubMatchSets(t))
            position = parent == t || t->GetChildCount() == 0 ? -1 : t->GetChildCount();
    }
    QMatchSetItem* receiving = this;
    if (!refused && newSubMatchSet)
    {
        receiving = CreateSubMatchSet(NPopulation::kNode, NStr(""));
        position = -1;
        refused = receiving == nullptr;
    }
    for (std::size_t i = 0; !refused && i < recorded.size(); ++i)
        refused = !NPopulation::CanModify(recorded[i], title, message, true);
    if (refused)
    {
        (void)newItems.SetCount(0);
        for (int i = 0; i < items.GetCount(); ++i)
            (void)newItems.Add(nullptr);
        return false;
    }
    MatchManagerTool::DataSnapShotManager snapShots;
    for (NPopulation* root : sourceRoots)
    {
        (void)root->Load();
        (void)snapShots.GetSnapShot(root);
        root->Unload();
    }
    ShowProgress progress(title, NStr("Performing action. Please wait..."), items.GetCount(),
                          false, 0.1, false, false, -1, ShowProgress::kProgressWindow);
    bool result = true;
    std::vector<MatchManagerTool::RestoreSource> entries;
    for (QTreeItem* item : items)
    {
        auto* run = static_cast<QGelMatchSetItem*>(item);
        NPopulationLeaf* leaf = run->GetLeaf();
        NPopulation* sourceRoot = leaf->GetRoot();
        const GlobalID file = MatchManagerTool::FileIdOf(*leaf);
        QGelMatchSetItem* made = receiving->MoveRunHere(run, message, position);
        (void)newItems.Add(made);
        if (made == nullptr)
        {
            result = false;
            continue;
        }
        MatchManagerTool::RestoreSource& entry = EntryOf(entries, sourceRoot);
        if (entry.target == nullptr)
            entry.target = made->GetLeaf()->GetRoot();
        entry.sameRoot = entry.target == sourceRoot;
        entry.files.push_back(file.GetText());
        entry.leaves.push_back(made->GetLeaf());
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.leaves.empty(); }),
                  entries.end());
    NString lostText;
    if (!entries.empty())
        MatchManagerTool::LostMatchesText(MatchManagerTool::RestoreMatches(entries, snapShots),
                                          lostText);
    if (result)
        message = NString();
    if (!lostText.IsEmpty())
    {
        message = message.IsEmpty() ? lostText : NString(message, NStr("\n"), lostText);
        if (result)
            ShowMessage(nullptr, NMessageKind::Warning, title, lostText, NStr(""), -1);
    }
    for (QTreeItem* made : newItems)
        if (made != nullptr && made->GetParentItem() != nullptr)
            made->GetParentItem()->UpdateChildImages();
    return result;
}

bool QMatchSetItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    NPopulation* t = m_node;
    const bool dige = t->IsDige();
    const bool matchItem = dynamic_cast<QMatchManagerItem*>(this) != nullptr;
    if (matchItem && dige)
        return false;
    int type = item->GetType();
    // An imported file inside a DIGE group is judged as its group.
    if (type == kPoolFileType && item->GetParentItem() != nullptr &&
        item->GetParentItem()->GetType() == kPoolGroupType)
        type = kPoolGroupType;
    switch (type)
    {
    case QMatchSetItem::kType:
        return dynamic_cast<QMatchSetItem*>(item) != nullptr;
    case QGelMatchSetItem::kType:
        return !dige;
    case QDigeGelMatchSetItem::kType:
        return (dige && item->GetParentItem() == this) || IsEmptyMatchSet(t) || !HoldsRuns(t);
    case kPoolFileType:
        return !dige;
    case kPoolGroupType:
        if (matchItem)
            return IsEmptyMatchSet(t) || !HoldsRuns(t);
        return dige || IsEmptyMatchSet(t) || !HoldsRuns(t);
    default:
        return false;
    }
}

bool QGelMatchSetItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    if (ProjectOfItem(item) != ProjectOfItem(this))
        return false;
    NPopulation* parent = m_leaf->GetParent();
    if (parent != nullptr && parent->IsDige())
        return item->GetParentItem() == GetParentItem();
    return item->GetType() == GetType() || item->GetType() == kPoolFileType;
}

bool QGelMatchSetItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int /*flags*/,
                                 NString& message)
{
    NPopulation* m = m_leaf->GetParent();
    auto* owner = dynamic_cast<QMatchSetItem*>(GetParentItem());
    bool allowed = m != nullptr && owner != nullptr &&
                   NPopulation::CanModify(m, NStr("Drag and Drop"), message, true);
    if (allowed)
    {
        SeriesManager series(m);
        allowed = series.CanModify(&message);
    }
    (void)newItems.SetCount(0);
    if (!allowed)
    {
        for (int i = 0; i < items.GetCount(); ++i)
            (void)newItems.Add(nullptr);
        return false;
    }
    bool result = true;
    for (QTreeItem* item : items)
    {
        auto* run = dynamic_cast<QGelMatchSetItem*>(item);
        // The place is taken afresh: the runs dropped before moved this one.
        QGelMatchSetItem* made =
            run != nullptr ? owner->MoveRunHere(run, message, m->IndexOfChild(m_leaf) + 1) : nullptr;
        (void)newItems.Add(made);
        result = result && made != nullptr;
    }
    if (result)
        message = NString();
    return result;
}

bool QMatchSetItem::DropMerged(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                               NString& message)
{
    QBusyState busy;
    const NString title(NStr("Drag and Drop"));
    NProject* project = GetProject();
    (void)newItems.SetCount(0);
    std::vector<NPopulation*> sourceRoots;
    bool refused = false;
    const bool merge = (flags & kDropMerge) != 0;
    bool copy = (flags & 1) != 0;
    bool inside = (flags & 2) != 0;
    bool sibling = false;
    int position = m_node->GetChildCount();
    for (int i = 0; i < items.GetCount(); ++i)
    {
        auto* set = dynamic_cast<QMatchSetItem*>(items[i]);
        if (set == nullptr)
        {
            refused = true;
            break;
        }
        NPopulation* root = set->GetNode()->GetRoot();
        if (i == 0 && merge)
        {
            position = -1;
            inside = true;
            copy = set->GetProject() != project;
        }
        else if (i == 0 && !AskMatchSetDropPlace(set, this, inside, copy, sibling, position))
        {
            refused = true;
            break;
        }
        if (copy)
            refused = !root->Save();
        else
            refused = !NPopulation::CanModify(set->GetNode(), title, message, true);
        if (refused)
            break;
        if (std::find(sourceRoots.begin(), sourceRoots.end(), root) == sourceRoots.end())
            sourceRoots.push_back(root);
    }
    if (refused)
    {
        for (int i = 0; i < items.GetCount(); ++i)
            (void)newItems.Add(nullptr);
        return false;
    }
    MatchManagerTool::DataSnapShotManager snapShots;
    for (NPopulation* root : sourceRoots)
    {
        (void)root->Load();
        (void)snapShots.GetSnapShot(root);
        root->Unload();
    }
    ShowProgress progress(title, NStr("Performing action. Please wait..."), items.GetCount(),
                          false, 0.1, false, false, -1, ShowProgress::kProgressWindow);
    bool result = true;
    std::vector<MatchManagerTool::RestoreSource> entries;
    for (QTreeItem* item : items)
    {
        auto* set = static_cast<QMatchSetItem*>(item);
        NPopulation* sourceRoot = set->GetNode()->GetRoot();
        const NString rootId = sourceRoot->GetIdentifier().GetText();
        std::vector<NPopulationLeaf*> moved;
        set->GetNode()->CollectAllLeaves(moved, true);
        std::vector<NString> files;
        for (NPopulationLeaf* leaf : moved)
            files.push_back(MatchManagerTool::FileIdOf(*leaf).GetText());
        QMatchSetItem* made = nullptr;
        if (!copy && !NPopulation::CanModify(set->GetNode(), title, message, true))
            made = nullptr;
        else if (set->GetProject() == GetProject())
            made = DropMatchSet(set, message, copy, inside, position);
        else
            made = CopyMatchSet(set, this, inside, position);
        (void)newItems.Add(made);
        if (made == nullptr)
        {
            result = false;
            continue;
        }
        MatchManagerTool::RestoreSource& entry = EntryOf(entries, sourceRoot);
        entry.rootId = rootId;
        if (entry.target == nullptr)
            entry.target = made->GetNode()->GetRoot();
        entry.sameRoot = entry.target->GetIdentifier().GetText().GetLength() == rootId.GetLength() &&
                         entry.target->GetIdentifier() == GlobalID(rootId);
        std::vector<NPopulationLeaf*> leaves;
        made->GetNode()->CollectAllLeaves(leaves, true);
        entry.files.insert(entry.files.end(), files.begin(), files.end());
        entry.leaves.insert(entry.leaves.end(), leaves.begin(), leaves.end());
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.leaves.empty(); }),
                  entries.end());
    NString lostText;
    if (!entries.empty())
        MatchManagerTool::LostMatchesText(MatchManagerTool::RestoreMatches(entries, snapShots),
                                          lostText);
    if (result)
        message = NString();
    if (!lostText.IsEmpty())
        message = message.IsEmpty() ? lostText : NString(message, NStr("\n"), lostText);
    for (QTreeItem* made : newItems)
        if (made != nullptr && made->GetParentItem() != nullptr)
            made->GetParentItem()->UpdateChildImages();
    return result;
}

bool CollectMergeSources(const NBaseString& title, QMatchSetItem* clicked, QTreeItemArray& out)
{
    (void)out.SetCount(0);
    QTreeItem* parent = clicked->GetParentItem();
    QTreeItemArray siblings;
    if (parent != nullptr)
        parent->GetChildren(siblings, 0, 0);
    std::vector<QMatchSetItem*> selected;
    for (QTreeItem* item : siblings)
        if (auto* set = dynamic_cast<QMatchSetItem*>(item);
            set != nullptr && dynamic_cast<QMatchManagerItem*>(item) == nullptr &&
            (item == clicked || item->IsSelected()))
            selected.push_back(set);
    if (selected.size() < 2)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("You have to select at least 2 MatchSets."),
                    NStr(""), -1);
        return false;
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    {
        NString message;
        if (!NPopulation::CanModify((*it)->GetNode(), title, message, true))
            return false;
        (void)out.Add(*it);
    }
    return true;
}

bool MergeMatchSets(QMatchSetItem* clicked)
{
    const NString title(NStr("Merge MatchSet"));
    QTreeItemArray sources;
    if (!CollectMergeSources(title, clicked, sources))
        return false;
    QMatchSetItem* receiving = nullptr;
    QTreeItem* parent = clicked->GetParentItem();
    if (auto* projectItem = dynamic_cast<QProjectItem*>(parent))
        receiving = projectItem->GetMatchSetView().CreateMatchSet(NPopulation::kNode, NStr(""));
    else if (auto* parentSet = dynamic_cast<QMatchSetItem*>(parent))
        receiving = parentSet->CreateSubMatchSet(NPopulation::kNode, NStr(""));
    if (receiving == nullptr)
        return false;
    QTreeItemArray made;
    NString message;
    const bool dropped = receiving->DropItems(sources, made, 2 | kDropMerge, message);
    if (!dropped && !message.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Error, title, message, NStr(""), -1);
    return dropped;
}
