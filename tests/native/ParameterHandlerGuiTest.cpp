/*
 * Checks the dialog that builds itself from a list of fields, and the single-value prompt
 * AskTextValue, by running them modally under scripted steps. A template offers numbered slots and
 * each field takes the slot of its own index: caption 1200, text 1300, slider 1400, slider
 * position 1500 and check box 1600, each plus that index. Values leave as strings in field order,
 * with texts trimmed. A validator can refuse single fields and so keep the dialog open, while a
 * cancelled run leaves the caller's output as it was.
 */
#include "ui/ParameterHandler.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NStringArray.h"
#include "resources/ResourceRegistry.h"
#include "ui/AskTextValue.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QSlider.h"
#include "ui/QStaticText.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;
using namespace ControlFlag;

// The tests open a template by this number through QWindowResource, so it has to be registered
// under the same one.
constexpr int kFourSlotsId = 7960;
constexpr int kMixedId = 7961;

// clang-format off
/// Four slots, each with a caption, a text field and a slider.
const DialogTemplate kFourSlots{
    kFourSlotsId, "Four", 8, "MS Sans Serif", 220, 110, DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1200, "Caption 0", 7, 7, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1300, "", 60, 5, 70, 14},
        {ScrollBar, 0, 0, 1400, "", 135, 7, 78, 10},
        {Static, 0, 0, 1201, "Caption 1", 7, 27, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1301, "", 60, 25, 70, 14},
        {ScrollBar, 0, 0, 1401, "", 135, 27, 78, 10},
        {Static, 0, 0, 1202, "Caption 2", 7, 47, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1302, "", 60, 45, 70, 14},
        {ScrollBar, 0, 0, 1402, "", 135, 47, 78, 10},
        {Static, 0, 0, 1203, "Caption 3", 7, 67, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1303, "", 60, 65, 70, 14},
        {ScrollBar, 0, 0, 1403, "", 135, 67, 78, 10},
        {Button, 1, kTabStop, 1, "OK", 109, 89, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel", 163, 89, 50, 14},
    }};

/// A message line, a text field, a slider with its position caption, a check box and a spare
/// slot.
const DialogTemplate kMixed{
    kMixedId, "Mixed", 8, "MS Sans Serif", 220, 110, DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1001, "", 7, 5, 206, 10},
        {Static, 0, 0, 1200, "", 7, 22, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1300, "", 60, 20, 153, 14},
        {Static, 0, 0, 1201, "", 7, 42, 50, 10},
        {ScrollBar, 0, kTabStop, 1401, "", 60, 42, 120, 10},
        {Static, 0, 0, 1501, "", 185, 42, 28, 10},
        {Button, 3, kTabStop, 1602, "", 7, 60, 150, 10},
        {Static, 0, 0, 1203, "Spare", 7, 75, 50, 10},
        {Edit, 0, kTabStop | kBorder, 1303, "", 60, 73, 153, 14},
        {Button, 1, kTabStop, 1, "OK", 109, 91, 50, 14},
        {Button, 0, kTabStop, 2, "Cancel", 163, 91, 50, 14},
    }};
// clang-format on

const bool s_registered = []
{
    // Runs during static initialization, before any test opens a dialog. The templates must stay
    // defined above this point, because objects in one source file are initialized in the order of
    // their definition.
    ResourceRegistry::AddDialog(&kFourSlots);
    ResourceRegistry::AddDialog(&kMixed);
    return true;
}();

// The second of the two value strings is the one the dialog starts with, and the last two numbers
// are the limits of a slider. Tests pass the length separately, so it has to follow any change to
// the array.
const ParameterHandler::Field kTwoTexts[] = {
    {"Slope", ParameterHandler::kText, "1", "1.5", 0, 0},
    {"Offset", ParameterHandler::kText, "0", "0", 0, 0},
};

// Field 1 starts at 15 although its slider ends at 10, to exercise the clamping. Field 2 uses
// check box 1602, which carries its own label, so the template has no caption 1202.
const ParameterHandler::Field kMixedFields[] = {
    {"Name", ParameterHandler::kText, "", "Sample 12", 0, 0},
    {"Smoothing", ParameterHandler::kSlider, "3", "15", 0, 10},
    {"Keep the background", ParameterHandler::kCheckBox, "0", "1", 0, 0},
};

std::vector<std::string> Strings(const NStringArray& values)
{
    std::vector<std::string> out;
    for (int i = 0; i < values.GetCount(); ++i)
        out.push_back(Text(*values[i]));
    return out;
}

class ParameterHandlerGuiTest : public ::testing::Test
{
protected:
    ShownApplication shown;
    RecordingPresenter presenter;
};

TEST_F(ParameterHandlerGuiTest, SpareSlotsAreHiddenUpToTheFirstMissingCaption)
{
    ParameterHandler dialog(QWindowResource(kFourSlotsId), nullptr, NStr("Line"), NString(),
                            kTwoTexts, 2, nullptr, nullptr);
    for (const int shown : {1200, 1201, 1300, 1301})
        EXPECT_TRUE(dialog.FindControl(shown)->IsVisible()) << shown;
    // Two fields fill slots 0 and 1, so the captions, texts and sliders of slots 2 and 3 have to
    // disappear.
    for (const int hidden : {1202, 1203, 1302, 1303, 1402, 1403})
        EXPECT_FALSE(dialog.FindControl(hidden)->IsVisible()) << hidden;
    EXPECT_EQ(dialog.GetDefaultButtonId(), 1);
    NString title;
    dialog.GetTitle(title);
    EXPECT_EQ(Text(title), "Line");
    NString caption;
    dialog.GetStaticText(1201)->GetText(caption);
    EXPECT_EQ(Text(caption), "Offset");
}

/// The validator refuses the second field on its first call only.
void RefuseOffsetOnce(const NStringArray& /*values*/, unsigned char* accepted, void* data)
{
    int& calls = *static_cast<int*>(data);
    // Only the refused entry is written; the others keep the accepted state they arrive with.
    // Index 1 is "Offset", so the array of fields needs at least two entries.
    if (calls++ == 0)
        accepted[1] = 0;
}

TEST_F(ParameterHandlerGuiTest, RefusedFieldKeepsTheDialogOpenWithItsTextSelected)
{
    int calls = 0;
    ParameterHandler dialog(QWindowResource(kFourSlotsId), nullptr, NStr("Line"), NString(),
                            kTwoTexts, 2, &RefuseOffsetOnce, &calls);
    bool stayedOpen = false;
    long from0 = -1, to0 = -1, caret0 = -1, from1 = -1, to1 = -1;
    DialogSteps steps({
        [&](QDialog&)
        {
            // The spaces are deliberate: the field holds six characters, two spaces, "2.5" and one
            // more space.
            TextOf(dialog, 1300)->SetValue("  2.5 ");
            TextOf(dialog, 1301)->SetValue("abc");
            // Return in a text field has to act as the default button, which starts the validation
            // that refuses field 1.
            PressKeyOn(TextOf(dialog, 1300), WXK_RETURN);
        },
        [&](QDialog&)
        {
            // Read in a second step, once the refusal has been handled; kRunning shows that the
            // key press did not end the dialog.
            stayedOpen = dialog.GetResult() == QDialog::kRunning;
            TextOf(dialog, 1300)->GetSelection(&from0, &to0);
            caret0 = TextOf(dialog, 1300)->GetInsertionPoint();
            TextOf(dialog, 1301)->GetSelection(&from1, &to1);
            dialog.GetPushText(1)->Click();
        },
    });
    NStringArray values;
    EXPECT_TRUE(dialog.RunAndGetValues(&values));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_TRUE(stayedOpen);
    // One call for the refused attempt and one for the accepted click on OK.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(from0, to0) << "no selection in the accepted field";
    // Position 6 is the end of the untrimmed text, so a refusal leaves what was typed alone;
    // trimming shows only in the returned values.
    EXPECT_EQ(caret0, 6) << "the caret at the end of the accepted field";
    EXPECT_EQ(from1, 0);
    EXPECT_EQ(to1, 3) << "the refused field's text selected";
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"2.5", "abc"})) << "texts are trimmed";
}

TEST_F(ParameterHandlerGuiTest, ValuesOfEveryKindAndTheirDialog)
{
    ParameterHandler dialog(QWindowResource(kMixedId), nullptr, NStr("Background"),
                            NStr("Settings of the background subtraction"), kMixedFields, 3,
                            nullptr, nullptr);
    EXPECT_EQ(dialog.GetSlider(1401)->GetPosition(), 10) << "clamped to the maximum";
    EXPECT_FALSE(dialog.FindControl(1203)->IsVisible());
    EXPECT_FALSE(dialog.FindControl(1303)->IsVisible());
    NStringArray values;
    dialog.GetValues(values);
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"Sample 12", "10", "1"}));

    // Cancel leaves the caller's array alone; the next run shows what was typed.
    bool screenshot = false;
    // One set of steps serves two runs of the same dialog: the first step cancels the first run,
    // the second accepts the next.
    DialogSteps steps({
        [&](QDialog&)
        {
            // Lets the event loop paint the dialog first, since a screenshot taken at once could
            // miss its contents.
            RunLoopFor(200ms); // painted
            screenshot = SaveScreenshot(dialog, "parameter-dialog.png");
            TextOf(dialog, 1300)->SetValue("  ");
            dialog.GetPushText(2)->Click();
        },
        [&](QDialog&) { dialog.GetPushText(1)->Click(); },
    });
    EXPECT_FALSE(dialog.RunAndGetValues(&values));
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"Sample 12", "10", "1"}));
    EXPECT_TRUE(dialog.RunAndGetValues(&values));
    // The two spaces typed before the cancel are still in the field and trim to an empty text,
    // which this dialog accepts. The slider and the check box keep their values.
    EXPECT_EQ(Strings(values), (std::vector<std::string>{"", "10", "1"}));
    EXPECT_TRUE(screenshot);
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(ParameterHandlerGuiTest, AskTextValueRepeatsUntilTheValueIsAValidName)
{
    // One attempt per step: blanks trim to nothing and are refused, "a/b" holds a forbidden
    // character, and " ab " passes once trimmed. Each refusal shows a message box, which the
    // presenter records, and the prompt goes on.
    DialogSteps steps({
        [](QDialog& dialog)
        {
            TextOf(dialog, 1300)->SetValue("   ");
            dialog.GetPushText(1)->Click();
        },
        [](QDialog& dialog)
        {
            TextOf(dialog, 1300)->SetValue("a/b");
            dialog.GetPushText(1)->Click();
        },
        [](QDialog& dialog)
        {
            TextOf(dialog, 1300)->SetValue(" ab ");
            dialog.GetPushText(1)->Click();
        },
    });
    NString out("unchanged");
    // The argument true asks for a valid name.
    EXPECT_TRUE(AskTextValue(NStr("New Category"), NStr("Name"), NStr("Category 1"), out, true,
                             nullptr));
    EXPECT_EQ(Text(out), "ab");
    // Two refusals give two boxes, in the order of the attempts. The dialog's title becomes the
    // box title, and the field's caption goes into the message about the empty value.
    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_EQ(presenter.boxes[0].title, "New Category");
    EXPECT_EQ(presenter.boxes[0].mainText, "The Name can not be empty.");
    EXPECT_EQ(presenter.boxes[1].mainText,
              " A filename cannot contain any of the following characters:\n\\/:*?\"<>|");
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(ParameterHandlerGuiTest, AskTextValueCancelledLeavesTheOutputAlone)
{
    NString caption;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           dialog.GetStaticText(1200)->GetText(caption);
                           dialog.GetPushText(2)->Click();
                       }});
    NString out("unchanged");
    EXPECT_FALSE(AskTextValue(NStr("Rename"), NStr("ID"), NStr("7"), out, false, nullptr));
    EXPECT_EQ(Text(out), "unchanged");
    // AskTextValue adds the colon to the caption it is given.
    EXPECT_EQ(Text(caption), "ID:");
    EXPECT_TRUE(presenter.boxes.empty());
}
} // namespace
