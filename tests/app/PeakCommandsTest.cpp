// The peak display, selection and peptide commands over a real sheet of two panes.
#include "app/PeakCommands.h"

#include "app/IdParam.h"

#include "GelWorld.h"
#include "MessageRecorder.h"
#include "SheetPanesWorld.h"
#include "app/ClickCommandsGelHost.h"
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "app/UnbuiltCommands.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/CommandContext.h"
#include "command/NCommandManager.h"
#include "command/NParameter.h"
#include "command/NAction.h"
#include "command/NUndo.h"
#include "command/NUndoList.h"
#include "display/PaneGelHost.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetUndo.h"
#include "sheets/SpotShapeUndo.h"
#include "view/NGridPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/// The sheets' command host in the sheet mode of an open sheet; the fixture's MS-Run, opened
/// outside the file registry, is the one every MS-Run record applies to.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
    Sheet* GetCurrentSheet() override
    {
        // A null current leaves the base class's answer, so only a test that sets it redirects the
        // manager's runs and scripts.
        return current != nullptr ? current : SheetsCommandHost::GetCurrentSheet();
    }
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        // The base lookup goes first. Its null falls back to onlyGel whatever identity was asked
        // for, so this host suits a test with a single MS-Run only.
        Gel* gel = SheetsCommandHost::GetOpenGel(identity);
        return gel != nullptr ? gel : onlyGel;
    }

    // Not owned: the fixture sets it from m_gel once the peaks are added, and until then the
    // fallback is null.
    Gel* onlyGel = nullptr;
    Sheet* current = nullptr; // the manager's runs and scripts act on it when set
};

/// Answers the identifier dialog with one text, or cancels without one.
class IdAnswer : public IdParam::Presenter
{
public:
    // Installing returns the presenter that was active, and the destructor puts it back. Instances
    // must therefore end in reverse order of their creation; copying is deleted because a copy
    // would restore the presenter a second time.
    IdAnswer() : m_previous(IdParam::Install(this)) {}
    IdAnswer(const IdAnswer&) = delete;
    IdAnswer& operator=(const IdAnswer&) = delete;
    ~IdAnswer() override { IdParam::Install(m_previous); }

    // The validator is left unnamed and is not run, so answer reaches the command unchecked. A
    // test must supply text that the command can use.
    bool RunIdDialog(const NBaseString& title, const NBaseString& message, IdParam::Validator,
                     NString& text) override
    {
        // Recorded before the cancel check, so a cancelled dialog also leaves its title and
        // message here.
        shown = std::string(title.GetText()) + " / " + message.GetText();
        if (answer.empty())
            return false;
        text = NStr(answer.c_str());
        return true;
    }

    std::string answer;
    std::string shown;

private:
    IdParam::Presenter* m_previous;
};

// Builds the command table, one run of five peaks and a raw-data sheet whose two panes both show
// that run. Tests select peaks through the overlays, execute a command by number with Run, and
// compare the selection, visibility or undo lists of the panes. Because the panes share the run, a
// change to the run itself concerns both, while selection is kept per pane.
class PeakCommandsTest : public SheetPanesWorld
{
protected:
    PeakCommandsTest()
    {
        m_previousHost = CommandHost::Install(&m_host);
        // The manager is a singleton, so commands left by an earlier test are dropped before the
        // table is built again.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        m_preferences = std::make_unique<NUserPreferences>(m_application);
        Sheet::SetUserPreferences(m_preferences.get());

        // One MS-Run: a charge group of two isotopes, a lone isotope, and a one-point peak.
        m_a = MakeIsotope(3, 3);
        m_b = MakeIsotope(5, 3);
        m_lone = MakeIsotope(9, 6);
        // The third argument 0 gives this peak a box of a single point, which the region test
        // relies on.
        m_point = MakeIsotope(12, 9, 0);
        // The fixture holds the group and its isotopes as plain pointers and deletes none of them
        // itself.
        m_group = new Charge();
        m_group->SetCharge(2);
        m_group->AddChild(m_a);
        m_group->AddChild(m_b);
        // The children are listed next to their group, so the run counts five peaks: four isotopes
        // and the group.
        NDynamicArray<BaseSpot*> peaks;
        for (BaseSpot* peak : std::initializer_list<BaseSpot*>{m_a, m_b, m_lone, m_point, m_group})
            peaks.Add(peak);
        m_gel->AddSpots(nullptr, peaks, true, false);
        m_host.onlyGel = m_gel.Get();
        m_sheet = AddSheet(0, {"s:left", "s:right"});
        // Selection and Select look peaks up by overlay, so the overlays are brought up to date
        // with the run before a test body starts.
        for (GelPane* pane : Panes())
            pane->GetSpotOverlays().SyncOverlays();
    }
    ~PeakCommandsTest() override
    {
        // Sheet keeps a plain pointer to m_preferences. The members are destroyed after this body
        // and the base class with its sheets later still, so the pointer must be cleared here.
        Sheet::SetUserPreferences(nullptr);
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previousHost);
    }

    // These stay the first sheet's panes even after a test points m_sheet at another sheet.
    std::vector<GelPane*> Panes() { return {m_panes["left"], m_panes["right"]}; }

    /// Runs the command's execute as the manager does, in a new batch.
    bool Run(int number)
    {
        // The expectation below only reports a missing command and does not stop the test, hence
        // the separate return before the pointer is used.
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        if (command == nullptr)
            return false;
        // Each run gets a batch of its own, so one later Undo takes back exactly one command in a
        // pane's list.
        NUndoList::OpenBatch();
        // The context is refreshed from m_sheet on every run; a test that assigns another sheet to
        // m_sheet directs the following commands there.
        m_context.Update(m_sheet);
        return command->Execute(m_context);
    }

    // Works on this pane's own list alone, so a command that changed both panes needs one call for
    // each. Passing false redoes the batch instead.
    static void Undo(GelPane& pane, bool undo = true)
    {
        pane.GetUndoList().UndoRedoBatch(undo, 0xFF);
    }

    /// "s" per selected peak, "." otherwise, in the order a, b, lone, point, group.
    std::string Selection(GelPane& pane)
    {
        std::string out;
        for (BaseSpot* peak : std::initializer_list<BaseSpot*>{m_a, m_b, m_lone, m_point, m_group})
        {
            // A peak without an overlay reads as "." just like an unselected one. With only the
            // lone isotope selected the result is "..s..".
            const BaseSpotOverlay* overlay = pane.GetSpotOverlays().GetOverlayOf(*peak);
            out += overlay != nullptr && overlay->IsSelected() ? "s" : ".";
        }
        return out;
    }

    // Adds to the selection without clearing what was selected before. Each peak must already have
    // an overlay in the pane, since the result of the lookup is used directly.
    void Select(GelPane& pane, const std::vector<BaseSpot*>& peaks)
    {
        for (BaseSpot* peak : peaks)
            pane.GetSpotOverlays().GetOverlayOf(*peak)->ChangeState(NVisualObject::kSetSelected);
    }

    SheetModeHost m_host;
    CommandHost* m_previousHost = nullptr;
    ApplicationPreferences m_application;
    // Constructed from m_application and declared after it, so it is destroyed first.
    std::unique_ptr<NUserPreferences> m_preferences;
    CommandContext m_context;
    // The sheet that Run hands to the commands; some tests replace it with one they add.
    Sheet* m_sheet = nullptr;
    Isotope* m_a = nullptr;
    Isotope* m_b = nullptr;
    Isotope* m_lone = nullptr;
    Isotope* m_point = nullptr;
    Charge* m_group = nullptr;
};
} // namespace

TEST_F(PeakCommandsTest, EveryCommandHasItsExecute)
{
    const int built[] = {6101, 6102, 5711, 5712, 41024, 5713, 5714, 5201, 5208, 5203, 41020, 40887,
                         4603, 40994, 40190, 40188, 40189, 40410, 41026, 41051, 40881, 40882,
                         5715, 40883};
    const std::span<const int> unbuilt = GetUnbuiltCommands();
    // Each number must both have an execute and be absent from the list of unbuilt commands, so
    // the two registrations cannot contradict each other.
    for (int number : built)
    {
        EXPECT_NE(CommandExecutes::Find(number), nullptr) << number;
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), number), 0) << number;
    }
}

TEST_F(PeakCommandsTest, SelectionCommandsAndTheirUndo)
{
    GelPane& left = *m_panes["left"];
    GelPane& right = *m_panes["right"];
    struct Case
    {
        const char* what;
        int command;
        // The state of the panes themselves, apart from the peaks selected in them; the commands
        // choose their target panes by it.
        bool leftSelected, rightSelected;
        std::vector<BaseSpot*> leftBefore, rightBefore;
        // In the peptide case the left pane starts with a and lone, the right one with point. The
        // group found through a is then selected in both panes, giving "ss..s" twice, although the
        // right pane had no grouped isotope selected; lone and point are dropped.
        const char* leftAfter;
        const char* rightAfter;
    };
    // Selecting a group selects its isotopes in the pane.
    const Case cases[] = {
        {"select all in the selected pane, the other cleared", 5203, true, false, {}, {m_lone},
         "sssss", "....."},
        {"inverse toggles the selected pane, clears the other", 5208, true, false, {m_lone},
         {m_point}, "ss.ss", "....."},
        {"peptides for a grouped isotope", 40887, true, true, {m_a, m_lone}, {m_point}, "ss..s",
         "ss..s"},
        {"all peptides clears lone peaks first", 40882, true, false, {m_lone, m_point}, {},
         "ss..s", "....."},
    };
    for (const Case& c : cases)
    {
        // The cases share one fixture, so the selection left by the previous case is cleared in
        // both panes first.
        for (GelPane* pane : Panes())
            pane->UnselectAllObjects();
        left.ChangeState(c.leftSelected ? NVisualObject::kSetSelected : NVisualObject::kClearSelected);
        right.ChangeState(c.rightSelected ? NVisualObject::kSetSelected
                                          : NVisualObject::kClearSelected);
        Select(left, c.leftBefore);
        Select(right, c.rightBefore);
        ASSERT_TRUE(Run(c.command)) << c.what;
        EXPECT_EQ(Selection(left), c.leftAfter) << c.what;
        EXPECT_EQ(Selection(right), c.rightAfter) << c.what;
    }
}

TEST_F(PeakCommandsTest, SelectAllPeaksUndoGivesBackEachPanesSelection)
{
    GelPane& left = *m_panes["left"];
    GelPane& right = *m_panes["right"];
    left.ChangeState(NVisualObject::kSetSelected);
    right.ChangeState(NVisualObject::kClearSelected);
    Select(left, {m_lone});
    // Selecting the isotope a alone does not select its group or its sibling, so this pane starts
    // as "s..s.".
    Select(right, {m_point, m_a});
    ASSERT_TRUE(Run(5203));
    ASSERT_EQ(Selection(left), "sssss");
    ASSERT_EQ(Selection(right), ".....");
    // The right pane was not selected, yet the command cleared its peaks, so that change must be
    // in its own list too. Undoing both lists gives "..s.." and "s..s." back.
    for (GelPane* pane : Panes())
        Undo(*pane);
    EXPECT_EQ(Selection(left), "..s..");
    EXPECT_EQ(Selection(right), "s..s.");
    for (GelPane* pane : Panes())
        Undo(*pane, false);
    EXPECT_EQ(Selection(left), "sssss");
    EXPECT_EQ(Selection(right), ".....");
}

TEST_F(PeakCommandsTest, DeletePeptidesDeletesOnlyTheGroupsAndUndoBringsThemBack)
{
    GelPane& left = *m_panes["left"];
    left.ChangeState(NVisualObject::kSetSelected);
    // The lone isotope is selected along with the group to show that the command passes over peaks
    // that are not groups.
    Select(left, {m_group, m_lone});
    ASSERT_TRUE(Run(40881));
    const NDynamicArray<BaseSpot*>& spots = m_gel->GetSpotsManager()->GetSpots();
    // Of five peaks only the group goes. Its two isotopes stay in the run and lose their parent,
    // as the check on a shows.
    EXPECT_EQ(spots.GetCount(), 4);
    for (const BaseSpot* peak : spots)
        EXPECT_NE(peak->GetKind(), BaseSpot::kCharge);
    EXPECT_EQ(m_a->GetParent(), nullptr);

    // The deletion changes the run and not a pane, so its record is looked for in the run's list.
    NUndoList& list = CommandHost::Get().GetGelUndoList(*m_gel);
    ASSERT_NE(list.GetLast(), nullptr);
    EXPECT_EQ(list.GetLast()->GetObjectCount(), 4);
    EXPECT_EQ(static_cast<NUndo*>(list.GetLast())->GetFileData(), m_gel.Get());
    list.UndoRedoBatch(true, 0xFF);
    // The list is empty again after one undo, so the whole deletion was a single batch.
    EXPECT_EQ(list.GetLast(), nullptr);
    // The group is found again by its kind, without relying on m_group still pointing at it after
    // the deletion.
    int groups = 0;
    for (const BaseSpot* peak : m_gel->GetSpotsManager()->GetSpots())
        groups += peak->GetKind() == BaseSpot::kCharge;
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(m_gel->GetSpotsManager()->GetCount(), 5);
}

TEST_F(PeakCommandsTest, RegionFromPeaksGrowsAOnePointBoxByTen)
{
    GelPane& left = *m_panes["left"];
    left.ChangeState(NVisualObject::kSetSelected);
    const QRect point = m_point->GetBounds();
    // Makes sure that the box really has no width, as the growth by ten is what this case is
    // about.
    ASSERT_EQ(point.left, point.right);
    Select(left, {m_point});
    ASSERT_TRUE(Run(40994));
    // Cut to the 16 x 12 image.
    EXPECT_EQ(left.GetSelectionBox().GetRect(),
              QRect(std::max(point.left - 10, 0), std::max(point.top - 10, 0),
                    std::min(point.right + 10, 15), std::min(point.bottom + 10, 11)));
    // The right pane was not selected; having no box and having an empty one both count as
    // untouched.
    EXPECT_EQ(m_panes["right"]->GetSelectionBox().GetRect().IsEmpty() ||
                  !m_panes["right"]->HasSelectionBox(),
              true);
}

TEST_F(PeakCommandsTest, ShapeCommandShowsHiddenPeaksAndUndoHidesThemAgain)
{
    ASSERT_TRUE(Run(5712)); // "Hide All Peaks"
    // Hiding also changes the stored default, which the shape command below has to turn back on.
    EXPECT_FALSE(m_preferences->defaultPeakVisible);
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 0);

    ASSERT_TRUE(Run(40189)); // filled
    NDynamicArray<GelPane*> panes;
    m_sheet->GetAllPanes(panes);
    // Asked over all panes of the sheet, with a second shape as the counter-check.
    EXPECT_TRUE(IsPeakShapeShown(panes, SpotOverlayManager::kModeFilled));
    EXPECT_FALSE(IsPeakShapeShown(panes, SpotOverlayManager::kModeCrossed));
    for (GelPane* pane : Panes())
    {
        EXPECT_GT(pane->GetSpotOverlays().GetVisibleCount(), 0);
        EXPECT_EQ(pane->GetSpotOverlays().GetShapeMode(), SpotOverlayManager::kModeFilled);
    }
    EXPECT_EQ(m_preferences->defaultPeakShape, SpotOverlayManager::kModeFilled);
    EXPECT_TRUE(m_preferences->defaultPeakVisible);

    // One undo per pane must take back the shape and the visibility together. The earlier hide was
    // a batch of its own and stays in force, so the panes end with no visible peaks and the
    // outlined shape.
    for (GelPane* pane : Panes())
        Undo(*pane);
    for (GelPane* pane : Panes())
    {
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 0);
        EXPECT_EQ(pane->GetSpotOverlays().GetShapeMode(), SpotOverlayManager::kModeOutlined);
    }
}

TEST_F(PeakCommandsTest, PeakIdLabelsShowOnTheSelectionAndHideWithOneRecordPerPane)
{
    GelPane& left = *m_panes["left"];
    GelPane& right = *m_panes["right"];
    left.ChangeState(NVisualObject::kSetSelected);
    right.ChangeState(NVisualObject::kSetSelected);
    Select(left, {m_lone});
    Select(right, {m_point});
    // Records are compared by address: a different last record means that the command added one.
    const NAction* before = left.GetUndoList().GetLast();
    ASSERT_TRUE(Run(5713));
    EXPECT_TRUE(left.GetSpotOverlays().GetOverlayOf(*m_lone)->IsLabelShown(1));
    EXPECT_FALSE(left.GetSpotOverlays().GetOverlayOf(*m_point)->IsLabelShown(1));
    EXPECT_TRUE(right.GetSpotOverlays().GetOverlayOf(*m_point)->IsLabelShown(1));
    EXPECT_NE(left.GetUndoList().GetLast(), before);
    EXPECT_NE(right.GetUndoList().GetLast(), nullptr);

    // The peaks are unselected before hiding, which shows that the hide command reaches labels
    // outside the selection too.
    for (GelPane* pane : Panes())
        pane->UnselectAllObjects();
    ASSERT_TRUE(Run(5714));
    EXPECT_FALSE(left.GetSpotOverlays().GetOverlayOf(*m_lone)->IsLabelShown(1));
    EXPECT_FALSE(right.GetSpotOverlays().GetOverlayOf(*m_point)->IsLabelShown(1));
    // Nothing shown any more: hiding again records nothing.
    const NAction* last = left.GetUndoList().GetLast();
    ASSERT_TRUE(Run(5714));
    EXPECT_EQ(left.GetUndoList().GetLast(), last);
}

TEST_F(PeakCommandsTest, SelectPeaksByIdAsksAndSelectsInTheSelectedPanes)
{
    GelPane& left = *m_panes["left"];
    GelPane& right = *m_panes["right"];
    left.ChangeState(NVisualObject::kSetSelected);
    // This pane is not among the selected ones, yet its peak must be cleared by the command, as
    // the later "....." shows.
    Select(right, {m_point});
    IdAnswer dialog;
    dialog.answer = std::to_string(m_lone->GetId());
    ASSERT_TRUE(Run(5201));
    EXPECT_EQ(dialog.shown, "Select Peaks by Id / Enter the peak identifier.");
    EXPECT_EQ(Selection(left), "..s..");
    EXPECT_EQ(Selection(right), ".....");

    dialog.answer.clear();
    EXPECT_FALSE(Run(5201));
    EXPECT_EQ(Selection(left), "..s..") << "a cancel changes nothing";
}

TEST_F(PeakCommandsTest, SelectPeaksByIdRecordsTheEnteredIdentifierAndAScriptGivesIt)
{
    GelPane& left = *m_panes["left"];
    left.ChangeState(NVisualObject::kSetSelected);
    // The manager's own runs do not go through the fixture's m_context; they reach the sheet
    // through the host, so it has to be named there.
    m_host.current = m_sheet;
    NCommandManager& manager = NCommandManager::Instance();
    IdAnswer dialog;
    dialog.answer = std::to_string(m_lone->GetId());
    ASSERT_TRUE(manager.RunCommand(5201));
    EXPECT_EQ(Selection(left), "..s..");
    // Read before the script below runs the same command again.
    const NDynamicArray<NParameter*>& recorded =
        manager.FindCommand(5201)->GetRecordedParameters();
    ASSERT_EQ(recorded.GetCount(), 1);
    EXPECT_STREQ(recorded[0]->GetDefinition().GetKey().GetText(), "Id");
    EXPECT_EQ(recorded[0]->GetInt(), m_lone->GetId());

    // A script names another peak: no dialog, and its identifier is selected instead.
    dialog.shown.clear();
    MessageRecorder boxes; // "Run Script" answered with its first button
    const std::string id = std::to_string(m_point->GetId());
    // The element names follow the command's title with underscores, and the inner one is the
    // recorded parameter's key, "Id".
    manager.RunScript(NStr("Peaks"),
                      NStr(("<?xml version=\"1.0\"?><Script><Select_Peaks_by_Id><Id>" + id +
                            "</Id></Select_Peaks_by_Id></Script>")
                               .c_str()));
    EXPECT_EQ(dialog.shown, "");
    EXPECT_EQ(Selection(left), "...s.");
    // Only the script's own question may appear; a box with another title fails and prints its
    // text.
    for (const MessageRecorder::Message& box : boxes.Messages())
        EXPECT_EQ(box.title, "Run Script") << box.text;
    m_host.current = nullptr;
}

TEST_F(PeakCommandsTest, ShowOnlyEnabledPeaksOnMatchSetSheetsOnly)
{
    // The program's host finds a peak's overlay in a pane.
    struct InstalledPaneHost : PaneGelHost
    {
        InstalledPaneHost() : previous(GelHost::Install(this)) {}
        ~InstalledPaneHost() override { (void)GelHost::Install(previous); }
        GelHost* previous;
    } peakHost;
    // The flags are changed before the first run, so the raw-data sheet has something it could
    // wrongly hide.
    m_lone->SetEnabled(false);
    m_point->SetEnabled(false);
    // On a raw-data sheet: nothing changes.
    ASSERT_TRUE(Run(41024));
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 5);

    // Kind 1 gives a match set sheet, which the cast below confirms. From here Run acts on it.
    m_sheet = AddSheet(1, {"m:one"});
    GelPane& pane = *m_panes["one"];
    pane.GetSpotOverlays().SyncOverlays();
    auto* matchSet = static_cast<MatchSetSheet*>(m_sheet->RuntimeCast(MatchSetSheet::s_runtimeInfo));
    ASSERT_NE(matchSet, nullptr);
    ASSERT_TRUE(Run(41024));
    EXPECT_TRUE(matchSet->ShowsOnlyEnabledPeaks());
    EXPECT_FALSE(pane.GetSpotOverlays().GetOverlayOf(*m_lone)->IsVisible());
    EXPECT_TRUE(pane.GetSpotOverlays().GetOverlayOf(*m_a)->IsVisible());
    // None enabled: every peak hidden.
    for (BaseSpot* peak : std::initializer_list<BaseSpot*>{m_a, m_b, m_group})
        peak->SetEnabled(false);
    // The filter is applied by hand after the flags change, because running the command again
    // would switch the mode off.
    matchSet->ApplyEnabledPeaksFilter();
    EXPECT_EQ(pane.GetSpotOverlays().GetVisibleCount(), 0);
    // The command is a toggle: its second run ends the filter, and all five peaks show although
    // each of them is disabled.
    ASSERT_TRUE(Run(41024));
    EXPECT_FALSE(matchSet->ShowsOnlyEnabledPeaks());
    EXPECT_EQ(pane.GetSpotOverlays().GetVisibleCount(), 5);
}

TEST_F(PeakCommandsTest, ShowAllShowsThePeaksInTheirOwnBatch)
{
    // Hide and show are two runs and so two batches. One undo takes back only the show and leaves
    // zero visible peaks, and the redo brings all five back.
    ASSERT_TRUE(Run(5712));
    ASSERT_TRUE(Run(6101));
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 5);
    EXPECT_TRUE(m_preferences->defaultPeakVisible);
    for (GelPane* pane : Panes())
        Undo(*pane);
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 0);
    for (GelPane* pane : Panes())
        Undo(*pane, false);
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 5);
}

TEST_F(PeakCommandsTest, DeletePeaksAsksThenDeletesWithUndoAndRedo)
{
    GelPane& left = *m_panes["left"];
    left.ChangeState(NVisualObject::kSetSelected);
    // Selecting the group brings in a and b, so with the lone isotope the question counts three
    // peaks and one peptide. Those four leave only the one-point peak of the five.
    Select(left, {m_group, m_lone});
    // The program's MS-Run host, under whose "Delete Peak" the deletion records its undo.
    struct InstalledHost
    {
        // The host member is declared before previous and is therefore fully constructed when its
        // address is installed. Swapping the two declarations would install an object not yet
        // built.
        InstalledHost() : previous(GelHost::Install(&host)) {}
        ~InstalledHost() { (void)GelHost::Install(previous); }
        ClickCommandsGelHost host;
        GelHost* previous;
    } installed;
    MessageRecorder boxes;
    ASSERT_TRUE(Run(4603));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& question = boxes.Messages()[0];
    EXPECT_EQ(question.title, "Delete Peak");
    EXPECT_EQ(question.text, "Are you sure you want to delete peaks?");
    EXPECT_EQ(question.detail, "You will delete 3 peaks and 1 peptides from 1 MS-Runs.");
    EXPECT_EQ(m_gel->GetSpotsManager()->GetCount(), 1);

    // The deletion is kept in the run's list, and one batch covers isotopes and group alike: the
    // count goes from 1 to 5 and back to 1.
    NUndoList& list = CommandHost::Get().GetGelUndoList(*m_gel);
    list.UndoRedoBatch(true, 0xFF);
    EXPECT_EQ(m_gel->GetSpotsManager()->GetCount(), 5);
    list.UndoRedoBatch(false, 0xFF);
    EXPECT_EQ(m_gel->GetSpotsManager()->GetCount(), 1);

    // Without a selected peak nothing is asked.
    left.UnselectAllObjects();
    // The false result and the unchanged number of messages together show that the command stopped
    // before asking.
    EXPECT_FALSE(Run(4603));
    EXPECT_EQ(boxes.Messages().size(), 1u);
}

TEST_F(PeakCommandsTest, HideAllHidesPeaksLabelsAndVectors)
{
    GelPane& left = *m_panes["left"];
    left.ChangeState(NVisualObject::kSetSelected);
    // Set directly on the overlay, without a command, so that there is a label to hide.
    left.GetSpotOverlays().GetOverlayOf(*m_lone)->SetLabel(1, true);
    m_sheet->SetShowVectors(true);
    ASSERT_TRUE(Run(6102));
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 0);
    EXPECT_FALSE(left.GetSpotOverlays().GetOverlayOf(*m_lone)->IsLabelShown(1));
    EXPECT_FALSE(m_sheet->ShowsVectors());
    EXPECT_FALSE(m_preferences->defaultPeakVisible);

    // The vectors come back with their own batch of the sheet's list, and go again on redo.
    NUndoList& sheetList = m_sheet->GetUndoList();
    ASSERT_NE(sheetList.GetLast(), nullptr);
    sheetList.UndoRedoBatch(true, 0xFF);
    EXPECT_TRUE(m_sheet->ShowsVectors());
    for (GelPane* pane : Panes())
        EXPECT_EQ(pane->GetSpotOverlays().GetVisibleCount(), 0) << "peaks are another batch";
    sheetList.UndoRedoBatch(false, 0xFF);
    EXPECT_FALSE(m_sheet->ShowsVectors());

    // Without vectors shown the sheet's list gets no vectors record (the annotations' own
    // visibility record may come).
    const NAction* last = sheetList.GetLast();
    ASSERT_TRUE(Run(6102));
    const NAction* after = sheetList.GetLast();
    // Accepts an unchanged list or a new last record of another class. The cast of a null pointer
    // gives null, so an empty list passes too.
    EXPECT_TRUE(after == last || dynamic_cast<const SheetUndo*>(after) == nullptr);
}

TEST_F(PeakCommandsTest, RegionFromPeaksBringsTheBoxedPaneOntoItsStacksPage)
{
    // One pane a page: "far" is on the second page of stack "s".
    m_sheet = AddSheet(0, {"s:near", "s:far"});
    for (const char* name : {"near", "far"})
        m_panes[name]->GetSpotOverlays().SyncOverlays();
    GelPane& far = *m_panes["far"];
    GelStackPane* stack = far.GetGridCell()->GetStackPane();
    stack->SetLayout(1, 1);
    stack->SetSize(QPoint(200, 100));
    // Lets the queued callbacks run after the new layout and size, before the list of shown cells
    // is read.
    RunDelayedCallbacks();
    const auto shown = [&](GelPane& pane)
    {
        // The list holds grid cells, so the pane is looked up through its cell, which must be
        // there exactly once.
        const NDynamicArray<NVisualObject*>& list = stack->GetInnerGrid().GetShownList();
        return std::count(list.begin(), list.end(), pane.GetGridCell()) == 1;
    };
    // The starting state matters: if "far" were already shown, the later check would pass without
    // any page change.
    ASSERT_EQ(stack->GetInnerGrid().GetShownList().GetCount(), 1);
    ASSERT_FALSE(shown(far));

    far.ChangeState(NVisualObject::kSetSelected);
    Select(far, {m_lone});
    ASSERT_TRUE(Run(40994));
    EXPECT_FALSE(far.GetSelectionBox().GetRect().IsEmpty());
    // No delayed callbacks are run after the command, so the page must already have changed when
    // it returns.
    EXPECT_TRUE(shown(far));

    // No selected peak in a selected pane: nothing to box, nothing scrolls.
    far.UnselectAllObjects();
    // The command reports failure when no selected pane has a selected peak.
    EXPECT_FALSE(Run(40994));
}
