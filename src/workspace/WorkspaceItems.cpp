/*
 * Implements the workspace tree's path, container and project items, with helpers that answer
 * questions by walking up the parent chain. A project item registers itself with its project's
 * view and, through NMatchSetView, with the project's container, so a refresh of the former
 * updates label and image while a refresh of the latter rebuilds the children. Both registrations
 * are withdrawn on destruction, but only if they are still the item's own.
 */
#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "ui/QTreeCtrl.h"
#include "ui/ShellServices.h"
#include "ui/ShowProgress.h"
#include "workspace/FileExistenceCache.h"
#include "workspace/WorkspaceMenus.h"

#include <vector>

// Null results both when no item is registered and when the registered one is not a tree item.
QTreeItem* TreeItemOf(const ViewManager& view)
{
    return dynamic_cast<QTreeItem*>(view.GetItem());
}

void RefreshHandler(QTreeItem& item)
{
    Menu* menu = nullptr;
    TreeItemCallback callback = nullptr;
    item.GetHandlerFor(&item, menu, callback);
    item.SetHandler(menu, callback);
}

// The search starts at the item itself, so a container answers with its own project; otherwise the
// nearest container above decides.
NProject* ProjectOfItem(QTreeItem* item)
{
    for (; item != nullptr; item = item->GetParentItem())
    {
        if (auto* container = dynamic_cast<QBaseContainerItem*>(item))
            return container->GetProject();
    }
    return nullptr;
}

bool IsRunKind(const QTreeItem& item)
{
    // Run kinds have odd type numbers: 5 & 1 is 1, 4 & 1 is 0. A new type number must keep to
    // this.
    return (item.GetType() & 1) != 0;
}

// Climbs only while the direct parent is a selected class. With A over B over C and B unselected,
// C answers itself even if A is selected. The starting item's own selection is not checked.
QClassItem* TopSelectedClass(QClassItem* item)
{
    while (item != nullptr)
    {
        auto* parent = dynamic_cast<QClassItem*>(item->GetParentItem());
        if (parent == nullptr || !parent->IsSelected())
            break;
        item = parent;
    }
    return item;
}

// For a direct child of target, target's own selection decides. Deeper down only the items
// strictly between count: in target over A over item, a selected A gives true, a selected target
// alone gives false. If target is not above item, the walk runs to the root.
bool HasSelectedAncestorBelow(const QTreeItem* item, const QTreeItem* target)
{
    if (item == nullptr)
        return false;
    const QTreeItem* parent = item->GetParentItem();
    if (parent != nullptr && parent == target)
        return parent->IsSelected();
    for (const QTreeItem* above = parent; above != nullptr && above != target;
         above = above->GetParentItem())
    {
        if (above->IsSelected())
            return true;
    }
    return false;
}

// Differs from HasSelectedAncestorBelow in how target counts: a direct child always gets false,
// and for any other item a selected target gives true at once, even if it is not an ancestor.
bool HasSelectedAncestorApart(const QTreeItem* item, const QTreeItem* target)
{
    if (item == nullptr || item->GetParentItem() == target)
        return false;
    if (target != nullptr && target->IsSelected())
        return true;
    for (const QTreeItem* above = item->GetParentItem(); above != nullptr && above != target;
         above = above->GetParentItem())
    {
        if (above->IsSelected())
            return true;
    }
    return false;
}

// Each item is represented by the nearest item, itself included, that takes drops from below;
// items without one are skipped. Names keep the order of first appearance, so groups A, B, A give
// "A - B".
void JoinGroupNames(const QTreeItemArray& items, NString& out)
{
    std::vector<NString> names;
    for (QTreeItem* item : items)
    {
        QTreeItem* group = item;
        while (group != nullptr && !group->TakesDropFromItemBelow())
            group = group->GetParentItem();
        if (group == nullptr)
            continue;
        NString name;
        group->GetText(name);
        bool known = false;
        for (const NString& seen : names)
            known = known || seen.Matches(name, false);
        if (!known)
            names.push_back(name);
    }
    out = NString();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            out.Append(NStr(" - "));
        out.Append(names[i]);
    }
}

QPathItem::QPathItem(QTreeItem* parent, const NFilePath& path, int kind, QTreeItem* after)
    : QTreeItem(parent, after, false), m_path(path)
{
    SetType(kind);
    ShowPathLabel();
}

void QPathItem::ShowPathLabel()
{
    NString name;
    m_path.GetBaseNameAndExtension(name, nullptr);
    SetText(name);
}

void QPathItem::SetPath(const NFilePath& path)
{
    // A path that matches the present one changes neither the stored text nor the label.
    if (m_path.GetString().Matches(path.GetString(), false))
        return;
    m_path = path;
    ShowPathLabel();
}

void QPathItem::SetName(const NBaseString& text)
{
    m_path.SetStoredText(text);
    // The label is derived from the path again, so it shows the base name and not necessarily the
    // whole text.
    ShowPathLabel();
}

void QPathItem::RefreshImage()
{
    // The file is looked up only here; SetPath and SetName leave the image as it was.
    SetImage(FileExists(m_path) ? GetImage() : GetMissingImage());
}

bool QPathItem::Open(bool /*flag*/)
{
    return OpenFile();
}

bool QPathItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    return item != nullptr && item->GetType() == GetType();
}

bool QPathItem::OpenFile()
{
    OpenDocument(m_path);
    return true;
}

QBaseContainerItem::QBaseContainerItem(QTreeItem* parent, int kind, const NBaseString& label,
                                       QTreeItem* after)
    : QTreeItem(parent, after, false)
{
    SetText(label);
    SetImage(WorkspaceImage::kContainer);
    SetType(kind);
}

QBaseContainerItem::QBaseContainerItem(QTreeCtrl* tree, int kind, const NBaseString& label,
                                       QTreeItem* after)
    : QTreeItem(tree, after, false, true)
{
    SetText(label);
    SetImage(WorkspaceImage::kContainer);
    SetType(kind);
}

void QBaseContainerItem::SetSelected(QTreeItem* asker, bool select)
{
    // A request to deselect is dropped and leaves the state as it is.
    if (select)
        QTreeItem::SetSelected(asker, true);
}

bool QBaseContainerItem::Open(bool flag)
{
    QTreeItemArray items;
    GetChildren(items, 0, flag ? kRecursive : 0);
    ShowProgress progress(NStr("Open Files..."), NStr("Opening Files. Please wait..."),
                          items.GetCount(), true, 0.5, true, false, -1,
                          ShowProgress::kStatusBar);
    // Starts the Esc poll's clock with the scope, so that an Esc during the first opening counts.
    (void)progress.EscapePressed();
    bool result = true;
    for (QTreeItem* item : items)
    {
        // Open stands before && so that a failure does not keep later items from being opened; one
        // failure still makes the final result false. With no items the result is true.
        result = item->Open(flag) && result;
        progress.Step();
        // Esc leaves the remaining items unopened, and the result then covers only those already
        // tried.
        if (progress.EscapePressed())
            break;
    }
    return result;
}

NMatchSetView::NMatchSetView(QProjectItem& item) : m_item(item)
{
    item.GetProject()->GetContainer().GetView().SetItem(this);
}

NMatchSetView::~NMatchSetView()
{
    ViewManager& view = m_item.GetProject()->GetContainer().GetView();
    // Another view may have taken the slot since, and its registration must survive.
    if (view.GetItem() == this)
        view.SetItem(nullptr);
}

void NMatchSetView::Refresh()
{
    m_item.Rebuild();
}

// The project must not be null, as its name is read before the body runs. The handler can be
// resolved here because GetHandlerFor already dispatches to this class.
QProjectItem::QProjectItem(QTreeCtrl* tree, NProject* project, QTreeItem* after)
    : QBaseContainerItem(tree, kType, project->GetName(), after), m_project(project)
{
    m_project->GetView().SetItem(this);
    m_matchSetView = std::make_unique<NMatchSetView>(*this);
    RefreshHandler(*this);
    Rebuild();
    RefreshImage();
}

QProjectItem::~QProjectItem()
{
    // Must go first: the view's destructor reaches the project through this item, which has to be
    // intact then.
    m_matchSetView.reset();
    if (m_project->GetView().GetItem() == this)
        m_project->GetView().SetItem(nullptr);
}

void QProjectItem::GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback)
{
    SelectMenuAndHandler(item, menu, callback);
}

void QProjectItem::SetName(const NBaseString& name)
{
    if (m_project->Rename(name))
        SetText(m_project->GetName());
}

void QProjectItem::RefreshImage()
{
    SetImage(FileExists(m_project->GetFileIdentity().GetPath()) ? WorkspaceImage::kProject
                                                                : WorkspaceImage::kProjectMissing);
}

NString QProjectItem::GetKindName()
{
    return NString(NStr("Project"));
}

// Replaces the children instead of updating them, so do not hold pointers to them across this
// call.
void QProjectItem::Rebuild()
{
    (void)RemoveChildren();
    // A project listed but not read yet is read when it is first shown.
    if (!m_project->IsRead())
        (void)m_project->EnsureRead();
    // The read's result is ignored; the loop shows whatever the container holds, in its order.
    NPopulationContainer& container = m_project->GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
        (void)QMatchSetItem::MakeMatchSetItem(this, container.GetAt(i), Tree<NPopulation>::kLast);
}

void QProjectItem::Refresh()
{
    SetText(m_project->GetName());
    RefreshImage();
}
