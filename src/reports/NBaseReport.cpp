/*
 * Runs the life of a report window: it joins the sheet's window container, queues and performs
 * refreshes, handles its commands and exchanges selections with the sheet. A change ends in
 * RequestRefresh, which marks the report dirty while its sheet is behind and otherwise schedules a
 * single RefreshOnIdle. That calls the concrete report's Rebuild and then applies the sheet's
 * selection and current objects to the new contents. The flags m_refreshQueued, m_dirty and
 * m_suspended carry the state between these steps. The empty virtual methods are hooks for
 * concrete reports.
 */
#include "reports/NBaseReport.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "msrun/GelObjects.h"
#include "reports/ReportSettings.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "command/NCommandManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/QWindowPeer.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NBaseReport::s_runtimeInfo("NBaseReport");

int NBaseReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NBaseReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NBaseReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// A new report starts suspended and dirty: nothing is sent to the sheet until synchronisation is
// resumed, and a first change of visibility asks for a refresh even if nothing else has.
NBaseReport::NBaseReport(Sheet* sheet, const QWindowResource& resource, const NBaseString& title)
    : QWindow(resource, GetSheetsManager(), sheet != nullptr ? &sheet->GetWindows() : nullptr,
              true),
      m_reportName(title)
{
    SetTitle(title);
    SetMessageText(NString());
}

NBaseReport::~NBaseReport()
{
    // A callback still queued would run with a pointer to the deleted report.
    QDelayedCallbackManager::Get().RemoveAll(this);
    // The sheet may be deleting its windows: it drops its own callbacks once they are gone.
    if (Sheet* sheet = GetSheet())
        sheet->RequestCurrentObjectsFromReports();
}

bool NBaseReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NBaseReport::HandleCommand(QMessage& message)
{
    // Save, print and copy count as handled even when they return false, so the message goes no
    // further.
    switch (message.number)
    {
    case kSaveCommand:
        (void)Save(true);
        return true;
    case kPrintCommand:
        (void)Print();
        return true;
    case kCopyCommand:
        (void)Copy();
        return true;
    case kStatisticsCommand:
        if (GetAnalysisKind() < 0)
            return QWindow::DoCommand(message);
        (void)RunStatisticsSettings(*this, true);
        return true;
    case kPreviousSelectionCommand:
        GoToSelection(true);
        return true;
    case kNextSelectionCommand:
        GoToSelection(false);
        return true;
    case kActivateSynchronizationCommand:
        SetSynchronizationSuspended(false);
        return true;
    case kSuspendSynchronizationCommand:
        SetSynchronizationSuspended(true);
        return true;
    default:
        return QWindow::DoCommand(message);
    }
}

void NBaseReport::OnVisibilityChanged()
{
    RefreshIfDirty();
}

void NBaseReport::OnFocusChanged(bool)
{
    if (m_showsCurrentObjects)
        PaintNow();
}

void NBaseReport::PaintNow()
{
    if (GetPeer() != nullptr)
        GetPeer()->Redraw();
}

Sheet* NBaseReport::GetSheet() const
{
    return Sheet::FromContainer(GetContainer());
}

// Null both for a free report and for one whose sheet is behind; RequestRefresh needs GetSheet as
// well to tell them apart.
Sheet* NBaseReport::GetSheetInFront() const
{
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return nullptr;
    // A sheet without a manager is its own current sheet.
    SheetsManager* manager = sheet->GetManager();
    return manager == nullptr || manager->GetCurrentSheet() == sheet ? sheet : nullptr;
}

void NBaseReport::GetReportObjects(bool selectedOnly, GelObjects& out)
{
    NDynamicArray<int> items;
    GetItems(selectedOnly, items);
    out.RemoveAll();
    GetObjectsOfItems(items, out);
}

void NBaseReport::SelectItems(const NDynamicArray<int>&) {}

bool NBaseReport::FollowSheetSelection(GelObjects&)
{
    return false;
}

void NBaseReport::FocusItems(const NDynamicArray<int>&) {}

bool NBaseReport::FollowCurrentObjects(GelObjects&)
{
    return false;
}

bool NBaseReport::Save(bool)
{
    return false;
}

bool NBaseReport::Print()
{
    return false;
}

bool NBaseReport::Copy()
{
    return false;
}

int NBaseReport::GetAnalysisKind() const
{
    return -1;
}

void NBaseReport::GetStatisticSettings(StatisticSettings&) {}

void NBaseReport::SetStatisticSettings(const StatisticSettings&) {}

// Collapses a burst into one rebuild: of three calls in a row the first schedules RefreshOnIdle
// and the other two find the flag set.
void NBaseReport::RequestRefresh()
{
    // A free report has no sheet to wait for.
    if (GetSheet() != nullptr && GetSheetInFront() == nullptr)
    {
        // RefreshIfDirty repeats the request later, when the window's visibility changes.
        m_dirty = true;
        return;
    }
    if (!m_refreshQueued)
    {
        QDelayedCallbackManager::Get().Schedule(0, &RefreshOnIdle, this);
        // Set before the title and body are touched, so a request raised meanwhile schedules
        // nothing more.
        m_refreshQueued = true;
        UpdateTitle(true);
        ShowUpdating();
    }
    m_dirty = false;
}

// The flag is lowered first because it is still set during a refresh, and RequestRefresh would
// then schedule nothing.
void NBaseReport::RequeueRefresh()
{
    m_refreshQueued = false;
    RequestRefresh();
}

bool NBaseReport::GetCurrentObjects(GelObjects&)
{
    return false;
}

void NBaseReport::Rebuild() {}

void NBaseReport::ShowUpdating() {}

void NBaseReport::UpdateTitle(bool updating)
{
    // Built from the stored name each time, so the suffix does not pile up over repeated requests.
    NString title(m_reportName);
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

void NBaseReport::GoToSelection(bool) {}

void NBaseReport::GetObjectsOfItems(const NDynamicArray<int>&, GelObjects&) {}

void NBaseReport::GetItems(bool, NDynamicArray<int>& out)
{
    out.SetCount(0);
}

void NBaseReport::ShowSelection(bool) {}

// The data must have been passed as an NBaseReport pointer: the class has two bases, so a
// SheetReport pointer turned into void could point elsewhere in the object.
void NBaseReport::RefreshOnIdle(void* data)
{
    auto* report = static_cast<NBaseReport*>(data);
    const QBusyState busy;
    // A rebuild that throws leaves the report free to be refreshed again.
    struct Unqueue
    {
        NBaseReport& report;
        ~Unqueue() { report.m_refreshQueued = false; }
    };
    {
        // The block ends before the selection is applied, since both Apply methods return at once
        // while the flag is set. Until then a plain RequestRefresh from within Rebuild schedules
        // nothing.
        const Unqueue unqueue{*report};
        report->ShowUpdating();
        report->Rebuild();
    }
    report->ApplySheetSelection();
    report->ApplySheetCurrentObjects();
    report->UpdateTitle(false);
}

void NBaseReport::SetSynchronizationSuspended(bool suspended)
{
    m_suspended = suspended;
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->ShowButton(
            suspended ? kSuspendSynchronizationCommand : kActivateSynchronizationCommand, false);
        bar->ShowButton(
            suspended ? kActivateSynchronizationCommand : kSuspendSynchronizationCommand, true);
    }
    // The refresh ends by applying the sheet's selection, so what was chosen in the meantime is
    // offered to the report.
    if (!suspended)
        RequestRefresh();
}

bool NBaseReport::WarnIfEmpty()
{
    // A script runs its commands without idle time: a report it opened has not refreshed yet.
    if (m_refreshQueued && NCommandManager::Instance().IsScriptRunning())
    {
        // Removed first, or the queued callback would rebuild the report a second time at idle.
        QDelayedCallbackManager::Get().Remove(&RefreshOnIdle, this);
        RefreshOnIdle(this);
    }
    if (!IsEmpty())
        return false;
    NString title;
    GetTitle(title);
    ShowMessage(this, NMessageKind::Information, title, NStr("No action can be performed"),
                NStr("The report is empty."), -1);
    return true;
}

void NBaseReport::SynchronizeSheetSelection()
{
    if (m_suspended || GetSheetInFront() == nullptr)
        return;
    GelObjects objects;
    GetReportObjects(true, objects);
    objects.Synchronize(ShowsObjectsInPanes());
    SynchronizeSheetCurrentObjects();
}

void NBaseReport::SynchronizeSheetCurrentObjects()
{
    Sheet* sheet = GetSheetInFront();
    if (m_suspended || sheet == nullptr)
        return;
    GelObjects objects;
    // On false the sheet keeps the current objects it had.
    if (GetCurrentObjects(objects))
        sheet->UpdateCurrentObjects(objects);
}

void NBaseReport::SynchronizeSheetSelectionCB(void* report)
{
    static_cast<NBaseReport*>(report)->SynchronizeSheetSelection();
}

void NBaseReport::ApplySheetSelection()
{
    Sheet* sheet = GetSheetInFront();
    // A queued refresh applies the selection itself once the contents are new; doing it now would
    // act on items about to be replaced.
    if (m_refreshQueued || sheet == nullptr)
        return;
    const QBusyState busy;
    GelObjects objects;
    sheet->GetImageSelection(objects);
    (void)FollowSheetSelection(objects);
}

void NBaseReport::ApplySheetCurrentObjects()
{
    Sheet* sheet = GetSheetInFront();
    if (m_refreshQueued || sheet == nullptr)
        return;
    const QBusyState busy;
    GelObjects objects;
    objects.AddCurrentObjectsOfSheet(*sheet);
    (void)FollowCurrentObjects(objects);
}

void NBaseReport::RefreshIfDirty()
{
    if (m_dirty)
        RequestRefresh();
}

void NBaseReport::AddSynchronizationCommands()
{
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddButton(
            ToolBarButton(kActivateSynchronizationCommand, NStr("Activate Synchronization"), 498),
            false);
        bar->AddButton(
            ToolBarButton(kSuspendSynchronizationCommand, NStr("Suspend Synchronization"), 499),
            false);
    }
    // Comes after the buttons are added, so that it can hide one of them; it also requests a
    // refresh, even without a toolbar.
    SetSynchronizationSuspended(false);
}

void NBaseReport::AddSelectionHistoryCommands(bool startGroup)
{
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddButton(ToolBarButton(kPreviousSelectionCommand, NStr("Previous Selection"), 611),
                       startGroup);
        bar->AddButton(ToolBarButton(kNextSelectionCommand, NStr("Next Selection"), 612), false);
    }
}

QToolBar* NBaseReport::GetReportToolBar() const
{
    return dynamic_cast<QToolBar*>(GetToolBar());
}

// The base class is given the channel to listen on; the report is held by reference and must
// outlive the listener.
NBaseReport::OpenClosePaneListener::OpenClosePaneListener(Sheet& sheet, NBaseReport& report)
    : Listener(&sheet.GetNotifier(Sheet::kPanesChannel)), m_sheet(sheet), m_report(report)
{
}

void NBaseReport::OpenClosePaneListener::OnNotifyKind(int kind)
{
    if (kind == Sheet::kPanesChannel)
        m_report.RequestRefresh();
}
