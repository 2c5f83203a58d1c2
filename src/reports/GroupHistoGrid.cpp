/*
 * Draws a grid of small bar charts, one per analysis row, and switches them together between value
 * kinds, sorted order and a common or individual scale. The grid owns the value set while the
 * plotters in its cells hold bare pointers into it, so cells have to go before the values do.
 * Plotters and cells keep no copy of the display flags: they climb the parent chain to the grid
 * and read them there. A change of mode reaches the values when the kind differs, then ends in
 * AdjustGradations, which gives the plots their ranges and redraws.
 */
#include "reports/GroupHistoGrid.h"

#include "base/NNumberStr.h"
#include "msrun/GelObjects.h"
#include "reports/PaneWithGrid.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/GroupData.h"
#include "ui/QFont.h"
#include "ui/ShowProgress.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kBarWidth = 10;
constexpr int kPlotHeight = 100;

NPlotterAxe* NewLetterAxis(NPlotterPane* pane)
{
    return new GroupAxe(pane);
}

NPlotterAxe* NoAxis(NPlotterPane*)
{
    return nullptr;
}

/// The height of a cell number's line in the standard font, measured once.
int NumberLineHeight()
{
    static const int height = []
    {
        int width = 0;
        int h = 0;
        QFont().GetTextSize(width, h, NStr("0"));
        return h;
    }();
    return height;
}

// Walks up from the view's parent and returns the nearest histogram grid. Null when there is none
// above, which callers treat as unsorted bars and no cell numbers.
GroupHistoGrid* GridOf(const NBaseView* view)
{
    for (NBaseView* parent = view != nullptr ? view->GetParentView() : nullptr; parent != nullptr;
         parent = parent->GetParentView())
        if (auto* grid =
                static_cast<GroupHistoGrid*>(parent->RuntimeCast(GroupHistoGrid::s_runtimeInfo)))
            return grid;
    return nullptr;
}
} // namespace

// GroupAxe

GroupAxe::GroupAxe(NPlotterPane* pane) : NPlotterAxe(pane, true, false), m_plotter(pane) {}

// The cast is unchecked, so a GroupAxe must sit on a GroupHistoPlotter. That holds here because
// NewLetterAxis is handed only to that class's base constructor.
GroupHistoPlotter& GroupAxe::Plotter() const
{
    return *static_cast<GroupHistoPlotter*>(m_plotter);
}

// The result refers to m_label, which the next call overwrites, so copy it to keep it. The tick's
// position goes through GetSortedIndex first, so a letter stays with its bar when sorting moves
// the bar.
const NBaseString& GroupAxe::GetLabel(int i)
{
    m_label.Clear();
    const long position = std::lround(TickValue(i));
    if (position < 0 || Plotter().GetData() == nullptr)
        return m_label;
    GroupHistoData::AppendLetter(Plotter().GetSortedIndex(int(position)), m_label);
    return m_label;
}

// Rounding to the nearest whole value gives bar 2 the values from about 1.5 to 2.5. The result is
// not clamped: left of the first slot it can be -1, and past the last one it can reach the bar
// count or more.
int GroupAxe::BarAtPixel(int pixel) const
{
    // Each bar stands in the middle of its own unit-wide slot.
    return int(std::lround(PixelToValue(pixel)));
}

void GroupAxe::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    NPlotterAxe::OnMouseMove(event, handled);
    QRootPane* root = GetRootPane();
    if (root == nullptr || Plotter().GetData() == nullptr)
        return;
    const QPoint inPlot = event.GetPositionIn(*m_plotter);
    const int bar = BarAtPixel(inPlot.x);
    NString text;
    Plotter().GetItemLabel(bar, text);
    // GetItemLabel leaves the text empty for a bar number outside the values, so moving off the
    // bars takes the tip down.
    if (text.GetLength() == 0)
    {
        root->HideTitleTip();
        return;
    }
    const QRect own = GetRectIn(m_plotter);
    // The anchor depends on the bar and not on the pointer, so the tip stays put while the pointer
    // moves within one slot.
    const int x = m_plotter->ValueToPoint(TickValue(0) + bar * GetTickStep(), 0).x;
    const QPoint anchor = m_plotter->MapPointTo(QPoint(x, own.bottom), nullptr);
    root->ShowTitleTip(anchor, QPoint(0, 10), text, MapRectTo(GetLocalBounds(), nullptr), nullptr,
                       nullptr);
}

void GroupAxe::OnMouseLeave()
{
    if (QRootPane* root = GetRootPane())
        root->HideTitleTip();
    NPlotterAxe::OnMouseLeave();
}

// GroupHistoPlotter

const NRuntimeInfo GroupHistoPlotter::s_runtimeInfo("GroupHistoPlotter");

int GroupHistoPlotter::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupHistoPlotter::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupHistoPlotter::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GroupHistoPlotter::GroupHistoPlotter(NGridCell* cell, GroupHistoData* values)
    : NPlotterPane(cell, &NewLetterAxis, &NPlotterPane::NewVerticalAxis, &NoAxis), m_values(values)
{
    // Bars and letters in the middle of their slots: the first and last stay inside the plot.
    GetLetterAxis()->centred = true;
    SetupAxes(true);
}

void GroupHistoPlotter::SetData(GroupHistoData* values)
{
    m_values = values;
    SetupAxes(true);
}

// With 8 bars the plot is 80 pixels wide and the letter axis runs from 0 to 7. An empty value set
// still gets the width of one bar, as the size uses at least 1.
void GroupHistoPlotter::SetupAxes(bool withRange)
{
    const int n = m_values != nullptr ? m_values->GetCount() : 2;
    SetSize(QPoint(kBarWidth * std::max(n, 1), kPlotHeight));
    NPlotterAxe* letters = GetLetterAxis();
    letters->SetRange(0, n - 1, 1);
    letters->SetTickSpacing(0, 10);
    letters->Layout();
    if (!withRange)
        return;
    GetValueAxis()->SetTickSpacing(1, 30);
    SetValueRange(1.0f, 0.0f);
}

// A min above max is the signal for "own range": SetupAxes passes 1 and 0 for this, and
// AdjustGradations passes its untouched start values. Equal bounds are not such a signal and go to
// the axis as they are.
void GroupHistoPlotter::SetValueRange(float min, float max)
{
    if (max < min)
    {
        min = max = 0.0f;
        if (m_values != nullptr)
            m_values->GetRange(min, max);
    }
    NPlotterAxe* axis = GetValueAxis();
    // The maximum at the top.
    axis->SetRange(max, min, 0);
    axis->Layout();
}

bool GroupHistoPlotter::IsSorted() const
{
    const GroupHistoGrid* grid = GridOf(this);
    return grid != nullptr && grid->IsSorted();
}

int GroupHistoPlotter::GetSortedIndex(int i) const
{
    return m_values != nullptr ? m_values->GetSortedIndex(i, IsSorted()) : i;
}

// Here i is a position on screen. It is checked against the count before being mapped to the
// sorted index, and a position out of range gives an empty text.
void GroupHistoPlotter::GetItemLabel(int i, NString& text) const
{
    text.Clear();
    if (m_values != nullptr && i >= 0 && i < m_values->GetCount())
        m_values->GetLabel(GetSortedIndex(i), text);
}

// Unlike in GetItemLabel, i is passed on without sorting. Without values the caller's colour is
// left as it was.
void GroupHistoPlotter::GetItemColour(int i, int n, QColor& colour) const
{
    if (m_values != nullptr)
        m_values->GetColor(i, n, colour);
}

bool GroupHistoPlotter::IsEmpty() const
{
    return m_values == nullptr || m_values->GetCount() == 0;
}

void GroupHistoPlotter::Draw(QDrawContext& context, const QRect& rect)
{
    NPlotterPane::Draw(context, rect);
    if (m_values == nullptr)
        return;
    BarPlot plot;
    plot.toPoint = [this](double bar, double value) { return ValueToPoint(bar, value); };
    plot.sorted = IsSorted();
    const QRect area = GetPlotArea();
    plot.lineStart = area.left;
    plot.lineEnd = area.right;
    plot.top = area.top;
    plot.bottom = area.bottom;
    m_values->Draw(context, plot);
}

// GroupHistoCell

const NRuntimeInfo GroupHistoCell::s_runtimeInfo("GroupHistoCell");

int GroupHistoCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupHistoCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupHistoCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The plotter is not kept in a member; GetPlotter finds it again as the cell's content.
GroupHistoCell::GroupHistoCell(int number, GroupHistoData* values) : NGridCell(number, true)
{
    (void)new GroupHistoPlotter(this, values);
}

GroupHistoPlotter* GroupHistoCell::GetPlotter() const
{
    NView* content = GetContent();
    return content != nullptr ? static_cast<GroupHistoPlotter*>(
                                    content->RuntimeCast(GroupHistoPlotter::s_runtimeInfo))
                              : nullptr;
}

// The smallest rectangle around the plotter and both axes. An empty result means there is no
// plotter, and GetPreferredExtents then falls back on the base class.
QRect GroupHistoCell::GetFullExtent() const
{
    const GroupHistoPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return kEmptyRect;
    QRect extent = plotter->GetRectIn(this);
    for (const NPlotterAxe* axis : {plotter->GetLetterAxis(), plotter->GetValueAxis()})
    {
        const QRect r = axis->GetRectIn(this);
        extent = QRect(std::min(extent.left, r.left), std::min(extent.top, r.top),
                       std::max(extent.right, r.right), std::max(extent.bottom, r.bottom));
    }
    return extent;
}

void GroupHistoCell::PlaceContent(bool framed)
{
    NGridCell::PlaceContent(framed);
    GroupHistoPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    const QRect extent = GetFullExtent();
    const QRect own = plotter->GetRectIn(this);
    // Shifts the plotter so that the whole extent, not the plotter itself, starts at 3. If the
    // value axis reaches 25 pixels left of the plotter, the plotter lands at 3 + 25 = 28.
    plotter->MoveTo(
        QPoint(3 + own.left - extent.left, NumberLineHeight() - 7 + own.top - extent.top));
    // False keeps the value range: AdjustGradations sets a common range just before calling
    // PlaceContent, and true would replace it with the plot's own.
    plotter->SetupAxes(false);
}

void GroupHistoCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const QRect extent = GetFullExtent();
    if (extent.IsEmpty())
    {
        NGridCell::GetPreferredExtents(widths, heights);
        return;
    }
    // The edges are inclusive, hence the + 1: an extent from 0 to 79 is 80 pixels wide and asks
    // for 85.
    widths.SetAll(extent.right - extent.left + 1 + 5);
    heights.SetAll(extent.bottom - extent.top + 1 + 11);
}

void GroupHistoCell::Draw(QDrawContext& context, const QRect& rect)
{
    NGridCell::Draw(context, rect);
    const GroupHistoGrid* grid = GridOf(this);
    const GroupHistoPlotter* plotter = GetPlotter();
    if (grid == nullptr || !grid->ShowsNumbers() || plotter == nullptr || plotter->IsEmpty())
        return;
    QFont italic;
    italic.SetStyle(QFont::kItalic);
    context.SetFont(italic);
    const NNumberStr number(GetKey(), 0);
    const QPoint size = context.GetTextSize(number);
    // Right-aligned, 3 pixels from the edge: in a cell 85 wide, a number 7 wide starts at 75.
    context.DrawTextRGB(QPoint(GetSize().x - 3 - size.x, 2), size, number, QColor(0, 0, 0),
                        QColor(255, 255, 255, 1), 0);
    context.ReleaseFont();
}

// GroupHistoGrid

const NRuntimeInfo GroupHistoGrid::s_runtimeInfo("GroupHistoGrid");

int GroupHistoGrid::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupHistoGrid::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupHistoGrid::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GroupHistoGrid::GroupHistoGrid(NBaseView* parent, NGridPageControl* pageControl, bool msRunKind)
    : NGridPane(parent, pageControl), m_msRunKind(msRunKind)
{
}

// m_data is destroyed after this body but before the base destructor runs, so cells left to the
// base would outlive the values they point to.
GroupHistoGrid::~GroupHistoGrid()
{
    // The cells point into the value set: they go first.
    NGridPane::DeleteAllCells();
}

void GroupHistoGrid::DeleteAllCells()
{
    NGridPane::DeleteAllCells();
    m_data.reset();
}

void GroupHistoGrid::ActOnSelectedCells(const NDynamicArray<int>& indices)
{
    SelectObjectsOfCells(indices);
}

// Replacing a set destroys the former one, so cells made over it must be deleted beforehand.
void GroupHistoGrid::TakeData(std::unique_ptr<ClassDatas> data)
{
    m_data = std::move(data);
}

// Null for an index out of range and for a cell of another class, so loops over the grid can test
// the result alone.
GroupHistoPlotter* GroupHistoGrid::GetPlotter(int index) const
{
    NGridCell* cell = index >= 0 && index < GetCount() ? GetCell(index) : nullptr;
    auto* histo =
        cell != nullptr
            ? static_cast<GroupHistoCell*>(cell->RuntimeCast(GroupHistoCell::s_runtimeInfo))
            : nullptr;
    return histo != nullptr ? histo->GetPlotter() : nullptr;
}

void GroupHistoGrid::SetValueKind(int kind)
{
    if (kind == m_valueKind)
        return;
    m_valueKind = kind;
    ApplyValueKind();
}

// Can be called directly to push the stored kind into a newly taken value set, for which
// SetValueKind would return early if the kind is unchanged.
void GroupHistoGrid::ApplyValueKind()
{
    {
        // The enclosing block closes this progress display before the gradations are adjusted.
        ShowProgress progress(NStr("Adjust normalization"),
                              NStr("Adjusting histograms normalization. Please wait..."), 1, false,
                              0.1, false, false, -1, ShowProgress::kStatusBar);
        if (m_data != nullptr)
        {
            if (m_msRunKind)
            {
                for (int r = 0; r < m_data->GetRowCount(); ++r)
                {
                    ClassData& row = m_data->GetRow(r);
                    for (int c = 0; c < row.GetClassCount(); ++c)
                        row.GetClass(c).SetValueType(m_valueKind);
                }
            }
            else
                (void)m_data->SetValueType(m_valueKind);
        }
        progress.Step();
    }
    // Must follow the change of kind, since the ranges are read back from the converted values.
    AdjustGradations(m_adaptive, false);
}

void GroupHistoGrid::SetDisplayMode(int kind, bool sorted, bool adaptive)
{
    // Stored before either branch, because both end in a redraw and the plotters read the flag
    // from the grid.
    m_sorted = sorted;
    if (kind == m_valueKind)
    {
        AdjustGradations(adaptive, true);
        return;
    }
    // Has to be set before SetValueKind, as ApplyValueKind passes the member on to
    // AdjustGradations.
    m_adaptive = adaptive;
    SetValueKind(kind);
}

// A common scale takes two passes: one to collect the widest range, one to apply it. Plots ranging
// over 0 to 5 and 2 to 9 both get 0 to 9. The progress total follows this, 24 steps for 12 cells
// against 12 when adaptive, and cells without a plotter count too.
void GroupHistoGrid::AdjustGradations(bool adaptive, bool withProgress)
{
    const int count = GetCount();
    std::unique_ptr<ShowProgress> progress;
    if (withProgress)
        progress = std::make_unique<ShowProgress>(
            NStr("Adjust Gradations"), NStr("Adjusting histograms gradations. Please wait..."),
            adaptive ? count : 2 * count, false, 0.1, false, false, -1,
            ShowProgress::kStatusBar);
    m_adaptive = adaptive;
    // Start values with min above max. When adaptive, or when no plot has values, they reach
    // SetValueRange unchanged and make each plot use its own range.
    float min = 1000000.0f;
    float max = -1000000.0f;
    if (!adaptive)
        for (int i = 0; i < count; ++i)
        {
            if (const GroupHistoPlotter* plotter = GetPlotter(i);
                plotter != nullptr && plotter->GetData() != nullptr)
            {
                float low = 0.0f;
                float high = 0.0f;
                plotter->GetData()->GetRange(low, high);
                min = std::min(min, low);
                max = std::max(max, high);
            }
            if (progress != nullptr)
                progress->Step();
        }
    for (int i = 0; i < count; ++i)
    {
        if (GroupHistoPlotter* plotter = GetPlotter(i))
        {
            plotter->SetValueRange(min, max);
            // The new range may alter the space the value axis takes, so the plot is placed again
            // within its cell, with its frame kept.
            GetCell(i)->PlaceContent(GetCell(i)->IsFramed());
        }
        if (progress != nullptr)
            progress->Step();
    }
    progress.reset();
    if (auto* pane = dynamic_cast<PaneWithGrid*>(GetParentView()))
        pane->FitCellsToContent();
    Invalidate();
}

// Indices are cell positions and are turned into the row numbers the cells carry as keys; those
// out of range are skipped. Without a value set the current selection is left alone, whereas an
// empty list still goes through with no rows.
void GroupHistoGrid::SelectObjectsOfCells(const NDynamicArray<int>& indices)
{
    if (m_data == nullptr)
        return;
    std::vector<int> rows;
    for (int i = 0; i < indices.GetCount(); ++i)
        if (NGridCell* cell =
                indices[i] >= 0 && indices[i] < GetCount() ? GetCell(indices[i]) : nullptr)
            rows.push_back(cell->GetKey());
    GelObjects selection;
    m_data->SelectObjects(rows, selection);
    selection.Synchronize(true);
}
