#pragma once

#include "ui/QTreeItem.h"

#include <vector>

class NBaseString;
class NFilePath;
class NString;
class NProject;
class NWorkspaceWindow;
class QImagePoolRootItem;
class QProjectItem;
class QTreeCtrl;

/// The workspace window's tree: the image pool's root item, then one item per visible project
/// of the workspace in the workspace's order. User-interface thread only.
class NWorkspaceView
{
public:
    /// The 50 images of the tree's image list are the bitmap resources from this one on.
    static constexpr int kFirstImageResource = 500;
    static constexpr int kImageCount = 50;

    /// Configures the window's tree: no tool tips of its own, several selected items, hot
    /// tracking, dragging every selected item, copying with Ctrl, the 50 images.
    NWorkspaceView(NWorkspaceWindow& window, QTreeCtrl& tree, const NBaseString& title);
    NWorkspaceView(const NWorkspaceView&) = delete;
    NWorkspaceView& operator=(const NWorkspaceView&) = delete;
    ~NWorkspaceView();

    /// Reads the project, lists it in the workspace after after (first without), and makes its
    /// item after after's item (last without one); null when the project cannot be read.
    QProjectItem* AddProjectItem(NProject* project, NProject* after);
    /// Closes every sheet of the item's project; when all closed, removes the item and takes the
    /// project out of the workspace. False, and nothing changed, when a sheet refused.
    bool CloseProjectItem(QProjectItem& item);
    /// A new project added after the workspace's last one; null when it was not made.
    NProject* CreateProject(const NBaseString& name, const NBaseString& comment,
                            const NFilePath& path);
    /// NewProjectDialog, then CreateProject; null when cancelled or not made.
    NProject* NewProject();
    /// The new-project dialog at the location remembered for the run (the projects folder at
    /// first); OK makes the folder holding the new project's folder the remembered one.
    bool NewProjectDialog(NString& name, NString& comment, NFilePath& path);
    /// Makes the pool's root item once, first in the tree, selects it and fills it again.
    void ShowImagePool();
    /// Deletes every item and makes them again, the tree frozen and its change tracking off.
    void Rebuild();
    /// Every project item, the last first, shows whether its file exists; tracking off.
    void RefreshProjectStates();
    /// Pastes the tree's clipboard onto target (see the window's Paste command); the new items
    /// go to newItems and are selected. Refused items give one "Paste not possible." box.
    bool Paste(QTreeItem* target, QTreeItemArray& newItems);

    /// The project's item in the view's list; null when it has none.
    [[nodiscard]] QProjectItem* FindProjectItem(const NProject* project) const;
    /// Takes the item out of the list and deletes it with its children.
    void DeleteProjectItem(QProjectItem& item);

    [[nodiscard]] NWorkspaceWindow& GetWindow() const { return m_window; }
    [[nodiscard]] QTreeCtrl& GetTree() const { return m_tree; }
    [[nodiscard]] const std::vector<QProjectItem*>& GetProjectItems() const
    {
        return m_projectItems;
    }
    [[nodiscard]] QImagePoolRootItem* GetImagePoolItem() const { return m_poolItem; }

private:
    /// The pool root's children from the workspace's list of imported files.
    void FillImagePool();

    NWorkspaceWindow& m_window;
    QTreeCtrl& m_tree;
    std::vector<QProjectItem*> m_projectItems; // the tree's, in the order made
    QImagePoolRootItem* m_poolItem = nullptr;  // the tree's; null until shown
};
