// MS-Runs of match sets dropped on match sets: reordering, adding to another match set and
// carrying their matches over to the new leaves.

#include "workspace/WorkspaceItems.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/FileContainer.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "project/SeriesManager.h"
#include "ui/ApplicationQuestion.h"
#include "ui/ShowProgress.h"
#include "sheets/ImagePool.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/WorkspaceView.h"
#include "workspace/MatchManagerTool.h"
#include "workspace/WorkspaceQuestions.h"

#include <algorithm>
#include <vector>

namespace
{
// Asks the direct children; how deep each of them looks is up to its own HasMatches.
bool HasMatchedChild(const NPopulation* node)
{
    const auto& children = node->GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [](const NPopulation* child) { return child->HasMatches(); });
}

// Covers the runs directly in node; runs inside its sub-match sets are not visited.
bool HasDetectedRun(const NPopulation* node)
{
    for (NPopulation* child : node->GetChildren())
        if (child->IsLeaf() && static_cast<NPopulationLeaf*>(child)->IsDetected())
            return true;
    return false;
}

// Item types as QTreeItem::GetType reports them, for a pool file and for a pool group.
constexpr int kPoolFileType = 513;
constexpr int kPoolGroupType = 514;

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
    // "Move" and a cancelled dialog both come back as false, so the dialog manager is asked right
    // away, before another question can replace its answer.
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
    // As in AskCopyOrMove, false alone does not tell "After" from a cancelled dialog.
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
        // The identity also finds the same file under another path. A nil identity is left out,
        // since two runs without one would otherwise count as the same file.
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

bool MatchSetHoldsSubMatchSets(const NPopulation* node)
{
    const auto& children = node->GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [](const NPopulation* child) { return !child->IsLeaf(); });
}

// Fusion leaves do not count: a set that holds nothing else is still empty.
bool MatchSetIsEmpty(const NPopulation* node)
{
    for (const NPopulation* child : node->GetChildren())
        if (!child->IsFusionLeaf())
            return false;
    return true;
}

// An empty set counts as one for runs. The empty test must come first, since it ensures that there
// is a child 0 to ask. For the rest the first child decides.
bool MatchSetHoldsRuns(const NPopulation* node)
{
    return MatchSetIsEmpty(node) || node->GetChild(0)->IsLeaf();
}

// Settles whether s is moved or copied, asking the user where needed; false means the user backed
// out. copy goes in as the wish and comes out as the decision. sibling comes out true when s and t
// share a parent, but stays false when an earlier return applies. t may be null.
bool ConfirmMatchSetMove(NPopulation* s, NPopulation* t, bool sameProject, bool& copy,
                         bool& sibling)
{
    sibling = false;
    // Between projects there is no move, so no question is asked.
    if (!sameProject)
    {
        copy = true;
        return true;
    }
    if (copy)
        return true;
    // Dropped on its own parent, s changes its place among the children, so one matched child is
    // enough for the warning. Beside a sibling the warning comes just when s is the parent's
    // reference.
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
        // A set with matches is moved only beside a sibling; any other place, its own parent
        // included, turns the move into a copy without a question.
        if (!sibling)
            copy = true;
        return true;
    }
    // With no target, or with s or t at the top level, the user chooses. Two sub-match sets
    // without matches fall through and s is moved.
    if (t == nullptr || s->GetParent() == nullptr || t->GetParent() == nullptr)
    {
        const int answer = AskCopyOrMove(s);
        if (answer < 0)
            return false;
        copy = answer == 1;
    }
    return true;
}

// Finds the place for dragged: inside target, or after it among its siblings. False means the user
// cancelled, and the outputs are then not to be used.
bool AskMatchSetDropPlace(QMatchSetItem* dragged, QMatchSetItem* target, bool& inside,
                          bool& copy, bool& sibling, int& position)
{
    NPopulation* s = dragged->GetNode();
    NPopulation* t = target->GetNode();
    const bool same = dragged->GetProject() == target->GetProject();
    if (s->GetParent() == nullptr && t->GetParent() == nullptr && !copy && !same)
        copy = true;
    inside = false;
    // A top-level set has no parent, so its index comes from the container of its project; without
    // a project it counts as 0.
    const auto indexOf = [](NPopulation* node) {
        NPopulation* parent = node->GetParent();
        if (parent != nullptr)
            return parent->IndexOfChild(node);
        NProject* project = node->GetProject();
        return project != nullptr ? project->GetContainer().IndexOf(node) : 0;
    };
    // A set with runs, or an empty one, cannot be chosen as "inside", so the drop goes after it: a
    // target at index 2 gives position 3.
    if (MatchSetHoldsRuns(t))
    {
        position = indexOf(t) + 1;
        return ConfirmMatchSetMove(s, t, same, copy, sibling);
    }
    // A copy into the parent it already has needs no question and goes behind the last child.
    if (copy && t == s->GetParent())
    {
        inside = true;
        position = t->GetChildCount();
        return true;
    }
    if (!ConfirmMatchSetMove(s, t, same, copy, sibling))
        return false;
    // Worked out after ConfirmMatchSetMove, which may have turned the move into a copy. A set
    // moved within its own parent gets -1; any other gets the child count.
    const int insidePosition = !copy && t == s->GetParent() ? -1 : t->GetChildCount();
    // The "Match" item stands for its root, so there is no "after" to offer.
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

// Puts a run of the same project at position. A run of this set is moved and gets a new item; a
// run of another set is copied, and its source leaf stays where it is. After a move dragged is
// gone, so go on with the returned item. Null means refused or failed, with a reason in message in
// some cases.
QGelMatchSetItem* QMatchSetItem::MoveRunHere(QGelMatchSetItem* dragged, NString& message,
                                             int position)
{
    NPopulationLeaf* leaf = dragged->GetLeaf();
    NPopulation* m = m_node;
    const int count = m->GetChildCount();
    NPopulation* anchor = nullptr;
    // The place is remembered as the run it follows, since an index would shift once the leaf is
    // taken out. No anchor means the front, or an empty set.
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
        // Unless peaks are detected run by run, one detected run in the set blocks reordering
        // altogether, whichever run is dragged.
        NPopulation::RootData* data = m->GetRoot()->GetRootData();
        if (data != nullptr && data->detectionType != NPopulation::kDetectEachRun &&
            HasDetectedRun(m))
        {
            ShowMessage(nullptr, NMessageKind::Error, NStr("Move MS-Run"),
                        NStr("It is not allowed to change reference when peaks already exist."),
                        NStr(""), -1);
            return nullptr;
        }
        // The reference is at stake when the reference itself moves or when a run goes to the
        // front. DIGE sets are spared this question.
        if (!m->IsDige() && HasMatchedChild(m) &&
            (leaf == m->GetReference() || anchor == nullptr) && RefusesRunReferenceChange())
            return nullptr;
        int index = -1;
        if (anchor != nullptr && anchor != leaf)
        {
            // The index counts the children without the moved leaf. With A, B, C, D and position 2
            // the anchor is B; moving A leaves B, C, D, so the index is 0 + 1 = 1 and the order
            // becomes B, A, C, D.
            std::vector<NPopulation*> others(m->GetChildren());
            others.erase(std::remove(others.begin(), others.end(), leaf), others.end());
            index = int(std::find(others.begin(), others.end(), anchor) - others.begin()) + 1;
        }
        else if (anchor == leaf)
            index = m->IndexOfChild(leaf);
        if (!leaf->MoveTo(m, index))
            return nullptr;
        // The leaf lives on under a new item, so the links must be handed over before the old item
        // goes. The qualified QTreeItem::Delete runs the base version and passes by overrides.
        QGelMatchSetItem* made = MakeRunItem(container, leaf);
        if (LinkItemManager* from = LinkItemManager::Of(dragged))
            if (LinkItemManager* to = LinkItemManager::Of(made))
                from->TransferLinksTo(*to);
        (void)dragged->QTreeItem::Delete(true, false);
        return made;
    }
    // The same file may not stand twice in one match set; sub-match sets are searched too.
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

namespace
{
constexpr int kCopyFlag = 1;
constexpr int kInsideFlag = 2;

/// The item that takes MS-Runs for a match-set item: a root's "Match" item.
QMatchSetItem* RunReceiver(QMatchSetItem* item)
{
    if (item->GetNode()->GetParent() == nullptr &&
        dynamic_cast<QMatchManagerItem*>(item) == nullptr && item->GetMatchItem() != nullptr)
        return item->GetMatchItem();
    return item;
}

// For a top-level set this is the index in its project's container.
int IndexAmongSiblings(NPopulation* node)
{
    if (NPopulation* parent = node->GetParent())
        return parent->IndexOfChild(node);
    NProject* project = node->GetProject();
    return project != nullptr ? project->GetContainer().IndexOf(node) : 0;
}

// Null for a file that lies in the pool outside a group.
QDigePoolItem* PoolGroupOf(QTreeItem* item)
{
    return dynamic_cast<QDigePoolItem*>(item->GetParentItem());
}

/// The place right behind the MS-Run item made in node, so that the runs of one drop keep
/// their order; position itself when made is no run of node.
int PlaceBehind(const QTreeItem* made, const NPopulation* node, int position)
{
    const auto* run = dynamic_cast<const QGelMatchSetItem*>(made);
    NPopulationLeaf* leaf = run != nullptr ? run->GetLeaf() : nullptr;
    if (leaf == nullptr || leaf->GetParent() != node)
        return position;
    // Read from the model rather than counted up, since a move within node shifts its runs. With
    // A, B, C, D and position 2, moving A gives B, A, C, D; A is now at 1, so the next place is 2
    // and not 3.
    return node->IndexOfChild(leaf) + 1;
}

/// The image-pool files and groups one drop took; the moved ones leave the pool at its end.
struct PoolDrop
{
    // Fixed for the whole drop; a copy leaves moved empty, and FinishPoolDrop then does nothing.
    bool copy = false;
    NFilePathArray moved;
    std::vector<const FileContainer*> groups; // each dropped group once, copies included
};

/// The files that moved leave the pool, whose branch is shown again; groups left empty go. The
/// workspace is then written, so that a crash keeps the runs in their match sets.
void FinishPoolDrop(const PoolDrop& pool)
{
    if (pool.moved.GetCount() == 0)
        return;
    RemovePoolFiles(pool.moved);
    RefreshWorkspaceView();
    SavePoolChange();
}

/// A DIGE set named after the group (unique in the project) made for it in receiving at
/// position, holding its files; null, the DIGE set removed, when no file could be added.
QMatchSetItem* DropPoolDigeGroup(QDigePoolItem* group, PoolDrop& pool, int position,
                                 QMatchSetItem* receiving)
{
    const FileContainer* files = group->GetContainer();
    // Noted before the attempt, so a group that fails is not tried again for each of its other
    // files.
    pool.groups.push_back(files);
    QMatchSetItem* made = CreateDigeForDrop(position, files->GetName(), receiving);
    if (made == nullptr)
        return nullptr;
    NFilePathArray paths;
    for (int i = 0; i < files->GetCount(); ++i)
        (void)paths.Add(files->GetAt(i));
    LeafOptions options;
    options.checkSheets = false; // the drop checked the sheets and the files
    if (!ImportFilesIntoMatchSet(made, paths, options, false))
    {
        (void)made->Delete(true, false);
        return nullptr;
    }
    // The files are listed for removal after the import has succeeded, so a failed group stays
    // whole in the pool.
    if (!pool.copy)
        for (const NFilePath* path : paths)
            (void)pool.moved.Add(*path);
    if (QTreeItem* parent = made->GetParentItem())
        parent->UpdateChildImages();
    return made;
}

/// One pool file into the match set of receiving at position (a DIGE set's parent takes it at
/// its end); a file of a group brings its whole group, once per drop.
QTreeItem* DropPoolFile(QPoolFileItem* file, QMatchSetItem* receiving, int position,
                        PoolDrop& pool)
{
    receiving = RunReceiver(receiving);
    if (QDigePoolItem* group = PoolGroupOf(file))
    {
        if (std::find(pool.groups.begin(), pool.groups.end(), group->GetContainer()) !=
            pool.groups.end())
            return nullptr;
        return DropPoolDigeGroup(group, pool, position, receiving);
    }
    QTreeItem* target = receiving;
    LeafOptions options;
    options.index = position;
    options.checkSheets = false;
    // A single file cannot join a DIGE set, so it goes to the set's parent, where position, an
    // index within the DIGE set, would mean nothing.
    if (receiving->GetNode()->IsDige())
    {
        target = receiving->GetParentItem();
        options.index = Tree<NPopulation>::kLast;
    }
    QTreeItem* made = AddFileToMatchSet(target, file->GetPath(), options, false);
    if (made != nullptr && !pool.copy)
        (void)pool.moved.Add(file->GetPath());
    return made;
}

/// One dragged MS-Run of a match set into receiving at position; a copy from another project
/// is a step of progress.
QGelMatchSetItem* DropRunItem(QMatchSetItem* receiving, QGelMatchSetItem* dragged, NString& message,
                              int position, ShowProgress& progress)
{
    receiving = RunReceiver(receiving);
    if (ProjectOfItem(dragged) == receiving->GetProject())
        return receiving->MoveRunHere(dragged, message, position);
    return receiving->AddRunFromProject(dragged->GetLeaf(), position, &progress);
}

/// One dragged match set moved or copied within its project, or copied in from another.
QMatchSetItem* DropMatchSetOn(QMatchSetItem* dragged, QMatchSetItem* target, NString& message,
                              bool copy, bool inside, int position)
{
    if (!copy && !NPopulation::CanModify(dragged->GetNode(), NStr("Drag and Drop"), message, true))
        return nullptr;
    if (dragged->GetProject() == target->GetProject())
        return target->DropMatchSet(dragged, message, copy, inside, position);
    return QMatchSetItem::CopyMatchSet(dragged, target, inside, position);
}

/// The MS-Run files of every leaf of node.
void AddLeafFiles(NPopulation* node, NFilePathArray& out)
{
    std::vector<NPopulationLeaf*> leaves;
    node->CollectAllLeaves(leaves, true);
    for (NPopulationLeaf* leaf : leaves)
        (void)out.Add(leaf->GetImageID().GetPath());
}

void FillNone(const QTreeItemArray& items, QTreeItemArray& newItems)
{
    (void)newItems.SetCount(0);
    for (int i = 0; i < items.GetCount(); ++i)
        (void)newItems.Add(nullptr);
}

/// The restore entries of the moved MS-Runs' matches, and the message of what was lost.
void RestoreMovedMatches(std::vector<MatchManagerTool::RestoreSource>& entries,
                         const MatchManagerTool::DataSnapShotManager& snapShots,
                         NString& lostText)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const auto& entry) { return entry.leaves.empty(); }),
                  entries.end());
    if (!entries.empty())
        MatchManagerTool::LostMatchesText(MatchManagerTool::RestoreMatches(entries, snapShots),
                                          lostText);
}

// Adds one drop to the entry of its source root. rootId is the text read before the drop, and
// files are identities taken from the source leaves at that time.
void NoteRestored(std::vector<MatchManagerTool::RestoreSource>& entries,
                  NPopulation* sourceRoot, const NString& rootId,
                  const std::vector<NString>& files, const std::vector<NPopulationLeaf*>& leaves)
{
    MatchManagerTool::RestoreSource& entry = EntryOf(entries, sourceRoot);
    entry.rootId = rootId;
    // The first drop that yields leaves sets the target root; later drops from the same source
    // root just add to the lists.
    if (entry.target == nullptr && !leaves.empty())
        entry.target = leaves.front()->GetRoot();
    entry.sameRoot = entry.target != nullptr && entry.target->GetIdentifier() == GlobalID(rootId);
    entry.files.insert(entry.files.end(), files.begin(), files.end());
    entry.leaves.insert(entry.leaves.end(), leaves.begin(), leaves.end());
}
} // namespace

// Copies the run's image file into this project, then copies the leaf so that it refers to the new
// path. Null when the set has no project, when the copying fails or when it does not give exactly
// one path.
QGelMatchSetItem* QMatchSetItem::AddRunFromProject(NPopulationLeaf* leaf, int position,
                                                   ShowProgress* progress)
{
    NProject* project = GetProject();
    if (project == nullptr)
        return nullptr;
    NFilePathArray sources;
    (void)sources.Add(leaf->GetImageID().GetPath());
    NFilePathArray copied;
    NFilePathArray newPaths;
    if (!project->CopyImagesIn(NStr("Drop MS-Runs"), sources, copied, newPaths, false, progress) ||
        newPaths.GetCount() != 1)
        return nullptr;
    NPopulationLeaf* made = NPopulation::CopyLeafInto(m_node, *leaf, *newPaths[0], false, position);
    return made != nullptr ? MakeRunItem(GetChildContainer(), made) : nullptr;
}

// Works in two passes. The first asks the questions, checks the permissions and notes where each
// set goes, and a single refusal there ends the whole drop with nulls in newItems. Then the
// matches are captured, the second pass moves or copies item by item, and the matches are restored
// to the new leaves. In the second pass a failed item makes the result false without stopping the
// others.
bool QMatchSetItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                              NString& message)
{
    QBusyState busy;
    const NString title(NStr("Drag and Drop"));
    NPopulation* t = m_node;
    NProject* project = GetProject();
    bool copy = (flags & kCopyFlag) != 0;
    bool inside = (flags & kInsideFlag) != 0;
    const bool merge = (flags & kDropMerge) != 0;
    int position = t->GetChildCount();
    struct Recorded
    {
        NPopulation* node;
        bool copy;
        bool inside;
        int position;
    };
    std::vector<Recorded> recorded;
    // The first note for a node stands. A run is noted under its parent, so ten runs of one set
    // are checked and saved once.
    const auto record = [&recorded](NPopulation* node, bool c, bool in, int at) {
        for (const Recorded& r : recorded)
            if (r.node == node)
                return false;
        recorded.push_back({node, c, in, at});
        return true;
    };
    // Each root once; the matches of these roots are captured before the drop changes them.
    std::vector<NPopulation*> sourceRoots;
    const auto addRoot = [&sourceRoots](NPopulation* root) {
        if (std::find(sourceRoots.begin(), sourceRoots.end(), root) == sourceRoots.end())
            sourceRoots.push_back(root);
    };
    // Files that may be new to this project, gathered so that one check covers them together.
    NFilePathArray incoming;
    bool refused = false;
    bool newSubMatchSet = false;
    bool firstSet = true;
    for (QTreeItem* item : items)
    {
        if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        {
            NPopulation* s = set->GetNode();
            const bool otherProject = set->GetProject() != project;
            if (otherProject)
                AddLeafFiles(s, incoming);
            // The user is asked for the first set alone; copy, inside and position then hold for
            // the sets after it.
            if (firstSet)
            {
                firstSet = false;
                bool sibling = false;
                // Merging asks nothing: sets of this project are moved, sets of another are
                // copied, as the first one decides.
                if (merge)
                {
                    position = -1;
                    inside = true;
                    copy = otherProject;
                }
                else if (!AskMatchSetDropPlace(set, this, inside, copy, sibling, position))
                {
                    refused = true;
                    break;
                }
            }
            if (record(s, copy, inside, position))
                addRoot(s->GetRoot());
        }
        else if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
        {
            NPopulationLeaf* leaf = run->GetLeaf();
            NPopulation* parent = leaf->GetParent();
            if (parent == nullptr || !NPopulation::CanModify(t->GetRoot(), title, message, true))
            {
                refused = true;
                break;
            }
            if (ProjectOfItem(run) != project)
                (void)incoming.Add(leaf->GetImageID().GetPath());
            // Plain runs cannot stand beside sub-match sets and need a new one. Runs of a DIGE set
            // do not, as that set is rebuilt for them.
            if (!parent->IsDige() && MatchSetHoldsSubMatchSets(t))
                newSubMatchSet = true;
            // A run dragged within this set, or into an empty one, gets -1. Others go behind the
            // last child: with three children the position is 3.
            if (MatchSetHoldsRuns(t))
            {
                inside = run->GetParentItem() == this;
                position = inside || MatchSetIsEmpty(t) ? -1 : t->GetChildCount();
            }
            if (record(parent, copy, inside, position))
                addRoot(parent->GetRoot());
        }
        else if (auto* file = dynamic_cast<QPoolFileItem*>(item))
        {
            if (!NPopulation::CanModify(t, title, message, false))
            {
                refused = true;
                break;
            }
            (void)incoming.Add(file->GetPath());
            // A file of a group arrives as a DIGE set, which may stand beside the sub-match sets.
            if (PoolGroupOf(file) == nullptr && MatchSetHoldsSubMatchSets(t))
                newSubMatchSet = true;
        }
        else if (auto* group = dynamic_cast<QDigePoolItem*>(item))
        {
            if (!NPopulation::CanModify(t, title, message, false))
            {
                refused = true;
                break;
            }
            const FileContainer* files = group->GetContainer();
            for (int i = 0; i < files->GetCount(); ++i)
                (void)incoming.Add(files->GetAt(i));
        }
        else
        {
            // One item of an unknown kind refuses the whole list.
            refused = true;
            break;
        }
    }
    QMatchSetItem* receiving = this;
    if (!refused && newSubMatchSet)
    {
        receiving = CreateSubMatchSet(NPopulation::kNode, NStr(""));
        // The new set is empty, so a position counted in this set does not apply.
        position = -1;
        refused = receiving == nullptr;
    }
    if (!refused && incoming.GetCount() > 0 && project != nullptr)
    {
        NFilePathArray reusable;
        refused = !project->FindExistingImages(NStr("Drop MS-Runs"), incoming, true, reusable);
    }
    // A source that is copied must first be saved, and a source that is moved must be modifiable.
    // The loop stops at the first that fails.
    for (std::size_t i = 0; !refused && i < recorded.size(); ++i)
        refused = recorded[i].copy
                      ? !recorded[i].node->GetRoot()->Save()
                      : !NPopulation::CanModify(recorded[i].node, title, message, true);
    if (refused)
    {
        FillNone(items, newItems);
        return false;
    }
    // Captured before any item moves, since RestoreMovedMatches reads the old matches from here.
    // Each root is loaded for its snapshot and unloaded again.
    MatchManagerTool::DataSnapShotManager snapShots;
    for (NPopulation* root : sourceRoots)
    {
        (void)root->Load();
        (void)snapShots.GetSnapShot(root);
        root->Unload();
    }
    ShowProgress progress(title, NStr("Performing action. Please wait..."), items.GetCount(),
                          false, 0.1, false, false, -1, ShowProgress::kStatusBar);
    (void)newItems.SetCount(0);
    bool result = true;
    std::vector<MatchManagerTool::RestoreSource> entries;
    PoolDrop pool;
    // Taken after the first pass, because the questions there may have changed copy.
    pool.copy = copy;
    // DIGE sets rebuilt for their dragged MS-Runs: the source, its new item, the source's
    // reference leaf and whether it arrived.
    struct Rebuilt
    {
        NPopulation* source;
        QMatchSetItem* made;
        NPopulationLeaf* reference;
        bool referenceMade = false;
    };
    std::vector<Rebuilt> rebuilt;
    bool firstGroup = true;
    for (QTreeItem* item : items)
    {
        QTreeItem* made = nullptr;
        if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        {
            NPopulation* node = set->GetNode();
            NPopulation* sourceRoot = node->GetRoot();
            // The root's identity and the file identities are read before the drop, which may move
            // the set away from its root.
            const NString rootId = sourceRoot->GetIdentifier().GetText();
            std::vector<NPopulationLeaf*> leaves;
            node->CollectAllLeaves(leaves, true);
            std::vector<NString> files;
            for (NPopulationLeaf* leaf : leaves)
                files.push_back(MatchManagerTool::FileIdOf(*leaf).GetText());
            // The first pass noted each dragged set, so the search finds an entry and r needs no
            // test.
            const auto r = std::find_if(recorded.begin(), recorded.end(),
                                        [node](const Recorded& x) { return x.node == node; });
            auto* dropped = DropMatchSetOn(set, this, message, r->copy, r->inside, r->position);
            made = dropped;
            if (dropped != nullptr)
            {
                std::vector<NPopulationLeaf*> newLeaves;
                dropped->GetNode()->CollectAllLeaves(newLeaves, true);
                NoteRestored(entries, sourceRoot, rootId, files, newLeaves);
            }
        }
        else if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
        {
            NPopulationLeaf* leaf = run->GetLeaf();
            NPopulation* parent = leaf->GetParent();
            NPopulation* sourceRoot = leaf->GetRoot();
            const NString rootId = sourceRoot->GetIdentifier().GetText();
            const NString file = MatchManagerTool::FileIdOf(*leaf).GetText();
            QGelMatchSetItem* placed = nullptr;
            // A run leaving its DIGE set takes a DIGE set of the same name with it, shared by all
            // dragged runs of that source. A run already under this item is just given a new
            // place.
            if (parent->IsDige() && run->GetParentItem() != this)
            {
                auto found = std::find_if(rebuilt.begin(), rebuilt.end(),
                                          [parent](const Rebuilt& x) { return x.source == parent; });
                if (found == rebuilt.end())
                {
                    QMatchSetItem* dige = nullptr;
                    // Under a root or beside sub-match sets the DIGE set is made inside this one.
                    // Otherwise it goes next to this set: at index 1 in its parent, the new one
                    // gets 2.
                    if (MatchSetHoldsSubMatchSets(t) || t->GetParent() == nullptr)
                        dige = CreateDige(parent->GetName(), position);
                    else if (auto* up = dynamic_cast<QMatchSetItem*>(GetParentItem()))
                        dige = up->CreateDige(parent->GetName(), t->GetParent()->IndexOfChild(t) + 1);
                    if (dige != nullptr)
                    {
                        // Adding an element invalidates found, so it is set anew.
                        rebuilt.push_back({parent, dige, parent->GetReferenceLeaf()});
                        found = rebuilt.end() - 1;
                    }
                }
                if (found != rebuilt.end())
                {
                    // Each lands first, except behind the reference once it arrived: the model
                    // takes a DIGE set's first MS-Run as its reference.
                    const bool wasReference = found->reference == leaf;
                    // With reference R and the drag order X, R, Y, the set grows as X, then R X,
                    // then R Y X: R is put at the front, and from then on 1 places each run right
                    // behind it.
                    placed = DropRunItem(found->made, run, message,
                                         found->referenceMade && !wasReference ? 1 : -1, progress);
                    found->referenceMade = found->referenceMade || (placed != nullptr && wasReference);
                }
            }
            else
            {
                placed = DropRunItem(receiving, run, message, position, progress);
                // Moves the place on, so that the next run lands behind this one; after a failure
                // it stays.
                position = PlaceBehind(placed, RunReceiver(receiving)->GetNode(), position);
            }
            made = placed;
            if (placed != nullptr)
                NoteRestored(entries, sourceRoot, rootId, {file}, {placed->GetLeaf()});
        }
        else if (auto* file = dynamic_cast<QPoolFileItem*>(item))
        {
            made = DropPoolFile(file, receiving, position, pool);
            position = PlaceBehind(made, RunReceiver(receiving)->GetNode(), position);
        }
        else if (auto* group = dynamic_cast<QDigePoolItem*>(item))
        {
            // A group needs a place among match sets, not among runs, so the first group replaces
            // the run position: the index of a DIGE target itself, or behind the last child of any
            // other.
            if (firstGroup)
            {
                firstGroup = false;
                position = t->IsDige() ? IndexAmongSiblings(t) : t->GetChildCount();
            }
            // The group may have come in already through one of its files dragged along with it.
            if (std::find(pool.groups.begin(), pool.groups.end(), group->GetContainer()) ==
                pool.groups.end())
                made = DropPoolDigeGroup(group, pool, position, this);
        }
        (void)newItems.Add(made);
        result = result && made != nullptr;
        progress.Step();
    }
    FinishPoolDrop(pool);
    NString lostText;
    RestoreMovedMatches(entries, snapShots, lostText);
    // When all items arrived, remarks gathered on the way no longer matter. Lost matches are added
    // afterwards and so survive this.
    if (result)
        message = NString();
    if (!lostText.IsEmpty())
    {
        message = message.IsEmpty() ? lostText : NString(message, NStr("\n"), lostText);
        // Shown here just when the drop succeeded; after a failure the text goes back to the
        // caller in message.
        if (result)
            ShowMessage(nullptr, NMessageKind::Warning, title, lostText, NStr(""), -1);
    }
    for (QTreeItem* made : newItems)
        if (made != nullptr && made->GetParentItem() != nullptr)
            made->GetParentItem()->UpdateChildImages();
    return result;
}

// Rules by type: runs go into sets that are not DIGE, while DIGE runs and pool groups need a set
// that is empty or holds sub-match sets, apart from the DIGE cases below.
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
        // Runs of a DIGE set may be reordered within it. Elsewhere a set that already holds runs
        // refuses them, since they bring a DIGE set of their own.
        return (dige && item->GetParentItem() == this) || MatchSetIsEmpty(t) || !MatchSetHoldsRuns(t);
    case kPoolFileType:
        return !dige;
    case kPoolGroupType:
        // The "Match" item of a DIGE root was refused above, so the DIGE case is left to the other
        // items.
        if (matchItem)
            return MatchSetIsEmpty(t) || !MatchSetHoldsRuns(t);
        return dige || MatchSetIsEmpty(t) || !MatchSetHoldsRuns(t);
    default:
        return false;
    }
}

// A list that mixes match sets and runs is cut down to one kind, and the match sets win.
bool QMatchSetItem::FilterPaste(QTreeItemArray& items)
{
    QTreeItem::RemoveItemsWithListedParent(items);
    bool runs = false;
    QTreeItem* firstOther = nullptr;
    for (QTreeItem* item : items)
    {
        // Both bits of 0x81 must be set for a run. A pool file, type 513 or 0x201, has just the
        // lowest one and is not a run.
        if ((item->GetType() & 0x81) == 0x81)
            runs = true;
        else if (firstOther == nullptr)
            firstOther = item;
    }
    // The first item that is no run decides. In a list of runs alone firstOther is null, the cast
    // gives null and the list stays as it is.
    if (runs && dynamic_cast<QMatchSetItem*>(firstOther) != nullptr)
    {
        QTreeItemArray kept;
        for (QTreeItem* item : items)
            if ((item->GetType() & 0x81) != 0x81)
                (void)kept.Add(item);
        items.Swap(kept);
    }
    return true;
}

// Both items must belong to one project. In a DIGE set a run takes its siblings alone, for
// reordering; elsewhere it takes runs of its own type and pool files.
bool QGelMatchSetItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    if (ProjectOfItem(item) != ProjectOfItem(this))
        return false;
    NPopulation* parent = m_leaf->GetParent();
    if (parent != nullptr && parent->IsDige())
        return item->GetParentItem() == GetParentItem();
    return item->GetType() == GetType() || item->GetType() == kPoolFileType;
}

// Puts the items behind this run in the match set that owns it, by way of the owner's MoveRunHere.
// This item may itself be among the dragged ones and be replaced, so the loop works with m, owner
// and behind and reads no member.
bool QGelMatchSetItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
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
    PoolDrop pool;
    pool.copy = (flags & kCopyFlag) != 0;
    // Each run lands behind the one dropped before it, the first behind this one.
    NPopulationLeaf* behind = m_leaf;
    for (QTreeItem* item : items)
    {
        // The place is taken afresh: the runs dropped before moved this one.
        const int position = m->IndexOfChild(behind) + 1;
        QTreeItem* made = nullptr;
        if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
            made = owner->MoveRunHere(run, message, position);
        else if (auto* file = dynamic_cast<QPoolFileItem*>(item);
                 file != nullptr && PoolGroupOf(file) == nullptr)
            made = DropPoolFile(file, owner, position, pool);
        // Just a run that landed in m can be the next anchor. After a failure the previous one
        // stays, and IndexOfChild keeps finding it in m.
        if (const auto* placed = dynamic_cast<QGelMatchSetItem*>(made);
            placed != nullptr && placed->GetLeaf()->GetParent() == m)
            behind = placed->GetLeaf();
        (void)newItems.Add(made);
        result = result && made != nullptr;
    }
    FinishPoolDrop(pool);
    if (result)
        message = NString();
    return result;
}

// Gathers the selected match sets next to clicked, with clicked counted even when it is not
// selected. False when there are fewer than two or one may not be modified; out may then be partly
// filled.
bool CollectMergeSources(const NBaseString& title, QMatchSetItem* clicked, QTreeItemArray& out)
{
    (void)out.SetCount(0);
    QTreeItem* parent = clicked->GetParentItem();
    QTreeItemArray siblings;
    // The "Match" item also passes the cast to QMatchSetItem, so it is sorted out by name of its
    // type.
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
    // Handed over from last to first: A, B, C go out as C, B, A. The merging DropItems gives each
    // of them the same position, -1, and does not count it up.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    {
        NString message;
        if (!NPopulation::CanModify((*it)->GetNode(), title, message, true))
            return false;
        (void)out.Add(*it);
    }
    return true;
}

// Makes a new match set beside the selected ones and drops them into it; under a project it is a
// top-level set, under a match set a sub-match set.
bool MergeMatchSets(QMatchSetItem* clicked)
{
    const NString title(NStr("Merge MatchSet"));
    QTreeItemArray sources;
    // Checked before the receiving set is made, so a refusal here leaves no empty set behind.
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
    // 2 is kInsideFlag; without the copy bit, and with all sets in one project, the sources are
    // moved.
    const bool dropped = receiving->DropItems(sources, made, 2 | kDropMerge, message);
    if (!dropped && !message.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Error, title, message, NStr(""), -1);
    return dropped;
}
