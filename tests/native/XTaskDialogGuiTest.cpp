/*
 * Shows real modal boxes and answers them from inside their own event loop, because the call that
 * opens a box does not return until the box is answered. A test stores an action in the driver,
 * then calls the presenter, the question or the message function. A timer tick finds the visible
 * box among the top-level windows, records what it shows and runs the action, which presses a
 * button or cancels the nested runs. The blocked call then returns, and the test compares its
 * result and the driver's records.
 */
#include "native/XTaskDialog.h"

#include "GuiFixtures.h"
#include "base/MessageBox.h"
#include "native/XNestedRuns.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "platform/NShellOpener.h"
#include "ui/QCursor.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/commandlinkbutton.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
/// Answers every task dialog that shows, from a timer of the dialog's loop: counts it, notes its
/// check box text and the cursor it shows with, then acts on it.
class DialogDriver
{
public:
    DialogDriver()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Look(); });
        (void)m_timer.Start(10);
    }

    // Must be set before a box shows, since calling an empty std::function throws. A test may
    // replace it between two boxes.
    std::function<void(XTaskDialog&)> act;
    int shown = 0;
    std::string checkBoxText;
    QCursor* cursor = nullptr;

private:
    void Look()
    {
        for (wxWindow* window : wxTopLevelWindows)
        {
            // The list also holds the application's other top-level windows; the cast passes over
            // them.
            auto* box = dynamic_cast<XTaskDialog*>(window);
            if (box == nullptr || !box->IsShown() || box->GetName() == kAnswered)
                continue;
            // A box only hides when answered; the next one may take its address.
            box->SetName(kAnswered);
            ++shown;
            checkBoxText = box->GetCheckBox() != nullptr
                               ? std::string(box->GetCheckBox()->GetLabel().utf8_str())
                               : std::string();
            cursor = QCursor::GetCurrent();
            // The action may dispatch events itself, so this timer can fire again before it
            // returns. The name set above makes that inner tick pass over the box. Returning right
            // afterwards avoids walking on through a window list that the action may have changed.
            act(*box);
            return;
        }
    }

    static constexpr const char* kAnswered = "answered";
    wxTimer m_timer;
};

// A failed ASSERT leaves just this helper, not the action that called it. SetValue sends no check
// box event, so the ticked state has to be read from the control itself.
void Tick(XTaskDialog& box)
{
    ASSERT_NE(box.GetCheckBox(), nullptr);
    box.GetCheckBox()->SetValue(true);
}

// Finds the button by the number the dialog returns for it: 23 for the first button, 24 for the
// second, 25 for an added Cancel. The event goes straight to the handlers, so neither pointer nor
// focus matters.
void Press(XTaskDialog& box, int result)
{
    wxWindow* button = box.FindButton(result);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    (void)button->ProcessWindowEvent(click);
}

// Uses the char hook event, which wxWidgets offers to the top-level window before the focused
// control gets the key.
void PressEscape(XTaskDialog& box)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&box);
    (void)box.ProcessWindowEvent(key);
}

class XTaskDialogGuiTest : public ::testing::Test
{
protected:
    // Remembered answers are kept outside the fixture; without this they could reach into a later
    // test.
    ~XTaskDialogGuiTest() override { NPopUpDialogManager::Get().ClearAnswers(); }

    // Declared before the driver, so the application exists before the driver's timer starts and
    // is still there when that timer is destroyed.
    ShownApplication shown;
    DialogDriver driver;
};

using Presenter = NTaskDialogPresenter;

struct ResultCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    int flags;
    bool commandLinks;
    bool allowCancel;
    std::function<void(XTaskDialog&)> act;
    const char* checkBoxText;
    // The pressed button's number, combined by OR with the check box flag when the box was ticked,
    // or kClosed.
    int expected;
};

class XTaskDialogResult : public XTaskDialogGuiTest,
                          public ::testing::WithParamInterface<ResultCase>
{
};

TEST_P(XTaskDialogResult, AnswersTheButtonAndTheTickedBox)
{
    const ResultCase& test = GetParam();
    Presenter::Dialog dialog;
    dialog.title = "Delete";
    dialog.mainText = "Delete the selected peaks?";
    dialog.content = "Their matches go as well.";
    dialog.flags = Presenter::kQuestionIcon | test.flags;
    (void)dialog.buttons.Add(NStr("Yes"));
    (void)dialog.buttons.Add(NStr("No"));
    dialog.commandLinks = test.commandLinks;
    dialog.allowCancel = test.allowCancel;
    driver.act = test.act;

    // Blocks until the driver's action has ended the dialog, so the driver's records are complete
    // on the next line.
    EXPECT_EQ(Presenter::Run(dialog), test.expected);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(driver.checkBoxText, test.checkBoxText);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, XTaskDialogResult,
    ::testing::Values(
        ResultCase{"FirstButton", 0, false, false, [](XTaskDialog& b) { Press(b, 23); }, "", 23},
        ResultCase{"SecondWithApplyToAll", Presenter::kApplyToAll, false, false,
                   [](XTaskDialog& b)
                   {
                       // The tick has to come first, because the press ends the dialog.
                       Tick(b);
                       Press(b, 24);
                   },
                   "Apply to all", 24 | Presenter::kApplyToAll},
        ResultCase{"DoNotNotifyTicked", Presenter::kDoNotNotify, false, false,
                   [](XTaskDialog& b)
                   {
                       Tick(b);
                       Press(b, 23);
                   },
                   "Do not notify anymore", 23 | Presenter::kDoNotNotify},
        ResultCase{"BoxLeftUnticked", Presenter::kApplyToAll, false, false,
                   [](XTaskDialog& b) { Press(b, 24); }, "Apply to all", 24},
        ResultCase{"AddedCancel", 0, false, true, [](XTaskDialog& b) { Press(b, 25); }, "", 25},
        ResultCase{"EscapeWhenCancelAllowed", 0, false, true, &PressEscape, "", Presenter::kClosed},
        // A termination cancels the nested runs: a box as its close box would, else with its
        // default button.
        ResultCase{"CancelledWhenCancelAllowed", 0, false, true,
                   [](XTaskDialog&) { XNestedRuns::CancelAll(); }, "", Presenter::kClosed},
        ResultCase{"CancelledTakesTheDefaultOtherwise", 0, false, false,
                   [](XTaskDialog&) { XNestedRuns::CancelAll(); }, "", 23},
        ResultCase{"EscapeIgnoredOtherwise", 0, false, false,
                   [](XTaskDialog& b)
                   {
                       // Esc must leave the box open here. The press of 24 then decides the
                       // result, and 24 also differs from the default button's 23.
                       PressEscape(b);
                       Press(b, 24);
                   },
                   "", 24},
        ResultCase{"CommandLink", 0, true, true,
                   [](XTaskDialog& b)
                   {
                       EXPECT_NE(dynamic_cast<wxCommandLinkButton*>(b.FindButton(24)), nullptr);
                       // Command links add no Cancel button: Esc cancels.
                       EXPECT_EQ(b.FindButton(25), nullptr);
                       Press(b, 24);
                   },
                   "", 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XTaskDialogGuiTest, QuestionAnsweredForAllIsNotAskedAgainUntilIdle)
{
    static const QuestionKey key;
    const auto ask = []
    {
        return AskQuestion(nullptr, key, NStr("Delete"), NStr("Delete the selected peaks?"),
                           NString(), NString(), true, NStr("Yes"), NStr("No"), false, false);
    };
    // Ticked and answered with the second button: "No" for every further question with this key.
    driver.act = [](XTaskDialog& b)
    {
        Tick(b);
        Press(b, 24);
    };
    EXPECT_FALSE(ask());
    EXPECT_EQ(driver.shown, 1);
    EXPECT_EQ(driver.cursor, &QCursor::GetArrowCursor());
    EXPECT_FALSE(ask()); // remembered
    EXPECT_EQ(driver.shown, 1);

    // The operation is over once the application falls idle: the question is asked again.
    shown.application.HandleIdle();
    // Without the tick the answer counts once, so both of the following calls show a box and the
    // count goes from 1 to 3.
    driver.act = [](XTaskDialog& b) { Press(b, 23); };
    EXPECT_TRUE(ask());
    EXPECT_EQ(driver.shown, 2);
    EXPECT_TRUE(ask()); // not ticked: asked once more
    EXPECT_EQ(driver.shown, 3);
}

TEST_F(XTaskDialogGuiTest, AnswersOutliveTheOtherBoxesOfTheOperation)
{
    static const QuestionKey key;
    const auto ask = []
    {
        return AskQuestion(nullptr, key, NStr("Replace"), NStr("Replace the existing file?"),
                           NString(), NString(), true, NStr("Yes"), NStr("No"), false, false);
    };
    driver.act = [](XTaskDialog& b)
    {
        Tick(b);
        Press(b, 23);
    };
    EXPECT_TRUE(ask());
    // A notice of the same operation stays up a while: its loop falls idle meanwhile.
    int looks = 0;
    wxTimer later;
    later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++looks; });
    // Holds the box open for ten timer ticks while events are dispatched. Each Dispatch waits for
    // an event, and the 5 ms timer keeps supplying them, so the loop ends.
    driver.act = [&](XTaskDialog& b)
    {
        (void)later.Start(5);
        while (looks < 10)
            (void)wxEventLoopBase::GetActive()->Dispatch();
        Press(b, 23);
    };
    ShowMessage(nullptr, NMessageKind::Warning, NStr("Replace"), NStr("One file was kept."),
                NString(), -1);
    EXPECT_EQ(driver.shown, 2);
    // Answered from memory: the count stays at 2, one question and one notice.
    EXPECT_TRUE(ask());
    EXPECT_EQ(driver.shown, 2);
}

/// Takes what is opened instead of the desktop; installed while it lives.
class RecordingOpener : public NShellOpener
{
public:
    // Install hands back the opener it replaces and the destructor reinstates it, so several of
    // these must be destroyed in reverse order.
    RecordingOpener() : m_previous(Install(this)) {}
    ~RecordingOpener() override { Install(m_previous); }
    // A copy's destructor would reinstate the previous opener while the original is still in use.
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    Result Open(const NBaseString& target) override
    {
        opened.push_back(Text(target));
        return Result::Opened;
    }

    std::vector<std::string> opened;

private:
    NShellOpener* m_previous;
};

TEST_F(XTaskDialogGuiTest, LinkInTheTextOpensItsTarget)
{
    RecordingOpener opener;
    std::string label;
    driver.act = [&](XTaskDialog& b)
    {
        for (wxWindow* child : b.GetChildren())
        {
            auto* link = dynamic_cast<wxHyperlinkCtrl*>(child);
            if (link == nullptr)
                continue;
            label = link->GetLabel().utf8_str();
            wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
            (void)link->GetEventHandler()->ProcessEvent(click);
        }
        // Pressed after the walk over the children, as it ends the box that owns them.
        Press(b, 23);
    };
    ShowMessage(nullptr, NMessageKind::Information, NStr("Help"),
                NStr("Read <A HREF=\"https://example.org/help\">the help page</a> first."),
                NString(), -1);
    EXPECT_EQ(label, "the help page");
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/help"});
}

TEST_F(XTaskDialogGuiTest, MainFrameTakesNoInputWhileABoxShows)
{
    // Both start as the opposite of what is expected, so the test fails if the action never runs.
    bool frameEnabled = true;
    bool boxEnabled = false;
    driver.act = [&](XTaskDialog& b)
    {
        // Read while the box is up, because the frame takes input again once ShowMessage has
        // returned.
        frameEnabled = shown.frame->IsEnabled();
        boxEnabled = b.IsEnabled() && b.FindButton(23)->IsEnabled();
        Press(b, 23);
    };
    ShowMessage(nullptr, NMessageKind::Information, NStr("Export"), NStr("Done."), NString(), -1);
    EXPECT_EQ(driver.shown, 1);
    EXPECT_FALSE(frameEnabled);
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(shown.frame->IsEnabled());
}
} // namespace
