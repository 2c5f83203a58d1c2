/*
 * Drives the program's own bookmark dialogs, with their real controls, through one test. For each
 * dialog a DialogSteps object is created first, since the call that opens the dialog returns only
 * once it is closed; its step then works on the running dialog and presses a button. Push button 1
 * accepts and 2 cancels, and the checks after the call look at the values that came back.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "annotation/SheetBookmarks.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "native/XEditedList.h"
#include "ui/NDialogComboSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

// The program's dialogs of the bookmark commands: the name starts as the proposed text with the
// names offered, the load choice starts on the first row, the delete choice takes several.
TEST(BookmarkDialogsGuiTest, TheProgramsDialogsProposeTheNameAndStartOnTheFirstRow)
{
    ShownApplication shown;
    NStringArray names;
    (void)names.Add(NStr("Start"));
    (void)names.Add(NStr("Second"));
    BookmarkDialogs& dialogs = BookmarkDialogs::Get();

    std::string title;
    std::string proposed;
    int offered = 0;
    // Starts empty, so the name found at the end must have come from the dialog.
    NString name;
    {
        DialogSteps steps({[&](QDialog& running)
                           {
                               NString text;
                               running.GetTitle(text);
                               title = text.GetText();
                               // The cast is unchecked: the step relies on AskName running an
                               // NDialogComboSelector whose combo has an XEditedList as its peer.
                               // Reading the native edit field shows the text the user sees.
                               auto& combo = static_cast<NDialogComboSelector&>(running);
                               auto& list = *static_cast<XEditedList*>(combo.GetCombo()->GetPeer());
                               proposed = list.GetEdit()->GetValue().utf8_string();
                               offered = combo.GetCombo()->GetCount();
                               running.GetPushText(1)->Click();
                           }});
        ASSERT_TRUE(dialogs.AskName(NStr("Create Bookmark"), NStr("Enter the Bookmark name."),
                                    names, NStr("Bookmark 3"), name));
    }
    EXPECT_EQ(title, "Create Bookmark");
    EXPECT_EQ(proposed, "Bookmark 3");
    EXPECT_EQ(offered, 2);
    EXPECT_STREQ(name.GetText(), "Bookmark 3");

    // Not a valid row, so the 0 below shows that the dialog wrote the row it had selected at the
    // start.
    int row = -1;
    {
        DialogSteps steps({[](QDialog& running) { running.GetPushText(1)->Click(); }});
        ASSERT_TRUE(dialogs.ChooseOne(NStr("Load Bookmark"),
                                      NStr("Please select a bookmark to load."), names, row));
    }
    EXPECT_EQ(row, 0);

    std::vector<int> rows;
    {
        DialogSteps steps({[](QDialog& running)
                           {
                               auto& selector = static_cast<NDialogSelector&>(running);
                               // Both rows have to stay selected; a list for a single choice would
                               // keep just one of them.
                               selector.SetRowSelected(0, true);
                               selector.SetRowSelected(1, true);
                               running.GetPushText(1)->Click();
                           }});
        ASSERT_TRUE(dialogs.ChooseSeveral(NStr("Delete Bookmark"),
                                          NStr("Please select bookmarks to delete"), names, rows));
    }
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    {
        // Button 2 must make the call return false, which tells the command to do nothing.
        DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
        EXPECT_FALSE(dialogs.ChooseOne(NStr("Load Bookmark"),
                                       NStr("Please select a bookmark to load."), names, row));
    }
}
