/*
 * Shows the restore dialog twice and checks its radio choices, label text and layout. RunModal
 * blocks until the dialog closes, so the steps given to DialogSteps act as the user: they copy
 * what they see into locals, click the OK button, and leave the checks for after the return. The
 * first run uses a long folder and makes no choice; the second uses an empty folder and picks the
 * original paths.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "project/RestoreDialog.h"
#include "ui/QPushText.h"
#include "ui/QRadioText.h"
#include "ui/QWindowPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

// RestoreDialog shown: no choice at first, then each choice as the user clicks it.
TEST(RestoreDialogGuiTest, StartsWithoutAChoiceAndRestoreMeansANewLocation)
{
    ShownApplication shown;
    // Each flag starts at the opposite of the value expected later, so a step that never ran fails
    // the test.
    struct Seen
    {
        bool newChecked = true;
        bool originalChecked = true;
        bool newLocation = false;
    } seen;
    bool afterOriginal = true;
    std::string caption;
    std::string originalText;
    std::string plainText;
    bool roomForTheFolder = false;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           auto& restore = dynamic_cast<RestoreDialog&>(dialog);
                           ShowPainted(dialog);
                           (void)SaveScreenshot(dialog, "RestoreDialog.png");
                           seen.newChecked = dialog.GetRadioText(1600)->IsChecked();
                           seen.originalChecked = dialog.GetRadioText(1601)->IsChecked();
                           seen.newLocation = restore.IsNewLocation();
                           NString label;
                           dialog.GetRadioText(1601)->GetText(label);
                           originalText = label.GetText();
                           const QRect ok = dialog.GetPushText(QDialog::OkId())->GetRect();
                           // Y grows downwards: the label must end above the button, and the
                           // button above the lower edge of the client area, however many lines
                           // the folder takes.
                           roomForTheFolder =
                               dialog.GetRadioText(1601)->GetRect().bottom < ok.top &&
                               ok.bottom < dialog.GetPeer()->GetClientSize().y;
                           QPushText* button = dialog.GetPushText(QDialog::OkId());
                           NString text;
                           button->GetText(text);
                           caption = text.GetText();
                           button->Click();
                       },
                       [&](QDialog& dialog)
                       {
                           auto& restore = dynamic_cast<RestoreDialog&>(dialog);
                           NString label;
                           dialog.GetRadioText(1601)->GetText(label);
                           plainText = label.GetText();
                           dialog.GetRadioText(1601)->Check(true);
                           afterOriginal = restore.IsNewLocation();
                           dialog.GetPushText(QDialog::OkId())->Click();
                       }});
    // The choice of the original paths names the folder it restores into, cut after a '/' on
    // lines of its own.
    const std::string folder = "/home/someone/Projects/A folder with a rather long name/P1";
    RestoreDialog first(NStr(folder.c_str()));
    EXPECT_TRUE(first.RunModal());
    const std::string question = "Restore project using the original file paths?";
    ASSERT_TRUE(originalText.starts_with(question + "\n")) << originalText;
    std::string named = originalText.substr(question.size());
    // Counts and removes the line breaks in one go: one follows the question, so more than one
    // means the path itself was cut. What remains must equal the folder exactly.
    EXPECT_GT(std::erase(named, '\n'), 1u) << originalText;
    EXPECT_EQ(named, folder);
    EXPECT_TRUE(roomForTheFolder);
    EXPECT_FALSE(seen.newChecked);
    EXPECT_FALSE(seen.originalChecked);
    // With neither button checked, the dialog already reports a new location.
    EXPECT_TRUE(seen.newLocation);
    EXPECT_EQ(caption, "Restore");
    RestoreDialog second(NStr(""));
    EXPECT_TRUE(second.RunModal());
    EXPECT_FALSE(afterOriginal);
    // An empty folder adds nothing, not even a line break, to the question.
    EXPECT_EQ(plainText, question);
    EXPECT_FALSE(steps.HadToCancel());
}
