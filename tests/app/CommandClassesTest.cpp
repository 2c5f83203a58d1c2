/*
 * Checks in which situations commands may run, and how toggle commands keep their check marks. A
 * fixture owns one gel, pane and sheet, and Enter puts these and the shared host into one of four
 * named states. The tests then change single fields and ask CanRun, or run commands through the
 * command manager and look at the host and the check marks. Changes must follow Enter, because it
 * overwrites the fields it sets; host fields it does not set, such as classes, dige and switches,
 * keep their values.
 */
#include "app/CommandTests.h"

#include "AppCommandWorld.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
/// The four states of the matrix.
enum State
{
    NoSheet,
    ImagePool,   // a selected pane without box
    RawWithBox,  // a selected pane with a proper selection box
    Detection,   // match-set sheet, detection window open; selected peaks and annotations
    // Must stay last, as it sizes the canRun arrays and bounds the matrix loop. A new state goes
    // before it and needs its own case in Enter, which otherwise treats it as Detection, and a
    // value in each row, where a missing one reads as false.
    kStateCount,
};

class CommandClasses : public AppCommandWorld
{
protected:
    // The pane is selected once here. Enter leaves that flag alone, so the pane stays selected in
    // each state.
    CommandClasses() : gel(1), pane(gel) { pane.selected = true; }

    // Resets the pane and the host first and then applies what is special to the state, so states
    // can be entered one after another without the box, overlays or selections of the previous one
    // remaining.
    void Enter(State state)
    {
        // Also drops a second pane that a test has added, so such a pane must be added after this
        // call.
        sheet.panes = {&pane};
        pane.selectionBox = false;
        pane.peakOverlays = 0;
        pane.annotations = false;
        pane.selectedPeaks = 0;
        pane.selectedAnnotations = 0;
        host.detectionWindow = false;
        host.current = &sheet;
        // These three values favour Save All, Paste Labels and Next MS-Run, so the matrix shows
        // the effect of the state alone. OwnTestsFollowTheirConditions turns them off one by one.
        host.unsaved = true;
        host.labels = 1;
        host.multiRunStack = true;
        switch (state)
        {
        case NoSheet:
            // The sheet keeps the kind it had before; without a current sheet the host does not
            // point to it.
            host.current = nullptr;
            host.mode = 1;
            break;
        case ImagePool:
            sheet.kind = kImagePoolSheet;
            host.mode = 1;
            break;
        case RawWithBox:
            sheet.kind = kRawDataSheet;
            host.mode = 2;
            pane.selectionBox = true;
            break;
        default:
            sheet.kind = kMatchSetSheet;
            host.mode = 8;
            host.detectionWindow = true;
            pane.peakOverlays = 2;
            pane.annotations = true;
            pane.selectedPeaks = 1;
            pane.selectedAnnotations = 1;
            break;
        }
    }

    // Must be declared before the pane, whose constructor takes it: members are built in the order
    // of declaration.
    Gel gel;
    GelPane pane;
    Sheet sheet;
};

// Enable and menu masks, and the own tests, against the four states.
TEST_F(CommandClasses, MaskMatrix)
{
    struct Row
    {
        // The last number in a name acts as a bit mask over host.mode. For example 7 is 1 + 2 + 4,
        // so Undo (128, 7) can run in modes 1 and 2 but not in Detection, where the mode is 8.
        const char* name;
        int number;
        std::array<bool, kStateCount> canRun; // no sheet, image pool, raw with box, detection
    };
    const Row rows[] = {
        {"Open Files (128, 15)", 4401, {true, true, true, true}},
        {"Close Sheet (32, 15)", 40574, {false, true, true, true}},
        {"Print Images (1, 15)", 4202, {false, true, true, true}},
        {"Export Selection Box (2, 15)", 40565, {false, false, true, false}},
        {"Delete Peaks (4, 6)", 4603, {false, false, false, false}},
        {"Edit Labels (8, 14)", 40083, {false, false, false, true}},
        {"Dual Color (32, 14)", 40651, {false, false, true, true}},
        {"Undo (128, 7)", 40257, {true, true, true, false}},
        {"Add Isotopes (128, 4)", 20015, {false, false, false, false}},
        {"Save All (S, 7)", 40652, {true, true, true, false}},
        {"Crop (R, 1, 7)", 6709, {false, true, true, false}},
        {"Add Files to Project (P, 1, 1)", 6710, {false, true, false, false}},
        {"Show Match Id (M, 4, 14)", 40094, {false, false, false, true}},
        {"Show/Hide Vectors (M, 32, 14)", 5901, {false, false, false, true}},
        {"Match MS-Runs (D, 1, 6)", 7003, {false, false, false, false}},
        {"Normalize Peaks (Z, 1, 14)", 41053, {false, false, false, true}},
        {"Paste Labels (L, 4, 14)", 40148, {false, false, false, true}},
        {"Next MS-Run (N, 1, 15)", 6246, {false, true, true, true}},
        {"Show Peak Shape Crossed (E, 1, 14)", 40190, {false, false, true, true}},
        {"Show Peak Overlapped Shape None (H, 32, 14)", 40361, {false, false, true, true}},
        {"Activate Display Mass Step (G, 32, 15)", 41057, {false, true, true, true}},
        {"Detect Peaks (K, 1, 14)", 40657, {false, false, true, false}},
        {"Switch (W, 1, 15)", 6243, {false, false, false, false}},
        {"Class Analysis Table (A, 128, 14)", 40135, {false, false, false, false}},
    };
    // The loop value is both the state to enter and the index into canRun, so the order of the
    // enumerators is the order of the columns.
    for (int state = 0; state < kStateCount; ++state)
    {
        Enter(State(state));
        for (const Row& row : rows)
            EXPECT_EQ(CanRun(row.number), row.canRun[std::size_t(state)])
                << row.name << " in state " << state;
    }
}

// The own tests that depend on what the matrix keeps fixed.
TEST_F(CommandClasses, OwnTestsFollowTheirConditions)
{
    // The matrix allows Save All and Next MS-Run in this state and refuses Switch, so each result
    // below comes from the one host field changed just before it.
    Enter(RawWithBox);
    host.unsaved = false;
    EXPECT_FALSE(CanRun(40652)) << "Save All with nothing unsaved";
    host.multiRunStack = false;
    EXPECT_FALSE(CanRun(6246)) << "Next MS-Run without a stack of several MS-Runs";
    host.switchedStackShown = true;
    EXPECT_TRUE(CanRun(6243)) << "Switch with the switched stack shown";

    Enter(Detection);
    // Mode 2 is contained in the masks 14, 7 and 6 of the commands asked below. With Detection's
    // mode 8, Crop (7) and Match MS-Runs (6) would be refused by the mask before their own
    // conditions could show.
    host.mode = 2;
    host.detectionWindow = false;
    sheet.kind = kAnalysisSetSheet;
    host.classes = 1;
    EXPECT_FALSE(CanRun(40135)) << "Class Analysis Table with one class";
    host.classes = 2;
    EXPECT_TRUE(CanRun(40135)) << "Class Analysis Table with two classes";
    EXPECT_FALSE(CanRun(41053)) << "Normalize Peaks on an analysis set";
    EXPECT_FALSE(CanRun(6709)) << "Crop on an analysis set";
    sheet.kind = kMatchSetSheet;
    EXPECT_TRUE(CanRun(7003)) << "Match MS-Runs on a match set";
    // Only this flag differs from the line before, where the same command could run.
    host.dige = true;
    EXPECT_FALSE(CanRun(7003)) << "Match MS-Runs on a DIGE match set";
    host.labels = 0;
    EXPECT_FALSE(CanRun(40148)) << "Paste Labels with an empty label clipboard";
}

// "Add Labels" (enable 12) needs selected peaks or selected annotations.
TEST_F(CommandClasses, EnableMaskTwelveTakesPeaksOrAnnotations)
{
    // 12 is 4 + 8, the enable numbers of Delete Peaks and Edit Labels in the matrix, and meeting
    // one of them is enough. The cases vary peakOverlays and annotations, while the two selected
    // counts stay 0.
    Enter(RawWithBox);
    struct Case
    {
        int peaks;
        bool annotations;
        bool enabled;
    };
    for (const Case& c : {Case{1, false, true}, Case{0, true, true}, Case{0, false, false}})
    {
        pane.peakOverlays = c.peaks;
        pane.annotations = c.annotations;
        EXPECT_EQ(CanRun(41048), c.enabled) << c.peaks << " " << c.annotations;
    }
}

// "Paste Labels" needs selected annotations or selected peaks in a selected pane, not merely
// shown ones, and an entry to paste.
TEST_F(CommandClasses, PasteLabelsNeedsASelectionAndTheBuffer)
{
    Enter(Detection);
    Gel other(2);
    GelPane unselected(other);
    sheet.panes.push_back(&unselected);
    struct Case
    {
        const char* name;
        int peaks;
        int annotations;
        int buffer;
        bool otherPaneOnly; // the selection is in the pane that is not selected
        bool enabled;
    };
    // Detection leaves peakOverlays at 2 and annotations on for the selected pane, so in
    // ShownButNothingSelected only the zero counts can refuse the command.
    const Case cases[] = {
        {"SelectedAnnotations", 0, 2, 1, false, true},
        {"SelectedPeaks", 3, 0, 2, false, true},
        {"Both", 1, 1, 1, false, true},
        {"ShownButNothingSelected", 0, 0, 1, false, false},
        {"EmptyBuffer", 1, 1, 0, false, false},
        {"SelectionInAnUnselectedPane", 1, 1, 1, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GelPane& holder = c.otherPaneOnly ? unselected : pane;
        // Both panes are written on each pass, so no counts remain from the case before. In the
        // last case the selected pane has 0 and 0 while the other holds 1 and 1.
        GelPane& empty = c.otherPaneOnly ? pane : unselected;
        holder.selectedPeaks = c.peaks;
        holder.selectedAnnotations = c.annotations;
        empty.selectedPeaks = 0;
        empty.selectedAnnotations = 0;
        host.labels = c.buffer;
        EXPECT_EQ(CanRun(40148), c.enabled);
    }
}

// A toggle's state is set from its check mark before each run, so two runs give back the first
// display state.
TEST_F(CommandClasses, ToggleRunTwiceReturnsToItsFirstState)
{
    Enter(RawWithBox);
    // Replaces what the command does with storing its toggle state in the host switch. The
    // function captures nothing and so reaches the host through CommandHost::Get(); the cast needs
    // that host to be an AppHost.
    CommandExecutes::Set(40622,
                         [](NCmd& command, CommandContext&)
                         {
                             static_cast<AppHost&>(CommandHost::Get()).switches[40622] =
                                 command.GetToggleState();
                             return true;
                         });
    for (const bool first : {false, true})
    {
        // Sets the switch behind the command's back. The first pass ends with false and the second
        // starts from true, so a command that merely flipped its own last state would store true
        // again and fail the next check.
        host.switches[40622] = first;
        ASSERT_TRUE(NCommandManager::Instance().RunCommand(40622));
        EXPECT_EQ(host.switches[40622], !first);
        EXPECT_EQ(Command(40622).IsChecked(), !first);
        ASSERT_TRUE(NCommandManager::Instance().RunCommand(40622));
        EXPECT_EQ(host.switches[40622], first);
    }
    // The replacement is registered through a static function, not in the fixture, so it is
    // removed here.
    CommandExecutes::Set(40622, nullptr);
}

// The mouse-mode toggles show checked exactly when the mode is theirs; running one sets it.
TEST_F(CommandClasses, MouseModeMovesTheCheckMark)
{
    Enter(RawWithBox);
    // Enter does not set the mouse mode, so this relies on the mode the host starts with.
    EXPECT_TRUE(Command(20001).IsChecked());
    EXPECT_FALSE(Command(20005).IsChecked());
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(20005));
    EXPECT_EQ(host.mouseKind, 1);
    EXPECT_FALSE(Command(20001).IsChecked());
    EXPECT_TRUE(Command(20005).IsChecked());
    // Running the mode already chosen must not clear its check mark, unlike the plain toggle 40622
    // above.
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(20005));
    EXPECT_TRUE(Command(20005).IsChecked()) << "a mode stays until another is chosen";
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(20007));
    EXPECT_EQ(host.mouseKind, 7);
    EXPECT_TRUE(Command(20007).IsChecked());

    // Command 6222 takes its check mark from its own switch, and setting that leaves 6262
    // unchecked.
    host.switches[6222] = true;
    EXPECT_TRUE(Command(6222).IsChecked()) << "cursor information window shown";
    EXPECT_FALSE(Command(6262).IsChecked());
}
} // namespace
