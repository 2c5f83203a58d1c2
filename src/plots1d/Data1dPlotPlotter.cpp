/*
 * Draws curves over a data axis and an intensity axis, puts an origin and a marker position on
 * top, and carries the shown interval between plot, range bar and gel images. SetDataRange scales
 * the data axis at once, but for unchanged curves it only marks the layers dirty. The next Draw
 * updates them for the current scale and pixel length and refits the intensity axis if that update
 * returns true. Curves, layers and display options come from the report, which may be null. Either
 * axis can be the horizontal one, so positions are computed along and across the data axis and
 * become points last.
 */
#include "plots1d/Data1dPlotPlotter.h"

#include "base/NNumberStr.h"
#include "base/QBusyState.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotCell.h"
#include "plots1d/Data1dPlotPane.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "plots1d/PositionLabelLayout.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "display/GelPane.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include <algorithm>

namespace
{
constexpr int kOriginColor = 10;
constexpr int kMarkerColor = 0;
constexpr int kTriangleHalfWidth = 5;
constexpr int kTriangleHeight = 11;
constexpr int kMeasureColor = 19;
constexpr int kOriginLabelColor = 7;
constexpr int kMarkerLabelColor = 1;
constexpr int kLabelBackground = 44;
constexpr int kTick = 3;

// An empty operand leaves the other unchanged, so a union can grow from an empty start without
// being stretched to its coordinates. For example, (2, 3, 10, 8) and (5, 1, 12, 6) give (2, 1, 12,
// 8).
QRect Union(const QRect& a, const QRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return QRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

// A missing report or missing curves count as a mass spectrum, so the base class gets a definite
// orientation in either case. It takes the pointer as a parameter because it runs in the
// initialiser list, before m_report is set.
bool KindOfReport(const Data1dPlotReport* report)
{
    const Data1dManager* curves = report != nullptr ? report->GetCurves() : nullptr;
    return curves == nullptr || curves->GetKind() == Data1d::kMassSpectrum;
}
} // namespace

const NRuntimeInfo Data1dPlotPlotter::s_runtimeInfo("Data1dPlotPlotter");

int Data1dPlotPlotter::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Data1dPlotPlotter::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Data1dPlotPlotter::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// A mass spectrum asks for a horizontal first axis; the pane turns it when vertical spectra
// ("AxisInverted") are preferred, which gives the orientation of the MS-Run images.
Data1dPlotPlotter::Data1dPlotPlotter(Data1dPlotCell* cell, Data1dPlotReport* report)
    : NPlotterPane(cell, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                   KindOfReport(report)),
      m_report(report), m_hover(std::make_unique<DrawingPointInfoContainer>())
{
    SetUpAxes();
    SetSize(QPoint(512, 200));
}

Data1dPlotPlotter::~Data1dPlotPlotter()
{
    // Callbacks still waiting for this object have to go before it does, or they would reach a
    // destroyed plotter. The hover container is switched off in the body because members are
    // destroyed only after it.
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_hover->ShowOnImages(false);
}

void Data1dPlotPlotter::SetUpAxes()
{
    const bool horizontal = IsDataHorizontal();
    // The two spacings follow the direction, not the axis: whichever axis lies horizontally gets
    // 70 and the upright one gets 40.
    GetDataAxis()->SetTickSpacing(0, horizontal ? 70 : 40);
    GetDataAxis()->labelDigits = 6;
    GetIntensityAxis()->SetTickSpacing(1, horizontal ? 40 : 70);
    SetLeftRoom(kRoom);
    SetTopRoom(kRoom);
}

void Data1dPlotPlotter::SetDataRange(double from, double to)
{
    if (m_report == nullptr)
        return;
    Data1dManager* curves = m_report->GetCurves();
    Data1dOverlayManager* layers = m_report->GetLayers();
    const bool modified = curves != nullptr && curves->IsModified();
    // The exact comparison makes a repeated call cheap. Modified curves pass even with the same
    // interval, because their layers must be rebuilt. SwitchOrientation resets both stored ends to
    // get past this test.
    if (from == m_from && to == m_to && !modified)
        return;
    m_from = from;
    m_to = to;
    if (ScrollData1dPlotWithTextRootView* bar = m_report->GetRangeBar())
        bar->SetShown(from, to);
    GetDataAxis()->SetRange(from, to, curves != nullptr ? curves->GetMinimumStep() : 1.0);
    GetDataAxis()->ComputeScale();
    if (layers == nullptr)
        return;
    // Modified curves need new layers. Otherwise the present layers stay and are brought up to
    // date by the next Draw.
    if (modified)
        layers->Rebuild();
    else
        layers->SetDirty(true);
    // This has to follow ComputeScale, since the images get the scale ends read back from the axis
    // and not the two arguments. The quiet call shows no message when the sheet has no images.
    if (m_report->syncToImages)
        ApplyIntervalToImages(true);
}

void Data1dPlotPlotter::SetFullRange(double low, double high)
{
    if (m_report == nullptr)
        return;
    const Data1dManager* curves = m_report->GetCurves();
    // Without curve data there is no step to go by, so a fixed fraction of the full range is used:
    // 500 to 3776.7 gives 3276.7 / 32767 = 0.1.
    m_minWidth = curves == nullptr || curves->IsEmpty(false) ? (high - low) / 32767.0
                                                             : curves->GetMinimumStep();
    if (ScrollData1dPlotWithTextRootView* bar = m_report->GetRangeBar())
        bar->SetFullRange(low, high);
}

void Data1dPlotPlotter::UpdateRangeBar(double from, double to)
{
    ScrollData1dPlotWithTextRootView* bar = m_report != nullptr ? m_report->GetRangeBar() : nullptr;
    // An empty bar is left alone here, whereas SetDataRange sets the shown interval on whatever
    // bar the report has.
    if (bar != nullptr && !bar->IsEmpty())
        bar->SetShown(from, to);
}

// Turns the values a and b into pixels along one image direction: y for a chromatogram, x
// otherwise. The other direction is copied from the visible rectangle, so the caller zooms in one
// direction only.
QRect Data1dPlotPlotter::IntervalRectOnImage(const Gel& run, const QRect& visible,
                                             bool chromatogram, double a, double b)
{
    const QRect image = run.GetImageRect();
    const int which = chromatogram ? 1 : 0;
    double first[2] = {0.0, 0.0};
    double second[2] = {0.0, 0.0};
    // Only the component in use is filled in. The other stays 0 and the pixel computed from it is
    // ignored.
    first[which] = a;
    second[which] = b;
    const QPoint p = run.ValueToPixel(first);
    const QPoint q = run.ValueToPixel(second);
    int low = chromatogram ? p.y : p.x;
    int high = chromatogram ? q.y : q.x;
    const int imageLow = chromatogram ? image.top : image.left;
    const int imageHigh = chromatogram ? image.bottom : image.right;
    // Pixels may fall while values rise; 300 and 120 then become 120 and 300. kNoPixel is no
    // position, so it takes no part in the ordering and is replaced below.
    if (low > high && low != kNoPixel && high != kNoPixel)
        std::swap(low, high);
    // A value outside the image stops at the edge on its side.
    if (low == kNoPixel)
        low = imageLow;
    if (high == kNoPixel)
        high = imageHigh;
    QRect rect = visible;
    if (chromatogram)
    {
        rect.top = std::min(low, high);
        rect.bottom = std::max(low, high);
    }
    else
    {
        rect.left = std::min(low, high);
        rect.right = std::max(low, high);
    }
    return rect;
}

// Zooms the gel panes of the current sheet to the interval shown on the data axis. No sheet and a
// sheet without panes both leave the list empty and end in the same message, or in silence when
// quiet is set.
void Data1dPlotPlotter::ApplyIntervalToImages(bool quiet)
{
    if (m_report == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    if (Sheet* sheet = GetCurrentSheet())
        sheet->GetAllPanes(panes);
    if (panes.GetCount() == 0)
    {
        if (!quiet)
            ShowMessage(nullptr, NMessageKind::Information, NStr("Apply Interval To Images"),
                        NStr("No images are selected."), NString(), -1);
        return;
    }
    const NPlotterAxe& data = *GetDataAxis();
    const double a = data.GetScaleMin();
    const double b = data.GetScaleMax();
    const bool chromatogram = m_report->IsChromatogram();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        const QRect rect =
            IntervalRectOnImage(pane.GetGel(), pane.GetVisibleRect(), chromatogram, a, b);
        pane.FitRect(rect, true);
    }
}

// Works in two modes. Synchronising takes the panes whose gel belongs to a plotted curve and shows
// the interval spanning them all, so 500 to 900 and 800 to 1200 give 500 to 1200; it never shows a
// message. A direct request looks at visible panes, needs exactly one, and tells the user when
// there are none or several.
void Data1dPlotPlotter::ApplyIntervalFromImages(const NDynamicArray<GelPane*>& panes,
                                                bool synchronising)
{
    const Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr;
    if (curves == nullptr || curves->IsEmpty(false))
        return;
    const bool chromatogram = m_report->IsChromatogram();
    // With these starting values the first accepted pane replaces both ends, and low stays above
    // high as long as no pane was accepted.
    double low = 1.7976931348623157e308;
    double high = -low;
    int count = 0;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        if (synchronising)
        {
            bool plotted = false;
            // Runs are compared by address, so a pane counts only if it shows the very Gel object
            // the curve refers to.
            for (int k = 0; k < curves->GetCount() && !plotted; ++k)
                plotted = curves->GetCurve(k).GetMSRun() == &pane.GetGel();
            if (!plotted)
                continue;
        }
        else if (!pane.IsVisible())
            continue;
        ++count;
        const QRect& visible = pane.GetVisibleRect();
        double first[2];
        double last[2];
        pane.GetGel().PixelToValue(QPoint(visible.left, visible.top), first);
        pane.GetGel().PixelToValue(QPoint(visible.right, visible.bottom), last);
        const int which = chromatogram ? 1 : 0;
        // Both corners enter both ends, because values along an image can run against its pixels.
        low = std::min({low, first[which], last[which]});
        high = std::max({high, first[which], last[which]});
    }
    if (low <= high && ((synchronising && count > 0) || (!synchronising && count == 1)))
    {
        SetDataRange(low, high);
        // SetDataRange leaves the bar untouched when the interval has not changed, so the bar is
        // set here in any case.
        UpdateRangeBar(low, high);
        RefreshCell();
        return;
    }
    if (synchronising)
        return;
    const NStr title("Apply Interval From Image");
    if (count == 0)
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("No image is selected"),
                    NStr("Please select one image."), -1);
    else if (count > 1)
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NStr("More than one image is selected"), NStr("Please select only one image."),
                    -1);
}

// A null pane becomes an empty list. When synchronising, nothing happens then; otherwise, if there
// are curves with data, the user is told that no image is selected.
void Data1dPlotPlotter::ApplyIntervalFromImage(GelPane* pane, bool synchronising)
{
    NDynamicArray<GelPane*> panes;
    if (pane != nullptr)
        (void)panes.Add(pane);
    ApplyIntervalFromImages(panes, synchronising);
}

// Takes the range from the fixed limits or from the layers; with neither it stays 0 to 0. Draw
// calls this after a layer update, so automatic scaling follows the visible interval.
void Data1dPlotPlotter::UpdateIntensityAxis()
{
    if (m_report == nullptr)
        return;
    double low = 0;
    double high = 0;
    if (m_report->fixedScale)
    {
        // The limits may be stored in either order, as the axis itself can run downwards: 80 and
        // 20 still give 20 to 80.
        low = std::min(m_report->fixedLow, m_report->fixedHigh);
        high = std::max(m_report->fixedLow, m_report->fixedHigh);
    }
    else if (const Data1dOverlayManager* layers = m_report->GetLayers())
        layers->IntensityRange(low, high);
    NPlotterAxe& axis = *GetIntensityAxis();
    // A vertical intensity axis grows upwards.
    if (IsDataHorizontal())
        axis.SetRange(high, low, 1.0);
    else
        axis.SetRange(low, high, 1.0);
    axis.ComputeScale();
    if (!m_report->fixedScale)
    {
        // The automatic scale is remembered as the fixed one, so switching fixedScale on starts
        // from the range last shown.
        m_report->fixedLow = axis.GetScaleMin();
        m_report->fixedHigh = axis.GetScaleMax();
    }
    // Without a common scale each curve has its own: no axis fits them all.
    axis.shown = m_report->fixedScale || m_report->sameScale;
}

// Stores the origin snapped by the layers; kNoValue, or a report without layers, clears it.
// Without applyOffset only the stored position changes, and neither axis nor cell is refreshed.
void Data1dPlotPlotter::SetOrigin(double value, bool applyOffset)
{
    const Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr;
    m_origin = value == kNoValue || layers == nullptr ? kNoValue : layers->SnapValue(value);
    if (!applyOffset)
        return;
    // The labels and the read-out count from the origin; the curves stay where they are.
    NPlotterAxe& axis = *GetDataAxis();
    // With an origin of 1000.5 the position 1002 reads as 1.5. Clearing the origin sets the offset
    // back to 0, which brings back absolute values.
    axis.SetValueOrigin(m_origin == kNoValue ? 0.0 : m_origin);
    axis.ComputeScale();
    // The whole ticks moved with the origin, and the shown scale with them.
    if (Data1dOverlayManager* shown = m_report != nullptr ? m_report->GetLayers() : nullptr)
        shown->SetDirty(true);
    RefreshCell();
}

// Snaps like SetOrigin but only stores the result; the axis offset stays and nothing is redrawn
// here.
void Data1dPlotPlotter::SetMarker(double value)
{
    const Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr;
    m_marker = value == kNoValue || layers == nullptr ? kNoValue : layers->SnapValue(value);
}

void Data1dPlotPlotter::DrawOriginLine(QDrawContext& context, const QRect& /*rect*/)
{
    DrawPosition(context, m_origin, kOriginColor);
}

void Data1dPlotPlotter::DrawMarkerLine(QDrawContext& context, const QRect& /*rect*/)
{
    DrawPosition(context, m_marker, kMarkerColor);
}

// Marks a position with a filled triangle at either edge and a line from tip to tip.
// DrawOriginLine and DrawMarkerLine differ only in the value and colour they pass.
void Data1dPlotPlotter::DrawPosition(QDrawContext& context, double value, int color)
{
    if (value == kNoValue)
        return;
    const int p = GetDataAxis()->ValueToPixel(value);
    const QPoint size = GetSize();
    const bool horizontal = IsDataHorizontal();
    // Along the marker band: from its inner edge t to the far edge b.
    const int t = horizontal ? kRoom : 0;
    const int b = horizontal ? size.y - 1 : size.x - 1 - kRoom;
    const auto at = [horizontal](int along, int across)
    { return horizontal ? QPoint(along, across) : QPoint(across, along); };
    // For p = 100 the first triangle has its base from 95 to 105 on t and its tip at t + 11. The
    // second is its mirror image at b.
    const QPoint first[3] = {at(p - kTriangleHalfWidth, t), at(p + kTriangleHalfWidth, t),
                             at(p, t + kTriangleHeight)};
    const QPoint second[3] = {at(p - kTriangleHalfWidth, b), at(p + kTriangleHalfWidth, b),
                              at(p, b - kTriangleHeight)};
    context.FillPolygon(first, 3, color);
    context.FillPolygon(second, 3, color);
    // XOR: drawing the position again takes the line away.
    context.SetXorPen(color, 1);
    context.DrawLine(at(p, t + kTriangleHeight), at(p, b - kTriangleHeight));
    // The context is used for more drawing afterwards, which must overwrite again and not combine
    // with what is there.
    context.SetRasterMode(QDrawContext::kModeCopy);
    // Drawn during a drag, the position shows at once.
    const QRect area = horizontal ? QRect(p - kTriangleHalfWidth, t, p + kTriangleHalfWidth, b)
                                  : QRect(t, p - kTriangleHalfWidth, b, p + kTriangleHalfWidth);
    context.Flush(area);
}

// The sign shows the direction: origin 500 and marker 480 give a distance of -20.
NString Data1dPlotPlotter::DistanceText(double origin, double marker)
{
    return NString(NNumberStr(marker - origin, -3, 0));
}

// Draws the origin, marker and distance labels with a measuring line between the positions. With
// keepOld false the areas remembered from the last call are painted over first; with keepOld true
// the label area keeps growing, so a later erase still covers the older labels.
void Data1dPlotPlotter::DrawPositionLabels(QDrawContext& context, const QRect& /*rect*/,
                                           bool keepOld)
{
    if (!keepOld)
    {
        for (const QRect& old : {m_labelRect, m_measureRect})
            if (!old.IsEmpty())
                context.FillRectRGB(old, GetBackgroundColor());
        m_labelRect = kEmptyRect;
        m_measureRect = kEmptyRect;
    }
    const bool hasOrigin = m_origin != kNoValue;
    const bool hasMarker = m_marker != kNoValue;
    if (!hasOrigin && !hasMarker)
        return;
    const bool horizontal = IsDataHorizontal();
    const QPoint size = GetSize();
    const QRect local(0, 0, size.x - 1, size.y - 1);
    const int first = horizontal ? local.left : local.top;
    const int last = horizontal ? local.right : local.bottom;
    const NPlotterAxe& data = *GetDataAxis();
    // A missing position goes to the layout as pixel 0 with a text size of 0 by 0. The drawing
    // below tests hasOrigin and hasMarker and not these pixels.
    const int a = hasOrigin ? data.ValueToPixel(m_origin) : 0;
    const int b = hasMarker ? data.ValueToPixel(m_marker) : 0;
    // Clamped copies keep the measuring line inside the plot, while a and b keep the true
    // positions. In a plot 512 pixels long, a position at 600 is clamped to 511.
    const int g = std::clamp(a, first, last);
    const int l = std::clamp(b, first, last);
    const int line = horizontal ? local.top + PositionLabelLayout::kHorizontalLine
                                : local.right - PositionLabelLayout::kHorizontalLine;
    const auto at = [horizontal](int along, int across)
    { return horizontal ? QPoint(along, across) : QPoint(across, along); };

    const NString originText = hasOrigin ? NString(NNumberStr(m_origin, 6, 3)) : NString();
    const NString markerText = hasMarker ? NString(NNumberStr(m_marker, 6, 3)) : NString();
    const NString distanceText =
        hasOrigin && hasMarker ? DistanceText(m_origin, m_marker) : NString();
    context.SetFont(NPlotterAxe::GetLabelFont());
    const auto measure = [&context](const NString& text)
    { return text.GetLength() > 0 ? context.GetTextSize(text) : QPoint(0, 0); };
    PositionLabelLayout layout;
    layout.Place(horizontal, local, a, b, measure(originText), measure(markerText),
                 measure(distanceText));
    m_labelRect = Union(m_labelRect, layout.area);

    if (hasOrigin && hasMarker)
    {
        context.SetPen(kMeasureColor, 1);
        context.DrawLine(at(std::min(g, l), line), at(std::max(g, l) + 1, line));
        QRect measured = Union(QRect(at(std::min(g, l), line).x, at(std::min(g, l), line).y,
                                     at(std::max(g, l), line).x, at(std::max(g, l), line).y),
                               kEmptyRect);
        // Ticks across the line: the origin's towards the plot, the marker's away from it.
        const int inward = horizontal ? 1 : -1;
        // A tick marks a true position only. Where clamping moved the end of the line, g differs
        // from a and the tick is left out; the marker end below follows the same rule.
        if (g == a)
        {
            context.DrawLine(at(g, line), at(g, line + inward * kTick));
            measured =
                Union(measured, QRect(std::min(at(g, line).x, at(g, line + inward * kTick).x),
                                      std::min(at(g, line).y, at(g, line + inward * kTick).y),
                                      std::max(at(g, line).x, at(g, line + inward * kTick).x),
                                      std::max(at(g, line).y, at(g, line + inward * kTick).y)));
        }
        if (l == b)
        {
            context.DrawLine(at(l, line), at(l, line - inward * kTick));
            measured =
                Union(measured, QRect(std::min(at(l, line).x, at(l, line - inward * kTick).x),
                                      std::min(at(l, line).y, at(l, line - inward * kTick).y),
                                      std::max(at(l, line).x, at(l, line - inward * kTick).x),
                                      std::max(at(l, line).y, at(l, line - inward * kTick).y)));
        }
        m_measureRect = measured;
        DrawLabel(context, layout.distance, distanceText, kMeasureColor, horizontal);
    }
    if (hasOrigin)
        DrawLabel(context, layout.origin, originText, kOriginLabelColor, horizontal);
    if (hasMarker)
        DrawLabel(context, layout.marker, markerText, kMarkerLabelColor, horizontal);
    // A position outside the plot: its label is underlined, with a tick on the side it lies.
    const auto underline = [&](bool set, int pixel, const QRect& box)
    {
        // Only positions beyond the plot ends are underlined, and only if the layout gave their
        // label a box.
        if (!set || (pixel >= first && pixel <= last) || box.IsEmpty())
            return;
        const int start = horizontal ? box.left : box.top;
        const int end = horizontal ? box.right : box.bottom;
        const int under = horizontal ? box.bottom + 1 : box.left - 1;
        context.SetPen(kMeasureColor, 1);
        context.DrawLine(at(start, under), at(end + 1, under));
        // The tick sits near the end of the label that points to the position. For a box from 10
        // to 60 it is at 11 when the position lies before the plot and at 58 when it lies behind.
        const int tick = pixel < first ? start + 1 : end - 2;
        context.DrawLine(at(tick, under - 1), at(tick, under + 3));
        // The underline joins the remembered area, so the next call with keepOld false removes it
        // together with the label.
        m_labelRect = Union(m_labelRect, horizontal ? QRect(start, box.top, end, under + 2)
                                                    : QRect(under - 2, start, box.right, end));
    };
    underline(hasOrigin, a, layout.origin);
    underline(hasMarker, b, layout.marker);
    // Pairs with SetFont above; the early return for missing positions comes before the font is
    // set.
    context.ReleaseFont();
}

void Data1dPlotPlotter::DrawLabel(QDrawContext& context, const QRect& box, const NString& text,
                                  int color, bool horizontal)
{
    if (box.IsEmpty() || text.GetLength() == 0)
        return;
    if (horizontal)
        context.DrawText(QPoint(box.left, box.top), text, color, kLabelBackground, 0);
    else
        context.DrawRotatedText(QPoint(box.right, box.top), 270, text, color);
}

void Data1dPlotPlotter::RefreshCell()
{
    if (NGridCell* cell = GetHost())
    {
        // The layout is renewed before the cell is invalidated, so the repaint finds it up to
        // date. A plotter without a host does nothing.
        cell->OnResized();
        cell->Invalidate();
    }
}

// Gives the abscissa unit and value, then the ordinate unit and value. Without curves there are no
// units to name and the result is a single blank. The data value is printed as passed, so the
// caller takes the origin off first.
NString Data1dPlotPlotter::GetCursorText(double dataValue, double intensity) const
{
    const Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr;
    NString text(" ");
    if (curves == nullptr)
        return text;
    text.Append(GetAxisUnitName(curves->GetAbscissaUnit()), NStr(" "), NNumberStr(dataValue, 6, 3),
                NStr(",  "), GetAxisUnitName(curves->GetOrdinateUnit()), NStr(" "),
                NNumberStr(intensity, 6, 3));
    return text;
}

void Data1dPlotPlotter::ShowCursorValues(double dataValue, double intensity)
{
    // The read-out counts from the axis origin like the tick labels: with an origin of 1000, a
    // data value of 1250.5 is shown as 250.5. A host of another cell type is ignored.
    if (auto* cell = dynamic_cast<Data1dPlotCell*>(GetHost()))
        cell->ShowCursorText(GetCursorText(dataValue - GetDataAxis()->GetValueOrigin(), intensity));
}

void Data1dPlotPlotter::ClearCursorValues()
{
    if (auto* cell = dynamic_cast<Data1dPlotCell*>(GetHost()))
        cell->ShowCursorText(NString());
}

void Data1dPlotPlotter::SwitchOrientation()
{
    // Read before the exchange, because the new axes would otherwise lose the offset chosen in
    // SetOrigin.
    const double origin = GetDataAxis()->GetValueOrigin();
    ExchangeAxes();
    GetDataAxis()->SetValueOrigin(origin);
    SetLeftRoom(kRoom);
    SetTopRoom(kRoom);
    if (m_report == nullptr)
        return;
    // The new axes have no range yet: the interval must be applied even when it is the same.
    m_from = kNoValue;
    m_to = kNoValue;
    double low = 0;
    double high = 0;
    m_report->GetInterval(low, high);
    // Going through the pane lays out the cell before the interval is set, as SetInterval does
    // both in that order.
    if (auto* pane = dynamic_cast<Data1dPlotPane*>(m_report->GetPane()))
        pane->SetInterval(low, high);
}

// Prepares the curves again whose run has a spectra file; others keep their data. If no curve
// qualifies, the report is neither marked as modified nor redrawn.
void Data1dPlotPlotter::RefreshCurvesForMassStep()
{
    Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr;
    if (curves == nullptr)
        return;
    // Lasts until the function returns, so it covers the redraw as well as the loop.
    const QBusyState busy;
    bool refreshed = false;
    for (int i = curves->GetCount() - 1; i >= 0; --i)
    {
        Data1d& curve = curves->GetCurve(i);
        const Gel* run = curve.GetMSRun();
        if (run == nullptr || !run->HasSpectraFile())
            continue;
        // Mass spectra give up their extractor before Prepare; curves of other kinds are just
        // prepared again.
        if (curve.GetKind() == Data1d::kMassSpectrum)
            curve.DropExtractor();
        curve.Prepare();
        refreshed = true;
    }
    if (!refreshed)
        return;
    // SetDataRange takes this flag as the reason to rebuild the layers even for an unchanged
    // interval, so it is set before the redraw.
    curves->SetModified();
    m_report->Redraw();
}

void Data1dPlotPlotter::Draw(QDrawContext& context, const QRect& rect)
{
    if (m_report == nullptr)
        return;
    Data1dOverlayManager* layers = m_report->GetLayers();
    NPlotterAxe& data = *GetDataAxis();
    NPlotterAxe& intensity = *GetIntensityAxis();
    // The layers are updated before anything is painted, so that the base class and the curves
    // work with the same intensity scale.
    if (layers != nullptr &&
        layers->Update(data.GetScaleMin(), data.GetScaleMax(), data.GetLength()))
        UpdateIntensityAxis();
    const QColor& window = m_report->GetBackgroundColor();
    SetBackgroundColor(QColor(window.red, window.green, window.blue));
    NPlotterPane::Draw(context, rect);
    if (layers != nullptr)
    {
        const QPoint size = GetSize();
        // The area is given by its last pixels, not its size: 512 by 200 becomes (0, 0, 511, 199).
        // A shared scale is used for both sameScale and fixedScale.
        layers->Draw(context, rect, QRect(0, 0, size.x - 1, size.y - 1), data, intensity,
                     m_report->sameScale || m_report->fixedScale, m_report->GetPeakShape(),
                     m_report->ShowsAnnotations(), m_report->DrawsPoints());
    }
    // Origin, marker and labels follow the curves so that they lie on top. The labels keep the old
    // areas here, since erasing them would paint over curves just drawn.
    DrawOriginLine(context, rect);
    DrawMarkerLine(context, rect);
    DrawPositionLabels(context, rect, true);
}

void Data1dPlotPlotter::OnResized()
{
    NPlotterPane::OnResized();
    // Another length along the data axis asks for points at the new resolution.
    if (Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr)
        layers->SetDirty(true);
}

bool Data1dPlotPlotter::IsEmpty() const
{
    const Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr;
    // Goes by the number of curves alone, whatever they contain; a missing report or missing
    // curves count as empty too.
    return curves == nullptr || curves->GetCount() == 0;
}
