/*
 * Drives the matching tolerances dialog through its real controls and checks what the caller gets
 * back. Each test lists its steps before calling AskMatchingTolerances, because the steps have to
 * act on the dialog while that call is still running. The steps copy what they see into locals of
 * the test, and the assertions read those after the call returns.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "match/MatchTolerancesDialog.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QStaticText.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
void Enter(QDialog& dialog, int identifier, const char* text)
{
    dialog.GetEditField(identifier)->SetText(NStr(text));
}

std::string FieldText(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetEditField(identifier)->GetText(text);
    return Text(text);
}

std::string StaticText(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetStaticText(identifier)->GetText(text);
    return Text(text);
}
} // namespace

TEST(MatchTolerancesDialogGuiTest, RefusesANegativeDeltaAndShowsTheDialogAgain)
{
    ShownApplication shown;
    RecordingPresenter presenter;
    // Declared ahead of the steps, since the lambdas capture these locals by reference and write
    // to them during the call below.
    std::vector<std::string> shownTexts;
    std::vector<std::string> afterRefusal;
    bool keptFirst = false;
    bool screenshot = false;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString title;
            dialog.GetTitle(title);
            // Captured before anything is typed, so the fields still show the starting values:
            // 0.05 and 30.
            shownTexts = {Text(title),
                          StaticText(dialog, 1001),
                          StaticText(dialog, MatchTolerancesDialog::kMassLabelId),
                          StaticText(dialog, MatchTolerancesDialog::kTimeLabelId),
                          FieldText(dialog, MatchTolerancesDialog::kMassId),
                          FieldText(dialog, MatchTolerancesDialog::kTimeId)};
            keptFirst = dialog.GetToggleControl(MatchTolerancesDialog::kKeepId)->IsChecked();
            RunLoopFor(std::chrono::milliseconds(150));
            screenshot = SaveScreenshot(dialog, "match-tolerances-dialog.png");
            // Only the time is made invalid; the accepting click then has to bring up the message
            // box and a second showing, which the next step handles.
            Enter(dialog, MatchTolerancesDialog::kTimeId, "-1");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            afterRefusal = {FieldText(dialog, MatchTolerancesDialog::kMassId),
                            FieldText(dialog, MatchTolerancesDialog::kTimeId)};
            // An empty field keeps its value; a word is read from its start.
            Enter(dialog, MatchTolerancesDialog::kMassId, "");
            Enter(dialog, MatchTolerancesDialog::kTimeId, " 12s more");
            // The check box is the inverse of resetPeptideModifications: false shows it checked,
            // and unchecking it here makes the result true.
            dialog.GetToggleControl(MatchTolerancesDialog::kKeepId)->SetChecked(false);
            dialog.GetPushText(1)->Click();
        },
    });
    MatchTolerances values{0.05, 30.0, false};
    ASSERT_TRUE(AskMatchingTolerances(values, NStr("m/z"), NStr("sec")));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(shownTexts,
              (std::vector<std::string>{"Matching parameters", "Specify the allowed tolerances:",
                                        "in mass (m/z)", "in time (sec)", "0.05", "30"}));
    EXPECT_TRUE(keptFirst);
    EXPECT_TRUE(screenshot);
    // Stops the test unless exactly one box was recorded, as the lines below index the first
    // element.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Invalid Delta value");
    EXPECT_EQ(presenter.boxes[0].mainText, "Invalid Delta value");
    EXPECT_EQ(presenter.boxes[0].content, "Delta have to be greater than zero.");
    // Shown again with the values as read.
    EXPECT_EQ(afterRefusal, (std::vector<std::string>{"0.05", "-1"}));
    // The time goes from 30 to a refused -1 to 12, while the emptied mass field leaves 0.05 in
    // place.
    EXPECT_EQ(values.massTolerance, 0.05);
    EXPECT_EQ(values.timeTolerance, 12.0);
    EXPECT_TRUE(values.resetPeptideModifications);
}

TEST(MatchTolerancesDialogGuiTest, CancelAnswersFalse)
{
    ShownApplication shown;
    // Button 2 cancels, whereas button 1 in the test above accepts.
    DialogSteps steps({
        [](QDialog& dialog) { dialog.GetPushText(2)->Click(); },
    });
    MatchTolerances values{0.1, 12.0, false};
    EXPECT_FALSE(AskMatchingTolerances(values, NStr("m/z"), NStr("sec")));
    EXPECT_FALSE(steps.HadToCancel());
}
