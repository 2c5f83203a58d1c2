/*
 * Runs dialogs modally without a native window system. The fixture puts fakes in place of the
 * window peers, the windows a modal scope disables, the event loop and the pointer update. A test
 * queues actions in the scripted loop and calls RunModal; the actions press controls, or sample
 * state while the run is still open, and the test compares the result and the restored state once
 * RunModal returns. Settings of the peer factory must be made before the dialog is constructed,
 * because the peer and the resource's controls are made during construction. Two global logs
 * collect the order of callbacks and peer calls, so the tests that read them clear them first.
 */
#include "ui/QDialog.h"

#include "FakeControlPeer.h"
#include "FakeListPeers.h"
#include "FakeWindowPeer.h"
#include "RecordingCursorDevice.h"
#include "UiFakes.h"
#include "base/QBusyState.h"
#include "ui/DelayedCallback.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QApplication.h"
#include "ui/QCursor.h"
#include "ui/QDialogPeer.h"
#include "ui/QEditField.h"
#include "ui/QModalLoop.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QTextEdit.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using State = QApplication::State;

/// A native dialog that names its default push button.
class FakeDialogPeer : public FakeWindowPeer, public QDialogPeer
{
public:
    FakeDialogPeer(FakePeerFactory& factory, int defaultId)
        : FakeWindowPeer(factory), m_defaultId(defaultId)
    {
    }
    int GetDefaultButtonId() override { return m_defaultId; }
    void SetDefaultButtonId(int identifier) override { m_defaultId = identifier; }

private:
    int m_defaultId;
};

// Makes dialog peers for the windows under test. A test that wants another default button or
// ready-made controls sets defaultId and bind before it constructs the dialog; later changes do
// not reach a peer already made.
class DialogPeerFactory : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& /*resource*/,
                                        QBaseWindow* /*parent*/) override
    {
        auto peer = std::make_unique<FakeDialogPeer>(*this, defaultId);
        peer->rect = initialRect;
        // The controls are made before the peer is handed back, so they exist by the time the
        // dialog's constructor returns. An unset bind is skipped, since calling an empty
        // std::function throws.
        if (bind)
            bind(window);
        return peer;
    }

    int defaultId = QDialog::OkId();
    std::function<void(QBaseWindow& window)> bind; // makes the resource's controls
};

/// The windows a modal scope acts on: whether each takes input, and the focus, which a scope
/// gives back by name.
class FakeModalWindows : public ModalPopUpContext::Windows
{
public:
    // Holds the name that had the focus when it was made and writes it back on Restore, so changes
    // made in between are undone.
    class Focus : public ModalPopUpContext::Focus
    {
    public:
        Focus(FakeModalWindows& windows, std::string name)
            : m_windows(windows), m_name(std::move(name))
        {
        }
        void Restore() override { m_windows.focus = m_name; }

    private:
        FakeModalWindows& m_windows;
        std::string m_name;
    };

    // Install hands back the windows used before, and the destructor puts them back, so no pointer
    // to this object stays installed after it is gone.
    FakeModalWindows() : m_previous(ModalPopUpContext::Install(this)) {}
    ~FakeModalWindows() override { ModalPopUpContext::Install(m_previous); }

    // The name is copied now. If a scope asks while focus is "outer" and focus later becomes
    // "inner", Restore brings back "outer".
    std::unique_ptr<ModalPopUpContext::Focus> GetFocus() override
    {
        return std::make_unique<Focus>(*this, focus);
    }
    void EnableMainFrame(bool enable) override { mainFrame = enable; }
    void EnableAllWindows(bool enable) override { windows = enable; }
    // The last request for a dialog wins. Dialogs are told apart by address, so nested ones are
    // tracked separately.
    void EnableDialog(QDialog& dialog, bool enable) override { dialogs[&dialog] = enable; }

    /// A dialog never disabled takes input.
    [[nodiscard]] bool TakesInput(QDialog& dialog) const
    {
        // A missing entry has to count as enabled. Indexing the map would instead create an entry
        // with false, and is not possible in a const method anyway.
        const auto it = dialogs.find(&dialog);
        return it == dialogs.end() || it->second;
    }

    bool mainFrame = true;
    bool windows = true;
    std::map<QDialog*, bool> dialogs;
    std::string focus = "main";

private:
    ModalPopUpContext::Windows* m_previous;
};

/// Stands in for the native loop: each event is a scripted action, and the queue runs empty
/// after each. Nested runs take the next actions. When the script runs out the run returns.
class ScriptedLoop : public QModalLoop
{
public:
    using Action = std::function<void()>;

    // Takes the place of the current loop for the lifetime of this object; the destructor
    // reinstalls the former one.
    ScriptedLoop() : m_previous(QModalLoop::Install(this)) {}
    ~ScriptedLoop() override { QModalLoop::Install(m_previous); }

    // A run ends in one of three ways: Exit marks its flag, the client no longer wants to keep
    // running, or the script is empty. An exception from an action also leaves it, and passes on
    // to the caller.
    void Run(Client& client) override
    {
        // Every run has a flag of its own, so an Exit inside a nested run ends that run and leaves
        // the outer one going.
        m_exits.push_back(false);
        // The guard removes the flag on a normal return and when an action throws. Without it a
        // stale entry would stay on top, and a later Exit would mark the wrong run.
        struct Pop
        {
            std::vector<bool>& exits;
            ~Pop() { exits.pop_back(); }
        } pop{m_exits};
        while (!m_exits.back() && client.KeepRunning())
        {
            // Returning here keeps a test from hanging when the dialog does not close as expected;
            // ranOut lets the test tell this apart from a proper end.
            if (actions.empty())
            {
                ranOut = true;
                return;
            }
            // The action leaves the queue before it is called, because it may start a nested run
            // that takes the next action from the front of the same queue.
            const Action action = std::move(actions.front());
            actions.pop_front();
            action();
            // An action that ended the run gets no idle pass after it. Otherwise idle work runs
            // between two actions, which is what lets a posted callback be seen by the next one.
            if (!m_exits.back())
                client.OnIdle();
        }
    }
    // Marks the innermost run and returns at once; the loop notices after the current action has
    // finished. Without a run in progress it does nothing.
    void Exit() override
    {
        if (!m_exits.empty())
            m_exits.back() = true;
    }

    std::deque<Action> actions;
    bool ranOut = false;

private:
    // One flag per run in progress, the innermost last; empty while nothing runs.
    std::vector<bool> m_exits;
    QModalLoop* m_previous;
};

/// A dialog whose field checks answer as the test says, counting the questions.
class TestDialog : public QDialog
{
public:
    explicit TestDialog(QBaseWindow* parent = nullptr)
        : QDialog(QWindowResource(5000), parent, nullptr, false, nullptr)
    {
    }

    // The question is counted before it is answered, so refusals count too. Without a validate
    // function the fields are taken as valid.
    bool ValidateEditFields() override
    {
        ++validations;
        return validate ? validate() : true;
    }

    std::function<bool()> validate;
    int validations = 0;
};

// Counts how often it was run. It serves both as the pointer update of the fixture and as work
// posted by a test.
class Noted : public DelayedCallback
{
public:
    void Run() override { ++runs; }
    int runs = 0;
};

// Members are built in the order they are declared, so the application and the fakes are in place
// before a test body makes its first dialog, and they outlive the dialogs local to that body.
class QDialogTest : public ::testing::Test
{
protected:
    QDialogTest()
    {
        // The run is expected to switch to ModalDialog and back, so the tests need a known state
        // to return to.
        application.SetState(State::Normal);
        m_previousPointerUpdate = QDialog::InstallPointerUpdate(&pointerUpdate);
    }
    // The former callback is put back while pointerUpdate still exists, as members are destroyed
    // after this body.
    ~QDialogTest() override { QDialog::InstallPointerUpdate(m_previousPointerUpdate); }

    /// An action that acts on the dialog's control with that identifier.
    static ScriptedLoop::Action Press(QDialog& dialog, int id)
    {
        // The dialog is captured by reference and must outlive the script; the identifier is
        // copied.
        return [&dialog, id] { dialog.OnControlAction(id); };
    }

    FakeTimeline timeline;
    QApplication application;
    DialogPeerFactory peers;
    FakeModalWindows modal;
    ScriptedLoop loop;
    Noted pointerUpdate;

private:
    DelayedCallback* m_previousPointerUpdate;
};

// Ok and Cancel stand for presses of the controls with those identifiers, not for their effect:
// when button 2 is the default, Act::Cancel accepts the dialog.
enum class Act
{
    Ok,
    Cancel,
    Other,
    CloseBox,
    Hide,
    Minimise,
};

struct EndCase
{
    const char* name;
    int defaultId;
    std::vector<bool> okAnswers; // the OK callback's answers in turn; none: no callback
    std::vector<Act> acts;       // the run must end with the last one
    bool accepted;
    int result;
};

class QDialogEnds : public QDialogTest, public ::testing::WithParamInterface<EndCase>
{
};

// Translates the acts of the case into loop actions, runs the dialog and checks how it ended. The
// run must use up the script's callback answers and must not need more actions than the script
// holds.
TEST_P(QDialogEnds, AsTheUserLeavesIt)
{
    const EndCase& c = GetParam();
    peers.defaultId = c.defaultId;
    TestDialog dialog;
    // A copy, because the parameter is const and the callback takes its answers off the front.
    std::deque<bool> answers(c.okAnswers.begin(), c.okAnswers.end());
    // An empty list means that no callback is installed at all, which covers the path where OK
    // accepts without asking.
    if (!answers.empty())
    {
        dialog.SetOkCallback(
            [&answers](QDialog&)
            {
                // The case must list an answer for each time the callback is asked, since front
                // needs a queue that is not empty.
                const bool answer = answers.front();
                answers.pop_front();
                return answer;
            });
    }
    for (const Act act : c.acts)
    {
        switch (act)
        {
        case Act::Ok:
            loop.actions.push_back(Press(dialog, QDialog::OkId()));
            break;
        case Act::Cancel:
            loop.actions.push_back(Press(dialog, QDialog::CancelId()));
            break;
        case Act::Other:
            loop.actions.push_back(Press(dialog, 1003));
            break;
        case Act::CloseBox:
            loop.actions.push_back([&dialog] { (void)dialog.Close(true); });
            break;
        case Act::Hide:
            // Hiding and minimising end the run without choosing a result, so the cases expect
            // RunModal to answer false while GetResult still says kRunning.
            loop.actions.push_back([&dialog] { dialog.Hide(); });
            break;
        case Act::Minimise:
            loop.actions.push_back([&dialog] { dialog.Minimize(); });
            break;
        }
    }

    EXPECT_EQ(dialog.RunModal(), c.accepted);

    EXPECT_EQ(dialog.GetResult(), c.result);
    EXPECT_FALSE(loop.ranOut) << "the run did not end";
    EXPECT_TRUE(answers.empty()) << "the OK callback was asked fewer times than scripted";
}

// In DefaultButtonTwoAccepts control 2 is pressed twice: the callback answers false, so the dialog
// stays open, then true, so it is accepted. With -1 as the default identifier, pressing 1 does
// nothing and the following press of 2 cancels.
INSTANTIATE_TEST_SUITE_P(
    Cases, QDialogEnds,
    ::testing::Values(
        EndCase{"OkButton", 1, {}, {Act::Ok}, true, QDialog::kAccepted},
        EndCase{"CancelButtonOrEsc", 1, {}, {Act::Cancel}, false, QDialog::kCancelled},
        EndCase{"CloseBox", 1, {}, {Act::CloseBox}, false, QDialog::kCancelled},
        EndCase{"OtherControlKeepsItOpen", 1, {}, {Act::Other, Act::Ok}, true, QDialog::kAccepted},
        EndCase{"OkCallbackRefusesOnce",
                1,
                {false, true},
                {Act::Ok, Act::Ok},
                true,
                QDialog::kAccepted},
        EndCase{"OkCallbackRefusalThenCancel",
                1,
                {false},
                {Act::Ok, Act::Cancel},
                false,
                QDialog::kCancelled},
        EndCase{"OneIsNotOkWithoutDefaultButton",
                -1,
                {},
                {Act::Ok, Act::Cancel},
                false,
                QDialog::kCancelled},
        EndCase{"DefaultButtonTwoAccepts",
                2,
                {false, true},
                {Act::Cancel, Act::Cancel},
                true,
                QDialog::kAccepted},
        EndCase{"HiddenByOtherMeans", 1, {}, {Act::Hide}, false, QDialog::kRunning},
        EndCase{"MinimisedByOtherMeans", 1, {}, {Act::Minimise}, false, QDialog::kRunning}),
    [](const auto& info) { return std::string(info.param.name); });

// The first OK stops at the "a" of "12a" and shows one error; the next action corrects the field
// to "12", and the second OK passes. That gives two validations, one error and a single question
// to the OK callback.
TEST_F(QDialogTest, InvalidFieldKeepsTheDialogOpenAndFixedFieldAccepts)
{
    TestDialog dialog;
    std::string field = "12a";
    int errorsShown = 0;
    dialog.validate = [&]
    {
        // The cast to unsigned char is needed because isdigit is undefined for negative values,
        // which a plain char may hold.
        for (const char ch : field)
            if (std::isdigit(static_cast<unsigned char>(ch)) == 0)
            {
                ++errorsShown;
                return false;
            }
        // An empty field is refused as well, but without counting an error.
        return !field.empty();
    };
    int okAsked = 0;
    dialog.SetOkCallback(
        [&okAsked](QDialog&)
        {
            ++okAsked;
            return true;
        });
    bool openAfterRefusal = false;
    loop.actions = {Press(dialog, QDialog::OkId()),
                    [&]
                    {
                        // Sampled between the two presses: after a refusal the dialog must still
                        // be visible, undecided and modal.
                        openAfterRefusal = dialog.IsVisible() &&
                                           dialog.GetResult() == QDialog::kRunning &&
                                           application.GetState() == State::ModalDialog;
                        field = "12";
                    },
                    Press(dialog, QDialog::OkId())};

    EXPECT_TRUE(dialog.RunModal());

    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(dialog.GetResult(), QDialog::kAccepted);
    EXPECT_EQ(dialog.validations, 2);
    EXPECT_EQ(errorsShown, 1);
    EXPECT_EQ(okAsked, 1) << "the OK callback runs only once the fields are valid";
    EXPECT_FALSE(PeerOf(dialog).shown);
}

// Global because NoteEdit is passed as a plain function pointer and cannot capture a local log.
// The test clears it before use.
std::vector<std::string> g_log;

void NoteEdit(QControlsSupervisor* /*supervisor*/, QControl* control)
{
    g_log.push_back("edit " + std::to_string(control->GetValue()));
}

// Uses the real field check of QDialog rather than the override in TestDialog, so the range check,
// the message box and the delivery of a delayed edit are all exercised.
TEST_F(QDialogTest, InvalidIntegerFieldKeepsTheDialogOpenUntilFixed)
{
    g_log.clear();
    MessageRecorder boxes;
    QDialog dialog(QWindowResource(5000), nullptr, nullptr, false, nullptr);
    auto* peer = new FakeControlPeer("0");
    peer->shown = true;
    peer->enabled = true;
    auto* field = new QEditField(peer, &dialog, 1010);
    // The starting value 0 lies outside 1 to 10, so the first OK is refused; the 7 set later lies
    // inside.
    field->SetIntRange(1, 10);
    // The edit callback is meant to wait one second. The test does not advance the timeline
    // itself, so "edit 7" has to come from the accepting dialog.
    field->SetDelayedCallback(&NoteEdit, 1.0);
    dialog.SetOkCallback(
        [](QDialog&)
        {
            g_log.push_back("ok");
            return true;
        });
    bool openAfterRefusal = false;
    loop.actions = {Press(dialog, QDialog::OkId()),
                    [&]
                    {
                        openAfterRefusal =
                            dialog.IsVisible() && dialog.GetResult() == QDialog::kRunning;
                        // Typed, and OK pressed within the edit delay.
                        peer->echo = true;
                        peer->SetText(NStr("7"));
                    },
                    Press(dialog, QDialog::OkId())};

    EXPECT_TRUE(dialog.RunModal());

    EXPECT_TRUE(openAfterRefusal);
    // One box for the refused 0, and none for the 7.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Invalid numerical value");
    EXPECT_EQ(g_log, (std::vector<std::string>{"edit 7", "ok"}))
        << "the pending edit is delivered before the dialog accepts";
}

// Names the default button and the controls that must move along when the dialog grows.
struct CornerCase
{
    const char* name;
    int defaultId;
    std::vector<int> moved; // of the controls 1, 2, 1003 and -1
};

class QDialogButtons : public QDialogTest, public ::testing::WithParamInterface<CornerCase>
{
};

// The controls are made by the factory's bind during construction, as a resource would make them.
// Then the dialog grows and the positions show which controls kept their distance to the lower
// right corner.
TEST_P(QDialogButtons, DefaultAndCancelFollowTheLowerRightCorner)
{
    peers.defaultId = GetParam().defaultId;
    const std::vector<int> ids{1, 2, 1003, -1}; // -1: a control made without an identifier
    std::map<int, FakeControlPeer*> buttons;
    peers.bind = [&](QBaseWindow& window)
    {
        for (const int id : ids)
        {
            buttons[id] = new FakeControlPeer;
            (void)new QControl(&window, QControl::kPushText, id, buttons[id]);
        }
    };
    TestDialog dialog;
    // Fresh peers start at the same position, so the one of control 1 serves as the reference for
    // the others.
    const QPoint before = buttons[1]->position;

    // The growth by 30 and 20 is the exact distance a following control must move; one that stays
    // must not move at all.
    dialog.SetSize(dialog.GetSize() + QPoint(30, 20));

    std::vector<int> moved;
    for (const int id : ids)
    {
        if (buttons[id]->position == before + QPoint(30, 20))
            moved.push_back(id);
        else
            EXPECT_EQ(buttons[id]->position, before) << id;
    }
    EXPECT_EQ(moved, GetParam().moved);
}

// With default 2 the default and the Cancel button are the same control, so just 2 moves. With -1
// there is no default, and the control whose identifier happens to be -1 must not be mistaken for
// it.
INSTANTIATE_TEST_SUITE_P(Cases, QDialogButtons,
                         ::testing::Values(CornerCase{"OkIsDefault", 1, {1, 2}},
                                           CornerCase{"CancelIsDefault", 2, {2}},
                                           CornerCase{"NoDefault", -1, {2}}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A push button that acts as the native one: a click is a user action.
class TestButton : public QPushControl
{
public:
    TestButton(QControlsSupervisor* supervisor, int identifier)
        : QPushControl(supervisor, kPushText, identifier, new FakeControlPeer)
    {
    }
    // Reports the action to the supervisor, which for these tests is the dialog, so a click takes
    // the same way as a user's press.
    void Click() override { NotifyAction(false); }
};

// Once 1003 is the default, a click on the former OK button must leave the dialog open, so that
// the second action gets its turn and accepts.
TEST_F(QDialogTest, ClickOnTheButtonMadeDefaultAccepts)
{
    TestDialog dialog;
    auto* apply = new TestButton(&dialog, 1003);
    auto* ok = new TestButton(&dialog, QDialog::OkId());
    dialog.SetDefaultButton(*apply);
    loop.actions = {[&] { ok->Click(); }, [&] { dialog.ClickDefaultButton(); }};

    EXPECT_TRUE(dialog.RunModal());

    // Had the first click accepted, the second action would still be in the queue.
    EXPECT_TRUE(loop.actions.empty()) << "the former default button does not accept";
    EXPECT_EQ(dialog.GetDefaultButtonId(), 1003);
}

/// What a run looked like from inside, and what it left behind.
struct Seen
{
    // The initial values are the opposite of what a run should show, so the checks fail if the
    // sampling action was not reached.
    State state = State::Initial;
    bool mainFrame = true;
    bool windows = true;
    bool listed = false;
    bool shown = false;
};

struct LeaveCase
{
    const char* name;
    bool throws;
};

class QDialogRun : public QDialogTest, public ::testing::WithParamInterface<LeaveCase>
{
};

// Leaves the run once by OK and once by an exception, and expects the same clean-up both times:
// state, windows, list of modal dialogs, visibility, focus and pointer update.
TEST_P(QDialogRun, LeavesNothingBehind)
{
    TestDialog dialog;
    Seen during;
    loop.actions = {[&]
                    {
                        during = Seen{application.GetState(), modal.mainFrame, modal.windows,
                                      ModalPopUpContext::GetModalDialogs().IndexOf(&dialog) >= 0,
                                      PeerOf(dialog).shown};
                        // Moves the focus away during the run; without this the final check for
                        // "main" would hold even if nothing were restored.
                        modal.focus = "dialog";
                        // The exception leaves through the loop and RunModal, so the clean-up
                        // cannot depend on reaching the end of either.
                        if (GetParam().throws)
                            throw std::runtime_error("callback failed");
                        dialog.OnControlAction(QDialog::OkId());
                    }};

    if (GetParam().throws)
        EXPECT_THROW((void)dialog.RunModal(), std::runtime_error);
    else
        EXPECT_TRUE(dialog.RunModal());

    EXPECT_EQ(during.state, State::ModalDialog);
    EXPECT_FALSE(during.mainFrame);
    EXPECT_FALSE(during.windows);
    EXPECT_TRUE(during.listed);
    EXPECT_TRUE(during.shown);

    EXPECT_EQ(application.GetState(), State::Normal);
    EXPECT_TRUE(modal.mainFrame);
    EXPECT_TRUE(modal.windows);
    EXPECT_EQ(ModalPopUpContext::GetModalDialogs().GetCount(), 0);
    EXPECT_FALSE(PeerOf(dialog).shown);
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(modal.focus, "main") << "the focus goes back to where it was before the run";
    EXPECT_TRUE(pointerUpdate.IsQueued()) << "the pointer position is dispatched again";
}

INSTANTIATE_TEST_SUITE_P(Cases, QDialogRun,
                         ::testing::Values(LeaveCase{"Accepted", false},
                                           LeaveCase{"ExceptionPasses", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first action starts the inner run from within the outer one. That run takes the second
// action and ends by OK; the first action then goes on and samples the state, and the third
// cancels the outer dialog.
TEST_F(QDialogTest, InnerDialogDisablesTheOuterOneAndGivesItBackTheFocus)
{
    TestDialog outer;
    TestDialog inner(&outer);
    bool innerAccepted = false;
    bool outerTookInputDuringInner = true;
    bool innerTookInput = false;
    Seen afterInner;
    std::string focusAfterInner;
    loop.actions = {[&]
                    {
                        // Set before the inner run starts, so this is the focus the inner scope
                        // has to give back.
                        modal.focus = "outer";
                        innerAccepted = inner.RunModal();
                        // Taken after the inner dialog has closed but while the outer run is open:
                        // still modal, main frame still disabled, inner dialog neither listed nor
                        // shown.
                        afterInner = Seen{application.GetState(), modal.mainFrame, modal.windows,
                                          ModalPopUpContext::GetModalDialogs().IndexOf(&inner) >= 0,
                                          PeerOf(inner).shown};
                        focusAfterInner = modal.focus;
                    },
                    // Taken by the inner run.
                    [&]
                    {
                        outerTookInputDuringInner = modal.TakesInput(outer);
                        innerTookInput = modal.TakesInput(inner);
                        modal.focus = "inner";
                        inner.OnControlAction(QDialog::OkId());
                    },
                    Press(outer, QDialog::CancelId())};

    EXPECT_FALSE(outer.RunModal());

    EXPECT_TRUE(innerAccepted);
    EXPECT_FALSE(outerTookInputDuringInner);
    EXPECT_TRUE(innerTookInput);
    EXPECT_TRUE(modal.TakesInput(outer)) << "the outer dialog is enabled again";
    EXPECT_EQ(focusAfterInner, "outer");
    EXPECT_EQ(afterInner.state, State::ModalDialog) << "the outer run goes on";
    EXPECT_FALSE(afterInner.mainFrame) << "the main frame waits for the outer run";
    EXPECT_FALSE(afterInner.listed);
    EXPECT_FALSE(afterInner.shown);
    EXPECT_EQ(outer.GetResult(), QDialog::kCancelled);
    EXPECT_EQ(application.GetState(), State::Normal);
    EXPECT_TRUE(modal.mainFrame);
    EXPECT_EQ(modal.focus, "main");
    EXPECT_FALSE(loop.ranOut);
}

// The first action posts a callback, the loop gives an idle pass after it, and the second action
// must see that the callback has run once. The initial -1 would show that the second action was
// not reached.
TEST_F(QDialogTest, IdleWorkGoesOnDuringTheRun)
{
    TestDialog dialog;
    Noted posted;
    int runsSeen = -1;
    loop.actions = {[&] { DelayedCallback::Post(&posted); },
                    [&]
                    {
                        runsSeen = posted.runs;
                        dialog.OnControlAction(QDialog::CancelId());
                    }};

    EXPECT_FALSE(dialog.RunModal());

    EXPECT_EQ(runsSeen, 1);
}

/// What the controls of a dialog were asked to do when its run started.
std::vector<std::string> g_readyLog;

/// An edit field or a multi-line edit that notes when it receives the focus.
template <class Base> class FocusLogPeer : public Base
{
public:
    explicit FocusLogPeer(std::string name) : m_name(std::move(name)) {}
    // Notes the request without passing it to the base class, so the log entry is the sole effect.
    void SetFocus() override { g_readyLog.push_back(m_name + " focus"); }

private:
    std::string m_name;
};

/// A list that notes the entries selected from code.
class SelectLogPeer : public fake_list::ListPeer
{
public:
    SelectLogPeer(std::string name, int selection)
        : fake_list::ListPeer({"a", "b", "c"}), m_name(std::move(name))
    {
        // Calls the base version directly, as the override would write the starting selection to
        // the log.
        fake_list::ListPeer::SetSelection(selection);
    }
    void SetSelection(int index) override
    {
        g_readyLog.push_back(m_name + " select " + std::to_string(index));
        fake_list::ListPeer::SetSelection(index);
    }
    void SetSelected(int index, bool select) override
    {
        g_readyLog.push_back(m_name + (select ? " select " : " deselect ") + std::to_string(index));
        fake_list::ListPeer::SetSelected(index, select);
    }

private:
    std::string m_name;
};

enum class Ctl
{
    Edit,
    TextEdit,
    PopUp,
    Scroll,
    Button,
};

// Shown and enabled by default, so a case spells out the flags just for controls that should be
// passed over.
struct ReadyControl
{
    Ctl kind;
    bool shown = true;
    bool enabled = true;
};

struct ReadyCase
{
    const char* name;
    std::vector<ReadyControl> controls; // in registration order
    std::vector<std::string> expected;
};

class QDialogInitialFocus : public QDialogTest, public ::testing::WithParamInterface<ReadyCase>
{
};

// Registers the controls in the order of the case, starts a run and compares what the peers were
// asked before the first action. A list shows its readiness by selecting its current entry again,
// an edit by taking the focus.
TEST_P(QDialogInitialFocus, GoesToTheFirstActiveListOrEdit)
{
    TestDialog dialog;
    int id = 1100;
    for (const ReadyControl& c : GetParam().controls)
    {
        // The name is the place in registration order: identifier 1102 gives "c2".
        const std::string name = "c" + std::to_string(id - 1100);
        QControl* control = nullptr;
        switch (c.kind)
        {
        case Ctl::Edit:
            control = new QEditField(new FocusLogPeer<FakeControlPeer>(name), &dialog, id);
            break;
        case Ctl::TextEdit:
            control = new QTextEdit(new FocusLogPeer<fake_list::TextEditPeer>(name), &dialog, id);
            break;
        case Ctl::PopUp:
            // Pop-up lists start at entry 2 and scroll lists at entry 1, so the log shows that the
            // present entry was selected again and not some fixed one.
            control = new QPopUpList(new SelectLogPeer(name, 2), &dialog, id);
            break;
        case Ctl::Scroll:
            control = new QScrollList(new SelectLogPeer(name, 1), &dialog, id);
            break;
        case Ctl::Button:
            control = new TestButton(&dialog, id);
            break;
        }
        control->GetPeer()->Show(c.shown);
        control->GetPeer()->Enable(c.enabled);
        ++id;
    }
    // Making and enabling the controls may have written to the log; what counts starts with the
    // run.
    g_readyLog.clear();
    std::vector<std::string> seen;
    loop.actions = {[&]
                    {
                        // Copied in the first action, so anything logged while the dialog closes
                        // does not disturb the comparison.
                        seen = g_readyLog;
                        dialog.OnControlAction(QDialog::CancelId());
                    }};

    EXPECT_FALSE(dialog.RunModal());

    EXPECT_EQ(seen, GetParam().expected);
}

// In HiddenAndDisabledAreSkipped c0 and c2 are hidden and c1 is disabled, which leaves c3. Buttons
// do not take part: with a button first, the edit field c1 gets the focus.
INSTANTIATE_TEST_SUITE_P(
    Cases, QDialogInitialFocus,
    ::testing::Values(
        ReadyCase{"EditField", {{Ctl::Button}, {Ctl::Edit}, {Ctl::TextEdit}}, {"c1 focus"}},
        ReadyCase{"TextEdit", {{Ctl::TextEdit}, {Ctl::Edit}}, {"c0 focus"}},
        ReadyCase{"PopUpListSelectsAgain", {{Ctl::PopUp}, {Ctl::Edit}}, {"c0 select 2"}},
        ReadyCase{"ScrollListSelectsAgain", {{Ctl::Scroll}, {Ctl::Edit}}, {"c0 select 1"}},
        ReadyCase{"HiddenAndDisabledAreSkipped",
                  {{Ctl::Edit, false, true},
                   {Ctl::PopUp, true, false},
                   {Ctl::Scroll, false, true},
                   {Ctl::TextEdit}},
                  {"c3 focus"}},
        ReadyCase{"NoneToReady", {{Ctl::Button}, {Ctl::Edit, true, false}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CursorCase
{
    const char* name;
    bool busy;
    int during;
    int after;
};

class QDialogCursor : public QDialogTest, public ::testing::WithParamInterface<CursorCase>
{
};

// A busy section opened before the run must show its cursor during the run and again afterwards,
// even though the action applies the arrow in between.
TEST_P(QDialogCursor, RunKeepsTheBusySectionsCursor)
{
    RecordingCursorDevice cursors;
    std::unique_ptr<QBusyState> busy;
    if (GetParam().busy)
        busy = std::make_unique<QBusyState>();
    TestDialog dialog;
    int during = -1;
    loop.actions = {[&]
                    {
                        during = cursors.Showing();
                        // The pointer over the native dialog shows its own cursor.
                        (void)QCursor::GetArrowCursor().Apply();
                        dialog.OnControlAction(QDialog::OkId());
                    }};

    EXPECT_TRUE(dialog.RunModal());

    EXPECT_EQ(during, GetParam().during);
    // Compared while the busy section is still open, so in that case the wait cursor must have
    // replaced the arrow applied during the run.
    EXPECT_EQ(cursors.Showing(), GetParam().after);
    busy.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QDialogCursor,
    ::testing::Values(CursorCase{"Idle", false, QCursor::kArrow, QCursor::kArrow},
                      CursorCase{"InsideBusySection", true, QCursor::kWait, QCursor::kWait}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
