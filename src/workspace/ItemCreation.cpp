// Creating match sets, classes and class entries from the workspace tree, and their properties.

#include "workspace/WorkspaceItems.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/SeriesManager.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/WorkspaceQuestions.h"

#include <string>

namespace
{
bool SameText(const NBaseString& a, const NBaseString& b, bool caseSensitive)
{
    // Equal lengths are required first, so the loop can index both texts with one counter.
    if (a.GetLength() != b.GetLength())
        return false;
    for (int i = 0; i < a.GetLength(); ++i)
    {
        char x = a.GetText()[i];
        char y = b.GetText()[i];
        if (!caseSensitive)
        {
            // std::tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast. Folding works byte by byte.
            x = char(std::tolower(static_cast<unsigned char>(x)));
            y = char(std::tolower(static_cast<unsigned char>(y)));
        }
        if (x != y)
            return false;
    }
    return true;
}

bool SamePath(const NFilePath& a, const NFilePath& b)
{
    // Paths that differ only in letter case count as different files here, unlike the class names
    // compared further down.
    return SameText(a.GetString(), b.GetString(), true);
}

/// The entry of cls's own entries whose MS-Run is path's; null when none.
NClass::ClassGel* OwnEntryOf(NClass* cls, const NFilePath& path)
{
    for (const auto& entry : cls->GetGels())
    {
        // Runs are matched by the path of their image, not by leaf pointer, so two leaves with the
        // same image path count as the same run. Entries of subclasses are not searched.
        if (SamePath(entry->GetLeaf()->GetImageID().GetPath(), path))
            return entry.get();
    }
    return nullptr;
}

NClass* TopOf(NClass* cls)
{
    while (cls->GetParent() != nullptr)
        cls = cls->GetParent();
    return cls;
}

NClass* FindClassNamed(NClass* top, const NBaseString& name)
{
    std::vector<NClass*> all;
    // The collection leaves out top itself, so its own name is never reported as a match.
    CollectDescendantClasses(top, all);
    for (NClass* cls : all)
    {
        if (SameText(cls->GetName(), name, false))
            return cls;
    }
    return nullptr;
}

QClassManagerItem* ClassTreeItemOf(NPopulation* root)
{
    if (root == nullptr || root->GetRootData() == nullptr)
        return nullptr;
    // The cast gives null when the class root has no tree item or one of another type, and callers
    // have to test for that.
    return dynamic_cast<QClassManagerItem*>(
        TreeItemOf(root->GetRootData()->GetClassRoot().GetView()));
}
} // namespace

QMatchSetItem* NMatchSetView::CreateMatchSet(std::uint32_t kind, const NBaseString& name)
{
    NProject* project = m_item.GetProject();
    NString newName(name);
    NString comment;
    bool series = false;
    bool normalize = false;
    // The dialog gets the proposed name and may replace it, so creation uses newName and not the
    // parameter. Nothing has been made yet if it is cancelled.
    if (!CreateMatchSetDialog(newName, comment, series, normalize, project))
        return nullptr;
    return CreateMatchSetNamed(newName, kind, comment, series, normalize, Tree<NPopulation>::kLast);
}

QMatchSetItem* NMatchSetView::CreateMatchSetNamed(const NBaseString& name, std::uint32_t kind,
                                                  const NBaseString& comment, bool series,
                                                  bool normalize, int position)
{
    NProject* project = m_item.GetProject();
    NPopulation* root =
        project->GetContainer().CreateMatchSet(name, kind, true, comment, series, position);
    if (root == nullptr)
        return nullptr;
    // The flag is set before the tree item is made, so the item is built from a node that already
    // has its final settings.
    root->SetNormalizeFlag(normalize);
    QMatchSetItem* item = QMatchSetItem::MakeMatchSetItem(
        &m_item, root, position < 0 ? 0 : project->GetContainer().IndexOf(root));
    item->EnsureVisible();
    return item;
}

QMatchSetItem* QMatchSetItem::CreateSubMatchSet(std::uint32_t kind, const NBaseString& name)
{
    NProject* project = GetProject();
    NString message;
    // Both permission checks, on the match set and on its series, run before the dialog, so the
    // user is not asked to fill in a form for a set that cannot be changed.
    if (!NPopulation::CanModify(m_node, project != nullptr ? project->GetName() : NString(),
                                message, true))
        return nullptr;
    SeriesManager series(m_node);
    if (!series.CanModify(nullptr))
        return nullptr;
    NString newName(name);
    NString comment;
    bool isSeries = false;
    bool normalize = false;
    if (!CreateMatchSetDialog(newName, comment, isSeries, normalize, project))
        return nullptr;
    NPopulation* child =
        m_node->CreateChild(newName, kind, comment, isSeries, Tree<NPopulation>::kLast);
    if (child == nullptr)
        return nullptr;
    child->SetNormalizeFlag(normalize);
    QMatchSetItem* item = MakeMatchSetItem(this, child, Tree<NPopulation>::kLast);
    RefreshHandler(*this);
    item->EnsureVisible();
    return item;
}

QMatchSetItem* QMatchSetItem::CreateDige(const NBaseString& name, int position)
{
    SeriesManager series(m_node);
    if (!series.CanModify(nullptr))
        return nullptr;
    NString unique;
    NProject* project = GetProject();
    // No dialog is shown on this path, so a clash cannot be put to the user. The name is instead
    // made unique against the project's match sets; without a project there is nothing to compare
    // with and it is taken as given.
    if (project != nullptr)
        MakeUniqueName(project->GetMatchSetNames(), name, unique);
    else
        unique = name;
    NPopulation* dige = m_node->CreateChild(unique, NPopulation::kDige, NStr(""), false, position);
    if (dige == nullptr)
        return nullptr;
    QMatchSetItem* item = MakeMatchSetItem(this, dige, position);
    RefreshHandler(*this);
    return item;
}

bool QMatchSetItem::EditProperties()
{
    // The old values are copied before the dialog runs, because the later steps compare against
    // them to apply and redraw only what changed.
    const NString keptName = m_node->GetName();
    const bool keptSeries = m_node->IsSeries();
    const bool keptNormalize = NPopulation::IsNormalized(m_node);
    NString name;
    NString comment;
    bool series = keptSeries;
    bool normalize = keptNormalize;
    if (!WorkspaceDialogsPresenter::Get().MatchSetProperties(*m_node, name, comment, series,
                                                             normalize))
        return false;
    const NString title(GetKindName(), NStr(" Properties"));
    if (!SameText(name, keptName, true))
    {
        // A change of letter case only, such as "Gel A" to "gel a", skips the name check, which
        // would otherwise find the set's own name. A refused name keeps the old one, but the
        // comment and flags below are still applied.
        if (SameText(name, keptName, false) || CheckMatchSetName(name, title, GetProject()))
            SetName(name);
    }
    m_node->SetComment(comment);
    if (series != keptSeries)
        m_node->SetSeries(series);
    if (normalize != keptNormalize)
        m_node->SetNormalizeFlag(normalize);
    // The direct children are redrawn only if one of the two flags changed; a new name or comment
    // does not touch their images.
    if (series != keptSeries || normalize != keptNormalize)
    {
        QTreeItemArray children;
        GetChildContainer()->GetChildren(children, 0, 0);
        for (QTreeItem* child : children)
            child->UpdateImage();
    }
    m_node->SetModified(true);
    return true;
}

bool QGelMatchSetItem::EditProperties()
{
    NDynamicArray<GelPane*> panes;
    m_leaf->CollectPanes(panes);
    NString name;
    bool rename = false;
    // The name can be edited only while no pane shows the run, which the empty pane list tells.
    // Confirming the dialog without asking for a rename also ends here with false, as nothing was
    // changed.
    if (!WorkspaceDialogsPresenter::Get().RunProperties(
            m_leaf->GetDataID().GetPath(), m_leaf->GetImageID().GetPath(), name,
            panes.GetCount() == 0, NStr("Name can not be edited while file is open."), rename) ||
        !rename)
        return false;
    if (!m_leaf->Rename(name))
        return false;
    RefreshText();
    return true;
}

QClassItem* QClassManagerItem::CreateClass(const NBaseString& name, const NBaseString& comment)
{
    NString newName(name);
    NString newComment(comment);
    if (!CreateClassDialog(newName, newComment, &m_classRoot->GetOwner()))
        return nullptr;
    // The name confirmed in the dialog is still compared with the existing classes in
    // CreateClassNamed, which may return an existing item instead of a new one.
    return CreateClassNamed(this, m_classRoot, newName, newComment);
}

QClassItem* QClassItem::CreateSubClass(const NBaseString& name, const NBaseString& comment,
                                       bool ask)
{
    NString message;
    if (!NClass::CanModify(m_class, NStr("Add Class"), message, ask))
        return nullptr;
    NString newName(name);
    NString newComment(comment);
    if (!CreateClassDialog(newName, newComment, m_class->GetMatchSet()))
        return nullptr;
    return CreateClassNamed(this, m_class, newName, newComment);
}

QGelClassItem* QClassItem::AddRun(NPopulationLeaf* leaf, int position)
{
    static const QuestionKey key;
    const NFilePath& path = leaf->GetImageID().GetPath();
    // Only this class's own entries are compared, so a run already held by a parent class or a
    // subclass can still be added here.
    if (OwnEntryOf(m_class, path) != nullptr)
    {
        NString name;
        path.GetNameOf(name);
        NString text;
        AlreadyExistsText(NStr("MS-Run"), name, text);
        ShowMessage(nullptr, NMessageKind::Error, NStr("Add MS-Run"), text, NStr(""),
                    key.GetNumber());
        return nullptr;
    }
    NClass::ClassGel* entry = m_class->AddGel(leaf, position);
    return entry != nullptr ? MakeRunItem(entry) : nullptr;
}

bool QClassItem::EditProperties()
{
    const NString title = GetKindName();
    NString message;
    // A class that cannot be modified still gets its dialog. The result is only passed on as
    // editable, so the properties can at least be viewed.
    const bool editable = NClass::CanModify(m_class, title, message, false);
    NFilePath path;
    if (NPopulation* root = m_class->GetMatchSet())
        root->GetFilePath(path);
    NString name = m_class->GetName();
    NString comment = m_class->GetComment();
    for (;;)
    {
        NString newName;
        NString newComment;
        if (!WorkspaceDialogsPresenter::Get().ClassProperties(name, comment, m_class->GetUserInfo(),
                                                              path, newName, newComment, editable))
            return false;
        // With the name untouched the name checks are skipped and only the comment can differ. If
        // that is the same too, false tells the caller that nothing changed.
        if (SameText(newName, m_class->GetName(), true))
        {
            if (SameText(newComment, m_class->GetComment(), true))
                return false;
            m_class->SetComment(newComment);
            m_class->SetModified(true);
            return true;
        }
        // The typed values become the next proposal, so a rejected name brings the dialog back
        // with the user's input instead of the stored values.
        name = newName;
        comment = newComment;
        std::vector<NClass*> below;
        // The class itself is not part of this list, so changing "Control" to "control" does not
        // clash with its own old name. A descendant called "CONTROL" would.
        CollectDescendantClasses(m_class, below);
        bool taken = false;
        for (NClass* cls : below)
            taken = taken || SameText(cls->GetName(), newName, false);
        if (taken)
        {
            ShowAlreadyExists(title, title, newName);
            continue;
        }
        // Class names are unique in the whole project; a change of letter case only is kept.
        if (!SameText(newName, m_class->GetName(), false) &&
            !CheckClassName(newName, title, GetProject()))
            continue;
        m_class->SetComment(newComment);
        SetName(newName);
        return true;
    }
}

QClassItem* CreateClassNamed(QTreeItem* parentItem, NClass* container, const NBaseString& name,
                             const NBaseString& comment)
{
    for (NClass* child : container->GetChildren())
    {
        // A direct child of that name is not an error: its existing item is returned and the given
        // comment is ignored. The result is null if the child has no class item in the tree.
        if (SameText(child->GetName(), name, false))
            return dynamic_cast<QClassItem*>(TreeItemOf(child->GetView()));
    }
    // Direct children are already ruled out, so a match here sits elsewhere in the class tree. If
    // "B" exists under another class, asking for "b" in this one is refused with a message.
    if (FindClassNamed(TopOf(container), name) != nullptr)
    {
        NString text;
        AlreadyExistsText(NStr("class"), name, text);
        ShowMessage(nullptr, NMessageKind::Error, NStr("Add Class"), text, NStr(""), -1);
        return nullptr;
    }
    NClass* cls = container->CreateChild(name, comment, Tree<NClass>::kLast, false);
    if (cls == nullptr)
        return nullptr;
    QClassItem* item = QClassItem::MakeClassItem(parentItem, cls);
    parentItem->Expand();
    return item;
}

void CollectDescendantClasses(NClass* cls, std::vector<NClass*>& out)
{
    // The children are added first, then each child's own subtree. For A with A1 and A2, and B
    // with B1, the order is A, B, A1, A2, B1. cls itself is left out, and out is appended to, not
    // cleared.
    for (NClass* child : cls->GetChildren())
        out.push_back(child);
    for (NClass* child : cls->GetChildren())
        CollectDescendantClasses(child, out);
}

bool ChooseClass(const NBaseString& title, NPopulation* root, NClass*& cls, NString& newName)
{
    // Both results are reset first. On success one of them is set: cls for an existing class,
    // newName for one to create. After a cancel cls is null and newName empty.
    cls = nullptr;
    newName.Clear();
    if (root == nullptr || root->GetRootData() == nullptr)
        return false;
    NClassRoot& classRoot = root->GetRootData()->GetClassRoot();
    std::vector<NClass*> classes;
    CollectDescendantClasses(&classRoot, classes);
    NStringArray names;
    for (NClass* c : classes)
        (void)names.Add(c->GetName());
    for (;;)
    {
        NString name;
        int index = -1;
        if (!ChooseNameDialog(names, title, NStr("Class:"), name, index))
            return false;
        if (index >= 0)
        {
            // The names were added in the order of classes, so the chosen index fits both.
            cls = classes[std::size_t(index)];
            return true;
        }
        // A listed name in another letter case is that class: names are unique in the project.
        for (NClass* c : classes)
        {
            if (SameText(c->GetName(), name, false))
            {
                cls = c;
                return true;
            }
        }
        // A name that fails the check does not end the search: the loop shows the dialog again
        // until a name is accepted or the user cancels.
        if (CheckClassName(name, title, root->GetProject()))
        {
            newName = name;
            return true;
        }
    }
}

bool AddRunsInClass(NPopulation* root, const QTreeItemArray& runs)
{
    const NString title(NStr("Add MS-Runs in Class"));
    NClass* cls = nullptr;
    NString newName;
    if (root == nullptr || !ChooseClass(title, root, cls, newName))
        return false;
    // ChooseClass returns true only when the root has root data, so the pointer needs no second
    // test.
    NClassRoot& classRoot = root->GetRootData()->GetClassRoot();
    // The sheet check comes before anything is made: a refusal leaves no class behind.
    NString message;
    if (!NClass::CanModify(cls != nullptr ? cls : &classRoot, title, message, true))
        return false;
    // Remembered now, because cls is no longer null once the class has been made and the tree
    // update below depends on the difference.
    const bool created = cls == nullptr;
    if (created)
    {
        cls = classRoot.CreateChild(newName, NStr(""), Tree<NClass>::kLast, false);
        if (cls == nullptr)
            return false;
    }
    std::vector<NFilePath> already;
    // The result tells whether a run was added, not whether a class was created.
    bool added = false;
    for (QTreeItem* item : runs)
    {
        auto* run = dynamic_cast<QGelMatchSetItem*>(item);
        // The selection may mix item types; whatever is not an MS-Run item is passed over without
        // a message.
        if (run == nullptr)
            continue;
        const NFilePath& path = run->GetLeaf()->GetImageID().GetPath();
        if (OwnEntryOf(cls, path) != nullptr)
            already.push_back(path);
        else if (cls->AddGel(run->GetLeaf(), Tree<NClass>::kLast) != nullptr)
            added = true;
    }
    QClassManagerItem* classTree = ClassTreeItemOf(root);
    if (created && classTree != nullptr)
    {
        (void)QClassItem::MakeClassItem(classTree, cls);
        classTree->Expand();
    }
    else if (auto* item = dynamic_cast<QClassItem*>(TreeItemOf(cls->GetView())))
    {
        // An existing class already has its tree item, so that item is rebuilt to show the added
        // runs instead of a second one being made.
        item->Rebuild();
        RefreshHandler(*item);
    }
    // Runs that were already present do not stop the others. Their paths are gathered in the loop
    // and reported together in one message at the end.
    if (!already.empty())
        ShowAlreadyIncluded(title, NStr("Class"), already);
    return added;
}
