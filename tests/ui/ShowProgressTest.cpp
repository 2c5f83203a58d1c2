/*
 * Checks the life of progress scopes: when they start, what they send to a display, how nested
 * scopes hand the display over, and how Esc is polled. Test doubles replace the display, input
 * queue, desktop, cursor device and clock, so time passes only when a test advances it. A scope
 * writes to the recording display, whose log the tests compare line by line. The doubles belong to
 * the fixture and the scopes are locals of the test, so every scope ends before the doubles are
 * uninstalled.
 */
#include "ui/ShowProgress.h"

#include "base/NDelay.h"
#include "base/NException.h"
#include "base/QBusyState.h"
#include "platform/NDesktop.h"
#include "ui/ProgressDisplayer.h"
#include "ui/QClock.h"

#include "ManualClock.h"
#include "RecordingCursorDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

namespace
{
using ::testing::ElementsAre;

std::string S(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

constexpr int kEsc = 27;

/// Records what a display is asked to do, one line per call.
class RecordingDisplay : public ProgressDisplayer
{
public:
    // A display is installed per kind, so the destructor has to restore the previous one under the
    // same kind.
    explicit RecordingDisplay(int kind)
        : m_kind(kind), m_previous(ShowProgress::InstallDisplay(kind, this))
    {
    }
    ~RecordingDisplay() override { ShowProgress::InstallDisplay(m_kind, m_previous); }

    void Show() override { log.push_back("Show"); }
    void Hide() override { log.push_back("Hide"); }
    // The last logged value is the now flag. The tests expect 0 while a scope fills the display at
    // its start and 1 when a running scope changes its text.
    void SetTitle(const NBaseString& text, bool now) override
    {
        log.push_back("SetTitle(" + S(text) + "," + Flag(now) + ")");
    }
    void SetMessage(const NBaseString& text, bool now) override
    {
        log.push_back("SetMessage(" + S(text) + "," + Flag(now) + ")");
    }
    void ShowEscapeHint(bool show, bool now) override
    {
        log.push_back("ShowEscapeHint(" + Flag(show) + "," + Flag(now) + ")");
    }
    void ShowCounter(bool show, bool now) override
    {
        log.push_back("ShowCounter(" + Flag(show) + "," + Flag(now) + ")");
    }
    void SetRange(int low, int high, bool now) override
    {
        log.push_back("SetRange(" + std::to_string(low) + "," + std::to_string(high) + "," +
                      Flag(now) + ")");
    }
    void SetCyclic(bool cyclic) override { log.push_back("SetCyclic(" + Flag(cyclic) + ")"); }
    /// What a display would draw: the bar's step and the counter ("-" when hidden).
    void Refresh(bool timersOnly) override
    {
        // A timers-only refresh moves animations without reading the scope, so it is logged
        // without step or counter.
        if (timersOnly)
        {
            log.push_back("Animate");
            return;
        }
        NString counter("-");
        // The values are read from the scope the display serves at that moment. With step 3 and
        // item 2 of 10 the line is "Refresh(3,2/10)"; a hidden counter gives "Refresh(3,-)".
        if (GetScope()->ShowsCounter())
            GetScope()->FormatCounter(counter);
        log.push_back("Refresh(" + std::to_string(GetScope()->GetCurrentStep()) + "," + S(counter) +
                      ")");
    }

    [[nodiscard]] long Count(const std::string& line) const
    {
        return std::count(log.begin(), log.end(), line);
    }

    std::vector<std::string> log;

private:
    static std::string Flag(bool flag) { return flag ? "1" : "0"; }

    int m_kind;
    ProgressDisplayer* m_previous;
};

/// Key presses waiting in the queue, by key code; counts the dropped clicks.
class QueuedInput : public ShowProgress::Input
{
public:
    QueuedInput() : m_previous(ShowProgress::InstallInput(this)) {}
    ~QueuedInput() override { ShowProgress::InstallInput(m_previous); }

    bool TakeEscape() override
    {
        // Keys ahead of an Esc are taken and lost, and keys behind it stay queued: x, Esc, y
        // answers true and leaves y. Without an Esc the queue ends up empty.
        while (!keys.empty())
        {
            const int key = keys.front();
            keys.pop_front();
            if (key == kEsc)
                return true;
        }
        return false;
    }
    void DropMouseClicks() override { ++clickDrops; }

    std::deque<int> keys;
    int clickDrops = 0;

private:
    ShowProgress::Input* m_previous;
};

/// Counts the beeps and notes the innermost scope at the last one.
class BeepCounter : public NDesktop
{
public:
    BeepCounter() : m_previous(Install(this)) {}
    ~BeepCounter() override { Install(m_previous); }
    void ShowCriticalAlert(const NBaseString&) override {}
    void Beep() override
    {
        ++beeps;
        // The title is read at the moment of the beep, so a test can tell which scopes had already
        // ended by then. Without a current scope it is empty.
        const ShowProgress* current = ShowProgress::GetCurrent();
        innermostAtBeep = current != nullptr ? S(current->GetTitle()) : "";
    }
    QRect GetWorkArea() override { return QRect(0, 0, 1023, 767); }
    bool GetThemeColorName(NString&) override { return false; }

    int beeps = 0;
    std::string innermostAtBeep;

private:
    NDesktop* m_previous;
};

/// The status bar is recorded, time stands still until advanced, the arrow cursor shows.
class ShowProgressTest : public ::testing::Test
{
protected:
    // The body runs after the members are built, so the recording cursor device is already in
    // place and the arrow becomes the first cursor it notes.
    ShowProgressTest() { (void)QCursor::GetArrowCursor().Apply(); }

    ManualClock m_clock;
    RecordingDisplay m_statusBar{ShowProgress::kStatusBar};
    QueuedInput m_input;
    BeepCounter m_desktop;
    RecordingCursorDevice m_cursors;
};

TEST_F(ShowProgressTest, OutermostScopeShowsHoldsBusyStateAndReleasesIt)
{
    {
        // The arguments are title, message, step count, Esc check, interval in seconds, start at
        // once, cancel on Esc, first item number (-1 hides the counter) and the display to use.
        ShowProgress scope(NStr("Export"), NStr("Writing"), 10, true, 0.1, true, false, -1,
                           ShowProgress::kStatusBar);
        // Show comes last, so the display is completely filled before it appears.
        EXPECT_THAT(m_statusBar.log, ElementsAre("SetTitle(Export,0)", "SetMessage(Writing,0)",
                                                 "ShowEscapeHint(1,0)", "ShowCounter(0,0)",
                                                 "SetRange(0,10,0)", "SetCyclic(0)", "Show"));
        EXPECT_EQ(ShowProgress::GetCurrent(), &scope);
        EXPECT_TRUE(QBusyState::IsBusy());
        EXPECT_EQ(m_cursors.Showing(), QCursor::kWait);
        m_statusBar.log.clear();
    }
    EXPECT_THAT(m_statusBar.log, ElementsAre("SetCyclic(0)", "Hide"));
    // Clicks made during the operation are dropped once, when the outermost scope ends; the nested
    // test below expects none while its outer scope still runs.
    EXPECT_EQ(m_input.clickDrops, 1);
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
    EXPECT_FALSE(QBusyState::IsBusy());
    EXPECT_EQ(m_cursors.Showing(), QCursor::kArrow);
}

TEST_F(ShowProgressTest, NestedScopeTakesTheDisplayAndHandsItBack)
{
    ShowProgress outer(NStr("Outer"), NStr("a"), 10, false, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    (void)outer.SetPosition(4, -1);
    {
        m_statusBar.log.clear();
        ShowProgress inner(NStr("Inner"), NStr("b"), 5, false, 0.1, true, false, -1,
                           ShowProgress::kStatusBar);
        EXPECT_THAT(m_statusBar.log,
                    ElementsAre("SetTitle(Inner,0)", "SetMessage(b,0)", "ShowEscapeHint(0,0)",
                                "ShowCounter(0,0)", "SetRange(0,5,0)", "SetCyclic(0)", "Show"));
        m_statusBar.log.clear();
        // The enclosing scope only records while the inner one runs.
        m_clock.Advance(1.0);
        // False means that the display was not refreshed. A full second has passed against an
        // interval of 0.1 s, so the reason is the inner scope, not the time.
        EXPECT_FALSE(outer.SetPosition(6, -1));
        outer.SetMessage(NStr("c"));
        EXPECT_TRUE(m_statusBar.log.empty());
    }
    // The outer scope fills the display again with what it recorded meanwhile: message c, and step
    // 6 as the low end of the range. There is no Hide in between, because both scopes use the same
    // display.
    EXPECT_THAT(m_statusBar.log, ElementsAre("SetCyclic(0)", "SetTitle(Outer,0)", "SetMessage(c,0)",
                                             "ShowEscapeHint(0,0)", "ShowCounter(0,0)",
                                             "SetRange(6,10,0)", "SetCyclic(0)", "Show"));
    EXPECT_EQ(ShowProgress::GetCurrent(), &outer);
    EXPECT_TRUE(QBusyState::IsBusy());
    EXPECT_EQ(m_input.clickDrops, 0);
    // The wait cursor is set once for both scopes; the nested one does not apply it again.
    EXPECT_THAT(m_cursors.shown, ElementsAre(QCursor::kArrow, QCursor::kWait));
}

TEST_F(ShowProgressTest, InnerScopeOnAnotherDisplayHidesItWhenItEnds)
{
    // Declared before the scopes, the window is destroyed after them and can still receive their
    // last calls.
    RecordingDisplay window(ShowProgress::kProgressWindow);
    ShowProgress outer(NStr("Outer"), NStr("a"), 10, false, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    {
        ShowProgress inner(NStr("Inner"), NStr("b"), 5, false, 0.1, true, false, -1,
                           ShowProgress::kProgressWindow);
        m_statusBar.log.clear();
        window.log.clear();
    }
    // The inner scope hides only its own display. The status bar is then filled anew for the outer
    // scope, from its title to Show.
    EXPECT_THAT(window.log, ElementsAre("SetCyclic(0)", "Hide"));
    EXPECT_EQ(m_statusBar.log.front(), "SetTitle(Outer,0)");
    EXPECT_EQ(m_statusBar.log.back(), "Show");
}

struct EscapeCase
{
    const char* name;
    bool escapeCheck;
    bool cancelOnEscape;
    int abortStep; // 0: never
};

class ShowProgressEscape : public ShowProgressTest, public ::testing::WithParamInterface<EscapeCase>
{
};

TEST_P(ShowProgressEscape, EscCancelsAtTheFirstPositionUpdateAfterThePollIsDue)
{
    const EscapeCase& c = GetParam();
    // Set only after SetPosition has returned, so a throw at step 4 leaves it at 3, which is
    // abortStep - 1.
    int reached = 0;
    // Outer operation: one step every 0.1 s, Esc pressed right after step 2. The keyboard is
    // looked at from 0.25 s after the first look (step 1): the first due update is step 4.
    const auto operation = [&]
    {
        ShowProgress outer(NStr("Detect"), NStr(""), 1, false, 0.1, true, false, -1,
                           ShowProgress::kStatusBar);
        // Only this inner scope gets the flags under test. When its SetPosition throws, unwinding
        // ends it first and the outer scope after it.
        ShowProgress scope(NStr("Find peaks"), NStr(""), 10, c.escapeCheck, 0.1, true,
                           c.cancelOnEscape, -1, ShowProgress::kStatusBar);
        for (int step = 1; step <= 10; ++step)
        {
            (void)scope.SetPosition(step, -1);
            reached = step;
            // The step times are 0.0, 0.1, 0.2 and 0.3 s. Esc is queued after the update at 0.1 s,
            // the one at 0.2 s is before the due time of 0.25 s, and the one at 0.3 s finds it.
            if (step == 2)
                m_input.keys.push_back(kEsc);
            m_clock.Advance(0.1);
        }
    };
    if (c.abortStep != 0)
    {
        EXPECT_THROW(operation(), QAbortException);
        EXPECT_EQ(reached, c.abortStep - 1);
        EXPECT_EQ(m_desktop.beeps, 1);
        // The beep sounds when the inner scope is gone but the outer one is still current, hence
        // the outer title.
        EXPECT_EQ(m_desktop.innermostAtBeep, "Detect"); // the cancelled scope ended first
        EXPECT_TRUE(m_input.keys.empty());
    }
    else
    {
        EXPECT_NO_THROW(operation());
        EXPECT_EQ(m_desktop.beeps, 0);
        EXPECT_EQ(m_input.keys.size(), 1u); // never looked at
    }
    // Each scope ended once, and the busy cursor is gone.
    EXPECT_EQ(m_statusBar.Count("Hide"), 1);
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
    EXPECT_FALSE(QBusyState::IsBusy());
    EXPECT_EQ(m_cursors.Showing(), QCursor::kArrow);
    EXPECT_EQ(QCursor::GetCurrent(), &QCursor::GetArrowCursor());
}

// Position updates take Esc only when both flags are set. With either one off the loop runs
// through all ten steps and the key stays in the queue.
INSTANTIATE_TEST_SUITE_P(Flags, ShowProgressEscape,
                         ::testing::Values(EscapeCase{"CancelAllowed", true, true, 4},
                                           EscapeCase{"CancelNotAllowed", true, false, 0},
                                           EscapeCase{"NoEscapeCheck", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowProgressTest, PollSwallowsEveryKeyAndOnlyEscCounts)
{
    ShowProgress scope(NStr("Import"), NStr(""), 10, true, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    EXPECT_FALSE(scope.EscapePressed()); // the first look is 0.25 s away
    m_clock.Advance(0.25);
    // A due poll removes ordinary keys too, so keys typed during the operation do not pile up for
    // later.
    m_input.keys = {'a', 'b'};
    EXPECT_FALSE(scope.EscapePressed());
    EXPECT_TRUE(m_input.keys.empty());

    m_input.keys = {'x', kEsc, 'y'};
    m_clock.Advance(0.2);
    EXPECT_FALSE(scope.EscapePressed()); // not due yet: nothing taken
    EXPECT_EQ(m_input.keys.size(), 3u);
    // Together with the 0.2 s above this makes 0.25 s since the last look, so the poll is due.
    m_clock.Advance(0.05);
    EXPECT_TRUE(scope.EscapePressed());
    EXPECT_THAT(m_input.keys, ElementsAre('y'));
    // After an Esc the next poll looks at once.
    EXPECT_FALSE(scope.EscapePressed());
    EXPECT_TRUE(m_input.keys.empty());

    // Starting from true shows that Refresh writes the answer even when there is no Esc.
    bool escape = true;
    scope.Refresh(&escape);
    EXPECT_FALSE(escape);
    EXPECT_EQ(m_statusBar.log.back(), "Animate");
}

TEST_F(ShowProgressTest, DisplayRefreshesAtMostOncePerInterval)
{
    ShowProgress scope(NStr("Match"), NStr(""), 10, false, 0.5, true, false, 0,
                       ShowProgress::kStatusBar);
    m_statusBar.log.clear();
    // The first update needs no waiting; the interval of 0.5 s counts from here.
    EXPECT_TRUE(scope.SetPosition(1, -1)); // due at the start
    m_clock.Advance(0.3);
    // At 0.3 s the display is left alone, but item 2 is stored and appears with the next refresh.
    EXPECT_FALSE(scope.SetPosition(2, 2));
    m_clock.Advance(0.2);
    // At 0.5 s the refresh is due. An item number of -1 leaves the stored one as it is, so the
    // line reads step 3 with 2/10.
    EXPECT_TRUE(scope.SetPosition(3, -1));
    // No time has passed since the last refresh, yet an explicit update still draws, which gives
    // the third line.
    EXPECT_TRUE(scope.UpdateDisplay(false));
    EXPECT_THAT(m_statusBar.log,
                ElementsAre("Refresh(1,0/10)", "Refresh(3,2/10)", "Refresh(3,2/10)"));
}

TEST_F(ShowProgressTest, CounterShowsWhenStartedWithAnItemNumber)
{
    ShowProgress scope(NStr("Load"), NStr(""), 10, false, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    (void)scope.SetPosition(-1, 3);
    // Setting an item number later does not reveal the counter; whether it shows is decided by the
    // number given at the start. The text can be formatted either way.
    EXPECT_FALSE(scope.ShowsCounter());
    NString counter;
    scope.FormatCounter(counter);
    EXPECT_EQ(S(counter), "3/10");

    m_statusBar.log.clear();
    scope.Start(10, 3);
    EXPECT_THAT(m_statusBar.log, ::testing::Contains("ShowCounter(1,0)"));

    CyclicShowProgress cyclic(NStr("Scan"), NStr(""), false, 0.5, true, false, 3,
                              ShowProgress::kStatusBar);
    // A cyclic scope has no known total, so its counter is the bare item number.
    cyclic.FormatCounter(counter);
    EXPECT_EQ(S(counter), "3");
}

TEST_F(ShowProgressTest, CyclicScopeRunsTheMarqueeUntilItEnds)
{
    {
        CyclicShowProgress scope(NStr("Scan"), NStr("Folder"), false, 0.5, true, false, -1,
                                 ShowProgress::kStatusBar);
        // With no step count the range is the fixed 0 to 1, and the cyclic flag makes the bar a
        // marquee.
        EXPECT_THAT(m_statusBar.log, ::testing::IsSupersetOf({"SetRange(0,1,0)", "SetCyclic(1)"}));
        EXPECT_EQ(m_statusBar.log.back(), "Show");
        m_statusBar.log.clear();
        // On a cyclic scope this sends only the animation call, with no step or counter.
        scope.Refresh();
        EXPECT_THAT(m_statusBar.log, ElementsAre("Animate"));
        m_statusBar.log.clear();
    }
    EXPECT_THAT(m_statusBar.log, ElementsAre("SetCyclic(0)", "Hide"));
}

TEST_F(ShowProgressTest, StepStopsAtTheStepCount)
{
    ShowProgress scope(NStr("Save"), NStr(""), 3, false, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    // Five steps on a scope of three: the last two must not push the position past the count.
    for (int i = 0; i < 5; ++i)
        scope.Step();
    EXPECT_EQ(scope.GetCurrentStep(), 3);
}

TEST_F(ShowProgressTest, RunningScopeShowsNewTitleAndMessageAtOnce)
{
    ShowProgress scope(NStr("Save"), NStr("a"), 3, false, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    m_statusBar.log.clear();
    scope.SetTitle(NStr("Save as"));
    scope.SetMessage(NStr("b"));
    // The flag 1 asks the display to draw at once; the clock has not moved, so these changes do
    // not wait for the refresh interval.
    EXPECT_THAT(m_statusBar.log, ElementsAre("SetTitle(Save as,1)", "SetMessage(b,1)"));
}

TEST_F(ShowProgressTest, EndAnswersTheSecondsSinceTheStart)
{
    // The sixth argument is false, so construction does not start the scope and the explicit Start
    // below sets the time that End measures from.
    ShowProgress scope(NStr("Warp"), NStr(""), 3, false, 0.1, false, false, -1,
                       ShowProgress::kStatusBar);
    m_clock.Advance(5.0); // before the start: not counted
    scope.Start(3, -1);
    m_clock.Advance(2.0);
    EXPECT_DOUBLE_EQ(scope.End(), 2.0);
    // End releases the busy state itself, although the scope object is still alive.
    EXPECT_FALSE(QBusyState::IsBusy());
}

TEST_F(ShowProgressTest, ScopeThatNeverStartedShowsNothing)
{
    {
        ShowProgress scope(NStr("Idle"), NStr(""), 3, false, 0.1, false, false, -1,
                           ShowProgress::kStatusBar);
        scope.SetTitle(NStr("Still idle"));
        // The clock never moves in this test, so the start delay cannot run out. The scope still
        // keeps its title, but its end must not touch the display or drop clicks.
        EXPECT_FALSE(scope.SetPosition(1, -1));
        EXPECT_EQ(S(scope.GetTitle()), "Still idle");
    }
    EXPECT_TRUE(m_statusBar.log.empty());
    EXPECT_FALSE(QBusyState::IsBusy());
    EXPECT_EQ(m_input.clickDrops, 0);
}

TEST_F(ShowProgressTest, ScopeNotStartedAtOnceStartsItselfAfterItsDelay)
{
    {
        ShowProgress scope(NStr("Convert"), NStr("a"), 10, false, 0.1, false, false, -1,
                           ShowProgress::kStatusBar);
        // For a scope not started at once the interval of 0.1 s also serves as the start delay.
        // The steps fall at 0.0, 0.05 and 0.1 s, and the first two only count.
        scope.Step();
        m_clock.Advance(0.05);
        scope.Step();
        EXPECT_TRUE(m_statusBar.log.empty());
        EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
        m_clock.Advance(0.05);
        // The third step reaches the delay, so this one call both starts the scope and refreshes
        // the display with step 3.
        scope.Step();
        // The bar runs from 0 and shows the three steps made.
        EXPECT_THAT(m_statusBar.log,
                    ElementsAre("SetTitle(Convert,0)", "SetMessage(a,0)", "ShowEscapeHint(0,0)",
                                "ShowCounter(0,0)", "SetRange(0,10,0)", "SetCyclic(0)", "Show",
                                "Refresh(3,-)"));
        EXPECT_EQ(ShowProgress::GetCurrent(), &scope);
        EXPECT_TRUE(QBusyState::IsBusy());
        (void)scope.End();
        m_statusBar.log.clear();
        // Far more than the delay passes, which shows that an ended scope is not treated as one
        // still waiting to start.
        m_clock.Advance(1.0);
        scope.Step(); // ended: never again
        EXPECT_TRUE(m_statusBar.log.empty());
    }
    {
        // A search of unknown length shows once its message changes after 0.5 s.
        CyclicShowProgress search(NStr("Search"), NStr("Searching..."), true, 0.5, false, false, -1,
                                  ShowProgress::kStatusBar);
        // The first message change comes at 0.4 s and is too early; the second, at 0.5 s, starts
        // the scope. The display then gets /b, the text current at the start, not the one from the
        // constructor.
        m_clock.Advance(0.4);
        search.SetMessage(NStr("/a"));
        EXPECT_TRUE(m_statusBar.log.empty());
        m_clock.Advance(0.1);
        search.SetMessage(NStr("/b"));
        EXPECT_THAT(m_statusBar.log,
                    ::testing::IsSupersetOf({"SetMessage(/b,0)", "SetCyclic(1)", "Show"}));
    }
    m_statusBar.log.clear();
    {
        // The last step: nothing left to show.
        ShowProgress scope(NStr("Update"), NStr(""), 1, false, 0.1, false, false, -1,
                           ShowProgress::kStatusBar);
        // The delay is well over, but the single step completes the count of one, so starting now
        // would only flash a finished bar.
        m_clock.Advance(1.0);
        scope.Step();
    }
    EXPECT_TRUE(m_statusBar.log.empty());
    EXPECT_FALSE(QBusyState::IsBusy());
}

TEST_F(ShowProgressTest, DelayedScopeWaitsForTheScopesOfItsCalleesToEnd)
{
    ShowProgress outer(NStr("Convert"), NStr(""), 4, false, 0.1, false, false, -1,
                       ShowProgress::kStatusBar);
    {
        ShowProgress inner(NStr("Save"), NStr(""), 2, false, 0.1, true, false, -1,
                           ShowProgress::kStatusBar);
        // The outer delay has run out, but while the inner scope is current the step is only
        // counted. Starting now would place the outer scope inside the one its own callee opened.
        m_clock.Advance(1.0);
        outer.Step();
        EXPECT_EQ(ShowProgress::GetCurrent(), &inner);
    }
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
    // No further time is needed: the delay passed long ago, so the first step after the inner
    // scope's end starts the outer one.
    outer.Step();
    EXPECT_EQ(ShowProgress::GetCurrent(), &outer);
    {
        // Started now, the delayed scope encloses the ones its operation opens next.
        ShowProgress inner(NStr("Save"), NStr(""), 2, false, 0.1, true, false, -1,
                           ShowProgress::kStatusBar);
        EXPECT_EQ(ShowProgress::GetCurrent(), &inner);
    }
    EXPECT_EQ(ShowProgress::GetCurrent(), &outer);
    // The second inner scope has handed the display back, and that ends with Show for the outer
    // scope.
    EXPECT_EQ(m_statusBar.log.back(), "Show");
    // Both steps count, including the one made while the start was held back.
    EXPECT_EQ(outer.GetCurrentStep(), 2);
}
} // namespace
