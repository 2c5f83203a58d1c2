/*
 * Checks the table selector dialog, both by direct calls on its rows and through modal runs that a
 * DialogSteps object acts in. The rows come from one list of texts, giving a single column, or
 * from an array of lists, giving a column for each text. SelectOne, SelectMany and SelectManyTexts
 * run the dialog and tell by their result whether there is an answer, so the steps must be set up
 * before them. Out parameters are often filled with a stale value first, to show that the call
 * replaces it.
 */
#include "ui/NDialogSelector.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NStringArray.h"
#include "native/XTableControl.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// The caller owns the list. One passed as a temporary lives only until the end of that
// declaration, so a test that needs the texts longer keeps the pointer in a variable.
std::unique_ptr<NStringArray> Texts(const std::vector<std::string>& texts)
{
    auto out = std::make_unique<NStringArray>();
    for (const std::string& text : texts)
        (void)out->Add(NStr(text.c_str()));
    return out;
}

// Unchecked cast: the table's peer must be an XTableControl.
XTableControl& NativeTable(const NDialogSelector& dialog)
{
    return *static_cast<XTableControl*>(dialog.GetTable()->GetTablePeer());
}

class NDialogSelectorGuiTest : public ::testing::Test
{
protected:
    // Must stay ahead of the presenter: members are built in this order and destroyed in reverse,
    // so the application outlives it.
    ShownApplication shown;
    RecordingPresenter presenter;
};

TEST_F(NDialogSelectorGuiTest, WithoutRowsOneColumnAndOkAnswersNothing)
{
    NDialogSelector dialog(NStr("Project"), NStr("Choose a project"), NStringArray(), false,
                           nullptr);
    EXPECT_EQ(dialog.GetTable()->GetRows().GetColumnCount(), 1);
    EXPECT_FALSE(dialog.FindControl(NDialogSelector::kBrowseId)->IsVisible());
    DialogSteps steps({[](QDialog& running) { running.GetPushText(1)->Click(); }});
    // A stale 7 that has to become -1: OK without a chosen row ends the dialog as accepted, yet
    // SelectOne answers false.
    int index = 7;
    NString text("unchanged");
    EXPECT_FALSE(dialog.SelectOne(index, &text));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(dialog.GetResult(), QDialog::kAccepted) << "OK was pressed";
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDialogSelectorGuiTest, FindRowIgnoresCase)
{
    const auto first = Texts({"GEL A", "Cy3"});
    const auto second = Texts({"Gel B", "Cy5"});
    // Holds bare pointers, so first and second stay the owners of the texts.
    NDynamicArray<NStringArray*> rows;
    (void)rows.Add(first.get());
    (void)rows.Add(second.get());
    NDialogSelector dialog(NStr("Gel"), NString(), rows, true, nullptr);
    EXPECT_EQ(dialog.GetTable()->GetRows().GetColumnCount(), 2);
    // The whole text has to match: "gel a" finds row 0, while the mere beginning "gel" finds
    // nothing and gives -1.
    EXPECT_EQ(dialog.FindRow(NStr("gel a")), 0);
    EXPECT_EQ(dialog.FindRow(NStr("gel")), -1);
    const auto both = Texts({"gel b", "CY5"});
    // Column 0 fits row 1 and column 1 fits row 0. No single row fits both, so the answer is -1.
    const auto wrong = Texts({"gel b", "cy3"});
    EXPECT_EQ(dialog.FindRow(*both), 1);
    EXPECT_EQ(dialog.FindRow(*wrong), -1);

    // Row 1 is selected before row 0, so an answer in the order of selection would begin with "Gel
    // B". Two rows of two columns give two texts, one for each row.
    dialog.SelectRowByText(NStr("GEL b"));
    dialog.SetRowSelected(0, true);
    dialog.SetRowSelected(5, true); // no such row
    NStringArray texts;
    dialog.GetSelectedTexts(texts);
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_EQ(Text(*texts[0]), "GEL A") << "row order";
    dialog.ClearSelection();
    // The same array is used again: a count of 0 shows that the call empties it before filling it.
    dialog.GetSelectedTexts(texts);
    EXPECT_EQ(texts.GetCount(), 0);
}

TEST_F(NDialogSelectorGuiTest, TableHeightIsBoundedBy80And500Pixels)
{
    struct Case
    {
        int rows;
        int height;
    };
    // One row is too little for the lower bound and 200 rows are too many for the upper one, so
    // both ends are reached.
    for (const Case c : {Case{1, NDialogSelector::kMinTableHeight},
                         Case{200, NDialogSelector::kMaxTableHeight}})
    {
        // Names the row count in a failure message, as both cases share the same checks.
        SCOPED_TRACE(c.rows);
        std::vector<std::string> names;
        for (int i = 0; i < c.rows; ++i)
            names.push_back("Peptide " + std::to_string(i));
        NDialogSelector dialog(NStr("Peptide"), NString(), *Texts(names), false, nullptr);
        EXPECT_EQ(dialog.GetTable()->GetSize().y, c.height);
        if (c.rows > 1)
        {
            EXPECT_GT(dialog.GetTable()->GetContentHeight(), c.height) << "the rest scrolls";
        }
    }
}

TEST_F(NDialogSelectorGuiTest, EnterOnTheFocusedRowAcceptsThatRow)
{
    NDialogSelector dialog(NStr("Population"), NString(), *Texts({"Control", "Treated", "Mixed"}),
                           false, nullptr);
    DialogSteps steps({[&](QDialog&)
                       {
                           // Row 2 only gets the focus and is not selected here, so the answer
                           // shows that Enter itself takes the focused row. The key goes to the
                           // grid's inner cell window, not to the grid.
                           dialog.GetTable()->FocusRecord(2);
                           PressKeyOn(NativeTable(dialog).GetGrid()->GetGridWindow(), WXK_RETURN);
                       }});
    int index = -1;
    NString text;
    EXPECT_TRUE(dialog.SelectOne(index, &text));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Text(text), "Mixed");
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDialogSelectorGuiTest, DoubleClickActsAsOk)
{
    // Static, so that the lambda can count without capturing anything. It is set to 0 on entry
    // because a static keeps its value when the test is repeated in one process.
    static int s_browsed;
    s_browsed = 0;
    NDialogSelector dialog(NStr("Population"), NString(), *Texts({"Control", "Treated", "Mixed"}),
                           true, [](QControlsSupervisor*, QControl*) { ++s_browsed; });
    EXPECT_TRUE(dialog.FindControl(NDialogSelector::kBrowseId)->IsVisible());
    // The browse button leaves the dialog open, so the second step still finds it running.
    DialogSteps steps({
        [&](QDialog& running) { running.GetPushText(NDialogSelector::kBrowseId)->Click(); },
        [&](QDialog&)
        {
            // A single click comes before the double click, as with a real mouse. Row 1 alone must
            // be in the answer, although several rows are allowed.
            NativeTable(dialog).ClickCell(1, 0, 5, false, false);
            NativeTable(dialog).DoubleClickCell(1, 0);
        },
    });
    NStringArray texts;
    EXPECT_TRUE(dialog.SelectManyTexts(&texts));
    ASSERT_EQ(texts.GetCount(), 1);
    EXPECT_EQ(Text(*texts[0]), "Treated");
    EXPECT_EQ(s_browsed, 1);
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(NDialogSelectorGuiTest, CancelEmptiesTheAnswer)
{
    NDialogSelector dialog(NStr("Population"), NString(), *Texts({"Control", "Treated"}), true,
                           nullptr);
    DialogSteps steps({[&](QDialog& running)
                       {
                           // A row is selected before cancelling, so the empty answer cannot come
                           // from an empty selection.
                           dialog.SetRowSelected(0, true);
                           running.GetPushText(2)->Click();
                       }});
    // Starts with a stale entry, 4, which the cancelled run has to remove.
    NDynamicArray<int> rows;
    (void)rows.Add(4);
    EXPECT_FALSE(dialog.SelectMany(rows));
    EXPECT_EQ(rows.GetCount(), 0);
}
} // namespace
