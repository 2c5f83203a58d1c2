/*
 * Builds and runs the report that compares the MS-Runs of a sheet with their references, one
 * histogram per page. Rebuild fills one data object per compared run and hands them through the
 * pane to the grid, which owns them while the cells' plotters only refer to them; cells therefore
 * have to be deleted before data. The pane shows one cell at a time, or a text when there is
 * nothing to plot. The chosen measure is a single program-wide index that toolbar commands change
 * through SetMeasure, which then updates the report's plotters.
 */
#include "reports/RatioHistogramReport.h"

#include "base/NStr.h"
#include "match/MatchPartners.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulationLeaf.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/ReportOpening.h"
#include "reports/RatioHistoPlotter.h"
#include "reports/ReportModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/RatioHistogramData.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <algorithm>

namespace
{
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr const char* kMeasureNames[] = {"Max Intensity", "Max Volume", "Max Area"};

/// The measure of every ratio histogram report, kept while the program runs.
int& SharedMeasure()
{
    // Indexes kMeasureNames without a further check; SetMeasureIndex, which writes it, clamps to 0
    // to 2.
    static int measure = 0;
    return measure;
}

/// The reference MS-Run of gel's match set: the open MS-Run of the node gel is matched against;
/// gel itself when it is that reference.
Gel* ReferenceOf(Gel& gel)
{
    NPopulationLeaf* leaf = gel.GetLeaf();
    NPopulation* partner = leaf != nullptr ? GetMatchPartner(leaf) : nullptr;
    // No partner means gel is itself the reference, and returning it makes Rebuild skip the run. A
    // null result differs from gel, so a run without a leaf or without an available reference
    // still gets a page.
    if (partner == nullptr)
        return leaf != nullptr ? &gel : nullptr;
    return GetReferenceGel(partner);
}
} // namespace

// ---- RatioHistoGrid

const NRuntimeInfo RatioHistoGrid::s_runtimeInfo("RatioHistoGrid");

int RatioHistoGrid::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RatioHistoGrid::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RatioHistoGrid::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RatioHistoGrid::RatioHistoGrid(NBaseView* parent, NGridPageControl* pageControl)
    : NGridPane(parent, pageControl)
{
}

// Members are destroyed before the base destructor runs, so cells left to the base class would
// outlive the data they refer to.
RatioHistoGrid::~RatioHistoGrid()
{
    // The plotters read the data: they go first.
    NGridPane::DeleteAllCells();
}

void RatioHistoGrid::DeleteAllCells()
{
    NGridPane::DeleteAllCells();
    m_data.clear();
}

void RatioHistoGrid::SetData(std::vector<std::unique_ptr<RatioHistogramData>> data)
{
    // The old cells must go before the assignment, which frees the data their plotters refer to.
    DeleteAllCells();
    m_data = std::move(data);
}

// ---- RatioHistoPane

RatioHistoPane::RatioHistoPane(RatioHistogramReport& report)
    : PaneWithGrid(report), m_report(report)
{
    SetGrid(new RatioHistoGrid(this, report.GetPageBrowser()));
}

RatioHistoGrid* RatioHistoPane::GetHistoGrid() const
{
    return static_cast<RatioHistoGrid*>(GetGrid());
}

void RatioHistoPane::SetData(std::vector<std::unique_ptr<RatioHistogramData>> data)
{
    RatioHistoGrid* grid = GetHistoGrid();
    // The grid takes ownership before any cell is made, because each cell keeps a reference to its
    // element. The elements are held by pointer, so moving the vector does not change their
    // addresses.
    grid->SetData(std::move(data));
    const NString name = m_report.GetMeasureName();
    for (int i = 0; i < int(grid->GetData().size()); ++i)
        grid->AddCell(
            new RatioHistoCell(*grid->GetData()[std::size_t(i)], i, m_report.GetMeasureIndex(), name));
    SetSingleCell(true);
    Invalidate();
}

RatioHistoPlotter* RatioHistoPane::GetCurrentPlotter() const
{
    RatioHistoGrid* grid = GetHistoGrid();
    if (grid == nullptr || grid->GetCount() == 0)
        return nullptr;
    // The first shown index can be negative, in which case the first cell is used. The cast relies
    // on this grid holding nothing but RatioHistoCell objects, as SetData ensures.
    auto* cell = static_cast<RatioHistoCell*>(grid->GetCell(std::max(0, grid->GetFirstShown())));
    return cell != nullptr ? cell->GetPlotter() : nullptr;
}

NString RatioHistoPane::GetEmptyText() const
{
    const RatioHistoPlotter* plotter = GetCurrentPlotter();
    // An empty string is the signal to Draw that the grid can be painted; bins alone decide this,
    // not the number of pairs.
    if (plotter != nullptr && plotter->GetData().GetBinCentres().GetCount() > 0)
        return NString();
    NString text("Nothing to draw");
    if (plotter == nullptr)
    {
        text.Append(NStr("."));
        return text;
    }
    // The line break here and the one before each name leave a blank line between the heading and
    // the first name.
    text.Append(NStr(" between these MS-Runs:\n"));
    // A reference that is not open leaves the data without names: none is written then.
    const RatioHistogramData& data = plotter->GetData();
    for (const Gel* gel : {data.GetGel(), data.GetReference()})
        if (gel != nullptr)
            text.Append(NStr("\n  '"), gel->GetName(), NStr("'"));
    return text;
}

bool RatioHistoPane::OnKeyDown(int key)
{
    if (key != kKeyUp && key != kKeyDown)
        return PaneWithGrid::OnKeyDown(key);
    // Up asks for the previous point and Down for the next. The key counts as handled even when
    // there is no plotter to step in.
    m_report.GoToSelection(key == kKeyUp);
    return true;
}

void RatioHistoPane::Draw(QDrawContext& context, const QRect& rect)
{
    // The text replaces the grid's drawing entirely, so an empty page shows neither axes nor
    // captions.
    const NString empty = GetEmptyText();
    if (empty.GetLength() == 0)
    {
        PaneWithGrid::Draw(context, rect);
        return;
    }
    context.FillRectRGB(rect, GetBackgroundColor());
    context.DrawText(QPoint(10, 10), empty, 1, 44, 44);
}

// ---- RatioHistogramReport

const NRuntimeInfo RatioHistogramReport::s_runtimeInfo("RatioHistogramReport");

int RatioHistogramReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RatioHistogramReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RatioHistogramReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RatioHistogramReport::RatioHistogramReport(Sheet* sheet, const NBaseString& title)
    : PlotReport(sheet, title, true, QWindowResource(kResourceId))
{
    // The pane's constructor already asks the report for its page browser, so the PlotReport part
    // must provide it by this point. The measure functions are still pure virtual here, so cells
    // cannot be made yet.
    m_pane = new RatioHistoPane(*this);
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
}

RatioHistogramReport::~RatioHistogramReport()
{
    m_listeners.clear();
}

PaneWithGrid* RatioHistogramReport::GetPane() const
{
    return m_pane;
}

void RatioHistogramReport::GetReportObjects(bool selectedOnly, GelObjects& out)
{
    out.RemoveAll();
    RatioHistoGrid* grid = m_pane->GetHistoGrid();
    for (int i = grid->GetCount() - 1; i >= 0; --i)
    {
        auto* cell = static_cast<RatioHistoCell*>(grid->GetCell(i));
        RatioHistoPlotter* plotter = cell->GetPlotter();
        // A request for the selection is limited to visible cells, so points selected on a hidden
        // page are left out. Otherwise the cells of all pages contribute.
        if (plotter == nullptr || (selectedOnly && !cell->IsVisible()))
            continue;
        NDynamicArray<int> keys;
        plotter->GetPoints().GetSelectedKeys(keys, !selectedOnly);
        // Appending merges into out, so peaks of a gel that occurs on several pages are collected
        // under one entry.
        plotter->AppendPointObjects(keys, out);
    }
}

int RatioHistogramReport::GetItemCount()
{
    int count = 0;
    // Counts the pairs in the data, which can exceed the number of circles, as pairs without a log
    // ratio are not plotted.
    for (const auto& data : m_pane->GetHistoGrid()->GetData())
        count += data->GetPairCount();
    return count;
}

int RatioHistogramReport::GetAnalysisKind() const
{
    return -1;
}

bool RatioHistogramReport::GetCurrentObjects(GelObjects& out)
{
    out.RemoveAll();
    if (RatioHistoPlotter* plotter = m_pane->GetCurrentPlotter())
    {
        const int current = plotter->GetPoints().GetCurrentKey();
        if (current >= 0)
        {
            NDynamicArray<int> pair;
            (void)pair.Add(current);
            plotter->GetData().GetPairObjects(pair, out);
        }
    }
    // True is returned even without a current point; callers have to look at out to see whether
    // anything was found.
    return true;
}

void RatioHistogramReport::Rebuild()
{
    // The old listeners go even when there is no sheet, whereas the pane then keeps its present
    // pages.
    m_listeners.clear();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    MatchSetTables* tables = MatchSetTables::Of(sheet->GetMatchSet());
    std::vector<std::unique_ptr<RatioHistogramData>> array;
    for (Gel* gel : gels)
    {
        // Listeners are attached before the reference is skipped, so the peaks of the reference
        // run are watched too. With reference A and runs B and C, up to three listeners but only
        // two pages result.
        if (SpotsManager* spots = gel->GetSpotsManager())
            m_listeners.push_back(
                std::make_unique<ReportModificationListener<SpotsManager>>(*spots, *this));
        Gel* reference = ReferenceOf(*gel);
        if (gel == reference)
            continue;
        std::unique_ptr<RatioHistogramData> data = CreateHistogramData();
        // Without match tables the data stays unfilled but is still added, so the run keeps its
        // page.
        if (tables != nullptr)
            (void)data->Fill(reference, gel, tables->GetTable());
        array.push_back(std::move(data));
    }
    m_pane->SetData(std::move(array));
    // SetData has just replaced the cells, so the background has to be applied to the new ones.
    ApplyBackgroundToCells();
}

void RatioHistogramReport::GoToSelection(bool previous)
{
    if (RatioHistoPlotter* plotter = m_pane->GetCurrentPlotter())
    {
        // Step takes a forward flag, the reverse of the parameter here.
        plotter->GetPoints().Step(!previous);
        plotter->Invalidate();
    }
}

// ---- SpotHistogramReport

const NRuntimeInfo SpotHistogramReport::s_runtimeInfo("SpotHistogramReport");

int SpotHistogramReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SpotHistogramReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SpotHistogramReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SpotHistogramReport::SpotHistogramReport(Sheet* sheet, const NBaseString& title)
    : RatioHistogramReport(sheet, title)
{
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        bar->AddSplitButton(ToolBarButton(kMeasureCommand, NStr("Measure"), 613), true);
        // Command numbers and names run in parallel: entry i sends kFirstMeasureCommand + i, and
        // DoCommand subtracts the same base. Command 44002 therefore gives 2, "Max Area".
        for (int i = 0; i < 3; ++i)
            bar->AddButtonToPopup(
                kMeasureCommand,
                ToolBarButton(kFirstMeasureCommand + i, NStr(kMeasureNames[i]), 0), false);
    }
    AddSelectionHistoryCommands(true);
    AddPageBrowserToToolBar();
    RestorePlacement(QPoint(400, 400));
}

bool SpotHistogramReport::DoCommand(QMessage& message)
{
    const int number = message.number;
    if (number >= kFirstMeasureCommand && number < kFirstMeasureCommand + 3)
    {
        SetMeasure(number - kFirstMeasureCommand);
        return true;
    }
    return RatioHistogramReport::DoCommand(message);
}

std::unique_ptr<RatioHistogramData> SpotHistogramReport::CreateHistogramData()
{
    return std::make_unique<SpotHistogramData>();
}

int SpotHistogramReport::GetMeasureIndex() const
{
    return SharedMeasure();
}

void SpotHistogramReport::SetMeasureIndex(int index)
{
    SharedMeasure() = std::clamp(index, 0, 2);
}

NString SpotHistogramReport::GetMeasureName() const
{
    return NString(kMeasureNames[SharedMeasure()]);
}

void SpotHistogramReport::SetMeasure(int index)
{
    if (QToolBar* bar = GetReportToolBar())
    {
        // The old entry must be unchecked before SetMeasureIndex overwrites the index that
        // identifies it. Choosing the same measure again unchecks and rechecks one entry, which
        // ends up checked.
        bar->SetButtonChecked(kFirstMeasureCommand + GetMeasureIndex(), false);
        // Uses the same clamp as SetMeasureIndex, so the checked entry matches the stored index: 5
        // checks and stores 2.
        bar->SetButtonChecked(kFirstMeasureCommand + std::clamp(index, 0, 2), true);
    }
    SetMeasureIndex(index);
    RatioHistoGrid* grid = GetHistoPane().GetHistoGrid();
    for (int i = grid->GetCount() - 1; i >= 0; --i)
        if (RatioHistoPlotter* plotter = static_cast<RatioHistoCell*>(grid->GetCell(i))->GetPlotter())
            plotter->SetMeasure(GetMeasureIndex(), GetMeasureName(), true);
}

SpotHistogramReport* OpenRatioHistogramReport()
{
    return OpenOrActivateReport<SpotHistogramReport, &CreateRatioHistogramReport>();
}

SpotHistogramReport* CreateRatioHistogramReport(Sheet* sheet)
{
    auto* report = new SpotHistogramReport(sheet, NStr(SpotHistogramReport::kTitle));
    report->GetHistoPane().SetData({});
    // Passing the stored index back leaves the measure as it is but checks its toolbar entry;
    // there are no plotters to update yet.
    report->SetMeasure(report->GetMeasureIndex());
    return report;
}
