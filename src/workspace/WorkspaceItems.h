#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "project/NClass.h"
#include "project/ViewManager.h"
#include "ui/QTreeItem.h"
#include "workspace/LinkItems.h"

#include <cstdint>
#include <memory>
#include <vector>

class NClassRoot;
class NFilePathArray;
class NPopulation;
struct NodeProperties;
class NPopulationLeaf;
class NProject;
class QClassItem;
class QClassManagerItem;
class QGelClassItem;
class QGelMatchSetItem;
class QMatchManagerItem;
class QMatchSetItem;
class QProjectItem;
class ShowProgress;

/// Indexes into the workspace tree's image list (resource 500 + index).
struct WorkspaceImage
{
    static constexpr int kRun = 0;
    static constexpr int kMissingFile = 1;
    static constexpr int kContainer = 2;
    static constexpr int kClass = 4;
    static constexpr int kClassTree = 5;
    static constexpr int kProject = 6;
    static constexpr int kProjectMissing = 7;
    static constexpr int kReferenceRun = 8;
    static constexpr int kMatchSet = 12;
    static constexpr int kReferenceMatchSet = 13;
    static constexpr int kDige = 15;
    static constexpr int kReferenceDige = 16;
    static constexpr int kMatchNode = 19;
    static constexpr int kDigeClassRun = 20;
    static constexpr int kDigeRunMissing = 22;
    static constexpr int kRunDetected = 23;
    static constexpr int kReferenceRunMarked = 24;
    static constexpr int kDigeClassRunDetected = 25;
    static constexpr int kRunMatched = 27;
    static constexpr int kMatchSetMatched = 29;
    static constexpr int kSeriesMatchSet = 42;
    static constexpr int kSeriesDige = 43;
    static constexpr int kSeriesRun = 44;
    static constexpr int kSeriesMatchSetMatched = 45;
    static constexpr int kSeriesDigeMatched = 46;
    static constexpr int kSeriesRunDetected = 47;
    static constexpr int kSeriesRunMatched = 48;
    static constexpr int kDigeMatched = 49;
};

/// An item bound to a file path; its label is the file name without extension.
class QPathItem : public QTreeItem
{
public:
    /// Inserted under parent after after (last without one, first when after is parent).
    QPathItem(QTreeItem* parent, const NFilePath& path, int kind, QTreeItem* after);

    /// Nothing for a path equal ignoring case; otherwise the path and the label change.
    void SetPath(const NFilePath& path);
    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }

    /// The text becomes the held path and the label follows it.
    void SetName(const NBaseString& text) override;
    /// GetImage when the file exists, GetMissingImage when not; set only when it changes.
    void RefreshImage() override;
    /// OpenFile.
    bool Open(bool flag) override;
    /// The same kind code.
    bool CanAccept(QTreeItem* item, bool copy) override;
    int GetMissingImage() override = 0;

    /// Opens the file with the program the desktop associates with it; true.
    virtual bool OpenFile();

protected:
    void ShowPathLabel();

private:
    NFilePath m_path;
};

/// An item that groups other items; image 2 until its class sets another.
class QBaseContainerItem : public QTreeItem
{
public:
    QBaseContainerItem(QTreeItem* parent, int kind, const NBaseString& label, QTreeItem* after);
    /// A top-level item of tree.
    QBaseContainerItem(QTreeCtrl* tree, int kind, const NBaseString& label, QTreeItem* after);

    /// Acts only when select is true.
    void SetSelected(QTreeItem* asker, bool select) override;
    /// Removes (asking) the direct children whose type has every bit of type (0: all), only
    /// the selected ones when told, then passes the request to the children left; the AND.
    bool DeleteDescendantsOfType(int type, bool selectedOnly) override;
    /// Opens every child (every descendant with flag) under a progress scope that Esc stops;
    /// the AND of the answers.
    bool Open(bool flag) override;

    [[nodiscard]] virtual NProject* GetProject() = 0;
};

/// The object through which the root match sets of a project item are made; the project's
/// match-set container records it.
class NMatchSetView : public ViewItem
{
public:
    explicit NMatchSetView(QProjectItem& item);
    NMatchSetView(const NMatchSetView&) = delete;
    NMatchSetView& operator=(const NMatchSetView&) = delete;
    /// Clears the container's pointer while it designates this view.
    ~NMatchSetView() override;

    /// The project item populates itself again.
    void Refresh() override;
    /// "Create MatchSet" (no dialog with a name): a root match set of kind at the end of the
    /// project, its item last and visible; null when cancelled or not made.
    QMatchSetItem* CreateMatchSet(std::uint32_t kind, const NBaseString& name);
    /// The same without a dialog; position as NPopulationContainer::CreateMatchSet.
    QMatchSetItem* CreateMatchSetNamed(const NBaseString& name, std::uint32_t kind,
                                       const NBaseString& comment, bool series, bool normalize,
                                       int position);
    /// A dropped sub-match set moved to the top level of the project (after the reference
    /// question when its MS-Runs are in classes), or copied there as its first root match set;
    /// its new item, or null.
    QMatchSetItem* MoveOrCopyToProject(QMatchSetItem* item, bool copy);
    /// A copy of source as a root match set of the project at position (container positions),
    /// its MS-Run files copied first when it lies in another project (asking about files that
    /// exist); the copy's classes appear under its "Class" item. Its item, or null.
    QMatchSetItem* CopyMatchSetToProject(NPopulation* source, int position);
    [[nodiscard]] QProjectItem& GetProjectItem() const { return m_item; }

private:
    QProjectItem& m_item;
};

/// A project at the top level of the tree (kind 58): its root match sets; image 6, or 7 when
/// its file is missing.
class QProjectItem : public QBaseContainerItem, public ViewItem
{
public:
    static constexpr int kType = 58;

    /// Inserted after after (last without one), recorded by the project, populated (the
    /// project is read first when it was not) and its state refreshed.
    QProjectItem(QTreeCtrl* tree, NProject* project, QTreeItem* after);
    ~QProjectItem() override;

    NProject* GetProject() override { return m_project; }
    /// Asks (when ask) and closes the project's sheets, saves the project and removes the item;
    /// the project leaves the workspace's visible list too.
    bool Delete(bool withSubtree, bool ask) override;
    /// The handler owner of the items below.
    QTreeItem* GetParent() override { return this; }
    /// SelectMenuAndHandler: the menu and handler of every item below by its kind.
    void GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback) override;
    /// Renames the project; the label follows only when that succeeded.
    void SetName(const NBaseString& name) override;
    void RefreshImage() override;
    NString GetKindName() override;
    bool CanDrag() override { return true; }
    /// Projects, match sets, image-pool files and DIGE groups.
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Projects move after this one; match sets of this project move (or copy, with Ctrl) to
    /// its top level, those of another are copied in; MS-Runs, pool items and a list led by a
    /// sub-match set of another project go into a new root match set (asking its name).
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
    /// Panes of the image-pool sheet (single files or DIGE groups) go into new root match sets.
    bool CanAcceptData(DragAndDrop::Objects* data, int flags) override;
    bool DropData(DragAndDrop::Objects* data, int flags) override;
    /// One match-set item per root match set, in the project's order.
    void Rebuild() override;
    /// The label and the image follow the project.
    void Refresh() override;

    [[nodiscard]] NMatchSetView& GetMatchSetView() { return *m_matchSetView; }

private:
    NProject* m_project; // the workspace's
    std::unique_ptr<NMatchSetView> m_matchSetView;
};

/// A match set, root or sub-match set (kind 34). A root's item has two children: its "Match"
/// item, which the node records, and its class tree.
class QMatchSetItem : public QBaseContainerItem, public LinkItemManager, public ViewItem
{
public:
    static constexpr int kType = 34;

    /// Inserted under parent after after; recorded by the node.
    QMatchSetItem(QTreeItem* parent, NPopulation* node, QTreeItem* after);
    ~QMatchSetItem() override;

    /// The item of node (a QDigeItem for a DIGE node) under container, populated; under a root
    /// match-set item it goes below the "Match" item. position <= 0: first; kLast: last;
    /// otherwise after the item of the node's sibling position - 1 (for a root, of the
    /// project's root match set position - 1).
    static QMatchSetItem* MakeMatchSetItem(QTreeItem* container, NPopulation* node, int position);
    /// The MS-Run item of leaf after the item of the leaf's previous sibling (first without
    /// one); item's handler is fetched again and its children's images updated.
    static QGelMatchSetItem* MakeRunItem(QMatchSetItem* item, NPopulationLeaf* leaf);

    [[nodiscard]] NPopulation* GetNode() const { return m_node; }
    [[nodiscard]] QMatchManagerItem* GetMatchItem() const { return m_matchItem; }
    [[nodiscard]] QClassManagerItem* GetClassItem() const { return m_classItem; }
    /// The item under which the items of the node's children hang.
    [[nodiscard]] QMatchSetItem* GetChildContainer();

    NProject* GetProject() override;
    int GetImage() override;
    /// The sheet and series checks, the question (when ask), the referring class entries go;
    /// with withSubtree the node and its folder go too (nothing changes when the folder could
    /// not be deleted). The "Match" item stands for its root.
    bool Delete(bool withSubtree, bool ask) override;
    /// Renames the node; the label, and the items that refer to this one, follow only when
    /// that succeeded.
    void SetName(const NBaseString& name) override;
    /// The match set in a new match-set sheet; true.
    bool Open(bool flag) override;
    NString GetKindName() override;
    bool CanDrag() override { return true; }
    bool CanCopy() override { return true; }
    bool TakesDropFromItemBelow() override { return true; }
    /// Match sets; MS-Runs of match sets unless this is a DIGE set; MS-Runs of DIGE sets when
    /// reordered inside this DIGE set or when this match set is empty or holds sub-match sets;
    /// imported files (judged as their group inside one) unless this is a DIGE set; image-pool
    /// DIGE groups unless this match set holds MS-Runs and is no DIGE set. The "Match" item
    /// of a DIGE root takes nothing, and DIGE groups only when its root holds no MS-Run.
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Drops the items whose parent is dragged too; then, when MS-Runs are dragged and the
    /// first other item is a match set, the MS-Runs (they go with their match sets).
    bool FilterPaste(QTreeItemArray& items) override;
    /// Panes of the image-pool sheet: single files (kind 2) into match sets that hold MS-Runs
    /// or sub-match sets, DIGE groups (kind 4) into match sets that hold sub-match sets and
    /// beside DIGE sets; the "Match" item of a DIGE root takes none.
    bool CanAcceptData(DragAndDrop::Objects* data, int flags) override;
    /// A DIGE set per DIGE group, the single files into this match set (or a new sub-match
    /// set); the MS-Runs are added after the drop has returned.
    bool DropData(DragAndDrop::Objects* data, int flags) override;
    /// A sub-match set: one item per child node; a root: its "Match" and class-tree items.
    void Rebuild() override;
    /// The label and the image follow the node.
    void Refresh() override;

    /// Populates the class tree of the nearest root match-set item above (this one included).
    void RefreshClassTree();
    /// The sheet and series checks, "Create MatchSet", then a child node of kind at the end
    /// with its item, made visible; null when refused or cancelled.
    QMatchSetItem* CreateSubMatchSet(std::uint32_t kind, const NBaseString& name);
    /// A DIGE child at position named uniquely in the project (name, name_1 ...), its item at
    /// the same position; null when the series check refuses.
    QMatchSetItem* CreateDige(const NBaseString& name, int position);
    /// The item of moved's node made again under container at position; the references of its
    /// MS-Run items move to the new ones, then moved leaves the tree.
    static QMatchSetItem* MoveItem(QTreeItem* container, QMatchSetItem* moved, int position);
    /// A match set dropped on this one: moved or copied into it at position (into), else
    /// beside it. Null when refused: this one lies in the dropped one's subtree, a sheet stays
    /// open, a name clashes or the copy failed.
    QMatchSetItem* DropMatchSet(QMatchSetItem* dropped, NString& message, bool copy, bool into,
                                int position);
    /// Takes dragged match sets, MS-Runs of match sets, image-pool files and DIGE groups (flag
    /// 1 copy, 2 inside, 8 merge: each match set inside at the first place without questions):
    /// questions and checks first, then the items move and the matches of the moved MS-Runs
    /// are re-created among their new leaves; moved pool files leave the pool.
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
    /// The MS-Run of dragged at position of this match set (-1 first, past the end last): a
    /// run of this match set is reordered, one of another match set of the project gets a new
    /// leaf here and stays where it is. Its new item, or null with the reason in message.
    QGelMatchSetItem* MoveRunHere(QGelMatchSetItem* dragged, NString& message, int position);
    /// The MS-Run of leaf, a leaf of another project, copied into this project's "Raw Images"
    /// (renamed when the name is taken; one step of progress) and added at position. Its new
    /// item, or null.
    QGelMatchSetItem* AddRunFromProject(NPopulationLeaf* leaf, int position,
                                        ShowProgress* progress);
    /// A copy of source's match set: into target at position (into), beside a sub-match-set
    /// target, or as a root of the project beside a root target. Its item, or null.
    static QMatchSetItem* CopyMatchSet(QMatchSetItem* source, QMatchSetItem* target, bool into,
                                       int position);
    /// A copy of source as a child of this match set at position (refused by the series
    /// check), its MS-Run files copied first from another project (asking when ask). Its item,
    /// or null.
    QMatchSetItem* CopyMatchSetAsChild(NPopulation* source, int position, bool landmarksNotCopied,
                                       bool ask);
    /// "MatchSet Properties": name (checked unless only its letter case changes), comment and
    /// the "Series" and "Normalize" flags; false when nothing changed.
    bool EditProperties();

protected:
    /// The items of the node's children under parent, in order; fusion leaves get none.
    void MakeChildItems(QMatchSetItem* parent);
    /// The image of a match set from its node and the three of its kind.
    [[nodiscard]] int GetNodeImage(int series, int seriesMatched, int reference, int plain,
                                   int matched) const;

private:
    friend class QMatchManagerItem;
    friend class QClassManagerItem;

    NPopulation* m_node;                      // the project's
    QMatchManagerItem* m_matchItem = nullptr; // a child; roots only
    QClassManagerItem* m_classItem = nullptr; // a child; roots only
};

/// A DIGE node (kind 34 too); only its images differ.
class QDigeItem : public QMatchSetItem
{
public:
    QDigeItem(QTreeItem* parent, NPopulation* node, QTreeItem* after);
    int GetImage() override;
};

/// The "Match" node of a root match set (kind 50, image 19): the items of the root's children.
class QMatchManagerItem : public QMatchSetItem
{
public:
    static constexpr int kType = 50;

    /// Appended under rootItem for the same node, which then records this item.
    QMatchManagerItem(QMatchSetItem* rootItem, NPopulation* root);
    ~QMatchManagerItem() override;

    int GetImage() override;
    /// Renames the root; its match-set item shows the name, this one stays "Match".
    void SetName(const NBaseString& name) override;
    bool CanDrag() override { return false; }
    void Rebuild() override;
    /// The root's match-set item follows the node.
    void Refresh() override;
};

/// The class tree of a root match set (kind 24, image 5): its top-level classes.
class QClassManagerItem : public QBaseContainerItem, public ViewItem
{
public:
    static constexpr int kType = 24;

    /// Appended under rootItem; recorded by the root's class root.
    explicit QClassManagerItem(QMatchSetItem* rootItem);
    ~QClassManagerItem() override;

    [[nodiscard]] NClassRoot* GetClassRoot() const { return m_classRoot; }
    /// The classes of the class items below, titled with JoinGroupNames over those items.
    void CollectSheetClasses(NString& title, NDynamicArray<NClass*>& classes);

    NProject* GetProject() override;
    /// The handler owner of the class items below.
    QTreeItem* GetParent() override { return this; }
    /// Passed on to the parent match-set item.
    void GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback) override;
    void SetName(const NBaseString& name) override;
    NString GetKindName() override;
    /// One analysis sheet of CollectSheetClasses; true.
    bool Open(bool flag) override;
    /// One class item per top-level class.
    void Rebuild() override;
    /// "Create Class", then CreateClassNamed at the top of the class tree; null on cancel.
    QClassItem* CreateClass(const NBaseString& name, const NBaseString& comment);
    /// A class named after the match set (through "Create Class" when ask) holding every
    /// MS-Run of it and of its sub-match sets, in order; null when cancelled or refused.
    QClassItem* AddMatchSetAsClass(QMatchSetItem* item, bool ask);
    void Refresh() override;
    /// Classes of this tree, match sets and MS-Runs of match sets of the owning root.
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Drops the items whose parent is dragged too.
    bool FilterPaste(QTreeItemArray& items) override;
    /// Classes go to the top of the tree, match sets become classes, MS-Runs go into one new
    /// class (its name asked once).
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;

private:
    NClassRoot* m_classRoot; // the root match set's
};

/// A class (kind 10, image 4): its sub-classes, then one MS-Run item per entry.
class QClassItem : public QBaseContainerItem, public ViewItem
{
public:
    static constexpr int kType = 10;

    /// Inserted under parent after after; recorded by the class.
    QClassItem(QTreeItem* parent, NClass* cls, QTreeItem* after);
    ~QClassItem() override;

    /// The item of cls under parent after the item of the class's previous sibling (first
    /// without one), populated.
    static QClassItem* MakeClassItem(QTreeItem* parent, NClass* cls);
    /// The MS-Run item of entry after the item of the previous entry (after the sub-classes
    /// for the first).
    QGelClassItem* MakeRunItem(NClass::ClassGel* entry);

    [[nodiscard]] NClass* GetClass() const { return m_class; }
    /// The classes of the class items below, then this class, titled with the label.
    void CollectSheetClasses(NString& title, NDynamicArray<NClass*>& classes);
    /// The class-tree item above, climbing through parent class items.
    [[nodiscard]] QClassManagerItem* GetClassManager();
    /// The class's sheet check (asking), "Create Class", then CreateClassNamed in this class.
    QClassItem* CreateSubClass(const NBaseString& name, const NBaseString& comment, bool ask);
    /// An entry of leaf at position with its item; null, told, when the class's own entries
    /// already hold its MS-Run.
    QGelClassItem* AddRun(NPopulationLeaf* leaf, int position);
    /// A class MS-Run dropped here at position: moved within the class, or added here (and,
    /// without copy, taken out of its class); the new item, or null when refused.
    QGelClassItem* MoveRunItem(QGelClassItem* item, NString& message, int position, bool copy);
    /// The class properties; a new name unused below the class renames it. True when changed.
    bool EditProperties();
    /// Classes of the same tree; match sets of the owning root; without sub-classes, MS-Runs
    /// of its classes and of the owning root's match sets (of DIGE sets only while every
    /// MS-Run of the class lies in a DIGE set).
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Drops the items whose parent is dragged too.
    bool FilterPaste(QTreeItemArray& items) override;
    /// Match sets become sub-classes, MS-Runs join at the end (a class MS-Run of this class
    /// goes first), classes move inside (asked while the class holds no MS-Run) or after.
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
    /// dragged's class moved inside target's class (first when it is already its parent, else
    /// last) or just after it. The names are checked before anything moves: a refused move
    /// leaves the class where it was and puts "The Class '…' already exists." into message.
    /// The new item, or null.
    static QClassItem* MoveClassTo(QClassItem* dragged, QClassItem* target, bool inside,
                                   NString& message);
    /// dragged's class (of the tree of classes) moved to the first place of its tree; the new
    /// item, or null with the message.
    static QClassItem* MoveClassToTop(QClassItem* dragged, QClassManagerItem* classes,
                                      NString& message);
    /// A sub-class named after the match set ("Create Class" asked) with those of its MS-Runs
    /// the class does not hold yet (the others reported); their items go to newItems. True
    /// when one was added.
    bool AddMatchSetAsClass(QMatchSetItem* set, QTreeItemArray& newItems);
    /// The files not among the MS-Runs of the class and its sub-classes go to newFiles; the
    /// others are reported (under title, when report). True when none was included.
    bool FilterNewRuns(const NBaseString& title, const NFilePathArray& files,
                       NFilePathArray& newFiles, bool report);

    NProject* GetProject() override;
    void SetName(const NBaseString& name) override;
    /// A class whose selected parent class goes with it answers true at once. Otherwise the
    /// class must be free of sheets, and the user agree when ask is set; then the class leaves
    /// its parent and the item the tree.
    bool Delete(bool withSubtree, bool ask) override;
    NString GetKindName() override;
    bool CanDrag() override { return true; }
    bool TakesDropFromItemBelow() override { return true; }
    /// One analysis sheet of CollectSheetClasses; true.
    bool Open(bool flag) override;
    void Rebuild() override;
    /// Every descendant refreshes its state, the last first.
    void RefreshImage() override;
    void Refresh() override;

private:
    NClass* m_class; // the class tree's
};

/// Base of the MS-Run items of match sets: a path item whose references are managed here.
class QBaseGelItem : public QPathItem, public LinkItemManager
{
public:
    QBaseGelItem(QTreeItem* parent, const NFilePath& path, int kind, QTreeItem* after);
};

/// An MS-Run of a match set (kind 161): its leaf; class entries of the leaf refer to it.
class QGelMatchSetItem : public QBaseGelItem, public LinkedItem, public ViewItem
{
public:
    static constexpr int kType = 161;

    /// Inserted under parent after after; recorded by the leaf. The makers of run items fetch
    /// the parent's and grandparent's handlers again.
    QGelMatchSetItem(QTreeItem* parent, NPopulationLeaf* leaf, int kind, QTreeItem* after);
    ~QGelMatchSetItem() override;

    [[nodiscard]] NPopulationLeaf* GetLeaf() const { return m_leaf; }
    /// The match set's sheet and series checks, the question (when ask), the class entries of
    /// the MS-Run go, the leaf leaves its match set (its files stay); the parents' menus follow.
    bool Delete(bool withSubtree, bool ask) override;

    /// The parent's image, then this one's, then the referring items are told.
    void UpdateImage() override;
    /// GetImage, without a file test.
    void RefreshImage() override;
    int GetMissingImage() override { return 1; }
    /// The missing-file image when the MS-Run file or its data file is missing, else the
    /// image of the leaf's state.
    int GetImage() override;
    NString GetKindName() override;
    /// MS-Runs of match sets of the same project (of the same parent item in a DIGE set) and,
    /// outside DIGE sets, imported files.
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Closes the match set's sheets (asking) and passes its series check, then puts each
    /// dragged MS-Run and single pool file just after this one; other kinds are refused.
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
    bool CanDrag() override { return true; }
    /// Single-file panes of the image-pool sheet, outside DIGE sets; they go to the end of
    /// this MS-Run's match set after the drop has returned.
    bool CanAcceptData(DragAndDrop::Objects* data, int flags) override;
    bool DropData(DragAndDrop::Objects* data, int flags) override;
    /// Opens the parent item, never the MS-Run file.
    bool OpenFile() override;
    /// The leaf's current MS-Run path and name, announced to the referring items.
    void RefreshText();
    /// "Properties..." of the MS-Run: a new name (none while a pane shows it) renames its files
    /// through the leaf; true when renamed.
    bool EditProperties();
    /// A change announced through this item's own part: the image first.
    void OnManagerChanged(QTreeItem* item) override;
    void Refresh() override;

protected:
    [[nodiscard]] bool FilesMissing() const;

private:
    NPopulationLeaf* m_leaf; // the match set's
};

/// An MS-Run of a DIGE node (kind 225).
class QDigeGelMatchSetItem : public QGelMatchSetItem
{
public:
    static constexpr int kType = 225;

    QDigeGelMatchSetItem(QTreeItem* parent, NPopulationLeaf* leaf, QTreeItem* after);
    int GetImage() override;
    NString GetKindName() override;
};

/// An MS-Run of a class (kind 139): its entry and class item; it refers to the match-set
/// MS-Run item of the entry's leaf.
class QGelClassItem : public QPathItem, public LinkedItem, public ViewItem
{
public:
    static constexpr int kType = 139;

    /// Inserted under parent after after, bound to the leaf's MS-Run item, recorded by the
    /// entry; the parent's handler is fetched again.
    QGelClassItem(QTreeItem* parent, QClassItem* classItem, NClass::ClassGel* entry,
                  QTreeItem* after);
    ~QGelClassItem() override;

    [[nodiscard]] NClass::ClassGel* GetEntry() const { return m_entry; }
    [[nodiscard]] QClassItem* GetClassItem() const { return m_classItem; }
    /// The class's sheet check, the question (when ask); the entry leaves the class only.
    bool Delete(bool withSubtree, bool ask) override;

    void RefreshImage() override;
    int GetMissingImage() override { return 1; }
    int GetImage() override;
    NString GetKindName() override;
    /// Of the same project: MS-Runs of classes of the same tree, MS-Runs of the owning root's
    /// match sets and MS-Runs of DIGE sets.
    bool CanAccept(QTreeItem* item, bool copy) override;
    /// Each dragged MS-Run just after this one (comparable MS-Runs only).
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& message) override;
    bool CanDrag() override { return true; }
    bool CanCopy() override { return true; }
    /// Opens the parent item, never the MS-Run file.
    bool OpenFile() override;
    /// The leaf's current MS-Run path and name.
    void RefreshText();
    /// The referred MS-Run item changed: the text, then the image.
    void OnManagerChanged(QTreeItem* item) override;
    void Refresh() override;

private:
    NClass::ClassGel* m_entry; // the class's
    QClassItem* m_classItem;   // the parent
};

/// The tree item a model object records, or null.
[[nodiscard]] QTreeItem* TreeItemOf(const ViewManager& view);
/// While one lives, the removals of MS-Run items refresh their parents' images and menus once,
/// when the last one ends, instead of after each removal.
class RemovalBatch
{
public:
    RemovalBatch();
    RemovalBatch(const RemovalBatch&) = delete;
    RemovalBatch& operator=(const RemovalBatch&) = delete;
    ~RemovalBatch();
};
/// A direct child of container named name (ignoring case) gives its item; a class of that
/// name elsewhere in the class tree is refused ("Add Class"); else a new class at the end with
/// its item under parentItem, which expands.
QClassItem* CreateClassNamed(QTreeItem* parentItem, NClass* container, const NBaseString& name,
                             const NBaseString& comment);
/// The children of cls, each followed by its own descendants, depth first.
void CollectDescendantClasses(NClass* cls, std::vector<NClass*>& out);
/// The name chooser over the classes of root's class tree: a listed name (with its letter
/// case, else ignoring it) gives cls; another name passes CheckClassName and comes back in
/// newName, cls null, for the caller to create. False when cancelled.
bool ChooseClass(const NBaseString& title, NPopulation* root, NClass*& cls, NString& newName);
/// "Add In Class...": the runs' leaves join the chosen class; true when one was added.
bool AddRunsInClass(NPopulation* root, const QTreeItemArray& runs);
/// Sub-match sets among node's children.
[[nodiscard]] bool MatchSetHoldsSubMatchSets(const NPopulation* node);
/// No child but the hidden fusion leaf.
[[nodiscard]] bool MatchSetIsEmpty(const NPopulation* node);
/// Empty, or its first child is an MS-Run.
[[nodiscard]] bool MatchSetHoldsRuns(const NPopulation* node);
/// MS-Runs entering cls must come from node's root: true when the class holds no MS-Run or
/// only MS-Runs of that root; otherwise false with the message naming node and the others.
bool CheckRunsComparable(NPopulation* node, NString& message, NClass* cls);
/// True when a or b holds no MS-Run, or every match set of b has the root of a's first.
[[nodiscard]] bool ClassesComparable(NClass* a, NClass* b);
/// The drop flag of a merge (with the inside flag 2).
constexpr int kDropMerge = 8;
/// The move-or-copy rules of a dragged match set s dropped on t: a copy across projects, the
/// reference warning, a matched match set leaving its parent only as a copy, the copy-or-move
/// question beside roots; false when cancelled.
bool ConfirmMatchSetMove(NPopulation* s, NPopulation* t, bool sameProject, bool& copy,
                         bool& sibling);
/// The questions for a dragged match set: inside or after, the position, copy; false when
/// cancelled.
bool AskMatchSetDropPlace(QMatchSetItem* dragged, QMatchSetItem* target, bool& inside,
                          bool& copy, bool& sibling, int& position);
/// "Merge MatchSets...": the selected siblings of clicked (itself included) move into a new
/// match set beside them; false when refused, cancelled or failed (told to the user).
bool MergeMatchSets(QMatchSetItem* clicked);
/// The selected match-set items among clicked's parent item's children (clicked included),
/// the last sibling first, each of whose sheets were closed (asking, under title); false when
/// fewer than two are selected (told) or a sheet stays open.
bool CollectMergeSources(const NBaseString& title, QMatchSetItem* clicked, QTreeItemArray& out);
/// The DIGE set for a DIGE group dropped on target: beside a sub-match set holding MS-Runs
/// (right after it), else inside target at position.
QMatchSetItem* CreateDigeForDrop(int position, const NBaseString& name, QMatchSetItem* target);
/// The item's menu and handler fetched again from its handler owner.
void RefreshHandler(QTreeItem& item);
/// The project of the nearest container at or above item; null without one (image pool).
[[nodiscard]] NProject* ProjectOfItem(QTreeItem* item);
/// The item stands for one MS-Run file (bit 0 of its kind).
[[nodiscard]] bool IsRunKind(const QTreeItem& item);
/// The highest class item reached climbing from item while the parent is a selected class.
[[nodiscard]] QClassItem* TopSelectedClass(QClassItem* item);
/// target is item's selected parent, or an ancestor strictly between them is selected.
[[nodiscard]] bool HasSelectedAncestorBelow(const QTreeItem* item, const QTreeItem* target);
/// False when target is item's parent; true when target is selected, or when an ancestor of
/// item is selected before target or the top is reached.
[[nodiscard]] bool HasSelectedAncestorApart(const QTreeItem* item, const QTreeItem* target);
/// The distinct names (ignoring case, in order) of the items, or of their nearest ancestors
/// that take drops from below (groups), joined with " - ".
void JoinGroupNames(const QTreeItemArray& items, NString& out);
/// Asks "Are you sure you want to remove <typeWord> '<name>'?" under its own key (an answer
/// remembered for it applies); true for yes.
[[nodiscard]] bool ConfirmRemove(const NBaseString& typeWord, const NBaseString& name);
/// The record of item for the properties table; false, nothing filled, for the "Match" and
/// "Class" items and any item of another kind.
bool FillNodeProperties(QTreeItem& item, NodeProperties& record);
/// One record per item, in order; items that fill none are left out.
void CollectNodeProperties(const QTreeItemArray& items,
                           std::vector<std::unique_ptr<NodeProperties>>& out);
