/*
 * Shows the values of each match as a page of bar plots, with a tool bar for the displayed value,
 * sorting and gradations and an optional table that names the lettered bars. Rebuild computes a
 * ClassDatas from the sheet and the report's statistic settings, and SetData hands it to the
 * pane's grid, from which the label table, item lookup and selection read it back. The grid also
 * holds the current display mode; the tool bar only mirrors it, so a mode change goes through
 * SetDisplayMode or SetValueKind, which update both. Mode changes can be recorded as a command,
 * and SetHistogramDisplayModeFromScript applies them again. RequestRefresh drops the cells,
 * ShowUpdating marks the pane, and Rebuild clears that mark and fills the grid again.
 */
#include "reports/HistogramsReport.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "command/BaseWindowParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "prefs/NUserPreferences.h"
#include "reports/GroupHistoGrid.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/NGroupReport.h"
#include "reports/NTableReport.h"
#include "reports/OpenTableReport.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/ReportGroupModificationListener.h"
#include "reports/ReportSettings.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/ClassDatas.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/GroupDatas.h"
#include "statistics/GroupHistoData.h"
#include "statistics/StatisticTexts.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <vector>

namespace
{
ToolBarButton Button(int number, const char* text, int image)
{
    return ToolBarButton(number, NStr(text), image);
}

// The cast is unchecked, so index must name an entry that is itself a list. In
// HistogramDisplayParam these are entry 0 (the window) and entry 1 (the displayed value).
NParameterList& ListAt(NParameterList& list, int index)
{
    return static_cast<NParameterList&>(*list.GetAt(index));
}
} // namespace

// HistogramDisplayParam

HistogramDisplayParam::HistogramDisplayParam()
{
    // The order of these calls fixes the positions used by RecordDisplayMode and
    // SetHistogramDisplayModeFromScript: 0 window, 1 displayed value, 2 sorted, 3 adaptive. A new
    // entry in between would shift what both of them read and write.
    AddDef(BaseWindowParam::CreateScript);
    AddDef(
        [] {
            return std::unique_ptr<NParameter::Def>(
                std::make_unique<StatisticNormalizationParam>());
        });
    AddInt(NStr("Is Sorted"), 0, 0, 1);
    AddInt(NStr("Use Adaptive Gradations"), 0, 0, 1);
}

const HistogramDisplayParam& HistogramDisplayParam::Instance()
{
    // Built on the first call and shared from then on; callers take their own parameter list from
    // it with NewList.
    static const HistogramDisplayParam instance;
    return instance;
}

// HistogramsReport

const NRuntimeInfo HistogramsReport::s_runtimeInfo("HistogramsReport");

int HistogramsReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* HistogramsReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& HistogramsReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Returned by reference so that DoCommand can write it and Create can read it. Both report kinds
// share the one value, and changing it leaves open reports as they are.
bool& HistogramsReport::SortedDefault()
{
    static bool sorted = false;
    return sorted;
}

bool& HistogramsReport::AdaptiveDefault()
{
    static bool adaptive = true;
    return adaptive;
}

HistogramsReport::HistogramsReport(Sheet* sheet, const NBaseString& title, bool msRunKind)
    : PlotReport(sheet, title, true, QWindowResource(kResourceId)), m_msRunKind(msRunKind)
{
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        if (const StatisticsPreferencesForType* kind =
                preferences->GetStatisticsForType(msRunKind ? 0 : 1))
            if (const StatisticSettings* current = kind->Get(NStr(NTableReport::kCurrentTemplate)))
                m_settings = *current;
    // Runs after the settings are loaded, because the title's suffix is made from m_settings.
    UpdateTitle(false);
    m_pane = new GroupHistogramsPane(*this, GetPageBrowser(), msRunKind);
    BuildToolBar();
    if (FindControl(kLabelTableId) != nullptr)
    {
        // The table exists only if the window's resource has the control, so m_labelTable can stay
        // null and its users test for that. It ends in state 1, the hidden one; ShowLabels uses
        // state 0 to show it.
        m_labelTable = new QTableControl(this, kLabelTableId, true);
        m_labelTable->SetState(0);
        m_labelTable->SetState(1);
    }
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
    SetSize(QPoint(300, 600));
}

HistogramsReport::~HistogramsReport()
{
    // Ends the listening while the report's other members still exist, so no notification can
    // reach a half-destroyed report.
    m_listener.reset();
}

void HistogramsReport::BuildToolBar()
{
    QToolBar* bar = GetReportToolBar();
    if (bar == nullptr)
        return;
    AddSynchronizationCommands();
    bar->AddStandardButtons(false, true, false, true);
    AddSelectionHistoryCommands(true);
    bar->AddButton(Button(kStatisticsCommand, "Statistics...", 618), true);
    // The split button has to exist before the popup entries below, which are attached to it by
    // its command number.
    bar->AddSplitButton(Button(kSettingsCommand, "Settings", 613), false);
    bar->AddButtonToPopup(kSettingsCommand, Button(kSortedCommand, "Sorted Values", 0), false);
    bar->AddButtonToPopup(kSettingsCommand, Button(kAdaptiveCommand, "Adaptive Gradations", 0),
                          false);
    bar->AddButtonToPopup(kSettingsCommand, Button(kShowLabelsCommand, "Show Labels", 0), false);
    bar->SetButtonChecked(kShowLabelsCommand, false);
    if (m_msRunKind)
        SetGroupValueTypeChoice(*bar, kDisplayedValueCommand, false);
    else
        SetClassValueTypeChoice(*bar, kDisplayedValueCommand, false);
    AddPageBrowserToToolBar();
}

PaneWithGrid* HistogramsReport::GetPane() const
{
    return m_pane;
}

// The report starts with an empty ClassDatas and computes nothing here; the values come with
// Rebuild. A displayed value given by a running script wins, otherwise 0 is used and recorded.
HistogramsReport* HistogramsReport::Create(Sheet* sheet, bool msRunKind)
{
    // The cast gives both branches one type; pointers to two sibling classes have no common type
    // of their own.
    HistogramsReport* report =
        msRunKind ? static_cast<HistogramsReport*>(new GroupHistogramsReport(sheet))
                  : new ClassHistogramsReport(sheet);
    report->SetData(std::make_unique<ClassDatas>());
    int kind = 0;
    if (!GetScriptDisplayedValue(kind))
    {
        kind = 0;
        RecordDisplayedValue(kind);
    }
    // Recorded by the opening command, after the opening that makes the window.
    report->SetDisplayMode(kind, SortedDefault(), AdaptiveDefault(), false);
    return report;
}

HistogramsReport* HistogramsReport::Open(bool msRunKind)
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return nullptr;
    // The lambdas capture nothing, so each one fixes its kind as a constant. The runtime info
    // keeps the two kinds apart, so an open class report is not reused for an MS-Run request.
    NBaseReport* report =
        msRunKind ? OpenReportInSheet(sheet, GroupHistogramsReport::s_runtimeInfo,
                                      [](Sheet* s) -> NBaseReport* { return Create(s, true); })
                  : OpenReportInSheet(sheet, ClassHistogramsReport::s_runtimeInfo,
                                      [](Sheet* s) -> NBaseReport* { return Create(s, false); });
    return static_cast<HistogramsReport*>(report);
}

// Reads the list's text, not the grid, and parses it with the names of the report's own kind. This
// is how DoCommand learns what the user has just picked.
int HistogramsReport::GetChosenValueKind() const
{
    const NString text = GetChoiceText(GetReportToolBar(), kDisplayedValueCommand);
    return m_msRunKind ? ParseGroupValueType(text) : ParseClassValueType(text);
}

void HistogramsReport::ShowValueKind(int kind)
{
    if (QToolBar* bar = GetReportToolBar())
        (void)SelectNamedChoice(*bar, kDisplayedValueCommand,
                                m_msRunKind ? GetGroupValueTypeName(kind)
                                            : GetClassValueTypeName(kind));
}

bool HistogramsReport::DoCommand(QMessage& message)
{
    GroupHistoGrid& grid = m_pane->GetHistoGrid();
    switch (message.number)
    {
    case kStatisticsCommand:
        (void)RunStatisticsSettings(*this, true);
        return true;
    case kDisplayedValueCommand:
    {
        // A choice from the list is recorded as a displayed value command of its own, hence
        // SetValueKind, which records nothing, and not SetDisplayMode.
        const int kind = GetChosenValueKind();
        SetValueKind(kind);
        RecordSetDisplayedValue(*this, kind);
        FillLabelTable();
        return true;
    }
    case kSortedCommand:
    {
        // The toggle starts from the grid's state, not the button's, and passes the other two
        // parts of the mode on unchanged. The new value also becomes the default for reports
        // opened later, and SetDisplayMode records it.
        const bool sorted = !grid.IsSorted();
        SortedDefault() = sorted;
        SetDisplayMode(grid.GetValueKind(), sorted, grid.IsAdaptive());
        return true;
    }
    case kAdaptiveCommand:
    {
        const bool adaptive = !grid.IsAdaptive();
        AdaptiveDefault() = adaptive;
        SetDisplayMode(grid.GetValueKind(), grid.IsSorted(), adaptive);
        return true;
    }
    case kShowLabelsCommand:
        ShowLabels(!m_showLabels);
        return true;
    default:
        return PlotReport::DoCommand(message);
    }
}

void HistogramsReport::UpdateCommand(QMenuBar& menuBar)
{
    PlotReport::UpdateCommand(menuBar);
}

void HistogramsReport::SetData(std::unique_ptr<ClassDatas> data)
{
    // The grid must have the new data first, since FillLabelTable reads it from there.
    m_pane->SetData(std::move(data));
    FillLabelTable();
}

// Also brings the buttons in line when the mode comes from Create or a script, where nobody
// clicked them.
void HistogramsReport::SetDisplayMode(int kind, bool sorted, bool adaptive, bool record)
{
    ShowValueKind(kind);
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->SetButtonChecked(kSortedCommand, sorted);
        bar->SetButtonChecked(kAdaptiveCommand, adaptive);
    }
    m_pane->GetHistoGrid().SetDisplayMode(kind, sorted, adaptive);
    if (record)
        RecordDisplayMode(kind, sorted, adaptive);
}

void HistogramsReport::RecordCurrentDisplayMode()
{
    const GroupHistoGrid& grid = m_pane->GetHistoGrid();
    RecordDisplayMode(grid.GetValueKind(), grid.IsSorted(), grid.IsAdaptive());
}

void HistogramsReport::RecordDisplayMode(int kind, bool sorted, bool adaptive)
{
    NCommandManager& manager = NCommandManager::Instance();
    NCmd* command = manager.FindCommand(kSetHistogramDisplayModeCommand);
    if (command == nullptr)
        return;
    // Has to live until the end of the function, so that the recording below falls within its
    // scope.
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> parameters = HistogramDisplayParam::Instance().NewList();
    StoreWindowInParameters(*this, ListAt(*parameters, 0));
    // Entry 1 is a list whose first element holds the kind, while entries 2 and 3 are plain
    // integers holding 0 or 1. The script side unpacks them in the same way.
    ListAt(*parameters, 1).GetAt(0)->SetInt(kind);
    parameters->GetAt(2)->SetInt(sorted ? 1 : 0);
    parameters->GetAt(3)->SetInt(adaptive ? 1 : 0);
    manager.RecordParameters(*parameters);
    (void)EmptyUndo::Create(command);
}

// Leaves recording to the caller, unlike SetDisplayMode with its default argument.
void HistogramsReport::SetValueKind(int kind)
{
    ShowValueKind(kind);
    m_pane->GetHistoGrid().SetValueKind(kind);
}

QRect HistogramsReport::GetSplitArea() const
{
    // The pane's rectangle alone while the labels are hidden; with the split, the table's height
    // is added back to give the whole area that PlaceSplit divided.
    QRect area = m_pane->GetPaneRect();
    if (m_split && m_labelTable != nullptr && m_labelTable->IsVisible())
        area.bottom += m_labelTable->GetSize().y;
    return area;
}

void HistogramsReport::PlaceSplit(const QRect& area)
{
    // Rectangles include their last row, hence the + 1 here and the - 1 below. For top 0 and
    // bottom 499 the height is 500 and plots is 400: the pane takes rows 0 to 399 and the table
    // 400 to 499. The division rounds down, so a leftover row goes to the table: a height of 303
    // gives 242 and 61.
    const int height = area.bottom - area.top + 1;
    const int plots = height * kPlotsPercent / 100;
    m_pane->PlacePane(QRect(area.left, area.top, area.right, area.top + plots - 1));
    if (m_labelTable != nullptr)
        m_labelTable->SetRect(QRect(area.left, area.top + plots, area.right, area.bottom));
}

void HistogramsReport::ShowLabels(bool show)
{
    if (QToolBar* bar = GetReportToolBar())
        bar->SetButtonChecked(kShowLabelsCommand, show);
    // Without a table only the button and the flag change. A call that repeats the current state
    // skips the layout.
    if (show != m_showLabels && m_labelTable != nullptr)
    {
        // Taken before m_split and the table's state change: when hiding, both are still needed
        // for the table's height to count, otherwise the pane would not get that space back.
        const QRect area = GetSplitArea();
        m_split = show;
        if (show)
        {
            m_labelTable->SetState(0);
            PlaceSplit(area);
        }
        else
        {
            m_labelTable->SetState(1);
            m_pane->PlacePane(area);
        }
        // The pane was placed directly, so it is told here to lay out its cells for the new
        // height.
        m_pane->OnResized();
    }
    m_showLabels = show;
}

void HistogramsReport::SetSize(const QPoint& size)
{
    // Read before the base resizes the window, because the old height is needed to rebuild the
    // whole area afterwards.
    const int tableHeight = m_split && m_labelTable != nullptr ? m_labelTable->GetSize().y : 0;
    PlotReport::SetSize(size);
    if (!m_split || m_pane == nullptr)
        return;
    // The plots follow every side of the window; the table goes back under them.
    QRect area = m_pane->GetPaneRect();
    // Example: a pane of 400 rows over a table of 100 in a window that grows by 50. The base makes
    // the pane 450, adding 100 gives 550, and PlaceSplit divides that into 440 and 110.
    area.bottom += tableHeight;
    PlaceSplit(area);
    m_pane->OnResized();
}

// Fills the table whether it is visible or not, so ShowLabels only has to place it. The letters
// are made by GroupHistoData::AppendLetter from a number starting at 0, and the items of each row
// must be added in the order of the titles.
void HistogramsReport::FillLabelTable()
{
    if (m_labelTable == nullptr)
        return;
    // Columns and rows are both replaced: the kind of the bars may have changed.
    m_labelTable->ResetContent();
    m_labelTable->RemoveAllColumns();
    const ClassDatas* data = m_pane->GetHistoGrid().GetData();
    std::vector<NString> titles;
    // Without data the table ends up with neither columns nor rows.
    if (data == nullptr)
    {
        m_labelTable->SetColumns(titles, false);
        m_labelTable->Populate();
        return;
    }
    const int classes = data->GetClassCount();
    QTableRowModel& rows = m_labelTable->GetRows();
    if (data->IsAllValuesMode())
    {
        titles = {NString("Caption"), NString("Name")};
        if (classes > 1)
            titles.emplace_back("Class");
        m_labelTable->SetColumns(titles, false);
        // Counts on across the classes, so each MS-Run has a letter of its own. With classes of 3
        // and 2 MS-Runs the first class takes numbers 0 to 2 and the second 3 and 4.
        int number = 0;
        for (int c = 0; c < classes; ++c)
        {
            NDynamicArray<Gel*> gels;
            data->GetClassMSRuns(c, gels);
            for (int i = 0; i < gels.GetCount(); ++i)
            {
                NString letter;
                GroupHistoData::AppendLetter(number++, letter);
                QTableRecord& record = rows.AddRecord();
                (void)record.AddItem(letter);
                (void)record.AddItem(gels[i]->GetName());
                if (classes > 1)
                    (void)record.AddItem(data->GetClassName(c));
            }
        }
    }
    else
    {
        titles = {NString("Caption"), NString("Class")};
        m_labelTable->SetColumns(titles, false);
        // Here a bar stands for a class, so the class index itself gives the letter.
        for (int c = 0; c < classes; ++c)
        {
            NString letter;
            GroupHistoData::AppendLetter(c, letter);
            QTableRecord& record = rows.AddRecord();
            (void)record.AddItem(letter);
            (void)record.AddItem(data->GetClassName(c));
        }
    }
    m_labelTable->Populate();
    // Comes after Populate, as the widths are to fit the rows just added.
    m_labelTable->BestFitAllColumns();
}

void HistogramsReport::GetStatisticSettings(StatisticSettings& out)
{
    out = m_settings;
}

void HistogramsReport::SetStatisticSettings(const StatisticSettings& settings)
{
    // Only stores the settings. The plots and the title use them at the next Rebuild and
    // UpdateTitle.
    m_settings = settings;
}

void HistogramsReport::RequestRefresh()
{
    // Only the first request clears the grid; while a refresh is queued, further requests go
    // straight to the base.
    if (!IsRefreshQueued())
    {
        m_pane->GetHistoGrid().DeleteAllCells();
        m_pane->Invalidate();
    }
    PlotReport::RequestRefresh();
}

std::unique_ptr<ClassDatas> BuildHistogramData(Sheet* sheet, const StatisticSettings& settings,
                                               bool msRunKind)
{
    auto data = std::make_unique<ClassDatas>();
    if (!msRunKind)
    {
        data->Build(sheet, settings, false);
        return data;
    }
    // One class of the sheet's MS-Runs, measured as the MS-Run analysis table measures them.
    GroupsManager manager;
    // Init comes before IsRatioKind below, which asks the same manager.
    manager.Init(sheet);
    std::vector<ClassDatas::ClassInput> classes(1);
    // With a null sheet the single class stays in the list, without a name or MS-Runs.
    if (sheet != nullptr)
    {
        sheet->GetAllGels(classes.front().gels);
        classes.front().name = sheet->GetTitle();
    }
    data->BuildFromClasses(manager, classes, settings, IsRatioKind(manager));
    return data;
}

void HistogramsReport::Rebuild()
{
    // Takes back the mark set by ShowUpdating, before the early return, so that a sheet without a
    // match set does not leave the pane in its updating state.
    m_pane->SetUpdating(false);
    // The old listener goes first in either case; without a sheet or match set the report is left
    // without one.
    m_listener.reset();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr || sheet->GetMatchSet() == nullptr)
    {
        m_pane->Invalidate();
        return;
    }
    m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, false);
    SetData(BuildHistogramData(sheet, m_settings, m_msRunKind));
    // Must follow SetData, so that the background reaches the cells of the new data.
    ApplyBackgroundToCells();
}

void HistogramsReport::ShowUpdating()
{
    m_pane->SetUpdating(true);
    m_pane->Invalidate();
    // Paints at once instead of waiting for the next paint message, so the mark is visible before
    // the rebuild occupies the thread.
    PaintNow();
}

void HistogramsReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    AppendStatisticsTitleSuffix(m_settings, title);
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

void HistogramsReport::SelectItems(const NDynamicArray<int>& items)
{
    std::vector<int> rows;
    for (int i = 0; i < items.GetCount(); ++i)
        rows.push_back(items[i]);
    m_pane->SelectRows(rows);
}

bool HistogramsReport::FollowSheetSelection(GelObjects& objects)
{
    // The cells are already gone and will be replaced, so there is nothing to select in; the call
    // still counts as handled.
    if (IsRefreshQueued())
        return true;
    const QBusyState busy;
    GelObjects all;
    GetReportObjects(false, all);
    NDynamicArray<int> rows;
    // The positions found in the list of all the report's objects are used as row numbers.
    all.CollectCommonIndices(objects, rows);
    SelectItems(rows);
    return true;
}

void HistogramsReport::GetReportObjects(bool selectedOnly, GelObjects& out)
{
    NBaseReport::GetReportObjects(selectedOnly, out);
}

void HistogramsReport::GetObjectsOfItems(const NDynamicArray<int>& items, GelObjects& out)
{
    // Emptied first, so a report without data returns no objects instead of the caller's old ones.
    out.RemoveAll();
    const ClassDatas* data = m_pane->GetHistoGrid().GetData();
    if (data == nullptr)
        return;
    std::vector<int> rows;
    for (int i = 0; i < items.GetCount(); ++i)
        rows.push_back(items[i]);
    data->SelectObjects(rows, out);
}

// Items are the keys of cells, not their positions in the grid. GetObjectsOfItems takes these keys
// as rows of the data.
void HistogramsReport::GetItems(bool selectedOnly, NDynamicArray<int>& out)
{
    out.SetCount(0);
    const GroupHistoGrid& grid = m_pane->GetHistoGrid();
    NDynamicArray<int> cells;
    m_pane->GetSelectedCells(cells, !selectedOnly);
    for (int i = 0; i < cells.GetCount(); ++i)
        (void)out.Add(grid.GetCell(cells[i])->GetKey());
}

// Moves to the nearest selected cell before or after the visible page. The search takes its first
// hit, which is the nearest one only because it relies on the indices being in ascending order.
void HistogramsReport::GoToSelection(bool previous)
{
    GroupHistoGrid& grid = m_pane->GetHistoGrid();
    NDynamicArray<int> selected;
    grid.GetSelectedIndices(selected);
    if (selected.GetCount() == 0)
        return;
    const int first = grid.GetFirstShown();
    // The last visible cell, cut off at the end of the grid: from 10 with 6 per page it is 15, but
    // 12 if there are only 13 cells. With 10 to 15 visible and 3, 8 and 20 selected, previous goes
    // to 8 and next to 20.
    const int last = std::min(first + grid.GetCellsPerPage(), grid.GetCount()) - 1;
    // The fallback is a cell already on the page, used when no selected cell lies in that
    // direction.
    int target = previous ? first : last;
    if (previous)
    {
        for (int i = selected.GetCount() - 1; i >= 0; --i)
            if (selected[i] < first)
            {
                target = selected[i];
                break;
            }
    }
    else
    {
        for (int i = 0; i < selected.GetCount(); ++i)
            if (selected[i] > last)
            {
                target = selected[i];
                break;
            }
    }
    grid.ScrollCellIntoView(target);
}

// The two kinds

const NRuntimeInfo GroupHistogramsReport::s_runtimeInfo("GroupHistogramsReport");

int GroupHistogramsReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupHistogramsReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupHistogramsReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The true passed on makes the base use bars per MS-Run, and with it the matching preferences,
// value names and way of building the data.
GroupHistogramsReport::GroupHistogramsReport(Sheet* sheet)
    : HistogramsReport(sheet, NStr(kName), true)
{
}

const NRuntimeInfo ClassHistogramsReport::s_runtimeInfo("ClassHistogramsReport");

int ClassHistogramsReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ClassHistogramsReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ClassHistogramsReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The false passed on selects bars per class throughout the base.
ClassHistogramsReport::ClassHistogramsReport(Sheet* sheet)
    : HistogramsReport(sheet, NStr(kName), false)
{
}

bool SetHistogramDisplayModeFromScript()
{
    NCommandManager& manager = NCommandManager::Instance();
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> parameters = HistogramDisplayParam::Instance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    // The dynamic cast accepts both histogram kinds and yields null for any other window, or if
    // none was found.
    auto* report = dynamic_cast<HistogramsReport*>(GetWindowFromParameters(ListAt(*parameters, 0)));
    if (report == nullptr)
        return false;
    // The record argument keeps its default, so a replayed mode takes the same path as one chosen
    // in the tool bar. The defaults for new reports are not touched.
    report->SetDisplayMode(ListAt(*parameters, 1).GetAt(0)->GetInt(),
                           parameters->GetAt(2)->GetInt() != 0,
                           parameters->GetAt(3)->GetInt() != 0);
    return true;
}
