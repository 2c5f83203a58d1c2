// The MS-Run pane's read-outs of the pixel under the pointer.

#include "display/GelPane.h"

#include "base/NNumberStr.h"
#include "display/GelPaneHost.h"
#include "display/PaneStatusHost.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "view/NMouseEvent.h"

#include <utility>

namespace
{
/// value (7 significant digits; "-" when negative and not forced) followed by [unit].
NString ValueText(double value, const NBaseString& unit, bool evenNegative)
{
    NString text;
    if (value >= 0.0 || evenNegative)
        text = NNumberStr(value, 7, 3);
    else
        text = "-";
    text.Append(NStr("["), unit, NStr("]"));
    return text;
}

NString PixelText(int pixel)
{
    NString text(NNumberStr(pixel, 0));
    text.Append(NStr("[pix]"));
    return text;
}
} // namespace

void GelPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    GelPaneMS::OnMouseMove(event, handled);
    if (IsFrameExtractionPending())
        return;
    UpdateCursorReadout(event.GetPositionIn(*this));
    handled = true;
}

void GelPane::OnMouseLeave()
{
    GelPaneMS::OnMouseLeave();
    GelPaneHost& host = GelPaneHost::Get();
    if (host.ShowsProfiles())
        host.EraseProfiles();
    PaneStatusHost& status = PaneStatusHost::Get();
    status.SetStatusText(PaneStatusHost::kCursorPane, NString());
    status.SetStatusText(PaneStatusHost::kMeasurePane, NString());
}

void GelPane::UpdateCursorReadout(const QPoint& viewPoint)
{
    const QPoint imagePoint = ViewToModelPoint(viewPoint);
    const QPoint paneImagePoint = GelToPanePixel(imagePoint);
    if (!GelToPaneRect(GetGel().GetImageRect()).Contains(paneImagePoint))
        return;
    NString xText;
    NString yText;
    NString intensityText;
    FormatCursorTexts(GetCursorData(imagePoint, paneImagePoint), xText, yText, intensityText);
    NString text;
    text.AssignConcat(xText, NStr(" "), yText, NStr(" "), intensityText);
    PaneStatusHost::Get().SetStatusText(PaneStatusHost::kCursorPane, text);
}

GelPane::CursorData GelPane::GetCursorData(const QPoint& imagePoint,
                                           const QPoint& paneImagePoint) const
{
    CursorData data;
    data.point = imagePoint;
    const Gel& gel = GetGel();
    gel.PixelToValue(imagePoint, data.values);
    const MSImageAxes* axes = gel.GetAxes();
    data.xUnit = GetAxisUnitName(axes != nullptr && axes->GetXAxis() != nullptr
                                     ? axes->GetXAxis()->GetUnit()
                                     : kAxisUndefined);
    data.yUnit = GetAxisUnitName(axes != nullptr && axes->GetYAxis() != nullptr
                                     ? axes->GetYAxis()->GetUnit()
                                     : kAxisUndefined);
    // A frame smaller than the image holds only part of it: outside, nothing is loaded.
    const GalvImage* frame = GetDisplayImage();
    if (frame != nullptr && paneImagePoint.x >= 0 && paneImagePoint.y >= 0 &&
        paneImagePoint.x < frame->GetWidth() && paneImagePoint.y < frame->GetHeight())
    {
        data.raw = float((*frame)[paneImagePoint.y][paneImagePoint.x]);
        data.calibrated =
            float(double(gel.GetIntensityFactor()) * data.raw + gel.GetIntensityOffset());
    }
    if (IsAxisInverted())
    {
        data.point = QPoint(data.point.y, data.point.x);
        std::swap(data.values[0], data.values[1]);
        const NString x = data.xUnit;
        data.xUnit = data.yUnit;
        data.yUnit = x;
    }
    return data;
}

void GelPane::FormatCursorTexts(const CursorData& data, NString& xText, NString& yText,
                                NString& intensityText)
{
    switch (PaneStatusHost::Get().GetCoordinateUnit())
    {
    case 0:
        xText = ValueText(data.values[0], data.xUnit, false);
        yText = ValueText(data.values[1], data.yUnit, false);
        break;
    case 1:
        xText = PixelText(data.point.x);
        yText = PixelText(data.point.y);
        break;
    case 2:
        xText = ValueText(data.values[0], data.xUnit, true);
        yText = data.spectrumId;
        yText.Append(NStr("[SpectrumID]"));
        break;
    default:
        xText = "-";
        yText = "-";
        break;
    }
    if (data.raw < 0.0f)
        intensityText = "unloaded";
    else
        intensityText = NNumberStr(double(data.calibrated), 5, 3);
}
