/*
 * Keeps the program's sheets as cells of one grid that shows a single sheet at a time, and keeps
 * the tab bar, command bars and workspace highlights in step with the one shown. Switching goes
 * through SetCurrentSheet, and changes made in the grid itself come back through its notifier.
 * Work that must not run inside the event that caused it is scheduled as a delayed callback.
 * Closing asks the sheets first and acts afterwards. A repeating disk check closes or reopens
 * MS-Runs whose files were deleted or rewritten. Free functions reach the manager through
 * s_manager, which Init sets and the destructor clears.
 */
#include "sheets/SheetsManager.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NModificationNotifier.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneAnnotationLayer.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSDataAccess.h"
#include "prefs/NUserPreferences.h"
#include "project/FileContainer.h"
#include "project/ImportFileManager.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsTabCtrl.h"
#include "sheets/WorkspaceView.h"
#include "ui/DelayedCallback.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"

#include <algorithm>

// The manager names the sheets' kinds as the sheet does.
static_assert(SheetsManager::kRawDataSheet == Sheet::kRawDataSheet &&
              SheetsManager::kMatchSetSheet == Sheet::kMatchSetSheet &&
              SheetsManager::kAnalysisSetSheet == Sheet::kAnalysisSetSheet &&
              SheetsManager::kImagePoolSheet == Sheet::kImagePoolSheet);

namespace
{
// Not owned. Null before a manager is made and after it is destroyed, so users of it test it
// first.
SheetsManager* s_manager = nullptr;
SheetsManager::ImportMonitor* s_importMonitor = nullptr;

// The function object is built on first use, so it can be installed during static initialisation,
// whatever the order of the source files.
std::function<void()>& CommandBarsRefresh()
{
    static std::function<void()> refresh;
    return refresh;
}

/// Brings the next disk check forward to the next idle pass; posted from whatever thread the
/// data access noticed a change on.
class DiskWatchPost : public DelayedCallback
{
public:
    void Run() override
    {
        // The manager is looked up when the post runs, not stored when it is made, because it may
        // be gone by then.
        if (SheetsManager* manager = GetSheetsManager())
            manager->ScheduleDiskWatch(0.0);
    }
};

void PostDiskWatch()
{
    // Never destroyed: a worker thread may post it while the program ends.
    static auto* post = new DiskWatchPost;
    DelayedCallback::Post(post);
}
/// A window docked "to the sheet" joins the current sheet's windows.
void AddWindowToCurrentSheet(QBaseWindow& window)
{
    if (Sheet* sheet = GetCurrentSheet())
        sheet->AttachWindow(window);
}
} // namespace

/// Follows the grid's current cell: the tab bar and the shell follow the current sheet.
class SheetsManager::SheetListener : public NModificationNotifier::Listener
{
public:
    SheetListener(SheetsManager& manager, NModificationNotifier::Object& grid)
        : Listener(&grid), m_manager(manager)
    {
    }

    void OnNotify() override
    {
        // The sheet passed is already the current one, so SetCurrentSheet changes nothing in the
        // grid and only the tab bar and the shell are brought up to date.
        if (GetObject() != nullptr)
            m_manager.SelectSheetFromTab(m_manager.GetCurrentSheet());
    }

private:
    SheetsManager& m_manager;
};

const NRuntimeInfo SheetsManager::s_runtimeInfo("SheetsManager");

int SheetsManager::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SheetsManager::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SheetsManager::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SheetsManager::SheetsManager() : QRootPane(false, false), QCommander(nullptr)
{
    Init();
}

SheetsManager::SheetsManager(QBaseWindow& window, const QPoint& position, const QPoint& size)
    : QRootPane(window, position, size, false, false), QCommander(nullptr)
{
    Init();
}

/// The display mass step of the panes: the current sheet's while its flag is on.
class SheetsManager::CurrentMassStep : public DisplayMassStep
{
public:
    explicit CurrentMassStep(const SheetsManager& manager) : m_manager(manager) {}

    // Evaluated at each call, so a switch of sheet or of its flag takes effect without a
    // notification. A result of 0.0 covers both no sheet and a flag that is off.
    double GetActiveMassStep() const override
    {
        const Sheet* sheet = m_manager.GetCurrentSheet();
        return sheet != nullptr && sheet->UsesDisplayMassStep() ? sheet->GetDisplayMassStep()
                                                                 : 0.0;
    }

private:
    const SheetsManager& m_manager;
};

// Shared by both constructors. The grid has to come first: the listener is built on its notifier,
// and OnResized uses it without a null test.
void SheetsManager::Init()
{
    m_sheetsGrid = new NGridPane(this, nullptr);
    (void)m_views.Add(m_sheetsGrid);
    // One cell by one makes the first shown cell the only visible one, which GetCurrentCell relies
    // on.
    m_sheetsGrid->SetGridSize(1, 1);
    m_sheetsGrid->SetSelectionRoot(true);
    // Made at the manager's size already: its rectangle does not change, so its bounds are set
    // here (the sheets added later take theirs from it).
    m_sheetsGrid->SetRootPane(this, GetBounds());
    m_sheetListener = std::make_unique<SheetListener>(*this, m_sheetsGrid->GetNotifier());
    MakeTarget();
    // Panes and stacks dragged inside the image area land through its window's drop target.
    RegisterDropTarget();
    OnResized();
    s_manager = this;
    m_massStep = std::make_unique<CurrentMassStep>(*this);
    // Only a plain pointer is handed over; m_massStep keeps the object alive, and the destructor
    // withdraws the pointer before the object goes.
    GelMS::SetDisplayMassStep(m_massStep.get());
    m_previousDiskWatch = MSDataAccess::InstallDiskWatch(&PostDiskWatch);
    (void)QDockingManager::InstallSheetAdder(&AddWindowToCurrentSheet);
}

SheetsManager::~SheetsManager()
{
    (void)MSDataAccess::InstallDiskWatch(m_previousDiskWatch);
    // When another manager has been made since, s_manager and the installed mass step are that
    // manager's and are left alone.
    if (s_manager == this)
    {
        s_manager = nullptr;
        GelMS::SetDisplayMassStep(nullptr);
    }
    // Pending callbacks carry this manager as their data and would otherwise run on a destroyed
    // object.
    QDelayedCallbackManager::Get().RemoveAll(this);
    // Dropped before the sheets are deleted: with no tab bar, OnSheetDeleted returns at once and
    // schedules no new callback for this manager.
    m_tabBar.reset();
    // The listener goes while the grid whose notifier it follows still exists.
    m_sheetListener.reset();
    m_views.SetCount(0);
    // The remaining sheets go with the grid; while they go they still ask it for the current
    // sheet.
    delete m_sheetsGrid;
}

void SheetsManager::GetChildren(RBaseArray& children) const
{
    children.Init(m_views.GetItems(), m_views.GetCount());
}

void SheetsManager::AddChild(NVisualObject* child)
{
    (void)m_views.AddUnique(child);
}

void SheetsManager::RemoveChild(NVisualObject* child)
{
    (void)m_views.Remove(child);
}

bool SheetsManager::HandleCommand(QMessage& message)
{
    return DoCommand(message);
}

void SheetsManager::OnResized()
{
    const QPoint size = GetSize();
    // The far corner is inclusive, hence the minus one: a size of 800 by 600 gives the corners 0,
    // 0 and 799, 599.
    m_sheetsGrid->SetRect(QRect(0, 0, size.x - 1, size.y - 1));
    // A grid made in an area of its final size kept the empty clip of its first moment:
    // SetRect changed no size, so the clip is passed down here.
    m_sheetsGrid->SetRootPane(this, GetBounds());
}

void SheetsManager::Redraw(QDrawContext& context)
{
    QRootPane::Redraw(context);
    if (!m_commandBarsPending)
        return;
    // Cleared before the refresh runs, so that a request made during it queues another redraw and
    // is not swallowed.
    m_commandBarsPending = false;
    if (const std::function<void()>& refresh = CommandBarsRefresh())
        refresh();
}

void SheetsManager::NotifyHostFocus(bool focused)
{
    QRootPane::NotifyHostFocus(focused);
    // The cells draw the focus.
    NGridCell* current = GetCurrentCell();
    if (current == nullptr)
        return;
    QueueRedraw(current);
    // The panes sit in cells nested two levels down, inside the grid of each stack, so those cells
    // are queued one by one besides the sheet's own cell.
    NDynamicArray<GelStackPane*> stacks;
    AddStacksOf(*current, stacks);
    for (GelStackPane* stack : stacks)
    {
        const NGridPane& cells = stack->GetInnerGrid();
        for (int i = 0; i < cells.GetCount(); ++i)
            QueueRedraw(cells.GetCell(i));
    }
}

bool SheetsManager::DoCommand(QMessage& message)
{
    NPopUpDialogManager::Get().ClearAnswers();
    return NCommandManager::Instance().RunCommand(message.number);
}

void SheetsManager::UpdateCommand(QMenuBar& menuBar)
{
    if (QApplication* application = QApplication::Get())
        application->UpdateCommand(menuBar);
}

// Adds the sheet without making it current; CreateSheet does that as a separate step, which can be
// refused.
void SheetsManager::AddSheet(Sheet* sheet)
{
    m_sheetsGrid->AddCell(sheet);
    m_sheetsGrid->RelayoutNow();
}

// The cast is unchecked, so nothing but sheets may be added to the sheets grid. Null passes
// through as null, which GetCurrentSheet needs for an empty grid.
Sheet* SheetsManager::SheetOfCell(NGridCell* cell)
{
    return static_cast<Sheet*>(cell);
}

void SheetsManager::GetSheets(NDynamicArray<Sheet*>& out) const
{
    out.SetCount(0);
    for (int i = 0; i < m_sheetsGrid->GetCount(); ++i)
        (void)out.Add(SheetOfCell(m_sheetsGrid->GetCell(i)));
}

int SheetsManager::IndexOfSheet(const Sheet* sheet) const
{
    return sheet != nullptr ? m_sheetsGrid->IndexOf(sheet) : -1;
}

// Searches from the end, so of several sheets with a matching title the one last in the grid is
// returned.
Sheet* SheetsManager::FindSheetByName(const NBaseString& name) const
{
    for (int i = m_sheetsGrid->GetCount() - 1; i >= 0; --i)
    {
        NGridCell* cell = m_sheetsGrid->GetCell(i);
        if (cell->GetTitle().Matches(name, false))
            return SheetOfCell(cell);
    }
    return nullptr;
}

// Like the search by name, this returns the last sheet of that kind when there are several.
Sheet* SheetsManager::FindSheetOfKind(int kind) const
{
    for (int i = m_sheetsGrid->GetCount() - 1; i >= 0; --i)
    {
        Sheet* sheet = SheetOfCell(m_sheetsGrid->GetCell(i));
        if (sheet != nullptr && sheet->GetKind() == kind)
            return sheet;
    }
    return nullptr;
}

// A sheet's cell keeps its base name as the tooltip and its number as the value. The result is one
// above the highest number in use, so gaps are not filled: numbers 0 and 2 give 3, and an unused
// base name gives 0.
int SheetsManager::NextSheetNumber(const NBaseString& baseName) const
{
    int next = 0;
    for (int i = 0; i < m_sheetsGrid->GetCount(); ++i)
    {
        const NGridCell* cell = m_sheetsGrid->GetCell(i);
        if (cell->GetTooltip().IsEqual(baseName))
            next = std::max(next, cell->GetValue() + 1);
    }
    return next;
}

// The empty grid is handled apart because there is no cell for the first shown index to refer to.
NGridCell* SheetsManager::GetCurrentCell() const
{
    if (m_sheetsGrid->GetCount() == 0)
        return nullptr;
    return m_sheetsGrid->GetCell(m_sheetsGrid->GetFirstShown());
}

Sheet* SheetsManager::GetCurrentSheet() const
{
    return SheetOfCell(GetCurrentCell());
}

// False means that the sheet is not in the grid or that the current sheet refused to be left; in
// both cases neither the grid nor the tab bar has been touched. Null or the sheet already current
// is no failure: the tab bar is just synchronised with the present state.
bool SheetsManager::SetCurrentSheet(Sheet* sheet)
{
    if (sheet != nullptr && sheet != GetCurrentSheet())
    {
        const int index = IndexOfSheet(sheet);
        if (index < 0)
            return false;
        if (Sheet* current = GetCurrentSheet(); current != nullptr && !current->CanLeaveFor(sheet))
            return false;
        m_sheetsGrid->SetFirstShown(index, false);
        m_sheetsGrid->RelayoutNow();
    }
    UpdateTabBar(GetCurrentSheet());
    return true;
}

void SheetsManager::OnDragLeave()
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return;
    // The event does not tell which stack was highlighted, so all stacks of the current sheet are
    // cleared.
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    for (int i = 0; i < stacks.GetCount(); ++i)
        stacks[i]->ClearDropHighlights();
}

void SheetsManager::UpdateTabBar(Sheet* sheet)
{
    // Calls about a sheet in the background are ignored. Null therefore gets past this test only
    // when the grid is empty.
    if (sheet != GetCurrentSheet())
        return;
    if (sheet == nullptr)
    {
        // Not at once: the bar may be handling the click that closed the last sheet.
        if (m_tabBar != nullptr)
            QDelayedCallbackManager::Get().Schedule(0.0, &SheetsManager::FollowCurrentSheet, this);
        return;
    }
    if (m_tabBar == nullptr)
        m_tabBar = std::make_unique<SheetsTabCtrl>(*this);
    NDynamicArray<Sheet*> sheets;
    GetSheets(sheets);
    // The tabs are matched to the grid's sheets before one is selected, since a sheet just added
    // has no tab until then.
    m_tabBar->SyncTabs(
        std::vector<Sheet*>(sheets.GetItems(), sheets.GetItems() + sheets.GetCount()));
    (void)m_tabBar->SelectTab(sheet);
}

// Looks up the current sheet when it runs, not when it was scheduled: if a sheet was opened in
// between, the tab bar is kept and updated instead of being destroyed.
void SheetsManager::FollowCurrentSheet(void* data)
{
    auto* manager = static_cast<SheetsManager*>(data);
    if (manager->GetCurrentSheet() == nullptr)
        manager->m_tabBar.reset();
    else
        manager->UpdateTabBar(manager->GetCurrentSheet());
}

// The tab goes at once, so that none refers to a sheet that no longer exists. Selecting the tab of
// the sheet that takes its place waits for the callback.
void SheetsManager::OnSheetDeleted(const Sheet& sheet)
{
    if (m_tabBar == nullptr)
        return;
    (void)m_tabBar->RemoveTab(&sheet);
    QDelayedCallbackManager::Get().Schedule(0.0, &SheetsManager::FollowCurrentSheet, this);
}

// All checks run before the first action, so a refusal leaves each sheet as it was. If the second
// of three sheets fails in Act, however, the first has already been acted on and the third is not
// reached. The loops use a copied list because Act may close sheets and so change the grid.
bool SheetsManager::ForEachSheet(SheetCB& callback)
{
    NDynamicArray<Sheet*> sheets;
    GetSheets(sheets);
    for (Sheet* sheet : sheets)
        if (!callback.Check(*sheet))
            return false;
    for (Sheet* sheet : sheets)
        if (!callback.Act(*sheet))
            return false;
    return true;
}

// The result is ignored on purpose of the flow: after a refused switch the shell is refreshed for
// the sheet that stayed current.
void SheetsManager::SelectSheetFromTab(Sheet* sheet)
{
    (void)SetCurrentSheet(sheet);
    // The shell follows the current sheet: its mode, menus and toolbars; the workspace tree
    // its highlights.
    RequestCommandStateRefresh();
    UpdateWorkspaceHighlights();
}

QRect SheetsManager::GetImageAreaRect() const
{
    return m_sheetsGrid->GetRect();
}

void SheetsManager::RedrawCurrentSheet()
{
    if (NGridCell* current = GetCurrentCell())
        current->Invalidate();
}

// Switching on draws nothing here but posts a mouse location update; switching off erases the
// profiles at once.
void SheetsManager::ApplyProfiles()
{
    if (m_showProfiles)
        PostMouseLocationUpdate();
    else
        GelPaneHost::Get().EraseProfiles();
}

// Reaches the panes of all sheets, not only the current one, so a sheet brought to the front later
// already agrees with the switch.
void SheetsManager::ApplyGridLines()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
        pane->ShowGrid(m_showGridLines);
}

void SheetsManager::ApplyScrollbars()
{
    NDynamicArray<GelStackPane*> stacks;
    GetAllStacks(stacks);
    for (GelStackPane* stack : stacks)
        stack->ShowScrollBars(m_showScrollbars);
}

// The titles are updated on all sheets, but only the visible one needs a redraw.
void SheetsManager::ApplyRunLabels()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
        pane->UpdateTitle();
    RedrawCurrentSheet();
}

void SheetsManager::SetPeakEditing(bool editing)
{
    if (m_peakEditing == editing)
        return;
    m_peakEditing = editing;
    RequestCommandStateRefresh();
}

// Gathers requests: the flag stays set until the next Redraw, so ten requests before it cost one
// refresh.
void SheetsManager::RequestCommandStateRefresh()
{
    if (m_commandBarsPending)
        return;
    m_commandBarsPending = true;
    QueueRedraw(this);
}

// Returns the function installed before, so that the caller can put it back. An empty function
// turns the refresh off, as Redraw tests it before the call.
std::function<void()> SheetsManager::InstallCommandBarsRefresh(std::function<void()> refresh)
{
    return std::exchange(CommandBarsRefresh(), std::move(refresh));
}

// Only the first check uses this delay; RunDiskWatch plans the later ones with its own interval.
void SheetsManager::StartDiskWatch()
{
    ScheduleDiskWatch(kFirstDiskCheckDelay);
}

void SheetsManager::ScheduleDiskWatch(double seconds)
{
    QDelayedCallbackManager::Get().Schedule(seconds, &SheetsManager::RunDiskWatch, this);
}

void SheetsManager::RunDiskWatch(void* data)
{
    auto* manager = static_cast<SheetsManager*>(data);
    // Files an import is writing are not reported; the next check sees them.
    if (s_importMonitor == nullptr || !s_importMonitor->IsImportRunning())
        manager->ReloadChangedRuns();
    // Each run plans the next one, also when an import made it skip the check; without this line
    // the watch would end after one pass.
    manager->ScheduleDiskWatch(kDiskCheckInterval);
}

// The monitor is not owned. The one before it is returned for restoring, and null means that no
// import is ever taken to be running.
SheetsManager::ImportMonitor* SheetsManager::InstallImportMonitor(ImportMonitor* monitor)
{
    return std::exchange(s_importMonitor, monitor);
}

SheetsManager* GetSheetsManager()
{
    return s_manager;
}

Sheet* GetCurrentSheet()
{
    return s_manager != nullptr ? s_manager->GetCurrentSheet() : nullptr;
}

void GetSelectedPanesOfCurrentSheet(NDynamicArray<GelPane*>& out)
{
    out.SetCount(0);
    if (Sheet* sheet = GetCurrentSheet())
        sheet->GetSelectedPanes(out);
}

void ApplyDisplayDefaultsToPanes(const NDynamicArray<GelPane*>& panes)
{
    const NUserPreferences* preferences = Sheet::GetUserPreferences();
    // Without preferences the peaks get shape 3 and stay visible.
    const int shape = preferences != nullptr ? preferences->defaultPeakShape : 3;
    const bool visible = preferences == nullptr || preferences->defaultPeakVisible;
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        SpotOverlayManager& peaks = panes[i]->GetSpotOverlays();
        peaks.SetShapeMode(shape);
        if (!visible)
            peaks.SetPeaksVisibility(NVisualObject::kClearVisible);
    }
    // Annotations hidden when every other pane of the current sheet hides them.
    bool hideAnnotations = false;
    if (Sheet* sheet = GetCurrentSheet())
    {
        NDynamicArray<GelPane*> shown;
        sheet->GetAllPanes(shown);
        int others = 0;
        // Starts as true and is cleared by the first other pane that shows its annotations. The
        // count of others covers the case where there are none: two other panes that both hide
        // them make the new pane hide its own, but a new pane alone on the sheet keeps them.
        hideAnnotations = true;
        for (GelPane* pane : shown)
        {
            // The panes being set up must not take part in the decision, since their own state is
            // what is being decided.
            if (panes.IndexOf(pane) >= 0)
                continue;
            ++others;
            if (!pane->GetAnnotationOverlays().AreAnnotationsHidden())
                hideAnnotations = false;
        }
        hideAnnotations = hideAnnotations && others > 0;
    }
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        PaneAnnotationLayer& annotations = panes[i]->GetAnnotationOverlays();
        if (hideAnnotations)
            annotations.SetAnnotationsState(NVisualObject::kClearVisible);
        annotations.HideUnflaggedCategories();
    }
}

// The output is emptied here because AddStacksOf only appends, which lets the loop gather the
// stacks of all sheets in one list.
void SheetsManager::GetAllStacks(NDynamicArray<GelStackPane*>& out) const
{
    out.SetCount(0);
    for (int i = 0; i < m_sheetsGrid->GetCount(); ++i)
        AddStacksOf(*m_sheetsGrid->GetCell(i), out);
}

// Appends to out without clearing it. A cell without a stack grid as its content adds nothing, and
// cells of that grid that are not stacks are passed over.
void SheetsManager::AddStacksOf(const NGridCell& sheet, NDynamicArray<GelStackPane*>& out)
{
    // A sheet's content is the grid of its stacks.
    const auto* stacks = CheckedRuntimeCast<NGridPane>(sheet.GetContent());
    for (int k = 0; stacks != nullptr && k < stacks->GetCount(); ++k)
        if (auto* stack = CheckedRuntimeCast<GelStackPane>(stacks->GetCell(k)))
            (void)out.Add(stack);
}

void SheetsManager::GetAllPanes(NDynamicArray<GelPane*>& out) const
{
    out.SetCount(0);
    NDynamicArray<GelStackPane*> stacks;
    GetAllStacks(stacks);
    NDynamicArray<GelPane*> panes;
    for (GelStackPane* stack : stacks)
    {
        (void)stack->GetPanes(panes);
        for (GelPane* pane : panes)
            (void)out.Add(pane);
    }
}

// An MS-Run shown in several panes is listed once, at the position of its first pane.
void SheetsManager::GetAllGels(NDynamicArray<Gel*>& out) const
{
    out.SetCount(0);
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
        if (out.IndexOf(&pane->GetGel()) < 0)
            (void)out.Add(&pane->GetGel());
}

// Sorts each MS-Run into at most one list, as a missing file is not tested for its time. The walk
// from the end reverses the order: if A and C of A, B, C are deleted, the list holds C, A. The
// notice and CollectPanesFromLast walk backwards too and so return to A, C.
void SheetsManager::FindChangedRuns(const NDynamicArray<Gel*>& gels, NDynamicArray<Gel*>& deleted,
                                    NDynamicArray<Gel*>& modified)
{
    deleted.SetCount(0);
    modified.SetCount(0);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        Gel* gel = gels[i];
        const NFilePath& path = gel->GetId().GetPath();
        if (!path.Exists())
        {
            (void)deleted.Add(gel);
            continue;
        }
        NTime written;
        path.GetLastWriteTime(written);
        // The MS-Run keeps the file's time of its last read or save itself: only a later
        // write counts as a change.
        if (written > gel->GetFileTime())
            (void)modified.Add(gel);
    }
}

namespace
{
/// The warning before the MS-Runs of gels (listed from the last) are closed or reloaded.
void NoticeChangedRuns(const NDynamicArray<Gel*>& gels, const char* action, const char* change)
{
    NString detail(NStr("The following "), NStr("MS-Runs"), NStr(" have been "));
    detail.Append(NStr(change), NStr(" on the disk:\n"));
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        detail.Append(NStr(" '"), gels[i]->GetId().GetPath().GetString(), NStr("'\n"));
    ShowMessage(nullptr, NMessageKind::Warning, NStr("MS-Runs"),
                NString(NStr("Some "), NStr("MS-Runs"), NStr(action)), detail, -1);
}

/// The panes of gels, each MS-Run and its panes from the last.
void CollectPanesFromLast(const NDynamicArray<Gel*>& gels, NDynamicArray<GelPane*>& out)
{
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        for (int k = gels[i]->GetPanes().GetCount() - 1; k >= 0; --k)
            (void)out.Add(gels[i]->GetPanes()[k]);
}
} // namespace

// Collects panes as plain pointers, warns the user, then closes or reopens them. Closing one sheet
// can take other listed panes with it, so each pointer goes through SheetOfLivePane before it is
// used, and a pane already gone is skipped.
void SheetsManager::ReloadChangedRuns()
{
    NDynamicArray<Gel*> gels;
    GetAllGels(gels);
    NDynamicArray<Gel*> deleted;
    NDynamicArray<Gel*> modified;
    FindChangedRuns(gels, deleted, modified);
    // Closing deletes MS-Runs: their panes are taken first.
    NDynamicArray<GelPane*> deletedPanes;
    NDynamicArray<GelPane*> modifiedPanes;
    if (deleted.GetCount() > 0)
    {
        NoticeChangedRuns(deleted, " will be closed", "deleted");
        CollectPanesFromLast(deleted, deletedPanes);
    }
    if (modified.GetCount() > 0)
    {
        NoticeChangedRuns(modified, " will be reloaded", "modified");
        CollectPanesFromLast(modified, modifiedPanes);
    }
    for (GelPane* pane : deletedPanes)
    {
        Sheet* sheet = SheetOfLivePane(pane);
        if (sheet == nullptr)
            continue;
        // A sheet showing a match set or classes is closed as a whole; other sheets lose only the
        // pane whose file is gone.
        if (sheet->ShowsMatchSet() || sheet->ShowsClasses())
            (void)sheet->Close();
        else
            (void)ClosePane(*sheet, pane);
    }
    // The other sheets first, so that the image pool reads the files again rather than
    // sharing an MS-Run another sheet still holds.
    for (GelPane* pane : modifiedPanes)
    {
        Sheet* sheet = SheetOfLivePane(pane);
        if (sheet != nullptr && sheet->GetKind() != kImagePoolSheet)
            (void)sheet->Close();
    }
    // The sheet is looked up afresh for each pane, because the first loop and earlier reopenings
    // may have removed panes or whole sheets.
    for (GelPane* pane : modifiedPanes)
    {
        Sheet* sheet = SheetOfLivePane(pane);
        if (sheet != nullptr && sheet->GetKind() == kImagePoolSheet)
            ReopenInImagePool(*sheet, pane);
    }
}

// Compares addresses against the panes now open and dereferences the pointer only after a match,
// so it may be called with a pane that has been deleted; the answer is then null.
Sheet* SheetsManager::SheetOfLivePane(GelPane* pane) const
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    return panes.IndexOf(pane) >= 0 ? pane->GetSheet() : nullptr;
}

bool SheetsManager::ClosePane(Sheet& sheet, GelPane* pane)
{
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pane);
    // The second test catches a pane that stayed open although ClosePanes reported success.
    return sheet.ClosePanes(panes) && SheetOfLivePane(pane) == nullptr;
}

void SheetsManager::ReopenInImagePool(Sheet& sheet, GelPane* pane)
{
    // Identity, stack title and colour are copied before the close, which can delete the pane, its
    // stack and the MS-Run they are read from.
    const GelID id = pane->GetGel().GetId();
    GelStackPane* stack = pane->GetGridCell() != nullptr ? pane->GetGridCell()->GetStackPane() : nullptr;
    const NString stackName = stack != nullptr ? stack->GetTitle() : NString();
    const std::uint32_t colour = stack != nullptr ? stack->GetColour() : 0;
    if (!ClosePane(sheet, pane))
        return;
    Ptr<Gel> gel;
    // If the file cannot be opened again, the pane stays closed and nothing takes its place.
    if (!OpenGel(id, gel))
        return;
    // The pool is searched again instead of using the sheet passed in, which may have gone with
    // its last pane; if none is left, a new one is created.
    Sheet* pool = FindSheetOfKind(kImagePoolSheet);
    if (pool == nullptr)
        pool = CreateSheet(NStr(ImagePoolSheet::kName), kImagePoolSheet);
    if (pool == nullptr)
        return;
    (void)pool->AddPane(*gel, stackName, colour);
    (void)SetCurrentSheet(pool);
}

// Closes the pane showing the run, updates the file's entry in the pool list and opens the file
// again from its path. Nothing happens for an invalid pointer, and the run is kept when its pane
// refuses to close.
void SheetsManager::ReopenRun(GelPane* pane, Ptr<Gel>& gel, std::int32_t fileState)
{
    if (!gel.IsValid())
        return;
    // Copied, not referenced, because the path belongs to the MS-Run that is released below.
    const NFilePath path = gel->GetId().GetPath();
    if (pane != nullptr && &pane->GetGel() == gel.Get())
    {
        // A pane that stays open would be shown twice.
        Sheet* sheet = SheetOfLivePane(pane);
        if (sheet != nullptr && !ClosePane(*sheet, pane))
            return;
    }
    // This is the caller's own pointer, empty from here on. It is released before the file is
    // opened so that this reference does not keep the old MS-Run alive.
    gel.Release();
    if (ImportFileManager* list = GetPoolList(); list != nullptr && path.Exists())
    {
        // A file already listed stays in its container; one not listed yet goes into "Files".
        const FileContainer* container = list->FindContainerOfFile(path);
        list->AddFile(path, fileState,
                      container != nullptr ? container->GetName() : NString(NStr("Files")));
        RefreshWorkspaceView();
    }
    (void)OpenInImagePool(path);
}

namespace
{
/// Closes every sheet; each is checked with all its panes.
class CloseAllSheetsCB : public SheetsManager::SheetCB
{
public:
    bool Act(Sheet& sheet) override { return sheet.Close(); }
    bool Check(Sheet& sheet) override
    {
        NDynamicArray<GelPane*> panes;
        sheet.GetAllPanes(panes);
        NDynamicArray<GelPane*> agreed;
        // The list of agreeing panes is dropped: Act closes the sheet as a whole, so only the
        // overall answer counts.
        return sheet.CanClose(panes, agreed);
    }
};

/// Closes the panes of a list, whatever sheets they are in; panes that refuse stay open.
class CloseSheetCB : public SheetsManager::SheetCB
{
public:
    explicit CloseSheetCB(const NDynamicArray<GelPane*>& panes) { (void)m_panes.CopyFrom(panes); }

    bool Act(Sheet& sheet) override
    {
        NDynamicArray<GelPane*> own;
        sheet.FilterOwnPanes(m_panes, own);
        if (own.GetCount() == 0)
            return true;
        // Taken off the list before they are closed, so that the list passed to the next sheet
        // holds no pointers to deleted panes.
        for (GelPane* pane : own)
            (void)m_panes.Remove(pane);
        return sheet.ClosePanes(own);
    }
    // Narrows m_panes to the panes that agreed, and Act works on that result. The object therefore
    // carries state from one pass to the next and serves a single ForEachSheet run.
    bool Check(Sheet& sheet) override
    {
        NDynamicArray<GelPane*> own;
        sheet.FilterOwnPanes(m_panes, own);
        if (own.GetCount() == 0)
            return true;
        NDynamicArray<GelPane*> agreed;
        if (!sheet.CanClose(m_panes, agreed))
            return false;
        (void)m_panes.CopyFrom(agreed);
        return true;
    }

private:
    NDynamicArray<GelPane*> m_panes;
};
} // namespace

// Does more than ask: the sheets are really closed here. False means that a sheet refused or
// failed to close, and in the second case others may already be gone.
bool SheetsManager::CanClose()
{
    return CloseAll();
}

bool SheetsManager::Close(const NDynamicArray<GelPane*>& panes)
{
    CloseSheetCB callback(panes);
    return CloseThrough(callback);
}

bool SheetsManager::CloseAll()
{
    CloseAllSheetsCB callback;
    return CloseThrough(callback);
}

// Runs the callback over the sheets and then sets the first shown cell again, also after a
// failure, since some sheets may have closed before it.
bool SheetsManager::CloseThrough(SheetCB& callback)
{
    NDynamicArray<NGridCell*> shown;
    m_sheetsGrid->GetShownCells(shown);
    const bool closed = ForEachSheet(callback);
    // The sheet shown before stays shown when it is left; else the first one.
    int first = 0;
    for (NGridCell* cell : shown)
    {
        // The remembered cells may be deleted by now, so they are only looked up by address. With
        // A, B, C open and B shown, closing A moves B from index 1 to 0, and 0 is shown; closing B
        // itself finds nothing and falls back to 0.
        const int index = m_sheetsGrid->IndexOf(cell);
        if (index >= 0)
        {
            first = index;
            break;
        }
    }
    m_sheetsGrid->SetFirstShown(first, false);
    return closed;
}

// Returns null when no sheet could be made or when the current sheet refuses to be left.
Sheet* SheetsManager::CreateSheet(const NBaseString& name, int kind)
{
    Sheet* sheet = NewSheetOfKind(this, name, kind);
    if (sheet == nullptr)
        return nullptr;
    if (NWorkspace* workspace = GetWorkspace())
        (void)workspace->Save();
    AddSheet(sheet);
    // The sheet is already in the grid at this point, so after a refusal it is closed again and
    // does not linger as a tab the caller knows nothing of.
    if (!SetCurrentSheet(sheet))
    {
        (void)sheet->Close();
        return nullptr;
    }
    return sheet;
}

// Only the current sheet is considered for reuse. A sheet in the background with the same base
// name and kind is not brought forward; a further one is created.
Sheet* SheetsManager::GetOrCreateSheet(const NBaseString& name, int kind)
{
    Sheet* current = GetCurrentSheet();
    if (current != nullptr && current->GetKind() == kind && current->GetBaseName().IsEqual(name))
        return current;
    return CreateSheet(name, kind);
}

void SheetsManager::GetCurrentSheetWindows(const NRuntimeInfo& info,
                                           NDynamicArray<QBaseWindow*>& out) const
{
    out.SetCount(0);
    if (Sheet* sheet = GetCurrentSheet())
        sheet->GetWindows().FindWindows(info, out);
}

// Goes from each MS-Run over its leaf to the project. Runs without a leaf or a project are
// skipped, and a project shared by several runs appears once.
void SheetsManager::GetProjectsOfSheet(Sheet& sheet, NDynamicArray<NProject*>& out) const
{
    out.SetCount(0);
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    for (Gel* gel : gels)
        if (NPopulationLeaf* leaf = gel->GetLeaf())
            if (NProject* project = leaf->GetProject())
                (void)out.AddUnique(project);
}

// A null project matches no sheet, because GetProjectsOfSheet never lists null.
void SheetsManager::GetSheetsShowingProject(const NProject* project,
                                            NDynamicArray<Sheet*>& out) const
{
    out.SetCount(0);
    NDynamicArray<Sheet*> sheets;
    GetSheets(sheets);
    NDynamicArray<NProject*> projects;
    for (Sheet* sheet : sheets)
    {
        GetProjectsOfSheet(*sheet, projects);
        // The const_cast only suits the element type of the array; the project is compared by
        // address and not changed.
        if (projects.IndexOf(const_cast<NProject*>(project)) >= 0)
            (void)out.Add(sheet);
    }
}
