#include "sheets/SheetsManager.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NModificationNotifier.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "sheets/GelStackPane.h"
#include "ui/DelayedCallback.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"

#include <algorithm>

namespace
{
SheetsManager* s_manager = nullptr;
SheetsManager::ImportMonitor* s_importMonitor = nullptr;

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

void SheetsManager::Init()
{
    m_sheetsGrid = new NGridPane(this, nullptr);
    m_sheetsGrid->SetGridSize(1, 1);
    m_sheetsGrid->SetSelectionRoot(true);
    m_sheetListener = std::make_unique<SheetListener>(*this, m_sheetsGrid->GetNotifier());
    MakeTarget();
    OnResized();
    s_manager = this;
    m_previousDiskWatch = MSDataAccess::InstallDiskWatch(&PostDiskWatch);
}

SheetsManager::~SheetsManager()
{
    (void)MSDataAccess::InstallDiskWatch(m_previousDiskWatch);
    if (s_manager == this)
        s_manager = nullptr;
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_sheetListener.reset();
    // The grid goes with the child views of the root pane, the sheets with it.
}

bool SheetsManager::HandleCommand(QMessage& message)
{
    return DoCommand(message);
}

void SheetsManager::OnResized()
{
    const QPoint size = GetSize();
    m_sheetsGrid->SetRect(QRect(0, 0, size.x - 1, size.y - 1));
}

void SheetsManager::Redraw(QDrawContext& context)
{
    QRootPane::Redraw(context);
    if (!m_commandBarsPending)
        return;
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

void SheetsManager::AddSheetCell(Sheet* sheet, NGridCell* cell)
{
    // Entries of cells that left the grid go; a new cell may reuse an old address.
    for (int i = m_sheetCells.GetCount() - 1; i >= 0; --i)
    {
        NGridCell* known = m_sheetCells[i].first;
        if (known == cell || m_sheetsGrid->IndexOf(known) < 0)
            m_sheetCells.RemoveAt(i);
    }
    (void)m_sheetCells.Add(std::make_pair(cell, sheet));
    m_sheetsGrid->AddCell(cell);
    m_sheetsGrid->RelayoutNow();
}

Sheet* SheetsManager::SheetOfCell(const NGridCell* cell) const
{
    for (int i = m_sheetCells.GetCount() - 1; i >= 0; --i)
        if (m_sheetCells[i].first == cell)
            return m_sheetCells[i].second;
    return nullptr;
}

void SheetsManager::GetSheets(NDynamicArray<Sheet*>& out) const
{
    out.SetCount(0);
    for (int i = 0; i < m_sheetsGrid->GetCount(); ++i)
        if (Sheet* sheet = SheetOfCell(m_sheetsGrid->GetCell(i)))
            (void)out.Add(sheet);
}

int SheetsManager::IndexOfSheet(const Sheet* sheet) const
{
    for (int i = m_sheetsGrid->GetCount() - 1; i >= 0; --i)
        if (sheet != nullptr && SheetOfCell(m_sheetsGrid->GetCell(i)) == sheet)
            return i;
    return -1;
}

Sheet* SheetsManager::FindSheetByName(const NBaseString& name) const
{
    for (int i = m_sheetsGrid->GetCount() - 1; i >= 0; --i)
    {
        const NGridCell* cell = m_sheetsGrid->GetCell(i);
        if (cell->GetTitle().Matches(name, false))
            return SheetOfCell(cell);
    }
    return nullptr;
}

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

bool SheetsManager::SetCurrentSheet(Sheet* sheet)
{
    if (sheet != nullptr && sheet != GetCurrentSheet())
    {
        const int index = IndexOfSheet(sheet);
        if (index < 0)
            return false;
        m_sheetsGrid->SetFirstShown(index, false);
        m_sheetsGrid->RelayoutNow();
    }
    // The tab bar comes with its own window.
    return true;
}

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

void SheetsManager::SelectSheetFromTab(Sheet* sheet)
{
    (void)SetCurrentSheet(sheet);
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

void SheetsManager::ApplyProfiles()
{
    if (m_showProfiles)
        PostMouseLocationUpdate();
}

void SheetsManager::ApplyRunLabels()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
        pane->UpdateTitle();
    RedrawCurrentSheet();
}

void SheetsManager::RequestCommandStateRefresh()
{
    if (m_commandBarsPending)
        return;
    m_commandBarsPending = true;
    QueueRedraw(this);
}

std::function<void()> SheetsManager::InstallCommandBarsRefresh(std::function<void()> refresh)
{
    return std::exchange(CommandBarsRefresh(), std::move(refresh));
}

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
    manager->ScheduleDiskWatch(kDiskCheckInterval);
}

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

void SheetsManager::GetAllStacks(NDynamicArray<GelStackPane*>& out) const
{
    out.SetCount(0);
    for (int i = 0; i < m_sheetsGrid->GetCount(); ++i)
        AddStacksOf(*m_sheetsGrid->GetCell(i), out);
}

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

void SheetsManager::GetAllGels(NDynamicArray<Gel*>& out) const
{
    out.SetCount(0);
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (GelPane* pane : panes)
        if (out.IndexOf(&pane->GetGel()) < 0)
            (void)out.Add(&pane->GetGel());
}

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
} // namespace

void SheetsManager::ReloadChangedRuns()
{
    NDynamicArray<Gel*> gels;
    GetAllGels(gels);
    NDynamicArray<Gel*> deleted;
    NDynamicArray<Gel*> modified;
    FindChangedRuns(gels, deleted, modified);
    if (deleted.GetCount() > 0)
        NoticeChangedRuns(deleted, " will be closed", "deleted");
    if (modified.GetCount() > 0)
        NoticeChangedRuns(modified, " will be reloaded", "modified");
}
