#pragma once

#include "base/NRing.h"
#include "base/NString.h"
#include "ui/QClock.h"

#include <cstdint>

class ProgressDisplayer;

/// A progress scope of a long operation on the user-interface thread: title, message, bar and an
/// optional counter on a display, moved forward by SetPosition or Step. When cancelling by Esc is
/// allowed, a position update after Esc ends the scope and throws QAbortException. Scopes nest:
/// the innermost one takes the display and hands it back when it ends. The outermost started
/// scope holds a busy section (QBusyState) for its whole life. Scopes must end in the reverse
/// order of their starts.
class ShowProgress : private DoubleRingNode
{
public:
    /// Display kinds.
    static constexpr int kProgressWindow = 0;
    static constexpr int kStatusBar = 1;

    /// The input queue as scopes see it. The window layer installs its own; without one no key
    /// or click ever waits. Times come from QClock.
    class Input
    {
    public:
        virtual ~Input() = default;
        /// Takes the pending key presses from the queue, up to and including the first Esc;
        /// true when there was one. The other keys are dropped.
        virtual bool TakeEscape() = 0;
        /// Drops the pending mouse-button presses, releases and double clicks.
        virtual void DropMouseClicks() = 0;
    };

    /// refreshInterval: the least time in seconds between two display refreshes by
    /// SetPosition; a scope not started at once starts itself that long after its construction,
    /// at the first SetPosition, Refresh or SetMessage that finds it can be the innermost scope
    /// and has steps left. itemNumber: the counter's number; a negative one hides the counter.
    /// escapeCheck: the scope looks at the keyboard and shows the Esc hint. cancelOnEscape:
    /// SetPosition throws QAbortException after Esc. displayKind: kProgressWindow or kStatusBar.
    ShowProgress(const NBaseString& title, const NBaseString& message, int stepCount,
                 bool escapeCheck, double refreshInterval, bool startAtOnce, bool cancelOnEscape,
                 int itemNumber, int displayKind);
    ShowProgress(const ShowProgress&) = delete;
    ShowProgress& operator=(const ShowProgress&) = delete;
    /// Ends the scope when it is running.
    virtual ~ShowProgress();

    /// Starts the scope from step 0 as the innermost one and shows it.
    virtual void Start(int stepCount, int itemNumber);
    /// Ends the scope and hands the display back to the enclosing one; the seconds since the
    /// start. A scope that is not running only answers the seconds.
    virtual double End();
    [[nodiscard]] virtual bool IsCyclic() const { return false; }

    /// SetPosition(current step + 1, -1) while the current step is below the step count.
    void Step();
    /// Records step and itemNumber (negative values keep the current ones). Only the innermost
    /// scope goes on: after Esc with cancelling allowed it ends, beeps and throws
    /// QAbortException; otherwise it refreshes the display when the refresh is due. True when
    /// the display was refreshed.
    bool SetPosition(int step, int itemNumber);
    /// Refreshes the display when the refresh is due, or at once when onlyWhenDue is false.
    bool UpdateDisplay(bool onlyWhenDue);
    void SetTitle(const NBaseString& text);
    /// Shown at once when this is the innermost scope.
    void SetMessage(const NBaseString& text);
    /// Lets the display's bar animate; with the Esc check on, stores EscapePressed into
    /// escapePressed when given. Operations of unknown length call it between their steps.
    void Refresh(bool* escapePressed = nullptr);
    /// Whether Esc was pressed: looks at the keyboard at most every 0.25 s, and never when the
    /// Esc check is off.
    bool EscapePressed();

    /// The item number, and for a scope that is not cyclic "/" and the step count: "3/10".
    void FormatCounter(NString& out) const;

    [[nodiscard]] const NString& GetTitle() const { return m_title; }
    [[nodiscard]] const NString& GetMessage() const { return m_message; }
    [[nodiscard]] bool HasEscapeCheck() const { return m_escapeCheck; }
    [[nodiscard]] bool ShowsCounter() const { return m_showCounter; }
    [[nodiscard]] int GetStepCount() const { return m_stepCount; }
    [[nodiscard]] int GetCurrentStep() const { return m_currentStep; }
    [[nodiscard]] int GetItemNumber() const { return m_itemNumber; }

    /// The innermost running scope, or null.
    [[nodiscard]] static ShowProgress* GetCurrent();
    [[nodiscard]] bool IsCurrent() const { return GetCurrent() == this; }

    /// Installs the display of kind (null for none: scopes of that kind show nothing) and
    /// answers the one it replaces; not owned. Kind 0 is the progress window, kind 1 the main
    /// frame's status bar.
    static ProgressDisplayer* InstallDisplay(int kind, ProgressDisplayer* display);
    /// Installs input (null for none) and answers the one it replaces; not owned. The Esc poll
    /// starts afresh.
    static Input* InstallInput(Input* input);

private:
    /// The delayed start of a scope not started at once.
    void StartWhenDue();

    ProgressDisplayer* m_display = nullptr; // not owned; set while the scope runs
    int m_displayKind;
    double m_refreshPeriod; // seconds of the refresh throttle
    QClock::TimePoint m_refreshDue;
    QClock::TimePoint m_startTime;
    double m_refreshInterval; // seconds between two refreshes once started
    NString m_title;
    NString m_message;
    bool m_escapeCheck;
    bool m_cancelOnEscape;
    int m_stepCount;
    int m_currentStep = 0;
    int m_itemNumber;
    bool m_showCounter = false;
    bool m_startPending;          // constructed without starting, never started since
    QClock::TimePoint m_startDue; // of the delayed start
    std::uint64_t m_order;        // scopes constructed later are nested inside this one
};

/// A progress scope of unknown length: its bar runs as a marquee and its counter shows only the
/// item number.
class CyclicShowProgress : public ShowProgress
{
public:
    CyclicShowProgress(const NBaseString& title, const NBaseString& message, bool escapeCheck,
                       double refreshInterval, bool startAtOnce, bool cancelOnEscape,
                       int itemNumber, int displayKind);

    [[nodiscard]] bool IsCyclic() const override { return true; }
};
