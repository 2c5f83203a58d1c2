// Drops on the "Class" item, on classes and on MS-Runs of classes.

#include "workspace/WorkspaceItems.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/WorkspaceQuestions.h"

#include <algorithm>
#include <vector>

namespace
{
const NStr kDropTitle("Drag and Drop");

// The lengths are compared first, so a name that merely starts with the other does not match:
// "Run" and "Run1" differ.
bool SameName(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           StrMatchesAll(a.GetText(), b.GetText(), a.GetLength(), false);
}

bool HasChildNamed(NClass* cls, const NBaseString& name)
{
    const auto& children = cls->GetChildren();
    return std::any_of(children.begin(), children.end(),
                       [&name](const NClass* child) { return SameName(child->GetName(), name); });
}

/// The distinct parent match sets of the leaves of cls and its sub-classes, in order.
std::vector<NPopulation*> MatchSetsOf(NClass* cls)
{
    std::vector<NClass::ClassGel*> entries;
    cls->CollectGels(entries, true);
    std::vector<NPopulation*> out;
    for (NClass::ClassGel* entry : entries)
    {
        // Entries without a leaf, and leaves without a parent, contribute no match set.
        NPopulation* parent = entry->GetLeaf() != nullptr ? entry->GetLeaf()->GetParent() : nullptr;
        if (parent != nullptr && std::find(out.begin(), out.end(), parent) == out.end())
            out.push_back(parent);
    }
    return out;
}

/// The name a comparability message gives a match set or an MS-Run.
NString NameOf(NPopulation* node)
{
    NString name;
    if (node->IsLeaf())
        node->GetFileName(name);
    else
        name = node->GetName();
    return name;
}

/// The root match set that owns the class tree of the "Class" item above item.
NPopulation* OwnerOf(QClassManagerItem* classes)
{
    return classes != nullptr ? &classes->GetClassRoot()->GetOwner() : nullptr;
}

/// The root match set of a dragged match set or MS-Run of a match set; null for other kinds.
NPopulation* RootOfDragged(QTreeItem* item)
{
    // Class items and runs shown inside classes match neither cast and give null, so callers have
    // to test for those kinds themselves.
    if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        return set->GetNode()->GetRoot();
    if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
        return run->GetLeaf()->GetRoot();
    return nullptr;
}

/// Every MS-Run of cls and its sub-classes lies in a DIGE set (true without MS-Runs).
bool AllRunsInDigeSets(NClass* cls)
{
    std::vector<NClass::ClassGel*> entries;
    cls->CollectGels(entries, true);
    return std::all_of(entries.begin(), entries.end(), [](NClass::ClassGel* entry) {
        NPopulation* parent = entry->GetLeaf() != nullptr ? entry->GetLeaf()->GetParent() : nullptr;
        // An entry without a leaf or parent counts as outside a DIGE set and makes the whole
        // answer false.
        return parent != nullptr && parent->IsDige();
    });
}

/// cls is top or lies below it.
bool IsSameOrBelow(const NClass* cls, const NClass* top)
{
    // The walk starts at cls itself, so a class counts as below itself. MoveClassTo relies on this
    // to refuse dropping a class on itself as well as into its own subtree.
    for (; cls != nullptr; cls = cls->GetParent())
        if (cls == top)
            return true;
    return false;
}

bool SameProject(QTreeItem* a, QTreeItem* b)
{
    return ProjectOfItem(a) == ProjectOfItem(b);
}

QClassManagerItem* ClassManagerOfRun(QGelClassItem* run)
{
    QClassItem* owner = run->GetClassItem();
    return owner != nullptr ? owner->GetClassManager() : nullptr;
}

/// The "Move Class" question: 1 inside, 0 after, -1 cancelled.
int AskClassPlace(NClass* moved, NClass* target)
{
    static const QuestionKey key;
    const bool inside = AskQuestion(
        nullptr, key, NStr("Move Class"),
        NString(NStr("Where do you want to move '"), moved->GetName(), NStr("'?")),
        NString(NStr("You can move the class '"), moved->GetName(),
                NString(NStr("' inside or after the class '"), target->GetName(), NStr("'."))),
        NStr(""), true, NString(NStr("Inside '"), target->GetName(), NStr("'")),
        NString(NStr("After '"), target->GetName(), NStr("'")), false, true);
    if (inside)
        return 1;
    // A false answer stands for both "After" and a cancelled question; the dialog manager tells
    // the two apart. It has to be asked right after the question, before another one replaces that
    // state.
    return NPopUpDialogManager::Get().IsQuestionCancelled() ? -1 : 0;
}

void FillRemaining(const QTreeItemArray& items, QTreeItemArray& newItems)
{
    // Keeps newItems parallel to items when a drop stops early. If the third of five items is
    // cancelled, newItems holds two results and three nulls are added.
    while (newItems.GetCount() < items.GetCount())
        (void)newItems.Add(nullptr);
}

bool NoneIsNull(const QTreeItemArray& newItems)
{
    // A null marks an item that was not dropped, so one refused item makes the result of the whole
    // drop false. An empty array gives true.
    return std::none_of(newItems.begin(), newItems.end(),
                        [](const QTreeItem* item) { return item == nullptr; });
}
} // namespace

bool CheckRunsComparable(NPopulation* node, NString& message, NClass* cls)
{
    // Cleared first, so an accepted node leaves no text of an earlier refusal behind.
    message = NString();
    const std::vector<NPopulation*> sets = MatchSetsOf(cls);
    // A class without MS-Runs has nothing to be compared with and accepts any node.
    if (node == nullptr || sets.empty())
        return true;
    std::vector<NPopulation*> foreign;
    // Runs are comparable when their match sets share a root. If the class holds runs of sets A
    // and B under one root and node lies under another, both A and B are foreign and the message
    // lists the two.
    for (NPopulation* set : sets)
        if (set->GetRoot() != node->GetRoot())
            foreign.push_back(set);
    if (foreign.empty())
        return true;
    message = NString(NStr("MS-Runs from '"), NameOf(node), NStr("' can not be compared with MS-Runs"));
    if (foreign.size() == 1)
        message = NString(message, NString(NStr(" coming from '"), foreign[0]->GetName(), NStr("'.")));
    else
    {
        message = NString(message, NStr(" coming from:"));
        for (NPopulation* set : foreign)
            message = NString(message, NString(NStr(" -"), set->GetName(), NStr("\n")));
    }
    return false;
}

bool ClassesComparable(NClass* a, NClass* b)
{
    const std::vector<NPopulation*> first = MatchSetsOf(a);
    const std::vector<NPopulation*> second = MatchSetsOf(b);
    if (first.empty() || second.empty())
        return true;
    // Only the first match set of a supplies the root, which speaks for the whole class as long as
    // its runs come from one root.
    NPopulation* root = first.front()->GetRoot();
    return std::all_of(second.begin(), second.end(),
                       [root](NPopulation* set) { return set->GetRoot() == root; });
}

bool QClassManagerItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    if (!SameProject(item, this))
        return false;
    // Classes may move only within their own class tree, so one from another "Class" item is
    // refused.
    if (auto* cls = dynamic_cast<QClassItem*>(item))
        return cls->GetClassManager() == this;
    if (dynamic_cast<QMatchManagerItem*>(item) != nullptr)
        return false;
    // A match set or MS-Run must come from the root match set that owns this class tree. The null
    // test comes first, so an unsupported kind can't equal a missing owner.
    NPopulation* root = RootOfDragged(item);
    return root != nullptr && root == OwnerOf(this);
}

bool QClassManagerItem::FilterPaste(QTreeItemArray& items)
{
    // An item dragged together with its parent would otherwise be handled twice, once by itself
    // and once as part of the parent.
    QTreeItem::RemoveItemsWithListedParent(items);
    return true;
}

bool QClassManagerItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int /*flags*/,
                                  NString& message)
{
    (void)newItems.SetCount(0);
    NPopulation* owner = OwnerOf(this);
    QClassItem* newClass = nullptr;
    // The dialog is shown once, before the loop, so that all MS-Runs of this drop land in the same
    // new class. If it is cancelled, newClass stays null and the runs yield null results, while
    // dragged classes and match sets are still handled.
    if (std::any_of(items.begin(), items.end(), [](QTreeItem* item) {
            return dynamic_cast<QGelMatchSetItem*>(item) != nullptr;
        }))
    {
        NString name;
        NString comment;
        if (CreateClassDialog(name, comment, owner))
            newClass = CreateClassNamed(this, m_classRoot, name, comment);
    }
    for (QTreeItem* item : items)
    {
        QTreeItem* made = nullptr;
        if (auto* cls = dynamic_cast<QClassItem*>(item);
            cls != nullptr && cls->GetClassManager() == this)
        {
            // Moving a class changes both the root's list of children and the class itself, so
            // both must allow modification.
            if (NClass::CanModify(m_classRoot, kDropTitle, message, true) &&
                NClass::CanModify(cls->GetClass(), kDropTitle, message, true))
                made = QClassItem::MoveClassToTop(cls, this, message);
        }
        else if (auto* set = dynamic_cast<QMatchSetItem*>(item);
                 set != nullptr && set->GetNode()->GetRoot() == owner)
            made = AddMatchSetAsClass(set, true);
        else if (auto* run = dynamic_cast<QGelMatchSetItem*>(item);
                 run != nullptr && newClass != nullptr && run->GetLeaf()->GetRoot() == owner)
            made = newClass->AddRun(run->GetLeaf(), -1);
        (void)newItems.Add(made);
    }
    return NoneIsNull(newItems);
}

bool QClassItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    QClassManagerItem* classes = GetClassManager();
    if (classes == nullptr || !SameProject(item, this))
        return false;
    NPopulation* owner = OwnerOf(classes);
    if (auto* cls = dynamic_cast<QClassItem*>(item))
        return cls->GetClassManager() == classes;
    if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        return set->GetNode()->GetRoot() == owner;
    // From here on the dragged item is a single run. A class that has sub-classes takes no runs
    // directly, but still accepts the classes and match sets handled above.
    if (!m_class->GetChildren().empty())
        return false;
    if (auto* entry = dynamic_cast<QGelClassItem*>(item))
        return ClassManagerOfRun(entry) == classes;
    // The type values decide between plain and DIGE runs because their rules differ. A plain run
    // needs the right root only.
    if (item->GetType() == QGelMatchSetItem::kType)
        return RootOfDragged(item) == owner;
    // A DIGE run also needs a class whose present runs all lie in DIGE sets; a class without runs
    // qualifies.
    if (item->GetType() == QDigeGelMatchSetItem::kType)
        return RootOfDragged(item) == owner && AllRunsInDigeSets(m_class);
    return false;
}

bool QClassItem::FilterPaste(QTreeItemArray& items)
{
    QTreeItem::RemoveItemsWithListedParent(items);
    return true;
}

bool QClassItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                           NString& message)
{
    (void)newItems.SetCount(0);
    const bool copy = (flags & kDropMayCopy) != 0;
    // Dropped runs go behind the runs the class holds when the drop starts.
    int position = int(m_class->GetGels().size());
    for (QTreeItem* item : items)
    {
        QTreeItem* made = nullptr;
        if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        {
            QTreeItemArray runs;
            // The order matters: AddMatchSetAsClass creates a sub-class at once, so both checks
            // must pass before it is called. The first run made stands for the whole match set in
            // newItems, and a set that added no run counts as refused.
            if (NClass::CanModify(m_class, kDropTitle, message, true) &&
                CheckRunsComparable(set->GetNode(), message, m_class) &&
                AddMatchSetAsClass(set, runs) && runs.GetCount() > 0)
                made = runs[0];
        }
        else if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
        {
            if (NClass::CanModify(m_class, kDropTitle, message, true) &&
                CheckRunsComparable(run->GetLeaf(), message, m_class))
                made = AddRun(run->GetLeaf(), position);
        }
        else if (auto* entry = dynamic_cast<QGelClassItem*>(item))
        {
            NClass::ClassGel* gel = entry->GetEntry();
            if (CheckRunsComparable(gel->GetLeaf(), message, m_class))
            {
                if (gel->GetOwner() == m_class)
                    position = -1;
                made = MoveRunItem(entry, message, position, copy);
            }
        }
        else if (auto* cls = dynamic_cast<QClassItem*>(item); cls != nullptr && !copy)
        {
            NClass* moved = cls->GetClass();
            bool inside = false;
            // The question is put only when the target has no runs of its own. A target with runs
            // can't take a sub-class here, so the dragged class goes after it without asking.
            if (m_class->GetGels().empty())
            {
                const int answer = AskClassPlace(moved, m_class);
                // Cancelling ends the whole drop, not just this item. Items handled before it keep
                // their new places.
                if (answer < 0)
                {
                    FillRemaining(items, newItems);
                    return false;
                }
                inside = answer == 1;
            }
            // Comparability matters only when the class goes inside, where its runs would join
            // those under the target. For the same reason the target has to be modifiable only in
            // that case.
            if (inside && !ClassesComparable(m_class, moved))
                message = NStr("Class can not be compared with some MS-Runs.");
            else if (NClass::CanModify(moved, kDropTitle, message, true) &&
                     (!inside || NClass::CanModify(m_class, kDropTitle, message, true)))
                made = MoveClassTo(cls, this, inside, message);
        }
        (void)newItems.Add(made);
    }
    return NoneIsNull(newItems);
}

bool QGelClassItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    QClassManagerItem* classes = ClassManagerOfRun(this);
    if (classes == nullptr || !SameProject(item, this))
        return false;
    if (auto* entry = dynamic_cast<QGelClassItem*>(item))
        return ClassManagerOfRun(entry) == classes;
    if (item->GetType() == QGelMatchSetItem::kType)
        return RootOfDragged(item) == OwnerOf(classes);
    // For a DIGE run this tests the kind of its match set and not its root; DropItems checks the
    // root through CheckRunsComparable before adding it.
    if (auto* run = dynamic_cast<QDigeGelMatchSetItem*>(item))
    {
        NPopulation* parent = run->GetLeaf()->GetParent();
        return parent != nullptr && parent->IsDige();
    }
    return false;
}

bool QGelClassItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int /*flags*/,
                              NString& message)
{
    (void)newItems.SetCount(0);
    QClassItem* owner = m_classItem;
    NClass* cls = owner != nullptr ? owner->GetClass() : nullptr;
    for (QTreeItem* item : items)
    {
        QTreeItem* made = nullptr;
        // Taken afresh: the MS-Runs dropped before moved this one.
        int position = cls != nullptr ? cls->IndexOfGel(m_entry) + 1 : 0;
        // Without a class nothing can be added, yet each item still gets its null so that newItems
        // stays as long as items.
        if (cls == nullptr)
        {
            (void)newItems.Add(nullptr);
            continue;
        }
        if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
        {
            if (CheckRunsComparable(run->GetLeaf(), message, cls))
                made = owner->AddRun(run->GetLeaf(), position);
        }
        else if (auto* entry = dynamic_cast<QGelClassItem*>(item))
        {
            NClass::ClassGel* gel = entry->GetEntry();
            if (NClass::CanModify(cls, kDropTitle, message, true) &&
                CheckRunsComparable(gel->GetLeaf(), message, cls))
            {
                if (gel->GetOwner() == cls && position >= cls->IndexOfGel(gel))
                    --position;
                // The last argument is the copy flag, so a drop on a run moves the dragged entry
                // whatever the drop flags say.
                made = owner->MoveRunItem(entry, message, position, false);
            }
        }
        (void)newItems.Add(made);
    }
    return NoneIsNull(newItems);
}

QClassItem* QClassItem::MoveClassTo(QClassItem* dragged, QClassItem* target, bool inside,
                                    NString& message)
{
    // k is the dragged class and c the target's class. When c is k or lies below it the move is
    // refused, because a class can't become part of its own subtree.
    NClass* k = dragged->GetClass();
    NClass* c = target->GetClass();
    QTreeItem* container = nullptr;
    bool moved = false;
    // Every check comes before the class leaves its place, so that a refused move keeps it.
    if (IsSameOrBelow(c, k))
        moved = false;
    else if (!inside)
    {
        NClass* parent = c->GetParent();
        container = target->GetParentItem();
        // The name is tested only when the class changes its parent. Under the same parent k would
        // find its own name among the children and block a plain reordering.
        const bool clash = target->GetParentItem() != dragged->GetParentItem() &&
                           parent != nullptr && HasChildNamed(parent, k->GetName());
        moved = parent != nullptr && !clash && k->MoveAfter(parent, c);
    }
    else if (target == dragged->GetParentItem())
    {
        // The class is already a child of the target, so it merely changes its place there. A name
        // test would find k itself, and is left out.
        int index = -1;
        container = target;
        moved = k->MoveTo(c, index);
    }
    else
    {
        container = target;
        int index = Tree<NClass>::kLast;
        // Names are compared both ways. Moving "Day" into "Control" is refused if "Control"
        // already has a child "Day", and also if "Day" has a child "Control".
        moved = !HasChildNamed(c, k->GetName()) && !HasChildNamed(k, c->GetName()) &&
                k->MoveTo(c, index);
    }
    if (!moved || container == nullptr)
    {
        AlreadyExistsText(dragged->GetKindName(), k->GetName(), message);
        return nullptr;
    }
    (void)dragged->QTreeItem::Delete(true, false);
    // The class has already moved in the model, and MakeClassItem reads its new position from
    // there. The old item was removed with the base deletion, since QClassItem::Delete would have
    // deleted the class along with it.
    return MakeClassItem(container, k);
}

QClassItem* QClassItem::MoveClassToTop(QClassItem* dragged, QClassManagerItem* classes,
                                       NString& message)
{
    NClass* k = dragged->GetClass();
    int index = -1;
    // The ancestor test runs first, so a class shown elsewhere is refused before the model is
    // touched.
    if (!classes->IsAncestorOf(dragged) || !k->MoveTo(classes->GetClassRoot(), index))
    {
        AlreadyExistsText(dragged->GetKindName(), k->GetName(), message);
        return nullptr;
    }
    (void)dragged->QTreeItem::Delete(true, false);
    return MakeClassItem(classes, k);
}

bool QClassItem::AddMatchSetAsClass(QMatchSetItem* set, QTreeItemArray& newItems)
{
    const NString title(NStr("Add MatchSet"));
    // The new sub-class takes the name of the match set. When it can't be created nothing is
    // added.
    QClassItem* sub = CreateSubClass(set->GetNode()->GetName(), NStr(""), true);
    if (sub == nullptr)
        return false;
    std::vector<NPopulationLeaf*> leaves;
    set->GetNode()->CollectAllLeaves(leaves, true);
    NFilePathArray files;
    for (NPopulationLeaf* leaf : leaves)
        (void)files.Add(leaf->GetImageID().GetPath());
    // The filter runs on this class, not on sub, so a file already used in this class or in one of
    // its sub-classes is left out and reported.
    NFilePathArray remaining;
    (void)FilterNewRuns(title, files, remaining, true);
    bool added = false;
    for (const NFilePath* file : remaining)
    {
        // The filter returns paths only, so the leaf is looked up again by its image path.
        const auto leaf = std::find_if(leaves.begin(), leaves.end(), [file](NPopulationLeaf* l) {
            return l->GetImageID().GetPath().IsEqual(*file);
        });
        if (leaf == leaves.end())
            continue;
        if (QGelClassItem* made = sub->AddRun(*leaf, Tree<NClass>::kLast))
        {
            (void)newItems.Add(made);
            added = true;
        }
    }
    // True when at least one run was added, even if others were filtered out.
    return added;
}

bool QClassItem::FilterNewRuns(const NBaseString& title, const NFilePathArray& files,
                               NFilePathArray& newFiles, bool report)
{
    // The runs of the sub-classes count too, so a file can't enter this class while a sub-class
    // holds it.
    std::vector<NClass::ClassGel*> entries;
    m_class->CollectGels(entries, true);
    std::vector<NFilePath> noted;
    for (const NFilePath* file : files)
    {
        // Files are compared with the entries of the class, not with one another. With files A, B
        // and C and an entry for B, newFiles gains A and C and the result is false.
        const bool included =
            std::any_of(entries.begin(), entries.end(), [file](NClass::ClassGel* entry) {
                return entry->GetLeaf() != nullptr &&
                       entry->GetLeaf()->GetImageID().GetPath().IsEqual(*file);
            });
        if (included)
            noted.push_back(*file);
        else
            (void)newFiles.Add(*file);
    }
    if (!noted.empty() && report)
        ShowAlreadyIncluded(title, NStr("Class"), noted);
    // True means that no file was left out, whether or not report asked for a message.
    return noted.empty();
}
