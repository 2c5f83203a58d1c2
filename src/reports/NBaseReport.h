#pragma once

#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "sheets/SheetReport.h"
#include "ui/QWindow.h"

class GelObjects;
class NBaseReport;
class QMessage;
class QToolBar;
class QWindowResource;
class Sheet;
struct StatisticSettings;

/// A modeless report window bound to one sheet: registered in the sheet's window container
/// (shown and hidden with it), rebuilt once at idle time after any burst of change requests and
/// only while its sheet is in front, and exchanging its selection and current objects with the
/// sheet's panes unless its synchronisation is suspended. Concrete reports fill in the
/// operations. Made with new; closing deletes it. User-interface thread only.
class NBaseReport : public QWindow, public SheetReport
{
public:
    using RuntimeClass = TRuntimeClass<NBaseReport, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The report-window commands.
    static constexpr int kSaveCommand = 39002;
    static constexpr int kPrintCommand = 39004;
    static constexpr int kCopyCommand = 39006;
    /// "Statistics..." of the analysis reports (other reports give it other meanings).
    static constexpr int kStatisticsCommand = 39009;
    static constexpr int kPreviousSelectionCommand = 39010;
    static constexpr int kNextSelectionCommand = 39011;
    static constexpr int kActivateSynchronizationCommand = 39119;
    static constexpr int kSuspendSynchronizationCommand = 39120;
    /// What the title carries while a rebuild is due.
    static constexpr char kUpdatingText[] = " Updating...";

    /// From the dialog resource with a toolbar, under the sheets manager's command chain, in
    /// sheet's container (null: the application's); titled title, with an empty message line.
    NBaseReport(Sheet* sheet, const QWindowResource& resource, const NBaseString& title);
    /// Cancels a queued refresh, then has the sheet take its current objects from the reports
    /// that remain (delay 0).
    ~NBaseReport() override;

    /// The report-window commands; other numbers go to QWindow.
    bool DoCommand(QMessage& message) override;
    /// Same as DoCommand's report part: true when handled.
    bool HandleCommand(QMessage& message);
    /// RefreshIfDirty.
    void OnVisibilityChanged() override;
    /// While the report shows current objects, the whole window is repainted.
    void OnFocusChanged(bool gained) override;

    /// The sheet that owns the report's container; null for a free report.
    [[nodiscard]] Sheet* GetSheet() const;
    [[nodiscard]] const NString& GetReportName() const { return m_reportName; }
    [[nodiscard]] bool IsRefreshQueued() const { return m_refreshQueued; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    [[nodiscard]] bool ShowsCurrentObjects() const { return m_showsCurrentObjects; }
    void SetShowsCurrentObjects(bool shows) { m_showsCurrentObjects = shows; }

    // What concrete reports define; the base answers as noted.

    /// GetItems, then GetObjectsOfItems of those items into out (emptied first).
    virtual void GetReportObjects(bool selectedOnly, GelObjects& out);
    virtual void SelectItems(const NDynamicArray<int>& items);
    /// False in the base.
    bool FollowSheetSelection(GelObjects& objects) override;
    virtual void FocusItems(const NDynamicArray<int>& items);
    bool FollowCurrentObjects(GelObjects& objects) override;
    virtual bool Save(bool flag);
    virtual bool Print();
    virtual bool Copy();
    [[nodiscard]] virtual bool IsEmpty() = 0;
    [[nodiscard]] int GetItemCount() override = 0;
    /// -1 in the base; 0: MS-Run analysis report, 1: class analysis report.
    [[nodiscard]] virtual int GetAnalysisKind() const;
    virtual void GetStatisticSettings(StatisticSettings& out);
    virtual void SetStatisticSettings(const StatisticSettings& settings);
    /// In front: schedules RefreshOnIdle once (delay 0), shows " Updating..." in the title and
    /// the body, and clears dirty; otherwise only sets dirty.
    void RequestRefresh() override;
    bool GetCurrentObjects(GelObjects& out) override;
    /// Recomputes the contents and recreates the listeners; nothing in the base.
    virtual void Rebuild();
    /// Shows " Updating..." in the body at once; nothing in the base.
    virtual void ShowUpdating();
    /// The title: the report name, with " Updating..." while updating.
    virtual void UpdateTitle(bool updating);
    virtual void GoToSelection(bool previous);
    virtual void GetObjectsOfItems(const NDynamicArray<int>& items, GelObjects& out);
    virtual void GetItems(bool selectedOnly, NDynamicArray<int>& out);
    virtual void ShowSelection(bool flag);

    [[nodiscard]] bool IsSynchronizationSuspended() const override { return m_suspended; }
    /// Stores the flag and shows only the button that reverses it; resuming asks for a refresh.
    void SetSynchronizationSuspended(bool suspended);
    /// Information "No action can be performed" when the report is empty; true then. While a
    /// script runs, a queued refresh is done first.
    bool WarnIfEmpty();

    /// Report to sheet: the selected items' objects become the selection of the sheet's panes,
    /// then SynchronizeSheetCurrentObjects. Nothing while suspended or without a sheet in front.
    void SynchronizeSheetSelection();
    /// The report's current objects become the sheet's. Nothing while suspended or without a
    /// sheet in front.
    void SynchronizeSheetCurrentObjects();
    /// For the selection callbacks of plot panes: SynchronizeSheetSelection of the report.
    static void SynchronizeSheetSelectionCB(void* report);
    /// Sheet to report, after each refresh; nothing while a refresh is queued.
    void ApplySheetSelection();
    void ApplySheetCurrentObjects();
    /// RequestRefresh when dirty.
    void RefreshIfDirty();

    /// Refreshes its report when panes are opened in or closed from the sheet (kind 3).
    class OpenClosePaneListener : public NModificationNotifier::Listener
    {
    public:
        /// Linked into the sheet's panes channel.
        OpenClosePaneListener(Sheet& sheet, NBaseReport& report);
        void OnNotifyKind(int kind) override;

    private:
        Sheet& m_sheet;
        NBaseReport& m_report; // not owned
    };

protected:
    /// Appends 39119 "Activate Synchronization" and 39120 "Suspend Synchronization", then
    /// resumes the synchronisation.
    void AddSynchronizationCommands();
    /// Appends 39010 "Previous Selection" (starting a group when asked) and 39011 "Next
    /// Selection".
    void AddSelectionHistoryCommands(bool startGroup);
    /// Repaints the whole native window at once, so that the body shows " Updating..." before a
    /// long rebuild starts.
    void PaintNow();
    /// The refresh running now (or none) no longer counts as queued, and a new one is asked for:
    /// for a rebuild that must wait for something.
    void RequeueRefresh();
    /// The window's toolbar as a QToolBar; null when it has none.
    [[nodiscard]] QToolBar* GetReportToolBar() const;
    /// Whether the panes are moved to show the objects the report selects; table reports
    /// answer false, their focused row does it.
    [[nodiscard]] virtual bool ShowsObjectsInPanes() const { return true; }

private:
    /// The delayed rebuild of data (the report).
    static void RefreshOnIdle(void* data);
    /// The report's sheet while it is the current sheet (a sheet of its own counts); null
    /// otherwise.
    [[nodiscard]] Sheet* GetSheetInFront() const;

    bool m_suspended = true;
    NString m_reportName;
    bool m_refreshQueued = false;
    bool m_dirty = true;
    bool m_showsCurrentObjects = false;
};
