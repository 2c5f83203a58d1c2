// The intensity profiles of the pointer's row and column along two edges of the MS-Run pane.

#include "display/GelPane.h"

#include "base/NNumberStr.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "ui/QClock.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// The last profile drawing; one for the program, user-interface thread only.
struct ProfileState
{
    // Null while no profiles are shown. DrawProfiles sets it, EraseProfiles and ForgetProfilePane
    // clear it, and a delayed redraw compares its own pane with it before touching that pane.
    GelPane* pane = nullptr;
    // Image point of the latest request, not of the latest drawing; x of -1 means none.
    QPoint point{-1, -1};
    // Time of the last call that got past the interval test, or of the very first call.
    QClock::TimePoint last{};
    bool started = false; // the clock was read once
};

ProfileState s_profiles;

const QFont& ProfileFont()
{
    static const QFont font(QFont::Description{}.face, GelPane::kProfileFontSize, QFont::kNormal);
    return font;
}

/// Offset of v from min, in strip pixels; a flat run of values lies on the strip's edge.
int StripOffset(int value, int min, double scale)
{
    // With values from 100 to 300 in a strip of 50 pixels the scale is 0.25, so 200 lies 25 pixels
    // from the edge and 300 lies 50.
    return int(std::lround(double(value - min) * scale));
}

void RedrawLater(void* data)
{
    // The data pointer is the pane that DrawProfiles handed to Schedule.
    GelPane::RedrawProfilesLater(static_cast<GelPane*>(data));
}
} // namespace

GelPane* GelPane::GetProfilePane()
{
    return s_profiles.pane;
}

QPoint GelPane::GetProfilePoint()
{
    return s_profiles.point;
}

// Draws at most once per kProfileInterval. A call that comes too early only leaves its pane and
// point in s_profiles and schedules a redraw, which then draws whatever point is the latest by
// that time.
void GelPane::DrawProfiles(QDrawContext& context, const QPoint& imagePoint)
{
    s_profiles.pane = this;
    s_profiles.point = imagePoint;
    const QClock::TimePoint now = QClock::GetNow();
    // The first call sets the start of the interval to now, so with a positive interval it is put
    // off like any other early call.
    if (!s_profiles.started)
    {
        s_profiles.started = true;
        s_profiles.last = now;
    }
    if (now < QClock::After(s_profiles.last, kProfileInterval))
    {
        QDelayedCallbackManager::Get().Schedule(kProfileInterval, RedrawLater, this);
        return;
    }
    s_profiles.last = now;
    if (IsFrameExtractionPending())
        return;
    const GalvImage* frame = GetDisplayImage();
    const QRect bounds = GetLocalBounds();
    // Pane pixels index the frame as [row][column], so d.y picks the row and d.x the column.
    const QPoint d = GelToPanePixel(imagePoint);
    QRect shown = GelToPaneRect(ViewToModelRect(bounds));
    shown.Intersect(GelToPaneRect(GetGel().GetImageRect()));
    // Rectangles include their right and bottom pixels, hence the -1. The cut keeps the loops
    // below inside a frame that is smaller than the image.
    if (frame != nullptr)
        shown.Intersect(QRect(0, 0, frame->GetWidth() - 1, frame->GetHeight() - 1));
    // Past this test d lies within shown. The first reads at shown.top and shown.left and the
    // curve indices d.y - shown.top and d.x - shown.left depend on that.
    if (frame == nullptr || shown.IsEmpty() || !shown.Contains(d))
    {
        // This also clears the stored pane, so a redraw that is still scheduled finds nothing to
        // do.
        EraseProfiles();
        return;
    }
    const QPoint size = bounds.GetSize();
    // A third of the shorter side in small panes, never more than kProfileStrip. EraseProfiles
    // works with the full kProfileStrip.
    const int strip = std::min(std::min(size.x, size.y) / 3, kProfileStrip);
    const float factor = GetGel().GetIntensityFactor();
    const float offset = GetGel().GetIntensityOffset();
    // Used for the labels only; the curves are scaled from the raw frame values.
    const auto calibrated = [&](int value) { return double(factor) * value + double(offset); };
    // The way back from a frame pixel to the view, so that each curve point lines up with its row
    // or column in the image.
    const auto viewOf = [&](int x, int y) { return ModelToViewPoint(PaneToGelPixel(QPoint(x, y))); };
    context.SetFont(ProfileFont());

    // The column through the pointer, along the right edge.
    {
        const QRect area(bounds.right - strip, bounds.top, bounds.right, bounds.bottom);
        // Puts the image back first, which removes the curve and labels of the previous drawing.
        DrawPixmapIn(context, area, false, nullptr);
        int min = (*frame)[shown.top][d.x];
        int max = min;
        for (int r = shown.top; r <= shown.bottom; ++r)
        {
            min = std::min<int>(min, (*frame)[r][d.x]);
            max = std::max<int>(max, (*frame)[r][d.x]);
        }
        // A column of equal values would divide by zero. With scale 0 its curve runs straight
        // along the edge.
        const double scale = max > min ? double(strip) / (max - min) : 0.0;
        std::vector<QPoint> curve;
        curve.reserve(std::size_t(shown.bottom - shown.top + 1));
        // One point per visible row; the higher the value, the farther left of the right edge it
        // lies.
        for (int r = shown.top; r <= shown.bottom; ++r)
            curve.emplace_back(bounds.right - StripOffset((*frame)[r][d.x], min, scale),
                               viewOf(d.x, r).y);
        context.SetPen(kProfileCurveColor, 1);
        context.DrawPolyline(curve.data(), int(curve.size()));
        const QPoint at = curve[std::size_t(d.y - shown.top)];
        context.SetPen(kProfileMarkColor, 1);
        // Marks the pointer's own row, from the curve to the edge.
        context.DrawLine(at, QPoint(bounds.right + 1, at.y));
        const NString low(NNumberStr(calibrated(min), 3, 3));
        const NString high(NNumberStr(calibrated(max), 3, 3));
        const QPoint lowSize = context.GetTextSize(low);
        // The lowest value is written at the right edge, where the curve has offset 0, and the
        // highest at the strip's left side, where the offset is the full strip.
        context.DrawText(QPoint(bounds.right - lowSize.x + 1, bounds.top), low, kProfileMarkColor,
                         kProfileTextBackground, 0);
        context.DrawText(QPoint(area.left, bounds.top), high, kProfileMarkColor,
                         kProfileTextBackground, 0);
    }

    // The row through the pointer, along the bottom edge left of the right strip.
    {
        // Stops one pixel short of the column's strip. With bounds.right 599 and a strip of 50 the
        // column has 549 to 599 and the row ends at 548.
        const QRect area(bounds.left, bounds.bottom - strip, bounds.right - strip - 1,
                         bounds.bottom);
        DrawPixmapIn(context, area, false, nullptr);
        const auto* row = (*frame)[d.y];
        int min = row[shown.left];
        int max = min;
        for (int c = shown.left; c <= shown.right; ++c)
        {
            min = std::min<int>(min, row[c]);
            max = std::max<int>(max, row[c]);
        }
        const double scale = max > min ? double(strip) / (max - min) : 0.0;
        std::vector<QPoint> curve;
        curve.reserve(std::size_t(shown.right - shown.left + 1));
        for (int c = shown.left; c <= shown.right; ++c)
            curve.emplace_back(viewOf(c, d.y).x,
                               bounds.bottom - StripOffset(row[c], min, scale));
        const QRect savedClip = context.GetClip();
        // The curve covers every visible column, including those under the right strip, so without
        // the clip it would run across the column's profile. The area is shifted by the origin
        // because the clip is not relative to the view.
        context.SetClip(savedClip.Intersected(QRect::Translated(area, context.GetOrigin())));
        context.SetPen(kProfileCurveColor, 1);
        context.DrawPolyline(curve.data(), int(curve.size()));
        const QPoint at = curve[std::size_t(d.x - shown.left)];
        context.SetPen(kProfileMarkColor, 1);
        context.DrawLine(at, QPoint(at.x, bounds.bottom + 1));
        const NString low(NNumberStr(calibrated(min), 3, 3));
        const NString high(NNumberStr(calibrated(max), 3, 3));
        const QPoint lowSize = context.GetTextSize(low);
        context.DrawText(QPoint(bounds.left, bounds.bottom - lowSize.y + 1), low,
                         kProfileMarkColor, kProfileTextBackground, 0);
        context.DrawText(QPoint(bounds.left, bounds.bottom - lowSize.y + 1 - strip), high,
                         kProfileMarkColor, kProfileTextBackground, 0);
        context.SetClip(savedClip);
    }
    context.ReleaseFont();
}

void GelPane::EraseProfiles()
{
    // The state is cleared before anything is redrawn, so code that runs during the redraw already
    // sees no profile pane. The pane pointer has to be taken out first.
    GelPane* pane = s_profiles.pane;
    s_profiles.pane = nullptr;
    s_profiles.point = QPoint(-1, -1);
    if (pane == nullptr)
        return;
    const QRect bounds = pane->GetLocalBounds();
    pane->InvalidateRect(
        QRect(bounds.left, bounds.bottom - kProfileStrip + 1, bounds.right - kProfileStrip,
              bounds.bottom),
        true);
    RedrawPendingViews();
    pane->InvalidateRect(
        QRect(bounds.right - kProfileStrip + 1, bounds.top, bounds.right, bounds.bottom), true);
}

void GelPane::RedrawProfilesLater(GelPane* pane)
{
    // The pointers are compared before the pane is used, so a callback for a pane that was
    // forgotten or replaced meanwhile returns without dereferencing it.
    if (pane == nullptr || s_profiles.pane != pane || s_profiles.point.x == -1)
        return;
    // Runs from a callback and has no context passed in, so it creates one. DrawProfiles may put
    // the drawing off again.
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*pane))
        pane->DrawProfiles(*context, s_profiles.point);
}

void GelPane::ForgetProfilePane(const GelPane& pane)
{
    // Drops the state without any redraw, unlike EraseProfiles, and leaves it alone when it
    // belongs to another pane.
    if (s_profiles.pane == &pane)
    {
        s_profiles.pane = nullptr;
        s_profiles.point = QPoint(-1, -1);
    }
}
