/*
 * Runs view commands by number and by script against a real shell window, then compares pane zoom
 * and offset, sheet modes, grid settings and undo records before and after. The fixture builds the
 * window, two runs and a sheet, and waits until the panes are laid out before a test body starts.
 * Dialogs are answered by lambdas queued in DialogSteps before the command that opens them runs,
 * and the choice of an undo batch is answered by an installed ScriptedChooser. Tests usually
 * snapshot the state first, take the current batch number, act, and then undo down to the first
 * batch above that number.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "RunXmllint.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"
#include "display/GelPane.h"
#include "display/NGridDlg.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelStackPane.h"
#include "sheets/StackLayout.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QRadioControl.h"
#include "ui/QStaticText.h"
#include "ui/QTrackBar.h"
#include "view/NGridPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// The view commands that ask through dialogs, and undo and redo down to a picked batch.
namespace
{
// Writes 400 x 200 points that all hold 100 and returns the run reopened from the file. The checks
// are EXPECT rather than ASSERT because a fatal assertion can stand only in a function returning
// void; after a failure the code therefore carries on and still returns the gel.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(400, 200), 100.0, 0.5, 0.0, 1.0));
    const std::vector<std::int32_t> row(400, 100);
    for (int y = 0; y < 200; ++y)
        (void)writer.AddRow(row);
    // The file is closed before CreateGelForNewFile opens the same path, so reading starts from a
    // finished file.
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

// Wraps the body in a Script element and runs it at once. The body is pasted in unescaped, so it
// has to be well-formed XML by itself.
void RunSteps(const std::string& body)
{
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr(("<?xml version=\"1.0\"?><Script>" + body + "</Script>").c_str()));
}

/// Picks through a function of the batches listed: the batch numbers on the stacks of the
/// sheet's lists in the asked direction, as the undo dialog lists them.
class ScriptedChooser : public UndoBatchChooser
{
public:
    using Pick = std::function<bool(const std::vector<int>& batches, int& batch)>;

    // The chooser is reached through one installed pointer, so a test keeps a single instance
    // alive at a time: a second one would replace the first, and its destructor would leave none
    // installed.
    ScriptedChooser() { Install(this); }
    // Uninstalling here keeps the undo commands from calling a chooser that went out of scope with
    // its test.
    ~ScriptedChooser() override { Install(nullptr); }

    // Returning false cancels the command. On true, the pick function has written the chosen batch
    // number, or kTruncateHistory, into batch.
    bool Choose(Sheet& sheet, bool undo, int& batch, int& mask) override
    {
        // Counted before any return, so a cancelled or empty choice still shows that the command
        // asked.
        ++runs;
        NDynamicArray<NUndoList*> lists;
        CollectUndoLists(&sheet, lists);
        std::vector<int> batches;
        for (NUndoList* list : lists)
        {
            // One of the two stacks is read for the asked direction. Records on the redo stacks
            // carry negated batch numbers, which reverses their order after sorting.
            const NDynamicArray<NAction*>& stack =
                undo ? list->GetUndoStack() : list->GetRedoStack();
            for (const NAction* record : stack)
                batches.push_back(record->GetBatch());
        }
        // Sorting comes first because std::unique drops only neighbouring duplicates. A command
        // that records on both panes lists its batch twice: 7, 5, 7 sorts to 5, 7, 7 and ends as
        // 5, 7.
        std::sort(batches.begin(), batches.end());
        batches.erase(std::unique(batches.begin(), batches.end()), batches.end());
        // An empty list returns before the pick function is called, so pick functions may use
        // front() and back() without a check. The test for an unset pick avoids the exception that
        // calling an empty std::function throws.
        if (batches.empty() || !pick || !pick(batches, batch))
            return false;
        // Kinds of records are not narrowed down, so the batch number alone decides what is undone
        // or redone.
        mask = kAllKinds;
        return true;
    }

    Pick pick;
    int runs = 0;
};

// A copy of what a pane shows, taken by value so that it stays as it was while the pane changes.
// Comparison is exact, floats included: an undo has to bring back the very same numbers, not close
// ones.
struct PaneState
{
    ZoomScale zoom;
    QPoint offset;
    bool operator==(const PaneState&) const = default;
};

/// The program's shell with a sheet of two selected panes, laid out and current.
class ViewDialogsGuiTest : public ::testing::Test
{
protected:
    // ASSERT in SetUp keeps the test body from running after a failure, so the tests use sheets,
    // sheet and panes without checking them again.
    void SetUp() override
    {
        window = std::make_unique<ShellWindow>(home.Path());
        sheets = window->App().GetSheetsManager();
        ASSERT_NE(sheets, nullptr);
        alpha = WriteRun(home / "alpha.ims");
        beta = WriteRun(home / "beta.ims");
        sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        ASSERT_NE(sheet, nullptr);
        panes = {sheet->AddPane(*alpha, NStr("A"), 0), sheet->AddPane(*beta, NStr("B"), 0)};
        ASSERT_NE(panes[0], nullptr);
        ASSERT_NE(panes[1], nullptr);
        // The view commands work on the selection, so both panes are selected before the wait
        // below asks whether command 6274 can run.
        sheet->SelectAllPanes(true);
        NCommandManager& commands = NCommandManager::Instance();
        // Panes have no width until the event loop has laid out the sheet. The context is
        // refreshed on each pass because the answer of CanRun depends on the current sheet and
        // selection.
        ASSERT_TRUE(RunLoopUntil(
            [&]
            {
                commands.UpdateContext();
                return sheets->GetCurrentSheet() == sheet && panes[0]->GetSize().x > 0 &&
                       panes[1]->GetSize().x > 0 && commands.FindCommand(6274)->CanRun();
            }));
        // Gives events still queued after the first layout time to run, so a late resize does not
        // change zoom or offset after a test has taken its starting state.
        RunLoopFor(std::chrono::milliseconds(200));
    }

    // The raw pane pointers are dropped before the window goes, and the window goes before the
    // remaining members, so the shell is gone by the time the gels and the folder are released.
    void TearDown() override
    {
        panes.clear();
        window.reset();
    }

    // Zoom and offset of the two fixture panes, in the order of panes. Panes that a test adds
    // itself are not included.
    [[nodiscard]] std::vector<PaneState> States() const
    {
        std::vector<PaneState> out;
        for (GelPane* pane : panes)
            out.push_back({pane->GetPaneZoom(), pane->GetOffset()});
        return out;
    }

    // Declared first and so destroyed last: the folder with the run files outlives the gels and
    // the window that use them.
    TempFolder home;
    FirstButton answers;
    std::unique_ptr<ShellWindow> window;
    SheetsManager* sheets = nullptr;
    Ptr<Gel> alpha;
    Ptr<Gel> beta;
    Sheet* sheet = nullptr;
    std::vector<GelPane*> panes;
};

// The identifier must belong to a static text of the dialog, as the returned control is used
// directly.
std::string LabelText(QDialog& dialog, int identifier)
{
    NString text;
    dialog.GetStaticText(identifier)->GetText(text);
    return Text(text);
}
} // namespace

// Command 40257 undoes and 40259 redoes down to the batch the chooser returns. The test walks the
// same four steps back and forth, changing only the pick function between runs.
TEST_F(ViewDialogsGuiTest, UndoAndRedoGoDownToThePickedBatch)
{
    NCommandManager& commands = NCommandManager::Instance();
    // No chooser installed, then nothing listed: nothing happens.
    EXPECT_TRUE(commands.RunCommand(40257));
    ScriptedChooser chooser;
    chooser.pick = [](const std::vector<int>&, int&) { return false; };
    EXPECT_TRUE(commands.RunCommand(40257));
    // The first run came before the chooser was installed, so only the second one is counted.
    EXPECT_EQ(chooser.runs, 1);

    const std::vector<PaneState> start = States();
    // Batches of the sheet's set-up stay.
    const int before = NUndoList::GetBatchNumber();
    // The steps go in as separate scripts so that they land in separate batches; a single script
    // would not allow undoing the last zoom alone.
    RunSteps("<Zoom_Images_2/>");
    const std::vector<PaneState> zoomed = States();
    RunSteps("<Move_Images_Left/>");
    RunSteps("<Dual_Color/>");
    RunSteps("<Zoom_Images_4/>");
    const std::vector<PaneState> end = States();
    // Without a visible change here, the later comparisons with start would pass even if undo did
    // nothing.
    ASSERT_NE(end, start);
    ASSERT_TRUE(sheet->IsDualColor());

    // Cancelled: nothing changes.
    EXPECT_TRUE(commands.RunCommand(40257));
    // The pick function set at the top still returns false, which stands for Cancel.
    EXPECT_EQ(States(), end);

    // The most recent batch only.
    chooser.pick = [](const std::vector<int>& batches, int& batch)
    {
        // The batches are sorted upwards, so the last one is the newest. Taking back just the zoom
        // to 4 leaves zoom 2 and the dual colour on.
        batch = batches.back();
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_TRUE(sheet->IsDualColor());
    for (GelPane* pane : panes)
        EXPECT_EQ(pane->GetPaneZoom(), (ZoomScale{2.0f, 2.0f}));

    // Down to the first batch of the script steps: the start again.
    chooser.pick = [before](const std::vector<int>& batches, int& batch)
    {
        // Finds the first batch numbered above the one taken before the steps. With before = 5 and
        // batches 4, 5, 6, 7, 8 it picks 6, so 8, 7 and 6 are undone while 4 and 5 stay. At least
        // one later batch must exist, or end() would be dereferenced.
        batch = *std::upper_bound(batches.begin(), batches.end(), before);
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_EQ(States(), start);
    EXPECT_FALSE(sheet->IsDualColor());

    // Redo of the first batch only (redo numbers are negated: the first is the largest).
    chooser.pick = [](const std::vector<int>& batches, int& batch)
    {
        // With undone batches 6 to 9 the redo list reads -9, -8, -7, -6, so back() is -6, the step
        // that was done first.
        batch = batches.back();
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40259));
    EXPECT_EQ(States(), zoomed);
    EXPECT_FALSE(sheet->IsDualColor());

    // Redo down to the last batch: the end again.
    chooser.pick = [](const std::vector<int>& batches, int& batch)
    {
        // The smallest negated number is the newest batch: of -9, -8, -7 it takes -9, which redoes
        // 7, 8 and 9 in turn.
        batch = batches.front();
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40259));
    EXPECT_EQ(States(), end);
    EXPECT_TRUE(sheet->IsDualColor());

    // "Truncate history" undoes every batch.
    chooser.pick = [](const std::vector<int>&, int& batch)
    {
        // Goes into batch in place of a listed number, so it needs no look at the list.
        batch = UndoBatchChooser::kTruncateHistory;
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_EQ(States(), start);
    EXPECT_FALSE(sheet->IsDualColor());
}

// The dialog is expected to run one of the fixed zoom commands, so the undo record carries that
// command's name and not "Adjust Zoom".
TEST_F(ViewDialogsGuiTest, AdjustZoomRunsTheFixedZoomOfThePickedPosition)
{
    std::vector<std::string> labels;
    int minimum = -1;
    int maximum = -1;
    int position = -1;
    bool screenshot = false;
    // One lambda per dialog, in the order the dialogs open: the first answers the first run of
    // 40717, the second cancels the next run. Values seen in the dialog are kept in locals and
    // checked after the command has returned.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            NString title;
            dialog.GetTitle(title);
            labels = {Text(title), LabelText(dialog, 1200), LabelText(dialog, 1201)};
            QTrackBar* bar = dialog.GetTrackBar(1108);
            minimum = bar->GetMinimum();
            maximum = bar->GetMaximum();
            position = bar->GetPosition();
            // The loop runs for a moment so that the dialog is painted before the screenshot is
            // taken.
            RunLoopFor(std::chrono::milliseconds(150));
            screenshot = SaveScreenshot(dialog, "adjust-zoom-dialog.png");
            bar->SetPosition(0);
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog) { dialog.GetPushText(2)->Click(); },
    });
    NCommandManager& commands = NCommandManager::Instance();
    EXPECT_TRUE(commands.RunCommand(40717));
    EXPECT_EQ(labels, (std::vector<std::string>{"Adjust Zoom", "1/32", "32"}));
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);
    EXPECT_EQ(position, 5);
    EXPECT_TRUE(screenshot);
    for (GelPane* pane : panes)
    {
        // Position 0 is the end labelled 1/32. 1/32 = 0.03125 is a power of two and exact in a
        // float, so comparing with == holds.
        EXPECT_EQ(pane->GetPaneZoom(), (ZoomScale{0.03125f, 0.03125f}));
        const NAction* record = GetLastUndo(*pane);
        // Fatal on purpose: the next line reads through the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Text(record->GetCommandName()), "Zoom Images 1:32");
    }

    // Cancelled: nothing recorded.
    const std::vector<PaneState> before = States();
    const NAction* last = GetLastUndo(*panes[0]);
    EXPECT_TRUE(commands.RunCommand(40717));
    EXPECT_EQ(States(), before);
    // Compares the pointer, so a new record on top would be noticed even if it had the same name.
    EXPECT_EQ(GetLastUndo(*panes[0]), last);
    EXPECT_FALSE(steps.HadToCancel());
}

// Covers three paths through the grid dialog: Cancel, OK with one unusable count, and undo of the
// accepted change.
TEST_F(ViewDialogsGuiTest, EditGridLinesThroughTheDialogKeepsBadCountsAndIsUndone)
{
    // A reference to the live preferences, so the checks further down read the current values
    // without fetching them again.
    GridLineSettings& grid = window->App().GetUserPreferences().grid;
    // Type 0, 4 horizontal and 6 vertical subdivisions. The dialog has to show these as "4", "6"
    // and the "Run" radio button checked.
    grid.Set(0, 4, 6);
    ASSERT_FALSE(sheets->GetShowGridLines());
    std::vector<std::string> shown;
    bool runChecked = false;
    bool screenshot = false;
    DialogSteps steps({
        // Cancelled first: nothing changes.
        [&](QDialog& dialog) { dialog.GetPushText(2)->Click(); },
        [&](QDialog& dialog)
        {
            NString title;
            dialog.GetTitle(title);
            NString horizontal;
            NString vertical;
            dialog.GetEditField(NGridDlg::kHorizontalEdit)->GetText(horizontal);
            dialog.GetEditField(NGridDlg::kVerticalEdit)->GetText(vertical);
            shown = {Text(title), LabelText(dialog, 1200), LabelText(dialog, 1201),
                     Text(horizontal), Text(vertical)};
            runChecked = dialog.GetRadioControl(NGridDlg::kRunRadio)->IsChecked();
            RunLoopFor(std::chrono::milliseconds(150));
            screenshot = SaveScreenshot(dialog, "grid-settings-dialog.png");
            // Letters keep the old count; "Screen" is type 1.
            dialog.GetEditField(NGridDlg::kHorizontalEdit)->SetText(NStr("abc"));
            dialog.GetEditField(NGridDlg::kVerticalEdit)->SetText(NStr("9"));
            dialog.GetRadioControl(NGridDlg::kScreenRadio)->Check(true);
            dialog.GetPushText(1)->Click();
        },
    });
    NCommandManager& commands = NCommandManager::Instance();
    // Remembered to show that a cancelled dialog adds nothing to the global undo list, which is
    // separate from the lists of the sheet and panes.
    const NAction* globalTop = NUndoList::GetGlobal().GetLast();
    EXPECT_TRUE(commands.RunCommand(6202));
    EXPECT_EQ(grid.gridType, 0);
    EXPECT_EQ(grid.horizontalSubdivisions, 4);
    EXPECT_FALSE(sheets->GetShowGridLines());
    EXPECT_EQ(NUndoList::GetGlobal().GetLast(), globalTop);

    EXPECT_TRUE(commands.RunCommand(6202));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(shown, (std::vector<std::string>{"Grid Settings", "Mass Spectrum", "Chromatogram",
                                               "4", "6"}));
    EXPECT_TRUE(runChecked);
    EXPECT_TRUE(screenshot);
    EXPECT_EQ(grid.gridType, 1);
    // The horizontal count stays 4 because "abc" is no number, while the vertical one becomes 9:
    // one bad field does not throw away the rest of the dialog.
    EXPECT_EQ(grid.horizontalSubdivisions, 4);
    EXPECT_EQ(grid.verticalSubdivisions, 9);
    EXPECT_TRUE(sheets->GetShowGridLines());
    for (GelPane* pane : panes)
        EXPECT_TRUE(pane->HasGridRuler());

    // Undo brings back the hidden grid and the former settings.
    ScriptedChooser chooser;
    chooser.pick = [](const std::vector<int>& batches, int& batch)
    {
        // Picking just the newest batch must restore both the settings and the hidden grid, so the
        // two changes have to share one batch.
        batch = batches.back();
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_FALSE(sheets->GetShowGridLines());
    EXPECT_EQ(grid.gridType, 0);
    EXPECT_EQ(grid.horizontalSubdivisions, 4);
    EXPECT_EQ(grid.verticalSubdivisions, 6);
}

TEST_F(ViewDialogsGuiTest, SheetLayoutsFromScriptDialogAndMenuAreUndone)
{
    NCommandManager& commands = NCommandManager::Instance();
    RunSteps("<Sheet_Settings_Free><Number_Columns>2</Number_Columns><Number_Rows>1</Number_Rows>"
             "</Sheet_Settings_Free>");
    // Grid sizes hold columns in x and rows in y; 0 means that the count is worked out
    // automatically.
    EXPECT_EQ(sheet->GetGridSize(), QPoint(2, 1));

    // Outside the definition: the script stops at the command and nothing changes.
    answers.boxes.clear();
    RunSteps("<Sheet_Settings_Free><Number_Columns>1000000</Number_Columns><Number_Rows>1"
             "</Number_Rows></Sheet_Settings_Free>");
    EXPECT_EQ(sheet->GetGridSize(), QPoint(2, 1));
    ASSERT_FALSE(answers.boxes.empty());
    EXPECT_EQ(answers.boxes.back(), "The script was stopped at the command: Sheet Settings Free.");

    // Taken after the scripted 2 x 1 layout, so the undo at the end of the test stops short of it.
    const int before = NUndoList::GetBatchNumber();
    EXPECT_TRUE(commands.RunCommand(40606));
    EXPECT_EQ(sheet->GetGridSize(), QPoint(0, 0)) << "tiled: automatic both ways";
    EXPECT_TRUE(commands.RunCommand(40610));
    // One row with an automatic number of columns. The dialog below must open with these values,
    // "0" and "1".
    EXPECT_EQ(sheet->GetGridSize(), QPoint(0, 1));

    // The dialog: typed counts; letters or Cancel change nothing and record nothing.
    std::vector<std::string> prefilled;
    // Three answers for three runs of 40607: valid counts with OK, letters with OK, and Cancel.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            // Field 1300 holds the columns and 1301 the rows. They are read before new text is
            // set, to catch what the dialog was opened with.
            for (const int field : {1300, 1301})
            {
                NString text;
                dialog.GetEditField(field)->GetText(text);
                prefilled.push_back(Text(text));
            }
            prefilled.push_back(LabelText(dialog, 1200));
            prefilled.push_back(LabelText(dialog, 1201));
            prefilled.push_back(LabelText(dialog, 1001));
            dialog.GetEditField(1300)->SetText(NStr("3"));
            dialog.GetEditField(1301)->SetText(NStr("2"));
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            dialog.GetEditField(1300)->SetText(NStr("two"));
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog) { dialog.GetPushText(2)->Click(); },
    });
    EXPECT_TRUE(commands.RunCommand(40607));
    EXPECT_EQ(prefilled,
              (std::vector<std::string>{"0", "1", "Number of Columns:", "Number of Rows:",
                                        "Choose the number of panes to display"}));
    EXPECT_EQ(sheet->GetGridSize(), QPoint(3, 2));
    // Taken after the accepted 3 x 2, so the letters and the Cancel that follow must leave this
    // same record on top.
    const NAction* top = sheet->GetUndoList().GetLast();
    EXPECT_TRUE(commands.RunCommand(40607));
    EXPECT_EQ(sheet->GetGridSize(), QPoint(3, 2));
    EXPECT_TRUE(commands.RunCommand(40607));
    EXPECT_EQ(sheet->GetGridSize(), QPoint(3, 2));
    EXPECT_EQ(sheet->GetUndoList().GetLast(), top);
    // An unchanged layout would also result if the dialogs had not opened; the count of answered
    // steps rules that out.
    EXPECT_EQ(steps.GetDone(), 3u);

    // Undo down to the first menu layout: the scripted one again.
    ScriptedChooser chooser;
    chooser.pick = [before](const std::vector<int>& batches, int& batch)
    {
        // Picks the batch of 40606, so the undo goes back past the dialog's 3 x 2 and both menu
        // layouts to the scripted 2 x 1.
        batch = *std::upper_bound(batches.begin(), batches.end(), before);
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    EXPECT_EQ(sheet->GetGridSize(), QPoint(2, 1));
}

// Two kinds of rearranging are checked: turning pages inside one stack, and moving whole stacks
// within the sheet's grid.
TEST_F(ViewDialogsGuiTest, PagesTurnTheSelectedStacksAndSwitchUndoesTheLastMove)
{
    std::vector<Ptr<Gel>> runs;
    std::vector<GelPane*> added;
    for (const char* name : {"p1.ims", "p2.ims", "p3.ims"})
    {
        runs.push_back(WriteRun(home / name));
        // Panes added under the same name "S" share one stack, in the order they were added.
        added.push_back(sheet->AddPane(*runs.back(), NStr("S"), 0));
        ASSERT_NE(added.back(), nullptr);
    }
    GelStackPane* stack = sheet->FindStackByName(NStr("S"));
    ASSERT_NE(stack, nullptr);
    // One pane to a page makes three pages, so that there is something to turn.
    stack->SetLayout(1, 1);
    NCommandManager& commands = NCommandManager::Instance();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            return added[2]->GetSize().x > 0 || stack->GetPaneAt(0) == added[0];
        }));
    // Only the stack under test is selected, since the page commands turn the selected stacks.
    sheet->SelectAllPanes(false);
    stack->SetSelected(true);
    commands.UpdateContext();
    ASSERT_TRUE(commands.FindCommand(6246)->CanRun());

    // With one pane to a page the order p1 p2 p3 becomes p3 p1 p2. The first 6247 gives p1 p2 p3
    // again and the second p2 p3 p1.
    RunSteps("<Next_MS-Run/>");
    EXPECT_EQ(stack->GetPaneAt(0), added[2]) << "forward: the last page comes to the front";
    ASSERT_TRUE(commands.RunCommand(6247));
    EXPECT_EQ(stack->GetPaneAt(0), added[0]);
    ASSERT_TRUE(commands.RunCommand(6247));
    EXPECT_EQ(stack->GetPaneAt(0), added[1]) << "back: the second page comes to the front";

    // "Switch" twice restores the arrangement before the first.
    NGridPane& grid = sheet->GetStackGrid();
    // The sheet has the stacks A, B and S, so the first and last cells are distinct and there is
    // one between them.
    ASSERT_GT(grid.GetCount(), 2);
    void* first = grid.GetCellItem(0);
    void* last = grid.GetCellItem(grid.GetCount() - 1);
    const int end = grid.GetCount() - 1;
    ASSERT_EQ(grid.MoveCell(0, end, false), end);
    ASSERT_EQ(grid.GetCellItem(end), first);
    ASSERT_NE(grid.GetCellItem(0), first);
    // The move was made on the grid directly and not by a command, so the context is refreshed
    // before asking whether 6243 can run.
    commands.UpdateContext();
    ASSERT_TRUE(commands.FindCommand(6243)->CanRun());
    ASSERT_TRUE(commands.RunCommand(6243));
    EXPECT_EQ(grid.GetCellItem(0), first);
    EXPECT_EQ(grid.GetCellItem(end), last);
    // The first run put the order from before the move back; this one brings the moved order back,
    // so the command switches between the two.
    ASSERT_TRUE(commands.RunCommand(6243));
    EXPECT_EQ(grid.GetCellItem(end), first);
}

// An element name cannot contain a slash, so "Show/Hide Grid Lines" and "Undo Move/Zoom" are
// written with an underscore in its place.
TEST_F(ViewDialogsGuiTest, CommandsNamedWithASlashRunFromScripts)
{
    const std::vector<PaneState> start = States();
    RunSteps("<Show_Hide_Grid_Lines/>");
    EXPECT_TRUE(sheets->GetShowGridLines());
    RunSteps("<Zoom_Images_4/>");
    ASSERT_NE(States(), start);
    answers.boxes.clear();
    RunSteps("<Undo_Move_Zoom/>");
    for (const std::string& box : answers.boxes)
        EXPECT_EQ(box.find("The script was stopped"), std::string::npos) << box;
    EXPECT_EQ(States(), start);
    // Undoing the zoom must leave the grid lines alone, although they were switched on by an
    // earlier script.
    EXPECT_TRUE(sheets->GetShowGridLines());
}

TEST_F(ViewDialogsGuiTest, TheHistoryIsWellFormedXmlWithTheCommandsParameters)
{
    // The first answer is for the grid dialog of 6202, the second for the layout dialog of 40607;
    // the command list below keeps that order.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            dialog.GetEditField(NGridDlg::kHorizontalEdit)->SetText(NStr("5"));
            dialog.GetEditField(NGridDlg::kVerticalEdit)->SetText(NStr("7"));
            dialog.GetRadioControl(NGridDlg::kScreenRadio)->Check(true);
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            dialog.GetEditField(1300)->SetText(NStr("2"));
            dialog.GetEditField(1301)->SetText(NStr("1"));
            dialog.GetPushText(1)->Click();
        },
    });
    NCommandManager& commands = NCommandManager::Instance();
    // 6007 moves the images and 40678 takes that move back at once, so the history also has to
    // cope with a step that was undone in between.
    for (const int number : {6274, 6007, 40678, 40651, 40359, 6202, 40607, 6201})
        ASSERT_TRUE(commands.RunCommand(number)) << number;
    EXPECT_EQ(steps.GetDone(), 2u);
    EXPECT_EQ(sheet->GetGridSize(), QPoint(2, 1));
    EXPECT_TRUE(sheet->IsDualColor());
    EXPECT_EQ(window->App().GetUserPreferences().grid.horizontalSubdivisions, 5);

    // Every record of the sheet's lists, in batch order, as the history writes them.
    NDynamicArray<NUndoList*> lists;
    CollectUndoLists(sheet, lists);
    std::vector<const NAction*> records;
    for (NUndoList* list : lists)
        for (const NAction* record : list->GetUndoStack())
            if (std::find(records.begin(), records.end(), record) == records.end())
                records.push_back(record);
    // A record found on several lists was taken once. The stable sort keeps records of equal batch
    // in the order they were collected, so the output does not depend on the sort.
    std::stable_sort(records.begin(), records.end(),
                     [](const NAction* a, const NAction* b)
                     { return a->GetBatch() < b->GetBatch(); });
    // The undone move sits on the redo stacks, out of the history.
    NOutputXML writer(NTagName(NStr("History")));
    for (const NAction* record : records)
        record->WriteXML(writer);
    const std::string path = home / "history.xml";
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    ASSERT_TRUE(writer.Save(file));
    EXPECT_EQ(RunXmllint(path), 0);

    const std::string check = home / "check.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before python3 reads it. A failed assert in it ends python3 with a non-zero status.
    std::ofstream(check) << R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
names = [e.tag for e in root.iter()]
for tag in ["Zoom_Images_2", "Dual_Color", "Show_Peak_Overlapped_Shape_Crossed",
            "Edit_Grid_Lines", "Sheet_Settings_Free", "Show_Hide_Grid_Lines"]:
    assert tag in names, (tag, names)
grid = root.find(".//Edit_Grid_Lines/Grid")
assert grid.find("Grid_Type").text == "1", ET.tostring(grid)
assert grid.find("Horizontal_Subdivisions").text == "5", ET.tostring(grid)
assert grid.find("Vertical_Subdivisions").text == "7", ET.tostring(grid)
layout = root.find(".//Sheet_Settings_Free")
assert [c.text for c in layout.iter() if c.tag.startswith("Number_")] == ["2", "1"], ET.tostring(layout)
)";
    const std::string command = "python3 " + check + " " + path + " > " + (home / "check.txt");
    const int status = std::system(command.c_str());
    std::ifstream report(home / "check.txt");
    std::ifstream written(path);
    // On failure the whole history is printed, since the folder is temporary.
    EXPECT_EQ(status, 0) << std::string(std::istreambuf_iterator<char>(written), {});
}

// Runs the view steps as one script, undoes it, redoes it, and then feeds in scripts that must be
// refused without touching the redone state.
TEST_F(ViewDialogsGuiTest, OneScriptOfViewStepsIsUndoneAndRedoneAsAWhole)
{
    // A third stack of three runs, one shown at a time, for "Next MS-Run".
    std::vector<Ptr<Gel>> runs;
    std::vector<GelPane*> stacked;
    for (const char* name : {"p1.ims", "p2.ims", "p3.ims"})
    {
        runs.push_back(WriteRun(home / name));
        stacked.push_back(sheet->AddPane(*runs.back(), NStr("S"), 0));
        ASSERT_NE(stacked.back(), nullptr);
    }
    GelStackPane* stack = sheet->FindStackByName(NStr("S"));
    ASSERT_NE(stack, nullptr);
    stack->SetLayout(1, 1);
    sheet->SelectAllPanes(true);
    NCommandManager& commands = NCommandManager::Instance();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            // Just the front pane of the stack gets a size, because the 1 x 1 layout shows one
            // pane at a time.
            return stacked[0]->GetSize().x > 0 && commands.FindCommand(6246)->CanRun();
        }));
    RunLoopFor(std::chrono::milliseconds(100));
    GridLineSettings& grid = window->App().GetUserPreferences().grid;
    // A copy, unlike the reference above it, so it keeps the starting settings while the script
    // changes the live ones.
    const GridLineSettings startGrid = grid;
    const QPoint startLayout = sheet->GetGridSize();
    const int startShape = sheet->GetOverlappedShape();
    ASSERT_FALSE(sheet->IsDualColor());
    ASSERT_FALSE(sheets->GetShowGridLines());
    const std::vector<PaneState> start = States();

    // What "Zoom Images 2" alone gives: the zoom and origins the script ends with.
    RunSteps("<Zoom_Images_2/>");
    const std::vector<PaneState> zoomed = States();
    RunSteps("<Undo_Move_Zoom/>");
    ASSERT_EQ(States(), start);

    // Taken after the trial zoom and its undo, so a pick above this number reaches the script's
    // steps and nothing older.
    const int before = NUndoList::GetBatchNumber();
    const std::string script = home / "view.xml";
    // Written to a file and read back, so the text passed to RunScript has been through a file as
    // a saved script would be. The temporary stream closes with the statement, before the file is
    // opened for reading.
    std::ofstream(script)
        << "<?xml version=\"1.0\"?><Script><Zoom_Images_2/><Move_Images_Left/><Undo_Move_Zoom/>"
           "<Dual_Color/><Show_Peak_Overlapped_Shape_Crossed/>"
           "<Edit_Grid_Lines><Grid><Grid_Type>1</Grid_Type><Grid_Units>0</Grid_Units>"
           "<Horizontal_Subdivisions>5</Horizontal_Subdivisions><Vertical_Subdivisions>7"
           "</Vertical_Subdivisions></Grid></Edit_Grid_Lines>"
           "<Sheet_Settings_Free><Number_Columns>2</Number_Columns><Number_Rows>1</Number_Rows>"
           "</Sheet_Settings_Free><Next_MS-Run/></Script>";
    answers.boxes.clear();
    std::ifstream in(script);
    commands.RunScript(NStr("View"),
                       NStr(std::string(std::istreambuf_iterator<char>(in), {}).c_str()));
    for (const std::string& box : answers.boxes)
        EXPECT_EQ(box.find("The script was stopped"), std::string::npos) << box;
    RunLoopFor(std::chrono::milliseconds(200));

    // Zoomed, the move taken back, then scaled with the cells the new layout gives (the panes
    // keep showing the same area); the sheet's modes, grid and layout; the stack turned.
    const std::vector<PaneState> end = States();
    for (std::size_t i = 0; i < end.size(); ++i)
        EXPECT_LT(end[i].zoom.x, zoomed[i].zoom.x) << "two columns: narrower cells";
    GridLineSettings scripted;
    scripted.Set(1, 5, 7);
    // Shared by three stages: after the script, after redo, and after each refused script. The
    // text passed in tells which stage failed.
    const auto checkEnd = [&](const char* when)
    {
        EXPECT_TRUE(sheet->IsDualColor()) << when;
        EXPECT_EQ(sheet->GetOverlappedShape(), 2) << when;
        EXPECT_EQ(grid, scripted) << when;
        EXPECT_TRUE(sheets->GetShowGridLines()) << when;
        EXPECT_EQ(sheet->GetGridSize(), QPoint(2, 1)) << when;
    };
    checkEnd("after the script");
    EXPECT_EQ(States(), end);
    // A forward turn by a page of one pane: p1 p2 p3 becomes p3 p1 p2.
    EXPECT_EQ(stack->GetPaneAt(0), stacked[2]) << "forward: the last page comes to the front";

    // "Undo" down to the script's batch: the start; "Redo" down to the last: the end.
    ScriptedChooser chooser;
    chooser.pick = [before](const std::vector<int>& batches, int& batch)
    {
        batch = *std::upper_bound(batches.begin(), batches.end(), before);
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40257));
    (void)RunLoopUntil([&] { return States() == start; });
    // The result of the wait is dropped because this comparison reports the differing values if
    // the time ran out.
    EXPECT_EQ(States(), start);
    EXPECT_FALSE(sheet->IsDualColor());
    EXPECT_EQ(sheet->GetOverlappedShape(), startShape);
    EXPECT_EQ(grid, startGrid);
    EXPECT_FALSE(sheets->GetShowGridLines());
    EXPECT_EQ(sheet->GetGridSize(), startLayout);
    chooser.pick = [](const std::vector<int>& batches, int& batch)
    {
        batch = batches.front();
        return true;
    };
    EXPECT_TRUE(commands.RunCommand(40259));
    RunLoopFor(std::chrono::milliseconds(200));
    checkEnd("after redo");
    // Redo applies the panes' lists after the sheet's: the views get the recorded zoom in the
    // new cells, not the zoom scaled by the layout change that came after it.
    for (const PaneState& state : States())
        EXPECT_EQ(state.zoom, (ZoomScale{2.0f, 2.0f}));
    // The refused scripts are compared with this and not with end, since redo leaves the zoom at 2
    // while the script itself ended with a smaller horizontal zoom.
    const std::vector<PaneState> redone = States();

    // Values outside their definitions stop the script when it is read; nothing changes.
    const char* refused[][2] = {
        {"<Edit_Grid_Lines><Grid><Grid_Type>7</Grid_Type><Grid_Units>0</Grid_Units>"
         "<Horizontal_Subdivisions>3</Horizontal_Subdivisions><Vertical_Subdivisions>3"
         "</Vertical_Subdivisions></Grid></Edit_Grid_Lines>",
         "Edit Grid Lines"},
        {"<Zoom_Image><Move><Image_X>10</Image_X><Image_Y>10</Image_Y><Screen_X>5</Screen_X>"
         "<Screen_Y>5</Screen_Y></Move><Zoom_X>0</Zoom_X><Zoom_Y>1</Zoom_Y></Zoom_Image>",
         "Zoom Image"},
        {"<Sheet_Settings_Free><Number_Columns>1000000</Number_Columns><Number_Rows>1"
         "</Number_Rows></Sheet_Settings_Free>",
         "Sheet Settings Free"},
    };
    for (const auto& [body, name] : refused)
    {
        // Emptied for each case, so that back() cannot be a message left by the case before.
        answers.boxes.clear();
        RunSteps(body);
        ASSERT_FALSE(answers.boxes.empty()) << name;
        EXPECT_EQ(answers.boxes.back(),
                  std::string("The script was stopped at the command: ") + name + ".");
        checkEnd(name);
        EXPECT_EQ(States(), redone) << name;
    }
}


// Checks page turns for several page sizes, then the return to the order of adding, and last that
// a stack of one pane offers no turn.
TEST_F(ViewDialogsGuiTest, PagesTurnByTheStacksPageAndStackedShowsTheFirstAdded)
{
    std::vector<Ptr<Gel>> runs;
    std::vector<GelPane*> added; // A B C D E
    for (const char* name : {"a.ims", "b.ims", "c.ims", "d.ims", "e.ims"})
    {
        runs.push_back(WriteRun(home / name));
        added.push_back(sheet->AddPane(*runs.back(), NStr("S"), 0));
        ASSERT_NE(added.back(), nullptr);
    }
    GelStackPane* stack = sheet->FindStackByName(NStr("S"));
    ASSERT_NE(stack, nullptr);
    NCommandManager& commands = NCommandManager::Instance();
    // Spells the stack's order in letters by the place at which a pane was added: added[2] gives
    // C, and a pane not in the list gives a question mark.
    const auto order = [&]
    {
        std::string letters;
        for (int i = 0; i < stack->GetPaneCount(); ++i)
        {
            const auto at = std::find(added.begin(), added.end(), stack->GetPaneAt(i));
            letters += at == added.end() ? '?' : char('A' + (at - added.begin()));
        }
        return letters;
    };
    struct Case
    {
        int columns;
        int rows;
        int command;
        const char* shown;
    };
    // A turn shifts all panes by the page size, modulo the five panes. For 2 x 2, forward by 4
    // sends A from 0 to 4 and B from 1 to 5 mod 5 = 0, hence BCDEA.
    const Case cases[] = {
        {1, 1, 6246, "EABCD"},   // forward: E in front
        {1, 1, 6247, "BCDEA"},   // back: B in front
        {2, 2, 6246, "BCDEA"},   // every pane 4 places on, modulo 5
        {-1, -1, 6246, "ABCDE"}, // the page holds every pane: nothing
    };
    for (const Case& c : cases)
    {
        // The case before left the stack rotated, so the order is reset first; the shown strings
        // all assume a start from ABCDE.
        stack->RestoreOrder();
        stack->SetLayout(c.columns, c.rows);
        sheet->SelectAllPanes(false);
        stack->SetSelected(true);
        ASSERT_EQ(order(), "ABCDE");
        ASSERT_TRUE(RunLoopUntil(
            [&]
            {
                commands.UpdateContext();
                // Required for the last case as well: the command can run there, but the order
                // stays the same.
                return commands.FindCommand(c.command)->CanRun();
            }));
        EXPECT_TRUE(commands.RunCommand(c.command));
        EXPECT_EQ(order(), c.shown) << c.columns << "x" << c.rows << " " << c.command;
    }

    // "Stacked" after rotations: the first pane added comes to the front.
    stack->SetLayout(1, 1);
    // Two forward turns take ABCDE to EABCD and then DEABC, so D is in front and bringing A back
    // is a visible change.
    ASSERT_TRUE(commands.RunCommand(6246));
    ASSERT_TRUE(commands.RunCommand(6246));
    ASSERT_NE(stack->GetPaneAt(0), added[0]);
    EXPECT_TRUE(ApplyStackLayout(*stack, 40602));
    EXPECT_EQ(stack->GetPaneAt(0), added[0]);
    EXPECT_EQ(stack->GetLayout(), QPoint(1, 1));

    // A stack of one pane turns no page: "Next MS-Run" is disabled for it alone.
    GelStackPane* single = sheet->FindStackByName(NStr("A"));
    // The fixture's stack A holds just the alpha pane.
    ASSERT_NE(single, nullptr);
    sheet->SelectAllPanes(false);
    single->SetSelected(true);
    commands.UpdateContext();
    EXPECT_FALSE(commands.FindCommand(6246)->CanRun());
    EXPECT_FALSE(commands.FindCommand(6247)->CanRun());
}

// Checks zooming by a factor, a command that accepts one selected image, and a command run with
// nothing selected.
TEST_F(ViewDialogsGuiTest, ZoomsByFactorSameLocationAndClearHistoryAtTheirEdges)
{
    NCommandManager& commands = NCommandManager::Instance();
    // "Zoom Images In" twice: four times the starting zoom.
    const std::vector<PaneState> start = States();
    // Each run doubles the current zoom, so two give 2 x 2 = 4 times the start, unlike the fixed
    // zooms, which set an absolute factor.
    ASSERT_TRUE(commands.RunCommand(6279));
    ASSERT_TRUE(commands.RunCommand(6279));
    for (std::size_t i = 0; i < panes.size(); ++i)
    {
        EXPECT_FLOAT_EQ(panes[i]->GetPaneZoom().x, 4.0f * start[i].zoom.x) << i;
        EXPECT_FLOAT_EQ(panes[i]->GetPaneZoom().y, 4.0f * start[i].zoom.y) << i;
    }

    // Two panes selected: "Move Images Same Location" tells so and changes nothing.
    answers.boxes.clear();
    const std::vector<PaneState> before = States();
    const NAction* last = GetLastUndo(*panes[0]);
    commands.UpdateContext();
    (void)commands.RunCommand(40251);
    ASSERT_FALSE(answers.boxes.empty());
    // The fixture leaves both panes selected, which is one too many for this command; the message
    // takes the place of any change.
    EXPECT_EQ(answers.boxes.back(), "Only one image should be selected.");
    EXPECT_EQ(States(), before);
    EXPECT_EQ(GetLastUndo(*panes[0]), last);

    // "Clear History" with no pane selected asks nothing and records on no pane.
    sheet->SelectAllPanes(false);
    commands.UpdateContext();
    answers.boxes.clear();
    const NAction* top = GetLastUndo(*panes[0]);
    // Whether the command is enabled without a selection is left open: it runs if it can, and in
    // both cases no box may appear and no record may be added to the first pane.
    if (commands.FindCommand(40283)->CanRun())
        (void)commands.RunCommand(40283);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_EQ(GetLastUndo(*panes[0]), top);
}
