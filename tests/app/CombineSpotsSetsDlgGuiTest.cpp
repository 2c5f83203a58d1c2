// "Combine Peak Sets" on its template: the offered choices, a refused output name and the
// choices remembered for the next run.
#include "app/CombineSpotsSetsDlg.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "base/NStringArray.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Reads the entries in display order. An identifier without a pop-up list gives an empty vector,
// so the mistake shows in the comparison afterwards instead of as a null access inside the dialog.
std::vector<std::string> Items(QDialog& dialog, int identifier)
{
    std::vector<std::string> items;
    QPopUpList* combo = dialog.GetPopUpList(identifier);
    for (int i = 0; combo != nullptr && i < combo->GetCount(); ++i)
    {
        NString text;
        combo->GetItemText(i, text);
        items.push_back(Text(text));
    }
    return items;
}

// Gives -2 when the dialog has no such list, a value that cannot be taken for the index of an
// entry.
int Selection(QDialog& dialog, int identifier)
{
    QPopUpList* combo = dialog.GetPopUpList(identifier);
    return combo != nullptr ? combo->GetSelection() : -2;
}
} // namespace

TEST(CombineSpotsSetsDlgGuiTest, RefusesABracketAndRemembersTheAcceptedChoices)
{
    ShownApplication shown;
    RecordingPresenter boxes;
    // The remembered choices outlive a single dialog. Without this reset the initial selections
    // checked below would depend on what ran earlier in the same process.
    CombineSpotsSetsDlg::ResetMemory();
    NStringArray names;
    for (const char* name : {"up", "down"})
        (void)names.Add(NStr(name));
    std::vector<std::string> offered;
    std::vector<std::string> operators;
    std::vector<int> initial;
    bool shot = false;
    bool shownAgain = false;
    NString first;
    NString second;
    NString output;
    int op = -1;
    {
        // The steps must exist before Ask is called, since they act while it is still running.
        // They mostly record into locals that are compared once Ask has returned. The enclosing
        // block ends this object before the second DialogSteps is made.
        DialogSteps steps({
            [&](QDialog& dialog)
            {
                offered = Items(dialog, CombineSpotsSetsDlg::kFirstId);
                operators = Items(dialog, CombineSpotsSetsDlg::kOperatorId);
                for (int id : {1350, 1351, 1352, 1353})
                    initial.push_back(Selection(dialog, id));
                shot = SaveScreenshot(dialog, "CombinePeakSets.png");
                dialog.GetPopUpList(CombineSpotsSetsDlg::kOutputId)->SetText(NStr("set[1]"));
                dialog.GetPushText(1)->Click();
            },
            [&](QDialog& dialog)
            {
                // This name has no bracket and is refused all the same, and the message repeats it
                // with the capitals as typed.
                dialog.GetPopUpList(CombineSpotsSetsDlg::kOutputId)
                    ->SetText(NStr("current active PEAKS"));
                dialog.GetPushText(1)->Click();
            },
            [&](QDialog& dialog)
            {
                // Two refused names must leave the dialog running, so that the choices can still
                // be corrected.
                shownAgain = dialog.GetResult() == QDialog::kRunning;
                // Entry 0 is "Current Selection", so the names start at 1: index 2 is "down" and
                // index 1 is "up". Operator 3 is "Exclude".
                dialog.GetPopUpList(CombineSpotsSetsDlg::kFirstId)->SetSelection(2);
                dialog.GetPopUpList(CombineSpotsSetsDlg::kSecondId)->SetSelection(1);
                dialog.GetPopUpList(CombineSpotsSetsDlg::kOperatorId)->SetSelection(3);
                dialog.GetPopUpList(CombineSpotsSetsDlg::kOutputId)->SetText(NStr("result"));
                dialog.GetPushText(1)->Click();
            },
        });
        ASSERT_TRUE(
            CombineSpotsSetsDlg::Ask(names, NStr("Combine Peak Sets"), first, second, output, op));
        EXPECT_FALSE(steps.HadToCancel());
    }
    EXPECT_TRUE(shot);
    EXPECT_EQ(offered, (std::vector<std::string>{"Current Selection", "up", "down"}));
    EXPECT_EQ(operators, (std::vector<std::string>{"And", "Or", "Not equal", "Exclude"}));
    EXPECT_EQ(initial, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(shownAgain);
    // One box for each refused name and none for "result".
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].title, "Combine Peak Sets");
    EXPECT_EQ(boxes.boxes[0].mainText, "Please choose another name");
    EXPECT_EQ(boxes.boxes[0].content, "'set[1]' is a reserved name.");
    EXPECT_EQ(boxes.boxes[1].content, "'current active PEAKS' is a reserved name.")
        << "the saved enabled peaks are not replaced";
    EXPECT_EQ(Text(first), "down");
    EXPECT_EQ(Text(second), "up");
    EXPECT_EQ(Text(output), "result");
    EXPECT_EQ(op, 3);

    // The next run shows the remembered choices where the names still exist (ignoring case).
    NStringArray later;
    for (const char* name : {"UP", "other", "Down"})
        (void)later.Add(NStr(name));
    std::vector<int> again;
    DialogSteps cancel({[&](QDialog& dialog)
                        {
                            for (int id : {1350, 1351, 1352, 1353})
                                again.push_back(Selection(dialog, id));
                            dialog.GetPushText(2)->Click();
                        }});
    EXPECT_FALSE(
        CombineSpotsSetsDlg::Ask(later, NStr("Combine Peak Sets"), first, second, output, op));
    // The list is now "Current Selection", "UP", "other", "Down", so the remembered "down" is
    // found at 3 and "up" at 1, not at their old indexes 2 and 1. The operator keeps index 3. The
    // output list stands at 0, and "result" is not among the later names.
    EXPECT_EQ(again, (std::vector<int>{3, 1, 3, 0}));
    // Keeps the accepted choices from reaching other tests in the process.
    CombineSpotsSetsDlg::ResetMemory();
}
