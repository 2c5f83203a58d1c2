/*
 * Paints everything of a plot that lies around the plotter: the cell's background, the two unit
 * names and the cursor read-out. On a resize the plotter is fitted to the cell, moved so that its
 * axes start at the cell's origin, shrunk by whatever still sticks out, and only then laid out.
 * The boxes of the unit names are computed in one place, and both the drawing and the axes' label
 * keep-out use them, so the two agree. The read-out is a single record shared by the whole
 * program, so a text shown in one cell first erases the text left in another.
 */
#include "plots1d/Data1dPlotCell.h"

#include "msrun/ImageAxes.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "ui/QFont.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int kTextColor = 1;
constexpr int kTextBackground = 44;
constexpr int kExtraWidth = 5;
constexpr int kReadOutColor = 14;
constexpr int kReadOutBackground = 44;

/// The last read-out drawn: one for the whole program, in the coordinates of its cell.
struct ReadOut
{
    // Not owned; the cell's destructor resets the record, so the pointer does not outlive the
    // cell.
    Data1dPlotCell* cell = nullptr;
    QRect rect = kEmptyRect;
};

/// The names of the horizontal and the vertical axis's units.
void UnitNames(const Data1dPlotPlotter& plotter, const Data1dManager& curves, NString& across,
               NString& down)
{
    // The abscissa unit belongs to the data axis, so the two names change places when that axis
    // runs vertically.
    const NStr& dataUnit = GetAxisUnitName(curves.GetAbscissaUnit());
    const NStr& intensityUnit = GetAxisUnitName(curves.GetOrdinateUnit());
    const bool horizontal = plotter.IsDataHorizontal();
    across = horizontal ? dataUnit : intensityUnit;
    down = horizontal ? intensityUnit : dataUnit;
}

// Measures in the same label font that Draw selects, so the boxes fit the text really drawn.
QPoint TextSize(const NBaseString& text)
{
    int width = 0;
    int height = 0;
    NPlotterAxe::GetLabelFont().GetTextSize(width, height, text);
    return QPoint(width, height);
}

ReadOut& LastReadOut()
{
    static ReadOut readOut;
    return readOut;
}
} // namespace

const NRuntimeInfo Data1dPlotCell::s_runtimeInfo("Data1dPlotCell");

int Data1dPlotCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Data1dPlotCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Data1dPlotCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The plotter gets this cell as its parent and is not kept in a member; GetPlotter finds it again
// as the cell's content.
Data1dPlotCell::Data1dPlotCell(Data1dPlotReport& report) : NGridCell(0, true)
{
    (void)new Data1dPlotPlotter(this, &report);
}

// Null when the cell has no content, so the callers here test the result before they use it.
Data1dPlotPlotter* Data1dPlotCell::GetPlotter() const
{
    NView* content = GetContent();
    return content != nullptr ? static_cast<Data1dPlotPlotter*>(
                                    content->RuntimeCast(Data1dPlotPlotter::s_runtimeInfo))
                              : nullptr;
}

// The cell paints its whole rectangle, so the rooms of the axes and of the marker band inside
// the plotter (which fills only its plot area) take the cell's background.
void Data1dPlotCell::Draw(QDrawContext& context, const QRect& rect)
{
    // Filled before the early return below, so a cell without curves still gets its background.
    context.FillRectRGB(rect, GetBackgroundColor());
    const Data1dPlotPlotter* plotter = GetPlotter();
    const Data1dPlotReport* report = plotter != nullptr ? plotter->GetReport() : nullptr;
    const Data1dManager* curves = report != nullptr ? report->GetCurves() : nullptr;
    if (curves == nullptr)
        return;
    // The axes draw after the cell: their labels keep off the names drawn here.
    KeepLabelsOffTitles();
    NString across;
    NString down;
    UnitNames(*plotter, *curves, across, down);
    QRect acrossBox;
    QRect downBox;
    GetTitleRects(acrossBox, downBox);
    context.SetFont(NPlotterAxe::GetLabelFont());
    context.DrawText(QPoint(acrossBox.left, acrossBox.top), across, kTextColor, kTextBackground, 0);
    // Rotated text is placed by its base point, which GetTitleRects puts one pixel below the box;
    // the + 1 brings it back.
    context.DrawRotatedText(QPoint(downBox.left, downBox.bottom + 1), 90, down, kTextColor);
    context.ReleaseFont();
}

void Data1dPlotCell::GetTitleRects(QRect& across, QRect& down) const
{
    // Emptied first, so that the early return leaves two empty boxes, which KeepLabelsOffTitles
    // skips.
    across = down = kEmptyRect;
    const Data1dPlotPlotter* plotter = GetPlotter();
    const Data1dPlotReport* report = plotter != nullptr ? plotter->GetReport() : nullptr;
    const Data1dManager* curves = report != nullptr ? report->GetCurves() : nullptr;
    if (curves == nullptr)
        return;
    NString acrossText;
    NString downText;
    UnitNames(*plotter, *curves, acrossText, downText);
    const QPoint acrossSize = TextSize(acrossText);
    const QPoint downSize = TextSize(downText);
    const bool horizontal = plotter->IsDataHorizontal();
    const QPoint size = GetSize();
    // With a vertical data axis a strip of kRoom pixels at the right stays free, and the name
    // moves left by that much.
    const int band = horizontal ? 0 : Data1dPlotPlotter::kRoom;
    // In a cell of 300 by 200 with horizontal data, a name of 40 by 12 starts at (262, 188) and
    // ends at (301, 199): it reaches into the extra width that GetPreferredExtents adds.
    const QPoint at(size.x - 1 + kExtraWidth - acrossSize.x - 2 - band,
                    size.y - 1 - acrossSize.y + 1);
    across = QRect(at.x, at.y, at.x + acrossSize.x - 1, at.y + acrossSize.y - 1);
    // Turned by 90 degrees, the text runs up from its reference point, its top to the left.
    const int top = horizontal ? Data1dPlotPlotter::kRoom : 0;
    // The text's length becomes its height here. With vertical data a name of 60 by 12 has its
    // base at 0 + 60 + 6 + 2 = 68, so its box covers rows 8 to 67 and columns 0 to 11.
    const int base = top + downSize.x + downSize.y / 2 + 2;
    down = QRect(0, base - downSize.x, downSize.y - 1, base - 1);
}

void Data1dPlotCell::KeepLabelsOffTitles()
{
    Data1dPlotPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    QRect across;
    QRect down;
    GetTitleRects(across, down);
    // The boxes are in the cell's coordinates and the axes get them in the plotter's: with the
    // plotter at (50, 17), a left edge of 262 becomes 212.
    const QRect at = plotter->GetRectIn(this);
    std::vector<QRect> rects;
    for (const QRect& title : {across, down})
        if (!title.IsEmpty())
            rects.push_back(QRect::Translated(title, QPoint(-at.left, -at.top)));
    for (NPlotterAxe* axis : {plotter->GetDataAxis(), plotter->GetIntensityAxis()})
        if (axis != nullptr)
            axis->SetLabelKeepOut(rects);
}

void Data1dPlotCell::OnResized()
{
    Data1dPlotPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    // Fitting and placing come first, because the overflow below is measured from the positions
    // they produce.
    plotter->FitToParent();
    PlaceContent(IsFramed());
    // Our axes lie outside the plotter's rectangle: the plotter gives up what they take beyond
    // the cell, so that the whole plot stays inside it.
    const QRect extent = GetFullExtent();
    const QPoint size = GetSize();
    // Edges are inclusive: in a cell 300 wide, an extent ending at 309 is 10 pixels too wide, so a
    // plotter of 240 shrinks to 230. The max with 0 means that the plotter is never enlarged here.
    const QPoint overflow(std::max(0, extent.right - (size.x - 1)),
                          std::max(0, extent.bottom - (size.y - 1)));
    if (overflow != QPoint(0, 0))
    {
        const QPoint plot = plotter->GetSize();
        plotter->SetSize(
            QPoint(std::max(1, plot.x - overflow.x), std::max(1, plot.y - overflow.y)));
        // The axes' rectangles are measured again, since the plotter's size has changed.
        PlaceContent(IsFramed());
    }
    // Needs the final size; the keep-out boxes follow, as they depend on the plotter's final
    // position.
    plotter->Layout();
    KeepLabelsOffTitles();
}

QRect Data1dPlotCell::GetFullExtent() const
{
    const Data1dPlotPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return kEmptyRect;
    QRect extent = plotter->GetRectIn(this);
    for (const NPlotterAxe* axis : {plotter->GetDataAxis(), plotter->GetIntensityAxis()})
        if (axis != nullptr)
        {
            const QRect r = axis->GetRectIn(this);
            extent = QRect(std::min(extent.left, r.left), std::min(extent.top, r.top),
                           std::max(extent.right, r.right), std::max(extent.bottom, r.bottom));
        }
    return extent;
}

void Data1dPlotCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const QPoint size = GetSize();
    widths.SetAll(size.x + kExtraWidth);
    heights.SetAll(size.y + Data1dPlotPlotter::kRoom);
}

void Data1dPlotCell::PlaceContent(bool /*framed*/)
{
    Data1dPlotPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    // The plotter's full extent: its rectangle and those of its axes, around it.
    const QRect extent = GetFullExtent();
    const QRect own = plotter->GetRectIn(this);
    // The plotter moves by as much as the extent's corner is off the origin: with the plotter at x
    // 10 and an axis starting at -30, it goes to 40 and the axis to 0.
    plotter->MoveTo(QPoint(own.left - extent.left, own.top - extent.top));
}

void Data1dPlotCell::Redraw(QDrawContext& /*context*/) {}

void Data1dPlotCell::ShowCursorText(const NBaseString& text)
{
    ReadOut& last = LastReadOut();
    // The old text is erased through a context of the cell that shows it, which may be another
    // cell than this one.
    if (last.cell != nullptr && !last.rect.IsEmpty())
        if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*last.cell))
        {
            context->FillRectRGB(last.rect, last.cell->GetBackgroundColor());
            context->Flush(last.rect);
        }
    // Reset before the returns below, so an empty text or a missing context leaves no stale
    // rectangle to erase next time.
    last = ReadOut();
    if (text.GetLength() == 0)
        return;
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this);
    if (context == nullptr)
        return;
    const Data1dPlotPlotter* plotter = GetPlotter();
    const int left = plotter != nullptr ? plotter->GetLeftRoom() : 0;
    context->SetFont(NPlotterAxe::GetLabelFont());
    const QPoint size = context->GetTextSize(text);
    // Sits on the cell's last rows: a text 12 high in a cell 200 high covers rows 188 to 199.
    const QRect rect(left, GetSize().y - size.y, left + size.x - 1, GetSize().y - 1);
    context->DrawText(QPoint(rect.left, rect.top), text, kReadOutColor, kReadOutBackground, 0);
    context->ReleaseFont();
    context->Flush(rect);
    last.cell = this;
    last.rect = rect;
}

// The reference goes to the shared record, so its value changes with the next ShowCursorText.
const QRect& Data1dPlotCell::GetCursorTextRect()
{
    return LastReadOut().rect;
}

Data1dPlotCell::~Data1dPlotCell()
{
    if (LastReadOut().cell == this)
        LastReadOut() = ReadOut();
}

void Data1dPlotCell::SetDataRange(double from, double to)
{
    if (Data1dPlotPlotter* plotter = GetPlotter())
        plotter->SetDataRange(from, to);
}
