#pragma once

#include "ui/ProgressDisplayer.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <chrono>
#include <functional>

class wxFrame;
class wxGauge;
class wxSizeEvent;
class wxStatusBar;
class wxWindow;

/// The status-bar display of progress scopes on a frame: a second status bar with five panes
/// (title, message, the Esc hint, the counter and the bar) that takes the place of the frame's
/// own status bar while a scope shows and gives it back when hidden. The bar belongs to the
/// frame. Each change reaches the screen at once, while the operation holds the thread.
/// User-interface thread only.
class XStatusBarProgress : public ProgressDisplayer
{
public:
    enum Pane
    {
        kTitle,
        kMessage,
        kEscapeHint,
        kCounter,
        kBar,
        kPaneCount
    };

    /// Builds the bar hidden on frame.
    explicit XStatusBarProgress(wxFrame& frame);
    ~XStatusBarProgress() override;

    void Show() override;
    void Hide() override;
    void SetTitle(const NBaseString& text, bool updateNow) override;
    void SetMessage(const NBaseString& text, bool updateNow) override;
    void ShowEscapeHint(bool show, bool updateNow) override;
    void ShowCounter(bool show, bool updateNow) override;
    void SetRange(int low, int high, bool updateNow) override;
    void SetCyclic(bool cyclic) override;
    void Refresh(bool timersOnly) override;

    [[nodiscard]] wxStatusBar& GetBar() const;
    [[nodiscard]] wxGauge& GetGauge() const { return *m_gauge; }

    /// What the bar showed when it was drawn: the texts of the panes that show (empty for a
    /// hidden one), the message pane's and the gauge's rectangles on the screen, and the
    /// gauge's value of its range.
    struct Drawn
    {
        wxString title;
        wxString message;
        wxString escapeHint;
        wxString counter;
        wxRect messageRect;
        wxRect gaugeRect;
        int gaugeValue = 0;
        int gaugeRange = 0;
    };
    /// listener (may be empty) hears of each drawing of the shown bar once it has gone to the
    /// display.
    void SetDrawnListener(std::function<void(const Drawn&)> listener);

private:
    class Bar;

    /// Sets the pane's text; a pane without text takes no room.
    void SetPane(int pane, const wxString& text);
    void ApplyWidths();
    void PlaceGauge();
    void UpdateNow(bool updateNow);
    /// Lays out and draws what waits, then window, on the screen at once.
    void DrawNow(wxWindow& window);
    void OnSize(wxSizeEvent& event);
    /// Tells the listener of a drawing the bar made since the last call.
    void TellDrawn();

    wxFrame& m_frame;
    Bar* m_bar;                     // a child of the frame
    wxGauge* m_gauge;               // a child of the bar
    wxStatusBar* m_saved = nullptr; // the frame's own bar while this one shows
    bool m_showing = false;
    bool m_showHint = false;
    bool m_showCounter = false;
    bool m_cyclic = false;
    int m_low = 0;
    int m_widths[kPaneCount] = {};
    std::chrono::steady_clock::time_point m_lastPulse;
    std::function<void(const Drawn&)> m_drawnListener;
};
