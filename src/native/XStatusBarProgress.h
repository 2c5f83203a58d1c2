#pragma once

#include "ui/ProgressDisplayer.h"

#include <wx/string.h>

#include <chrono>

class wxFrame;
class wxGauge;
class wxSizeEvent;
class wxStatusBar;

/// The status-bar display of progress scopes on a frame: a second status bar with five panes
/// (title, message, the Esc hint, the counter and the bar) that takes the place of the frame's
/// own status bar while a scope shows and gives it back when hidden. The bar belongs to the
/// frame. User-interface thread only.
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

    [[nodiscard]] wxStatusBar& GetBar() const { return *m_bar; }
    [[nodiscard]] wxGauge& GetGauge() const { return *m_gauge; }

private:
    /// Sets the pane's text; a pane without text takes no room.
    void SetPane(int pane, const wxString& text);
    void ApplyWidths();
    void PlaceGauge();
    void UpdateNow(bool updateNow);
    void OnSize(wxSizeEvent& event);

    wxFrame& m_frame;
    wxStatusBar* m_bar;             // a child of the frame
    wxGauge* m_gauge;               // a child of the bar
    wxStatusBar* m_saved = nullptr; // the frame's own bar while this one shows
    bool m_showing = false;
    bool m_showHint = false;
    bool m_showCounter = false;
    bool m_cyclic = false;
    int m_low = 0;
    int m_widths[kPaneCount] = {};
    std::chrono::steady_clock::time_point m_lastPulse;
};
