#pragma once

class NBaseString;
class ShowProgress;

/// A display of progress scopes: title, message, bar, counter and Esc hint. The main frame's
/// status bar implements it. The update-now flag of the setters is false while the display is
/// set up for a scope and true when a running scope changes its title or message: a display laid
/// out in a container then repaints and re-lays out the container at once.
class ProgressDisplayer
{
public:
    ProgressDisplayer() = default;
    ProgressDisplayer(const ProgressDisplayer&) = delete;
    ProgressDisplayer& operator=(const ProgressDisplayer&) = delete;
    virtual ~ProgressDisplayer() = default;

    /// Makes the display visible and refreshes it.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(const NBaseString& text, bool updateNow) = 0;
    virtual void SetMessage(const NBaseString& text, bool updateNow) = 0;
    virtual void ShowEscapeHint(bool show, bool updateNow) = 0;
    virtual void ShowCounter(bool show, bool updateNow) = 0;
    /// The bar runs from low to high.
    virtual void SetRange(int low, int high, bool updateNow) = 0;
    /// Runs the bar as a moving marquee, or stops it.
    virtual void SetCyclic(bool cyclic) = 0;
    /// timersOnly: lets the bar animate; otherwise shows the attached scope's current step and,
    /// when it shows its counter, ShowProgress::FormatCounter.
    virtual void Refresh(bool timersOnly) = 0;

    /// The scope shown; null before the first Attach.
    [[nodiscard]] ShowProgress* GetScope() const { return m_scope; }

    /// Sets display up for scope: the scope's title, message, Esc hint, counter and the range
    /// from its current step to its step count (update-now false), then its marquee state.
    static void Attach(ProgressDisplayer& display, ShowProgress& scope);

private:
    ShowProgress* m_scope = nullptr; // not owned
};
