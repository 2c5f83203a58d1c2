#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "project/RestoreDialog.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"

#include <gtest/gtest.h>

#include <chrono>

// RestoreDialog shown: no choice at first, then each choice as the user clicks it.
TEST(RestoreDialogGuiTest, StartsWithoutAChoiceAndRestoreMeansANewLocation)
{
    ShownApplication shown;
    struct Seen
    {
        bool newChecked = true;
        bool originalChecked = true;
        bool newLocation = false;
    } seen;
    bool afterOriginal = true;
    std::string caption;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           auto& restore = dynamic_cast<RestoreDialog&>(dialog);
                           RunLoopFor(std::chrono::milliseconds(300));
                           (void)SaveScreenshot(dialog, "RestoreDialog.png");
                           seen.newChecked = dialog.GetRadioText(1600)->IsChecked();
                           seen.originalChecked = dialog.GetRadioText(1601)->IsChecked();
                           seen.newLocation = restore.IsNewLocation();
                           QPushText* button = dialog.GetPushText(QDialog::OkId());
                           NString text;
                           button->GetText(text);
                           caption = text.GetText();
                           button->Click();
                       },
                       [&](QDialog& dialog)
                       {
                           auto& restore = dynamic_cast<RestoreDialog&>(dialog);
                           dialog.GetRadioText(1601)->Check(true);
                           afterOriginal = restore.IsNewLocation();
                           dialog.GetPushText(QDialog::OkId())->Click();
                       }});
    RestoreDialog first;
    EXPECT_TRUE(first.RunModal());
    EXPECT_FALSE(seen.newChecked);
    EXPECT_FALSE(seen.originalChecked);
    EXPECT_TRUE(seen.newLocation);
    EXPECT_EQ(caption, "Restore");
    RestoreDialog second;
    EXPECT_TRUE(second.RunModal());
    EXPECT_FALSE(afterOriginal);
    EXPECT_FALSE(steps.HadToCancel());
}
