/*
 * Covers the supervisor as the owner and registry of controls: lookup by number, layout on resize,
 * activation, the end of binding and release. Controls register themselves on construction and
 * leave on deletion, so most tests create them with new and let the supervisor delete what
 * remains. The layout tests first read anchor codes from the control's text, then report changes
 * of the client size and compare the resulting rectangle. Fake peers stand in for native windows
 * and count repaints and destructions.
 */
#include "ui/QControlsSupervisor.h"

#include "FakeControlPeer.h"
#include "ui/QControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// A control of a kind that has a value.
class ValueControl : public QControl
{
public:
    // The new peer passes into the ownership of the base control.
    ValueControl(QControlsSupervisor* supervisor, int identifier, int value)
        : QControl(supervisor, kEditField, identifier, new FakeControlPeer), m_value(value)
    {
    }
    int GetValue() override { return m_value; }

private:
    int m_value;
};

/// Logs which controls were told that binding ended, and by which supervisor.
class BindingControl : public QControl
{
public:
    BindingControl(QControlsSupervisor* supervisor, int identifier, std::vector<std::string>& log)
        : QControl(supervisor, kCaption, identifier, new FakeControlPeer), m_log(log)
    {
    }
    void OnControlsBound(QControlsSupervisor* supervisor) override
    {
        // Compares the supervisor passed in with the one the control was registered with; " own"
        // means they are the same.
        m_log.push_back(std::to_string(GetIdentifier()) +
                        (supervisor == GetSupervisor() ? " own" : " other"));
    }

private:
    // A reference to the test's log, which must outlive the control. The test declares the log
    // before the supervisor for that reason.
    std::vector<std::string>& m_log;
};

// Keeps the controls whose actions reach the supervisor, in order, so a test can tell this
// notification from the control's own callback.
class RecordingSupervisor : public QControlsSupervisor
{
public:
    void OnControlAction(QControl* control) override { actions.push_back(control); }
    std::vector<QControl*> actions;
};
} // namespace

TEST(QControlsSupervisorTest, FindsControlsByIdentifierFirstRegisteredWins)
{
    QControlsSupervisor supervisor;
    auto* first = new ValueControl(&supervisor, 1300, 7);
    auto* other = new ValueControl(&supervisor, 1301, -3);
    auto* second = new ValueControl(&supervisor, 1300, 9);

    // Two controls share the number 1300. Lookup goes by order of registration, while GetControlAt
    // counts from 0 and can still reach the second one at index 2.
    EXPECT_EQ(supervisor.FindControl(1300), first);
    EXPECT_EQ(supervisor.FindControl(1301), other);
    EXPECT_EQ(supervisor.FindControl(1302), nullptr);
    EXPECT_EQ(supervisor.GetControlAt(2), second);
    EXPECT_EQ(supervisor.GetControlAt(3), nullptr);
    EXPECT_EQ(supervisor.GetControlValue(1300), 7);
    EXPECT_EQ(supervisor.GetControlValue(1301), -3);
    // A typed getter also answers null for an unknown number.
    EXPECT_EQ(supervisor.GetPushControl(1302), nullptr);

    // With the first one gone, the later control of the same number becomes the one found.
    delete first;
    EXPECT_EQ(supervisor.FindControl(1300), second);
    EXPECT_EQ(supervisor.GetControlCount(), 2);
}

TEST(QControlsSupervisorTest, ValueOfUnknownIdentifierOrValuelessKindIsZero)
{
    QControlsSupervisor supervisor;
    // No pointer is kept, because the supervisor owns the control from here on.
    new QControl(&supervisor, QControl::kPushText, 1, new FakeControlPeer);
    EXPECT_EQ(supervisor.GetControlValue(1), 0);
    EXPECT_EQ(supervisor.GetControlValue(4242), 0);
}

// One row of the layout table: the text with its anchor codes, the change in client width and
// height, and the rectangle and visibility expected afterwards.
struct AnchorCase
{
    const char* name;
    const char* text;
    int dw;
    int dh;
    QRect expected; // from (10, 20, 89, 43), 80 x 24
    bool visible;
};

class QControlsSupervisorAnchorTest : public ::testing::TestWithParam<AnchorCase>
{
};

TEST_P(QControlsSupervisorAnchorTest, FollowsEdgesAfterResize)
{
    const AnchorCase& c = GetParam();
    QControlsSupervisor supervisor;
    auto* peer = new FakeControlPeer(c.text);
    peer->shown = true;
    QControl* control = new QControl(&supervisor, QControl::kCaption, 1001, peer);
    // The codes take effect when they are read, so this must come before the resize.
    control->ReadAnchors();
    supervisor.ResizeAnchoredControls(c.dw, c.dh);

    EXPECT_EQ(control->GetRect(), c.expected);
    EXPECT_EQ(control->IsVisible(), c.visible);
    // The codes steer the layout but stay in the native text, which must come back unchanged.
    NString text;
    peer->GetText(text);
    EXPECT_STREQ(text.GetText(), c.text);
}

// A right or bottom anchor makes that edge follow the change; the opposite edge goes along unless
// it is anchored too. With a change of (30, 40), ":R:B" moves both edges, 10 to 40 and 89 to 119
// across, while ":L:T:R:B" keeps 10 and 20 and stretches to 119 and 83. ":H" hides the control.
// The last argument names the tests, and such names may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, QControlsSupervisorAnchorTest,
    ::testing::Values(AnchorCase{"none", "OK", 30, 40, {10, 20, 89, 43}, true},
                      AnchorCase{"leftTop", ":L:T Label", 30, 40, {10, 20, 89, 43}, true},
                      AnchorCase{"rightBottomMoves", ":R:B OK", 30, 40, {40, 60, 119, 83}, true},
                      AnchorCase{"allFourStretch", ":L:T:R:B", 30, 40, {10, 20, 119, 83}, true},
                      AnchorCase{"rightOnlyMovesX", "Apply :R", 30, 40, {40, 20, 119, 43}, true},
                      AnchorCase{"leftRightStretchX", ":L:R", -20, 40, {10, 20, 69, 43}, true},
                      AnchorCase{"topBottomStretchY", ":T:B", 30, -4, {10, 20, 89, 39}, true},
                      AnchorCase{"bottomHidden", ":B:H Thrid", 30, 40, {10, 60, 89, 83}, false},
                      AnchorCase{"lowerCaseIgnored", ":r:b:h", 30, 40, {10, 20, 89, 43}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QControlTest, ShownTextLeavesOutTheAnchorCodes)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    // Codes are cut wherever they stand, and a blank goes with them when it would be left at an
    // end: "Apply :R" becomes "Apply". Between words it stays, so "Keep:L:T here" becomes "Keep
    // here".
    const Case cases[] = {
        {"OK:R:B", "OK"},
        {":L:B Filter:", "Filter:"},
        {":B:H Thrid", "Thrid"},
        {":L:T:R:B", ""},
        {"Apply :R", "Apply"},
        {"Keep:L:T here", "Keep here"},
        {":r:b:h", ":r:b:h"},       // not codes: case counts
        {"Ratio: 1:2", "Ratio: 1:2"}, // a colon before anything else stays
        {" Padded ", " Padded "},     // blanks go only where codes went
        {"Last:", "Last:"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QControl::WithoutAnchorCodes(c.text), c.shown);
    }
}

TEST(QControlsSupervisorTest, ToolBarShiftKeepsEveryControlsSize)
{
    struct Case
    {
        const char* text;
        QRect expected; // from (10, 20, 89, 43), after a window growth of (0, 28)
    };
    // All rows end alike: 20 + 28 = 48 and 43 + 28 = 71, with the height still 24. The resize
    // alone would stretch ":T:B" to 20..71 and would already have moved ":B" to 48..71, so the
    // shift has to allow for what the anchors did and must not add 28 twice.
    const Case cases[] = {
        {"", {10, 48, 89, 71}},
        {":L:T:R:B", {10, 48, 89, 71}},
        {":B", {10, 48, 89, 71}},
        {":T:B", {10, 48, 89, 71}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        QControlsSupervisor supervisor;
        QControl* control =
            new QControl(&supervisor, QControl::kCaption, 1, new FakeControlPeer(c.text));
        control->ReadAnchors();
        supervisor.ResizeAnchoredControls(0, 28);
        supervisor.ShiftControlsForToolBar(0, 28);
        EXPECT_EQ(control->GetRect(), c.expected);
    }
}

// Anchors set after the window was resized: the control keeps the distances to the sides that
// the layout gave it, as if it had followed them from the start (a placeholder anchored by its
// window's constructor after two resizes).
TEST(QControlsSupervisorTest, AnchorsSetLateKeepTheLayoutsDistancesToTheSides)
{
    using Anchors = QControl::Anchors;
    // Each row sets its later anchors between the second and third resize. The rectangle must then
    // match the distances of the original layout, not those at the moment of the call.
    struct Case
    {
        const char* name;
        const char* text;   // anchors from the start
        bool toolBar;       // a tool bar made room first
        bool unanchorFirst; // anchors taken away after the first resize
        Anchors later;
        QRect expected; // from (10, 20, 89, 43); the client changes by (-10, 22) in all
    };
    // The width changes by -40 + 10 + 20 = -10 and the height by -12 + 4 + 30 = 22, so four late
    // anchors give 89 - 10 = 79 and 43 + 22 = 65. Dropping the anchors keeps what the first two
    // resizes did: 89 - 30 = 59 and 43 - 8 = 35. The tool bar adds 28 to both vertical edges
    // before that, so its bottom is 43 + 28 + 22 = 93.
    const Case cases[] = {
        {"allFour", "", false, false, {true, true, true, true}, {10, 20, 79, 65}},
        {"rightMoves", "", false, false, {false, false, true, false}, {0, 20, 79, 43}},
        {"topBottomStretch", "", false, false, {false, true, false, true}, {10, 20, 89, 65}},
        {"leftTopNoChange", "", false, false, {true, true, false, false}, {10, 20, 89, 43}},
        {"sameAnchorsAgain", ":L:T:R:B", false, false, {true, true, true, true}, {10, 20, 79, 65}},
        {"followedAgain", ":R:B", false, true, {false, false, true, true}, {0, 42, 79, 65}},
        {"droppedStaysPut", ":L:T:R:B", false, false, {}, {10, 20, 59, 35}},
        {"afterToolBar", "", true, false, {true, true, true, true}, {10, 48, 79, 93}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QControlsSupervisor supervisor;
        QControl* control =
            new QControl(&supervisor, QControl::kCaption, 1, new FakeControlPeer(c.text));
        control->ReadAnchors();
        if (c.toolBar)
        {
            // The layout with the tool bar becomes the starting point for the distances, so top 48
            // and not 20 is kept later on.
            supervisor.ResizeAnchoredControls(0, 28);
            supervisor.ShiftControlsForToolBar(0, 28);
        }
        supervisor.ResizeAnchoredControls(-40, -12);
        // The control misses the second resize while it has no anchors. Setting them again must
        // make up for that change as well.
        if (c.unanchorFirst)
            control->SetAnchors({});
        supervisor.ResizeAnchoredControls(10, 4);
        control->SetAnchors(c.later);
        supervisor.ResizeAnchoredControls(20, 30);
        EXPECT_EQ(control->GetRect(), c.expected);
    }
}

TEST(QControlsSupervisorTest, ControlAndPeerAreReleasedExactlyOnceEitherWay)
{
    // Each fake peer adds to this counter when it is destroyed, so a double release would show as
    // a number too high.
    int peersDestroyed = 0;
    {
        QControlsSupervisor supervisor;
        new QControl(&supervisor, QControl::kCaption, 1, new FakeControlPeer("", &peersDestroyed));
        auto* peer = new FakeControlPeer("", &peersDestroyed);
        new QControl(&supervisor, QControl::kCaption, 2, peer);

        // The native window goes first: its control goes with it and leaves the supervisor.
        delete peer;
        EXPECT_EQ(peersDestroyed, 1);
        EXPECT_EQ(supervisor.FindControl(2), nullptr);
        EXPECT_EQ(supervisor.GetControlCount(), 1);

        // The control goes first: its peer goes with it.
        auto* third = new QControl(&supervisor, QControl::kCaption, 3,
                                   new FakeControlPeer("", &peersDestroyed));
        // The second destruction counted; the first control and its peer are still alive until the
        // block ends.
        delete third;
        EXPECT_EQ(peersDestroyed, 2);
    }
    // The supervisor deletes its remaining control, which deletes its peer.
    EXPECT_EQ(peersDestroyed, 3);
}

TEST(QControlsSupervisorTest, InactiveSupervisorRunsNoCallback)
{
    static int calls;
    // The counter is static so that the lambda can reach it without a capture, and a static keeps
    // its value if the test is repeated in one process.
    calls = 0;
    RecordingSupervisor supervisor;
    QControl* control = new QControl(&supervisor, QControl::kPushText, 1, new FakeControlPeer);
    control->SetActionCallback([](QControlsSupervisor*, QControl*) { ++calls; });

    // While inactive, neither the control's callback nor the supervisor's own notification may
    // run. Once active, one action reaches both.
    control->NotifyAction(false);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(supervisor.actions.empty());

    supervisor.SetActive(true);
    control->NotifyAction(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(supervisor.actions, std::vector<QControl*>{control});

    supervisor.SetActive(false);
    control->NotifyAction(false);
    EXPECT_EQ(calls, 1);
}

TEST(QControlsSupervisorTest, ActivationRepaintsOnlyVisibleControlsAndOnlyOnChange)
{
    QControlsSupervisor supervisor;
    auto* visible = new FakeControlPeer;
    visible->shown = true;
    auto* hidden = new FakeControlPeer;
    new QControl(&supervisor, QControl::kCaption, 1, visible);
    new QControl(&supervisor, QControl::kCaption, 2, hidden);

    supervisor.SetActive(true);
    // Repeating the current state is no change, so the visible control is still repainted once in
    // total.
    supervisor.SetActive(true);
    EXPECT_EQ(visible->repaints, 1);
    EXPECT_EQ(hidden->repaints, 0);
}

TEST(QControlsSupervisorTest, EndControlBindingTellsEveryControlThenClearsCurrent)
{
    std::vector<std::string> log;
    QControlsSupervisor supervisor;
    // Constructing the supervisor made it the current one, which the static call below relies on.
    ASSERT_EQ(QControlsSupervisor::GetCurrent(), &supervisor);
    new BindingControl(&supervisor, 1401, log);
    new BindingControl(&supervisor, 1501, log);

    QControlsSupervisor::EndControlBinding();
    // The controls are told in the order of their registration, each with its own supervisor.
    EXPECT_EQ(log, (std::vector<std::string>{"1401 own", "1501 own"}));
    EXPECT_EQ(QControlsSupervisor::GetCurrent(), nullptr);
}
