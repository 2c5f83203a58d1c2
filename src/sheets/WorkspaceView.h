#pragma once

class NPopulation;
class NPopulationLeaf;
class QTreeItem;

/// What the image pool asks of the workspace window's tree. The window installs one when it
/// exists; without it there is no tree to rebuild, and a tree item names no match set.
/// User-interface thread only.
class WorkspaceView
{
public:
    virtual ~WorkspaceView() = default;

    /// The installed view, or null while the workspace window does not exist.
    [[nodiscard]] static WorkspaceView* Get();
    /// Installs view (null: none) and answers the one it replaces; not owned.
    static WorkspaceView* Install(WorkspaceView* view);

    /// The tree rebuilds itself, the "Image Pool" item with its children included.
    virtual void Rebuild() = 0;
    /// The match-set node an item shows, or null.
    [[nodiscard]] virtual NPopulation* GetNode(QTreeItem& item) = 0;
    /// Whether item is the project's item of a root match set (a QMatchManagerItem).
    [[nodiscard]] virtual bool IsMatchManagerItem(QTreeItem& item) = 0;
    /// The item that stands for the same match set beside item, or null.
    [[nodiscard]] virtual QTreeItem* GetCompanionItem(QTreeItem& item) = 0;
    /// The tree item of a new leaf under parent, or null when none was made.
    [[nodiscard]] virtual QTreeItem* MakeLeafItem(QTreeItem& parent, NPopulationLeaf& leaf) = 0;
    /// The tree item of a new match-set node made in the model (under its parent's item, or
    /// its project's for a root), or null when the tree has no place for it.
    [[nodiscard]] virtual QTreeItem* MakeNodeItem(NPopulation& /*node*/) { return nullptr; }
    /// Bold and coloured items follow what the current sheet shows.
    virtual void UpdateHighlights() = 0;
};

/// The workspace window's tree rebuilds itself when the window exists.
void RefreshWorkspaceView();
/// The workspace window's tree highlights what the current sheet shows, when the window exists.
void UpdateWorkspaceHighlights();
