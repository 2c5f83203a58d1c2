#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QProgressPeer.h"

#include <wx/gauge.h>

#include <chrono>

struct XBindContext;

/// The native side of a progress bar: a wxGauge. The range may start anywhere (the gauge's
/// starts at 0); the marquee is the gauge's pulsing, moved on by PumpTimers when its interval
/// has passed. User-interface thread only.
class XProgressCtrl : public XWidgetPeer<QProgressPeer, wxGauge>
{
public:
    /// A gauge in context.parent for the template, with its QProgressCtrl registered under the
    /// template's identifier.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Takes over gauge (a wx child of its parent).
    explicit XProgressCtrl(wxGauge* gauge);
    ~XProgressCtrl() override;

    void SetBarRange(int low, int high) override;
    void SetBarPosition(int position) override;
    void SetMarquee(bool on, int intervalMs) override;
    void PumpTimers() override;

    [[nodiscard]] bool IsMarquee() const { return m_marquee; }
    /// How often the marquee moved; tests look at it.
    [[nodiscard]] int GetPulseCount() const { return m_pulses; }

private:
    /// The position within the range onto the gauge.
    void ApplyPosition();
    void Pulse();

    int m_low = 0;
    int m_high = 100;
    int m_position = 0;
    bool m_marquee = false;
    int m_pulses = 0;
    std::chrono::milliseconds m_interval{0};
    std::chrono::steady_clock::time_point m_lastPulse;
};
