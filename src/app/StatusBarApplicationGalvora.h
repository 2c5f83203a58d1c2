#pragma once

class NBaseString;
class QStatusBarPeer;

/// The main status bar's six panes: the counters of the current sheet's selection ("MS-Runs ",
/// "Peaks ", "Matches ", "Annotations " and a number) and two free texts that the image panes
/// write (cursor position and values, measures). Panes 0 to 4 are hidden while empty; the last
/// always shows. The counters are recomputed once per idle pass after the selection changed.
/// User-interface thread only.
class StatusBarApplicationGalvora
{
public:
    static constexpr int kPaneCount = 6;

    /// Over the frame's bar (not owned; it outlives this object); every pane empty.
    explicit StatusBarApplicationGalvora(QStatusBarPeer& bar);

    /// Nothing for an index outside the panes.
    void SetPaneText(int index, const NBaseString& text);
    void ClearPane(int index);
    void ClearAllPanes();
    /// Panes 4 and 5.
    void ClearCursorPanes();
    void SetCounters(int runs, int peaks, int matches, int annotations);

    /// Recounts the current sheet's selection; without a sheet every pane is cleared.
    void UpdateCounters();
    /// The per-pane details of panes 0 to 3, built when the pointer comes over the bar.
    void UpdateTooltips();

    /// A sheet whose selection changed sets it; the next idle pass recounts.
    void SetStale() { m_stale = true; }
    [[nodiscard]] bool IsStale() const { return m_stale; }
    /// UpdateCounters when stale.
    void UpdateIfStale();

private:
    QStatusBarPeer& m_bar;
    bool m_stale = false;
};
