// The peak-set and enabled-peak commands over a match-set sheet of four MS-Runs.
#include "app/PeakSetCommands.h"

#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "app/UnbuiltCommands.h"
#include "base/NModificationNotifier.h"
#include "base/NStringArray.h"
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
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// The macro renames any TestPane in ViewFakes.h to ViewTestPane for that one include; the #undef
// leaves the plain name free for the headers that follow.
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
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Numbers under which Run looks the commands up in NCommandManager.
constexpr int kCreatePeakSet = 41036;
constexpr int kDeletePeakSet = 41037;
constexpr int kSetEnabledPeaks = 41023;
constexpr int kCombinePeakSets = 41042;

// Behaves as SheetsCommandHost except that the application mode is pinned to 2, so the commands do
// not depend on a running shell for it.
class ProgramHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

// Sends the two match-set calls of a GelHost on to the functions that work on a sheet, so changes
// made by the commands reach the match tables of the open sheet.
class MatchingGelHost : public PaneGelHost
{
public:
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override
    {
        // The function takes the command first and the sheet second, the reverse of this method.
        PushMatchSetUndoOfSheet(&command, sheet);
    }
    void ClearMatchTable(Sheet& sheet) override { ClearMatchTableOfSheet(sheet); }
};

/// Answers the dialogs from queues; an empty queue cancels.
class ScriptedDialogs : public PeakSetDialogs
{
public:
    // Install returns the dialogs it replaces; they are kept and put back by the destructor, so
    // instances must end in the reverse order of their creation.
    ScriptedDialogs() : m_previous(PeakSetDialogs::Install(this)) {}
    // A copy would put the previous dialogs back when it dies, while the original is still meant
    // to answer.
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
    ~ScriptedDialogs() override { (void)PeakSetDialogs::Install(m_previous); }

    bool AskName(const NBaseString&, const NBaseString& message, const NStringArray& offered,
                 const NBaseString& proposed, NString& out) override
    {
        // Recorded before the queue is looked at, so a question that ends in a cancel is listed
        // too. The proposed name follows in brackets, as in "Choose a name for the Peak Set
        // [newName]".
        asked.push_back(Std(message) + " [" + Std(proposed) + "]");
        Offer(offered);
        if (names.empty())
            return false;
        // An empty string in the queue is an answer, not a cancel: names = {""} returns true with
        // an empty name, which is how the refusal of empty names is reached.
        out = NStr(names.front().c_str());
        names.pop_front();
        return true;
    }
    bool ChooseOne(const NBaseString&, const NBaseString&, const NStringArray& offered,
                   int& out) override
    {
        Offer(offered);
        if (rows.empty())
            return false;
        // Takes the first row of the next answer; at() throws if that answer was queued without
        // rows.
        out = rows.front().at(0);
        rows.pop_front();
        return true;
    }
    bool ChooseSeveral(const NBaseString&, const NBaseString&, const NStringArray& offered,
                       std::vector<int>& out) override
    {
        Offer(offered);
        if (rows.empty())
            return false;
        // Each entry of the queue is one whole answer: rows = {{0, 1}} picks two rows in one
        // dialog, while {{0}, {1}} would answer two dialogs. The rows count from 0 in the offered
        // list, and ChooseOne draws on the same queue.
        out = rows.front();
        rows.pop_front();
        return true;
    }
    bool AskCombine(Sheet&, const NBaseString&, NString& first, NString& second, NString& output,
                    int& op) override
    {
        // Unlike the queues, combine is not used up: the same answer is given until a test assigns
        // another. When not empty it must hold all three names.
        if (combine.empty())
            return false;
        first = NStr(combine[0].c_str());
        second = NStr(combine[1].c_str());
        output = NStr(combine[2].c_str());
        op = combineOperator;
        return true;
    }

    static std::string Std(const NBaseString& s)
    {
        // Copies by length, so the text does not have to end in a zero.
        return std::string(s.GetText(), std::size_t(s.GetLength()));
    }

    std::deque<std::string> names;
    std::deque<std::vector<int>> rows;
    std::vector<std::string> combine; // first, second, output
    int combineOperator = 0;
    // Grows with every AskName and is not cleared between dialogs, whereas offered is replaced by
    // each dialog that shows a list.
    std::vector<std::string> asked;
    std::vector<std::string> offered; // the names of the last dialog

private:
    void Offer(const NStringArray& list)
    {
        offered.clear();
        for (int i = 0; i < list.GetCount(); ++i)
            offered.push_back(Std(*list[i]));
    }

    PeakSetDialogs* m_previous;
};

/// Keeps every peer it makes within reach.
class AllPeersFactory : public FakeRootPanePeerFactory
{
public:
    // The base makes the peer; this override only notes it in all, so that redraws can be counted
    // over every pane and not just the latest one.
    std::unique_ptr<QRootPane::Peer> Create(QRootPane& pane, QBaseWindow* window, bool a,
                                            bool b, const QPoint& position,
                                            const QPoint& size) override
    {
        std::unique_ptr<QRootPane::Peer> peer =
            FakeRootPanePeerFactory::Create(pane, window, a, b, position, size);
        // Read after the base call, so that it refers to the peer just made. Null is left out,
        // which lets the loops below go without a check.
        if (last != nullptr)
            all.push_back(last);
        return peer;
    }
    // Counts redraw requests, not their area: a whole-pane request weighs as much as one around a
    // single peak.
    std::size_t Invalidations() const
    {
        std::size_t count = 0;
        for (const FakeRootPanePeer* peer : all)
            count += peer->invalidated.size();
        return count;
    }
    // Forgets the requests but keeps the peers, so the next Invalidations counts only what happens
    // from here on.
    void Clear()
    {
        for (FakeRootPanePeer* peer : all)
            peer->invalidated.clear();
    }
    std::vector<FakeRootPanePeer*> all; // owned by their panes, which outlive the tests' use
};

/// Match set "A" of MS-Runs a (the reference), b, c and d, each with four lone isotopes 0 to 3.
class PeakSetCommands : public ::testing::Test
{
protected:
    // Hosts, commands and callbacks are set up before the sheet is opened, because opening it
    // already uses them. If it does not open, the constructor returns early with sheet null; a
    // constructor cannot hold an ASSERT, so the tests check sheet first.
    PeakSetCommands()
    {
        // Read before MatchSetTables::Install runs, so that the destructor puts back the maker
        // from before this fixture.
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        m_previousHost = CommandHost::Install(&m_host);
        GelPane::InstallFactory();
        // The manager is one instance for the whole process, so commands from an earlier test are
        // removed before the table is built again. The executes come last, once the commands
        // exist.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        // Callbacks left by an earlier test would otherwise fire in this test's first Pump.
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        // A different seed per MS-Run: a gets 1, b 2, c 3 and d 4.
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c", "d"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            return;
        sheet->GetAllPanes(panes);
        for (const char* name : {"a", "b", "c", "d"})
        {
            GelPane& pane = PaneOf(name);
            NDynamicArray<BaseSpot*> list;
            // The four peaks are made at (3, 3), (8, 7), (13, 11) and (18, 15), so none shares its
            // place with another.
            for (int i = 0; i < 4; ++i)
                list.Add(MakeIsotope(3 + 5 * i, 3 + 4 * i));
            // The peaks go straight into the manager, so the index and the overlays are brought up
            // to date by hand. Select works through overlays and would pass over a peak that has
            // none.
            pane.GetGel().GetSpotsManager()->AddSpots(list, false);
            pane.GetGel().GetSpotsManager()->Reindex();
            pane.GetSpotOverlays().SyncOverlays();
            // Kept in the order of creation, so the digit in "a2" is the index into this list.
            for (BaseSpot* peak : list)
                ids[name].push_back(peak->GetId());
        }
        Pump();
    }
    ~PeakSetCommands() override
    {
        // The sheets go first, while the manager and the hosts still stand, and Pump delivers what
        // closing them queued. Only then are the manager, leftover callbacks and commands removed
        // and the former hosts put back; the members they point to die after this body.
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

    // Notices are delivered on both sides of the callbacks: the first round may schedule
    // callbacks, and these may post notices again. A callback scheduled by the second delivery
    // waits for the next Pump.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    // Finds the pane by its project leaf. An unknown name throws, from at() or at the end, so
    // callers always get a valid reference.
    GelPane& PaneOf(const std::string& run)
    {
        for (GelPane* pane : panes)
            if (pane->GetGel().GetLeaf() == leaves.at(run))
                return *pane;
        throw std::out_of_range(run);
    }
    Gel& GelOf(const std::string& run) { return PaneOf(run).GetGel(); }

    /// "a0 b1": a letter names an MS-Run, the digit a peak of it; looked up by identifier, so
    /// that peaks brought back by an undo are found too.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
        {
            const std::string run = word.substr(0, 1);
            // For "a2" the run is "a" and the index 2, giving ids["a"][2]. A letter or digit
            // outside the fixture throws instead of reading past the list.
            const int id = ids.at(run).at(std::size_t(std::stoi(word.substr(1))));
            out.push_back(GelOf(run).GetSpotsManager()->FindSpot(id));
        }
        return out;
    }

    std::string NameOf(const BaseSpot* peak)
    {
        // The Gel is compared as well as the identifier, since identifiers are kept and looked up
        // per MS-Run. A peak the fixture did not make, such as the extra ones of the redraw test,
        // comes out as "?".
        for (auto& [run, list] : ids)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (peak->GetGel() == &GelOf(run) && list[i] == peak->GetId())
                    return run + std::to_string(i);
        return "?";
    }

    /// The enabled peaks of every MS-Run, as "a0 b1 ...".
    std::string Enabled()
    {
        // The order in which the managers return their peaks does not matter, because Join sorts
        // the names.
        std::vector<std::string> names;
        for (const char* run : {"a", "b", "c", "d"})
        {
            NDynamicArray<BaseSpot*> enabled;
            (void)GelOf(run).GetSpotsManager()->GetEnabledSpots(enabled);
            for (BaseSpot* peak : enabled)
                names.push_back(NameOf(peak));
        }
        return Join(names);
    }

    /// The set of that name per MS-Run, as "a:a0 a1|b:|c:-|d:-" ('-' for no set).
    std::string Sets(const char* name)
    {
        std::string out;
        for (const char* run : {"a", "b", "c", "d"})
        {
            SpotsSetManager& sets = GelOf(run).GetSpotsSetManager();
            out += (out.empty() ? "" : "|") + std::string(run) + ":";
            // A set that exists without peaks leaves nothing after the colon, while a missing one
            // gives '-'. The tests rely on this difference to tell a set written empty from one
            // not written.
            if (sets.FindByName(NStr(name)) < 0)
            {
                out += "-";
                continue;
            }
            NDynamicArray<BaseSpot*> peaks;
            sets.GetSetPeaks(NStr(name), peaks);
            std::vector<std::string> names;
            for (BaseSpot* peak : peaks)
                names.push_back(NameOf(peak));
            out += Join(names);
        }
        return out;
    }

    // Takes the names by value to sort its own copy. Repeats are kept, so a peak reported twice
    // shows up as "a0 a0" and fails the comparison.
    static std::string Join(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names)
            out += (out.empty() ? "" : " ") + n;
        return out;
    }

    void Pair(const std::string& list)
    {
        // Enters the listed peaks as one matched group, so "a1 b2 c0 d3" ties one peak of each
        // MS-Run together. Pump lets the notices of the change arrive before a command runs.
        MatchSetTables::Of(sheet->GetMatchSet())->GetTable().PairPeaks(Peaks(list));
        Pump();
    }

    void Select(const std::string& list)
    {
        // Adds to the selection without clearing what was selected before. Panes without an
        // overlay for the peak are skipped.
        for (BaseSpot* peak : Peaks(list))
            for (GelPane* pane : panes)
                if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*peak))
                    overlay->ChangeState(NVisualObject::kSetSelected);
    }

    std::string Selected()
    {
        std::vector<std::string> names;
        // Goes over all panes, selected or not, so it also shows peaks a command selected outside
        // the chosen panes.
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpotOverlay*> selected;
            pane->GetSpotOverlays().GetSelectedOverlays(selected);
            for (BaseSpotOverlay* overlay : selected)
                names.push_back(NameOf(&overlay->GetSpot()));
        }
        return Join(names);
    }

    void SelectPanes(const std::string& runs)
    {
        // One letter per MS-Run: "ab" selects the panes of a and b.
        NDynamicArray<GelPane*> chosen;
        for (char run : runs)
            chosen.Add(&PaneOf(std::string(1, run)));
        sheet->SelectPanes(chosen, true);
    }

    bool Run(int number)
    {
        // An unregistered number is recorded as a failure and returns false; a function with a
        // result cannot use ASSERT.
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        if (command == nullptr)
            return false;
        // Each command gets its own batch, so that one UndoRedo takes back this command and not
        // those run before it.
        NUndoList::OpenBatch();
        // Refreshed for every run, because the tests change the selected panes and peaks between
        // commands.
        context.Update(sheet);
        const bool result = command->Execute(context);
        Pump();
        return result;
    }

    void UndoRedo(bool undo)
    {
        // The leading :: reaches the global function, which this method's name hides. Having
        // nothing to undo or redo counts as a failure.
        EXPECT_NE(::UndoRedo(sheet, undo, 31), NUndoList::kNoBatch);
        Pump();
    }

    // Both hosts are installed by address, so they must be members that live until the destructor
    // has put the former ones back.
    MatchingGelHost m_gelHost;
    ProgramHost m_host;
    GelHost* m_previousGelHost = nullptr;
    CommandHost* m_previousHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    // A member, so it exists before the constructor's body opens the sheet and makes the panes
    // whose peers it collects.
    AllPeersFactory peers;
    IdlePump pump;
    NoticeRecorder notices;
    ProjectInFolder files;
    ScriptedDialogs dialogs;
    // Held by pointer because its life is shorter than the fixture's: made after the hosts are
    // installed and ended before they are removed.
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    std::map<std::string, std::vector<std::int32_t>> ids;
    // Not owned here; the destructor deletes it through the manager's list. Null if the sheet
    // could not be opened.
    MatchSetSheet* sheet = nullptr;
    NDynamicArray<GelPane*> panes;
    CommandContext context;
};
} // namespace

// A command counts as built when it has an execute and is no longer in the list of unbuilt ones;
// checking both keeps the two lists from drifting apart.
TEST_F(PeakSetCommands, TheTenCommandsAreBuilt)
{
    const std::span<const int> unbuilt = GetUnbuiltCommands();
    for (int number : {41036, 41037, 41021, 41022, 41023, 41017, 41018, 41019, 41035, 41042})
    {
        EXPECT_NE(CommandExecutes::Find(number), nullptr) << number;
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), number), 0) << number;
    }
}

TEST_F(PeakSetCommands, SetEnabledPeaksBringsTheMatchedPeaksAndOneUndoRestoresEveryFlag)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Pair("a1 b2 c0 d3");
    Pair("a2 b1");
    // Two flags are off beforehand, so an undo that simply enabled everything would not match
    // before.
    Peaks("c2")[0]->SetEnabled(false);
    Peaks("d1")[0]->SetEnabled(false);
    const std::string before = Enabled();
    SelectPanes("b");
    // Only b2 is selected, but it is matched with a1, c0 and d3, so these four stay enabled and
    // all others are turned off, the pair a2 b1 included.
    Select("b2");
    ASSERT_TRUE(Run(kSetEnabledPeaks));
    EXPECT_EQ(Enabled(), "a1 b2 c0 d3");
    UndoRedo(true);
    EXPECT_EQ(Enabled(), before);
}

TEST_F(PeakSetCommands, UndoOfManyFlagsRedrawsEachPaneAsOneBatch)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // Far more peaks in a than a batch redraws one by one.
    constexpr int kMore = 8 * SpotOverlayManager::kPreciseRedraws;
    GelPane& pane = PaneOf("a");
    NDynamicArray<BaseSpot*> list;
    // Forty peaks to a row: i = 0 lies at (2, 20), i = 39 at (41, 20) and i = 40 at (2, 21). The
    // rows start below the fixture's own peaks, the lowest of which is at 15.
    for (int i = 0; i < kMore; ++i)
        list.Add(MakeIsotope(2 + i % 40, 20 + i / 40));
    pane.GetGel().GetSpotsManager()->AddSpots(list, false);
    pane.GetGel().GetSpotsManager()->Reindex();
    pane.GetSpotOverlays().SyncOverlays();
    Pump();
    SelectPanes("b");
    // b2 is matched with nothing here, so no peak of a stays enabled and the undo has to turn all
    // of them back on.
    Select("b2");
    ASSERT_TRUE(Run(kSetEnabledPeaks));
    NDynamicArray<BaseSpot*> enabled;
    (void)GelOf("a").GetSpotsManager()->GetEnabledSpots(enabled);
    ASSERT_EQ(enabled.GetCount(), 0);

    // Cleared after the command, so only the undo is counted. One request per flag would come to
    // more than 8 times kPreciseRedraws, well over the limit of twice that number below.
    peers.Clear();
    UndoRedo(true);
    (void)GelOf("a").GetSpotsManager()->GetEnabledSpots(enabled);
    EXPECT_EQ(enabled.GetCount(), kMore + 4) << "every flag back";
    // a: its precise redraws, then itself once as a whole; the others their few peaks.
    EXPECT_LE(peers.Invalidations(), std::size_t(2 * SpotOverlayManager::kPreciseRedraws));
}

TEST_F(PeakSetCommands, CreatePeakSetReplacesAfterTheQuestionAndIsUndoneAndRedone)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    NDynamicArray<BaseSpot*> kept;
    // The name is taken in a alone, which is enough to bring up the question about replacing it.
    kept.Add(Peaks("a3")[0]);
    GelOf("a").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("mine"), kept);
    SelectPanes("abcd");
    Select("a0 a1 b2");
    dialogs.names = {"mine"};
    MessageRecorder messages;
    ASSERT_TRUE(Run(kCreatePeakSet));
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"Choose a name for the Peak Set [newName]"}));
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"mine"}));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Create Peak Set");
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to replace the existing Peak Set?");
    EXPECT_EQ(messages.Messages()[0].detail, "A Peak Set with the same name already exists.");
    // The set is written in all four selected MS-Runs: a's old a3 is replaced, and c and d, with
    // nothing selected, get empty sets.
    const std::string made = "a:a0 a1|b:b2|c:|d:";
    EXPECT_EQ(Sets("mine"), made);
    UndoRedo(true);
    // The undo gives a its former set back and removes the sets from b, c and d altogether, rather
    // than leaving them empty.
    EXPECT_EQ(Sets("mine"), "a:a3|b:-|c:-|d:-");
    UndoRedo(false);
    EXPECT_EQ(Sets("mine"), made);
}

TEST_F(PeakSetCommands, DeletePeakSetIsUndoneAndRedone)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // The sets exist in a and c only, so the undo can be seen to leave b and d without them.
    for (const char* run : {"a", "c"})
    {
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(Peaks(std::string(run) + "1")[0]);
        GelOf(run).GetSpotsSetManager().SetSpotsSet(nullptr, NStr("first"), peaks);
        GelOf(run).GetSpotsSetManager().SetSpotsSet(nullptr, NStr("second"), peaks);
    }
    GelOf("b").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Current Active Peaks"),
                                                NDynamicArray<BaseSpot*>());
    dialogs.rows = {{0, 1}};
    ASSERT_TRUE(Run(kDeletePeakSet));
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"first", "second"}))
        << "the reserved set is not offered";
    EXPECT_EQ(Sets("first"), "a:-|b:-|c:-|d:-");
    EXPECT_EQ(Sets("second"), "a:-|b:-|c:-|d:-");
    UndoRedo(true);
    EXPECT_EQ(Sets("first"), "a:a1|b:-|c:c1|d:-");
    EXPECT_EQ(Sets("second"), "a:a1|b:-|c:c1|d:-");
    UndoRedo(false);
    EXPECT_EQ(Sets("first"), "a:-|b:-|c:-|d:-");
    EXPECT_EQ(Sets("second"), "a:-|b:-|c:-|d:-");
}

TEST_F(PeakSetCommands, SaveNamesAreRefusedWordForWord)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    struct Case
    {
        int command;
        const char* name;
        const char* detail;
    };
    // Reserved names are matched without regard to case, while the message quotes the name as it
    // was typed. The last case shows that the command saving enabled peaks refuses them too.
    const Case cases[] = {
        {kCreatePeakSet, "", "Save name cannot be empty."},
        {kCreatePeakSet, "current ACTIVE peaks", "'current ACTIVE peaks' is a reserved name."},
        {kCreatePeakSet, "set[1]", "'set[1]' is a reserved name."},
        {41022, "Current Active Peaks", "'Current Active Peaks' is a reserved name."},
    };
    SelectPanes("a");
    Select("a0");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only one name is queued, so if the command asks again after the warning, the empty queue
        // cancels it.
        dialogs.names = {c.name};
        // A new recorder for each name, so that exactly one message is expected every time.
        MessageRecorder messages;
        // A refused name still counts as an executed command; the refusal shows in the message and
        // in the missing set.
        EXPECT_TRUE(Run(c.command));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].kind, NMessageKind::Warning);
        EXPECT_EQ(messages.Messages()[0].text, "Please choose another name");
        EXPECT_EQ(messages.Messages()[0].detail, c.detail);
        EXPECT_EQ(Sets(c.name), "a:-|b:-|c:-|d:-");
    }
}

TEST_F(PeakSetCommands, CombineTheSelectionExcludingItselfWritesEmptySetsAndSelectsNothing)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    SelectPanes("ab");
    Select("a0 b1");
    // Both inputs are the selection, the second in another case, so taking one from the other
    // leaves nothing.
    dialogs.combine = {"Current Selection", "current selection", "nothing"};
    dialogs.combineOperator = 3;
    ASSERT_TRUE(Run(kCombinePeakSets));
    // The empty result is written to all four MS-Runs, though only the panes of a and b are
    // selected.
    EXPECT_EQ(Sets("nothing"), "a:|b:|c:|d:");
    EXPECT_EQ(Selected(), "");
    UndoRedo(true);
    EXPECT_EQ(Selected(), "a0 b1") << "the selection of every pane is restored";
}

TEST_F(PeakSetCommands, CombineOrOfMatchedSetsSelectsEachPeakOnce)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    Pair("a0 b0");
    NDynamicArray<BaseSpot*> one;
    one.Add(Peaks("a0")[0]);
    one.Add(Peaks("a2")[0]);
    GelOf("a").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("x"), one);
    NDynamicArray<BaseSpot*> two;
    two.Add(Peaks("b0")[0]);
    two.Add(Peaks("b3")[0]);
    GelOf("b").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("y"), two);
    dialogs.combine = {"x", "y", "Current Selection"};
    dialogs.combineOperator = 1;
    ASSERT_TRUE(Run(kCombinePeakSets));
    // The matched peaks a0 and b0 can be reached from either set, yet each is listed once.
    EXPECT_EQ(Selected(), "a0 a2 b0 b3");
    // "Current Selection" as the output changes the selection and creates no set of that name.
    EXPECT_EQ(Sets("Current Selection"), "a:-|b:-|c:-|d:-");
    dialogs.combine = {"x", "y", "z"};
    dialogs.combineOperator = 2;
    ASSERT_TRUE(Run(kCombinePeakSets));
    // With matches counted, x stands for a0, b0 and a2, and y for a0, b0 and b3. Operator 2 keeps
    // what is in just one of them, a2 and b3; compared peak by peak, a0 and b0 would have stayed
    // too.
    EXPECT_EQ(Sets("z"), "a:a2|b:b3|c:|d:") << "the matched pair is in both inputs";
}

TEST_F(PeakSetCommands, SavedEnabledPeaksLoadBackAndTheLoadIsUndone)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // The flags are set directly and not by a command, so the undo at the end has only the load to
    // take back.
    for (BaseSpot* peak : Peaks("a0 b1 b2 d3"))
        peak->SetEnabled(false);
    const std::string saved = Enabled();
    dialogs.names = {"kept"};
    ASSERT_TRUE(Run(41022));
    EXPECT_EQ(dialogs.asked,
              (std::vector<std::string>{"Choose a name to save enabled peaks [newName]"}));
    EXPECT_EQ(Sets("kept"), "a:a1 a2 a3|b:b0 b3|c:c0 c1 c2 c3|d:d0 d1 d2");

    // "Remove Enabled Peaks" of an unmatched peak changes that peak alone.
    SelectPanes("c");
    Select("c2");
    ASSERT_TRUE(Run(41018));
    EXPECT_EQ(Enabled(), "a1 a2 a3 b0 b3 c0 c1 c3 d0 d1 d2");

    // Every peak is enabled first, so the load has to turn peaks off again to reach the saved
    // state.
    ASSERT_TRUE(Run(41019));
    const std::string all = Enabled();
    EXPECT_EQ(all, "a0 a1 a2 a3 b0 b1 b2 b3 c0 c1 c2 c3 d0 d1 d2 d3");
    dialogs.rows = {{0}};
    ASSERT_TRUE(Run(41021));
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"kept"}));
    EXPECT_EQ(Enabled(), saved);
    // Takes back the load alone: the result is the fully enabled state just before it, not the one
    // before "Remove Enabled Peaks".
    UndoRedo(true);
    EXPECT_EQ(Enabled(), all);
}

TEST_F(PeakSetCommands, SelectPeakSetReplacesTheSelectionByTheChosenSets)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    {
        MessageRecorder messages;
        // Without sets the command shows a message and asks nothing, and still reports that it
        // ran.
        EXPECT_TRUE(Run(41035));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, "No Peak Set available");
        EXPECT_EQ(messages.Messages()[0].detail, "There are no Peak Sets to choose.");
    }
    NDynamicArray<BaseSpot*> inA;
    inA.Add(Peaks("a1")[0]);
    GelOf("a").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("x"), inA);
    NDynamicArray<BaseSpot*> inC;
    inC.Add(Peaks("c3")[0]);
    GelOf("c").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("y"), inC);
    GelOf("d").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("unused"), inC);
    SelectPanes("b");
    Select("b0");
    // Rows 1 and 2 of the offered list are "y" and "x", which hold c3 and a1.
    dialogs.rows = {{1, 2}};
    ASSERT_TRUE(Run(41035));
    EXPECT_EQ(dialogs.offered, (std::vector<std::string>{"unused", "y", "x"}))
        << "names from the last MS-Run to the first";
    // b0 is dropped, and the peaks of the sets are selected in a and c although only b's pane was
    // chosen.
    EXPECT_EQ(Selected(), "a1 c3");
    UndoRedo(true);
    EXPECT_EQ(Selected(), "b0");
}
