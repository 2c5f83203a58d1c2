/*
 * Checks where the answers to named questions come from and what is recorded for them. The
 * fixture's command asks through Ask and gathers the answers, while a BoxRecorder replaces the
 * dialogs and feeds queued results. Each table row runs the command by number or from a script
 * text, then compares the answers, the number of boxes and the recorded parameters. The rows share
 * one command and one answers vector.
 */
#include "command/QuestionParam.h"

#include "ScriptWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Presenter = NTaskDialogPresenter;
using Entries = std::vector<std::pair<std::string, int>>;

const QuestionKey& CopyKey()
{
    static const QuestionKey s_key(NStr("Allow copy inside existing category"));
    return s_key;
}

const QuestionKey& OverwriteKey()
{
    static const QuestionKey s_key(NStr("Overwrite labels"));
    return s_key;
}

bool Ask(const QuestionKey& key)
{
    // The key's name doubles as the question text.
    return AskQuestion(nullptr, key, NStr("Copy Categories"), key.GetName(), NString::Empty(),
                       NString::Empty(), true, NStr("Yes"), NStr("No"), false, true);
}

/// A command asking the copy question, the overwrite question, then the copy question again.
class QuestionParamTest : public ScriptWorld
{
protected:
    QuestionParamTest()
    {
        // The member initializer has already built copy when this body runs, so its action can be
        // set here; the fixture owns the command, so the captured this outlives it.
        copy->action = [this](CommandContext&)
        {
            answers.push_back(Ask(CopyKey()));
            answers.push_back(Ask(OverwriteKey()));
            answers.push_back(Ask(CopyKey()));
            return true;
        };
    }

    Entries Recorded() const
    {
        Entries out;
        // One entry per key, in the order first asked: the second copy question changes the first
        // entry's value instead of adding a third.
        for (const NParameter* p : copy->GetRecordedParameters())
            out.emplace_back(p->GetDefinition().GetKey().GetText(), p->GetInt());
        return out;
    }

    std::unique_ptr<ProbeCmd> copy = std::make_unique<ProbeCmd>("Copy Categories", 33001);
    std::vector<bool> answers;
};

TEST_F(QuestionParamTest, NamedQuestionTakesItsAnswerFromTheScriptElseAsksAndRecordsIt)
{
    constexpr int kYes = Presenter::kFirstButton;
    constexpr int kNo = Presenter::kFirstButton + 1;
    // Cancel follows the two named buttons; the question then yields false and is recorded as 0.
    constexpr int kCancel = Presenter::kFirstButton + 2;
    const std::string copyYes = "<Allow_copy_inside_existing_category>1"
                                "</Allow_copy_inside_existing_category>";
    const std::string overwriteNo = "<Overwrite_labels>0</Overwrite_labels>";
    struct Case
    {
        const char* name;
        // An empty string still means a script, one without attributes; other text is pasted right
        // after the element name and so needs its leading space.
        const char* script; // null: run by number
        std::string element;
        std::vector<int> results; // of the boxes
        std::vector<bool> answers;
        int questionsShown;
        Entries recorded;
    };
    const Case cases[] = {
        {"OutsideAScriptEachIsAskedAndTheLastAnswerKept",
         nullptr,
         "",
         {kYes, kNo, kNo},
         {true, false, false},
         3,
         {{"Allow_copy_inside_existing_category", 0}, {"Overwrite_labels", 0}}},
        {"CancelledIsRecordedAsNo",
         nullptr,
         "",
         {kYes, kYes, kCancel},
         {true, true, false},
         3,
         {{"Allow_copy_inside_existing_category", 0}, {"Overwrite_labels", 1}}},
        {"ScriptAnswersBothAndTheRepeatedQuestion",
         "",
         copyYes + overwriteNo,
         {},
         {true, false, true},
         0,
         {{"Allow_copy_inside_existing_category", 1}, {"Overwrite_labels", 0}}},
        {"ScriptWithoutOneAnswerAsksIt",
         "",
         overwriteNo,
         {kNo, kYes},
         {false, false, true},
         2,
         {{"Allow_copy_inside_existing_category", 1}, {"Overwrite_labels", 0}}},
        {"StopMarkAsksEverything",
         " Stop=\"1\"",
         copyYes + overwriteNo,
         {kNo, kYes, kNo},
         {false, true, false},
         3,
         {{"Allow_copy_inside_existing_category", 0}, {"Overwrite_labels", 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each row also forgets remembered answers, so no row can answer for
        // the next.
        BoxRecorder recorder;
        answers.clear();
        if (c.script == nullptr)
        {
            recorder.results.assign(c.results.begin(), c.results.end());
            ASSERT_TRUE(NCommandManager::Instance().RunCommand(33001));
        }
        else
        {
            // A script run shows one confirmation box before the command's questions, so its Yes
            // goes ahead of the row's results. For ScriptWithoutOneAnswerAsksIt the queue is Yes,
            // No, Yes, which makes 1 + 2 = 3 boxes.
            recorder.results.push_back(kYes);
            recorder.results.insert(recorder.results.end(), c.results.begin(), c.results.end());
            const std::string text = "<Script><Copy_Categories" + std::string(c.script) + ">" +
                                     c.element + "</Copy_Categories></Script>";
            NCommandManager::Instance().RunScript(NStr("Copy"), NStr(text.c_str()));
        }
        EXPECT_EQ(answers, c.answers);
        const int confirmations = c.script == nullptr ? 0 : 1;
        EXPECT_EQ(int(recorder.boxes.size()), confirmations + c.questionsShown);
        EXPECT_EQ(Recorded(), c.recorded);
    }
}
} // namespace
