// The MS-Run pane's read-outs of the pixel under the pointer.

#include "display/GelPane.h"

#include "base/NNumberStr.h"
#include "command/CommandHost.h"
#include "display/CursorInformation.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/PaneStatusHost.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlayManager.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/SpotsManager.h"
#include "ui/QApplication.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

namespace
{
/// The mouse mode whose pointer shapes follow the selection box.
constexpr int kRegionMode = 2;

/// Cursor-table entries of the region mode's pointer shapes.
constexpr int kInsideBoxCursor = 14;
constexpr int kHorizontalEdgeCursor = 25;
constexpr int kVerticalEdgeCursor = 26;
constexpr int kFallingDiagonalCursor = 27;
constexpr int kRisingDiagonalCursor = 28;

/// The pointer shape over the box at point: a cursor entry, or -1 for the mode's own.
int RegionCursor(const SelectionBox& box, const QPoint& point, bool inverted)
{
    // Bits 1 and 2 stand for the vertical edges, bits 4 and 8 for the horizontal ones. A corner
    // sets one of each pair: 5 (1+4) and 10 (2+8) get the falling diagonal, 6 and 9 the rising
    // one.
    const int code = box.HitTest(point);
    const bool vertical = (code & 3) != 0;
    const bool horizontal = (code & 12) != 0;
    if (vertical && horizontal)
        return code == 5 || code == 10 ? kFallingDiagonalCursor : kRisingDiagonalCursor;
    // Inverted axes exchange rows and columns on the screen, so a vertical edge appears as a
    // horizontal one. Corners need no such swap, since exchanging the axes keeps a falling
    // diagonal falling.
    if (vertical)
        return inverted ? kHorizontalEdgeCursor : kVerticalEdgeCursor;
    if (horizontal)
        return inverted ? kVerticalEdgeCursor : kHorizontalEdgeCursor;
    // Reached only when no edge was hit, so edges win over the inside and the anchor.
    if (box.Contains(point) || box.IsOnAnchor(point))
        return kInsideBoxCursor;
    return -1;
}

/// The pane under the pointer; user-interface thread only.
GelPane* s_pointerPane = nullptr;

void Append(std::string& out, const NBaseString& text)
{
    // Empty text adds nothing, and its pointer is not read.
    if (text.GetLength() > 0)
        out.append(text.GetText(), std::size_t(text.GetLength()));
}

/// value (7 significant digits; "-" when negative and not forced) followed by [unit].
void AppendValueText(std::string& out, double value, const NBaseString& unit, bool evenNegative)
{
    // Without evenNegative a value of -1.5 reads as "-" followed by the unit in brackets; with it
    // the number itself is written.
    if (value >= 0.0 || evenNegative)
        Append(out, NNumberStr(value, 7, 3));
    else
        out += '-';
    out += '[';
    Append(out, unit);
    out += ']';
}

// The read-out's texts are written into one string: the read-out changes at every pointer move.

void AppendXText(std::string& out, const GelPane::CursorData& data, int unit)
{
    // Units 0 and 2 both show the axis value; only unit 2 shows it when negative. An unknown unit
    // gives a bare dash with no brackets.
    switch (unit)
    {
    case 0:
        AppendValueText(out, data.values[0], data.xUnit, false);
        break;
    case 1:
        Append(out, NNumberStr(data.point.x, 0));
        out += "[pix]";
        break;
    case 2:
        AppendValueText(out, data.values[0], data.xUnit, true);
        break;
    default:
        out += '-';
        break;
    }
}

void AppendYText(std::string& out, const GelPane::CursorData& data, int unit)
{
    switch (unit)
    {
    case 0:
        AppendValueText(out, data.values[1], data.yUnit, false);
        break;
    case 1:
        Append(out, NNumberStr(data.point.y, 0));
        out += "[pix]";
        break;
    case 2:
        // Needs data collected with withSpectrumId set, otherwise the identifier was never looked
        // up.
        Append(out, data.spectrumId);
        out += "[SpectrumID]";
        break;
    default:
        out += '-';
        break;
    }
}

void AppendIntensityText(std::string& out, const GelPane::CursorData& data)
{
    // The test is on the raw value because the calibrated one may be negative through its offset,
    // even for a loaded pixel.
    if (data.raw < 0.0f)
        out += "unloaded";
    else
        Append(out, NNumberStr(double(data.calibrated), 5, 3));
}

void Assign(NString& target, const std::string& text)
{
    target.Assign(NStr(text.data(), int(text.size())));
}
} // namespace

// The base class sees the event first. While a frame is being extracted the rest is skipped, and
// handled stays as the base class left it.
void GelPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    GelPaneMS::OnMouseMove(event, handled);
    if (IsFrameExtractionPending())
        return;
    const QApplication* application = QApplication::Get();
    const bool inTask =
        application != nullptr && application->GetState() == QApplication::State::MouseTask;
    // During a mouse task the pointer shape is left as it is, but the read-out below is still
    // updated.
    if (!inTask && CommandHost::Get().GetMouseModeKind() != kRegionMode)
    {
        PaneStatusHost::Get().ShowMouseModeCursor();
    }
    else if (!inTask && !m_selectionBox->IsEditing())
    {
        const int cursor =
            RegionCursor(*m_selectionBox, event.GetPositionIn(*this), IsAxisInverted());
        // A negative entry means the point is neither on the box, in it nor on its anchor, so the
        // mode's own pointer returns.
        if (cursor < 0)
            PaneStatusHost::Get().ShowMouseModeCursor();
        else
            PaneStatusHost::Get().ShowTableCursor(cursor);
    }
    UpdateCursorReadout(event.GetPositionIn(*this));
    handled = true;
}

// Takes back what UpdateCursorReadout showed: zoom windows, cursor information, profiles and
// status texts, and the pointer pane last.
void GelPane::OnMouseLeave()
{
    GelPaneMS::OnMouseLeave();
    GelPaneHost& host = GelPaneHost::Get();
    host.UpdateZoomWindows(nullptr, QPoint(-1, -1));
    CursorInformationHost& information = CursorInformationHost::Get();
    if (information.IsShown())
        information.SetCursorInformation(CursorInformation());
    if (host.ShowsProfiles())
        host.EraseProfiles();
    PaneStatusHost& status = PaneStatusHost::Get();
    status.SetStatusText(PaneStatusHost::kCursorPane, NString());
    status.SetStatusText(PaneStatusHost::kMeasurePane, NString());
    s_pointerPane = nullptr;
}

GelPane* GelPane::GetPointerPane()
{
    return s_pointerPane;
}

void GelPane::ForgetPointerPane(const GelPane& pane)
{
    // Another pane may have become the pointer pane meanwhile, and that one must stay.
    if (s_pointerPane == &pane)
        s_pointerPane = nullptr;
}

// Turns the view position into an image point and then a pane pixel, and passes both on so that
// the texts, profiles and zoom windows refer to the same spot.
void GelPane::UpdateCursorReadout(const QPoint& viewPoint)
{
    const QPoint imagePoint = ViewToModelPoint(viewPoint);
    const QPoint paneImagePoint = GelToPanePixel(imagePoint);
    // Outside the image the earlier texts and the pointer pane stay as they were.
    if (!GelToPaneRect(GetGel().GetImageRect()).Contains(paneImagePoint))
        return;
    s_pointerPane = this;
    GelPaneHost& host = GelPaneHost::Get();
    // Called on each move; DrawProfiles itself limits how often it really draws.
    if (host.ShowsProfiles())
        if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this))
            DrawProfiles(*context, imagePoint);
    host.UpdateZoomWindows(this, imagePoint);
    PaneStatusHost& status = PaneStatusHost::Get();
    const int unit = status.GetCoordinateUnit();
    CursorInformationHost& information = CursorInformationHost::Get();
    const bool informationShown = information.IsShown();
    // The row's spectrum identifier only where it is shown.
    const CursorData data =
        GetCursorData(imagePoint, paneImagePoint, unit == 2 || informationShown);
    // X, Y and intensity go into one string, separated by blanks, and reach the status bar in a
    // single call.
    std::string line;
    line.reserve(64);
    AppendXText(line, data, unit);
    line += ' ';
    AppendYText(line, data, unit);
    line += ' ';
    AppendIntensityText(line, data);
    NString text;
    Assign(text, line);
    status.SetStatusText(PaneStatusHost::kCursorPane, text);

    if (!informationShown)
        return;
    CursorInformation shown;
    shown.hasName = true;
    shown.name = GetName();
    shown.pixel = data.point;
    shown.values[0] = data.values[0];
    shown.values[1] = data.values[1];
    shown.raw = data.raw;
    shown.shown = data.calibrated;
    shown.xUnit = data.xUnit;
    shown.yUnit = data.yUnit;
    shown.spectrumId = data.spectrumId;
    if (SpotsManager* spots = GetGel().GetSpotsManager())
        shown.peak = spots->FindSpotAt(imagePoint);
    // The match index is looked up only for a peak under the pointer, and only if the pane has a
    // match table.
    if (shown.peak != nullptr)
        if (PaneMatchTable* matches = host.GetMatchTable(*this))
            shown.matchIndex = matches->GetMatchIndex(*shown.peak);
    information.SetCursorInformation(shown);
}

// Collects everything in image axes first and exchanges x and y at the very end, so the lookups
// before that can use the points as passed in.
GelPane::CursorData GelPane::GetCursorData(const QPoint& imagePoint,
                                           const QPoint& paneImagePoint,
                                           bool withSpectrumId) const
{
    CursorData data;
    data.point = imagePoint;
    const Gel& gel = GetGel();
    gel.PixelToValue(imagePoint, data.values);
    const MSImageAxes* axes = gel.GetAxes();
    // Without axes, or without this one, the unit name is that of kAxisUndefined.
    data.xUnit = GetAxisUnitName(axes != nullptr && axes->GetXAxis() != nullptr
                                     ? axes->GetXAxis()->GetUnit()
                                     : kAxisUndefined);
    data.yUnit = GetAxisUnitName(axes != nullptr && axes->GetYAxis() != nullptr
                                     ? axes->GetYAxis()->GetUnit()
                                     : kAxisUndefined);
    // Takes the row from imagePoint, so inverted axes do not change which spectrum is named.
    if (withSpectrumId)
        gel.GetSpectrumIdText(imagePoint.y, data.spectrumId);
    // A frame smaller than the image holds only part of it: outside, nothing is loaded.
    const GalvImage* frame = GetDisplayImage();
    if (frame != nullptr && paneImagePoint.x >= 0 && paneImagePoint.y >= 0 &&
        paneImagePoint.x < frame->GetWidth() && paneImagePoint.y < frame->GetHeight())
    {
        // If this is skipped, raw and calibrated keep their initial values.
        data.raw = float((*frame)[paneImagePoint.y][paneImagePoint.x]);
        // With a factor of 0.5 and an offset of 10, a raw value of 200 becomes 110.
        data.calibrated =
            float(double(gel.GetIntensityFactor()) * data.raw + gel.GetIntensityOffset());
    }
    // Makes x the horizontal direction on the screen again. Point, values and units must be
    // exchanged together, or a value would be shown with the other axis's unit.
    if (IsAxisInverted())
    {
        data.point = QPoint(data.point.y, data.point.x);
        std::swap(data.values[0], data.values[1]);
        std::swap(data.xUnit, data.yUnit);
    }
    return data;
}

void GelPane::GetCursorInfo(const QPoint& imagePoint, NString lines[3]) const
{
    FormatCursorTexts(GetCursorData(imagePoint, GelToPanePixel(imagePoint)), lines[0], lines[1],
                      lines[2]);
}

void GelPane::FormatCursorTexts(const CursorData& data, NString& xText, NString& yText,
                                NString& intensityText)
{
    const int unit = PaneStatusHost::Get().GetCoordinateUnit();
    // One buffer serves the three texts, so it is cleared after each has been assigned.
    std::string text;
    AppendXText(text, data, unit);
    Assign(xText, text);
    text.clear();
    AppendYText(text, data, unit);
    Assign(yText, text);
    text.clear();
    AppendIntensityText(text, data);
    Assign(intensityText, text);
}

void GelPane::DrawMagnifier(const QPoint& viewPoint)
{
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this))
        DrawMagnifier(*context, viewPoint);
}

// Draws a square at twice the current zoom around the pointer. m_magnifierRect remembers where the
// last one was drawn, so the next call can restore the image there.
void GelPane::DrawMagnifier(QDrawContext& context, const QPoint& viewPoint)
{
    const QPoint size = GetSize();
    // Off the view there is nothing to magnify; the last square is painted over with the image and
    // forgotten.
    if (viewPoint.x < 0 || viewPoint.y < 0 || viewPoint.x >= size.x || viewPoint.y >= size.y)
    {
        if (!m_magnifierRect.IsEmpty())
        {
            DrawPixmapIn(context, m_magnifierRect, false, nullptr);
            m_magnifierRect = kEmptyRect;
        }
        return;
    }
    const ZoomScale& zoom = GetZoom();
    // The centre is in warped pane pixels, the coordinates in which the pixmap is cut below.
    const QPoint center = WarpPoint(GelToPanePixel(ViewToModelPoint(viewPoint)));
    constexpr int kHalf = kMagnifierSize / 2;
    const QPoint topLeft = ZoomPoint(center, zoom) - QPoint(kHalf, kHalf);
    QRect shown(center.x, center.y, center.x, center.y);
    // At double scale half as many pixels fill the square. With a size of 100 and a zoom of 1,
    // kHalf is 50 and growX is 25, so 51 pixels are taken and drawn 102 wide.
    const int growX = int(float(kHalf / 2) / zoom.x);
    const int growY = int(float(kHalf / 2) / zoom.y);
    shown.Inset(-growX, -growY);

    // The square shows what of the image lies in it, where it lies.
    const ZoomScale scale{2.0f * zoom.x, 2.0f * zoom.y};
    const QPoint pixmapSize = GetPixmapSize();
    // Near the image's border part of the wanted area has no pixels and is cut off.
    const QRect source = shown.Intersected(QRect(0, 0, pixmapSize.x - 1, pixmapSize.y - 1));
    QRect drawn = kEmptyRect;
    if (!source.IsEmpty())
    {
        // Shifts the start by what was cut off. If shown.left is -10 and source.left is 0, a scale
        // of 2 moves the drawing 20 pixels right, which keeps the centre under the pointer.
        const QPoint at = topLeft + ZoomPoint(QPoint(source.left, source.top), scale) -
                          ZoomPoint(QPoint(shown.left, shown.top), scale);
        DrawPixmap(context, source, true, scale, at, &drawn);
    }

    // The parts of the previous square that the new one leaves get the image back.
    if (!m_magnifierRect.IsEmpty())
    {
        std::array<QRect, 4> pieces;
        int count = 0;
        // Subtracting one rectangle from another leaves at most four pieces. Only these are
        // repainted, so the new square is not painted over.
        m_magnifierRect.Subtract(drawn, pieces, count);
        for (int i = 0; i < count; ++i)
            DrawPixmapIn(context, pieces[i], false, nullptr);
    }
    // Set only now, since the subtraction above needs the previous square.
    m_magnifierRect = drawn;
    if (drawn.IsEmpty())
        return;

    // The peaks at the magnified scale, clipped to the square.
    WarpZoomMapping mapping(*this, scale, QPoint(0, 0),
                            topLeft - ZoomPoint(QPoint(shown.left, shown.top), scale));
    // The mapping set below is a local object, so the context must get its former one back before
    // this method ends.
    NBaseView* savedMapping = context.GetMappingView();
    const QRect savedClip = context.GetClip();
    context.SetMappingView(&mapping);
    // Peaks reaching beyond the square or the view would otherwise be drawn over the normal image,
    // where no later step removes them.
    context.SetClip(savedClip.Intersected(
        QRect::Translated(drawn.Intersected(GetBounds()), context.GetOrigin())));
    // Starts with right less than left, as an empty area, and is then spanned by two opposite
    // corners, whose order may change on the way through unwarping and axis inversion.
    QRect area(0, 0, -1, -1);
    area.Include(PaneToGelPixel(UnwarpPoint(QPoint(shown.left, shown.top))));
    area.Include(PaneToGelPixel(UnwarpPoint(QPoint(shown.right, shown.bottom))));
    // The margin also takes in peaks that lie just outside the square but may reach into it.
    area.Inset(-growX, -growY);
    GetSpotOverlays().DrawPeaks(context, mapping.ModelToViewRect(area), mapping, false, false);
    // Clip and mapping are restored before the frame is drawn, because drawn is already in view
    // coordinates.
    context.SetClip(savedClip);
    context.SetMappingView(savedMapping);
    context.SetPen(kMagnifierFrameColor, 1);
    context.DrawRectangle(drawn);
}

void GelPane::ResetMagnifier()
{
    // Forgotten before the full redraw, which covers the old square, so the next DrawMagnifier has
    // nothing to restore.
    m_magnifierRect = kEmptyRect;
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this))
        DrawAll(*context, nullptr);
    InvalidateRect(GetBounds());
}
