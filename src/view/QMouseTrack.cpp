#include "view/QMouseTrack.h"

#include "ui/QApplication.h"
#include "ui/QCursor.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"
#include "view/QRootPane.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace
{
/// The pointer rests while it stays this close to where it came to rest, both ways.
constexpr int kRestTolerance = 2;

/// Makes the cursor current at construction current again when it ends, however it ends.
class RememberedCursor
{
public:
    RememberedCursor() : m_saved{QCursor::GetCurrent(), nullptr} {}
    RememberedCursor(const RememberedCursor&) = delete;
    RememberedCursor& operator=(const RememberedCursor&) = delete;
    ~RememberedCursor() { (void)QCursor::Restore(m_saved); }

private:
    QCursor::State m_saved;
};

/// The scroll amount along one axis for q against the visible range lo..hi of an extent n:
/// positive shows more of the low side, negative more of the high side.
int ScrollAlong(int q, int lo, int hi, int n, int step)
{
    if (q < lo && lo > 0)
        return std::min(std::max((lo - q) / 4, step), lo);
    if (q > hi && hi < n - 1)
        return -std::min(std::max((q - hi) / 4, step), n - hi - 1);
    return 0;
}
} // namespace

QMouseTrack::QMouseTrack(NView* view, bool keepInsideView, double holdPeriod)
    : QCommander(nullptr), m_view(view), m_keys(GetModifierKeys()),
      m_keepInsideView(keepInsideView),
      m_scrollDue(QClock::After(QClock::GetNow(), m_scrollPeriod)), m_holdPeriod(holdPeriod)
{
}

QMouseTrack::~QMouseTrack() = default;

void QMouseTrack::SetProportionalAutoScroll(const QPoint& step, double period,
                                            const Margins& margins)
{
    m_autoScroll = true;
    m_scrollStep = step;
    m_scrollPeriod = period;
    m_scrollDue = QClock::After(QClock::GetNow(), period);
    m_margins = margins;
}

void QMouseTrack::Run(const QPoint& pressPoint)
{
    m_context.reset(); // one context per view at a time
    m_context = QDrawContext::Create(*m_view);
    const QRect onScreen = m_view->MapRectToScreen(m_view->GetRectIn(m_view));
    m_scrollZone = QRect(onScreen.left - m_margins.left, onScreen.top - m_margins.top,
                         onScreen.right + m_margins.right, onScreen.bottom + m_margins.bottom);
    m_pressPoint = pressPoint;
    m_lastPoint = kUnsetPoint;
    m_drawn = false;
    const RememberedCursor cursor;
    const QApplication::MouseTaskScope scope(this);
    Begin(m_pressPoint);
    m_holdDue = QClock::After(QClock::GetNow(), m_holdPeriod);
    m_reference = kUnsetPoint;
    m_scrollWanted = false;

    QMouseCapture* capture = QMouseCapture::Get();
    QPoint pointer;
    // Without a capture loop no event could end the task: the buttons count as up.
    if (capture != nullptr && GetMouseState(pointer))
    {
        struct LoopScope
        {
            QMouseTrack& task;
            ~LoopScope()
            {
                task.m_running = false;
                task.m_wakeUp.Stop();
            }
        } loop{*this};
        m_running = true;
        Poll(QMouseCapture::PointerState{pointer, true, GetModifierKeys()});
        ScheduleWakeUp();
        capture->Run(*this);
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }
    if (m_drawn)
        Erase();
    End();
}

bool QMouseTrack::GetTrackedScreenPoint(QPoint& point) const
{
    if (m_lastPoint == kUnsetPoint)
        return false;
    point = m_view->MapToScreen(m_lastPoint);
    return true;
}

void QMouseTrack::Begin(const QPoint& /*pressPoint*/) {}

void QMouseTrack::End() {}

void QMouseTrack::Erase() {}

void QMouseTrack::Hold(const QPoint& /*point*/) {}

void QMouseTrack::OnPointer(const QMouseCapture::PointerState& state)
{
    if (m_running)
        PollSafely(state);
}

void QMouseTrack::OnTimer(void* data)
{
    auto* task = static_cast<QMouseTrack*>(data);
    if (!task->m_running)
        return;
    QPoint pointer;
    const bool buttonDown = GetMouseState(pointer);
    task->PollSafely(QMouseCapture::PointerState{pointer, buttonDown, GetModifierKeys()});
}

void QMouseTrack::PollSafely(const QMouseCapture::PointerState& state)
{
    try
    {
        if (!state.buttonDown)
        {
            StopLoop();
            return;
        }
        Poll(state);
        ScheduleWakeUp();
    }
    catch (...)
    {
        // The native loop must not see it: Run rethrows it once the loop has returned.
        m_error = std::current_exception();
        StopLoop();
    }
}

void QMouseTrack::Poll(const QMouseCapture::PointerState& state)
{
    const QPoint& p = state.screen;
    TrackStep(p, state.keys);
    if (std::abs(p.x - m_reference.x) <= kRestTolerance &&
        std::abs(p.y - m_reference.y) <= kRestTolerance)
    {
        const TimePoint now = QClock::GetNow();
        if (now >= m_holdDue)
        {
            m_holdDue = QClock::After(now, m_holdPeriod);
            Hold(m_view->MapFromScreen(p));
        }
    }
    else
    {
        // Moving does not restart the period: a hold overdue comes as soon as the pointer rests.
        m_reference = p;
    }
}

void QMouseTrack::TrackStep(const QPoint& screenPoint, int keys)
{
    QPoint q = m_view->MapFromScreen(screenPoint);
    m_scrollWanted = false;
    if (m_autoScroll && m_scrollZone.Contains(screenPoint))
        q = AutoScroll(q);
    const QRect rect = m_view->GetRectIn(m_view);
    if (m_keepInsideView)
        q.ClampTo(rect);
    m_keys = keys;
    if (m_context != nullptr)
        m_context->ClipToView(*m_view);
    if (q == m_lastPoint)
        return;
    if (m_drawn)
        Erase();
    m_drawn = true;
    Track(q);
    m_lastPoint = q;
    // The feedback drawn into the window's buffer shows now, not when the task ends.
    if (m_context != nullptr)
        m_context->Flush(rect);
    // Displays that follow the pointer keep working during the task.
    if (rect.Contains(q))
        if (QRootPane* pane = m_view->GetRootPane())
            DispatchMouseLocation(pane, pane->MapFromScreen(screenPoint));
}

QPoint QMouseTrack::AutoScroll(const QPoint& q)
{
    const QPoint delta = ScrollDelta(q);
    m_scrollWanted = delta != QPoint(0, 0);
    const TimePoint now = QClock::GetNow();
    if (!m_scrollWanted || now < m_scrollDue)
        return q;
    if (m_drawn)
    {
        Erase();
        m_drawn = false;
    }
    const NBaseView* parent = m_view->GetParentView();
    const QPoint before = m_view->GetOrigin();
    m_view->MoveTo(before - (parent != nullptr ? parent->GetOrigin() : QPoint(0, 0)) + delta);
    if (m_context != nullptr)
        m_view->DrawInto(*m_context);
    m_scrollDue = QClock::After(now, m_scrollPeriod);
    // The feedback went with the redraw: it is drawn again even where the point stays the same
    // (kept inside the view at its edge).
    m_lastPoint = kUnsetPoint;
    // The view moved under the pointer: the same screen point lies elsewhere in it.
    return q - (m_view->GetOrigin() - before);
}

QPoint QMouseTrack::ScrollDelta(const QPoint& q) const
{
    const QRect visible = m_view->GetLocalBounds();
    if (visible.IsEmpty() || visible.Contains(q))
        return QPoint(0, 0);
    const QPoint extent = m_view->GetSize();
    return QPoint(ScrollAlong(q.x, visible.left, visible.right, extent.x, m_scrollStep.x),
                  ScrollAlong(q.y, visible.top, visible.bottom, extent.y, m_scrollStep.y));
}

void QMouseTrack::ScheduleWakeUp()
{
    // A period of 0 or less would wake the task without pause: holds then come with events.
    bool wanted = m_holdPeriod > 0;
    TimePoint due = m_holdDue;
    if (m_scrollWanted && (!wanted || m_scrollDue < due))
    {
        due = m_scrollDue;
        wanted = true;
    }
    if (!wanted)
    {
        m_wakeUp.Stop();
        return;
    }
    const TimePoint now = QClock::GetNow();
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
    // Half a millisecond more, as the timer truncates to whole milliseconds.
    m_wakeUp.Start((double(std::max<decltype(wait)>(wait, 0)) + 0.5) / 1000.0, &OnTimer, this);
}

void QMouseTrack::StopLoop()
{
    m_running = false;
    m_wakeUp.Stop();
    if (QMouseCapture* capture = QMouseCapture::Get())
        capture->Exit();
}
