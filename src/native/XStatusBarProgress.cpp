#include "native/XStatusBarProgress.h"

#include "native/XText.h"
#include "native/XToolkitFunction.h"
#include "native/XWindowPeer.h"
#include "ui/ShowProgress.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <utility>

namespace
{
/// Room left and right of a pane's text, in device-independent pixels.
constexpr int kMargin = 5;
constexpr int kBarWidth = 300;
constexpr int kBarHeight = 16;
/// Least time between two steps of the marquee.
constexpr std::chrono::milliseconds kPulseInterval{60};
const char* const kEscapeHintText = "Press <esc> to cancel";

/// Lays out the widgets of window that wait for it now, as the toolkit's layout pass would: that
/// pass waits for the display's next frame when the last one was drawn a moment ago.
void LayOutNow(wxWindow& window)
{
    using CheckResize = void (*)(void* container);
    static const auto checkResize = ToolkitFunction<CheckResize>("gtk_container_check_resize");
    if (checkResize != nullptr && window.GetHandle() != nullptr)
        checkResize(window.GetHandle());
}
} // namespace

/// The status bar, which notes each time it draws itself.
class XStatusBarProgress::Bar : public wxStatusBar
{
public:
    explicit Bar(wxFrame& frame) : wxStatusBar(&frame, wxID_ANY)
    {
        Bind(wxEVT_PAINT, &Bar::OnPaintNoted, this);
    }

    /// True once after each drawing.
    bool TakeDrawn() { return std::exchange(m_drawn, false); }

private:
    void OnPaintNoted(wxPaintEvent& event)
    {
        OnPaint(event);
        m_drawn = true;
    }

    bool m_drawn = false;
};

XStatusBarProgress::XStatusBarProgress(wxFrame& frame)
    : m_frame(frame), m_bar(new Bar(frame)),
      m_gauge(new wxGauge(m_bar, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                          wxGA_HORIZONTAL | wxGA_SMOOTH))
{
    m_bar->Hide();
    m_bar->SetFieldsCount(kPaneCount);
    m_bar->SetStatusText(wxString::FromUTF8(kEscapeHintText), kEscapeHint);
    ApplyWidths();
    m_bar->Bind(wxEVT_SIZE, &XStatusBarProgress::OnSize, this);
    // A drawing the loop made.
    m_bar->Bind(wxEVT_IDLE, [this](wxIdleEvent& event)
                {
                    event.Skip();
                    TellDrawn();
                });
}

XStatusBarProgress::~XStatusBarProgress()
{
    m_bar->Unbind(wxEVT_SIZE, &XStatusBarProgress::OnSize, this);
    if (m_showing)
        Hide();
}

wxStatusBar& XStatusBarProgress::GetBar() const
{
    return *m_bar;
}

void XStatusBarProgress::SetDrawnListener(std::function<void(const Drawn&)> listener)
{
    m_drawnListener = std::move(listener);
}

void XStatusBarProgress::Show()
{
    if (!m_showing)
    {
        m_showing = true;
        // What it drew last time it showed is gone.
        (void)m_bar->TakeDrawn();
        m_saved = m_frame.GetStatusBar();
        if (m_saved != nullptr)
            m_saved->Hide();
        m_frame.SetStatusBar(m_bar);
        m_bar->Show();
        m_frame.SendSizeEvent();
        PlaceGauge();
    }
    if (ShowProgress* scope = GetScope())
        (void)scope->UpdateDisplay(false);
}

void XStatusBarProgress::Hide()
{
    if (!m_showing)
        return;
    m_showing = false;
    m_bar->Hide();
    if (m_frame.GetStatusBar() == m_bar)
        m_frame.SetStatusBar(m_saved);
    if (m_saved != nullptr)
        m_saved->Show();
    m_frame.SendSizeEvent();
    if (m_saved != nullptr)
        m_saved->Update();
    m_saved = nullptr;
}

void XStatusBarProgress::SetTitle(const NBaseString& text, bool updateNow)
{
    SetPane(kTitle, ToWxString(text));
    UpdateNow(updateNow);
}

void XStatusBarProgress::SetMessage(const NBaseString& text, bool updateNow)
{
    SetPane(kMessage, ToWxString(text));
    UpdateNow(updateNow);
}

void XStatusBarProgress::ShowEscapeHint(bool show, bool updateNow)
{
    m_showHint = show;
    ApplyWidths();
    UpdateNow(updateNow);
}

void XStatusBarProgress::ShowCounter(bool show, bool updateNow)
{
    m_showCounter = show;
    if (!show)
        SetPane(kCounter, wxString());
    ApplyWidths();
    UpdateNow(updateNow);
}

void XStatusBarProgress::SetRange(int low, int high, bool updateNow)
{
    m_low = low;
    m_gauge->SetRange(std::max(high - low, 1));
    m_gauge->SetValue(0);
    UpdateNow(updateNow);
}

void XStatusBarProgress::SetCyclic(bool cyclic)
{
    m_cyclic = cyclic;
    if (cyclic)
    {
        m_gauge->Pulse();
        m_lastPulse = std::chrono::steady_clock::now();
    }
    else
    {
        m_gauge->SetValue(0);
    }
}

void XStatusBarProgress::Refresh(bool timersOnly)
{
    if (timersOnly)
    {
        // No loop runs during the operation: the marquee moves when the operation looks in.
        const auto now = std::chrono::steady_clock::now();
        if (m_cyclic && now - m_lastPulse >= kPulseInterval)
        {
            m_gauge->Pulse();
            m_lastPulse = now;
            DrawNow(*m_gauge);
        }
        return;
    }
    if (ShowProgress* scope = GetScope())
    {
        if (!m_cyclic)
            m_gauge->SetValue(std::clamp(scope->GetCurrentStep() - m_low, 0, m_gauge->GetRange()));
        if (m_showCounter && scope->ShowsCounter())
        {
            NString counter;
            scope->FormatCounter(counter);
            SetPane(kCounter, ToWxString(counter));
        }
    }
    UpdateNow(true);
}

void XStatusBarProgress::SetPane(int pane, const wxString& text)
{
    m_bar->SetStatusText(text, pane);
    const int width = text.empty() ? 0 : m_bar->GetTextExtent(text).x + 2 * m_bar->FromDIP(kMargin);
    if (width != m_widths[pane])
    {
        m_widths[pane] = width;
        ApplyWidths();
    }
}

void XStatusBarProgress::ApplyWidths()
{
    int widths[kPaneCount];
    widths[kTitle] = m_widths[kTitle];
    widths[kMessage] = -1; // takes the rest
    widths[kEscapeHint] = m_showHint ? m_bar->GetTextExtent(wxString::FromUTF8(kEscapeHintText)).x +
                                           2 * m_bar->FromDIP(kMargin)
                                     : 0;
    widths[kCounter] = m_showCounter ? m_widths[kCounter] : 0;
    widths[kBar] = m_bar->FromDIP(kBarWidth);
    m_bar->SetStatusWidths(kPaneCount, widths);
    PlaceGauge();
}

void XStatusBarProgress::PlaceGauge()
{
    wxRect rect;
    if (!m_bar->GetFieldRect(kBar, rect))
        return;
    const int margin = m_bar->FromDIP(kMargin);
    rect.Deflate(margin, 0);
    const int height = m_bar->FromDIP(kBarHeight);
    if (rect.height > height)
    {
        rect.y += (rect.height - height) / 2;
        rect.height = height;
    }
    m_gauge->SetSize(rect);
}

void XStatusBarProgress::UpdateNow(bool updateNow)
{
    if (!updateNow || !m_showing)
        return;
    m_bar->Refresh();
    DrawNow(*m_bar);
    TellDrawn();
}

void XStatusBarProgress::DrawNow(wxWindow& window)
{
    // Laid out before the frame first shows, the frame would keep its placeholder size.
    if (!m_frame.IsShownOnScreen())
        return;
    // The gauge takes its new fill, and the frame the layout of the bar that shows, only in
    // the toolkit's layout pass, which the busy operation would hold up until it ends.
    XWindowPeer::YieldToLayoutAndPaint();
    LayOutNow(m_frame);
    window.Update();
}

void XStatusBarProgress::TellDrawn()
{
    if (!m_bar->TakeDrawn() || !m_showing || !m_drawnListener)
        return;
    Drawn drawn;
    if (m_widths[kTitle] > 0)
        drawn.title = m_bar->GetStatusText(kTitle);
    drawn.message = m_bar->GetStatusText(kMessage);
    if (m_showHint)
        drawn.escapeHint = m_bar->GetStatusText(kEscapeHint);
    if (m_showCounter)
        drawn.counter = m_bar->GetStatusText(kCounter);
    if (m_bar->GetFieldRect(kMessage, drawn.messageRect))
        drawn.messageRect.SetPosition(m_bar->ClientToScreen(drawn.messageRect.GetPosition()));
    drawn.gaugeRect = m_gauge->GetScreenRect();
    drawn.gaugeValue = m_gauge->GetValue();
    drawn.gaugeRange = m_gauge->GetRange();
    m_drawnListener(drawn);
}

void XStatusBarProgress::OnSize(wxSizeEvent& event)
{
    PlaceGauge();
    event.Skip();
}
