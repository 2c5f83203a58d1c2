/*
 * Exercises undo records that restore by exchange: SaveState stores the present state, the test
 * changes the live object, and Apply swaps the two, so a second Apply brings the change back. The
 * sheet and shape tests use real panes, with their runs registered in the global file identity
 * manager so that the records can find them. The history and grid tests work on the global undo
 * list and on preferences handed to Sheet. Those are shared by the whole process, so the tests
 * that change them put them back before they end.
 */
#include "sheets/ClearHistoryUndo.h"
#include "sheets/GridLinesUndo.h"
#include "sheets/HistoryMarkerParamUndo.h"
#include "sheets/SheetUndo.h"
#include "sheets/SpotShapeUndo.h"

#include "command/NUndoList.h"
#include "display/SpotOverlayManager.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"

#include "GelWorld.h"
#include "SheetPanesWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// The names of the panes of each stack, "A:a b|B:c".
std::string Layout(const Sheet& sheet)
{
    std::string out;
    NDynamicArray<GelStackPane*> stacks;
    sheet.GetStacks(stacks);
    // One array serves all stacks: the loop below starts at 0 again, so GetPanes must replace the
    // contents, not append to them.
    NDynamicArray<GelPane*> panes;
    for (int s = 0; s < stacks.GetCount(); ++s)
    {
        // Written even when the stack is empty, so a stack A with two panes and an empty stack B
        // read "a b|".
        out += s > 0 ? "|" : "";
        (void)stacks[s]->GetPanes(panes);
        for (int p = 0; p < panes.GetCount(); ++p)
            out += (p > 0 ? " " : "") + std::string(panes[p]->GetName().GetText());
    }
    return out;
}

// Adds two runs to the one of the base, because a sheet record finds panes by their run and two
// panes of one run could not be told apart.
class SheetRecords : public SheetPanesWorld
{
protected:
    SheetRecords()
    {
        WriteIms(m_folder / "second.ims", 16, 12);
        m_second = OpenRun(m_folder / "second.ims");
        // Open as the program opens them, so that their identities find them.
        GetFileIDManager().SetObject(m_gel->GetId(), m_gel.Get());
        GetFileIDManager().SetObject(m_second->GetId(), m_second.Get());
        WriteIms(m_folder / "third.ims", 16, 12);
        m_third = OpenRun(m_folder / "third.ims");
        GetFileIDManager().SetObject(m_third->GetId(), m_third.Get());
    }
    ~SheetRecords() override
    {
        // This body runs before the members and the base are destroyed, so the three runs still
        // exist when their entries are cleared.
        GetFileIDManager().SetObject(m_gel->GetId(), nullptr);
        GetFileIDManager().SetObject(m_second->GetId(), nullptr);
        GetFileIDManager().SetObject(m_third->GetId(), nullptr);
    }

    TestCommandHost m_host;
    Ptr<Gel> m_second;
    Ptr<Gel> m_third;
};
} // namespace

TEST_F(SheetRecords, ASheetUndoSwapsLayoutPanesAndDisplayModesOfItsOwnSheet)
{
    Sheet* sheet = AddSheet(0, {"A:a"});
    GelPane* b = sheet->AddPane(*m_second, NStr("B"), 0);
    b->SetName(NStr("b"));
    Settle();
    ASSERT_EQ(Layout(*sheet), "a|b");
    // The grid size and the mass step flag are read here instead of being written as literals, so
    // the check does not depend on the sheet's defaults.
    const QPoint grid = sheet->GetGridSize();
    const bool massStep = sheet->UsesDisplayMassStep();

    // The host has no current sheet: the record still acts on the sheet it was made for.
    SheetUndo record(nullptr, sheet);
    record.SaveState();
    EXPECT_EQ(record.GetItemCount(), 2) << "one per pane";
    EXPECT_EQ(record.GetSaved().stacks.GetCount(), 2);

    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    (void)stacks[0]->AddPane(*b);
    // Together with the pane move, these calls change five separate parts of the state, so a part
    // left out of the exchange shows up below.
    sheet->SetDualColor(true);
    sheet->SetGridSize(1, 2);
    sheet->SetOverlappedShape(2);
    (void)sheet->SetDisplayMassStep(0.5, true);
    ASSERT_EQ(Layout(*sheet), "a b|");

    record.Apply();
    EXPECT_EQ(Layout(*sheet), "a|b");
    EXPECT_FALSE(sheet->IsDualColor());
    EXPECT_EQ(sheet->GetGridSize(), grid);
    EXPECT_EQ(sheet->GetOverlappedShape(), -1);
    EXPECT_EQ(sheet->UsesDisplayMassStep(), massStep);

    // The first Apply kept the changed state in the record, which makes this one a redo.
    record.Apply();
    EXPECT_EQ(Layout(*sheet), "a b|");
    EXPECT_TRUE(sheet->IsDualColor());
    EXPECT_EQ(sheet->GetGridSize(), QPoint(1, 2));
    EXPECT_EQ(sheet->GetOverlappedShape(), 2);
    EXPECT_TRUE(sheet->UsesDisplayMassStep());
    EXPECT_DOUBLE_EQ(sheet->GetDisplayMassStep(), 0.5);
}

TEST_F(SheetRecords, ASheetUndoSkipsPanesThatAreGoneAndStacksThatNoLongerExist)
{
    Sheet* sheet = AddSheet(0, {"A:a"});
    sheet->AddPane(*m_third, NStr("B"), 0)->SetName(NStr("c"));
    // Added without AddSheet, so m_panes holds no pointer to this pane, which is deleted further
    // down.
    GelPane* b = sheet->AddPane(*m_second, NStr("C"), 0);
    b->SetName(NStr("b"));
    Settle();
    ASSERT_EQ(Layout(*sheet), "a|c|b");
    SheetUndo record(nullptr, sheet);
    record.SaveState();

    // The second run's pane moves to stack A, leaving stack C empty but present.
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    (void)stacks[0]->AddPane(*b);
    ASSERT_EQ(Layout(*sheet), "a b|c|");
    record.Apply();
    EXPECT_EQ(Layout(*sheet), "a|c|b") << "each run's first pane back in its stack";

    // Without a pane of the run, its entry is skipped.
    record.Apply();
    // After two swaps the record again holds "a|c|b", which names the second run's pane in stack
    // C.
    ASSERT_EQ(Layout(*sheet), "a b|c|");
    // RemovePane takes the pane out of the stack without destroying it, so the test deletes it.
    stacks[0]->RemovePane(*b);
    delete b;
    record.Apply();
    EXPECT_EQ(Layout(*sheet), "a|c|");
}

TEST_F(SheetRecords, ASheetUndoWithoutASheetHoldsAndRestoresNothing)
{
    Sheet* sheet = AddSheet(0, {"A:a"});
    Settle();
    SheetUndo record(nullptr, nullptr);
    record.SaveState();
    EXPECT_EQ(record.GetItemCount(), 0);
    sheet->SetDualColor(true);
    record.Apply();
    EXPECT_TRUE(sheet->IsDualColor());
}

namespace
{
// Counts up in the constructor and down in the destructor, so a leaked or doubly deleted entry
// shows as a wrong number.
int s_alive = 0;

/// A history entry that counts the living ones.
class CountedAction : public NAction
{
public:
    CountedAction() : NAction(nullptr) { ++s_alive; }
    ~CountedAction() override { --s_alive; }
};

// The array holds plain pointers: whoever ends up with the entries has to delete them.
NDynamicArray<NAction*> Entries(int count)
{
    NDynamicArray<NAction*> out;
    for (int i = 0; i < count; ++i)
        (void)out.Add(new CountedAction);
    return out;
}
} // namespace

TEST(ClearHistoryUndo, ExchangesTheHistoryPartBackAndForthAndDeletesWhatItHolds)
{
    TestCommandHost host;
    NUndoList& global = NUndoList::GetGlobal();
    NDynamicArray<NAction*> kept;
    NDynamicArray<NAction*> three = Entries(3);
    // Copies the pointers now, since the swap may empty the array they came from; the order check
    // needs them later.
    const std::vector<NAction*> cleared(three.begin(), three.end());
    // Puts the three entries into the history and moves what was there to kept, to be put back at
    // the end.
    global.SwapArchive(&three, kept);
    {
        ClearHistoryUndo record(nullptr);
        record.SaveState();
        EXPECT_EQ(record.GetEntries().GetCount(), 3);
        EXPECT_EQ(global.GetArchive().GetCount(), 0) << "the history part is taken over";

        // Two entries recorded since the clearing.
        NDynamicArray<NAction*> two = Entries(2);
        NDynamicArray<NAction*> none;
        global.SwapArchive(&two, none);
        record.Apply();
        ASSERT_EQ(global.GetArchive().GetCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(global.GetArchive()[i], cleared[std::size_t(i)]) << "in order";
        EXPECT_EQ(record.GetEntries().GetCount(), 2);
        record.Apply();
        EXPECT_EQ(global.GetArchive().GetCount(), 2);
        EXPECT_EQ(record.GetEntries().GetCount(), 3);
        // Three in the record and two in the history: the exchanges move entries without copying
        // or deleting them.
        EXPECT_EQ(s_alive, 5);
    }
    EXPECT_EQ(s_alive, 2) << "the record deleted its three";
    NDynamicArray<NAction*> rest;
    // The earlier history returns, and rest receives the two remaining entries, which the test
    // then deletes.
    global.SwapArchive(&kept, rest);
    for (int i = 0; i < rest.GetCount(); ++i)
        delete rest[i];
    EXPECT_EQ(s_alive, 0);
}

TEST(GridLinesUndo, SwapsTheUsersGridSettings)
{
    ApplicationPreferences application;
    NUserPreferences preferences(application);
    Sheet::SetUserPreferences(&preferences);
    preferences.grid.Set(0, 10, 10);
    GridLinesUndo record(nullptr);
    record.SaveState();
    // Type, horizontal and vertical get different numbers, so an exchange that mixed up the two
    // subdivisions would show.
    preferences.grid.Set(1, 5, 7);
    record.Apply();
    EXPECT_EQ(preferences.grid.gridType, 0);
    EXPECT_EQ(preferences.grid.horizontalSubdivisions, 10);
    EXPECT_EQ(preferences.grid.verticalSubdivisions, 10);
    record.Apply();
    EXPECT_EQ(preferences.grid.gridType, 1);
    EXPECT_EQ(preferences.grid.horizontalSubdivisions, 5);
    EXPECT_EQ(preferences.grid.verticalSubdivisions, 7);
    // Sheet keeps a pointer to the local preferences, which must be cleared before they go out of
    // scope.
    Sheet::SetUserPreferences(nullptr);
}

TEST_F(SheetRecords, AShapeUndoRestoresTheModeTheAdaptiveModeShowedAndMakesItTheDefault)
{
    ApplicationPreferences application;
    NUserPreferences preferences(application);
    Sheet::SetUserPreferences(&preferences);
    Sheet* sheet = AddSheet(0, {"A:a"});
    Settle();
    GelPane& pane = *m_panes["a"];
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    layer.SetShapeMode(SpotOverlayManager::kModeAdaptive);
    const int shown = layer.GetEffectiveShapeMode();
    ASSERT_NE(shown, SpotOverlayManager::kModeAdaptive);

    auto owned = std::make_unique<SpotShapeUndo>(nullptr);
    SpotShapeUndo* record = owned.get();
    // The record is given no pane. Joining the pane's undo list is the one link made between them,
    // so it has to come before SaveState. The list takes ownership, hence the plain pointer kept
    // above.
    pane.GetUndoList().Append(std::move(owned), NUndoList::GetBatchNumber(),
                              NUndoList::GetBatchTime());
    record->SaveState();
    // The saved mode is the shape in effect, not the adaptive setting, so undoing pins that shape.
    EXPECT_EQ(record->GetSavedMode(), shown);
    layer.SetShapeMode(SpotOverlayManager::kModeCrossed);

    record->Apply();
    EXPECT_EQ(layer.GetShapeMode(), shown);
    EXPECT_EQ(preferences.defaultPeakShape, shown);
    record->Apply();
    EXPECT_EQ(layer.GetShapeMode(), SpotOverlayManager::kModeCrossed);
    EXPECT_EQ(preferences.defaultPeakShape, SpotOverlayManager::kModeCrossed);
    (void)sheet;
    Sheet::SetUserPreferences(nullptr);
}
