/*
 * Plays a user inside a modal dialog: DialogSteps holds two callbacks that act on the open dialog
 * while the test itself waits in RunIdDialog. The callbacks type, click and record what they see
 * in locals, and the checks follow once the dialog has closed. The steps and the
 * RecordingPresenter therefore have to exist before RunIdDialog is called.
 */
#include "app/IdDialog.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "ui/QPushText.h"
#include "ui/QTextControl.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>

namespace
{
std::string LabelOf(QBaseWindow& window, int identifier)
{
    NString text;
    // Without such a control the text stays empty, so the caller's comparison fails instead of the
    // lookup crashing.
    if (QTextControl* control = window.GetTextControl(identifier))
        control->GetText(text);
    return Text(text);
}
} // namespace

// The identifier dialog on its template: the message and "ID :", a refused text keeps it open
// after the error box, a number closes it with its text.
TEST(IdDialogGuiTest, RefusesUntilANumberIsEntered)
{
    ShownApplication shown;
    RecordingPresenter boxes;
    std::string message;
    std::string label;
    bool stayedOpen = false;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            message = LabelOf(dialog, 1001);
            label = LabelOf(dialog, 1200);
            TextOf(dialog, 1300)->SetValue("abc");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            stayedOpen = dialog.GetResult() == QDialog::kRunning;
            TextOf(dialog, 1300)->SetValue("42");
            dialog.GetPushText(1)->Click();
        },
    });
    IdDialogPresenter presenter;
    NString text;
    EXPECT_TRUE(presenter.RunIdDialog(NStr("Select Peaks by Id"), NStr("Enter the peak identifier."),
                                      &IdParam::ValidateId, text));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(message, "Enter the peak identifier.");
    EXPECT_EQ(label, "ID :");
    EXPECT_TRUE(stayedOpen);
    // Exactly one box: "abc" raised it, and "42" went through without another.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].mainText, "Invalide number");
    EXPECT_EQ(Text(text), "42");
}
