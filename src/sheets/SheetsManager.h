#pragma once

#include "base/NDynamicArray.h"
#include "msrun/GelPtr.h"
#include "ui/QCommander.h"
#include "view/QRootPane.h"

#include <cstdint>
#include <functional>
#include <memory>

class Gel;
class GelPane;
class GelStackPane;
class NBaseString;
class NGridCell;
class NGridPane;
class NProject;
class Sheet;
class SheetsTabCtrl;

/// The image area of the main window: the root view of the area and the root of the command
/// chain. It holds the sheets as the cells of a one-cell grid, so that exactly one sheet, the
/// current sheet, is shown; it creates and closes sheets, holds the area-wide display switches
/// and watches the MS-Run files shown for changes on disk. One exists while the program runs.
/// User-interface thread only.
class SheetsManager : public QRootPane, public QCommander
{
public:
    using RuntimeClass = TRuntimeClass<SheetsManager, QRootPane, QCommander>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Sheet kinds.
    static constexpr int kRawDataSheet = 0;
    static constexpr int kMatchSetSheet = 1;
    static constexpr int kAnalysisSetSheet = 2;
    static constexpr int kImagePoolSheet = 3;

    /// Seconds from StartDiskWatch to the first disk check, and between two checks.
    static constexpr double kFirstDiskCheckDelay = 5.0;
    static constexpr double kDiskCheckInterval = 150.0;

    /// What ForEachSheet does with each sheet: all are checked before any is acted on.
    class SheetCB
    {
    public:
        virtual ~SheetCB() = default;
        /// False stops the walk.
        virtual bool Act(Sheet& sheet) = 0;
        /// False refuses: nothing is acted on.
        virtual bool Check(Sheet& sheet) = 0;
    };

    /// Tells the disk watch whether an import is writing files now; the import window
    /// implements it.
    class ImportMonitor
    {
    public:
        virtual ~ImportMonitor() = default;
        [[nodiscard]] virtual bool IsImportRunning() = 0;
    };

    /// Over the main view window. The manager becomes the one manager, the command target,
    /// and the MS-Run data access reports files that changed to its disk watch.
    SheetsManager();
    /// In window's native window at position with size (client coordinates).
    SheetsManager(QBaseWindow& window, const QPoint& position, const QPoint& size);
    /// Drops its delayed callbacks and the disk-watch hook; deletes the sheets that are left.
    ~SheetsManager() override;

    // The root view.
    /// The views: the sheets' grid.
    void GetChildren(RBaseArray& children) const override;
    void AddChild(NVisualObject* child) override;
    void RemoveChild(NVisualObject* child) override;
    /// Same as DoCommand.
    bool HandleCommand(QMessage& message) override;
    /// The sheets' grid takes the whole area.
    void OnResized() override;
    /// Refreshes the command bars when asked to (RequestCommandStateRefresh).
    void Redraw(QDrawContext& context) override;
    /// CloseAll.
    [[nodiscard]] bool CanClose() override;
    /// Then the current sheet and the cells of its stacks are queued for redraw.
    void NotifyHostFocus(bool focused) override;

    // The root commander.
    /// Forgets the remembered answers of the previous command, then runs the message's number
    /// through the command registry; answers whether it ran.
    bool DoCommand(QMessage& message) override;
    /// To the application.
    void UpdateCommand(QMenuBar& menuBar) override;

    // Sheets.
    /// The sheets in tab order.
    void GetSheets(NDynamicArray<Sheet*>& out) const;
    /// Searched from the end; -1 when absent.
    [[nodiscard]] int IndexOfSheet(const Sheet* sheet) const;
    /// The sheet whose title equals name ignoring case, searched from the last; null when none.
    [[nodiscard]] Sheet* FindSheetByName(const NBaseString& name) const;
    /// The last sheet of kind; null when none.
    [[nodiscard]] Sheet* FindSheetOfKind(int kind) const;
    /// 1 + the largest number of the sheets whose base name equals baseName exactly; 0 when
    /// none.
    [[nodiscard]] int NextSheetNumber(const NBaseString& baseName) const;
    /// The current sheet when it has the kind and the base name name; else CreateSheet.
    Sheet* GetOrCreateSheet(const NBaseString& name, int kind);
    /// A new sheet of kind, appended and made current; null for a kind without sheet or when
    /// the current sheet refuses to be left.
    Sheet* CreateSheet(const NBaseString& name, int kind);
    /// Appends sheet to the grid (which owns it from now on) and re-lays the grid out.
    void AddSheet(Sheet* sheet);
    /// The sheet becomes the shown one; false when the current sheet refuses to be left or
    /// the sheet is not in the grid. Null or the current sheet only updates the tab bar.
    bool SetCurrentSheet(Sheet* sheet);
    /// A drag left the area: every stack of the current sheet drops its strips' highlights.
    void OnDragLeave() override;
    /// The sheet's tab was chosen: SetCurrentSheet, then the shell follows the current sheet.
    void SelectSheetFromTab(Sheet* sheet);
    /// Only for the current sheet: the tab bar is made with the first current sheet, its tabs
    /// follow the sheets and the sheet's tab is selected; without a current sheet the bar goes
    /// at the next idle pass.
    void UpdateTabBar(Sheet* sheet);
    /// The tab bar; null while no sheet is current.
    [[nodiscard]] SheetsTabCtrl* GetTabBar() const { return m_tabBar.get(); }
    /// A sheet that goes leaves the tab bar.
    void OnSheetDeleted(const Sheet& sheet);
    [[nodiscard]] Sheet* GetCurrentSheet() const;

    /// Over all sheets in tab order; the MS-Runs each once.
    void GetAllStacks(NDynamicArray<GelStackPane*>& out) const;
    void GetAllPanes(NDynamicArray<GelPane*>& out) const;
    void GetAllGels(NDynamicArray<Gel*>& out) const;
    /// The projects of the match-set leaves of the sheet's MS-Runs, each once.
    void GetProjectsOfSheet(Sheet& sheet, NDynamicArray<NProject*>& out) const;
    /// The sheets whose projects contain project, in tab order.
    void GetSheetsShowingProject(const NProject* project, NDynamicArray<Sheet*>& out) const;
    /// The sheets' grid in the manager's coordinates.
    [[nodiscard]] QRect GetImageAreaRect() const;
    /// Invalidates the current sheet.
    void RedrawCurrentSheet();
    /// The windows of that class on the current sheet, most recent first; empty without one.
    void GetCurrentSheetWindows(const NRuntimeInfo& info, NDynamicArray<QBaseWindow*>& out) const;
    [[nodiscard]] NGridPane& GetSheetsGrid() const { return *m_sheetsGrid; }

    // Closing.
    /// Checks every sheet in tab order, then acts on each; false at the first refusal.
    bool ForEachSheet(SheetCB& callback);
    /// Closes the panes, whatever sheets they are in; false when a sheet refused.
    bool Close(const NDynamicArray<GelPane*>& panes);
    /// Closes every sheet; false when one refused (none is closed when a check refused).
    bool CloseAll();

    // Display switches, read by the panes and cells when they draw.
    [[nodiscard]] bool GetShowGridLines() const { return m_showGridLines; }
    [[nodiscard]] bool GetShowProfiles() const { return m_showProfiles; }
    [[nodiscard]] bool GetShowOverview() const { return m_showOverview; }
    [[nodiscard]] bool GetShowScrollbars() const { return m_showScrollbars; }
    [[nodiscard]] bool GetShowRunLabels() const { return m_showRunLabels; }
    void SetShowGridLines(bool show) { m_showGridLines = show; }
    void SetShowProfiles(bool show) { m_showProfiles = show; }
    void SetShowOverview(bool show) { m_showOverview = show; }
    void SetShowScrollbars(bool show) { m_showScrollbars = show; }
    void SetShowRunLabels(bool show) { m_showRunLabels = show; }
    /// Every pane of every sheet shows or hides its grid lines.
    void ApplyGridLines();
    /// Profiles on: the views under the pointer get a fresh move at the next idle pass, which
    /// draws them; off: the pane that drew them last erases them.
    void ApplyProfiles();
    /// Every stack of every sheet shows or removes the scroll controls of its cells.
    void ApplyScrollbars();
    /// Every pane of every sheet retitles; the current sheet is redrawn.
    void ApplyRunLabels();

    /// The command bars are refreshed once at the next redraw of the area, however many
    /// requests came in between.
    void RequestCommandStateRefresh();
    [[nodiscard]] bool IsCommandStateRefreshPending() const { return m_commandBarsPending; }
    /// The peak-editing flag: set while a pane's isotope edit is pending.
    [[nodiscard]] bool IsPeakEditing() const { return m_peakEditing; }
    /// A change of the flag refreshes the command bars (the shell's sheet mode follows it).
    void SetPeakEditing(bool editing);
    /// Installs what refreshes the command bars (the main frame's re-layout and tool states)
    /// and answers the one it replaces.
    static std::function<void()> InstallCommandBarsRefresh(std::function<void()> refresh);

    // The disk watch.
    /// The first disk check in 5 s, then every 150 s.
    void StartDiskWatch();
    /// Schedules the disk check seconds from now; a check scheduled already moves there.
    void ScheduleDiskWatch(double seconds);
    /// Closes the panes of MS-Runs whose files were deleted and reloads those whose files
    /// changed, after one notice each.
    void ReloadChangedRuns();
    /// Sorts gels, the last first, into those whose file is gone and those whose file was
    /// written after the MS-Run last read or saved it.
    static void FindChangedRuns(const NDynamicArray<Gel*>& gels, NDynamicArray<Gel*>& deleted,
                                NDynamicArray<Gel*>& modified);
    /// Shows the file of gel again in the image pool, which becomes the current sheet: pane
    /// (may be null) is closed first when it shows gel, and nothing more happens when it
    /// refuses; the reference is released; an existing file is listed again among the imported
    /// files with fileState.
    void ReopenRun(GelPane* pane, Ptr<Gel>& gel, std::int32_t fileState);
    /// Installs the import window's monitor (null: none) and answers the one it replaces.
    static ImportMonitor* InstallImportMonitor(ImportMonitor* monitor);

private:
    /// Construction after the bases.
    void Init();
    /// The grid's cells are sheets.
    [[nodiscard]] static Sheet* SheetOfCell(NGridCell* cell);
    /// ForEachSheet, then the sheet shown before stays shown when it is left.
    bool CloseThrough(SheetCB& callback);
    /// The pane's sheet while the pane is in one of the sheets; else null.
    [[nodiscard]] Sheet* SheetOfLivePane(GelPane* pane) const;
    /// True when the pane was closed.
    bool ClosePane(Sheet& sheet, GelPane* pane);
    /// Closes the pane and shows its file again, read anew, in the image pool.
    void ReopenInImagePool(Sheet& sheet, GelPane* pane);
    /// The current shown cell of the grid, null without sheets.
    [[nodiscard]] NGridCell* GetCurrentCell() const;
    /// Appends the stacks of a sheet's cell.
    static void AddStacksOf(const NGridCell& sheet, NDynamicArray<GelStackPane*>& out);
    /// The disk-watch callback of the delayed-callback manager.
    static void RunDiskWatch(void* data);
    /// The tab bar follows the current sheet, or goes when there is none.
    static void FollowCurrentSheet(void* data);

    class SheetListener;
    class CurrentMassStep;

    NDynamicArray<NVisualObject*> m_views; // the child views; not owned
    NGridPane* m_sheetsGrid = nullptr;     // owned
    std::unique_ptr<SheetListener> m_sheetListener;
    std::unique_ptr<CurrentMassStep> m_massStep; // the panes' display mass step
    std::unique_ptr<SheetsTabCtrl> m_tabBar; // while a sheet is current
    bool m_peakEditing = false;
    bool m_showGridLines = false;
    bool m_showProfiles = false;
    bool m_showOverview = false;
    bool m_showScrollbars = true;
    bool m_showRunLabels = true;
    bool m_commandBarsPending = false;
    void (*m_previousDiskWatch)() = nullptr;
};

/// The program's sheets manager; null when none exists.
[[nodiscard]] SheetsManager* GetSheetsManager();
/// The current sheet of the manager; null without manager or sheet.
[[nodiscard]] Sheet* GetCurrentSheet();
/// The selected panes of the current sheet; empty without one.
void GetSelectedPanesOfCurrentSheet(NDynamicArray<GelPane*>& out);

/// Panes just loaded into a sheet take the peak shape of the preference "Default Spot Shape",
/// their peaks hidden while "Default Spot Visibility" is off (the defaults, 3 and shown, without
/// preferences).
void ApplyDisplayDefaultsToPanes(const NDynamicArray<GelPane*>& panes);
