/*
 * Implements controls that show a sub-range as a draggable bar on a track. The bar's ends are kept
 * as fractional pixel positions; SetRange turns fractions into pixels after a fresh layout, and
 * GetRange turns them back. The rectangular controls are thin overrides around shared code that
 * picks x or y through IsHorizontal, while the U control has its own layout, drawing and mouse
 * handling. A press grabs an end, moves the bar or nudges it, stores the new ends and tells the
 * listener, first of the dragging and then of the commit. Neither SetRange nor the press handlers
 * ask for a redraw, so a visible change needs one from elsewhere.
 */
#include "view/RangeControl.h"

#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QMouseTrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
/// Hover and grab distance of the rectangular controls, and of the U control.
constexpr int kRectThreshold = 8;
constexpr int kUThreshold = 6;
/// A bar shorter than this is drawn 17 pixels long about its centre.
constexpr int kShortBar = 16;
/// The parent of a horizontal control is redrawn when it is at most this high.
constexpr int kLowParent = 26;

// User-interface thread only.
constinit HorizontalRangeUControl::CursorSetter s_cursorSetter = nullptr;

/// Hands each pointer position along the axis to a step; the hold does nothing.
class RangeDragTask : public QMouseTrack
{
public:
    RangeDragTask(NView& view, bool horizontal, const std::function<void(int)>& step)
        : QMouseTrack(&view, false, 0.25), m_horizontal(horizontal), m_step(step)
    {
    }

protected:
    void Track(const QPoint& point) override { m_step(m_horizontal ? point.x : point.y); }

private:
    bool m_horizontal;
    // Only a reference, so the function passed in must outlive the task. RunDrag meets this by
    // running the task to its end before it returns.
    const std::function<void(int)>& m_step;
};

// Brings a fractional end down to its whole pixel before it is compared with a pointer position:
// an end at 20.7 is measured from pixel 20.
double Floor(double v)
{
    return std::floor(v);
}
} // namespace

const NRuntimeInfo RangeControl::s_runtimeInfo("RangeControl");
const NRuntimeInfo HorizontalRangeControl::s_runtimeInfo("HorizontalRangeControl");
const NRuntimeInfo VerticalRangeControl::s_runtimeInfo("VerticalRangeControl");
const NRuntimeInfo HorizontalRangeRectControl::s_runtimeInfo("HorizontalRangeRectControl");
const NRuntimeInfo VerticalRangeRectControl::s_runtimeInfo("VerticalRangeRectControl");
const NRuntimeInfo HorizontalRangeUControl::s_runtimeInfo("HorizontalRangeUControl");

int RangeControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RangeControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RangeControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RangeControl::RangeControl(NBaseView* parent, const QPoint& position, const QPoint& size,
                           RangeControlListener* listener)
    : NView(parent, position, size), m_listener(listener)
{
}

void RangeControl::OnMouseLeave()
{
    m_hover = kStateNone;
    RedrawNow();
}

// Leaves both arguments untouched, so a caller that may meet the base version must initialise them
// first.
void RangeControl::GetRange(double& /*start*/, double& /*end*/) const {}

bool RangeControl::SetRange(double /*start*/, double /*end*/)
{
    return false;
}

bool RangeControl::IsHorizontal() const
{
    return true;
}

int RangeControl::AxisOf(const QPoint& point) const
{
    return IsHorizontal() ? point.x : point.y;
}

int RangeControl::TrackLow() const
{
    return IsHorizontal() ? m_track.left : m_track.top;
}

int RangeControl::TrackHigh() const
{
    return IsHorizontal() ? m_track.right : m_track.bottom;
}

bool RangeControl::InTrack(const QPoint& point) const
{
    return m_track.Contains(point);
}

// Reads the listener afresh on each call and does nothing when it is null. During a drag the
// listener must not destroy the control, because the press handler goes on using its members after
// this returns.
void RangeControl::Notify(int phase, int keys)
{
    if (m_listener != nullptr)
        m_listener->OnRangeChanged(phase, keys);
}

// Compares exactly, without a tolerance. The drag steps rely on the answer to stay quiet when a
// pointer position leaves the ends as they were.
bool RangeControl::StoreEnds(double start, double end)
{
    if (start == m_start && end == m_end)
        return false;
    m_start = start;
    m_end = end;
    return true;
}

// Blocks until the drag is over. That is why the steps passed in may capture the press handler's
// local variables by reference.
void RangeControl::RunDrag(const QPoint& press, const std::function<void(int)>& step)
{
    RangeDragTask task(*this, IsHorizontal(), step);
    task.Run(press);
}

void RangeControl::RedrawAfterChange()
{
    NBaseView* parent = GetParentView();
    if (IsHorizontal() && parent != nullptr && parent->GetSize().y <= kLowParent)
        parent->RedrawNow();
    else
        RedrawNow();
}

// Getting and setting the fractions (rectangular and U controls).

namespace
{
// Inverse of PlaceEnds: the distance from a to b counts as 1. On a track 0..199 an end at 50 gives
// 50 / 199, about 0.251. Nothing is limited to 0..1, so ends outside the track give fractions
// outside it, and unset ends give huge negative ones; check IsRangeSet first. A track of one pixel
// or none takes the else branch, which avoids a division by zero.
void FractionsOf(const RangeControl& control, int a, int b, double& start, double& end)
{
    const int length = b < a ? -1 : b - a;
    if (length > 0)
    {
        start = (control.GetStart() - a) / length;
        end = (control.GetEnd() - a) / length;
    }
    else
    {
        start = 0.0;
        end = 0.0;
    }
}
} // namespace

// The rectangular controls along their axis.

void RangeControl::LayoutRect()
{
    const QPoint size = GetSize();
    // The old width and centre must be read before m_track is overwritten below, as the rescaling
    // needs both. A new control's track 0..0 counts as one pixel wide, so its first layout puts
    // both ends, still 0, at the centre.
    const int w0 = std::max(TrackHigh() - TrackLow() + 1, 0);
    const int c0 = TrackLow() + w0 / 2;
    m_track = QRect(0, 0, size.x - 1, size.y - 1);
    if (!IsRangeSet() || w0 == 0)
        return; // nothing to rescale from a track without width
    const int w1 = IsHorizontal() ? size.x : size.y;
    const int c1 = w1 / 2;
    const double scale = double(w1) / double(w0);
    // Each end keeps its distance from the centre, scaled by the change in width. Going from 100
    // to 200 pixels, the centre moves from 50 to 100 and the scale is 2, so ends 20 and 80 become
    // 40 and 160.
    m_start = c1 - (c0 - m_start) * scale;
    m_end = (m_end - c0) * scale + c1;
}

void RangeControl::DrawRect(QDrawContext& context)
{
    if (!IsRangeSet())
        return;
    int s = int(m_start);
    int e = int(m_end);
    // Widens only what is drawn; the stored ends stay as they are. Ends 50 and 54 have their
    // centre at 52 and are drawn from 44 to 60, which leaves room for both end parts.
    if (e < s || e - s + 1 < kShortBar)
    {
        const double c = (m_start + m_end) / 2.0;
        s = int(c - 8.0);
        e = int(c + 8.0);
    }
    const bool horizontal = IsHorizontal();
    // A span along the axis across the whole track.
    const auto span = [&](int from, int to)
    {
        return horizontal ? QRect(from, m_track.top, to, m_track.bottom)
                          : QRect(m_track.left, from, m_track.right, to);
    };
    context.FillRectRGB(span(TrackLow(), s - 1), kTrackColor);
    context.FillRectRGB(span(e + 1, TrackHigh()), kTrackColor);
    const bool startHot = m_hover == kStateStart || m_hover == kStateBoth;
    const bool endHot = m_hover == kStateEnd || m_hover == kStateBoth;
    // The three parts share their border pixels, so the order counts: the middle is painted over
    // the start part's last pixel, and the end part over the middle's last one.
    context.FillRectRGB(span(s, s + 8), startHot ? kHotColor : kBarColor);
    context.FillRectRGB(span(s + 8, e - 8), m_hover == kStateMiddle ? kHotColor : kBarColor);
    context.FillRectRGB(span(e - 8, e), endHot ? kHotColor : kBarColor);
}

void RangeControl::HoverRect(const NMouseEvent& event, bool& handled)
{
    if (!IsRangeSet() || !m_active)
        return;
    // Set even when the pointer is away from the bar, because leaving the bar also has to clear
    // the hot colour.
    handled = true;
    const int x = AxisOf(event.GetPositionIn(*this));
    const bool ctrl = (event.keys & NMouseEvent::kControl) != 0;
    int state = kStateNone;
    // The start is tested first and wins when both ends are in reach. Without Ctrl both ends light
    // up, since a drag then moves both. With ends 20 and 80, the start reacts from 13 to 27 and
    // the end from 72 to 88; the end's limit is inclusive, the start's is not.
    if (std::abs(Floor(m_start) - x) < kRectThreshold)
        state = ctrl ? kStateStart : kStateBoth;
    else if (std::abs(Floor(m_end) - x) <= kRectThreshold)
        state = ctrl ? kStateEnd : kStateBoth;
    else if (m_start - kRectThreshold <= x && x <= m_end + kRectThreshold)
        state = kStateMiddle;
    m_hover = state;
    RedrawAfterChange();
}

bool RangeControl::MouseDownRect(const NMouseEvent& event)
{
    if (!IsRangeSet() || !m_active || event.button != NMouseEvent::kLeft)
        return true;
    const QPoint press = event.GetPositionIn(*this);
    const int x = AxisOf(press);
    const int keys = event.keys;
    const bool inTrack = InTrack(press);
    if (inTrack)
    {
        // Works on a copy because the event is const and the detection writes its result into the
        // event.
        NMouseEvent second = event;
        second.DetectDoubleClick();
        if (second.doubleClick)
        {
            // A double click spreads the bar over the whole control. Both notifications follow
            // even when the bar was already full, as the answer of StoreEnds is ignored.
            const QPoint size = GetSize();
            (void)StoreEnds(0.0, (IsHorizontal() ? size.x : size.y) - 1);
            Notify(RangeControlListener::kDragging, keys);
            Notify(RangeControlListener::kCommitted, keys);
            return true;
        }
    }
    // When an end is grabbed, fixed holds the position of the other one, which a Ctrl drag leaves
    // in place.
    bool grabbed = false;
    double fixed = 0.0;
    if (inTrack)
    {
        const double dl = std::abs(Floor(m_start) - x);
        const double dh = std::abs(Floor(m_end) - x);
        if (m_start != m_end)
        {
            // The nearer end is taken, and on a tie the end rather than the start. With ends 20
            // and 26, a press at 23 is 3 away from both and grabs the end.
            if (dh > dl && dl < kRectThreshold)
            {
                grabbed = true;
                fixed = m_end;
            }
            else if (dh <= kRectThreshold)
            {
                grabbed = true;
                fixed = m_start;
            }
        }
        else if (dl < kRectThreshold)
        {
            grabbed = true;
            fixed = m_start > x ? m_end : m_start;
        }
    }
    if (grabbed)
    {
        // Taken once at the press. Working it out again in each step would let rounding build up
        // while the ends move.
        const double centre = (m_start + m_end) / 2.0;
        const bool ctrl = (keys & NMouseEvent::kControl) != 0;
        RunDrag(press,
                [&](int p)
                {
                    double s = 0.0;
                    double e = 0.0;
                    if (ctrl)
                    {
                        // The inner max keeps the upper bound from falling below the lower one,
                        // which std::clamp requires.
                        const int q = std::clamp(p, TrackLow(), std::max(TrackLow(), TrackHigh()));
                        // The dragged end may cross the fixed one, and the two then swap roles so
                        // that start stays no greater than end. With fixed at 80, the pointer at
                        // 70 gives 70..80 and at 90 gives 80..90, with the other end hot.
                        if (fixed > q)
                        {
                            m_hover = kStateStart;
                            s = q;
                            e = fixed;
                        }
                        else
                        {
                            m_hover = kStateEnd;
                            s = fixed;
                            e = q;
                        }
                    }
                    else
                    {
                        m_hover = kStateBoth;
                        // Both ends move by the same distance from the centre. Ends 20 and 80 have
                        // their centre at 50, so the pointer at 10 gives 10..90, and at 50 the bar
                        // shrinks to nothing. There is no limit here, so the ends may leave the
                        // track.
                        const double d = std::abs(p - centre);
                        s = centre - d;
                        e = centre + d;
                    }
                    if (StoreEnds(s, e))
                        Notify(RangeControlListener::kDragging, keys);
                });
        // Sent after every drag, even one that changed nothing, so a listener can rely on it as
        // the end of the interaction.
        Notify(RangeControlListener::kCommitted, keys);
        return true;
    }
    if (m_start <= x && x <= m_end)
    {
        // Length and grip offset are fixed at the press, so the bar follows the pointer without
        // changing size. With ends 20 and 80 pressed at 50 the offset is -30, and the pointer at
        // 60 gives 30..90. The bar may leave the track.
        const double length = m_end - m_start;
        const double offset = m_start - x;
        RunDrag(press,
                [&](int p)
                {
                    const double s = p + offset;
                    if (StoreEnds(s, s + length))
                        Notify(RangeControlListener::kDragging, keys);
                });
        Notify(RangeControlListener::kCommitted, keys);
        return true;
    }
    // A press beside the bar shifts it by a quarter of its length towards the pointer, without a
    // drag. Ends 20 and 80 pressed at 5 become 5 and 65. An empty bar counts as one pixel long, as
    // otherwise it could not move.
    double m = m_end - m_start;
    if (m <= 0.0)
        m = 1.0;
    double s = m_start;
    if (x < m_start)
        s -= m / 4.0;
    else if (x > m_end)
        s += m / 4.0;
    if (StoreEnds(s, s + m))
    {
        Notify(RangeControlListener::kDragging, keys);
        Notify(RangeControlListener::kCommitted, keys);
    }
    return true;
}

// HorizontalRangeRectControl

int HorizontalRangeRectControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    // The walk gives 0 for the control's own class, 1 for the marker class and -1 when nothing
    // matches; RangeControl and its bases start at 2.
    return RuntimeClass::Distance(this, info);
}

// For the marker class the result points to that base part of the object, whose address can differ
// from this. Convert the pointer only to the class that was asked for.
void* HorizontalRangeRectControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& HorizontalRangeRectControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void HorizontalRangeRectControl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    DrawRect(context);
}

void HorizontalRangeRectControl::OnResized()
{
    LayoutRect();
}

void HorizontalRangeRectControl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    HoverRect(event, handled);
}

void HorizontalRangeRectControl::OnMouseLeave()
{
    // Goes through RedrawAfterChange, not RedrawNow, so that a low parent is redrawn here just as
    // it is on hover.
    m_hover = kStateNone;
    RedrawAfterChange();
}

bool HorizontalRangeRectControl::OnMouseDown(const NMouseEvent& event)
{
    return MouseDownRect(event);
}

void HorizontalRangeRectControl::GetRange(double& start, double& end) const
{
    FractionsOf(*this, m_track.left, m_track.right, start, end);
}

namespace
{
/// SetRange of a control whose layout ran: the ends at the fractions along a..b.
void PlaceEnds(double& startEnd, double& endEnd, int a, int b, double s, double e)
{
    // Fraction 0 falls on pixel a and 1 on pixel b, hence n - 1. On a track 0..199, 0.25 gives
    // 49.75 and 0.75 gives 149.25. A start beyond the end is pulled back to it, so 0.8 and 0.5 put
    // both ends at 0.5. Fractions outside 0..1 are not limited.
    const int n = std::max(b - a + 1, 0);
    s = std::min(s, e);
    startEnd = s * (n - 1) + a;
    endEnd = e * (n - 1) + a;
}
} // namespace

bool RangeControl::SetRangeRect(double start, double end)
{
    // Only this exact pair unsets the range. The layout is skipped then, so the track stays as it
    // was.
    if (start == -1.0 && end == -1.0)
        return StoreEnds(kUnset, kUnset);
    // Saved before the layout, which moves the ends itself; comparing afterwards would report a
    // change against the rescaled ends and not against the caller's last range.
    const double before[] = {m_start, m_end};
    // Brings the track up to the current size, on which the fractions are then placed. The
    // rescaled ends it leaves are overwritten by the next line.
    OnResized();
    PlaceEnds(m_start, m_end, TrackLow(), TrackHigh(), start, end);
    return m_start != before[0] || m_end != before[1];
}

bool HorizontalRangeRectControl::SetRange(double start, double end)
{
    return SetRangeRect(start, end);
}

bool HorizontalRangeRectControl::IsHorizontal() const
{
    return true;
}

// VerticalRangeRectControl

int VerticalRangeRectControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* VerticalRangeRectControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& VerticalRangeRectControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void VerticalRangeRectControl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    DrawRect(context);
}

void VerticalRangeRectControl::OnResized()
{
    LayoutRect();
}

void VerticalRangeRectControl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    HoverRect(event, handled);
}

void VerticalRangeRectControl::OnMouseLeave()
{
    m_hover = kStateNone;
    RedrawNow();
}

bool VerticalRangeRectControl::OnMouseDown(const NMouseEvent& event)
{
    return MouseDownRect(event);
}

void VerticalRangeRectControl::GetRange(double& start, double& end) const
{
    // The top edge is fraction 0, so start is the upper end of the bar.
    FractionsOf(*this, m_track.top, m_track.bottom, start, end);
}

bool VerticalRangeRectControl::SetRange(double start, double end)
{
    return SetRangeRect(start, end);
}

bool VerticalRangeRectControl::IsHorizontal() const
{
    return false;
}

void VerticalRangeRectControl::RedrawAfterChange()
{
    RedrawNow();
}

// HorizontalRangeUControl

int HorizontalRangeUControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* HorizontalRangeUControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& HorizontalRangeUControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

HorizontalRangeUControl::CursorSetter HorizontalRangeUControl::InstallCursorSetter(
    CursorSetter setter)
{
    // Answers the previous setter so that a caller can restore it. With null installed, hovering
    // leaves the cursor alone.
    return std::exchange(s_cursorSetter, setter);
}

void HorizontalRangeUControl::OnResized()
{
    const QPoint size = GetSize();
    // A control of 100 by 30 gets the track 1..98 by 1..21 and the arm area 22..28 below it. Both
    // share their left and right edges, which lets a drag use the arm's edges as limits.
    m_track = QRect(1, 1, size.x - 2, size.y - 9);
    m_arm = QRect(1, size.y - 8, size.x - 2, size.y - 2);
    // Unlike the rectangular layout, this drops the previous range, and an unset one becomes set.
    // An owner that wants to keep a part of the track must call SetRange again after a resize.
    m_start = m_track.left;
    m_end = m_track.right;
}

void HorizontalRangeUControl::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    const QRect bounds = GetLocalBounds();
    context.FillRectRGB(bounds, GetBackgroundColor());
    // Raised edge: white above and left, black below and right.
    context.SetPen(0, 1);
    context.DrawLine(QPoint(bounds.left, bounds.bottom), QPoint(bounds.left, bounds.top));
    context.DrawLine(QPoint(bounds.left, bounds.top), QPoint(bounds.right, bounds.top));
    context.SetPen(1, 1);
    context.DrawLine(QPoint(bounds.right, bounds.top), QPoint(bounds.right, bounds.bottom));
    context.DrawLine(QPoint(bounds.right, bounds.bottom), QPoint(bounds.left - 1, bounds.bottom));
    const int top = m_track.top;
    context.DrawLine(QPoint(m_track.left, top + 6), QPoint(m_track.right, top + 6));
    if (!IsRangeSet())
        return;
    const int start = int(m_start);
    const int end = int(m_end);
    // Width of the slanted edge at each end. A bar shorter than 12 uses half its length so that
    // the slopes meet and do not cross: ends 40 and 48 give 4, and both slopes finish at 44.
    int q = 6;
    if (m_end - m_start < 12)
        q = std::max(1, int((m_end - m_start) / 2));
    context.FillRectRGB(QRect(m_track.left, top, start, top + 5), kTrackColor);
    context.FillRectRGB(QRect(end, top, m_track.right, top + 5), kTrackColor);
    for (int x = start; x <= end; ++x)
        context.FillRectRGB(QRect(x, top, x, top + 5), kBarColor);
    const QColor background = GetBackgroundColor();
    // The bar was filled as a plain rectangle; these two shapes paint the background over its
    // lower corners. It then narrows from start..end at the top to start + q..end - q below. The
    // outlines must come after them, or they would be painted over.
    const QPoint right[] = {QPoint(end, top), QPoint(end - q, top + 6), QPoint(end - q, m_arm.top),
                            QPoint(end, m_arm.top)};
    const QPoint left[] = {QPoint(start, top), QPoint(start + q, top + 6),
                           QPoint(start + q, m_arm.top), QPoint(start, m_arm.top)};
    context.FillPolygonRGB(right, 4, background);
    context.FillPolygonRGB(left, 4, background);
    const auto poly = [&](int color, std::initializer_list<QPoint> points)
    {
        context.SetPen(color, 1);
        context.DrawPolyline(points.begin(), int(points.size()));
    };
    // The light lines run one pixel beside the dark ones for a raised look. Keep the order, since
    // a later line covers an earlier one where they meet.
    poly(1, {QPoint(start, m_arm.bottom), QPoint(start, top)});
    poly(0, {QPoint(start + 1, m_arm.bottom - 1), QPoint(start + 1, top + 1)});
    poly(1, {QPoint(end, top), QPoint(end - q, top + 6), QPoint(end - q, m_arm.top - 1),
             QPoint(start + q, m_arm.top - 1)});
    poly(0, {QPoint(end, top + 1), QPoint(end - q + 1, top + 6), QPoint(end - q + 1, m_arm.top),
             QPoint(start + q, m_arm.top)});
    poly(1, {QPoint(end, top), QPoint(end, m_arm.bottom - 1), QPoint(start, m_arm.bottom - 1)});
    poly(1, {QPoint(start, top), QPoint(start + q, top + 6), QPoint(start + q, m_arm.top)});
}

void HorizontalRangeUControl::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    if (!IsRangeSet() || !m_active)
        return;
    const int x = event.GetPositionIn(*this).x;
    // Stays -1 away from the bar, and handled is then left as it was. With ends 20 and 80, the end
    // cursor shows from 14 to 26 and from 74 to 86, and the move cursor between them.
    int entry = -1;
    if (std::abs(m_start - x) <= kUThreshold || std::abs(m_end - x) <= kUThreshold)
        entry = kEndCursor;
    else if (m_start - kUThreshold <= x && x <= m_end + kUThreshold)
        entry = kMoveCursor;
    if (entry < 0)
        return;
    handled = true;
    if (s_cursorSetter != nullptr)
        s_cursorSetter(entry);
}

void HorizontalRangeUControl::OnMouseLeave()
{
    m_hover = kStateNone;
    RedrawNow();
}

bool HorizontalRangeUControl::OnMouseDown(const NMouseEvent& event)
{
    if (!IsRangeSet() || !m_active || event.button != NMouseEvent::kLeft)
        return true;
    const QPoint press = event.GetPositionIn(*this);
    const int x = press.x;
    const int keys = event.keys;
    bool grabbed = false;
    double fixed = 0.0;
    if (m_track.Contains(press) || m_arm.Contains(press))
    {
        // The nearer end is taken, and on a tie the end, so an empty bar is always grabbed by its
        // end.
        const double dl = std::abs(m_start - x);
        const double dh = std::abs(m_end - x);
        if (dl < dh && dl <= kUThreshold)
        {
            grabbed = true;
            fixed = m_end;
        }
        else if (dh <= kUThreshold)
        {
            grabbed = true;
            fixed = m_start;
        }
    }
    if (grabbed)
    {
        const double centre = (m_start + m_end) / 2.0;
        const bool ctrl = (keys & NMouseEvent::kControl) != 0;
        RunDrag(press,
                [&](int p)
                {
                    double s = 0.0;
                    double e = 0.0;
                    if (ctrl)
                    {
                        const int q = std::clamp(p, m_arm.left, std::max(m_arm.left, m_arm.right));
                        // The smaller position becomes the start, so the dragged end can cross the
                        // fixed one without inverting the range.
                        s = std::min<double>(fixed, q);
                        e = std::max<double>(fixed, q);
                    }
                    else
                    {
                        // Each end is limited on its own, so the bar stops being symmetric once
                        // one end meets the edge. In a control 100 wide with ends 20 and 60, the
                        // centre is 40; the pointer at 95 asks for -15..95 and gets 1..95.
                        const double d = std::abs(p - centre);
                        s = std::max<double>(centre - d, m_arm.left);
                        e = std::min<double>(centre + d, m_arm.right);
                    }
                    if (StoreEnds(s, e))
                        Notify(RangeControlListener::kDragging, keys);
                });
        Notify(RangeControlListener::kCommitted, keys);
        return true;
    }
    // The bar kept inside the track with its length.
    const auto inside = [this](double s, double length)
    {
        // Shifts the bar back and never shortens it. On a track 1..98, a bar of length 40 asked to
        // start at 70 would end at 110, so it starts at 58 and ends at 98.
        if (s < m_track.left)
            s = m_track.left;
        else if (s + length > m_track.right)
            s = m_track.right - length;
        return s;
    };
    if (m_start <= x && x <= m_end)
    {
        const double length = m_end - m_start;
        const double offset = m_start - x;
        RunDrag(press,
                [&](int p)
                {
                    const double s = inside(p + offset, length);
                    if (StoreEnds(s, s + length))
                        Notify(RangeControlListener::kDragging, keys);
                });
        Notify(RangeControlListener::kCommitted, keys);
        return true;
    }
    double m = m_end - m_start;
    if (m <= 1.0)
        m = 1.0;
    double s = m_start;
    if (x < m_start)
        s -= m / 4.0;
    else if (x > m_end)
        s += m / 4.0;
    // A bar already against the edge it is pushed towards comes back to the same place, so
    // StoreEnds sees no change and the listener hears nothing.
    s = inside(s, m);
    if (StoreEnds(s, s + m))
    {
        Notify(RangeControlListener::kDragging, keys);
        Notify(RangeControlListener::kCommitted, keys);
    }
    return true;
}

void HorizontalRangeUControl::GetRange(double& start, double& end) const
{
    FractionsOf(*this, m_track.left, m_track.right, start, end);
}

bool HorizontalRangeUControl::SetRange(double start, double end)
{
    if (start == -1.0 && end == -1.0)
        return StoreEnds(kUnset, kUnset);
    // Saved first because the layout resets both ends to the full track, which would make nearly
    // every call look like a change.
    const double before[] = {m_start, m_end};
    OnResized();
    PlaceEnds(m_start, m_end, m_track.left, m_track.right, start, end);
    return m_start != before[0] || m_end != before[1];
}

bool HorizontalRangeUControl::IsHorizontal() const
{
    return true;
}

void HorizontalRangeUControl::RedrawAfterChange()
{
    // Redraws the control alone, even in a low parent, where the base version would redraw the
    // parent.
    RedrawNow();
}
