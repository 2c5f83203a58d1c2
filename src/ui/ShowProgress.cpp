/*
 * Runs nested progress scopes for long operations. Running scopes are linked into one ring whose
 * first node is the innermost; Start links a scope and attaches it to the display of its kind, and
 * End unlinks it and hands over to the scope then first. SetPosition, SetMessage and Refresh first
 * give a delayed scope its chance to start, then SetPosition polls Esc and redraws under a time
 * throttle. The ring, the installed displays and input, and the Esc poll time are shared by all
 * scopes.
 */
#include "ui/ShowProgress.h"

#include "base/NException.h"
#include "base/NNumberStr.h"
#include "base/QBusyState.h"
#include "platform/SystemServices.h"
#include "ui/ProgressDisplayer.h"

#include <array>
#include <chrono>

namespace
{
/// Seconds between two looks at the keyboard.
constexpr double kEscapePollInterval = 0.25;
/// The refresh throttle of a scope that has not started yet.
constexpr double kInitialRefreshInterval = 0.1;

/// An input queue where nothing ever waits.
class NoInput final : public ShowProgress::Input
{
public:
    bool TakeEscape() override { return false; }
    void DropMouseClicks() override {}
};

/// The display of a kind nobody installed: shows nothing.
class NoDisplay final : public ProgressDisplayer
{
public:
    void Show() override {}
    void Hide() override {}
    void SetTitle(const NBaseString&, bool) override {}
    void SetMessage(const NBaseString&, bool) override {}
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}
};

// User-interface thread only.
ShowProgress::Input* s_input = nullptr;
std::array<ProgressDisplayer*, 2> s_displays{};
bool s_escapePollStarted = false;
std::uint64_t s_constructed = 0; // scopes constructed so far
QClock::TimePoint s_escapePollDue;

ShowProgress::Input& GetInput()
{
    static NoInput noInput;
    return s_input != nullptr ? *s_input : noInput;
}

ProgressDisplayer& GetDisplayOfKind(int kind)
{
    static NoDisplay noDisplay;
    // An unknown kind or an empty slot yields the silent display, so a running scope has a
    // non-null m_display.
    if (kind >= 0 && kind < int(s_displays.size()) && s_displays[std::size_t(kind)] != nullptr)
        return *s_displays[std::size_t(kind)];
    return noDisplay;
}

/// The head of the ring of running scopes; the node after it is the innermost scope.
DoubleRingNode& GetActiveScopes()
{
    // An empty ring is a head linked to itself, which is how Start and GetCurrent tell that no
    // scope runs.
    static DoubleRingNode head;
    return head;
}

double SecondsBetween(QClock::TimePoint later, QClock::TimePoint earlier)
{
    return std::chrono::duration<double>(later - earlier).count();
}
} // namespace

ShowProgress::ShowProgress(const NBaseString& title, const NBaseString& message, int stepCount,
                           bool escapeCheck, double refreshInterval, bool startAtOnce,
                           bool cancelOnEscape, int itemNumber, int displayKind)
    : m_displayKind(displayKind), m_refreshPeriod(kInitialRefreshInterval),
      m_refreshInterval(refreshInterval), m_title(title), m_message(message),
      m_escapeCheck(escapeCheck), m_cancelOnEscape(cancelOnEscape), m_stepCount(stepCount),
      m_itemNumber(itemNumber), m_startPending(!startAtOnce), m_order(++s_constructed)
{
    m_startTime = QClock::GetNow();
    m_refreshDue = QClock::After(m_startTime, m_refreshPeriod);
    m_startDue = QClock::After(m_startTime, refreshInterval);
    if (startAtOnce)
        Start(stepCount, itemNumber);
}

ShowProgress::~ShowProgress()
{
    if (m_display != nullptr)
        (void)End();
    (void)DoubleRing::Unlink(this);
}

void ShowProgress::Start(int stepCount, int itemNumber)
{
    m_startPending = false;
    m_currentStep = 0;
    m_stepCount = stepCount;
    m_itemNumber = itemNumber;
    m_showCounter = itemNumber >= 0;
    m_startTime = QClock::GetNow();
    m_refreshPeriod = m_refreshInterval;
    m_refreshDue = m_startTime;

    DoubleRingNode& scopes = GetActiveScopes();
    // Tested before this scope is linked in: only a start into an empty ring enters the busy
    // section, matching the Leave in End when the ring empties.
    if (scopes.next == &scopes)
        QBusyState::Enter();
    if (m_display == nullptr)
        m_display = &GetDisplayOfKind(m_displayKind);
    (void)DoubleRing::InsertAfter(&scopes, this);
    ProgressDisplayer::Attach(*m_display, *this);
    m_display->Show();
}

void ShowProgress::StartWhenDue()
{
    if (!m_startPending || m_display != nullptr || QClock::GetNow() < m_startDue)
        return;
    // An operation about to end has nothing left to show.
    if (!IsCyclic() && m_currentStep >= m_stepCount)
        return;
    // A running scope constructed after this one belongs to a callee and ends first.
    if (const ShowProgress* current = GetCurrent();
        current != nullptr && current->m_order > m_order)
        return;
    // Start resets the step to 0, so a scope that got to 4 of 10 while waiting saves the 4,
    // starts, then gets it back and redraws past the throttle.
    const int step = m_currentStep;
    Start(m_stepCount, m_itemNumber);
    // The bar runs from 0 and shows the steps already made.
    m_currentStep = step;
    (void)UpdateDisplay(false);
}

double ShowProgress::End()
{
    if (m_display != nullptr)
    {
        ProgressDisplayer& display = *m_display;
        (void)DoubleRing::Unlink(this);
        display.SetCyclic(false);
        if (ShowProgress* inner = GetCurrent())
        {
            // Two scopes of one kind share a display, which then stays up and is only attached
            // afresh; a display of another kind is hidden.
            if (inner->m_display != &display)
                display.Hide();
            ProgressDisplayer::Attach(*inner->m_display, *inner);
            inner->m_display->Show();
        }
        else
        {
            display.Hide();
            // Clicks made during the operation must not act once it is over.
            GetInput().DropMouseClicks();
            QBusyState::Leave();
        }
        // Marks the scope as ended, so the destructor does not end it again, for instance while
        // QAbortException unwinds after SetPosition called End.
        m_display = nullptr;
    }
    return SecondsBetween(QClock::GetNow(), m_startTime);
}

void ShowProgress::Step()
{
    if (m_currentStep < m_stepCount)
        (void)SetPosition(m_currentStep + 1, -1);
}

bool ShowProgress::SetPosition(int step, int itemNumber)
{
    if (step >= 0)
        m_currentStep = step;
    if (itemNumber >= 0)
        m_itemNumber = itemNumber;
    StartWhenDue();
    // A scope still waiting is not in the ring and stops here too, so Esc cannot cancel it yet.
    if (!IsCurrent())
        return false;
    if (m_cancelOnEscape && EscapePressed())
    {
        (void)End();
        Beep();
        throw QAbortException();
    }
    return UpdateDisplay(true);
}

bool ShowProgress::UpdateDisplay(bool onlyWhenDue)
{
    if (m_display == nullptr)
        return false;
    if (onlyWhenDue && QClock::GetNow() < m_refreshDue)
        return false;
    m_display->Refresh(false);
    // Counted from the end of the redraw: with a period of 0.1 s, even a redraw lasting 0.3 s is
    // followed by 0.1 s without another throttled one.
    m_refreshDue = QClock::After(QClock::GetNow(), m_refreshPeriod);
    return true;
}

void ShowProgress::SetTitle(const NBaseString& text)
{
    m_title = text;
    if (m_display != nullptr)
        m_display->SetTitle(m_title, true);
}

void ShowProgress::SetMessage(const NBaseString& text)
{
    m_message = text;
    StartWhenDue();
    if (IsCurrent())
        m_display->SetMessage(m_message, true);
}

// Skips the throttle, and leaves escapePressed untouched when the Esc check is off, so the caller
// must set it beforehand. Esc is only reported here, not turned into an exception.
void ShowProgress::Refresh(bool* escapePressed)
{
    StartWhenDue();
    if (m_display != nullptr)
        m_display->Refresh(true);
    if (m_escapeCheck && escapePressed != nullptr)
        *escapePressed = EscapePressed();
}

bool ShowProgress::EscapePressed()
{
    if (!m_escapeCheck)
        return false;
    // The first call only sets the timer: made at 0 s, it leaves calls before 0.25 s answering
    // false without a look. A look at 0.3 s that finds nothing puts the next at 0.55 s.
    if (!s_escapePollStarted)
    {
        s_escapePollStarted = true;
        s_escapePollDue = QClock::After(QClock::GetNow(), kEscapePollInterval);
    }
    if (QClock::GetNow() < s_escapePollDue)
        return false;
    // After an Esc the next poll looks again at once: keys behind it may still wait.
    if (GetInput().TakeEscape())
        return true;
    s_escapePollDue = QClock::After(QClock::GetNow(), kEscapePollInterval);
    return false;
}

void ShowProgress::FormatCounter(NString& out) const
{
    out = NNumberStr(m_itemNumber, 0);
    if (!IsCyclic())
        out.Append(NStr("/"), NNumberStr(m_stepCount, 0));
}

ShowProgress* ShowProgress::GetCurrent()
{
    DoubleRingNode& scopes = GetActiveScopes();
    return scopes.next == &scopes ? nullptr : static_cast<ShowProgress*>(scopes.next);
}

// Running scopes keep the display pointer they took at Start, so a replaced display must outlive
// them. Null also answers a kind out of range.
ProgressDisplayer* ShowProgress::InstallDisplay(int kind, ProgressDisplayer* display)
{
    if (kind < 0 || kind >= int(s_displays.size()))
        return nullptr;
    ProgressDisplayer* previous = s_displays[std::size_t(kind)];
    s_displays[std::size_t(kind)] = display;
    return previous;
}

ShowProgress::Input* ShowProgress::InstallInput(Input* input)
{
    Input* previous = s_input;
    s_input = input;
    s_escapePollStarted = false;
    return previous;
}

// The base is told not to start, because a virtual call during its construction would find
// ShowProgress::IsCyclic and answer false. Started from this body, the scope is already cyclic
// when the display attaches it.
CyclicShowProgress::CyclicShowProgress(const NBaseString& title, const NBaseString& message,
                                       bool escapeCheck, double refreshInterval, bool startAtOnce,
                                       bool cancelOnEscape, int itemNumber, int displayKind)
    : ShowProgress(title, message, 1, escapeCheck, refreshInterval, false, cancelOnEscape,
                   itemNumber, displayKind)
{
    if (startAtOnce)
        Start(1, itemNumber);
}
