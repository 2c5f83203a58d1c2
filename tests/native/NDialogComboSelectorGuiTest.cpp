/*
 * Drives the combo selector dialog through its modal run and checks the text it hands back. A test
 * builds the dialog, then a DialogSteps object with the actions to take, and only then calls
 * RunAndGetText, because that call does not return until the dialog has ended. The actions work on
 * the native edit field and list, while message boxes land in the presenter, which answers them at
 * once. HadToCancel is checked at the end of the accepting runs to show that the steps ended the
 * dialog themselves.
 */
#include "ui/NDialogComboSelector.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "base/NStringArray.h"
#include "native/XEditedList.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <wx/listbox.h>

#include <string>
#include <vector>

namespace
{
// The cast is unchecked: it holds only while the combo's peer is an XEditedList.
XEditedList& NativeList(const NDialogComboSelector& dialog)
{
    return *static_cast<XEditedList*>(dialog.GetCombo()->GetPeer());
}

class NDialogComboSelectorGuiTest : public ::testing::Test
{
protected:
    // Neither sorted nor in one case: a plain byte order would give Blank, Treated, control, so
    // the sorting test can tell it from an order that ignores case.
    NDialogComboSelectorGuiTest()
    {
        for (const char* item : {"Treated", "control", "Blank"})
            (void)items.Add(NStr(item));
    }

    // Declared first, so that the application and its frame exist before the presenter and the
    // items and are destroyed after them.
    ShownApplication shown;
    RecordingPresenter presenter;
    NStringArray items;
};

TEST_F(NDialogComboSelectorGuiTest, BlankTextIsRefusedAndALeadingBlankKept)
{
    NDialogComboSelector dialog(NStr("Category"), NStr("Choose or type a category"), items,
                                QWindowResource(NDialogComboSelector::kResourceId));
    DialogSteps steps({
        [&](QDialog& running)
        {
            // Three blanks are refused with a box and the dialog stays open, which lets the second
            // step run in the same modal run.
            NativeList(dialog).GetEdit()->SetValue("   ");
            running.GetPushText(1)->Click();
        },
        [&](QDialog& running)
        {
            NativeList(dialog).GetEdit()->SetValue(" a");
            running.GetPushText(1)->Click();
        },
    });
    NString out;
    EXPECT_TRUE(dialog.RunAndGetText(out));
    EXPECT_EQ(Text(out), " a");
    // Exactly one box: the text " a" raised none.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Category");
    EXPECT_EQ(presenter.boxes[0].mainText, "Invalid entry");
    EXPECT_EQ(presenter.boxes[0].content, "The field can not be empty.");
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDialogComboSelectorGuiTest, ListIsSortedAndADoubleClickAccepts)
{
    NDialogComboSelector dialog(NStr("Category"), NString(), items,
                                QWindowResource(NDialogComboSelector::kResourceId));
    QPopUpList& combo = *dialog.GetCombo();
    std::vector<std::string> shown;
    for (int i = 0; i < combo.GetCount(); ++i)
    {
        NString text;
        combo.GetItemText(i, text);
        shown.push_back(Text(text));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Blank", "control", "Treated"}))
        << "sorted ignoring case";
    // Three items take the indices 0 to 2.
    dialog.SelectIndex(7); // outside: nothing
    EXPECT_EQ(combo.GetSelection(), -1);

    DialogSteps steps({[&](QDialog&)
                       {
                           wxListBox* list = NativeList(dialog).GetList();
                           // Setting the selection from code sends no event, so the double click
                           // is built by hand. Index 2 of the sorted list is "Treated".
                           list->SetSelection(2);
                           wxCommandEvent click(wxEVT_LISTBOX_DCLICK, list->GetId());
                           click.SetEventObject(list);
                           click.SetInt(2);
                           (void)list->ProcessWindowEvent(click);
                       }});
    NString out;
    EXPECT_TRUE(dialog.RunAndGetText(out));
    EXPECT_EQ(Text(out), "Treated");
    EXPECT_FALSE(combo.WasDoubleClicked()) << "the flag is cleared";
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDialogComboSelectorGuiTest, CancelEmptiesTheText)
{
    NDialogComboSelector dialog(NStr("Category"), NString(), items,
                                QWindowResource(NDialogComboSelector::kResourceId));
    dialog.SetText(NStr("typed"));
    DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
    // Filled beforehand, so that an empty text afterwards shows that the cancelled run cleared it.
    NString out("before");
    EXPECT_FALSE(dialog.RunAndGetText(out));
    EXPECT_TRUE(out.IsEmpty());
}
} // namespace
