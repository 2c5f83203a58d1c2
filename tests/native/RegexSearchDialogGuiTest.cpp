/*
 * Drives the modal search dialog through scripted steps and checks its history, its remembered
 * check box and its handling of bad expressions. Setup does not return until its dialog closes, so
 * the steps are prepared first and act while it is open. A script can span several Setup calls,
 * each continuing where the last one stopped. History and check box state outlive a single dialog,
 * so the fixture resets them around each test.
 */
#include "ui/RegexSearchDialog.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "base/NStringArray.h"
#include "base/RegexSearchField.h"
#include "native/XEditedList.h"
#include "ui/NDialogComboSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QToggleControl.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

namespace
{
wxTextCtrl* EditLine(QDialog& dialog)
{
    // The text is set in the native edit line of the combo box. The casts rely on the combo's peer
    // being an XEditedList.
    return static_cast<XEditedList*>(
               dialog.GetPopUpList(NDialogComboSelector::kComboId)->GetPeer())
        ->GetEdit();
}

/// A step that types text, sets the check box and presses OK.
DialogSteps::Step Confirm(const std::string& text, bool regex)
{
    // Captures by value, because the step runs later, when the arguments given to Confirm are
    // gone.
    return [text, regex](QDialog& dialog)
    {
        EditLine(dialog)->SetValue(text);
        dialog.GetToggleControl(RegexSearchDialog::kRegexCheckId)->SetChecked(regex);
        dialog.GetPushText(1)->Click();
    };
}

// Copies the history in its own order, newest entry first, into strings that can be compared at
// once.
std::vector<std::string> History()
{
    std::vector<std::string> out;
    const NStringArray& history = RegexSearchDialog::GetHistory();
    for (int i = 0; i < history.GetCount(); ++i)
        out.push_back(Text(*history[i]));
    return out;
}

class RegexSearchDialogGuiTest : public ::testing::Test
{
protected:
    // Resetting before and after keeps entries of other tests out of this one and leaves none
    // behind.
    RegexSearchDialogGuiTest() { RegexSearchDialog::Reset(); }
    ~RegexSearchDialogGuiTest() override { RegexSearchDialog::Reset(); }

    ShownApplication shown;
    RecordingPresenter presenter;
};

TEST_F(RegexSearchDialogGuiTest, HistoryKeepsTheTenNewestWithoutCaseDuplicates)
{
    std::vector<DialogSteps::Step> steps;
    for (int i = 0; i < 11; ++i)
        steps.push_back(Confirm("label " + std::to_string(i), false));
    RegexSearchField field;
    {
        // The block ends this script before the next one is created below.
        DialogSteps script(steps);
        for (int i = 0; i < 11; ++i)
            ASSERT_TRUE(RegexSearchDialog::Setup(field, NStr("Select Labels")));
    }
    // Eleven entries were confirmed and ten are kept, so the oldest, "label 0", has dropped out.
    EXPECT_EQ(History(), (std::vector<std::string>{"label 10", "label 9", "label 8", "label 7",
                                                   "label 6", "label 5", "label 4", "label 3",
                                                   "label 2", "label 1"}));

    std::string preselected;
    DialogSteps again({[&](QDialog& dialog)
                       {
                           // Read before Confirm replaces the text.
                           preselected = EditLine(dialog)->GetValue().utf8_string();
                           Confirm("LABEL 4", true)(dialog);
                       }});
    ASSERT_TRUE(RegexSearchDialog::Setup(field, NStr("Select Labels")));
    EXPECT_EQ(preselected, "label 10") << "the most recent entry is preselected";
    // "LABEL 4" matches "label 4" when case is ignored, so it replaces that entry, moves to the
    // front with its new spelling, and the list stays at ten without losing "label 1".
    EXPECT_EQ(History(), (std::vector<std::string>{"LABEL 4", "label 10", "label 9", "label 8",
                                                   "label 7", "label 6", "label 5", "label 3",
                                                   "label 2", "label 1"}));
    EXPECT_EQ(Text(field.GetText()), "LABEL 4");
    EXPECT_TRUE(field.IsRegex());
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(RegexSearchDialogGuiTest, EmptyOrInvalidExpressionKeepsTheDialogOpen)
{
    bool checkedAtStart = false;
    bool openAfterEmpty = false;
    bool openAfterInvalid = false;
    // The first step closes the first dialog. The other three all run in the second one, since the
    // empty and the invalid text leave it open and only the last step cancels it.
    DialogSteps steps({
        Confirm("pep.*", true),
        [&](QDialog& dialog)
        {
            checkedAtStart =
                dialog.GetToggleControl(RegexSearchDialog::kRegexCheckId)->IsChecked();
            Confirm("", true)(dialog);
        },
        [&](QDialog& dialog)
        {
            // The result of the previous step's OK is read here, one step later; kRunning means
            // that the dialog has not ended.
            openAfterEmpty = dialog.GetResult() == QDialog::kRunning;
            Confirm("pep(", true)(dialog);
        },
        [&](QDialog& dialog)
        {
            openAfterInvalid = dialog.GetResult() == QDialog::kRunning;
            dialog.GetPushText(2)->Click();
        },
    });
    RegexSearchField field;
    ASSERT_TRUE(RegexSearchDialog::Setup(field, NStr("Select Labels")));
    EXPECT_FALSE(RegexSearchDialog::Setup(field, NStr("Select Labels")));
    EXPECT_TRUE(checkedAtStart) << "the check box remembers its last state";
    EXPECT_TRUE(openAfterEmpty);
    EXPECT_TRUE(openAfterInvalid);
    EXPECT_EQ(Text(field.GetText()), "pep.*") << "cancel leaves the field";
    // One box for the empty text and one for the unclosed bracket; cancelling adds none. The
    // assertion also guards the indexes used below.
    ASSERT_EQ(presenter.boxes.size(), 2u);
    for (const auto& box : presenter.boxes)
    {
        EXPECT_EQ(box.title, "Regular Expression");
        EXPECT_EQ(box.mainText, "Invalid regular expression");
    }
    EXPECT_EQ(presenter.boxes[0].content, "The regular expression is empty.");
    EXPECT_EQ(presenter.boxes[1].content, "Syntax error.");
    // Rejected expressions do not enter the history.
    EXPECT_EQ(History(), (std::vector<std::string>{"pep.*"}));
    EXPECT_FALSE(steps.HadToCancel());
}
} // namespace
