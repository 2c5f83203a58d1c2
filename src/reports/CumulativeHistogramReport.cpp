/*
 * Shows the distribution of one table column as a plot in a window holding a single grid cell. The
 * report builds a pane, the pane a grid, the grid one cell, and the cell its plotter; later calls
 * reach the plotter back down that same chain, and each step may yield null. The display mode and
 * the mean and median switches live in CumulativeHistogramPlotter::Shared(), not in the report, so
 * a change is written there first and then applied to the toolbar and cell. Reports and table
 * reports point at each other without ownership, so SetColumn, Unlink and the destructor must keep
 * both sides in step.
 */
#include "reports/CumulativeHistogramReport.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "reports/CumulativeHistogramPlotter.h"
#include "reports/NTableControl.h"
#include "reports/NTableReport.h"
#include "reports/OpenTableReport.h"
#include "sheets/SheetsManager.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/QResource.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr int kTextColor = 1;
// An entry number of GlobalColorTable: DrawText takes it as it is, while the mean and median
// labels need it looked up as a QColor first.
constexpr int kTextBackground = 44;
constexpr int kInformationColor = 14;
constexpr int kMeanColor = 51;
constexpr int kMedianColor = 58;
constexpr int kLabelGap = 10;

// Indexed by display mode, so the order must match both the plotter's mode numbers and the command
// offsets from kFirstModeCommand; entry 2 belongs to command 39132.
constexpr const char* kModeNames[] = {"Histogram", "Cumulative Histogram",
                                      "Inverse Cumulative Histogram",
                                      "Symetric Cumulative Histogram"};
} // namespace

// ---- CumulativeHistogramCell

const NRuntimeInfo CumulativeHistogramCell::s_runtimeInfo("CumulativeHistogramCell");

// The same three overrides recur in each class here; they hand the work to RuntimeClass, which
// names the class and its base. A changed base class must be changed in that alias too.
int CumulativeHistogramCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CumulativeHistogramCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CumulativeHistogramCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The new plotter is given this cell as its parent and the pointer is not kept: GetPlotter finds
// it again through GetContent.
CumulativeHistogramCell::CumulativeHistogramCell() : NGridCell(0, true)
{
    (void)new CumulativeHistogramPlotter(this);
}

// RuntimeCast returns an untyped pointer already adjusted to the class asked for, so the
// static_cast is right only while both name CumulativeHistogramPlotter.
CumulativeHistogramPlotter* CumulativeHistogramCell::GetPlotter() const
{
    NView* content = GetContent();
    return content != nullptr ? static_cast<CumulativeHistogramPlotter*>(content->RuntimeCast(
                                    CumulativeHistogramPlotter::s_runtimeInfo))
                              : nullptr;
}

// The offset is the same with or without a frame; kTop leaves the strip in which Draw puts the
// labels above the plot.
void CumulativeHistogramCell::PlaceContent(bool /*framed*/)
{
    if (NView* content = GetContent())
        content->MoveTo(QPoint(kLeft, kTop));
}

// The inverse of OnResized: the margins added here are the ones taken off there, so both must
// change together. A plot 300 high asks for 300 + 34 + 18 = 352, and a cell 352 high gives the
// plot 300 again.
void CumulativeHistogramCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const CumulativeHistogramPlotter* plotter = GetPlotter();
    const QPoint size = plotter != nullptr ? plotter->GetSize() : QPoint(0, 0);
    widths.SetAll(size.x + 2 * kLeft + CumulativeHistogramPlotter::kRightRoom);
    heights.SetAll(size.y + kExtraHeight + kAxisRoom);
}

void CumulativeHistogramCell::OnResized()
{
    PlaceContent(IsFramed());
    CumulativeHistogramPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    const QPoint size = GetSize();
    // A cell smaller than its margins still gives the plot one pixel each way: at height 40 the
    // sum is 40 - 34 - 18 = -12, which becomes 1.
    plotter->SetSize(QPoint(std::max(1, size.x - 2 * kLeft - CumulativeHistogramPlotter::kRightRoom),
                            std::max(1, size.y - kExtraHeight - kAxisRoom)));
    // Called after SetSize so that the plotter works from its new size.
    plotter->OnResized();
}

// Paints the background, then the texts placed around the plot area; the curve itself is not drawn
// here. Without a plotter only the background appears.
void CumulativeHistogramCell::Draw(QDrawContext& context, const QRect& rect)
{
    context.FillRectRGB(rect, GetBackgroundColor());
    const CumulativeHistogramPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    // The plot area is in the plotter's coordinates; the difference of the two origins moves it
    // into the cell's, in which all the texts below are placed.
    const QRect area = QRect::Translated(plotter->GetPlotArea(), plotter->GetOrigin() - GetOrigin());
    const QPoint size = GetSize();
    const NString caption = plotter->GetCaption();
    const QPoint captionSize = context.GetTextSize(caption);
    const int bottom = area.bottom + kAxisRoom + 1;
    // Right-aligned, with kLeft pixels kept free at the edge: in a cell 400 wide a caption of 60
    // starts at 400 - 1 - 2 - 60 = 337 and ends at 396.
    context.DrawText(QPoint(size.x - 1 - kLeft - captionSize.x, bottom), caption, kTextColor,
                     kTextBackground, 0);
    const NStr percent("Percent");
    const NStr count("Count");
    // One row stays free between the text and the plot: with the area's top at 30 and text 12
    // high, the text covers rows 17 to 28.
    const int above = area.top - context.GetTextSize(percent).y - 1;
    context.DrawText(QPoint(area.left - CumulativeHistogramPlotter::kLeftRoom + kLeft, above),
                     percent, kTextColor, kTextBackground, 0);
    context.DrawText(QPoint(size.x - 1 - kLeft - context.GetTextSize(count).x, above), count,
                     kTextColor, kTextBackground, 0);
    // Without bins there are no values to describe, so the mean and median labels are left out
    // whatever the switches say.
    if (plotter->GetBinCount() > 0)
    {
        const auto& shared = CumulativeHistogramPlotter::Shared();
        const NString meanText("mean ", NNumberStr(plotter->GetMean(), 6, 3));
        const NString medianText("median ", NNumberStr(plotter->GetMedian(), 6, 3));
        const int centre = (area.left + area.right) / 2;
        const QPoint meanSize = context.GetTextSize(meanText);
        const QPoint medianSize = context.GetTextSize(medianText);
        const QColor back = GlobalColorTable::Get(kTextBackground);
        if (shared.mean)
        {
            // With both labels on, they stand either side of the centre, kLabelGap away from it; a
            // label on its own is centred. For a centre of 200 and a mean text 60 wide, it starts
            // at 130 beside the median, which starts at 210, and at 170 alone.
            const int left = shared.median ? centre - kLabelGap - meanSize.x : centre - meanSize.x / 2;
            context.DrawTextRGBAtPoint(QPoint(left, above), meanText,
                                       GlobalColorTable::Get(kMeanColor), back, 0);
        }
        if (shared.median)
        {
            const int left = shared.mean ? centre + kLabelGap : centre - medianSize.x / 2;
            context.DrawTextRGBAtPoint(QPoint(left, above), medianText,
                                       GlobalColorTable::Get(kMedianColor), back, 0);
        }
    }
    // The old line went with the background, so its rectangle is forgotten before DrawInformation
    // runs; otherwise that would clear it a second time, over what has just been drawn.
    m_informationRect = kEmptyRect;
    DrawInformation(context);
}

// Serves both a full paint and ShowInformation. Only the last text's own rectangle is cleared, so
// the line can change without the plot being repainted.
void CumulativeHistogramCell::DrawInformation(QDrawContext& context)
{
    if (!m_informationRect.IsEmpty())
        context.FillRectRGB(m_informationRect, GetBackgroundColor());
    // Reset before the early return, so that after an empty text no rectangle of an erased line
    // remains.
    m_informationRect = kEmptyRect;
    const CumulativeHistogramPlotter* plotter = GetPlotter();
    if (plotter == nullptr || m_information.GetLength() == 0)
        return;
    const QRect area = QRect::Translated(plotter->GetPlotArea(), plotter->GetOrigin() - GetOrigin());
    const QPoint origin(area.left + 2, area.bottom + kAxisRoom + 1);
    const QPoint size = context.GetTextSize(m_information);
    context.DrawText(origin, m_information, kInformationColor, kTextBackground, 0);
    // Right and bottom are inclusive, hence the - 1: a text 80 wide starting at 20 ends at 119 -
    // 20 = 99.
    m_informationRect = QRect(origin.x, origin.y, origin.x + size.x - 1, origin.y + size.y - 1);
}

void CumulativeHistogramCell::ShowInformation(const NBaseString& text)
{
    // Stored before a context is asked for: when none can be made, the text still appears with the
    // next Draw.
    m_information = NString(text);
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this);
    if (context == nullptr)
        return;
    DrawInformation(*context);
    context->Flush(kEmptyRect);
}

// ---- CumulativeHistogramGrid

const NRuntimeInfo CumulativeHistogramGrid::s_runtimeInfo("CumulativeHistogramGrid");

int CumulativeHistogramGrid::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CumulativeHistogramGrid::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CumulativeHistogramGrid::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

CumulativeHistogramGrid::CumulativeHistogramGrid(NBaseView* parent) : NGridPane(parent, nullptr)
{
    // The grid exists only to hold the plot, so its cell must not become selected.
    SetSelectionMode(kSelectNone);
}

// ---- CumulativeHistogramPane

const NRuntimeInfo CumulativeHistogramPane::s_runtimeInfo("CumulativeHistogramPane");

int CumulativeHistogramPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CumulativeHistogramPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CumulativeHistogramPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

CumulativeHistogramPane::CumulativeHistogramPane(NBaseReport& report) : PaneWithGrid(report)
{
    // The grid must be set before GetCell can find anything, since that goes through GetGrid.
    auto* grid = new CumulativeHistogramGrid(this);
    SetGrid(grid);
    grid->AddCell(new CumulativeHistogramCell());
    SetColumns(1);
}

// The static_cast relies on the constructor having put a CumulativeHistogramCell at index 0;
// adding another kind of cell before it would break this.
CumulativeHistogramCell* CumulativeHistogramPane::GetCell() const
{
    NGridPane* grid = GetGrid();
    return grid != nullptr && grid->GetCount() > 0
               ? static_cast<CumulativeHistogramCell*>(grid->GetCell(0))
               : nullptr;
}

// ---- CumulativeHistogramReport

const NRuntimeInfo CumulativeHistogramReport::s_runtimeInfo("CumulativeHistogramReport");

int CumulativeHistogramReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CumulativeHistogramReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CumulativeHistogramReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

CumulativeHistogramReport::CumulativeHistogramReport(Sheet* sheet, const NBaseString& title)
    : PlotReport(sheet, title, false, QWindowResource(kResourceId))
{
    // Made first because ApplyMode, further down, reaches the cell and plotter through m_pane.
    m_pane = new CumulativeHistogramPane(*this);
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        // The entries that follow name this button by its command to get into its popup, so it is
        // added before them.
        bar->AddSplitButton(ToolBarButton(kMeasureCommand, NStr("Measure"), 613), true);
        for (int mode = 0; mode < 4; ++mode)
            bar->AddButtonToPopup(kMeasureCommand,
                                  ToolBarButton(kFirstModeCommand + mode, NStr(kModeNames[mode]), 0),
                                  false);
        bar->AddButtonToPopup(kMeasureCommand, ToolBarButton(kMeanCommand, NStr("Mean"), 0), true);
        bar->AddButtonToPopup(kMeasureCommand, ToolBarButton(kMedianCommand, NStr("Median"), 0),
                              false);
    }
    ApplyMode();
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
    RestorePlacement(QPoint(400, 400));
}

// std::exchange empties m_linked before the first call, so an Unlink arriving during the loop
// cannot change the list being walked.
CumulativeHistogramReport::~CumulativeHistogramReport()
{
    // Every table that ever showed a column here keeps a link: none may outlive this window.
    for (NTableReport* report : std::exchange(m_linked, {}))
        report->SetLinkedHistogram(nullptr);
}

// The factory runs only when a report has to be made. A null from OpenReportInSheet passes through
// the dynamic_cast as null, so callers must check the result.
CumulativeHistogramReport* CumulativeHistogramReport::Open()
{
    NBaseReport* report = OpenReportInSheet(
        GetCurrentSheet(), s_runtimeInfo, [](Sheet* sheet) -> NBaseReport*
        { return new CumulativeHistogramReport(sheet, NStr(kTitle)); });
    return dynamic_cast<CumulativeHistogramReport*>(report);
}

// Finds the table's own column by comparing the address of its peer with the header column. A
// table of another kind, or a column without a match, returns before Open, so no window appears
// for nothing.
void CumulativeHistogramReport::ShowColumnHistogram(QTableControl& table, QTableColumn& column)
{
    auto* control = dynamic_cast<NTableControl*>(&table);
    if (control == nullptr)
        return;
    for (const NTableControl::Column& entry : control->GetPeerColumns())
        if (entry.peer == &column)
        {
            if (CumulativeHistogramReport* report = Open())
                report->SetColumn(*control, entry.column);
            return;
        }
}

void CumulativeHistogramReport::InstallHistogramHandler()
{
    (void)QTableControl::SetHistogramHandler(&ShowColumnHistogram);
}

// Gives the plotter its new source, then records the link on both sides. Tables that are not an
// NTableReport::TableCtrl are plotted too, but have no report to link.
void CumulativeHistogramReport::SetColumn(NTableControl& table, const NColumn& column)
{
    if (CumulativeHistogramPlotter* plotter = GetPlotter())
        plotter->SetColumn(&table, column);
    if (auto* control = dynamic_cast<NTableReport::TableCtrl*>(&table))
    {
        NTableReport& report = control->GetReport();
        // A table report holds one link only. The former histogram must drop the report from its
        // list, or its destructor would later clear the link that by then points here.
        if (CumulativeHistogramReport* previous = report.GetLinkedHistogram();
            previous != nullptr && previous != this)
            previous->Unlink(report);
        report.SetLinkedHistogram(this);
        // Showing a second column of the same table must not list its report twice.
        if (std::find(m_linked.begin(), m_linked.end(), &report) == m_linked.end())
            m_linked.push_back(&report);
    }
    Refresh();
}

// Works on this side only: the report's own pointer is left for the caller to set. A report that
// is not in the list is harmless, as erase then removes nothing.
void CumulativeHistogramReport::Unlink(NTableReport& report)
{
    m_linked.erase(std::remove(m_linked.begin(), m_linked.end(), &report), m_linked.end());
    CumulativeHistogramPlotter* plotter = GetPlotter();
    // The list can hold reports whose columns were shown earlier, so the plot is detached only if
    // its present table belongs to the report being forgotten.
    auto* control = plotter != nullptr
                        ? dynamic_cast<NTableReport::TableCtrl*>(plotter->GetTable())
                        : nullptr;
    // The values stay; the plot no longer reads a table that may go.
    if (control != nullptr && &control->GetReport() == &report)
        plotter->SetValues(std::vector<double>(), nullptr, nullptr);
}

bool CumulativeHistogramReport::DoCommand(QMessage& message)
{
    const int number = message.number;
    if (number >= kFirstModeCommand && number < kFirstModeCommand + 4)
    {
        // The offset is the mode: command 39132 gives 39132 - 39130 = 2.
        SetMode(number - kFirstModeCommand);
        return true;
    }
    if (number == kMeanCommand || number == kMedianCommand)
    {
        // A reference into the shared state, so the flip below changes what Draw reads. Unlike a
        // mode, these switches alter neither axes nor layout, and a repaint is enough.
        bool& flag = number == kMeanCommand ? CumulativeHistogramPlotter::Shared().mean
                                            : CumulativeHistogramPlotter::Shared().median;
        flag = !flag;
        if (QToolBar* bar = GetReportToolBar())
            bar->SetButtonChecked(number, flag);
        if (CumulativeHistogramCell* cell = GetCell())
            cell->Invalidate();
        return true;
    }
    return PlotReport::DoCommand(message);
}

// The item numbers are not used: the plotter is told to update itself, first the selection, then
// the current value.
void CumulativeHistogramReport::SelectItems(const NDynamicArray<int>& /*items*/)
{
    if (CumulativeHistogramPlotter* plotter = GetPlotter())
    {
        plotter->UpdateSelection();
        plotter->UpdateCurrentValue();
    }
}

void CumulativeHistogramReport::FocusItems(const NDynamicArray<int>& /*items*/)
{
    if (CumulativeHistogramPlotter* plotter = GetPlotter())
        plotter->UpdateCurrentValue();
}

int CumulativeHistogramReport::GetItemCount()
{
    return 1;
}

PaneWithGrid* CumulativeHistogramReport::GetPane() const
{
    return m_pane;
}

// The new mode is stored before ApplyMode, which takes no argument and reads it from the shared
// state.
void CumulativeHistogramReport::SetMode(int mode)
{
    if (mode == CumulativeHistogramPlotter::Shared().mode)
        return;
    CumulativeHistogramPlotter::Shared().mode = mode;
    ApplyMode();
}

// Also run by the constructor, so a new window takes up the mode already in use. The toolbar is
// done first and is therefore right even if the plot cannot be reached.
void CumulativeHistogramReport::ApplyMode()
{
    const int mode = CumulativeHistogramPlotter::Shared().mode;
    if (QToolBar* bar = GetReportToolBar())
        for (int i = 0; i < 4; ++i)
            bar->SetButtonChecked(kFirstModeCommand + i, i == mode);
    CumulativeHistogramCell* cell = GetCell();
    CumulativeHistogramPlotter* plotter = GetPlotter();
    if (cell == nullptr || plotter == nullptr)
        return;
    // The axes come first because the layout depends on them; the repaint is asked for once
    // everything is in place.
    plotter->SetupVerticalAxes();
    cell->PlaceContent(cell->IsFramed());
    plotter->Layout();
    cell->Invalidate();
}

CumulativeHistogramCell* CumulativeHistogramReport::GetCell() const
{
    return m_pane != nullptr ? m_pane->GetCell() : nullptr;
}

CumulativeHistogramPlotter* CumulativeHistogramReport::GetPlotter() const
{
    CumulativeHistogramCell* cell = GetCell();
    return cell != nullptr ? cell->GetPlotter() : nullptr;
}
