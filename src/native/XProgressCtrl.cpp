/*
 * Drives a wxGauge with a range and position kept in the caller's own numbers. Both are shifted by
 * the low end on their way to the gauge, which counts from 0. While the marquee runs, new
 * positions are only stored, and stopping it shows the latest one. Turning it on pulses once at
 * once; further movement depends on repeated PumpTimers calls.
 */
#include "native/XProgressCtrl.h"

#include "native/XBindContext.h"
#include "ui/QProgressCtrl.h"

#include <wx/evtloop.h>

#include <algorithm>

QControl* XProgressCtrl::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* gauge = new wxGauge(context.parent, wxID_ANY, 100, rect.GetPosition(), rect.GetSize(),
                              wxGA_HORIZONTAL | wxGA_SMOOTH);
    return new QProgressCtrl(new XProgressCtrl(gauge), context.supervisor, control.id);
}

XProgressCtrl::XProgressCtrl(wxGauge* gauge) : XWidgetPeer(gauge) {}

XProgressCtrl::~XProgressCtrl()
{
    DestroyWidget();
}

void XProgressCtrl::SetBarRange(int low, int high)
{
    m_low = low;
    m_high = high;
    if (wxGauge* gauge = GetWidget())
    {
        // Subtracted in 64 bits because the span may not fit an int: -2000000000 to 2000000000
        // gives 4000000000, cut to 2147483647. A reversed range gives 0.
        const long long span = static_cast<long long>(high) - low;
        gauge->SetRange(static_cast<int>(std::clamp<long long>(span, 0, 0x7fffffff)));
    }
    if (!m_marquee)
        ApplyPosition();
}

void XProgressCtrl::SetBarPosition(int position)
{
    m_position = position;
    // A marquee shows no position; it comes back when the marquee stops.
    if (!m_marquee)
        ApplyPosition();
}

void XProgressCtrl::SetMarquee(bool on, int intervalMs)
{
    m_marquee = on;
    m_interval = std::chrono::milliseconds(std::max(intervalMs, 0));
    if (on)
        Pulse();
    else
        ApplyPosition();
}

void XProgressCtrl::PumpTimers()
{
    // An interval of 0 pulses on every call.
    if (m_marquee && std::chrono::steady_clock::now() - m_lastPulse >= m_interval)
        Pulse();
    // Timer and paint events only: keys and clicks stay queued for the Esc poll.
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // A call from a handler already running inside a yield starts no nested one.
    if (loop != nullptr && !loop->IsYielding())
        (void)loop->YieldFor(wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_UI);
}

void XProgressCtrl::ApplyPosition()
{
    wxGauge* gauge = GetWidget();
    if (gauge == nullptr)
        return;
    // With a range of 50 to 250, position 100 sets the gauge to 50, and position 300 gives 250,
    // held at 200.
    const long long value = static_cast<long long>(m_position) - m_low;
    gauge->SetValue(static_cast<int>(std::clamp<long long>(value, 0, gauge->GetRange())));
}

void XProgressCtrl::Pulse()
{
    m_lastPulse = std::chrono::steady_clock::now();
    ++m_pulses;
    if (wxGauge* gauge = GetWidget())
        gauge->Pulse();
}
