// The normalisation commands over a match-set sheet of three matched MS-Runs.
#include "statistics/NormalizationCommands.h"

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
#include "msrun/NormalizationParameter.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "statistics/NormalizeDialog.h"
#include "statistics/SpotNormalization.h"
#include "ui/QDelayedCallbackManager.h"

// The macro renames each TestPane token in ViewFakes.h to ViewTestPane; the #undef straight after
// the include keeps the name untouched in the headers that follow.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "NoticeRecorder.h"
#include "PaneWorld.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int kNormalizePeaks = 41053;
constexpr int kResetNormalization = 41054;
constexpr int kEditNormalization = 41055;
// The divisor tables, kAllB and kAllC are written out for ten peaks, so a change here has to be
// carried into them and into the expected sets.
constexpr int kPeaks = 10;

class ProgramHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// Answers the prompts from queues; an empty queue cancels.
class ScriptedPrompts : public NormalizationPrompts
{
public:
    // Installing returns the prompts that were active before; they are kept so that the destructor
    // can put them back, which makes the scripted answers last exactly as long as the fixture.
    ScriptedPrompts() : m_previous(NormalizationPrompts::Install(this)) {}
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;
    ~ScriptedPrompts() override { (void)NormalizationPrompts::Install(m_previous); }

    // Takes one answer from the queue per call. The overrides step and filterPercent are applied
    // when that answer is true; a cancel leaves the settings exactly as they were passed in.
    bool AskSettings(NormalizationParameter& settings) override
    {
        if (settingsAnswers.empty())
            return false;
        const bool ok = settingsAnswers.front();
        settingsAnswers.pop_front();
        // A step of 0.0 means no override, so the histogram step that came in with the settings
        // stays.
        if (ok && step > 0.0)
            settings.histogramStep = step;
        // Zero is a valid percentage here and turns the filter on; a negative value leaves both
        // filter fields alone.
        if (ok && filterPercent >= 0)
        {
            settings.filterOutSmallestValue = true;
            settings.filterOutSmallestValuePercent = filterPercent;
        }
        return ok;
    }
    bool AskSlopeOffset(const NBaseString& title, const NBaseString& text, float& slope,
                        float& offset) override
    {
        // The prompt is recorded before the queue is looked at, so a cancelled prompt counts in
        // asked too, and the slope and offset noted are the proposed values, not the answer.
        // std::to_string gives six decimals: a slope of 2 is kept as "2.000000".
        asked.push_back(std::string(title.GetText(), std::size_t(title.GetLength())) + "|" +
                        std::string(text.GetText(), std::size_t(text.GetLength())) + "|" +
                        std::to_string(slope) + "," + std::to_string(offset));
        if (transforms.empty())
            return false;
        slope = transforms.front().first;
        offset = transforms.front().second;
        transforms.pop_front();
        return true;
    }

    std::deque<bool> settingsAnswers;
    double step = 0.0;
    int filterPercent = -1; // -1: the filter as it is
    std::deque<std::pair<float, float>> transforms;
    std::vector<std::string> asked;

private:
    NormalizationPrompts* m_previous;
};

/// Match set "A" of MS-Runs a (the reference), b and c with ten lone isotopes each; peak i of
/// a has intensity 10 (i + 1), of b half of it and of c a quarter, but for peaks 1 and 2.
class NormalizationCommands : public ::testing::Test
{
protected:
    // Builds the whole world in order: global hosts and factories first, then a fresh command
    // table, then the project with its sheet, and last the peaks. What is installed here in place
    // of an earlier object is handed back by the destructor.
    NormalizationCommands()
    {
        m_previousMaker = LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        m_previousGelHost = GelHost::Install(&m_gelHost);
        m_previousHost = CommandHost::Install(&m_host);
        GelPane::InstallFactory();
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        QDelayedCallbackManager::Get().DeleteAll();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("A");
        // Each run gets its own seed, 1 to 3 in the order a, b, c.
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c"})
            leaves[name] = NPopulation::AddMSRun(root, AddImage(files, name, seed++),
                                                 Tree<NPopulation>::kLast, false);
        sheet = OpenMatchSetSheet(root);
        // A constructor cannot use ASSERT, so it just stops here. The tests that need the sheet
        // therefore start with ASSERT_NE on it; without that check PaneOf would throw, as panes is
        // still empty.
        if (sheet == nullptr)
            return;
        sheet->GetAllPanes(panes);
        // Two pairs off the line widen the ratio histogram; its window leaves them out.
        const std::map<std::string, std::vector<float>> divisor{
            {"a", std::vector<float>(kPeaks, 1.0f)},
            {"b", {2.0f, 2.2f, 1.8f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
            {"c", {4.0f, 4.4f, 3.6f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f}}};
        // The intensity is the reference value over the divisor, so the ratio a/run equals the
        // divisor: b0 is 10 / 2 = 5 and c9 is 100 / 4 = 25, while b1 is 20 / 2.2 and b2 is 30 /
        // 1.8, ratios of 2.2 and 1.8 beside the line of 2.
        for (const char* name : {"a", "b", "c"})
        {
            GelPane& pane = PaneOf(name);
            NDynamicArray<BaseSpot*> list;
            for (int i = 0; i < kPeaks; ++i)
                list.Add(MakeIsotope(3 + 5 * i, 3 + 4 * i, 1,
                                     10.0f * float(i + 1) / divisor.at(name)[std::size_t(i)]));
            pane.GetGel().GetSpotsManager()->AddSpots(list, false);
            pane.GetGel().GetSpotsManager()->Reindex();
            pane.GetSpotOverlays().SyncOverlays();
            // The identifiers are stored in the order the peaks were made, so ids[run][i] belongs
            // to peak i. Peaks and NameOf both depend on that position.
            for (BaseSpot* peak : list)
                ids[name].push_back(peak->GetId());
        }
        Pump();
    }
    // Takes the world down in the reverse sense: sheets while their manager still exists, then
    // what their deletion has queued, then the manager, and at the end the earlier hosts. This
    // runs before the members are destroyed, so m_host and m_gelHost are no longer installed when
    // they die.
    ~NormalizationCommands() override
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // Walks a local list from last to first; the deleted pointers stay in it but are not read
        // again.
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        // Delivers what the deletions left pending while the manager is still there to be reached.
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(m_previousHost);
        (void)GelHost::Install(m_previousGelHost);
        (void)LoadedMatches::Install(m_previousMaker);
    }

    // Delivers notifications, fires the callbacks that are due, then delivers again, because a
    // callback may itself post notifications. Tests call it after changing the model directly, so
    // that the checks see a settled state.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    // Finds the pane by the leaf its gel belongs to, not by its position in the sheet. A run name
    // that is unknown or has no pane ends in std::out_of_range, which fails the test.
    GelPane& PaneOf(const std::string& run)
    {
        for (GelPane* pane : panes)
            if (pane->GetGel().GetLeaf() == leaves.at(run))
                return *pane;
        throw std::out_of_range(run);
    }
    Gel& GelOf(const std::string& run) { return PaneOf(run).GetGel(); }

    /// "a0 b1": a letter names an MS-Run, the digits a peak of it, found by identifier.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        // The result keeps the order of the words: "a0 b1" gives peak 0 of a, then peak 1 of b.
        // The lookup goes through the identifier each time, so no peak pointer is held between
        // calls. An unknown run or an index past the end throws.
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
        {
            const std::string run = word.substr(0, 1);
            const int id = ids.at(run).at(std::size_t(std::stoi(word.substr(1))));
            out.push_back(GelOf(run).GetSpotsManager()->FindSpot(id));
        }
        return out;
    }

    // The inverse of Peaks, used to print sets. The gel is compared along with the identifier, so
    // an equal identifier in another run cannot give a wrong name; a peak that matches nothing
    // becomes "?".
    std::string NameOf(const BaseSpot* peak)
    {
        for (auto& [run, list] : ids)
            for (std::size_t i = 0; i < list.size(); ++i)
                if (peak->GetGel() == &GelOf(run) && list[i] == peak->GetId())
                    return run + std::to_string(i);
        return "?";
    }

    /// The transform of a run as "slope,offset" (3 decimals), "-" when not normalised, and its
    /// parameter type.
    std::string Transform(const char* run)
    {
        SpotsManager& spots = *GelOf(run).GetSpotsManager();
        if (!spots.IsNormalized())
            return "-";
        float slope = 0.0f;
        float offset = 0.0f;
        spots.GetNormalization(slope, offset);
        char text[64];
        std::snprintf(text, sizeof text, "%.3f,%.3f", slope, offset);
        // The type tells how the transform came about in these tests: 2 after the command used all
        // pairs, 1 after it used the selected peaks, 0 after a slope and offset were given
        // directly. A missing record prints as "?".
        const NormalizationParameter* record = spots.GetNormalizationRecord();
        return std::string(text) + " type " + (record ? std::to_string(record->type) : "?");
    }

    /// The "Normalization" set of each run, as "a:-|b:b0 b1|c:" ('-' for no set).
    std::string Sets()
    {
        std::string out;
        for (const char* run : {"a", "b", "c"})
        {
            SpotsSetManager& sets = GelOf(run).GetSpotsSetManager();
            out += (out.empty() ? "" : "|") + std::string(run) + ":";
            // A missing set and an empty one read differently: "b:-" against "b:". The tests that
            // expect '-' thus check that the set itself is gone.
            if (sets.FindByName(NStr("Normalization")) < 0)
            {
                out += "-";
                continue;
            }
            NDynamicArray<BaseSpot*> peaks;
            sets.GetSetPeaks(NStr("Normalization"), peaks);
            std::vector<std::string> names;
            for (BaseSpot* peak : peaks)
                names.push_back(NameOf(peak));
            // Shorter names come first, then text order, so b2 would stand before b10. The order
            // in which the set holds its peaks does not matter to the comparison.
            std::sort(names.begin(), names.end(),
                      [](const std::string& x, const std::string& y)
                      { return x.size() < y.size() || (x.size() == y.size() && x < y); });
            for (std::size_t i = 0; i < names.size(); ++i)
                out += (i > 0 ? " " : "") + names[i];
        }
        return out;
    }

    // Pairs peak i of all three runs in one call, for example "a0 b0 c0", for the first count
    // peaks. Notifications are delivered once at the end.
    void PairAll(int count)
    {
        BasePairTable& table = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
        for (int i = 0; i < count; ++i)
        {
            const std::string n = std::to_string(i);
            table.PairPeaks(Peaks("a" + n + " b" + n + " c" + n));
        }
        Pump();
    }

    // Each peak is offered to each pane, and a pane without an overlay for it is skipped. The
    // state is added to what is selected already; nothing is deselected first.
    void Select(const std::string& list)
    {
        for (BaseSpot* peak : Peaks(list))
            for (GelPane* pane : panes)
                if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*peak))
                    overlay->ChangeState(NVisualObject::kSetSelected);
    }

    // Executes a command the way the tests need it and returns its own result. That result is true
    // for a cancelled dialog as well, so a test must look at the transforms and sets to learn
    // whether anything changed.
    bool Run(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        EXPECT_NE(command, nullptr) << number;
        if (command == nullptr)
            return false;
        // A new batch per command keeps its undo steps apart from those of the command before, so
        // that one undo takes back one Run.
        NUndoList::OpenBatch();
        // The context is refreshed for each call, after the test has made its selection.
        context.Update(sheet);
        const bool result = command->Execute(context);
        Pump();
        return result;
    }

    void UndoRedo(bool undo)
    {
        // The leading :: is needed: the member of the same name would otherwise hide the free
        // function. A result of kNoBatch means there was nothing to undo or redo and fails the
        // test.
        EXPECT_NE(::UndoRedo(sheet, undo, 31), NUndoList::kNoBatch);
        Pump();
    }

    // Text for failure output, one line per recorded message box.
    static std::string Describe(const MessageRecorder& messages)
    {
        std::string out;
        for (const auto& m : messages.Messages())
            out += m.title + ": " + m.text + " / " + m.detail + "\n";
        return out;
    }

    std::string IdentifierOf(const char* run)
    {
        return GelOf(run).GetId().GetIdentifier().GetText().GetText();
    }

    PaneGelHost m_gelHost;
    ProgramHost m_host;
    GelHost* m_previousGelHost = nullptr;
    CommandHost* m_previousHost = nullptr;
    LoadedMatches::Maker m_previousMaker = nullptr;
    FakeRootPanePeerFactory peers;
    IdlePump pump;
    NoticeRecorder notices;
    ProjectInFolder files;
    // As a member it is installed before the constructor body runs, with empty queues: a test that
    // sets no answers cancels whatever is asked.
    ScriptedPrompts prompts;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    std::map<std::string, NPopulationLeaf*> leaves;
    // Not updated when a peak is deleted, so the remaining peaks keep their names: with b3 gone,
    // b4 is still "b4".
    std::map<std::string, std::vector<std::int32_t>> ids;
    // Not owned through this pointer; the destructor deletes the sheets it gets from the manager.
    MatchSetSheet* sheet = nullptr;
    NDynamicArray<GelPane*> panes;
    CommandContext context;
};

// Written in the order Sets() sorts by, so these can be joined straight into an expected string.
const char* const kAllB = "b0 b1 b2 b3 b4 b5 b6 b7 b8 b9";
const char* const kAllC = "c0 c1 c2 c3 c4 c5 c6 c7 c8 c9";
} // namespace

TEST_F(NormalizationCommands, TheThreeCommandsAreBuilt)
{
    const std::span<const int> unbuilt = GetUnbuiltCommands();
    // A command must have an execute function and must also be absent from the list of unbuilt
    // ones; either check alone would let the two tables disagree.
    for (int number : {kNormalizePeaks, kResetNormalization, kEditNormalization})
    {
        EXPECT_NE(CommandExecutes::Find(number), nullptr) << number;
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), number), 0) << number;
    }
}

TEST_F(NormalizationCommands, NormalizePeaksMapsEachRunOntoTheReferenceAndIsUndoneAndRedone)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    MessageRecorder messages;
    ASSERT_TRUE(Run(kNormalizePeaks));
    EXPECT_TRUE(messages.Messages().empty()) << Describe(messages);
    EXPECT_EQ(Transform("a"), "-");
    // The ratios 2.2 and 1.8 of pairs 1 and 2 do not pull the slope away from 2.
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
    // A fatal check, since the next statement dereferences the record.
    ASSERT_NE(GelOf("b").GetSpotsManager()->GetNormalizationRecord(), nullptr);
    EXPECT_EQ(GelOf("b").GetSpotsManager()->GetNormalizationRecord()->referenceId.GetText(),
              IdentifierOf("a"));
    // The sets name all ten peaks, b1 and b2 included, although the slope does not follow those
    // two. The reference gets neither a transform nor a set.
    const std::string sets = std::string("a:-|b:") + kAllB + "|c:" + kAllC;
    EXPECT_EQ(Sets(), sets);
    // A single undo clears b and c together, so the command's work on all runs lies in one batch.
    UndoRedo(true);
    EXPECT_EQ(Transform("b"), "-");
    EXPECT_EQ(Transform("c"), "-");
    EXPECT_EQ(Sets(), "a:-|b:-|c:-");
    UndoRedo(false);
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
    EXPECT_EQ(Sets(), sets);
}

// The undo keeps identifiers: a peak deleted since is left out, never dereferenced.
TEST_F(NormalizationCommands, UndoSkipsPeaksDeletedMeanwhile)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    ASSERT_TRUE(Run(kNormalizePeaks));
    UndoRedo(true);
    NDynamicArray<BaseSpot*> gone;
    // The peak is deleted between undo and redo, straight through the spots manager and not by a
    // command, so the redo finds one identifier fewer than was stored.
    gone.Add(Peaks("b3")[0]);
    GelOf("b").GetSpotsManager()->DeleteSpots(gone);
    Pump();
    UndoRedo(false);
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
    EXPECT_EQ(Sets(), std::string("a:-|b:b0 b1 b2 b4 b5 b6 b7 b8 b9|c:") + kAllC);
}

TEST_F(NormalizationCommands, CancelledDialogChangesNothing)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    // No settings answer is queued, so the dialog is cancelled; the command still returns true.
    ASSERT_TRUE(Run(kNormalizePeaks));
    EXPECT_EQ(Transform("b"), "-");
    EXPECT_EQ(Sets(), "a:-|b:-|c:-");
}

// Fewer than two pairs: one message for the run, which keeps its transform; the others go on.
TEST_F(NormalizationCommands, RunWithoutTwoPairsIsToldOnceAndKeepsItsTransform)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    BasePairTable& table = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
    for (int i = 0; i < kPeaks; ++i)
    {
        const std::string n = std::to_string(i);
        table.PairPeaks(Peaks("a" + n + " c" + n));
        Pump();
    }
    // Peak 0 is the one pair b gets, joining a0, which is already paired with c0. Run c has all
    // ten pairs.
    table.PairPeaks(Peaks("a0 b0"));
    Pump();

    // Gives b a transform of its own beforehand, so that the test can tell "kept" from "never
    // set".
    SetManualNormalization(GelOf("b"), GelOf("b"), 3.0f, 1.0f);
    Pump();
    prompts.settingsAnswers = {true};
    MessageRecorder messages;
    ASSERT_TRUE(Run(kNormalizePeaks));
    ASSERT_EQ(messages.Messages().size(), 1u) << Describe(messages);
    EXPECT_EQ(messages.Messages()[0].text,
              "No match are defined - Normalization can not be applied.");
    EXPECT_EQ(Transform("b"), "3.000,1.000 type 0");
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
}

// "Yes" to the selected peaks: the estimate comes from the pairs of those peaks only.
TEST_F(NormalizationCommands, SelectedReferencePeaksFeedTheEstimate)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    // c's peaks 5 to 9 off the line: only the selected pairs 0 to 4 give the slope 4.
    for (int i = 5; i < kPeaks; ++i)
        Peaks("c" + std::to_string(i))[0]->SetMeasures(1000.0f, 500.0f, 1.0f, 0.0f);
    Select("a0 a1 a2 a3 a4");
    prompts.settingsAnswers = {true};
    MessageRecorder messages;
    ASSERT_TRUE(Run(kNormalizePeaks));
    // The question about the selected peaks is itself a recorded message, so unlike in the test
    // with all pairs the list is not empty here.
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to use selected peaks for normalization ?");
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 1");
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 1");
    // The sets follow the pairs used, not the pairs that exist: all ten are paired, five are
    // listed.
    EXPECT_EQ(Sets(), "a:-|b:b0 b1 b2 b3 b4|c:c0 c1 c2 c3 c4");
}

TEST_F(NormalizationCommands, ResetRemovesTheTransformAndThePeakSetAndIsUndone)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    ASSERT_TRUE(Run(kNormalizePeaks));
    ASSERT_TRUE(Run(kResetNormalization));
    EXPECT_EQ(Transform("b"), "-");
    EXPECT_EQ(Transform("c"), "-");
    EXPECT_EQ(Sets(), "a:-|b:-|c:-");
    // Undoes the reset alone; the normalisation made before it comes back with its transforms and
    // its sets.
    UndoRedo(true);
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
    EXPECT_EQ(Sets(), std::string("a:-|b:") + kAllB + "|c:" + kAllC);
}

// A reset of a run never normalised removes its peak set "Normalization" only.
TEST_F(NormalizationCommands, ResetOfAnUnnormalisedRunRemovesItsPeakSet)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    NDynamicArray<BaseSpot*> kept;
    kept.Add(Peaks("b1")[0]);
    // The set is placed directly, without a transform, which is a state the normalise command does
    // not leave in these tests.
    GelOf("b").GetSpotsSetManager().SetSpotsSet(nullptr, NStr("Normalization"), kept);
    ASSERT_TRUE(Run(kResetNormalization));
    EXPECT_EQ(Transform("b"), "-");
    // With no transform to remove, the run must not be flagged as having a changed normalisation,
    // even though its set goes.
    EXPECT_FALSE(GelOf("b").IsNormalizationModified());
    EXPECT_EQ(Sets(), "a:-|b:-|c:-");
}

// Cancel on the first run leaves the other runs of the match set unasked.
TEST_F(NormalizationCommands, EditNormalizationAsksEachRunUntilCancelled)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    ASSERT_TRUE(Run(kNormalizePeaks));
    // One answer for two runs: b takes it, and c finds the queue empty, which cancels. Hence asked
    // holds two entries, and b's edit stands despite the later cancel.
    prompts.transforms = {{1.5f, -2.0f}};
    ASSERT_TRUE(Run(kEditNormalization));
    ASSERT_EQ(prompts.asked.size(), 2u);
    const std::string a(GelOf("a").GetName().GetText());
    EXPECT_EQ(prompts.asked[0], "Edit Normalization|Set Normalisation Slope and Offset\n" + a +
                                    " - " + GelOf("b").GetName().GetText() + "|2.000000,0.000000");
    EXPECT_EQ(Transform("b"), "1.500,-2.000 type 0");
    // A transform entered by hand names the run itself as its reference, where the computed one
    // named a.
    EXPECT_EQ(GelOf("b").GetSpotsManager()->GetNormalizationRecord()->referenceId.GetText(),
              IdentifierOf("b"));
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
    // The edit drops b's peak set, since its transform no longer comes from those peaks; c, not
    // edited, keeps its own.
    EXPECT_EQ(Sets(), std::string("a:-|b:-|c:") + kAllC);
    UndoRedo(true);
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
    EXPECT_EQ(Sets(), std::string("a:-|b:") + kAllB + "|c:" + kAllC);

    // Both queues of the earlier round are emptied, so the first prompt, for b, is cancelled and c
    // is not asked at all.
    prompts.transforms.clear();
    prompts.asked.clear();
    EXPECT_TRUE(Run(kEditNormalization));
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
}

// After matching, a node is normalised like the runs of its match set.
TEST_F(NormalizationCommands, MatchedNodeFollowsThePartnersNormalisation)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    NormalizationParameter normalizationTemplate(2);
    // A step unlike the 0.02 seen in the stored text, so that the check on c's record shows the
    // template's value was used.
    normalizationTemplate.histogramStep = 0.05;
    BasePairTable& table = MatchSetTables::Of(sheet->GetMatchSet())->GetTable();
    EXPECT_TRUE(NormalizeMatchedNode(&table, leaves.at("c"), normalizationTemplate));
    EXPECT_EQ(Transform("c"), "4.000,0.000 type 2");
    EXPECT_DOUBLE_EQ(GelOf("c").GetSpotsManager()->GetNormalizationRecord()->histogramStep, 0.05);
    // The pairs inside the histogram's window: c1 and c2 lie off the line.
    EXPECT_EQ(Sets(), "a:-|b:-|c:c0 c3 c4 c5 c6 c7 c8 c9");
    // The reference has no partner under its parent's table but itself: nothing to do there.
    NormalizationParameter manual(0);
    // With a type 0 template b stays without a transform, although c is normalised by now; the
    // call still reports success.
    EXPECT_TRUE(NormalizeMatchedNode(&table, leaves.at("b"), manual));
    EXPECT_EQ(Transform("b"), "-");
}

// The stored text of a computed normalisation: well formed, readable from outside, and every
// digit of the float slope kept.
TEST_F(NormalizationCommands, StoredTextKeepsTheComputedTransform)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    // Ratios of 3 but for 3.01 and 2.995 inside the window: a slope of 3.000625, no round figure.
    const float divisors[kPeaks] = {3.0f, 3.3f, 2.7f, 3.01f, 2.995f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
    for (int i = 0; i < kPeaks; ++i)
        Peaks("c" + std::to_string(i))[0]->SetMeasures(10.0f * float(i + 1) / divisors[i], 1.0f,
                                                       1.0f, 0.0f);
    // Of the ten pairs c1 (3.3) and c2 (2.7) fall outside the window. The other eight average (6 *
    // 3 + 3.01 + 2.995) / 8 = 24.005 / 8 = 3.000625.
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    ASSERT_TRUE(Run(kNormalizePeaks));
    float slope = 0.0f;
    float offset = 0.0f;
    GelOf("c").GetSpotsManager()->GetNormalization(slope, offset);
    ASSERT_NEAR(slope, 3.000625f, 1e-5f);
    const std::unique_ptr<char[]> text = GelOf("c").WriteNormalizationText();
    ASSERT_NE(text, nullptr);
    TempFolder folder;
    const std::string path = folder / "normalization.xml";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before xmllint opens it. The script below is written the same way.
    std::ofstream(path) << text.get();
    EXPECT_EQ(RunXmllint(path), 0) << text.get();
    const std::string script = folder / "read.py";
    std::ofstream(script)
        << "import sys, xml.etree.ElementTree as ET\n"
           "root = ET.parse(sys.argv[1]).getroot()\n"
           "p = root.find('Parameters')\n"
           "print(root.tag, root.get('Type'), '%.9g' % float(root.get('Slope')),\n"
           "      '%.9g' % float(root.get('Offset')), p.find('HistogramStep').text.strip(),\n"
           "      root.get('Reference_ID'))\n";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + path + "'", output), 0) << output;
    char expected[128];
    // Nine significant digits tell any two float values apart, so equal text on both sides means
    // that no digit of the slope was lost.
    std::snprintf(expected, sizeof expected, "Normalization 2 %.9g %.9g 0.02 ", double(slope),
                  double(offset));
    EXPECT_EQ(output, std::string(expected) + IdentifierOf("a") + "\n");
    // The start values 0 and 1 differ from the slope and offset expected, so a reader that left
    // either untouched would be noticed.
    float readSlope = 0.0f;
    float readOffset = 1.0f;
    const std::unique_ptr<NormalizationParameter> read =
        NormalizationParameter::FromXMLText(NStr(text.get()), readSlope, readOffset);
    ASSERT_NE(read, nullptr);
    // Compared exactly, not within a tolerance: the text must give back the same float.
    EXPECT_EQ(readSlope, slope);
    EXPECT_EQ(readOffset, offset);
    EXPECT_EQ(read->type, 2);
}

// A script's "Slope" and "Offset" answer in place of the prompt, for every chosen run.
TEST_F(NormalizationCommands, EditNormalizationTakesTheScriptsSlopeAndOffset)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    MessageRecorder boxes; // "Run Script" answered with its first button
    // All three runs are chosen, the reference too; a must still come out without a transform.
    sheet->SelectPanes(panes, true);
    NCmd* command = NCommandManager::Instance().FindCommand(kEditNormalization);
    ASSERT_NE(command, nullptr);
    // The script goes through the command manager and not through Run, so the manager's own
    // context has to be brought up to date before CanRun is asked.
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(command->CanRun());
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr("<?xml version=\"1.0\"?><Script><Edit_Normalization><Slope>1.75</Slope>"
                           "<Offset>-3</Offset></Edit_Normalization></Script>"));
    Pump();
    // No transform is queued either: had a prompt been shown, it would have been recorded here and
    // then cancelled.
    EXPECT_TRUE(prompts.asked.empty()) << Describe(boxes);
    EXPECT_EQ(Transform("a"), "-");
    EXPECT_EQ(Transform("b"), "1.750,-3.000 type 0") << Describe(boxes);
    EXPECT_EQ(Transform("c"), "1.750,-3.000 type 0");
}

// The small-value filter thins the histogram's pairs only; left with one, the run is told once.
TEST_F(NormalizationCommands, FilterLeavingOnePairIsToldOncePerRun)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    prompts.settingsAnswers = {true};
    // 95 percent of ten pairs is 9.5, cut to 9. That leaves a9 with its value of 100, and one pair
    // is too few for an estimate.
    prompts.filterPercent = 95; // k = 9 of 10: only the largest reference value stays
    MessageRecorder messages;
    ASSERT_TRUE(Run(kNormalizePeaks));
    // These settings outlive the test, so the filter would otherwise carry over to later ones.
    // Type 2 is set again because other tests expect it without choosing it. This stands before
    // the ASSERT on the count, which would leave the test early on failure.
    LastNormalizationSettings().SetDefaults();
    LastNormalizationSettings().type = 2;
    // One message for b and one for c.
    ASSERT_EQ(messages.Messages().size(), 2u) << Describe(messages);
    for (const auto& message : messages.Messages())
        EXPECT_EQ(message.text, "No match are defined - Normalization can not be applied.");
    EXPECT_EQ(Transform("b"), "-");
    EXPECT_EQ(Transform("c"), "-");
    EXPECT_EQ(Sets(), "a:-|b:-|c:-");
}

// The same transform again changes nothing of the run but its peak set "Normalization".
TEST_F(NormalizationCommands, SameTransformAgainOnlyReplacesThePeakSet)
{
    ASSERT_NE(sheet, nullptr) << notices.Describe();
    PairAll(kPeaks);
    // One answer for each of the two runs of the command.
    prompts.settingsAnswers = {true, true};
    ASSERT_TRUE(Run(kNormalizePeaks));
    // The address is kept to compare identity later; an equal but newly made record would not
    // pass.
    const NormalizationParameter* record = GelOf("b").GetSpotsManager()->GetNormalizationRecord();
    (void)GelOf("b").ClearModified(Gel::kPartPeaks);
    // The set is removed by hand, so its return after the second run proves that the command
    // writes it even when the transform is unchanged.
    GelOf("b").GetSpotsSetManager().DeleteSet(nullptr, NStr("Normalization"));
    ASSERT_TRUE(Run(kNormalizePeaks));
    EXPECT_FALSE(GelOf("b").IsNormalizationModified());
    EXPECT_EQ(GelOf("b").GetSpotsManager()->GetNormalizationRecord(), record)
        << "the parameter set is not replaced";
    EXPECT_EQ(Transform("b"), "2.000,0.000 type 2");
    EXPECT_EQ(Sets(), std::string("a:-|b:") + kAllB + "|c:" + kAllC);
}
