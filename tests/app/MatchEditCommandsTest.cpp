// The match editing and match display commands over a match-set sheet of three MS-Runs.
#include "app/MatchEditCommands.h"

#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "app/IdParam.h"
#include "app/UnbuiltCommands.h"
#include "base/NModificationNotifier.h"
#include "command/ClickCmd.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "match/MatchingMS.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulationLeaf.h"
#include "project/PopulationLoader.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// The renaming holds for ViewFakes.h alone, so a TestPane in it becomes ViewTestPane and the name
// stays free for the headers that follow.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Replaces just the application mode; the other host calls keep the behaviour of
// SheetsCommandHost.
class ProgramHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

// Passes the two match-set calls of the gel host on to the sheet functions, so commands that go
// through GelHost work on the real undo lists and match tables of the sheet.
class MatchingGelHost : public PaneGelHost
{
public:
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override
    {
        // The free function takes the command first and by address, the reverse of the host call.
        PushMatchSetUndoOfSheet(&command, sheet);
    }
    void ClearMatchTable(Sheet& sheet) override { ClearMatchTableOfSheet(sheet); }
};

/// Answers the identifier dialog with one text.
class IdAnswer : public IdParam::Presenter
{
public:
    // The presenter is global: the constructor puts this object in place and keeps the one before
    // it, which the destructor reinstates. Instances must therefore end in the reverse order of
    // their creation, and copying is ruled out because a copy would reinstate the old presenter a
    // second time.
    IdAnswer() : m_previous(IdParam::Install(this)) {}
    IdAnswer(const IdAnswer&) = delete;
    IdAnswer& operator=(const IdAnswer&) = delete;
    ~IdAnswer() override { IdParam::Install(m_previous); }
    // An empty answer stands for a cancelled dialog: it returns false and leaves the text as it
    // was. The validator is not called, so whatever the test sets reaches the command unchecked.
    bool RunIdDialog(const NBaseString&, const NBaseString&, IdParam::Validator,
                     NString& text) override
    {
        if (answer.empty())
            return false;
        text = NStr(answer.c_str());
        return true;
    }
    // Read when the dialog runs, not when the object is made, so a test can change it between two
    // commands.
    std::string answer;

private:
    IdParam::Presenter* m_previous;
};

/// Match set "A" of MS-Runs a (the reference), b and c, each with four lone isotopes 0 to 3; a
/// also has a charge group "g" of isotopes 4 and 5.
class MatchEditCommands : public ::testing::Test
{
protected:
    // Hosts, commands and the callback queue are set up before the sheet opens, because they are
    // global and a sheet may use them from its first moment. If the sheet does not open, the
    // constructor returns with sheet null and no peaks, which is why the tests that use the sheet
    // begin by asserting that it exists.
    MatchEditCommands()
    {
        // Taking the maker out first yields the one that was in force, so the destructor can put
        // it back after MatchSetTables::Install has run.
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        m_previousHost = CommandHost::Install(&m_host);
        GelPane::InstallFactory();
        // The command manager outlives a single test, so it is emptied before registration; toggle
        // states and commands of the previous test would otherwise carry over.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        // The seed goes up with each image, giving a, b and c the seeds 1, 2 and 3.
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        sheet->GetAllPanes(panes);
        for (const char* name : {"a", "b", "c"})
        {
            GelPane& pane = PaneOf(name);
            NDynamicArray<BaseSpot*> list;
            std::vector<BaseSpot*>& named = peaks[name];
            // The same four argument pairs are used on each run: (3, 3), (8, 7), (13, 11) and (18,
            // 15). Peaks with the same digit, such as a0, b0 and c0, are thus counterparts.
            for (int i = 0; i < 4; ++i)
                named.push_back(MakeIsotope(3 + 5 * i, 3 + 4 * i));
            if (std::string(name) == "a")
            {
                named.push_back(MakeIsotope(25, 20));
                named.push_back(MakeIsotope(27, 20));
                // The group is added to the gel together with its two isotopes but is not put in
                // the peaks map, so tests reach it through the group field and through its members
                // a4 and a5.
                group = new Charge();
                group->SetCharge(2);
                group->AddChild(named[4]);
                group->AddChild(named[5]);
                list.Add(group);
            }
            for (BaseSpot* peak : named)
                list.Add(peak);
            // Spots go in first, then the index is rebuilt, then the overlays are synchronised.
            // Select works through overlays, so without the last step it would find nothing to
            // select and do so silently.
            pane.GetGel().GetSpotsManager()->AddSpots(list, false);
            pane.GetGel().GetSpotsManager()->Reindex();
            pane.GetSpotOverlays().SyncOverlays();
        }
        Pump();
    }
    // Sheets go first, while manager, commands and hosts still exist, and the pump then delivers
    // what their deletion left pending. Asking the manager for its sheets also covers a second
    // sheet that a test opened. The previous hosts and maker come back last, when nothing of this
    // fixture needs its own any more.
    ~MatchEditCommands() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previousHost);
        (void)GelHost::Install(m_previousGelHost);
        (void)LoadedMatches::Install(m_previousMaker);
    }

    // Delivers notifications twice because a callback fired in between can raise new ones; with
    // one round those would stay pending and a test would read an outdated state.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    BasePairTable& Flat() { return MatchSetTables::Of(sheet->GetMatchSet())->GetTable(); }

    // Compares leaves, so the result does not depend on the order of panes in the sheet. An
    // unknown run name throws out_of_range from the map lookup, a run without a pane from the end
    // of the method.
    GelPane& PaneOf(const std::string& run)
    {
        for (GelPane* pane : panes)
            if (pane->GetGel().GetLeaf() == leaves.at(run))
                return *pane;
        throw std::out_of_range(run);
    }

    /// "a0 b1": a letter names an MS-Run, the digits a peak of it.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        // For "a0 b1" the words give peaks["a"][0] and peaks["b"][1]. An empty list gives an empty
        // vector; an unknown letter or a digit past the end throws instead of returning a wrong
        // peak.
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
            out.push_back(peaks.at(word.substr(0, 1)).at(std::size_t(std::stoi(word.substr(1)))));
        return out;
    }

    // The group is tested first since the map does not hold it. A peak that is neither the group
    // nor in the map becomes "?", which makes the compared text differ visibly rather than
    // dropping the peak.
    std::string NameOf(const BaseSpot* peak)
    {
        if (peak == group)
            return "g";
        for (auto& [run, list] : peaks)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] == peak)
                    return run + std::to_string(i);
        return "?";
    }

    /// The matches as "a0 b0 c0" each, sorted, separated by " | ".
    std::string Matches()
    {
        // Pending changes are delivered before the table is read. Names are sorted within a match
        // and then the matches among themselves, so the order in the table has no effect: {b1, a1}
        // and {c0, a0, b0} read "a0 b0 c0 | a1 b1".
        Pump();
        std::vector<std::string> rows;
        std::vector<BaseSpot*> match;
        for (int m = 0; m < Flat().GetPairCount(); ++m)
        {
            Flat().GetPairPeaks(m, match);
            std::vector<std::string> names;
            for (BaseSpot* peak : match)
                names.push_back(NameOf(peak));
            std::sort(names.begin(), names.end());
            std::string row;
            for (const auto& n : names)
                row += (row.empty() ? "" : " ") + n;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const auto& r : rows)
            out += (out.empty() ? "" : " | ") + r;
        return out;
    }

    // Writes to the table directly, without a command or a new undo batch, so it sets up a
    // starting state rather than a step that a test takes back.
    void Pair(const std::string& list)
    {
        Flat().PairPeaks(Peaks(list));
        Pump();
    }

    // Offers each peak to all panes and acts where an overlay exists. It adds to the present
    // selection, so tests that run several cases unselect everything first.
    void Select(const std::string& list)
    {
        for (BaseSpot* peak : Peaks(list))
            for (GelPane* pane : panes)
                if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*peak))
                    overlay->ChangeState(NVisualObject::kSetSelected);
    }

    // One letter per run, so "ab" chooses two panes. An empty string passes an empty list, which
    // leaves no pane selected; the refusal cases for missing MS-Runs depend on that.
    void SelectPanes(const std::string& runs)
    {
        NDynamicArray<GelPane*> chosen;
        for (char run : runs)
            chosen.Add(&PaneOf(std::string(1, run)));
        sheet->SelectPanes(chosen, true);
    }

    /// The selected peaks of every pane as "a0 b0 ...".
    std::string Selected()
    {
        std::vector<std::string> names;
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpotOverlay*> selected;
            pane->GetSpotOverlays().GetSelectedOverlays(selected);
            for (BaseSpotOverlay* overlay : selected)
                names.push_back(NameOf(&overlay->GetSpot()));
        }
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names)
            out += (out.empty() ? "" : " ") + n;
        return out;
    }

    // Opens a batch first, so everything the command records is taken back by one Undo. The
    // context is refreshed from the sheet just before execution, since the selection may have
    // changed. A true result does not mean that anything was altered: commands that refuse with a
    // message return true as well, while a cancelled dialog returns false.
    bool Run(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        if (command == nullptr)
            return false;
        NUndoList::OpenBatch();
        context.Update(sheet);
        const bool result = command->Execute(context);
        Pump();
        return result;
    }

    // Refreshes the context as Run does but opens no batch, as nothing is executed. A command that
    // is not registered counts as disabled.
    bool Enabled(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        context.Update(sheet);
        return command != nullptr && command->IsEnabled(context);
    }

    // Fails the test if there was no batch to take back, so an undo that finds nothing cannot pass
    // unnoticed.
    void Undo()
    {
        EXPECT_NE(UndoRedo(sheet, true, 31), NUndoList::kNoBatch);
        Pump();
    }

    MatchingGelHost m_gelHost;
    ProgramHost m_host;
    GelHost* m_previousGelHost = nullptr;
    CommandHost* m_previousHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    NoticeRecorder notices;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    // Filled once by the constructor and not refreshed by Undo. Where an undo restores peaks from
    // records, the gel has to be asked again.
    std::map<std::string, std::vector<BaseSpot*>> peaks;
    Charge* group = nullptr;
    MatchSetSheet* sheet = nullptr;
    NDynamicArray<GelPane*> panes;
    CommandContext context;
};
} // namespace

// Checks both sides of the registration: each number must have an execute function and must be
// gone from the list of unbuilt commands.
TEST_F(MatchEditCommands, TheTenCommandsAreBuilt)
{
    const std::span<const int> unbuilt = GetUnbuiltCommands();
    for (int number : {4851, 4852, 7004, 5431, 5403, 5434, 5901, 40094, 40095, 40212})
    {
        EXPECT_NE(CommandExecutes::Find(number), nullptr) << number;
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), number), 0) << number;
    }
}

// The selected a4 is a member of g, and the match receives the group in its place, hence "b1 g".
// Since g is enabled and b1 is not, the command enables b1; a single undo has to revert both the
// match and that change.
TEST_F(MatchEditCommands, AddMatchesPairsTheGroupAndEnablesTheMatchUnderOneUndo)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Peaks("b1")[0]->SetEnabled(false);
    SelectPanes("ab");
    Select("a4 b1");
    ASSERT_TRUE(Run(4851));
    EXPECT_EQ(Matches(), "b1 g");
    EXPECT_TRUE(Peaks("b1")[0]->IsEnabled());
    EXPECT_TRUE(group->IsEnabled());
    Undo();
    EXPECT_EQ(Matches(), "");
    // The peaks came back as records: look b1 up again by identifier.
    Gel& b = PaneOf("b").GetGel();
    const BaseSpot* b1 = b.GetSpotsManager()->FindSpot(Peaks("b1")[0]->GetId());
    ASSERT_NE(b1, nullptr);
    EXPECT_FALSE(b1->IsEnabled());
}

// The counterpart of the mixed case: when no peak of the new match is enabled, the command leaves
// them all disabled.
TEST_F(MatchEditCommands, AddMatchesKeepsAllDisabledPeaksDisabled)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Peaks("a0")[0]->SetEnabled(false);
    Peaks("c0")[0]->SetEnabled(false);
    SelectPanes("ac");
    Select("a0 c0");
    ASSERT_TRUE(Run(4851));
    EXPECT_EQ(Matches(), "a0 c0");
    EXPECT_FALSE(Peaks("a0")[0]->IsEnabled());
    EXPECT_FALSE(Peaks("c0")[0]->IsEnabled());
}

// Selecting b0 takes that one peak out of its match: "a0 b0 c0" shrinks to "a0 c0", which still
// joins two runs and so remains. The match a1 b1 has no selected peak and is untouched.
TEST_F(MatchEditCommands, DeleteMatchesAsksWordForWordAndUndoes)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Pair("a0 b0 c0");
    Pair("a1 b1");
    SelectPanes("b");
    Select("b0");
    MessageRecorder messages;
    ASSERT_TRUE(Run(4852));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Delete Matches");
    EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to delete matches?");
    EXPECT_EQ(messages.Messages()[0].detail,
              "You will remove matches between 1 peaks in 1 MS-Runs from 1 matchSets");
    EXPECT_EQ(Matches(), "a0 c0 | a1 b1");
    Undo();
    EXPECT_EQ(Matches(), "a0 b0 c0 | a1 b1");
}

// Each case expects exactly one message, a true result and the match a0 b0 unchanged. The two
// texts tell apart a missing selection from a selection that holds no match, as with b2 or the run
// c.
TEST_F(MatchEditCommands, RefusalsOfTheEditingCommands)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    struct Case
    {
        const char* what;
        int command;
        const char* panes;
        const char* selected;
        const char* text;
        const char* detail;
    };
    const Case cases[] = {
        {"delete without selected peaks", 4852, "ab", "", "Nothing can be done",
         "No matches are selected."},
        {"delete of unmatched peaks", 4852, "b", "b2", "No match was deleted",
         "No match was deleted because no one was selected"},
        {"unmatch without selected MS-Runs", 7004, "", "", "Nothing can be done",
         "No MS-Runs are selected."},
        {"unmatch of MS-Runs without matches", 7004, "c", "", "No match was deleted",
         "No match was deleted because no one was found"},
    };
    Pair("a0 b0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one sheet, so the peaks selected by the previous case must be cleared
        // first.
        for (GelPane* pane : panes)
            pane->GetSpotOverlays().UnselectAll();
        SelectPanes(c.panes);
        Select(c.selected);
        MessageRecorder messages;
        EXPECT_TRUE(Run(c.command));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, c.text);
        EXPECT_EQ(messages.Messages()[0].detail, c.detail);
        EXPECT_EQ(Matches(), "a0 b0");
    }
}

TEST_F(MatchEditCommands, UnmatchRunsRemovesMatchesAndPeaksOfMatchingUnderOneUndo)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // What an earlier matching left on b: a group it created of two attached isotopes.
    Gel& b = PaneOf("b").GetGel();
    auto* made = new Charge();
    made->SetCharge(2);
    // The first status marks the group as created by matching, the second status marks the
    // isotopes attached to it. The command goes by these marks, so without them it would have no
    // peaks to offer for removal.
    made->SetFirstStatus(true);
    for (BaseSpot* isotope : Peaks("b2 b3"))
    {
        made->AddChild(isotope);
        isotope->SetSecondStatus(true);
    }
    NDynamicArray<BaseSpot*> list;
    list.Add(made);
    (void)b.AddSpots(nullptr, list, true, false);
    b.GetSpotsManager()->MembersChanged();
    PaneOf("b").GetSpotOverlays().SyncOverlays();
    Pair("a0 b0");
    Pump();
    // Counted with the created group already in the gel. A count of one less after the command
    // therefore means that the group went while its isotopes b2 and b3 stayed.
    const int before = b.GetSpotsManager()->GetCount();

    SelectPanes("b");
    MessageRecorder messages;
    ASSERT_TRUE(Run(7004));
    // Two questions are asked in turn, first about the matches and then about the peaks, and the
    // recorder lets both go ahead.
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text, "Are you sure you want to delete matches?");
    EXPECT_EQ(messages.Messages()[1].title, "Unmatch MS-Runs");
    EXPECT_EQ(messages.Messages()[1].text, "Do you want to remove peaks added by old matching?");
    EXPECT_EQ(messages.Messages()[1].detail, "Peaks on following MS-Runs will be removed:\n- " +
                                                 std::string(b.GetName().GetText()) + "\n");
    EXPECT_EQ(Matches(), "");
    EXPECT_EQ(b.GetSpotsManager()->GetCount(), before - 1);
    for (BaseSpot* isotope : Peaks("b2 b3"))
    {
        EXPECT_EQ(isotope->GetParent(), nullptr);
        EXPECT_EQ(isotope->GetSecondStatus(), 0);
    }

    Undo();
    EXPECT_EQ(Matches(), "a0 b0");
    EXPECT_EQ(b.GetSpotsManager()->GetCount(), before);
    // The restored group is searched for by its status rather than through the made pointer,
    // because undo may bring it back as another object. There must be one such group, again with
    // both isotopes.
    int created = 0;
    for (BaseSpot* peak : b.GetSpotsManager()->GetSpots())
        if (peak->GetFirstStatus() != 0)
        {
            ++created;
            EXPECT_EQ(peak->GetChildren().GetCount(), 2);
        }
    EXPECT_EQ(created, 1);
}

// The third match holds two peaks of a, which gives the command for multiple matches something to
// find.
TEST_F(MatchEditCommands, SelectionCommands)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Pair("a0 b0 c0");
    Pair("a1 b1");
    Pair("a2 a3 b2");
    struct Case
    {
        const char* what;
        int command;
        const char* panes;
        const char* before;
        const char* id;
        const char* after;
    };
    // With three matches, identifier 3 lies just past the last, so the earlier selection of a1 is
    // cleared and nothing replaces it. The command for multiple matches picks a2 and a3 but not
    // b2, which is alone on its run. The inverse also reaches c0, although just a and b are
    // selected panes.
    const Case cases[] = {
        {"match by identifier beyond the last selects nothing and clears", 5431, "ab", "a1", "3",
         ""},
        {"multiple matches: peaks of one MS-Run sharing a match", 5403, "ab", "", "", "a2 a3"},
        {"all matches of the sheet's MS-Runs", 5434, "", "", "", "a0 a1 a2 a3 b0 b1 b2 c0"},
        // The match of the selected b1 is left as it is; a1 stays unselected.
        {"inverse keeps the selection and adds the other matches", 40212, "ab", "b1", "",
         "a0 a2 a3 b0 b1 b2 c0"},
        {"inverse without a selection selects all matches", 40212, "", "", "",
         "a0 a1 a2 a3 b0 b1 b2 c0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (GelPane* pane : panes)
            pane->GetSpotOverlays().UnselectAll();
        SelectPanes(c.panes);
        Select(c.before);
        IdAnswer id;
        id.answer = c.id;
        MessageRecorder messages;
        EXPECT_TRUE(Run(c.command));
        EXPECT_EQ(Selected(), c.after);
        EXPECT_TRUE(messages.Messages().empty());
    }
    // A known identifier selects the peaks of that match.
    for (GelPane* pane : panes)
        pane->GetSpotOverlays().UnselectAll();
    IdAnswer id;
    // The identifier is asked from the table instead of being written down, so the check does not
    // depend on how pairs are numbered.
    id.answer = std::to_string(Flat().FindPairOfPeak(Peaks("a1")[0]));
    EXPECT_TRUE(Run(5431));
    EXPECT_EQ(Selected(), "a1 b1");
    // Cancelled, the command fails.
    id.answer.clear();
    EXPECT_FALSE(Run(5431));
}

// Both a0 and a1 are selected but a1 has no match, so it gets no label. The second half covers the
// vectors toggle and its undo.
TEST_F(MatchEditCommands, MatchIdentifiersAndVectors)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Pair("a0 b0");
    SelectPanes("ab");
    Select("a0 a1");
    ASSERT_TRUE(Run(40094));
    SpotOverlayManager& layerA = PaneOf("a").GetSpotOverlays();
    EXPECT_TRUE(layerA.GetOverlayOf(*Peaks("a0")[0])->IsLabelShown(BaseSpotOverlay::kMatchLabel));
    EXPECT_FALSE(layerA.GetOverlayOf(*Peaks("a1")[0])->IsLabelShown(BaseSpotOverlay::kMatchLabel));
    // Taken between showing and hiding the labels, so the comparison below sees only the records
    // added by the hiding command.
    const int undosB = PaneOf("b").GetUndoList().GetUndoStack().GetCount();
    const int undosA =
        layerA.GetOverlayCount() > 0 ? PaneOf("a").GetUndoList().GetUndoStack().GetCount() : 0;
    ASSERT_TRUE(Run(40095));
    EXPECT_FALSE(layerA.GetOverlayOf(*Peaks("a0")[0])->IsLabelShown(BaseSpotOverlay::kMatchLabel));
    // Only the pane that showed a label gets a record.
    EXPECT_EQ(PaneOf("a").GetUndoList().GetUndoStack().GetCount(), undosA + 1);
    EXPECT_EQ(PaneOf("b").GetUndoList().GetUndoStack().GetCount(), undosB);

    sheet->SetShowVectors(false);
    // The function reports through this flag whether the number is one it answers for. It must
    // become true even when the returned state is false, or a caller could not tell "unchecked"
    // from "not mine".
    bool handled = false;
    EXPECT_FALSE(IsMatchToggleChecked(5901, handled));
    EXPECT_TRUE(handled);
    NCmd* vectors = NCommandManager::Instance().FindCommand(5901);
    ASSERT_NE(vectors, nullptr);
    // The command takes the wanted state from its toggle, so the state is set before execution, as
    // a click on a menu item would do.
    vectors->SetToggleState(true);
    ASSERT_TRUE(Run(5901));
    EXPECT_TRUE(sheet->ShowsVectors());
    EXPECT_TRUE(IsMatchToggleChecked(5901, handled));
    Undo();
    EXPECT_FALSE(sheet->ShowsVectors());
}

// One selected pane with one selected, unmatched peak is enough to enable these commands; whether
// there is anything to do is decided on execution, as the refusal messages show.
TEST_F(MatchEditCommands, EnableTests)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    SelectPanes("a");
    Select("a0");
    for (int number : {4851, 4852, 7004, 5403, 5434, 5431, 40094, 40095, 40212, 7003})
        EXPECT_TRUE(Enabled(number)) << number;
    // Class analyses need an analysis-set sheet of more than one class.
    for (int number : {40135, 40136})
        EXPECT_FALSE(Enabled(number)) << number;
}

// Runs the refinement directly, without the matching that would precede it, so the test builds the
// partners and the undo batch by hand.
TEST_F(MatchEditCommands, UndoOfMatchingTakesBackThePeaksOfTheRefinement)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // Two lone isotopes on b where a's group g lies, within the scan tolerance of each other.
    Gel& b = PaneOf("b").GetGel();
    Isotope* x0 = MakeIsotope(25, 20);
    Isotope* x1 = MakeIsotope(27, 21);
    NDynamicArray<BaseSpot*> list;
    list.Add(x0);
    list.Add(x1);
    (void)b.AddSpots(nullptr, list, true, false);
    b.GetSpotsManager()->Reindex();
    const int before = b.GetSpotsManager()->GetCount();

    MatchingState state;
    ASSERT_TRUE(state.BuildElements(PaneOf("a").GetGel(), b, {}, {}));
    // Searches the elements of both gels for the one that stands for a peak and returns null if
    // there is none.
    const auto element = [&](BaseSpot* peak)
    {
        for (auto* side : {&state.referenceElements, &state.runElements})
            for (const auto& e : *side)
                if (e->peak == peak)
                    return e.get();
        return static_cast<MatchingElt*>(nullptr);
    };
    // Partners are linked in both directions, a4 with x0 and a5 with x1, so that each side of the
    // state leads to the other.
    for (auto [p, q] : {std::pair<BaseSpot*, BaseSpot*>{Peaks("a4")[0], x0}, {Peaks("a5")[0], x1}})
    {
        element(p)->partner = element(q);
        element(q)->partner = element(p);
    }
    NCmd* command = NCommandManager::Instance().FindCommand(7003);
    ASSERT_NE(command, nullptr);
    // Takes the place of Run: the batch is opened and the undo of the match set pushed before the
    // refinement changes anything, so that its peak changes can be taken back together with the
    // matches.
    NUndoList::OpenBatch();
    PushMatchSetUndoOfSheet(command, *sheet);
    MatchingMS matcher(NStr("Match MS-Runs"), &Flat(), true);
    matcher.command = command;
    matcher.RefinePeptideMatching(state, PaneOf("a").GetGel(), b);
    // The refinement joins x0 and x1 into a new group on b, which adds one spot. That makes one
    // undo record on b and none on a, whose peaks were already grouped.
    ASSERT_EQ(b.GetSpotsManager()->GetCount(), before + 1);
    EXPECT_EQ(b.GetUndoList().GetUndoStack().GetCount(), 1);
    EXPECT_EQ(PaneOf("a").GetGel().GetUndoList().GetUndoStack().GetCount(), 0);
    ASSERT_NE(x0->GetParent(), nullptr);
    EXPECT_EQ(x0->GetParent()->GetFirstStatus(), 1);

    Undo();
    EXPECT_EQ(b.GetSpotsManager()->GetCount(), before);
    // Goes through the spots the gel holds now instead of using x0 and x1, which undo may have
    // replaced. No created group may remain, and each spot must again be a lone isotope.
    for (BaseSpot* peak : b.GetSpotsManager()->GetSpots())
    {
        EXPECT_EQ(peak->GetFirstStatus(), 0);
        EXPECT_EQ(peak->GetKind(), BaseSpot::kLoneIsotope);
    }
}

// Matching and unmatching must be disabled on this kind of group even with all its panes selected.
// The command that selects all matches stays enabled, which shows that the context itself is
// valid.
TEST_F(MatchEditCommands, MatchingIsDisabledOnAnIndividuallyDetectedGroup)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    NPopulation* dige = files.AddRoot("D", NPopulation::kDige);
    // Starts away from the seeds 1 to 3 that the fixture used for its own images.
    std::uint32_t seed = 7;
    for (const char* name : {"d", "e"})
        (void)NPopulation::AddMSRun(dige, AddImage(files, name, seed++), Tree<NPopulation>::kLast,
                                    false);
    MatchSetSheet* digeSheet = OpenMatchSetSheet(dige);
    ASSERT_NE(digeSheet, nullptr) << notices.Describe();
    Pump();
    NDynamicArray<GelPane*> digePanes;
    digeSheet->GetAllPanes(digePanes);
    digeSheet->SelectPanes(digePanes, true);
    // The context is updated by hand because Enabled would refresh it from the fixture's own sheet
    // and test the wrong one.
    context.Update(digeSheet);
    for (int number : {7003, 7004})
        EXPECT_FALSE(NCommandManager::Instance().FindCommand(number)->IsEnabled(context)) << number;
    EXPECT_TRUE(NCommandManager::Instance().FindCommand(5434)->IsEnabled(context));
}
