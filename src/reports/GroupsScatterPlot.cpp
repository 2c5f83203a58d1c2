/*
 * Plots the MS-Runs of a sheet against each other, one scatter plot per grid cell, with a table
 * that can be shown in a second row and a window that puts two such reports side by side. Rebuild
 * renews the sheet listeners, builds a ScatterDatas and passes it through the pane to the grid,
 * which owns it while the cells refer to it. Changes of mode, value source or reference go to
 * RequestRefresh, which empties the grid before it asks for the refresh. Page changes update the
 * table and the side-by-side layout without a rebuild. Reports and windows know each other by
 * plain pointers, which the destructors clear.
 */
#include "reports/GroupsScatterPlot.h"

#include "base/NStr.h"
#include "match/MatchGroups.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "reports/NScatterTable.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/ReportGroupModificationListener.h"
#include "reports/ReportModificationListener.h"
#include "reports/ScatterPlot.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/GroupDatas.h"
#include "statistics/ScatterData.h"
#include "statistics/ScatterDatas.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindowContainer.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <utility>

namespace
{
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kTextColor = 1;
constexpr int kTextBackground = 44;
// The index is the display mode: entry i belongs to command kFirstModeCommand + i. The toolbar
// loops and the range test in DoCommand count three modes, so a new entry means changing those as
// well.
constexpr const char* kModeNames[] = {"Values", "Log Ratios", "MA"};
} // namespace

// ---- ScatterGrid

const NRuntimeInfo ScatterGrid::s_runtimeInfo("ScatterGrid");

int ScatterGrid::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScatterGrid::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScatterGrid::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScatterGrid::ScatterGrid(NBaseView* parent, NGridPageControl* pageControl)
    : NGridPane(parent, pageControl)
{
    // The cell is larger than its plot by 4 in width and 34 in height, so a plot of 200 would give
    // a cell of 204 x 234.
    SetCellSize(QPoint(ScatterPlot::kSize + 4, ScatterPlot::kSize + 34), 0);
}

ScatterGrid::~ScatterGrid()
{
    // The cells' plots read the data: they go first.
    NGridPane::DeleteAllCells();
}

// Drops the data set along with the cells, in that order, since the cells refer to the data.
// Afterwards GetDatas has nothing to return until SetDatas is called again, so callers check for
// null.
void ScatterGrid::DeleteAllCells()
{
    NGridPane::DeleteAllCells();
    m_datas.reset();
}

// Takes ownership of the set and creates one cell per data cell. Null leaves the grid empty. The
// cells are built on *m_datas, so the move into the member has to come before the loop.
void ScatterGrid::SetDatas(std::unique_ptr<ScatterDatas> datas)
{
    DeleteAllCells();
    m_datas = std::move(datas);
    if (m_datas == nullptr)
        return;
    for (int i = 0; i < m_datas->GetCellCount(); ++i)
        AddCell(new ScatterCell(*m_datas, i));
}

// ---- GroupsScatterPane

const NRuntimeInfo GroupsScatterPane::s_runtimeInfo("GroupsScatterPane");

int GroupsScatterPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupsScatterPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupsScatterPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GroupsScatterPane::GroupsScatterPane(GroupsScatterPlot& report)
    : PaneWithGrid(report), m_report(report)
{
    SetGrid(new ScatterGrid(this, report.GetPageBrowser()));
}

ScatterGrid* GroupsScatterPane::GetScatterGrid() const
{
    return static_cast<ScatterGrid*>(GetGrid());
}

void GroupsScatterPane::SetData(std::unique_ptr<ScatterDatas> datas)
{
    // The table is cleared before SetDatas destroys the old data set. During construction of a
    // report there is no table yet, and this step is skipped.
    if (NScatterReport* table = m_report.GetScatterTable())
        static_cast<NScatterTable*>(table->GetTable())->ClearData();
    GetScatterGrid()->SetDatas(std::move(datas));
    SetSingleCell(true);
    Invalidate();
}

// The current plot is that of the first cell shown. Null means that the grid has no cells or that
// the cell has no plot, and callers have to expect both.
ScatterPlot* GroupsScatterPane::GetCurrentPlot() const
{
    ScatterGrid* grid = GetScatterGrid();
    if (grid == nullptr || grid->GetCount() == 0)
        return nullptr;
    // A negative first index is raised to 0, so a grid that has cells but reports none as shown
    // still yields its first one.
    const int shown = std::max(0, grid->GetFirstShown());
    auto* cell = static_cast<ScatterCell*>(grid->GetCell(shown));
    return cell != nullptr ? cell->GetPlot() : nullptr;
}

// An empty result means that there is something to draw, and Draw uses it as that signal. Without
// a plot the text is "Nothing to draw."; with an empty plot it names the X run and then the Y run,
// for instance 'A' and 'B' on lines of their own. A missing run appears as a pair of empty quotes.
NString GroupsScatterPane::GetEmptyText() const
{
    const ScatterPlot* plot = GetCurrentPlot();
    if (plot != nullptr && !plot->IsEmpty())
        return NString();
    NString text("Nothing to draw");
    if (plot == nullptr)
    {
        text.Append(NStr("."));
        return text;
    }
    const ScatterData& data = plot->GetData();
    text.Append(NStr(" between these MS-Runs:\n"));
    for (const Gel* gel : {data.GetXRun(), data.GetYRun()})
        text.Append(NStr("\n  '"), gel != nullptr ? gel->GetName() : NString(), NStr("'"));
    return text;
}

// The Up and Down keys are consumed here even when there is no plot to step through; other keys go
// to the base class.
bool GroupsScatterPane::OnKeyDown(int key)
{
    if (key != kKeyUp && key != kKeyDown)
        return PaneWithGrid::OnKeyDown(key);
    m_report.GoToSelection(key == kKeyUp);
    return true;
}

void GroupsScatterPane::Draw(QDrawContext& context, const QRect& rect)
{
    const NString empty = GetEmptyText();
    if (empty.GetLength() == 0)
    {
        PaneWithGrid::Draw(context, rect);
        return;
    }
    context.FillRectRGB(rect, GetBackgroundColor());
    context.DrawText(QPoint(10, 10), empty, kTextColor, kTextBackground, 0);
}

// ---- ScatterSplitterWindow

const NRuntimeInfo ScatterSplitterWindow::s_runtimeInfo("ScatterSplitterWindow");

int ScatterSplitterWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScatterSplitterWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScatterSplitterWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScatterSplitterWindow::ScatterSplitterWindow(const NBaseString& title, GroupsScatterPlot* report,
                                             NScatterReport* table, QWindowContainer* container)
    : SplitterWindow(title, report, table, false, GetSheetsManager(), container),
      m_report(report), m_table(table)
{
    // The report needs this pointer for its table command, its title updates and its way to the
    // outer window. The table row starts out hidden.
    report->SetSplitter(this);
    if (Splitter* splitter = GetSplitter())
        splitter->HideRow(1);
}

ScatterSplitterWindow::~ScatterSplitterWindow()
{
    // The report's pointer is cleared before the two windows are hidden, so nothing triggered by
    // hiding them can reach this half-destroyed window.
    m_report->SetSplitter(nullptr);
    m_report->Hide();
    m_table->Hide();
}

// The table is refreshed whenever it appears, because RefreshVisibleTable skips it while its row
// is hidden and its contents may be out of date by then.
void ScatterSplitterWindow::ToggleTable()
{
    Splitter* splitter = GetSplitter();
    m_tableShown = !m_tableShown;
    if (m_tableShown)
    {
        if (splitter != nullptr)
            splitter->ShowRow();
        m_table->RequestRefresh();
    }
    else if (splitter != nullptr)
        splitter->HideRow(1);
}

// ---- NormalisationSplitterWindow

const NRuntimeInfo NormalisationSplitterWindow::s_runtimeInfo("NormalisationSplitterWindow");

int NormalisationSplitterWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NormalisationSplitterWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NormalisationSplitterWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NormalisationSplitterWindow::NormalisationSplitterWindow(const NBaseString& title,
                                                         ScatterSplitterWindow* left,
                                                         ScatterSplitterWindow* right,
                                                         QWindowContainer* container)
    : SplitterWindow(title, left, right, true, GetSheetsManager(), container), m_left(left),
      m_right(right)
{
    // Both halves get to know this window, since their reports reach UpdatePanes through GetOuter.
    left->SetOuter(this);
    right->SetOuter(this);
    HideColumn(0);
    UpdatePanes();
}

NormalisationSplitterWindow::~NormalisationSplitterWindow()
{
    // The halves forget this window first, so a page change or rebuild during the teardown no
    // longer calls UpdatePanes on it.
    m_left->SetOuter(nullptr);
    m_right->SetOuter(nullptr);
    m_left->Hide();
    m_right->Hide();
}

// m_hidden holds the hidden column, or a negative value when both are shown. Going from 0 to 1
// calls ShowColumn, then HideColumn(1), and stores 1; asking for the column already hidden does
// nothing.
void NormalisationSplitterWindow::HideColumn(int column)
{
    if (m_hidden == column)
        return;
    Splitter* splitter = GetSplitter();
    // The splitter hides one column at most: the hidden one comes back first.
    if (m_hidden >= 0 && splitter != nullptr)
        splitter->ShowColumn();
    if (splitter != nullptr)
        splitter->HideColumn(column);
    m_hidden = column;
}

// Splits evenly on every call, even if both columns were showing already, so a divider position
// set by hand is lost when UpdatePanes comes through here.
void NormalisationSplitterWindow::ShowBothColumns()
{
    if (Splitter* splitter = GetSplitter())
    {
        if (m_hidden >= 0)
            splitter->ShowColumn();
        splitter->SplitEvenly();
    }
    m_hidden = -1;
}

// The X run of the left report's current plot decides: if its spots are normalized both columns
// are shown, otherwise the right one is hidden. A missing run or spots manager counts as not
// normalized. Without a current plot the layout stays as it is, which avoids a change while a
// refresh has emptied the grid.
void NormalisationSplitterWindow::UpdatePanes()
{
    const ScatterData* data = m_left->GetReport()->GetCurrentScatterData();
    if (data == nullptr)
        return;
    const Gel* gel = data->GetXRun();
    const SpotsManager* spots = gel != nullptr ? const_cast<Gel*>(gel)->GetSpotsManager() : nullptr;
    if (spots != nullptr && spots->IsNormalized())
        ShowBothColumns();
    else
        HideColumn(1);
}

void NormalisationSplitterWindow::SetSize(const QPoint& size)
{
    SplitterWindow::SetSize(size);
    // With a column hidden there is nothing to divide, so the even split is renewed just when both
    // are shown.
    if (m_hidden < 0)
        if (Splitter* splitter = GetSplitter())
            splitter->SplitEvenly();
}

// ---- GroupsScatterPlot

const NRuntimeInfo GroupsScatterPlot::s_runtimeInfo("GroupsScatterPlot");

int GroupsScatterPlot::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupsScatterPlot::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupsScatterPlot::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GroupsScatterPlot::ReferenceListener::ReferenceListener(Sheet& sheet, GroupsScatterPlot& report)
    : Listener(&sheet.GetNotifier(Sheet::kReferenceChannel)), m_report(report)
{
}

// Notifications of other kinds are ignored, as a refresh throws away all cells.
void GroupsScatterPlot::ReferenceListener::OnNotifyKind(int kind)
{
    if (kind == Sheet::kReferenceChannel)
        m_report.RequestRefresh();
}

GroupsScatterPlot::PageListener::PageListener(NGridPane& grid, GroupsScatterPlot& report)
    : Listener(&grid.GetNotifier()), m_report(report)
{
}

void GroupsScatterPlot::PageListener::OnNotifyKind(int /*kind*/)
{
    m_report.OnPageChanged();
}

GroupsScatterPlot::GroupsScatterPlot(Sheet* sheet, const NBaseString& title)
    : PlotReport(sheet, title, true, QWindowResource(kResourceId))
{
    m_pane = new GroupsScatterPane(*this);
    // The listener attaches to the pane's grid, so the pane has to be created first.
    m_pageListener = std::make_unique<PageListener>(*m_pane->GetGrid(), *this);
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        bar->SetButtonText(kCopyCommand, NStr("Copy Image to Clipboard"));
        bar->AddButtonToPopup(
            kSaveCommand,
            ToolBarButton(kCopyFormulaCommand, NStr("Copy Formula to Clipboard"), 315), false);
        bar->AddButton(ToolBarButton(kScatterTableCommand, NStr("Scatter Table"), 641), true);
        bar->AddSplitButton(ToolBarButton(kSettingsCommand, NStr("Settings"), 613), false);
        // Command numbers follow the mode index, which lets DoCommand get the mode back by
        // subtraction: "MA" is kFirstModeCommand + 2 and gives mode 2.
        for (int mode = 0; mode < 3; ++mode)
            bar->AddButtonToPopup(
                kSettingsCommand,
                ToolBarButton(kFirstModeCommand + mode, NStr(kModeNames[mode]), 0), false);
    }
    AddSelectionHistoryCommands(true);
    AddPageBrowserToToolBar();
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
    // The check marks can be set once the mode buttons exist; SetDisplayMode keeps them in step
    // afterwards.
    if (QToolBar* bar = GetReportToolBar())
        for (int mode = 0; mode < 3; ++mode)
            bar->SetButtonChecked(kFirstModeCommand + mode, mode == m_displayMode);
    RestorePlacement(QPoint(400, 400));
}

GroupsScatterPlot::~GroupsScatterPlot()
{
    // The table may outlive the report, so its source is cleared. The listeners follow, because
    // they hold references to this report and must not notify it once it is gone.
    if (m_table != nullptr)
        m_table->SetSource(nullptr);
    m_pageListener.reset();
    DeleteSheetListeners();
}

void GroupsScatterPlot::DeleteSheetListeners()
{
    m_groupListener.reset();
    m_gelListeners.clear();
    m_referenceListener.reset();
}

PaneWithGrid* GroupsScatterPlot::GetPane() const
{
    return m_pane;
}

// Handles the table, formula and three mode commands and leaves the rest to the base class. When
// WarnIfEmpty answers true the command counts as handled, so an empty report cannot change its
// mode here.
bool GroupsScatterPlot::DoCommand(QMessage& message)
{
    const int number = message.number;
    const bool own = number == kScatterTableCommand || number == kCopyFormulaCommand ||
                     (number >= kFirstModeCommand && number < kFirstModeCommand + 3);
    if (!own)
        return PlotReport::DoCommand(message);
    if (WarnIfEmpty())
        return true;
    if (number == kScatterTableCommand)
    {
        // Inside a splitter window the table already exists and its row is toggled. A report
        // standing alone opens a table and links it to itself.
        if (m_splitter != nullptr)
            m_splitter->ToggleTable();
        else if (NScatterReport* table = OpenScatterTable())
            SetScatterTable(table);
    }
    else if (number == kCopyFormulaCommand)
    {
        const NString text = GetFormulaText();
        // An empty formula leaves the clipboard as it was.
        if (text.GetLength() != 0)
            (void)PutTextOnClipboard(text);
    }
    else
        SetDisplayMode(number - kFirstModeCommand);
    return true;
}

NString GroupsScatterPlot::GetFormulaText()
{
    NString text;
    if (const ScatterData* data = GetCurrentScatterData())
        data->AppendFormula(true, true, false, text);
    return text;
}

// Replaces the contents of out, going through the cells from last to first. With selectedOnly,
// cells that are not visible are skipped and the selected points are taken; without it every cell
// with a plot takes part and the flag passed to GetSelectedKeys is reversed.
void GroupsScatterPlot::GetReportObjects(bool selectedOnly, GelObjects& out)
{
    out.RemoveAll();
    ScatterGrid* grid = m_pane->GetScatterGrid();
    for (int i = grid->GetCount() - 1; i >= 0; --i)
    {
        auto* cell = static_cast<ScatterCell*>(grid->GetCell(i));
        ScatterPlot* plot = cell->GetPlot();
        if (plot == nullptr || (selectedOnly && !cell->IsVisible()))
            continue;
        NDynamicArray<int> keys;
        plot->GetPoints().GetSelectedKeys(keys, !selectedOnly);
        plot->AppendPointObjects(keys, out);
    }
}

// Adds up the point counts of all data cells, on every page: cells with 120 and 80 points give
// 200. The result is 0 while a refresh has removed the data set.
int GroupsScatterPlot::GetItemCount()
{
    const ScatterDatas* datas = m_pane->GetScatterGrid()->GetDatas();
    int count = 0;
    for (int i = 0; datas != nullptr && i < datas->GetCellCount(); ++i)
        count += datas->GetCell(i).GetCount();
    return count;
}

// Empties the table and grid at once, so that outdated points are not shown while the refresh is
// pending. If one is queued already, that work is done and further calls return immediately, which
// makes bursts of notifications cheap.
void GroupsScatterPlot::RequestRefresh()
{
    if (IsRefreshQueued())
        return;
    if (m_table != nullptr)
        static_cast<NScatterTable*>(m_table->GetTable())->ClearData();
    m_pane->GetScatterGrid()->DeleteAllCells();
    PlotReport::RequestRefresh();
}

// Answers true even if out ends up empty; a negative key means that no point is current.
bool GroupsScatterPlot::GetCurrentObjects(GelObjects& out)
{
    out.RemoveAll();
    if (ScatterPlot* plot = m_pane->GetCurrentPlot())
    {
        const int current = plot->GetPoints().GetCurrentKey();
        if (current >= 0)
            plot->GetData().SelectObjects({current}, out);
    }
    return true;
}

// The old listeners go first, even if there turns out to be no sheet or match set to listen to; in
// that case the grid is left as it is.
void GroupsScatterPlot::Rebuild()
{
    DeleteSheetListeners();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr || sheet->GetMatchSet() == nullptr)
        return;
    m_groupListener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, false);
    m_referenceListener = std::make_unique<ReferenceListener>(*sheet, *this);
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    // One listener per gel that has a spots manager, so a change to the spots of a single run
    // refreshes the report.
    for (Gel* gel : gels)
        if (SpotsManager* spots = gel->GetSpotsManager())
            m_gelListeners.push_back(
                std::make_unique<ReportModificationListener<SpotsManager>>(*spots, *this));
    auto datas = std::make_unique<ScatterDatas>();
    // Source and mode are set before Build, which is where the values are worked out for the
    // cells.
    datas->SetValueSource(m_valueSource);
    datas->SetDisplayMode(m_displayMode);
    datas->Build(sheet);
    m_pane->SetData(std::move(datas));
    ApplyBackgroundToCells();
    // The table and the outer window read the current plot, so they are updated after the pane has
    // the new data.
    RefreshVisibleTable();
    if (m_splitter != nullptr && m_splitter->GetOuter() != nullptr)
        m_splitter->GetOuter()->UpdatePanes();
}

// The splitter window copies the title after the base class has updated it.
void GroupsScatterPlot::UpdateTitle(bool updating)
{
    PlotReport::UpdateTitle(updating);
    if (m_splitter != nullptr)
    {
        NString title;
        GetTitle(title);
        m_splitter->SetTitle(title);
    }
}

void GroupsScatterPlot::GoToSelection(bool previous)
{
    // "Previous" (Up) moves on to the next higher point index, as the selection lists its
    // points from the highest index down.
    if (ScatterPlot* plot = m_pane->GetCurrentPlot())
    {
        plot->GetPoints().Step(previous);
        plot->Invalidate();
    }
}

void GroupsScatterPlot::SetDisplayMode(int mode)
{
    if (QToolBar* bar = GetReportToolBar())
        for (int i = 0; i < 3; ++i)
            bar->SetButtonChecked(kFirstModeCommand + i, i == mode);
    // The mode is stored before the refresh because Rebuild copies it from the member. A refresh
    // that is already queued therefore picks up the new mode too.
    m_displayMode = mode;
    RequestRefresh();
}

void GroupsScatterPlot::SetValueSource(int source)
{
    m_valueSource = source;
    RequestRefresh();
}

// Links in both directions: the report keeps the table, and the table gets the report as its
// source. Null drops the report's link and leaves the previous table's source unchanged.
void GroupsScatterPlot::SetScatterTable(NScatterReport* table)
{
    m_table = table;
    if (table != nullptr)
        table->SetSource(this);
}

ScatterData* GroupsScatterPlot::GetCurrentScatterData()
{
    ScatterPlot* plot = m_pane->GetCurrentPlot();
    return plot != nullptr ? &plot->GetData() : nullptr;
}

void GroupsScatterPlot::RebuildScatterData()
{
    Rebuild();
}

// Without an analysis, for example while the grid is empty, the caller gets kind 3 and an empty
// name.
void GroupsScatterPlot::GetValueKind(int& kind, NString& text)
{
    kind = 3;
    text = NString();
    const ScatterDatas* datas = m_pane->GetScatterGrid()->GetDatas();
    if (const GroupDatas* analysis = datas != nullptr ? datas->GetAnalysis() : nullptr)
    {
        kind = analysis->GetManager().GetValueKind().kind;
        text = analysis->GetManager().GetValueName();
    }
}

// Does nothing for a table that cannot be seen: closed, minimized or in a hidden splitter row.
// ToggleTable makes up for the last case when it shows the row.
void GroupsScatterPlot::RefreshVisibleTable()
{
    if (m_table == nullptr || !m_table->IsVisible() || m_table->IsMinimized())
        return;
    if (m_splitter != nullptr && !m_splitter->IsTableShown())
        return;
    m_table->RequestRefresh();
}

// Another page means another current plot, so the column layout and the table, which depend on it,
// are brought up to date without building new data.
void GroupsScatterPlot::OnPageChanged()
{
    if (m_splitter != nullptr && m_splitter->GetOuter() != nullptr)
        m_splitter->GetOuter()->UpdatePanes();
    RefreshVisibleTable();
}

// Reuses the first such window of the current sheet and creates one if there is none. Null is
// returned when no sheet is current.
NormalisationSplitterWindow* OpenScatterPlots()
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return nullptr;
    NDynamicArray<QBaseWindow*> found;
    sheet->GetWindows().FindWindows(NormalisationSplitterWindow::s_runtimeInfo, found);
    NormalisationSplitterWindow* window =
        found.GetCount() > 0 ? static_cast<NormalisationSplitterWindow*>(found[0])
                             : CreateNormalisationSplitterWindow(sheet);
    QDockingManager::GetDockingManager().DockWindow(*window, true, false);
    window->Show();
    return window;
}

NormalisationSplitterWindow* CreateNormalisationSplitterWindow(Sheet* sheet)
{
    ScatterSplitterWindow* left = CreateScatterSplitterWindow(sheet);
    ScatterSplitterWindow* right = CreateScatterSplitterWindow(sheet);
    // The two reports differ in their value source: the right one uses 1 and the left one keeps
    // its initial setting.
    right->GetReport()->SetValueSource(1);
    // Each page browser is also given the other report's grid, so that both sides can page
    // together and show the same pair of runs.
    if (PagesCtrlContainer* browser = left->GetReport()->GetPageBrowser())
        browser->LinkGrid(right->GetReport()->GetPane()->GetGrid());
    if (PagesCtrlContainer* browser = right->GetReport()->GetPageBrowser())
        browser->LinkGrid(left->GetReport()->GetPane()->GetGrid());
    return new NormalisationSplitterWindow(left->GetReport()->GetReportName(), left, right,
                                           sheet != nullptr ? &sheet->GetWindows() : nullptr);
}

ScatterSplitterWindow* CreateScatterSplitterWindow(Sheet* sheet)
{
    GroupsScatterPlot* report = CreateScatterPlot(sheet);
    NScatterReport* table = CreateScatterTable(sheet);
    // The table is linked before the splitter window takes both over, so it has a source by the
    // time ToggleTable first refreshes it.
    report->SetScatterTable(table);
    NString title;
    report->GetTitle(title);
    return new ScatterSplitterWindow(title, report, table,
                                     sheet != nullptr ? &sheet->GetWindows() : nullptr);
}

GroupsScatterPlot* CreateScatterPlot(Sheet* sheet)
{
    auto* report = new GroupsScatterPlot(sheet, NStr(GroupsScatterPlot::kTitle));
    // The report starts with a data set that has not been built from the sheet; the first Rebuild
    // replaces it.
    report->GetScatterPane().SetData(std::make_unique<ScatterDatas>());
    return report;
}
