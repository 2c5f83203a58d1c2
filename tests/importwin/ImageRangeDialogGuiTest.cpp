/*
 * Drives the image range dialog through scripted steps and checks what its user would see and what
 * the caller gets back. Each test queues functions that type into fields and click buttons, then
 * calls Ask, which takes the proposed range in first and last and returns the answer in the same
 * variables. The steps must be set up before Ask, and what they record is checked after it
 * returns.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "base/NFilePath.h"
#include "importwin/ImageRangeDialog.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QStaticText.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NString(text.c_str()));
    return path;
}

// Replaces the field's whole text. Validation is provoked separately by clicking button 1, so
// several fields can be filled before the range is judged.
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
} // namespace

TEST(ImageRangeDialogGuiTest, RefusesARangeOutsideTheProposalThenTakesAValidOne)
{
    ShownApplication shown;
    RecordingPresenter presenter;
    std::string title;
    std::string message;
    // Starts as true so that the later check fails if the first step did not run.
    bool stepsShown = true;
    std::vector<std::string> afterRefusal;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString text;
            dialog.GetTitle(text);
            title = Text(text);
            dialog.GetStaticText(1001)->GetText(text);
            message = Text(text);
            stepsShown = dialog.FindControl(ImageRangeDialog::kStepsLabelId)->IsVisible() ||
                         dialog.FindControl(ImageRangeDialog::kStepsId)->IsVisible();
            EXPECT_EQ(FieldText(dialog, ImageRangeDialog::kMinimumId), "0");
            EXPECT_EQ(FieldText(dialog, ImageRangeDialog::kMaximumId), "4");
            // A last image beyond the proposal.
            Enter(dialog, ImageRangeDialog::kMinimumId, "1");
            Enter(dialog, ImageRangeDialog::kMaximumId, "5");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            // Read before anything is typed: the refused 1 and 5 must have given way to the
            // proposal, 0 and 4.
            afterRefusal = {FieldText(dialog, ImageRangeDialog::kMinimumId),
                            FieldText(dialog, ImageRangeDialog::kMaximumId)};
            // Not a number, then first above last: both refused the same way.
            Enter(dialog, ImageRangeDialog::kMinimumId, "two");
            dialog.GetPushText(1)->Click();
            Enter(dialog, ImageRangeDialog::kMinimumId, "3");
            Enter(dialog, ImageRangeDialog::kMaximumId, "2");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            Enter(dialog, ImageRangeDialog::kMinimumId, "1");
            // The blanks around the number must be tolerated: 3 is expected back in last.
            Enter(dialog, ImageRangeDialog::kMaximumId, " 3 ");
            dialog.GetToggleControl(ImageRangeDialog::kSummaryId)->SetChecked(true);
            dialog.GetPushText(1)->Click();
        },
    });
    int first = 0;
    int last = 4;
    bool summary = false;
    ASSERT_TRUE(ImageRangeDialog::Ask(nullptr, PathOf("/data/plate.dat"), first, last, summary));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(title, "Images range to extract");
    EXPECT_EQ(message, "Images from /data/plate.dat");
    EXPECT_FALSE(stepsShown);
    EXPECT_EQ(afterRefusal, (std::vector<std::string>{"0", "4"}));
    // One box for 5 exceeding the proposed last image 4, one for "two", and one for 3 lying above
    // 2.
    ASSERT_EQ(presenter.boxes.size(), 3u);
    for (const RecordingPresenter::Box& box : presenter.boxes)
    {
        EXPECT_EQ(box.title, "Invalid range");
        EXPECT_EQ(box.mainText, "Please enter a valid range.");
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_TRUE(summary);
}

TEST(ImageRangeDialogGuiTest, CancelLeavesTheProposal)
{
    ShownApplication shown;
    DialogSteps steps({
        [](QDialog& dialog)
        {
            Enter(dialog, ImageRangeDialog::kMinimumId, "2");
            // Button 2 cancels. The 2 typed just before must not reach first, which still has to
            // be 0 after Ask returns false.
            dialog.GetPushText(2)->Click();
        },
    });
    int first = 0;
    int last = 4;
    bool summary = true;
    EXPECT_FALSE(ImageRangeDialog::Ask(nullptr, PathOf("/data/plate.dat"), first, last, summary));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
}
