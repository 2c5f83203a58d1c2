/*
 * Runs ChooseNameDialog with typed names and checks the name and index it returns. The steps are
 * queued before each call and type into the combo's native edit field, then click OK.
 */
#include "workspace/WorkspaceDialogs.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "native/XEditedList.h"
#include "ui/NDialogComboSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <string>

namespace
{
// Both casts are unchecked, so this works only for a dialog that is an NDialogComboSelector whose
// combo has an XEditedList as its peer.
XEditedList& NativeList(QDialog& dialog)
{
    return *static_cast<XEditedList*>(
        static_cast<NDialogComboSelector&>(dialog).GetCombo()->GetPeer());
}
} // namespace

// A blank name gets the chooser's warning and the dialog again; a listed name in another letter
// case is a new name (index -1), its own spelling is found.
TEST(ChooseNameGui, RefusesABlankNameAndComparesWithCase)
{
    ShownApplication shown;
    RecordingPresenter presenter;
    NStringArray names;
    for (const char* name : {"ClassB", "ClassA"})
        (void)names.Add(NStr(name));
    const auto type = [](const char* text)
    {
        return [text](QDialog& running)
        {
            NativeList(running).GetEdit()->SetValue(text);
            running.GetPushText(1)->Click();
        };
    };
    {
        // Two steps, because the refused blank brings the dialog up a second time.
        DialogSteps steps({type("  "), type("classb")});
        NString name;
        // Starts at 0, so the -1 expected below has to come from the call.
        int index = 0;
        EXPECT_TRUE(
            ChooseNameDialog(names, NStr("Add MS-Runs in Class"), NStr("Class:"), name, index));
        EXPECT_EQ(std::string(name.GetText()), "classb");
        EXPECT_EQ(index, -1);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].title, "Add MS-Runs in Class");
        EXPECT_EQ(presenter.boxes[0].mainText, "Enter a valid name");
        EXPECT_EQ(presenter.boxes[0].content, "Name cannot be empty.");
    }
    {
        DialogSteps steps({type("ClassA")});
        NString name;
        int index = -1;
        EXPECT_TRUE(ChooseNameDialog(names, NStr("T"), NStr("Class:"), name, index));
        // ClassA was added second: the index follows the order of the array, since sorted names
        // would give 0.
        EXPECT_EQ(index, 1);
    }
}
