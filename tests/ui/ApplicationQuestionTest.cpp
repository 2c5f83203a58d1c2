#include "ui/ApplicationQuestion.h"

#include "base/NQuestionScript.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"

#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
/// A running script that holds answers by key name and records the answers given.
class FakeScript : public NQuestionScript
{
public:
    FakeScript() : m_previous(Install(this)) {}
    ~FakeScript() override { (void)Install(m_previous); }

    bool FindAnswer(const QuestionKey& key, bool& answer) override
    {
        const auto found = answers.find(MessageRecorder::Std(key.GetName()));
        if (found == answers.end())
            return false;
        answer = found->second;
        return true;
    }
    void RecordAnswer(const QuestionKey& key, bool answer) override
    {
        recorded[MessageRecorder::Std(key.GetName())] = answer;
    }

    std::map<std::string, bool> answers;
    std::map<std::string, bool> recorded;

private:
    NQuestionScript* m_previous;
};

bool Ask(const QuestionKey& key)
{
    return AskApplicationQuestionRemembered(key, NStr("Projects"), NStr("Reload?"), NStr("  - 'P'"),
                                            NStr("Yes"), NStr("No"));
}

constexpr int kYes = NTaskDialogPresenter::kFirstButton;
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;
constexpr int kTicked = NTaskDialogPresenter::kApplyToAll;
} // namespace

TEST(AskApplicationQuestionRemembered, AsksWithTheTextsAndOffersApplyToAll)
{
    MessageRecorder boxes;
    static const QuestionKey key;
    boxes.Answer(kNo);
    EXPECT_FALSE(Ask(key));
    boxes.Answer(kYes);
    EXPECT_TRUE(Ask(key));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    const MessageRecorder::Message& box = boxes.Messages()[0];
    EXPECT_EQ(box.title, "Projects");
    EXPECT_EQ(box.text, "Reload?");
    EXPECT_EQ(box.detail, "  - 'P'");
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(box.checkBox, kTicked);
    EXPECT_EQ(box.parent, nullptr);
    EXPECT_TRUE(box.defaultIsFirst);
}

TEST(AskApplicationQuestionRemembered, RemembersATickedAnswerUnderItsOwnKeyOnly)
{
    struct Case
    {
        const char* name;
        int first;         // the box's result for the first question
        bool askSameAgain; // the second question under the same key shows a box
        bool secondAnswer; // what the second question answers (a box answers yes)
    };
    const Case cases[] = {
        {"TickedNoAnswersNo", kNo | kTicked, false, false},
        {"TickedYesAnswersYes", kYes | kTicked, false, true},
        {"UntickedAsksAgain", kNo, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        const QuestionKey key;
        const QuestionKey other;
        boxes.Answer(c.first);
        (void)Ask(key);
        EXPECT_EQ(Ask(key), c.secondAnswer);
        EXPECT_EQ(boxes.Messages().size(), c.askSameAgain ? 2u : 1u);
        // Another site's question is asked whatever this one remembers.
        const std::size_t before = boxes.Messages().size();
        EXPECT_TRUE(Ask(other));
        EXPECT_EQ(boxes.Messages().size(), before + 1);
    }
}

TEST(AskApplicationQuestionRemembered, ARunningScriptAnswersANamedKey)
{
    MessageRecorder boxes;
    FakeScript script;
    const QuestionKey named(NStr("ReloadProjects"));
    const QuestionKey unnamed;
    script.answers["ReloadProjects"] = false;
    EXPECT_FALSE(Ask(named));
    EXPECT_TRUE(boxes.Messages().empty());
    // A key without a name is never answered by the script: the box asks and the script is not
    // told.
    boxes.Answer(kNo);
    EXPECT_FALSE(Ask(unnamed));
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(script.recorded.empty());
    // A named key the script has no answer for asks, and the script records the answer.
    const QuestionKey unanswered(NStr("Other"));
    boxes.Answer(kYes);
    EXPECT_TRUE(Ask(unanswered));
    EXPECT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(script.recorded["Other"], true);
}

TEST(AskApplicationQuestionRememberedWithDefault, TellsNoFromCancelAndRemembersOnlyAnAnswer)
{
    struct Case
    {
        const char* name;
        int result;      // the box's result
        bool answer;     // what the question answers
        bool cancelled;  // the question-cancelled flag afterwards
        bool askedAgain; // a second question under the key shows a box
    };
    constexpr int kClosed = NTaskDialogPresenter::kClosed;
    const Case cases[] = {
        {"First", kYes, true, false, true},
        {"Second", kNo, false, false, true},
        {"Closed", kClosed, false, true, true},
        {"ClosedWhileTicked", kClosed | kTicked, false, true, true},
        {"TickedSecond", kNo | kTicked, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        const QuestionKey key;
        boxes.Answer(c.result);
        EXPECT_EQ(AskApplicationQuestionRememberedWithDefault(key, NStr("Matching"), NStr("Clear?"),
                                                              NStr("d"), false, NStr("Keep"),
                                                              NStr("Clear")),
                  c.answer);
        EXPECT_EQ(IsApplicationQuestionCancelled(), c.cancelled);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const MessageRecorder::Message& box = boxes.Messages()[0];
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"Keep", "Clear"}));
        EXPECT_FALSE(box.defaultIsFirst);
        EXPECT_TRUE(box.allowCancel);
        EXPECT_EQ(box.checkBox, kTicked);
        boxes.Answer(kYes);
        const bool again = AskApplicationQuestionRememberedWithDefault(
            key, NStr("Matching"), NStr("Clear?"), NStr("d"), true, NStr("Keep"), NStr("Clear"));
        EXPECT_EQ(boxes.Messages().size(), c.askedAgain ? 2u : 1u);
        EXPECT_EQ(again, c.askedAgain ? true : c.answer);
        // A remembered answer is no cancellation.
        EXPECT_FALSE(IsApplicationQuestionCancelled());
    }
}
