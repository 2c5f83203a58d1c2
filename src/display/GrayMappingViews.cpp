/*
 * Draws the contrast window's histogram, its range bar with two handles and its colour strip, and
 * turns handle drags into grey values. The views read the edited mapping and the histogram through
 * GrayMappingEditor and do not talk to one another. A press runs from OnMouseDown through
 * BeginDrag and the mouse task to DragTo, which reports the new values to the editor. Bins, curve
 * and handle positions are cached, so they have to be recomputed after the range, the edited
 * mapping or the size changes.
 */
#include "display/GrayMappingViews.h"

#include "display/ContrastMappingRules.h"
#include "numeric/DisplayColorTables.h"
#include "numeric/IntensityHistogram.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QMouseTrack.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cmath>

using namespace ContrastMappingRules;

namespace
{
constexpr int kWhite = 0;
constexpr int kBlack = 1;

int Round(double v)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(v));
}

/// Entry of the mapping's colour table (the grey table for a number naming none).
QColor TableColor(const MappingImageToPixmap& mapping, int entry)
{
    const DisplayColorTables::Table* table =
        DisplayColorTables::Get().GetTable(ColorMapping::ValidTable(mapping.colorTable));
    if (table == nullptr)
        table = DisplayColorTables::Get().GetTable(0);
    // Without even the grey table, the entry itself serves as the grey level: 128 gives (128, 128,
    // 128).
    if (table == nullptr)
        return QColor(std::uint8_t(entry), std::uint8_t(entry), std::uint8_t(entry));
    const DisplayColorTables::Entry& e = (*table)[std::clamp(entry, 0, 255)];
    return QColor(e.red, e.green, e.blue);
}

void FillColumn(QDrawContext& context, int x, int top, int bottom, const QColor& color)
{
    // Both ends are inclusive, so bottom equal to top is one pixel and bottom equal to top - 1 is
    // nothing. HistogramView::Draw relies on this for columns with no space above the bar or no
    // bar.
    if (bottom >= top)
        context.FillRectRGB(QRect(x, top, x, bottom), color);
}

/// The drag of the range control until the buttons are up.
class HandleDragTask : public QMouseTrack
{
public:
    explicit HandleDragTask(ContrastMappingRangeControl& control)
        : QMouseTrack(&control, false, 0.25), m_control(control)
    {
    }

protected:
    // DragTo reads the control's m_drag, which therefore has to stay in place until Run returns.
    void Track(const QPoint& point) override { m_control.DragTo(point); }

private:
    ContrastMappingRangeControl& m_control;
};
/// The one-pixel edges of b: the top and left in one colour, the bottom and right in another.
void DrawEdges(QDrawContext& context, const QRect& b, const QColor& topLeft,
               const QColor& bottomRight)
{
    context.FillRectRGB(QRect(b.left, b.top, b.right, b.top), topLeft);
    context.FillRectRGB(QRect(b.left, b.top, b.left, b.bottom), topLeft);
    // Drawn after the top and left, so the top right and bottom left corners take the second
    // colour.
    context.FillRectRGB(QRect(b.left, b.bottom, b.right, b.bottom), bottomRight);
    context.FillRectRGB(QRect(b.right, b.top, b.right, b.bottom), bottomRight);
}

/// The raised edges of b: white at the top and left, black at the bottom and right.
void DrawRaisedEdges(QDrawContext& context, const QRect& b)
{
    DrawEdges(context, b, GlobalColorTable::Get(kWhite), GlobalColorTable::Get(kBlack));
}
} // namespace

void DrawContrastFrame(QDrawContext& context, const QRect& b, const QColor& background)
{
    DrawRaisedEdges(context, b);
    const QRect i(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1);
    // Bounds less than three pixels wide or high have no inner ring: columns 0 to 1 would give an
    // inner left of 1 and right of 0.
    if (i.right < i.left || i.bottom < i.top)
        return;
    DrawEdges(context, i, background, background);
}

// HistogramView

HistogramView::HistogramView(NBaseView* parent, GrayMappingEditor& editor)
    : NView(parent), m_editor(editor)
{
}

void HistogramView::SetRange(std::int32_t first, std::int32_t last)
{
    // This mapping is the horizontal axis of the view, not the one being edited; the edited
    // minimum and maximum are placed on it by GetWindowColumns.
    m_mapping = GrayMapping(first, last, 1.0f);
    RecomputeBins();
    RecomputeCurve();
}

void HistogramView::OnResized()
{
    const QPoint size = GetSize();
    // Leaves two pixels on each side for the frame: a width of 100 gives columns 2 to 97, which is
    // 96 bins.
    m_inner = QRect(2, 2, size.x - 3, size.y - 3);
    RecomputeBins();
    RecomputeCurve();
}

// Fills m_bins with counts and then turns them in place into bar heights in pixels, which is why
// each run starts from an empty array and bins the histogram afresh.
void HistogramView::RecomputeBins()
{
    (void)m_bins.SetCount(0);
    const int width = m_inner.right - m_inner.left + 1;
    const int height = m_inner.bottom - m_inner.top + 1;
    if (width <= 0 || height <= 0)
        return;
    m_editor.GetHistogram().BinByMapping(m_mapping, width, m_bins);
    // Starting at 1 keeps the divisor log1p(m) above zero for an empty histogram. The first and
    // last bin are left out of the maximum, so a pile-up at either end does not flatten the rest.
    std::int32_t m = 1;
    for (int i = 1; i + 1 < m_bins.GetCount(); ++i)
        m = std::max(m, m_bins[i]);
    // Counts on a logarithmic axis: an image's background fills a few bins with nearly all
    // of its pixels, and on a linear axis every other bin would round to nothing.
    const double scale = double(height) / std::log1p(double(m));
    // With a height of 100 and a maximum of 999, a count of 99 becomes 67 pixels and 999 becomes
    // 100. An end bin of 9999 becomes 133, which Draw cuts at the top.
    for (int i = 0; i < m_bins.GetCount(); ++i)
        m_bins[i] = Round(scale * std::log1p(double(std::max(m_bins[i], 0))));
}

void HistogramView::GetWindowColumns(int& xl, int& xr) const
{
    const MappingImageToPixmap& edited = m_editor.GetEditedMapping();
    double f1 = 0.0;
    double f2 = 0.0;
    HandleFractions(edited.minGray, edited.maxGray, m_mapping.minGray, m_mapping.maxGray, f1, f2);
    const int width = m_inner.right - m_inner.left + 1;
    // With 96 columns and fractions 0.25 and 0.75 the window spans columns 24 to 72. A fraction of
    // 1 gives 96, one past the last column.
    xl = Round(width * f1);
    xr = Round(width * f2);
}

// Stores an x position for each level of the table, using the edited bending. The handle columns
// are baked in, so the curve goes stale when the edited minimum, maximum or bending changes until
// this runs again.
void HistogramView::RecomputeCurve()
{
    (void)m_curve.SetCount(0);
    const std::int32_t first = m_mapping.minGray;
    const std::int32_t last = m_mapping.maxGray;
    const int height = m_inner.bottom - m_inner.top + 1;
    // An empty range would divide by zero below; the curve then stays empty and Draw leaves the
    // line out.
    if (first >= last || height <= 0)
        return;
    int xl = 0;
    int xr = 0;
    GetWindowColumns(xl, xr);
    // The ramp's shape over the histogram's range, stretched between the handle columns.
    const GrayMapping shape(first, last, m_editor.GetEditedMapping().bending);
    NDynamicArray<std::int32_t> table;
    BuildLevelTable(shape, height, table);
    for (int i = 0; i < table.GetCount(); ++i)
    {
        // Levels above last are held at last so the curve cannot pass the right handle. With a
        // range of 0 to 1000, handles at columns 24 and 72 and a level of 250, the x is inner left
        // + 24 + 12. The subtraction is done in double, so a wide range cannot overflow.
        const double t = std::min(double(table[i]), double(last));
        (void)m_curve.Add(m_inner.left + xl +
                          Round((xr - xl) * (t - first) / (double(last) - first)));
    }
}

void HistogramView::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    const QColor background = GetBackgroundColor();
    const QColor window = GlobalColorTable::Get(kWindowColor);
    const QColor black = GlobalColorTable::Get(kBarColor);
    int xl = 0;
    int xr = 0;
    GetWindowColumns(xl, xr);
    for (int i = 0; i < m_bins.GetCount(); ++i)
    {
        const int x = m_inner.left + i;
        // Bars taller than the view, possible for the two end bins, are cut at the inner top.
        const int top = std::max(m_inner.bottom - m_bins[i], m_inner.top);
        FillColumn(context, x, m_inner.top, top - 1, (i < xl || i > xr) ? background : window);
        FillColumn(context, x, top, m_inner.bottom, black);
    }
    // The line runs along the bottom to the left handle, climbs the curve one row per entry, and
    // continues flat near the top to the right edge.
    if (xr >= xl && m_curve.GetCount() > 0)
    {
        NDynamicArray<QPoint> points;
        (void)points.Add(QPoint(m_inner.left, m_inner.bottom));
        (void)points.Add(QPoint(m_inner.left + xl, m_inner.bottom));
        for (int i = 0; i < m_curve.GetCount(); ++i)
            (void)points.Add(QPoint(m_curve[i], m_inner.bottom - i));
        (void)points.Add(QPoint(m_inner.left + xr, m_inner.top + 1));
        (void)points.Add(QPoint(m_inner.right, m_inner.top + 1));
        context.SetPen(kCurveColor, 2);
        context.DrawPolyline(&points[0], points.GetCount());
    }
    // Drawn last, so that anything the two-pixel pen puts on the border is covered.
    DrawContrastFrame(context, GetLocalBounds(), background);
}

// ContrastMappingRangeControl

struct ContrastMappingRangeControl::Drag
{
    HandleDrag rule;
    // The grey values at the time of the press, kept so that a handle that was not moved can give
    // back its exact value.
    std::int32_t minGray;
    std::int32_t maxGray;
};

ContrastMappingRangeControl::ContrastMappingRangeControl(NBaseView* parent,
                                                         GrayMappingEditor& editor)
    : NView(parent), m_editor(editor)
{
}

// Defined here because destroying m_drag needs the complete Drag type, which the header only
// declares.
ContrastMappingRangeControl::~ContrastMappingRangeControl() = default;

void ContrastMappingRangeControl::OnResized()
{
    const QPoint size = GetSize();
    // A height of 20 gives the bar rows 1 to 11 and the handle row 12 to 18.
    m_bar = QRect(1, 1, size.x - 2, size.y - 9);
    m_handleRow = QRect(1, size.y - 8, size.x - 2, size.y - 2);
    PlaceHandles();
}

void ContrastMappingRangeControl::SetFractions(double f1, double f2)
{
    // Order is restored before clamping, so (0.8, 0.2) becomes 0.2 and 0.8, and (1.4, -0.1)
    // becomes 0 and 1.
    m_f1 = std::clamp(std::min(f1, f2), 0.0, 1.0);
    m_f2 = std::clamp(std::max(f1, f2), 0.0, 1.0);
    PlaceHandles();
}

void ContrastMappingRangeControl::PlaceHandles()
{
    // Positions follow from the fractions here, so a resize keeps the chosen window; during a drag
    // DragTo derives them the other way round.
    m_xmin = HandlePosition(m_bar.left, m_bar.right, m_f1);
    m_xmax = HandlePosition(m_bar.left, m_bar.right, m_f2);
}

void ContrastMappingRangeControl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    const QColor background = GetBackgroundColor();
    const QColor black = GlobalColorTable::Get(kBlack);
    const QColor white = GlobalColorTable::Get(kWhite);
    const QRect bounds = GetLocalBounds();
    context.FillRectRGB(bounds, background);
    DrawContrastFrame(context, bounds, background);
    const MappingImageToPixmap& mapping = m_editor.GetEditedMapping();
    const int top = m_bar.top;
    // Closes the ramp, which fills the six rows above, with a black line.
    context.FillRectRGB(QRect(m_bar.left, top + 6, m_bar.right, top + 6), black);
    for (int x = m_bar.left; x <= m_bar.right; ++x)
        FillColumn(context, x, top, top + 5,
                   TableColor(mapping, RampEntry(x, m_xmin, m_xmax, mapping.invert)));
    const int w = HandleWidth(m_xmin, m_xmax);
    const int bottom = bounds.bottom;
    for (const int side : {0, 1})
    {
        const int x = side == 0 ? m_xmin : m_xmax;
        // The flags are mirror images: the left one extends to the right and the right one to the
        // left, so both lie inside the window.
        const int inward = side == 0 ? w : -w;
        const QPoint flag[] = {QPoint(x, top), QPoint(x + inward, top + 6),
                               QPoint(x + inward, m_handleRow.top), QPoint(x, m_handleRow.top)};
        context.FillPolygonRGB(flag, 4, background);
        context.SetPenRGB(black, 1);
        // Four points leave the side at x open; the black column drawn next closes it and carries
        // on to the bottom of the view.
        context.DrawPolyline(flag, 4);
        context.FillRectRGB(QRect(x, top, x, bottom), black);
        if (x - 1 >= bounds.left)
            context.FillRectRGB(QRect(x - 1, top, x - 1, bottom - 1), white);
    }
    // The joins bracket the window between the handles.
    context.FillRectRGB(QRect(m_xmin, m_handleRow.top, m_xmax, m_handleRow.top), black);
    context.FillRectRGB(QRect(m_xmin, m_handleRow.bottom, m_xmax, m_handleRow.bottom), black);
    // The highlight needs at least one free column between the handles; with xmin 10 and xmax 11
    // its left end would lie beyond its right end.
    if (m_handleRow.top + 1 < m_handleRow.bottom && m_xmin + 1 < m_xmax)
        context.FillRectRGB(QRect(m_xmin + 1, m_handleRow.top + 1, m_xmax - 1, m_handleRow.top + 1),
                            white);
}

void ContrastMappingRangeControl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    const QPoint p = event.GetPositionIn(*this);
    if (p.x >= m_xmin - kGrabDistance && p.x <= m_xmax + kGrabDistance)
    {
        (void)SetViewCursor(kCursor);
        handled = true;
    }
}

// Answers whether a handle was grabbed. Once the press is in the bar, m_drag is set even if none
// was, so OnMouseDown resets it in either case.
bool ContrastMappingRangeControl::BeginDrag(const QPoint& point)
{
    if (!m_bar.Contains(point))
        return false;
    const MappingImageToPixmap& mapping = m_editor.GetEditedMapping();
    m_drag = std::make_unique<Drag>(Drag{HandleDrag(m_bar.left, m_bar.right, m_xmin, m_xmax),
                                         mapping.minGray, mapping.maxGray});
    return m_drag->rule.Press(point.x) != HandleDrag::Grab::None;
}

void ContrastMappingRangeControl::DragTo(const QPoint& point)
{
    // Without a drag, or when the move changes nothing, the editor is not told and nothing is
    // redrawn.
    if (m_drag == nullptr || !m_drag->rule.Move(point.x))
        return;
    const HandleDrag& rule = m_drag->rule;
    m_xmin = rule.GetMin();
    m_xmax = rule.GetMax();
    m_f1 = PositionFraction(m_bar.left, m_bar.right, m_xmin);
    m_f2 = PositionFraction(m_bar.left, m_bar.right, m_xmax);
    const IntensityHistogram& histogram = m_editor.GetHistogram();
    const std::int32_t first = histogram.GetFirst();
    const std::int32_t last = histogram.GetLast();
    // An end that the rule traces back to the pressed minimum or maximum gets that grey value
    // unchanged. Converting from its position would shift it: over 200 columns, a range of 0 to
    // 65535 has more than 300 values per column. Either end may trace back to either value.
    auto valueOf = [&](int origin, double f)
    {
        if (origin == HandleDrag::kWasMin)
            return m_drag->minGray;
        if (origin == HandleDrag::kWasMax)
            return m_drag->maxGray;
        return ValueOfFraction(f, first, last);
    };
    const std::int32_t minGray = valueOf(rule.GetMinOrigin(), m_f1);
    const std::int32_t maxGray = valueOf(rule.GetMaxOrigin(), m_f2);
    // The editor is told before the redraw, because Draw reads the ramp's colours and inversion
    // from the edited mapping.
    m_editor.OnHandlesDragged(minGray, maxGray);
    RedrawNow();
}

bool ContrastMappingRangeControl::OnMouseDown(const NMouseEvent& event)
{
    // Other buttons are reported as handled but start nothing.
    if (event.button != NMouseEvent::kLeft)
        return true;
    const QPoint press = event.GetPositionIn(*this);
    if (BeginDrag(press))
    {
        HandleDragTask task(*this);
        task.Run(press);
    }
    // Ends the drag after the mouse loop, so a later DragTo without a new press returns at once.
    m_drag.reset();
    return true;
}

// GrayMappingRootView

GrayMappingRootView::GrayMappingRootView(QBaseWindow& window, const QResource& placeholder,
                                         GrayMappingEditor& editor)
    : QRootPane(window, placeholder, false)
{
    m_histogram = std::make_unique<HistogramView>(this, editor);
    m_range = std::make_unique<ContrastMappingRangeControl>(this, editor);
    m_children[0] = m_histogram.get();
    m_children[1] = m_range.get();
    // The children are laid out here because a resize during the base constructor cannot reach
    // this class's OnResized.
    LayOut(*m_histogram, *m_range, GetSize());
}

GrayMappingRootView::~GrayMappingRootView()
{
    // The children go in reverse order of creation, while the root pane they were given as parent
    // still exists.
    m_range.reset();
    m_histogram.reset();
}

void GrayMappingRootView::GetChildren(RBaseArray& children) const
{
    children.Init(m_children, 2);
}

void GrayMappingRootView::OnResized()
{
    QRootPane::OnResized();
    // A resize before both children exist is left to the base class.
    if (m_histogram != nullptr && m_range != nullptr)
        LayOut(*m_histogram, *m_range, GetSize());
}

void GrayMappingRootView::LayOut(HistogramView& histogram, ContrastMappingRangeControl& range,
                                 const QPoint& size)
{
    // A height of 120 gives the histogram rows 0 to 99 and the range control 100 to 119. Below 20
    // the split stays at 0 and the histogram gets no rows.
    const int split = std::max(size.y - kRangeHeight, 0);
    histogram.SetRect(QRect(0, 0, size.x - 1, split - 1));
    range.SetRect(QRect(0, split, size.x - 1, size.y - 1));
    // These calls recompute the inner areas, bins, curve and handle positions from the new sizes,
    // so they follow SetRect.
    histogram.OnResized();
    range.OnResized();
}

// ColorListView

ColorListView::ColorListView(QBaseWindow& window, const QResource& placeholder,
                             GrayMappingEditor& editor)
    : QRootPane(window, placeholder, false), m_editor(editor)
{
}

void ColorListView::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    DrawStrip(context, GetLocalBounds(), m_editor.GetEditedMapping());
}

void ColorListView::DrawStrip(QDrawContext& context, const QRect& bounds,
                              const MappingImageToPixmap& mapping)
{
    DrawRaisedEdges(context, bounds);
    const QRect inner(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
    const int width = inner.right - inner.left + 1;
    if (width <= 0 || inner.bottom < inner.top)
        return;
    int x = inner.left;
    for (int c = 0; c < 256; ++c)
    {
        // The end is exclusive and each colour starts where the last one stopped. On a strip
        // narrower than 256 pixels some colours do not get past x and are skipped.
        const int end = StripColumnEnd(inner.left, c, width);
        // Inverting mirrors the table, so the leftmost colour is entry 255.
        const int entry = mapping.invert ? 255 - c : c;
        if (end > x)
            context.FillRectRGB(QRect(x, inner.top, end - 1, inner.bottom),
                                TableColor(mapping, entry));
        // Keeps x from moving back, so no column is painted twice.
        x = std::max(x, end);
    }
}
