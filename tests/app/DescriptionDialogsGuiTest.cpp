/*
 * Checks the two functions that ask for description names: one offers the descriptions found in a
 * set of runs for deletion, the other takes a typed or listed category name. DialogSteps answers
 * each dialog from inside while the function under test is running, and the results are compared
 * once it returns. The name chosen last is kept in RememberedDescriptionCategory(), which outlives
 * a single test, so the fixture empties it before and after each one.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "MessageRecorder.h"
#include "annotation/DescriptionDialogs.h"
#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "native/XEditedList.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/GelCategoryData.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "ui/NDialogComboSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Copies the names into standard strings, which the test macros can compare and print as a whole.
std::vector<std::string> Texts(const NStringArray& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.GetCount(); ++i)
        out.emplace_back(names[i]->GetText());
    return out;
}

class DescriptionDialogsGuiTest : public ::testing::Test
{
protected:
    DescriptionDialogsGuiTest() { RememberedDescriptionCategory() = NString(); }
    ~DescriptionDialogsGuiTest() override
    {
        for (Ptr<Gel>& gel : runs)
            gel.Release();
        RememberedDescriptionCategory() = NString();
    }

    // The static counter goes on across the tests of a process, so no two runs share a path:
    // without TMPDIR the first is /tmp/spx-descriptions-1.ims.
    Gel* NewRun()
    {
        static int counter = 0;
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") +
                                 "/spx-descriptions-" + std::to_string(++counter) + ".ims";
        // The empty entry comes first because CreateGelForNewFile fills the Ptr it is given.
        runs.emplace_back();
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), runs.back());
        return runs.back().Get();
    }

    ShownApplication shown;
    MessageRecorder boxes;
    // Holds the runs while the tests work with the plain pointers from NewRun.
    std::vector<Ptr<Gel>> runs;
};
} // namespace

// Runs without descriptions get the information box and no dialog; otherwise the names of the
// runs' descriptions, each once and in natural order, and the rows chosen come back.
TEST_F(DescriptionDialogsGuiTest, DeletionOffersTheRunsDescriptions)
{
    NDynamicArray<Gel*> gels;
    (void)gels.Add(NewRun());
    (void)gels.Add(NewRun());
    // Starts with an entry so that the count of 0 below shows the list being emptied even when no
    // dialog opens.
    NStringArray names;
    (void)names.Add(NStr("stale"));
    {
        DialogSteps steps({});
        EXPECT_FALSE(ChooseDescriptionsToDelete(NStr("Delete Description"), gels, names));
        EXPECT_EQ(steps.GetDone(), 0u);
    }
    EXPECT_EQ(names.GetCount(), 0);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Information);
    EXPECT_EQ(boxes.Messages()[0].title, "Delete Description");
    EXPECT_EQ(boxes.Messages()[0].text, "The selected MS-Runs have no description.");

    gels[0]->GetProperties().SetValue(NStr("Lot10"), NStr("a"));
    gels[0]->GetProperties().SetValue(NStr("Comment"), NStr("b"));
    // Differs from the first run's "Comment" only in case, so the four values make three rows.
    gels[1]->GetProperties().SetValue(NStr("comment"), NStr("c"));
    gels[1]->GetProperties().SetValue(NStr("Lot2"), NStr("d"));
    std::vector<int> rows;
    DialogSteps steps({[&](QDialog& running)
                       {
                           auto& dialog = static_cast<NDialogSelector&>(running);
                           rows.push_back(dialog.GetRowCount());
                           // Natural order compares the digits as numbers: Lot2 stands before
                           // Lot10, while a plain character order would put Lot10 first.
                           for (const char* name : {"Comment", "Lot2", "Lot10"})
                               rows.push_back(dialog.FindRow(NStr(name)));
                           dialog.SetRowSelected(1, true);
                           dialog.SetRowSelected(2, true);
                           running.GetPushText(1)->Click();
                       }});
    ASSERT_TRUE(ChooseDescriptionsToDelete(NStr("Delete Description"), gels, names));
    // Three rows, then the places of Comment (0), Lot2 (1) and Lot10 (2); rows 1 and 2 were
    // selected, so the names come back as Lot2 and Lot10.
    EXPECT_EQ(rows, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(Texts(names), (std::vector<std::string>{"Lot2", "Lot10"}));
}

// The typed name comes back without its blanks and is remembered; a cancel keeps it.
TEST_F(DescriptionDialogsGuiTest, AChosenNameIsTrimmedAndRemembered)
{
    // Makes a step that types text and presses OK. The inner lambda copies the pointer, as it runs
    // after this call has returned.
    const auto type = [](const char* text)
    {
        return [text](QDialog& running)
        {
            auto& list = *static_cast<XEditedList*>(
                static_cast<NDialogComboSelector&>(running).GetCombo()->GetPeer());
            // Replaces the whole content of the edit field, including a name that was preselected
            // there.
            list.GetEdit()->SetValue(text);
            running.GetPushText(1)->Click();
        };
    };
    NString name;
    {
        DialogSteps steps({type("  Lot 7  ")});
        ASSERT_TRUE(ChooseDescriptionCategory(name));
    }
    // Only the outer blanks go; the one inside the name stays.
    EXPECT_STREQ(name.GetText(), "Lot 7");
    EXPECT_STREQ(RememberedDescriptionCategory().GetText(), "Lot 7");
    {
        DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
        EXPECT_FALSE(ChooseDescriptionCategory(name));
    }
    EXPECT_STREQ(RememberedDescriptionCategory().GetText(), "Lot 7");
}

// The name chosen last is preselected when the list holds it, compared ignoring case; a name
// that is not in the list, or only its prefix, preselects nothing. Confirming the preselected
// row gives the list's spelling.
TEST_F(DescriptionDialogsGuiTest, TheRememberedNameIsPreselectedWhenListed)
{
    const ApplicationPreferences application;
    NUserPreferences preferences(application);
    // Clears the list first so that the row numbers are known: Instrument 0, Lot 7 1, Sample 2.
    preferences.gelCategories.DeleteAll();
    for (const char* name : {"Instrument", "Lot 7", "Sample"})
        ASSERT_TRUE(preferences.gelCategories.Add(std::make_unique<GelCategoryData>(NStr(name))));
    NUserPreferences* previous = Sheet::GetUserPreferences();
    Sheet::SetUserPreferences(&preferences);
    struct Case
    {
        const char* remembered;
        int selected;
    };
    // "lot 7" matches row 1 and "SAMPLE" row 2 whatever their case. "Lot" is shorter than the
    // listed "Lot 7" and "Lot 77" longer, so neither matches and the selection is -1.
    const Case cases[] = {{"", -1}, {"lot 7", 1}, {"SAMPLE", 2}, {"Lot", -1}, {"Lot 77", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.remembered);
        RememberedDescriptionCategory() = NStr(c.remembered);
        // -2 is neither a row nor the -1 for no selection, so a step that did not run cannot pass
        // for an empty selection.
        int selected = -2;
        DialogSteps steps({[&](QDialog& running)
                           {
                               selected = static_cast<NDialogComboSelector&>(running)
                                              .GetCombo()
                                              ->GetSelection();
                               // Cancels, so that the dialog is only looked at and the remembered
                               // name is not replaced.
                               running.GetPushText(2)->Click();
                           }});
        NString name;
        EXPECT_FALSE(ChooseDescriptionCategory(name));
        EXPECT_EQ(selected, c.selected);
        // Still in the spelling set above: preselecting "Lot 7" for "lot 7" does not rewrite the
        // remembered name.
        EXPECT_STREQ(RememberedDescriptionCategory().GetText(), c.remembered);
    }
    // Only the case differs from row 0. OK is pressed without touching the list, so the
    // "Instrument" that comes back is the row's text and not the remembered one.
    RememberedDescriptionCategory() = NStr("instrument");
    NString name;
    {
        DialogSteps steps({[](QDialog& running) { running.GetPushText(1)->Click(); }});
        ASSERT_TRUE(ChooseDescriptionCategory(name));
    }
    EXPECT_STREQ(name.GetText(), "Instrument");
    EXPECT_STREQ(RememberedDescriptionCategory().GetText(), "Instrument");
    // preferences is a local object, so the earlier pointer has to be back before the test ends.
    Sheet::SetUserPreferences(previous);
}
