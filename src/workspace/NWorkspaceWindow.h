#pragma once

#include "ui/QTreeItem.h"
#include "ui/QWindow.h"

#include <memory>

class NWorkspaceView;
class NWorkspaceWriter;
class QControl;
class QControlsSupervisor;
class QSplitter;
class Sheet;
class QTableControl;
class QTreeCtrl;

/// The docked "Workspace" window: the tree of the workspace's projects and the image pool, and,
/// while the pane is expanded, the properties table of the selected items beside it. The one
/// window lives from the opening of the start-up workspace to the end of the run; it installs
/// the sheets' WorkspaceView and the workspace's tree state meanwhile. User-interface thread
/// only.
class NWorkspaceWindow : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<NWorkspaceWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10139;
    static constexpr int kTreeId = 1072;
    static constexpr int kTableId = 1082;
    static constexpr int kExpandedViewCommand = 39009;
    static constexpr int kExpandedViewIcon = 340;
    /// Seconds between two checks of the project files.
    static constexpr double kCheckPeriod = 900.0;
    /// The widths of the tree and the table in the expanded layout.
    static constexpr int kTreeWidth = 300;
    static constexpr int kTableWidth = 500;

    /// Made in the sheets' frame, filled from the workspace, docked and shown plain.
    NWorkspaceWindow();
    ~NWorkspaceWindow() override;

    /// The one window; null before it is made and after it went.
    [[nodiscard]] static NWorkspaceWindow* Get();

    /// "Expanded View" flips the pane's expanded state; other commands go up.
    bool DoCommand(QMessage& message) override;
    /// The splitter follows the window's size.
    void SetSize(const QPoint& size) override;
    /// The first kind of the docking table.
    [[nodiscard]] int GetDockingKind() const override;
    /// Only hides: the window stays for the whole run.
    void CloseWindow() override;
    /// The layout follows the pane's expanded state.
    void OnPaneStateChanged() override;

    /// Expanded: the tree and the properties table side by side in a splitter; plain: the tree
    /// alone fills the window.
    void SetExpandedView(bool expanded);
    [[nodiscard]] bool IsExpandedView() const;
    /// Fills the tree again and starts the periodic checks anew.
    void Reload();
    /// Bold and coloured items show what the current sheet shows.
    void UpdateHighlights();
    /// The properties table shows the selected items and their descendants; nothing while the
    /// window is not expanded.
    void RefreshProperties();
    /// Appends each selected item and its descendants once.
    void CollectSelectedContainers(QTreeItemArray& list) const;
    /// Writes the sheets' desktop state and the workspace file; true when written.
    bool SaveWorkspace();
    /// Writes the workspace file after what writer holds already (the desktop state taken
    /// before the sheets closed); true when written.
    bool SaveWorkspace(NWorkspaceWriter& writer);
    /// The window's own changes or the workspace's.
    [[nodiscard]] bool IsModified() const;
    void SetModified(bool modified) { m_modified = modified; }
    /// Offers to reload the projects whose files another program changed.
    void CheckProjectsChangedOutside();
    /// At start-up, when the workspace shows no project: "Open Project" when projects are
    /// known, else a new project and then the files to open in it.
    void OfferStartupProject();

    /// Only while the window has its tree: a window made without a native window has none.
    [[nodiscard]] NWorkspaceView& GetView() const { return *m_view; }
    [[nodiscard]] QTreeCtrl* GetTree() const { return m_tree; }
    [[nodiscard]] QTableControl* GetTable() const { return m_table; }

private:
    class Services;

    static void OnTreeAction(QControlsSupervisor* supervisor, QControl* control);
    static void CheckProjectsLater(void* window);
    static void RefreshStatesLater(void* view);
    /// The tree fills the window below the toolbar.
    void PlaceTreePlain();
    /// The classes an analysis sheet shows, bold in their colours for the sheet.
    void HighlightClasses(Sheet& sheet);

    QTreeCtrl* m_tree = nullptr;       // the window's control
    QTableControl* m_table = nullptr;  // the window's control
    std::unique_ptr<NWorkspaceView> m_view;
    std::unique_ptr<QSplitter> m_splitter; // only while expanded, when the native layer has one
    bool m_expanded = false;
    std::unique_ptr<Services> m_services;
    bool m_modified = false;
    bool m_tableFitted = false;
};
