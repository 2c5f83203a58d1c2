/*
 * Tests notices and questions with a recorder in place of the real dialogs, which returns the
 * answers a test gives it. A question is looked up among the remembered answers first, then a
 * script may answer it if its key is named, and only then is a box shown and its result split into
 * button and check box. Remembered answers and the cancelled flag live in the one manager that Get
 * returns, so they outlast a test unless cleared. The last tests cover how a dialog is laid out
 * and what happens when no presenter is installed.
 */
#include "base/MessageBox.h"

#include "MessageRecorder.h"
#include "base/NException.h"
#include "base/NPopUpDialogManager.h"
#include "base/NQuestionScript.h"
#include "base/NString.h"
#include "base/NTaskDialogPresenter.h"
#include "base/QuestionKey.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
// The task dialog's answers as its native side gives them.
constexpr int kFirst = 23;
constexpr int kSecond = 24;
constexpr int kCancel = 25;
constexpr int kClosed = 2;
// The check box flags lie above the button numbers, so one result carries both: 23 | 0x1000000 is
// the first button with the apply-to-all box ticked.
constexpr int kApplyToAll = 0x1000000;
constexpr int kDoNotNotify = 0x2000000;

NPopUpDialogManager& Manager()
{
    return NPopUpDialogManager::Get();
}

// Shows one fixed warning, so that only the key number varies between tests; -1 stands for no key.
void Notify(int key)
{
    ShowMessage(nullptr, NMessageKind::Warning, NStr("Import"), NStr("File skipped"),
                NStr("The file is empty."), key);
}

// Asks one fixed question with Yes as the default, plain buttons and cancelling allowed, leaving
// the key and the prepared answer as the only things that vary.
bool Ask(const QuestionKey& key)
{
    return AskQuestion(nullptr, key, NStr("Delete Peak"),
                       NStr("Are you sure you want to delete peaks?"), NStr("3 peaks"),
                       NStr("Undo restores them."), true, NStr("Yes"), NStr("No"), false, true);
}

class MessageBoxTest : public ::testing::Test
{
protected:
    [[nodiscard]] std::size_t Shown() const { return m_boxes.Messages().size(); }

    // GoogleTest builds a new fixture for each test, so indices into Messages() count from this
    // test's first box.
    MessageRecorder m_boxes;
};

TEST_F(MessageBoxTest, NoticeSilencedUnderItsKeyUntilAnswersCleared)
{
    static const QuestionKey key;
    static const QuestionKey other;
    // The tick silences the notice, not the button: the same button without kDoNotNotify leaves it
    // showing, as the next test checks.
    m_boxes.Answer(kFirst | kDoNotNotify);
    Notify(key.GetNumber());
    ASSERT_EQ(Shown(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].checkBox, kDoNotNotify);

    Notify(key.GetNumber());
    EXPECT_EQ(Shown(), 1u) << "silenced in the same operation";
    Notify(other.GetNumber());
    EXPECT_EQ(Shown(), 2u) << "another key is not silenced";

    // Silencing lasts only until ClearAnswers, which forgets notices as well as answers to
    // questions.
    Manager().ClearAnswers();
    Notify(key.GetNumber());
    EXPECT_EQ(Shown(), 3u) << "shown again after the next command or idle pass";
}

TEST_F(MessageBoxTest, NoticeShownAgainUnlessTickedUnderAKey)
{
    struct Case
    {
        const char* name;
        bool withKey;
        int result;
        int offered; // the check box asked for
    };
    static const QuestionKey key;
    // Without a key no box is offered; a presenter ticking one anyway must not silence it.
    const Case cases[] = {{"KeyNotTicked", true, kFirst, kDoNotNotify},
                          {"KeyOtherBoxTicked", true, kFirst | kApplyToAll, kDoNotNotify},
                          {"NoKeyTicked", false, kFirst | kDoNotNotify, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Manager().ClearAnswers();
        // Messages pile up over the cases, so this case's first box sits at index before rather
        // than at 0.
        const std::size_t before = Shown();
        const int number = c.withKey ? key.GetNumber() : -1;
        m_boxes.Answer(c.result);
        Notify(number);
        Notify(number);
        ASSERT_EQ(Shown(), before + 2);
        EXPECT_EQ(m_boxes.Messages()[before].checkBox, c.offered);
    }
}

TEST_F(MessageBoxTest, NoticeIsAnOkBoxWithItsTextsAndIcon)
{
    struct Case
    {
        NMessageKind kind;
        int icon;
    };
    const Case cases[] = {{NMessageKind::Information, 0x40},
                          {NMessageKind::Warning, 0x30},
                          {NMessageKind::Error, 0x10},
                          {NMessageKind::Question, 0x20}};
    int window = 0;
    auto* parent = reinterpret_cast<QBaseWindow*>(&window); // opaque here
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.kind));
        ShowMessage(nullptr, c.kind, NStr("T"), NStr("M"), NStr("D"), -1);
        EXPECT_EQ(m_boxes.Messages().back().icon, c.icon);
    }

    ShowMessage(parent, NMessageKind::Error, NStr("Save"), NStr("Disk full"), NStr("d.xml"), -1);
    // The loop above showed four boxes, so the one with a parent is the fifth, at index 4.
    ASSERT_EQ(Shown(), 5u);
    const MessageRecorder::Message& m = m_boxes.Messages()[4];
    EXPECT_EQ(m.parent, parent);
    EXPECT_EQ(m.title, "Save");
    EXPECT_EQ(m.text, "Disk full");
    EXPECT_EQ(m.detail, "d.xml");
    EXPECT_EQ(m.footer, "");
    EXPECT_EQ(m.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(m.commandLinks);
    EXPECT_FALSE(m.allowCancel);
}

// One dialog result and what has to follow from it. No case is both cancelled and remembered,
// because a cancelled question is asked again even if its apply-to-all box was ticked.
struct AnswerCase
{
    const char* name;
    int result;      // what the dialog gives
    bool answer;     // what AskQuestion returns
    bool cancelled;  // the question-cancelled flag afterwards
    bool remembered; // a second call returns without showing
};

class MessageBoxAnswers : public ::testing::TestWithParam<AnswerCase>
{
protected:
    MessageRecorder m_boxes;
};

TEST_P(MessageBoxAnswers, MapButtonsAndCheckBox)
{
    static const QuestionKey key;
    const AnswerCase& c = GetParam();
    // Starting from the opposite value makes the test fail if the question leaves the flag
    // untouched.
    Manager().SetQuestionCancelled(!c.cancelled); // each shown question sets the flag
    m_boxes.Answer(c.result);
    EXPECT_EQ(Ask(key), c.answer);
    EXPECT_EQ(Manager().IsQuestionCancelled(), c.cancelled);
    ASSERT_EQ(m_boxes.Messages().size(), 1u);
    EXPECT_EQ(m_boxes.Messages()[0].checkBox, kApplyToAll);

    // The second call's box, when shown, answers the opposite of the first.
    m_boxes.Answer(c.answer ? kSecond : kFirst);
    // For YesApplyToAll the box would now say No, yet the call returns true and the count stays 1.
    // For plain Yes the second box is shown, the call returns false and the count is 2.
    EXPECT_EQ(Ask(key), c.remembered ? c.answer : !c.answer);
    EXPECT_EQ(m_boxes.Messages().size(), c.remembered ? 1u : 2u);
    // The key is static and so shared by all the parameters; an answer still remembered here would
    // keep the next case from showing its first box.
    Manager().ClearAnswers();
}

// Only kApplyToAll makes an answer last; a tick of the other box changes nothing for a question.
// Cancel and closing the dialog return false just as No does, and the cancelled flag is what tells
// them apart.
INSTANTIATE_TEST_SUITE_P(
    Results, MessageBoxAnswers,
    ::testing::Values(AnswerCase{"Yes", kFirst, true, false, false},
                      AnswerCase{"No", kSecond, false, false, false},
                      AnswerCase{"YesApplyToAll", kFirst | kApplyToAll, true, false, true},
                      AnswerCase{"NoApplyToAll", kSecond | kApplyToAll, false, false, true},
                      AnswerCase{"YesOtherBoxTicked", kFirst | kDoNotNotify, true, false, false},
                      AnswerCase{"CancelButton", kCancel, false, true, false},
                      AnswerCase{"CancelApplyToAll", kCancel | kApplyToAll, false, true, false},
                      AnswerCase{"ClosedApplyToAll", kClosed | kApplyToAll, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, NoKeyAskedEveryTimeWithoutCheckBox)
{
    // The result claims a ticked box although none is offered. Under NoKey that must not be
    // stored, or the second call would return this No instead of the new Yes.
    m_boxes.Answer(kSecond | kApplyToAll);
    EXPECT_FALSE(Ask(QuestionKey::NoKey));
    m_boxes.Answer(kFirst);
    EXPECT_TRUE(Ask(QuestionKey::NoKey));
    ASSERT_EQ(Shown(), 2u);
    EXPECT_EQ(m_boxes.Messages()[0].checkBox, 0);
}

TEST_F(MessageBoxTest, QuestionPassesItsTextsAndButtons)
{
    static const QuestionKey key;
    // The default flag is false while the two flags after the button texts are true, so exchanging
    // it with either of them would show in the checks below.
    AskQuestion(nullptr, key, NStr("Export Image"), NStr("Export only selected area?"),
                NStr("An area is drawn."), NStr("Footer"), false, NStr("Area"), NStr("All"), true,
                true);
    ASSERT_EQ(Shown(), 1u);
    const MessageRecorder::Message& m = m_boxes.Messages()[0];
    EXPECT_EQ(m.kind, NMessageKind::Question);
    EXPECT_EQ(m.title, "Export Image");
    EXPECT_EQ(m.text, "Export only selected area?");
    EXPECT_EQ(m.detail, "An area is drawn.");
    EXPECT_EQ(m.footer, "Footer");
    EXPECT_EQ(m.buttons, (std::vector<std::string>{"Area", "All"}));
    EXPECT_FALSE(m.defaultIsFirst);
    EXPECT_TRUE(m.commandLinks);
    EXPECT_TRUE(m.allowCancel);
}

// An answer taken from memory must not touch the cancelled flag. Closing the second question sets
// it, and the silent repeat of the first, which returns true, leaves it set. ClearAnswers then
// resets the answers and the flag together.
TEST_F(MessageBoxTest, RememberedAnswerLeavesCancelledFlag)
{
    static const QuestionKey remembered;
    static const QuestionKey cancelled;
    m_boxes.Answer(kFirst | kApplyToAll);
    ASSERT_TRUE(Ask(remembered));
    m_boxes.Answer(kClosed);
    ASSERT_FALSE(Ask(cancelled));
    ASSERT_TRUE(Manager().IsQuestionCancelled());

    EXPECT_TRUE(Ask(remembered));
    EXPECT_TRUE(Manager().IsQuestionCancelled());
    EXPECT_EQ(Shown(), 2u);

    Manager().ClearAnswers();
    EXPECT_FALSE(Manager().IsQuestionCancelled());
    m_boxes.Answer(kSecond);
    EXPECT_FALSE(Ask(remembered)) << "forgotten: asked again";
}

// The later answer under a number wins without disturbing others: 7 gets true and then false and
// yields false, while 8, stored in between, keeps true. A number that was never stored is reported
// as not found.
TEST(NPopUpDialogManager, FindsTheAnswerStoredLast)
{
    NPopUpDialogManager manager;
    bool answer = true;
    EXPECT_FALSE(manager.FindAnswer(7, answer));
    manager.StoreAnswer(7, true);
    manager.StoreAnswer(8, true);
    manager.StoreAnswer(7, false);
    ASSERT_TRUE(manager.FindAnswer(7, answer));
    EXPECT_FALSE(answer);
    ASSERT_TRUE(manager.FindAnswer(8, answer));
    EXPECT_TRUE(answer);
    EXPECT_FALSE(manager.FindAnswer(9, answer));

    manager.SetQuestionCancelled(true);
    manager.ClearAnswers();
    EXPECT_FALSE(manager.FindAnswer(7, answer));
    EXPECT_FALSE(manager.FindAnswer(8, answer));
    EXPECT_FALSE(manager.IsQuestionCancelled());
}

// Named and unnamed keys draw from the same sequence. The difference of exactly 1 holds only while
// no other key is constructed between these two.
TEST(QuestionKey, NumberedInOrderOfConstruction)
{
    const QuestionKey first;
    const QuestionKey second(NStr("Allow copy inside existing category"));
    EXPECT_GE(first.GetNumber(), 0);
    EXPECT_EQ(second.GetNumber(), first.GetNumber() + 1);
    // NoKey stays outside the sequence with -1, the number that Notify also passes for a notice
    // without a key.
    EXPECT_EQ(QuestionKey::NoKey.GetNumber(), -1);
    EXPECT_TRUE(QuestionKey::NoKey.GetName().IsEmpty());
}

/// A script that may hold one answer, logging what it is asked.
class FakeScript : public NQuestionScript
{
public:
    // Install returns the script it replaces, and the destructor puts that one back. Nested
    // instances must therefore end in reverse order of construction, as locals do.
    FakeScript() : m_previous(Install(this)) {}
    ~FakeScript() override { Install(m_previous); }

    // The lookup is logged even when nothing is held, so a test can tell whether the script was
    // consulted at all. On false the answer is left unwritten.
    bool FindAnswer(const QuestionKey& key, bool& answer) override
    {
        log.push_back("find " + MessageRecorder::Std(key.GetName()));
        if (!held)
            return false;
        answer = *held;
        return true;
    }

    // The answer is only logged. It does not change held, so it cannot feed a later FindAnswer.
    void RecordAnswer(const QuestionKey& key, bool answer) override
    {
        log.push_back("record " + MessageRecorder::Std(key.GetName()) + "=" + (answer ? "1" : "0"));
    }

    // Empty means the script has no answer, which has to be distinct from holding "no".
    std::optional<bool> held;
    std::vector<std::string> log;

private:
    NQuestionScript* m_previous;
};

TEST_F(MessageBoxTest, ScriptAnswersNamedQuestionAndClearsCancelledFlag)
{
    static const QuestionKey key(NStr("Allow copy"));
    FakeScript script;
    script.held = false;
    // Set beforehand to show that an answer from the script clears the flag, unlike one taken from
    // memory.
    Manager().SetQuestionCancelled(true);
    EXPECT_FALSE(Ask(key));
    EXPECT_FALSE(Manager().IsQuestionCancelled());
    script.held = true; // remembered for the rest of the command: the script is not asked again
    EXPECT_FALSE(Ask(key));
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(script.log, std::vector<std::string>{"find Allow copy"});
}

TEST_F(MessageBoxTest, ShownNamedQuestionRecordsItsAnswer)
{
    struct Case
    {
        const char* name;
        int result;
        const char* recorded;
    };
    // No case ticks the apply-to-all box, so nothing is remembered under this shared key and each
    // case reaches its script and a box.
    static const QuestionKey key(NStr("Allow copy"));
    // A cancelled question is recorded as "no".
    const Case cases[] = {{"Yes", kFirst, "record Allow copy=1"},
                          {"No", kSecond, "record Allow copy=0"},
                          {"Cancelled", kCancel, "record Allow copy=0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScript script;
        m_boxes.Answer(c.result);
        Ask(key);
        // The order matters: the script is asked first, and since it holds nothing, the box is
        // shown and its answer is then handed back to the script.
        EXPECT_EQ(script.log, (std::vector<std::string>{"find Allow copy", c.recorded}));
    }
    EXPECT_EQ(Shown(), 3u);
}

TEST_F(MessageBoxTest, UnnamedQuestionNeverReachesTheScript)
{
    static const QuestionKey key;
    FakeScript script;
    // The script would say yes, so the No returned below can only have come from the box.
    script.held = true;
    m_boxes.Answer(kSecond);
    EXPECT_FALSE(Ask(key));
    EXPECT_EQ(Shown(), 1u);
    EXPECT_TRUE(script.log.empty());
}

TEST_F(MessageBoxTest, ExceptionShownAsWarningNeverRemembered)
{
    // The prepared answer stays in force for both exceptions. Its tick must have no effect, as
    // exceptions are shown without a check box.
    m_boxes.Answer(kFirst | kDoNotNotify);
    NException::Show(QAbortException());
    NException::Show(QMemoryException());
    ASSERT_EQ(Shown(), 2u);
    const MessageRecorder::Message& m = m_boxes.Messages()[0];
    EXPECT_EQ(m.kind, NMessageKind::Warning);
    EXPECT_EQ(m.title, "User Interruption");
    EXPECT_EQ(m.text, "The operation was cancelled.");
    EXPECT_EQ(m.detail, "");
    EXPECT_EQ(m.checkBox, 0);
    EXPECT_EQ(m.parent, nullptr);
    EXPECT_EQ(m_boxes.Messages()[1].title, "Memory failure");
    EXPECT_EQ(m_boxes.Messages()[1].text, "Not enough memory available");
}

// The fields up to defaultIsFirst are the input for GetLayout; those after it are the layout
// expected in return.
struct LayoutCase
{
    const char* name;
    const char* mainText;
    const char* content;
    int flags;
    std::vector<std::string> buttons;
    bool links;
    bool cancel;
    bool defaultIsFirst;
    const char* mainInstruction;
    const char* shownContent;
    const char* checkBox;
    std::vector<std::string> shownButtons;
    int defaultButton;
};

class NTaskDialogLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// The table fixes where a lone text goes. In a plain dialog a main text without content moves to
// the content, so "Saved" leaves the main instruction empty. With command links it is the reverse:
// a lone text becomes the main instruction, whichever field it came in.
TEST_P(NTaskDialogLayout, PlacesTextsButtonsAndCheckBox)
{
    const LayoutCase& c = GetParam();
    NTaskDialogPresenter::Dialog dialog;
    dialog.mainText = c.mainText;
    dialog.content = c.content;
    dialog.flags = c.flags;
    for (const std::string& text : c.buttons)
        (void)dialog.buttons.Add(NStr(text.c_str()));
    dialog.commandLinks = c.links;
    dialog.allowCancel = c.cancel;
    dialog.defaultIsFirst = c.defaultIsFirst;

    NTaskDialogPresenter::Layout layout;
    NTaskDialogPresenter::GetLayout(dialog, layout);
    EXPECT_EQ(MessageRecorder::Std(layout.mainInstruction), c.mainInstruction);
    EXPECT_EQ(MessageRecorder::Std(layout.content), c.shownContent);
    EXPECT_EQ(MessageRecorder::Std(layout.checkBoxText), c.checkBox);
    std::vector<std::string> buttons;
    for (const NString* text : layout.buttons)
        buttons.push_back(MessageRecorder::Std(*text));
    EXPECT_EQ(buttons, c.shownButtons);
    // Shown buttons count from 23, so with Yes and No a default other than the first gives 24. A
    // lone OK gives 23 even when defaultIsFirst is false, having no second button to fall on.
    EXPECT_EQ(layout.defaultButton, c.defaultButton);
    // This follows allowCancel alone. A plain dialog also gains a Cancel button, while
    // LinksWithoutMainText can be cancelled with only Yes and No shown.
    EXPECT_EQ(layout.cancelByClose, c.cancel);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Dialogs, NTaskDialogLayout,
    ::testing::Values(
        LayoutCase{"NoticeWithoutDetail", "Saved", "", 0x40, {"OK"}, false, false, false,
                   "", "Saved", "", {"OK"}, 23},
        LayoutCase{"NoticeUnderKey", "Saved", "d.xml", 0x40 | kDoNotNotify, {"OK"}, false, false,
                   false, "Saved", "d.xml", "Do not notify anymore", {"OK"}, 23},
        LayoutCase{"QuestionWithCancel", "Delete?", "3 peaks", 0x20 | kApplyToAll, {"Yes", "No"},
                   false, true, false,
                   "Delete?", "3 peaks", "Apply to all", {"Yes", "No", "Cancel"}, 24},
        LayoutCase{"LinksWithoutMainText", "", "Pick one", 0x20, {"Yes", "No"}, true, true, true,
                   "Pick one", "", "", {"Yes", "No"}, 23},
        LayoutCase{"LinksWithMainText", "Pick", "one of two", 0x20, {"Yes", "No"}, true, false,
                   true, "Pick", "one of two", "", {"Yes", "No"}, 23},
        LayoutCase{"LinksWithoutContent", "Pick", "", 0x20, {"Yes", "No"}, true, false, true,
                   "Pick", "", "", {"Yes", "No"}, 23},
        LayoutCase{"BothBoxesAskedApplyToAllWins", "Q", "", 0x20 | kApplyToAll | kDoNotNotify,
                   {"Yes", "No"}, false, false, true, "", "Q", "Apply to all", {"Yes", "No"}, 23}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(MessageBoxHeadless, NoticesGoToStandardErrorAndQuestionsTakeTheirDefault)
{
    // Without a presenter the texts are printed instead of shown. The installation outlasts this
    // test, so the previous presenter has to be put back.
    NTaskDialogPresenter* const previous = NTaskDialogPresenter::Install(nullptr);
    // An earlier test may have left the cancelled flag set, which would fail the check for it at
    // the end.
    NPopUpDialogManager::Get().ClearAnswers();
    static const QuestionKey key;
    ::testing::internal::CaptureStderr();
    Notify(-1);
    const bool yes = AskQuestion(nullptr, key, NStr("Run Script"), NStr("Execute?"), NStr(""),
                                 NStr(""), true, NStr("Yes"), NStr("No"), false, true);
    // Same key with the other default: getting No here shows that the Yes taken by default was not
    // remembered.
    const bool no = AskQuestion(nullptr, key, NStr("Run Script"), NStr("Execute?"), NStr(""),
                                NStr(""), false, NStr("Yes"), NStr("No"), false, true);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    NTaskDialogPresenter::Install(previous);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    EXPECT_FALSE(NPopUpDialogManager::Get().IsQuestionCancelled());
    EXPECT_EQ(printed, "Import: File skipped\nThe file is empty.\n"
                       "Run Script: Execute?\n-> Yes\n"
                       "Run Script: Execute?\n-> No\n");
}
} // namespace
