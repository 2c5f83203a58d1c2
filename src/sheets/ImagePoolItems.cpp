/*
 * Builds the workspace tree's pool branch and carries out the commands of its menus and of the
 * pool panes. A file command first gathers paths into groups, each with a stack name, from the
 * whole list, the selection, one item or one pane, and then displays, hides or removes them. A
 * rename happens on disk first; only then do the open MS-Run, the list and the tree item take the
 * new path. Shared state is the set of living root items and two installable hooks, the open-files
 * dialog and the properties presenter.
 */
#include "sheets/ImagePoolItems.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFilePathArray.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/FileContainer.h"
#include "project/GelPropertiesDlg.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/WorkspaceView.h"
#include "ui/AskTextValue.h"
#include "ui/QTreeCtrl.h"

#include <filesystem>
#include <set>
#include <string>

#include <unistd.h>

namespace
{
constexpr const char* kPropertiesTitle = "MS-Run Properties";

/// The pool branches of the workspace trees that exist.
std::set<QImagePoolRootItem*>& RootItems()
{
    // The set owns nothing: a root item enters itself in its constructor and leaves in its
    // destructor, so the pointers found here belong to living items.
    static std::set<QImagePoolRootItem*> roots;
    return roots;
}

/// The file item of path in a pool branch; null when no tree shows it.
QPoolFileItem* FindPoolFileItem(const NFilePath& path)
{
    for (QImagePoolRootItem* root : RootItems())
    {
        // The recursive listing also reaches the files below DIGE items. RuntimeCast gives null
        // for an item of another class, such as the DIGE item itself, which is then skipped.
        QTreeItemArray items;
        root->GetChildren(items, 0, QTreeItem::kRecursive);
        for (int i = 0; i < items.GetCount(); ++i)
            if (auto* file = static_cast<QPoolFileItem*>(
                    items[i]->RuntimeCast(QPoolFileItem::s_runtimeInfo));
                file != nullptr && file->GetPath().IsEqual(path))
                return file;
    }
    return nullptr;
}

// Null stands for the built-in dialog. An installed presenter is not owned and must live as long
// as it is installed.
PoolFilePropertiesPresenter* s_propertiesPresenter = nullptr;

/// The files of a pool item: a file item's own, a DIGE item's container's.
void CollectFilesOf(QTreeItem& item, std::vector<LoadPaneManager::FileGroup>& groups)
{
    if (auto* file = static_cast<QPoolFileItem*>(item.RuntimeCast(QPoolFileItem::s_runtimeInfo)))
    {
        // A file taken by itself goes under "Files", even when its item lies below a DIGE item;
        // only the DIGE item brings its container's name along.
        groups.push_back({NString(NStr("Files")), {file->GetPath()}});
        return;
    }
    auto* dige = static_cast<QDigePoolItem*>(item.RuntimeCast(QDigePoolItem::s_runtimeInfo));
    if (dige == nullptr)
        return;
    LoadPaneManager::FileGroup group{dige->GetContainer()->GetName(), {}};
    for (int i = 0; i < dige->GetContainer()->GetCount(); ++i)
        group.paths.push_back(dige->GetContainer()->GetAt(i));
    groups.push_back(std::move(group));
}

/// Every file of the workspace's list, one group per container.
void CollectAllFiles(std::vector<LoadPaneManager::FileGroup>& groups)
{
    ImportFileManager* list = GetPoolList();
    for (int c = 0; list != nullptr && c < list->GetContainerCount(); ++c)
    {
        FileContainer& container = list->GetContainerAt(c);
        LoadPaneManager::FileGroup group{container.GetName(), {}};
        for (int i = 0; i < container.GetCount(); ++i)
            group.paths.push_back(container.GetAt(i));
        groups.push_back(std::move(group));
    }
}

/// Opens the groups' files in the pool sheet, one stack per group (Esc stops).
void Display(const std::vector<LoadPaneManager::FileGroup>& groups)
{
    Sheet* sheet = GetOrCreateImagePoolSheet();
    if (sheet == nullptr)
        return;
    LoadPaneManager loader;
    loader.AddFileGroups(groups);
    (void)loader.LoadAll(*sheet, true, true);
}

// Only panes close here; the files stay in the pool. A file whose panes stay open does not keep
// the others from being tried.
void Hide(const std::vector<LoadPaneManager::FileGroup>& groups)
{
    // Closing the last panes closes the sheet: it is looked up for each file.
    for (const LoadPaneManager::FileGroup& group : groups)
        for (const NFilePath& path : group.paths)
            if (Sheet* sheet = GetImagePoolSheet())
                (void)sheet->ClosePanesOfFile(path);
}

void Remove(const std::vector<LoadPaneManager::FileGroup>& groups)
{
    // All paths are gathered in one array first, so a failed Add throws before any file has been
    // removed. The tree is then refreshed once more at the end, when the list is final.
    NFilePathArray paths;
    for (const LoadPaneManager::FileGroup& group : groups)
        for (const NFilePath& path : group.paths)
            if (!paths.Add(path))
                throw QMemoryException();
    RemovePoolFiles(paths);
    RefreshWorkspaceView();
}

/// The items a selection entry acts on: the selected items beside item.
void CollectSelectedFiles(QTreeItem& item, std::vector<LoadPaneManager::FileGroup>& groups)
{
    // Only children of the same parent count, and item itself only if it is selected. With three
    // siblings of which two are selected, the groups cover those two, whichever item the menu was
    // opened on.
    QTreeItemArray selected;
    if (QTreeItem* parent = item.GetParentItem())
        parent->GetChildren(selected, 0, QTreeItem::kSelectedOnly);
    for (int i = 0; i < selected.GetCount(); ++i)
        CollectFilesOf(*selected[i], groups);
}
PoolOpenFilesDialog& OpenFilesDialog()
{
    static PoolOpenFilesDialog dialog = nullptr;
    return dialog;
}

bool ActsOnSelection(int command)
{
    // These commands have partners for a single item (kDisplayItem, kHideItem, kRemoveItem), which
    // work only on the item or pane the menu belongs to. The choice is made while the groups are
    // filled, so RunFileCommand can treat both forms alike.
    return command == ImagePoolSheetMenu::kAddOrDisplaySelection ||
           command == ImagePoolSheetMenu::kHide || command == ImagePoolSheetMenu::kRemove;
}

/// An item menu's display, hide or remove command over the files of groups.
void RunFileCommand(int command, const std::vector<LoadPaneManager::FileGroup>& groups)
{
    switch (command)
    {
    case ImagePoolSheetMenu::kAddOrDisplaySelection:
    case ImagePoolSheetMenu::kDisplayItem:
        Display(groups);
        break;
    case ImagePoolSheetMenu::kHide:
    case ImagePoolSheetMenu::kHideItem:
        Hide(groups);
        break;
    case ImagePoolSheetMenu::kRemove:
    case ImagePoolSheetMenu::kRemoveItem:
        Remove(groups);
        break;
    default:
        break;
    }
}
} // namespace

PoolOpenFilesDialog InstallPoolOpenFilesDialog(PoolOpenFilesDialog dialog)
{
    PoolOpenFilesDialog replaced = OpenFilesDialog();
    OpenFilesDialog() = dialog;
    return replaced;
}

void RunImagePoolCommand(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int command)
{
    if (item == nullptr)
        return;
    std::vector<LoadPaneManager::FileGroup> groups;
    // On the root the commands cover the whole pool and the selection plays no part.
    // kAddOrDisplaySelection is "Add..." here and runs the installed dialog, or does nothing if
    // there is none; on file and DIGE items the same command means "Display selection".
    if (item->GetType() == QImagePoolRootItem::kType)
    {
        CollectAllFiles(groups);
        switch (command)
        {
        case ImagePoolSheetMenu::kAddOrDisplaySelection:
            if (PoolOpenFilesDialog dialog = OpenFilesDialog())
                (void)dialog();
            break;
        case ImagePoolSheetMenu::kDisplayAll:
            Display(groups);
            break;
        case ImagePoolSheetMenu::kHide:
            Hide(groups);
            break;
        case ImagePoolSheetMenu::kRemove:
            Remove(groups);
            break;
        default:
            break;
        }
        return;
    }
    if (ActsOnSelection(command))
        CollectSelectedFiles(*item, groups);
    else
        CollectFilesOf(*item, groups);
    if (command == ImagePoolSheetMenu::kProperties)
    {
        if (auto* dige =
                static_cast<QDigePoolItem*>(item->RuntimeCast(QDigePoolItem::s_runtimeInfo)))
            (void)dige->Rename();
        else if (auto* file =
                     static_cast<QPoolFileItem*>(item->RuntimeCast(QPoolFileItem::s_runtimeInfo)))
            (void)EditPoolFileProperties(file->GetPath(), file);
        return;
    }
    RunFileCommand(command, groups);
}

void RunImagePoolPaneCommand(GelPane& pane, int command)
{
    // There is exactly one group, named "Files", so a DIGE file displayed through a pane command
    // goes to that stack. The group stays empty when a selection command finds no pool sheet.
    std::vector<LoadPaneManager::FileGroup> groups(1, {NString(NStr("Files")), {}});
    if (!ActsOnSelection(command))
        groups[0].paths.push_back(pane.GetGel().GetId().GetPath());
    else if (Sheet* sheet = GetImagePoolSheet())
    {
        NDynamicArray<GelPane*> selected;
        sheet->GetSelectedPanes(selected);
        for (GelPane* own : selected)
            groups[0].paths.push_back(own->GetGel().GetId().GetPath());
    }
    if (command == ImagePoolSheetMenu::kProperties)
    {
        const NFilePath path = pane.GetGel().GetId().GetPath();
        (void)EditPoolFileProperties(path, FindPoolFileItem(path));
        return;
    }
    RunFileCommand(command, groups);
}

QImagePoolRootItem::QImagePoolRootItem(QTreeCtrl* tree, QTreeItem* after)
    : QTreeItem(tree, after, false, true)
{
    RootItems().insert(this);
    SetType(kType);
    SetText(NStr(ImagePoolSheet::kName));
    SetImage(kImage);
    SetHandler(&ImagePoolSheetMenu::Get().GetRootMenu(), RunImagePoolCommand);
    RebuildChildren();
}

void QImagePoolRootItem::RebuildChildren()
{
    // Items only: the files stay in the pool.
    (void)RemoveChildren();
    ImportFileManager* list = GetPoolList();
    if (list == nullptr)
        return;
    // A "Files" container gets no item of its own. With one such container of two files and a DIGE
    // container of three, the root gets three direct children: two file items and the DIGE item,
    // which makes its own three.
    for (int c = 0; c < list->GetContainerCount(); ++c)
    {
        FileContainer& container = list->GetContainerAt(c);
        if (!container.IsFiles())
        {
            new QDigePoolItem(this, &container);
            continue;
        }
        for (int i = 0; i < container.GetCount(); ++i)
            new QPoolFileItem(this, container.GetAt(i));
    }
}

QImagePoolRootItem::~QImagePoolRootItem()
{
    RootItems().erase(this);
}

bool QImagePoolRootItem::Delete(bool /*withSubtree*/, bool /*flag*/)
{
    return false;
}

bool QImagePoolRootItem::CanAccept(QTreeItem* /*item*/, bool /*copy*/)
{
    return true;
}

const NRuntimeInfo QPoolFileItem::s_runtimeInfo("QPoolFileItem");

int QPoolFileItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QPoolFileItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QPoolFileItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QPoolFileItem::QPoolFileItem(QTreeItem* parent, const NFilePath& path)
    : QTreeItem(parent, nullptr, false), m_path(path)
{
    SetType(kType);
    NString name;
    path.GetBaseNameAndExtension(name);
    SetText(name);
    SetImage(kImage);
    SetHandler(&ImagePoolSheetMenu::Get().GetItemMenu(), RunImagePoolCommand);
}

void MovePoolFile(const NFilePath& old, const NFilePath& path)
{
    // The file already has its new name on disk; this makes the program follow. The pane is looked
    // up by the old path, so it must be found before its identity changes. The list is updated
    // even when no pane shows the file.
    if (Sheet* sheet = GetImagePoolSheet())
        if (GelPane* pane = sheet->FindPaneOfFile(old))
        {
            // The identity's registry entry is shared: the open MS-Run follows it.
            GelID id = pane->GetGel().GetId();
            id.SetPath(path);
        }
    if (ImportFileManager* list = GetPoolList())
        list->ReplaceFilePath(old, path);
}

void QPoolFileItem::TakeRenamedPath(const NFilePath& path)
{
    // MovePoolFile needs the old path for its lookups, so m_path may change only afterwards.
    MovePoolFile(m_path, path);
    m_path = path;
    NString name;
    path.GetBaseNameAndExtension(name);
    SetText(name);
}

bool QPoolFileItem::Delete(bool withSubtree, bool flag)
{
    // The tree item goes only if the file has really left the pool; after a refusal it stays,
    // still matching the list.
    return RemovePoolFile(m_path) && QTreeItem::Delete(withSubtree, flag);
}

bool QPoolFileItem::Hide()
{
    if (Sheet* sheet = GetImagePoolSheet())
        (void)sheet->ClosePanesOfFile(m_path);
    return true;
}

const NRuntimeInfo QDigePoolItem::s_runtimeInfo("QDigePoolItem");

int QDigePoolItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QDigePoolItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QDigePoolItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The container belongs to the workspace's list and is only pointed to, so this item must not
// outlive it. The children are made once, from the files the container holds now.
QDigePoolItem::QDigePoolItem(QTreeItem* parent, FileContainer* container)
    : QTreeItem(parent, nullptr, false), m_container(container)
{
    SetType(kType);
    SetText(container->GetName());
    SetImage(kImage);
    SetHandler(&ImagePoolSheetMenu::Get().GetItemMenu(), RunImagePoolCommand);
    for (int i = 0; i < container->GetCount(); ++i)
        new QPoolFileItem(this, container->GetAt(i));
}

bool QDigePoolItem::Rename()
{
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return false;
    ImportFileManager& list = workspace->GetImportFileManager();
    NString name = m_container->GetName();
    NString answer;
    // Asks until the name is free or the user cancels. A taken name becomes the text of the next
    // prompt, so that it can be corrected.
    while (AskTextValue(NStr("Rename DIGE"), NStr("DIGE Name"), name, answer, false, nullptr))
    {
        if (list.FindContainer(answer) == nullptr)
        {
            // The old name is kept because an open stack still carries it after the container has
            // been renamed, and can only be found by it.
            const NString old = m_container->GetName();
            SetText(answer);
            m_container->SetName(answer);
            list.MarkModified();
            if (Sheet* sheet = GetImagePoolSheet())
                if (GelStackPane* stack = sheet->FindStackByName(old))
                    stack->SetTexts(answer, answer, NStr(""), 0);
            return true;
        }
        ShowMessage(nullptr, NMessageKind::Error, NStr("Rename DIGE"),
                    NStr("Error while renaming DIGE. This name is already used."), NStr(""), -1);
        name = answer;
    }
    return false;
}

ImagePoolSheetMenu& ImagePoolSheetMenu::Get()
{
    static ImagePoolSheetMenu menus;
    return menus;
}

ImagePoolSheetMenu::ImagePoolSheetMenu()
{
    m_root.Reset(1, NStr(""), -1, false);
    m_root.AddItem(kAddOrDisplaySelection, NStr("Add..."))
        .AddSeparator()
        .AddItem(kDisplayAll, NStr("Display All"))
        .AddItem(kHide, NStr("Hide All"))
        .AddItem(kRemove, NStr("Remove All"));
    m_item.Reset(1, NStr(""), -1, false);
    m_item.AddItem(kAddOrDisplaySelection, NStr("Display selection"))
        .AddItem(kHide, NStr("Hide selection"))
        .AddItem(kRemove, NStr("Remove selection"))
        .AddSeparator()
        .AddItem(kDisplayItem, NStr("Display"))
        .AddItem(kHideItem, NStr("Hide"))
        .AddItem(kRemoveItem, NStr("Remove"))
        .AddSeparator()
        .AddItem(kProperties, NStr("Properties"));
}

namespace
{
bool SameFolder(const NFilePath& a, const NFilePath& b)
{
    const auto normal = [](const NFilePath& path)
    {
        // Only the text is compared; links on disk are not followed. "/a/./b/" is normalised to
        // "/a/b/", which has no file name after its last slash, so parent_path gives "/a/b", the
        // same as for a folder written without that slash.
        std::filesystem::path text = std::filesystem::path(path.GetText()).lexically_normal();
        return text.has_filename() ? text : text.parent_path();
    };
    return normal(a) == normal(b);
}
} // namespace

namespace
{
/// The pool file old renamed to newName inside the imported-files folder; renamed gets its new
/// path. Nothing of the program follows yet.
bool RenameFileInPool(const NFilePath& old, const NBaseString& newName, const NBaseString& title,
                      NFilePath& renamed)
{
    // An unchanged name succeeds with renamed equal to old; callers compare the two to see whether
    // anything was moved.
    renamed = old;
    NString oldName;
    NString extension;
    old.GetBaseNameAndExtension(oldName, &extension);
    if (newName.IsEqual(oldName))
        return true;
    ImportFileManager* list = GetPoolList();
    NFilePath folder;
    old.GetFolder(folder);
    // Only a file lying directly in the imported-files folder may be renamed; one in another
    // folder is refused with a warning and left alone.
    if (list == nullptr || !SameFolder(list->GetFolder(), folder))
    {
        ShowMessage(nullptr, NMessageKind::Warning, title,
                    NStr("File can not be renamed in this folder."), NStr(""), -1);
        return false;
    }
    // A name, never a path: it must not leave the folder.
    const std::string name(newName.GetText(), std::size_t(newName.GetLength()));
    // This rejects the empty name, "." and "..", names with a slash or backslash such as "a/b",
    // and names with a zero character, at which link() would stop reading.
    const bool isName = !name.empty() && name != "." && name != ".." &&
                        name.find_first_of("/\\") == std::string::npos &&
                        name.find('\0') == std::string::npos;
    // newName is compared and used without an extension; the old one is put back, so a rename
    // cannot change the file's type.
    renamed = NFilePath(folder, newName);
    if (!extension.IsEmpty())
        renamed.AddExtension(extension);
    // link() refuses an existing target, so no file is ever replaced.
    const bool moved = isName && ::link(old.GetText(), renamed.GetText()) == 0;
    if (!moved)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Error while renaming file."),
                    NStr(""), -1);
        return false;
    }
    // After link() the file has both names. If the old one cannot be taken away, the new one is
    // removed again, so that the file is left under its old name.
    if (::unlink(old.GetText()) != 0)
    {
        (void)::unlink(renamed.GetText());
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Error while renaming file."),
                    NStr(""), -1);
        return false;
    }
    return true;
}
} // namespace

bool RenamePoolFile(QPoolFileItem& item, const NBaseString& newName, const NBaseString& title)
{
    NFilePath renamed;
    if (!RenameFileInPool(item.GetPath(), newName, title, renamed))
        return false;
    if (!renamed.IsEqual(item.GetPath()))
        item.TakeRenamedPath(renamed);
    return true;
}

bool PoolFilePropertiesPresenter::Run(const NFilePath& path, NString& newName, bool allowRename,
                                      const NBaseString& refusal, bool& rename)
{
    GelPropertiesDlg dialog;
    return dialog.Run(path, path, newName, allowRename, refusal, rename);
}

PoolFilePropertiesPresenter& PoolFilePropertiesPresenter::Get()
{
    static PoolFilePropertiesPresenter dialog;
    return s_propertiesPresenter != nullptr ? *s_propertiesPresenter : dialog;
}

PoolFilePropertiesPresenter* PoolFilePropertiesPresenter::Install(
    PoolFilePropertiesPresenter* presenter)
{
    // The previous presenter is returned so that a caller can put it back; installing null brings
    // back the built-in dialog.
    PoolFilePropertiesPresenter* previous = s_propertiesPresenter;
    s_propertiesPresenter = presenter;
    return previous;
}

bool EditPoolFileProperties(const NFilePath& path, QPoolFileItem* item)
{
    ImportFileManager* list = GetPoolList();
    NFilePath folder;
    path.GetFolder(folder);
    const bool inPoolFolder = list != nullptr && SameFolder(list->GetFolder(), folder);
    // After a failed rename, which has already been reported, the dialog opens again with a fresh
    // newName. Cancelling, asking for no rename or keeping the name ends with false; true means
    // that the file has a new path.
    for (;;)
    {
        NString newName;
        bool rename = false;
        if (!PoolFilePropertiesPresenter::Get().Run(
                path, newName, inPoolFolder, NStr("File can not be renamed in this folder."),
                rename) ||
            !rename)
            return false;
        NFilePath renamed;
        if (!RenameFileInPool(path, newName, NStr(kPropertiesTitle), renamed))
            continue;
        if (renamed.IsEqual(path))
            return false;
        // TakeRenamedPath calls MovePoolFile itself and also updates the item's path and text, so
        // just one of the two is called.
        if (item != nullptr)
            item->TakeRenamedPath(renamed);
        else
            MovePoolFile(path, renamed);
        return true;
    }
}
