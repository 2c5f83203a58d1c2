/*
 * Shows the class tree of a root match set as workspace items: the "Class" item, the classes below
 * it and their MS-Runs. The model holds the order, and the items are built from it by Rebuild or
 * placed singly by ClassPlace and MakeRunItem. An item registers itself in the view of its model
 * object when it is made and takes itself out when destroyed, and placement looks up neighbours
 * through that link. Items therefore have to go before the model objects they show.
 */
#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QTreeCtrl.h"
#include "view/GlobalColorTable.h"
#include "workspace/FileExistenceCache.h"

namespace
{
/// The item after which a new class item goes under parent: the item of the nearest previous
/// sibling class shown there, else parent itself (first).
QTreeItem* ClassPlace(QTreeItem* parent, NClass* cls)
{
    NClass* model = cls->GetParent();
    if (model == nullptr)
        return parent;
    // Siblings without an item are skipped. With classes A, B and C where B is not shown, C goes
    // after A.
    for (int i = model->IndexOfChild(cls) - 1; i >= 0; --i)
    {
        QTreeItem* previous = TreeItemOf(model->GetChild(i)->GetView());
        // The parent is compared as well, because a sibling's item may stand under another tree
        // item and would then be no valid neighbour.
        if (previous != nullptr && previous->GetParentItem() == parent)
            return previous;
    }
    return parent;
}

/// The classes of the class items directly below item.
void CollectChildClasses(QTreeItem& item, QTreeItemArray& items, NDynamicArray<NClass*>& classes)
{
    // The exact type and no recursion keep runs and deeper classes out. The items are handed back
    // too, since the "Class" item joins their names into its title.
    item.GetChildren(items, QClassItem::kType, QTreeItem::kExactType);
    for (QTreeItem* child : items)
    {
        if (auto* classItem = dynamic_cast<QClassItem*>(child))
            (void)classes.Add(classItem->GetClass());
    }
}

} // namespace

bool ConfirmRemove(const NBaseString& typeWord, const NBaseString& name)
{
    static const QuestionKey key;
    NString text(NStr("Are you sure you want to remove "), typeWord, NStr(" '"));
    text.Append(name, NStr("'?"));
    return AskApplicationQuestionRemembered(key, NStr("Remove"), text, NStr(""), NStr("Yes"),
                                            NStr("No"));
}

QClassManagerItem::QClassManagerItem(QMatchSetItem* rootItem)
    : QBaseContainerItem(rootItem, kType, NStr(""), nullptr),
      m_classRoot(&rootItem->GetNode()->GetTreeRootData()->GetClassRoot())
{
    // A class root read without a name still shows as the "Class" item.
    if (m_classRoot->GetName().IsEmpty())
        SetText(NStr("Class"));
    else
        SetText(m_classRoot->GetName());
    SetImage(WorkspaceImage::kClassTree);
    RefreshHandler(*this);
    m_classRoot->GetView().SetItem(this);
    // The match set item keeps a pointer to this item, which the destructor clears again.
    rootItem->m_classItem = this;
}

QClassManagerItem::~QClassManagerItem()
{
    // The link is cleared only while it still points here, so an item made later for the same
    // class root keeps its own registration.
    if (m_classRoot->GetView().GetItem() == this)
        m_classRoot->GetView().SetItem(nullptr);
    // A torn-down tree may have destroyed the parent already.
    if (GetTreeCtrl() == nullptr || GetTreeCtrl()->IsDetached())
        return;
    // Reached only while the tree control is alive, when the parent can still be read. The pointer
    // is left alone if it already names another "Class" item.
    if (auto* root = dynamic_cast<QMatchSetItem*>(GetParentItem());
        root != nullptr && root->m_classItem == this)
        root->m_classItem = nullptr;
}

NProject* QClassManagerItem::GetProject()
{
    return m_classRoot->GetOwner().GetProject();
}

void QClassManagerItem::GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback)
{
    // The "Class" item has no menu of its own and passes the request to its parent. Without a
    // parent, menu and callback stay as the caller set them.
    if (QTreeItem* parent = GetParentItem())
        parent->GetHandlerFor(item, menu, callback);
}

void QClassManagerItem::SetName(const NBaseString& name)
{
    m_classRoot->SetName(name);
    SetText(name);
}

NString QClassManagerItem::GetKindName()
{
    return NString(NStr("Class"));
}

void QClassManagerItem::CollectSheetClasses(NString& title, NDynamicArray<NClass*>& classes)
{
    QTreeItemArray items;
    // Takes the top classes only, without the class root itself. Their sub-classes appear when the
    // class above them is opened.
    CollectChildClasses(*this, items, classes);
    JoinGroupNames(items, title);
}

bool QClassManagerItem::Open(bool /*flag*/)
{
    NString title;
    NDynamicArray<NClass*> classes;
    CollectSheetClasses(title, classes);
    (void)OpenAnalysisSetSheet(title, classes);
    return true;
}

void QClassManagerItem::Rebuild()
{
    (void)RemoveChildren();
    // Each entry item sets its image when made.
    for (NClass* cls : m_classRoot->GetChildren())
        (void)QClassItem::MakeClassItem(this, cls);
}

void QClassManagerItem::Refresh()
{
    Rebuild();
}

QClassItem::QClassItem(QTreeItem* parent, NClass* cls, QTreeItem* after)
    : QBaseContainerItem(parent, kType, cls->GetName(), after), m_class(cls)
{
    SetImage(WorkspaceImage::kClass);
    const QColor colour = GlobalColorTable::Get(1);
    SetTextColor(colour.red, colour.green, colour.blue);
    RefreshHandler(*this);
    m_class->GetView().SetItem(this);
}

QClassItem::~QClassItem()
{
    if (m_class->GetView().GetItem() == this)
        m_class->GetView().SetItem(nullptr);
}

QClassItem* QClassItem::MakeClassItem(QTreeItem* parent, NClass* cls)
{
    auto* item = new QClassItem(parent, cls, ClassPlace(parent, cls));
    // Rebuild calls MakeClassItem for the sub-classes in turn, so one call makes the items of the
    // whole subtree. The item must exist first, as it becomes their parent.
    item->Rebuild();
    return item;
}

QGelClassItem* QClassItem::MakeRunItem(NClass::ClassGel* entry)
{
    const auto& entries = m_class->GetGels();
    int at = m_class->IndexOfGel(entry);
    // An entry the class does not list is treated as coming last.
    if (at < 0)
        at = int(entries.size());
    QTreeItem* after = nullptr;
    // Finds the nearest earlier run that has an item under this class. For runs R0, R1 and R2 with
    // R1 not shown, R2 goes after R0.
    for (int i = at - 1; i >= 0 && after == nullptr; --i)
    {
        QTreeItem* previous = TreeItemOf(entries[std::size_t(i)]->GetView());
        if (previous != nullptr && previous->GetParentItem() == this)
            after = previous;
    }
    if (after == nullptr)
    {
        // The first entry follows the sub-classes.
        QTreeItemArray classes;
        GetChildren(classes, kType, kExactType);
        // With no sub-classes shown, this item itself is passed as the neighbour, which means the
        // first place below it.
        after = classes.GetCount() > 0 ? classes[classes.GetCount() - 1] : this;
    }
    return new QGelClassItem(this, this, entry, after);
}

QClassManagerItem* QClassItem::GetClassManager()
{
    QTreeItem* parent = GetParentItem();
    // Classes can be nested, so the walk climbs past them to the first item of another kind. The
    // result is null when that is not a "Class" item.
    while (dynamic_cast<QClassItem*>(parent) != nullptr)
        parent = parent->GetParentItem();
    return dynamic_cast<QClassManagerItem*>(parent);
}

NProject* QClassItem::GetProject()
{
    return m_class->GetProject();
}

void QClassItem::SetName(const NBaseString& name)
{
    m_class->SetName(name);
    SetText(name);
}

bool QClassItem::Delete(bool withSubtree, bool ask)
{
    QTreeItem* parent = GetParentItem();
    // When the class above is selected for removal too, this one is left to it and counts as done,
    // which avoids a second check and question for the same subtree.
    if (dynamic_cast<QClassItem*>(parent) != nullptr && parent->IsSelected())
        return true;
    NString message;
    if (!NClass::CanModify(m_class, NStr("Remove"), message, true))
        return false;
    // Asked after the modification check, so the user does not confirm a removal that would be
    // refused anyway.
    if (ask && !ConfirmRemove(GetKindName(), m_class->GetName()))
        return false;
    // The items go first: their destructors still read the class and its entries.
    NClass* cls = m_class;
    (void)QTreeItem::Delete(withSubtree, ask);
    // Uses the local pointer, because this item may be destroyed by now and its members must not
    // be read.
    cls->Delete();
    return true;
}

NString QClassItem::GetKindName()
{
    return NString(NStr("Class"));
}

void QClassItem::CollectSheetClasses(NString& title, NDynamicArray<NClass*>& classes)
{
    QTreeItemArray items;
    // The direct sub-classes come first and the class itself last: a class K with sub-classes A
    // and B gives A, B, K.
    CollectChildClasses(*this, items, classes);
    (void)classes.Add(m_class);
    GetText(title);
}

bool QClassItem::Open(bool /*flag*/)
{
    NString title;
    NDynamicArray<NClass*> classes;
    CollectSheetClasses(title, classes);
    (void)OpenAnalysisSetSheet(title, classes);
    return true;
}

void QClassItem::Rebuild()
{
    (void)RemoveChildren();
    // Made in order, each item goes after the one made before it.
    QTreeItem* after = this;
    for (NClass* child : m_class->GetChildren())
        after = MakeClassItem(this, child);
    // At this point after is the last sub-class item, or this item when there are none. The runs
    // thus follow the sub-classes, the same order MakeRunItem keeps.
    for (const auto& entry : m_class->GetGels())
        after = new QGelClassItem(this, this, entry.get(), after);
}

void QClassItem::RefreshImage()
{
    QTreeItemArray items;
    // Reaches the runs of nested classes as well, whose images depend on files on disk. The image
    // of this class item is not changed here.
    GetChildren(items, 0, kRecursive);
    for (int i = items.GetCount() - 1; i >= 0; --i)
        items[i]->RefreshImage();
}

void QClassItem::Refresh()
{
    // Updates the text alone; the items below stay as they are until Rebuild is called.
    SetText(m_class->GetName());
}

QGelClassItem::QGelClassItem(QTreeItem* parent, QClassItem* classItem, NClass::ClassGel* entry,
                             QTreeItem* after)
    : QPathItem(parent, entry->GetLeaf()->GetImageID().GetPath(), kType, after), m_entry(entry),
      m_classItem(classItem)
{
    RefreshHandler(*this);
    // The item that shows the same run in its match set, or null when the leaf has none of that
    // kind. An entry must have a leaf before an item is made for it, as the path is read from it
    // above.
    auto* runItem = dynamic_cast<QGelMatchSetItem*>(entry->GetLeaf()->GetView().GetItem());
    Link(runItem, this, true);
    SetImage(GetImage());
    if (parent != nullptr)
        RefreshHandler(*parent);
    m_entry->GetView().SetItem(this);
}

QGelClassItem::~QGelClassItem()
{
    // A newer item for the same entry keeps its registration, since the link is cleared only if it
    // is this one.
    if (m_entry->GetView().GetItem() == this)
        m_entry->GetView().SetItem(nullptr);
}

void QGelClassItem::RefreshImage()
{
    SetImage(GetImage());
}

int QGelClassItem::GetImage()
{
    const NPopulationLeaf& leaf = *m_entry->GetLeaf();
    // Both the image file and the data file must exist; if either is gone the missing image wins
    // over the DIGE and detected states.
    if (!FileExists(leaf.GetImageID().GetPath()) || !FileExists(leaf.GetDataID().GetPath()))
        return GetMissingImage();
    const bool detected = leaf.IsDetected();
    // The kind comes from the match set that holds the run, not from the class: a detected run of
    // a DIGE set gets kDigeClassRunDetected here, one of another set kRunDetected below.
    if (leaf.GetParent() != nullptr && leaf.GetParent()->IsDige())
        return detected ? WorkspaceImage::kDigeClassRunDetected : WorkspaceImage::kDigeClassRun;
    return detected ? WorkspaceImage::kRunDetected : WorkspaceImage::kRun;
}

NString QGelClassItem::GetKindName()
{
    return NString(NStr("MS-Runs"));
}

bool QGelClassItem::OpenFile()
{
    QTreeItem* parent = GetParentItem();
    // A run in a class has no view of its own here: opening it opens the sheet of the class above.
    // Without a parent nothing opens and the result is false.
    return parent != nullptr && parent->Open(false);
}

void QGelClassItem::RefreshText()
{
    // The path is read from the leaf again, since the copy held by this item goes out of date when
    // the run's file changes.
    SetPath(m_entry->GetLeaf()->GetImageID().GetPath());
    ShowPathLabel();
}

void QGelClassItem::OnManagerChanged(QTreeItem* /*item*/)
{
    // The changed item is not needed, because text and image are both taken from the leaf.
    RefreshText();
    UpdateImage();
}

void QGelClassItem::Refresh()
{
    RefreshText();
    UpdateImage();
}
