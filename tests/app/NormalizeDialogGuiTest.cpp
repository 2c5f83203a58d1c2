// "Peaks Normalization" on its template and the slope and offset prompt: the values shown,
// the values refused and the settings taken on OK.
#include "statistics/NormalizeDialog.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "msrun/NormalizationParameter.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
// Reads the field through the dialog's own lookup, so the identifier must belong to an edit field
// of that dialog; the pointer is used without a check.
std::string Field(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetEditField(identifier)->GetText(text);
    return Text(text);
}

void Enter(QDialog& dialog, int identifier, const char* text)
{
    dialog.GetEditField(identifier)->SetText(NStr(text));
}
} // namespace

// One Ask() call covers all three steps. An OK with a bad value shows a box and leaves the dialog
// open, so the next step corrects that same dialog; only the third OK lets Ask() return true.
TEST(NormalizeDialogGuiTest, RefusesAPercentOutside0To99AndAStepOf0ThenTakesTheValues)
{
    ShownApplication shown;
    RecordingPresenter boxes;
    NormalizationParameter settings(2);
    std::vector<std::string> initial;
    bool percentActive = true;
    bool percentActiveAfterToggle = false;
    bool shot = false;
    std::string value;
    // The steps must exist before Ask(), which does not return until the dialog closes. They
    // capture the locals by reference, and the checks after Ask() read what they stored.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString title;
            dialog.GetTitle(title);
            NString item;
            dialog.GetPopUpList(NormalizeDialog::kValueId)->GetItemText(0, item);
            value = Text(item);
            initial = {Text(title), Field(dialog, NormalizeDialog::kPercentId),
                       Field(dialog, NormalizeDialog::kScaleId),
                       Field(dialog, NormalizeDialog::kStepId)};
            percentActive = dialog.GetEditField(NormalizeDialog::kPercentId)->IsActive();
            RunLoopFor(std::chrono::milliseconds(150));
            shot = SaveScreenshot(dialog, "PeaksNormalization.png");
            QToggleControl* filter = dialog.GetToggleControl(NormalizeDialog::kFilterId);
            // The toggle is set first and its action announced afterwards, so that the dialog
            // reacts to the new state. The percentage field's activity is read only after both.
            filter->SetChecked(true);
            filter->NotifyAction(false);
            percentActiveAfterToggle = dialog.GetEditField(NormalizeDialog::kPercentId)->IsActive();
            // 100 is the first whole number past the upper limit of 99.
            Enter(dialog, NormalizeDialog::kPercentId, "100");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            // A valid percentage leaves the step of 0 as the value to refuse, so the second box
            // must be about the step.
            Enter(dialog, NormalizeDialog::kPercentId, "25");
            Enter(dialog, NormalizeDialog::kStepId, "0");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            // The percentage is not typed again: the 25 from the step before has to outlast the
            // refused OK.
            Enter(dialog, NormalizeDialog::kStepId, "0.05");
            Enter(dialog, NormalizeDialog::kScaleId, "1.5");
            dialog.GetToggleControl(NormalizeDialog::kSaturatedId)->SetChecked(true);
            dialog.GetPushText(1)->Click();
        },
    });
    NormalizeDialog dialog(settings);
    ASSERT_TRUE(dialog.Ask());
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_TRUE(shot);
    EXPECT_EQ(value, "Intensity");
    // No value has been typed when these are read, so they come from the settings as constructed:
    // 10 percent, scale 1 and step 0.02.
    EXPECT_EQ(initial, (std::vector<std::string>{"Peaks Normalization", "10", "1", "0.02"}));
    EXPECT_FALSE(percentActive) << "the percentage follows its toggle";
    EXPECT_TRUE(percentActiveAfterToggle);
    // Two refusals give two boxes, in the order of the steps. The size is asserted because the
    // next lines index the list.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].content, "The percentage must be a whole number from 0 to 99.");
    EXPECT_EQ(boxes.boxes[1].content, "The histogram step must be a number greater than 0.");
    EXPECT_TRUE(settings.filterOutSmallestValue);
    EXPECT_EQ(settings.filterOutSmallestValuePercent, 25);
    EXPECT_TRUE(settings.filterOutSaturedValue);
    EXPECT_DOUBLE_EQ(settings.standardDeviationScale, 1.5);
    EXPECT_DOUBLE_EQ(settings.histogramStep, 0.05);
    // The type given to the constructor passes through OK unchanged, as no step touches the value
    // list.
    EXPECT_EQ(settings.type, 2);
}

TEST(NormalizeDialogGuiTest, SlopeAndOffsetPromptShowsTheCurrentTransform)
{
    ShownApplication shown;
    std::vector<std::string> shownValues;
    bool shot = false;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // 1300 holds the slope and 1301 the offset.
            shownValues = {Field(dialog, 1300), Field(dialog, 1301)};
            shot = SaveScreenshot(dialog, "EditNormalization.png");
            Enter(dialog, 1300, "2.5");
            Enter(dialog, 1301, "-0.125");
            dialog.GetPushText(1)->Click();
        },
    });
    // More digits than the prompt shows: 1.23456789 appears as 1.23457, six significant digits,
    // and an offset of 0 as a plain "0". Both variables are also where the prompt puts its
    // answers.
    float slope = 1.23456789f;
    float offset = 0.0f;
    ASSERT_TRUE(NormalizationPrompts::Get().AskSlopeOffset(
        NStr("Edit Normalization"), NStr("Set Normalisation Slope and Offset\na - b"), slope,
        offset));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_TRUE(shot);
    EXPECT_EQ(shownValues, (std::vector<std::string>{"1.23457", "0"}));
    EXPECT_FLOAT_EQ(slope, 2.5f);
    EXPECT_FLOAT_EQ(offset, -0.125f);
}
