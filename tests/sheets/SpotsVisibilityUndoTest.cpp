/*
 * Checks that undo records of spot visibility take the state before a change, give it back on undo
 * and bring the change back on redo. The tests share one order: build a gel with peaks, sync the
 * pane's overlays, open an undo batch, record, and only then change the overlays. PaneListsHost
 * sends the records to the pane's own undo list, where the tests look at them. The last test
 * covers the sheet-wide record of peaks, which goes to the undo lists of the gels instead.
 */
#include "sheets/SpotsVisibilityUndo.h"

#include "GelWorld.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPeaksUndo.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
/// The tests' command host with the panes' own undo lists.
class PaneListsHost : public TestCommandHost
{
public:
    // Without this override the tests that look into pane.GetUndoList() could not count on finding
    // their records there.
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.GetUndoList(); }
};

/// "v" visible, "1" peak label, "0" group label, "s" selected, per peak in order.
std::string States(GelPane& pane, const std::vector<std::int32_t>& ids)
{
    // Each peak ends with "|", so a hidden peak without labels gives just "|", while a peak
    // without an overlay gives "-|". Visible with its peak label is "v1|".
    std::string out;
    for (std::int32_t id : ids)
    {
        const BaseSpotOverlay* overlay = pane.GetSpotOverlays().GetOverlayOfPeakId(id);
        if (overlay == nullptr)
        {
            out += "-|";
            continue;
        }
        out += overlay->IsVisible() ? "v" : "";
        out += overlay->IsLabelShown(1) ? "1" : "";
        out += overlay->IsLabelShown(0) ? "0" : "";
        out += overlay->IsSelected() ? "s" : "";
        out += "|";
    }
    return out;
}

struct VisibilityCase
{
    // The name goes to SCOPED_TRACE and tells which case failed.
    const char* name;
    /// Records, then changes the pane; answers the expected item count of the record.
    std::function<int(GelPane&, NCmd&, const std::vector<BaseSpot*>&)> change;
    const char* before; // states before the change, after undo
    const char* after;  // states after the change, after redo
};
} // namespace

TEST(SpotsVisibilityUndo, UndoAndRedoSwapTheOverlayStates)
{
    const VisibilityCase cases[] = {
        {"ShowPeakIdOfTheSelection",
         [](GelPane& pane, NCmd& command, const std::vector<BaseSpot*>& peaks)
         {
             NDynamicArray<GelPane*> panes;
             panes.Add(&pane);
             // Recorded before the labels are set, because the record must hold the old states.
             // Only the two selected peaks are taken, hence two items.
             RecordSelectedSpotsVisibilityUndos(panes, &command);
             for (BaseSpot* peak : {peaks[0], peaks[1]})
                 pane.GetSpotOverlays().GetOverlayOf(*peak)->SetLabel(1, true);
             return 2;
         },
         // Selection is not restored: the pane is left without selected peak.
         "v|v|v|", "v1|v1|v|"},
        {"CreatorRecordsOnlyWhatItIsGiven",
         [](GelPane& pane, NCmd& command, const std::vector<BaseSpot*>& peaks)
         {
             // The third peak is not selected, which shows that the creator goes by what it is
             // handed and not by the selection. Hiding it and showing its label turns "v|" into
             // "1|".
             SpotsVisibilityUndoCreator creator(&command, pane);
             BaseSpotOverlay& overlay = *pane.GetSpotOverlays().GetOverlayOf(*peaks[2]);
             creator.Record(overlay);
             overlay.ChangeState(NVisualObject::kClearVisible);
             overlay.SetLabel(1, true);
             return 1;
         },
         "v|v|v|", "v|v|1|"},
        // Redo hides them again (the states left are taken before the layer is shown).
        {"HideAllPeaksShowsTheLayerAgain",
         [](GelPane& pane, NCmd& command, const std::vector<BaseSpot*>&)
         {
             // Takes all three peaks, though only two are selected.
             RecordUndo(pane, &command, AllSpotsVisibilityUndo::Create);
             pane.GetSpotOverlays().SetPeaksVisibility(NVisualObject::kClearVisible);
             return 3;
         },
         "v|v|v|", "|||"},
    };
    for (const VisibilityCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PaneListsHost commands;
        TestClickCmd command("Show Peak Id");
        Ptr<Gel> gel = MakeGel("visibility");
        std::vector<BaseSpot*> peaks;
        NDynamicArray<BaseSpot*> list;
        for (int k = 0; k < 3; ++k)
        {
            peaks.push_back(MakeIsotope(100 + 20 * k, 50));
            list.Add(peaks.back());
        }
        gel->AddSpots(nullptr, list, true, true);
        GelPane pane(*gel, nullptr);
        // The overlays are made from the gel's peaks here; the GetOverlayOf calls below
        // dereference their result and need them to exist.
        pane.GetSpotOverlays().SyncOverlays();
        std::vector<std::int32_t> ids;
        for (BaseSpot* peak : peaks)
            ids.push_back(peak->GetId());
        // The first two peaks form the selection that the first case records. The expected strings
        // hold no "s", so the selection must be gone after undo.
        for (BaseSpot* peak : {peaks[0], peaks[1]})
            pane.GetSpotOverlays().GetOverlayOf(*peak)->ChangeState(NVisualObject::kSetBoth);

        // Opened before the change, so that the record falls into a batch of its own and one
        // UndoRedoBatch call takes it back.
        NUndoList::OpenBatch();
        const int items = c.change(pane, command, peaks);
        NUndoList& undo = pane.GetUndoList();
        // An assertion that stops the test, since the next line reads entry 0.
        ASSERT_EQ(undo.GetUndoStack().GetCount(), 1);
        EXPECT_EQ(undo.GetUndoStack()[0]->GetItemCount(), items);
        // True undoes and false redoes, as the two expected strings show.
        undo.UndoRedoBatch(true, -1);
        EXPECT_EQ(States(pane, ids), c.before);
        undo.UndoRedoBatch(false, -1);
        EXPECT_EQ(States(pane, ids), c.after);
    }
}

// Runs opened after an undone "Hide All Peaks" (or "Show All Peaks") must not take the undone
// state as their default.
TEST(SpotsVisibilityUndo, AllPeaksRecordsPutTheDefaultVisibilityBack)
{
    // Runs both ways: hiding all from a shown start, and showing all from a hidden one.
    for (const bool shownBefore : {true, false})
    {
        SCOPED_TRACE(shownBefore ? "hide all undone" : "show all undone");
        PaneListsHost commands;
        TestClickCmd command(shownBefore ? "Hide All Peaks" : "Show All Peaks");
        ApplicationPreferences application;
        NUserPreferences preferences(application);
        // Sheet keeps a static pointer to this local object, so it is set back to null at the end
        // of each round.
        Sheet::SetUserPreferences(&preferences);
        Ptr<Gel> gel = MakeGel("default");
        NDynamicArray<BaseSpot*> list;
        list.Add(MakeIsotope(100, 50));
        list.Add(MakeIsotope(140, 50));
        gel->AddSpots(nullptr, list, true, true);
        GelPane pane(*gel, nullptr);
        SpotOverlayManager& layer = pane.GetSpotOverlays();
        layer.SyncOverlays();
        const auto state = [](bool shown)
        { return shown ? NVisualObject::kSetVisible : NVisualObject::kClearVisible; };
        // The layer and the preference start out agreeing. Both are then flipped after the record
        // is made, so undo has to bring back the two together.
        layer.SetPeaksVisibility(state(shownBefore));
        preferences.defaultPeakVisible = shownBefore;

        NUndoList::OpenBatch();
        RecordUndo(pane, &command, AllSpotsVisibilityUndo::Create);
        layer.SetPeaksVisibility(state(!shownBefore));
        preferences.defaultPeakVisible = !shownBefore;

        pane.GetUndoList().UndoRedoBatch(true, -1);
        EXPECT_EQ(preferences.defaultPeakVisible, shownBefore);
        // The count is above zero exactly when the peaks are shown, so one comparison serves both
        // rounds.
        EXPECT_EQ(layer.GetVisibleCount() > 0, shownBefore);
        pane.GetUndoList().UndoRedoBatch(false, -1);
        EXPECT_EQ(preferences.defaultPeakVisible, !shownBefore);
        EXPECT_EQ(layer.GetVisibleCount() > 0, !shownBefore);
        Sheet::SetUserPreferences(nullptr);
    }
}

TEST(SpotsVisibilityUndo, ARecordDropsAPeakDeletedSince)
{
    PaneListsHost commands;
    // The panes' host: overlays leave with their peaks.
    struct InstalledPaneHost : PaneGelHost
    {
        // Installing answers the host that was there before, which the destructor puts back. The
        // object is declared ahead of the gel and the pane, so it is destroyed after them and
        // still serves while they go.
        InstalledPaneHost() : previous(Install(this)) {}
        ~InstalledPaneHost() override { (void)Install(previous); }
        GelHost* previous;
    } paneHost;
    TestClickCmd command("Show Peak Id");
    Ptr<Gel> gel = MakeGel("dropped");
    NDynamicArray<BaseSpot*> list;
    list.Add(MakeIsotope(100, 50));
    list.Add(MakeIsotope(200, 50));
    gel->AddSpots(nullptr, list, true, true);
    GelPane pane(*gel, nullptr);
    pane.GetSpotOverlays().SyncOverlays();
    NUndoList::OpenBatch();
    RecordUndo(pane, &command, AllSpotsVisibilityUndo::Create);
    NAction* record = pane.GetUndoList().GetLast();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetItemCount(), 2);
    NDynamicArray<BaseSpot*> gone;
    gone.Add(list[0]);
    // The first argument lists the spots to remove and the second those to add, so this deletes
    // one of the two recorded peaks and adds none.
    gel->AddSpots(&gone, NDynamicArray<BaseSpot*>(), false, false);
    // The record still has an item for the deleted peak. Applying it must drop that item and keep
    // the other, taking the count from 2 to 1.
    record->Apply();
    EXPECT_EQ(record->GetItemCount(), 1);
}

TEST(SheetPeaksUndo, AllPeaksRecordsGoOnEachShownRunOnce)
{
    TestCommandHost commands;
    TestClickCmd command("Enable Peaks");
    GelPane::InstallFactory();
    std::map<std::string, Ptr<Gel>> gels;
    for (const char* name : {"a", "b", "c"})
        gels[name] = MakeGel(name);
    NDynamicArray<BaseSpot*> peaks;
    peaks.Add(MakeIsotope(100, 50));
    peaks.Add(MakeIsotope(200, 50));
    gels["a"]->AddSpots(nullptr, peaks, true, true);
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), Sheet::kRawDataSheet));
    // Run a is shown twice and c not at all. The expected records are therefore one for a, one for
    // b although it has no peaks, and none for c.
    for (const char* entry : {"a", "b", "a"})
        (void)sheet->AddPane(*gels[entry], NStr("A"), 0);
    NUndoList::OpenBatch();
    RecordAllSpotsUndoOfSheet(*sheet, &command);
    for (const char* name : {"a", "b", "c"})
    {
        SCOPED_TRACE(name);
        const NDynamicArray<NAction*>& stack = gels[name]->GetUndoList().GetUndoStack();
        ASSERT_EQ(stack.GetCount(), *name == 'c' ? 0 : 1);
        if (*name == 'a')
        {
            EXPECT_EQ(stack[0]->GetItemCount(), 2);
        }
    }
    // The record of a brings the enabled flags back.
    peaks[0]->SetEnabled(false);
    gels["a"]->GetUndoList().UndoRedoBatch(true, 16);
    // Found again by its id, so the check is made on the spot the gel holds after the undo.
    EXPECT_TRUE(gels["a"]->GetSpotsManager()->FindSpot(peaks[0]->GetId())->IsEnabled());
    sheet.reset();
}
