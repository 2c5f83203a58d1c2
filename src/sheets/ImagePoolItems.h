#pragma once

#include "base/NFilePath.h"
#include "ui/Menu.h"
#include "ui/QTreeItem.h"

class FileContainer;
class GelPane;
class QControlsSupervisor;

/// The pool's root item in the workspace tree: "Image Pool", type 58, image 37, never removed;
/// it takes every dropped item.
class QImagePoolRootItem : public QTreeItem
{
public:
    static constexpr int kType = 58;
    static constexpr int kImage = 37;

    /// The root with its children built from the imported-files list.
    QImagePoolRootItem(QTreeCtrl* tree, QTreeItem* after);
    ~QImagePoolRootItem() override;

    /// Empties the branch and builds it again from the imported-files list: a file item per
    /// file of the "Files" group, a DIGE item (with its files) per other group. The files stay
    /// in the pool.
    void RebuildChildren();

    /// Refused: the root stays.
    bool Delete(bool withSubtree, bool flag) override;
    bool CanAccept(QTreeItem* item, bool copy) override;
};

/// One file of the pool's "Files" container.
class QPoolFileItem : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<QPoolFileItem, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kType = 513;
    static constexpr int kImage = 31;

    /// Named after the file without its extension.
    QPoolFileItem(QTreeItem* parent, const NFilePath& path);

    /// The file leaves the pool (RemovePoolFile); only then the item leaves the tree.
    bool Delete(bool withSubtree, bool flag) override;
    /// Closes the file's panes in the pool sheet, when there is one; true.
    virtual bool Hide();
    /// Dragged onto match sets and projects; a Ctrl drag copies (the file stays in the pool).
    bool CanDrag() override { return true; }
    bool CanCopy() override { return true; }

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    /// The item, the pool sheet's MS-Runs and the imported-files list take path.
    void TakeRenamedPath(const NFilePath& path);

private:
    NFilePath m_path;
};

/// One DIGE group of the pool: a container other than "Files".
class QDigePoolItem : public QTreeItem
{
public:
    using RuntimeClass = TRuntimeClass<QDigePoolItem, QTreeItem>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kType = 514;
    static constexpr int kImage = 15;

    /// With one file item per file of container.
    QDigePoolItem(QTreeItem* parent, FileContainer* container);

    /// Asks a new name ("Rename DIGE") until it is used by no container (ignoring case, its own
    /// included) or the user cancels; then the item, the container and the pool sheet's stack
    /// of the old name take it. False when cancelled.
    bool Rename();
    /// Dragged onto match sets and projects; a Ctrl drag copies (the files stay in the pool).
    bool CanDrag() override { return true; }
    bool CanCopy() override { return true; }

    [[nodiscard]] FileContainer* GetContainer() const { return m_container; }

private:
    FileContainer* m_container; // the workspace's
};

/// The two pop-up menus of the pool items, one pair for the program.
class ImagePoolSheetMenu
{
public:
    // Entry numbers.
    static constexpr int kRemove = 2;
    static constexpr int kAddOrDisplaySelection = 6;
    static constexpr int kHide = 9;
    static constexpr int kProperties = 16;
    static constexpr int kDisplayAll = 25;
    static constexpr int kDisplayItem = 27;
    static constexpr int kHideItem = 28;
    static constexpr int kRemoveItem = 29;

    [[nodiscard]] static ImagePoolSheetMenu& Get();

    [[nodiscard]] Menu& GetRootMenu() { return m_root; }
    [[nodiscard]] Menu& GetItemMenu() { return m_item; }

private:
    ImagePoolSheetMenu();

    Menu m_root;
    Menu m_item;
};

/// The image area's "Open Files" dialog run by the root's "Add..."; false when cancelled.
using PoolOpenFilesDialog = bool (*)();
/// Installs the dialog (null: none, "Add..." does nothing) and answers the one it replaces.
PoolOpenFilesDialog InstallPoolOpenFilesDialog(PoolOpenFilesDialog dialog);

/// The pool items' menu commands: on the root, "Add..." (the installed "Open Files" dialog),
/// Display All, Hide All and Remove All over every pool file; on an item, the selected items'
/// or the item's own files displayed in the pool sheet (one stack per container), hidden or
/// removed; "Properties" of a DIGE item renames it, of a file item renames its file
/// (EditPoolFileProperties).
void RunImagePoolCommand(QControlsSupervisor* supervisor, QTreeItem* item, int command);
/// The item menu's command chosen on a pane's label in the pool sheet: the pane's file stands
/// for the pool file item, and the files of the sheet's selected panes for the selected items.
void RunImagePoolPaneCommand(GelPane& pane, int command);

/// The pool sheet's MS-Run of the file old and the imported-files list take path.
void MovePoolFile(const NFilePath& old, const NFilePath& path);

/// Gives the pool file of item the name newName (a name, not a path) with its own extension,
/// inside the imported-files folder. A file outside that folder gives "File can not be renamed
/// in this folder."; a name with a separator, "." or "..", or that of an existing file, and a
/// failed rename give "Error while renaming file." under title. Nothing moves then. False
/// unless renamed; an unchanged name is true.
bool RenamePoolFile(QPoolFileItem& item, const NBaseString& newName, const NBaseString& title);

/// Asks for a pool file's new name: the MS-Run properties dialog over the file. Tests install
/// their own.
class PoolFilePropertiesPresenter
{
public:
    virtual ~PoolFilePropertiesPresenter() = default;
    /// GelPropertiesDlg::Run with the file as both paths; false when cancelled.
    virtual bool Run(const NFilePath& path, NString& newName, bool allowRename,
                     const NBaseString& refusal, bool& rename);
    /// The installed presenter, or the dialog's.
    [[nodiscard]] static PoolFilePropertiesPresenter& Get();
    /// Installs presenter (null: the dialog's again) and answers the one it replaces.
    static PoolFilePropertiesPresenter* Install(PoolFilePropertiesPresenter* presenter);
};

/// "Properties" of a pool file: the properties dialog, a new name allowed only inside the
/// imported-files folder ("File can not be renamed in this folder." otherwise), shown again
/// after a rename that failed. The file's tree item (item, else the one the workspace tree
/// shows for path) takes the new name. True when renamed.
bool EditPoolFileProperties(const NFilePath& path, QPoolFileItem* item);
