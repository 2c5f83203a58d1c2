// "Set Enabled Peaks" on a match-set sheet of 50 MS-Runs of 20,000 peaks each, with one peak
// matched across all of them: the command with its undo records of every peak, then its undo.
#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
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
#include "msrun/SpotsManager.h"
#include "project/LoadedMatches.h"
#include "project/NPopulationLeaf.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// While ViewFakes.h is read, each TestPane in it becomes ViewTestPane, which leaves the plain name
// free for another declaration. The #undef straight after keeps the renaming out of the code
// below.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr int kRuns = 50;
constexpr int kPeaks = 20000;
constexpr int kSetEnabledPeaks = 41023;

class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// As the program's: changes of the peaks reach the match tables of the sheet.
class MatchingGelHost : public PaneGelHost
{
public:
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override
    {
        PushMatchSetUndoOfSheet(&command, sheet);
    }
    void ClearMatchTable(Sheet& sheet) override { ClearMatchTableOfSheet(sheet); }
};

/// The match set in its sheet; the matched peak of the first MS-Run selected in its pane.
struct EnabledWorld
{
    // Builds the world in dependent steps: hosts and commands are installed before the manager
    // exists, the runs are added before the sheet opens on their root, and the peaks go in once
    // the panes are there to reach the gels through. The selection comes last, because Reselect
    // needs the overlays that SyncOverlays and Pump have brought up to date.
    EnabledWorld()
    {
        (void)CommandHost::Install(&host);
        // The command manager is one instance for the whole process, so whatever it held goes
        // before this world registers its own commands. The destructor empties it again.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        (void)LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        (void)GelHost::Install(&gelHost);
        GelPane::InstallFactory();
        manager = std::make_unique<SheetsManager>();
        root = files.AddRoot("many");
        // Kept only to recognise the pane of the first run below, so nothing depends on the order
        // in which GetAllPanes lists the panes.
        std::vector<NPopulationLeaf*> leaves;
        for (int r = 0; r < kRuns; ++r)
            leaves.push_back(NPopulation::AddMSRun(
                root, AddImage(files, "r" + std::to_string(r), std::uint32_t(r + 1)),
                Tree<NPopulation>::kLast, false));
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            throw std::runtime_error("the match-set sheet does not open");
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        std::vector<BaseSpot*> matched;
        for (GelPane* pane : panes)
        {
            NDynamicArray<BaseSpot*> list;
            // The first two arguments run through 30 x 20 = 600 combinations, so 33 or 34 peaks of
            // a run share each one. Peak 10,000, the one matched below, gets 10 and 333 % 20 = 13.
            for (int i = 0; i < kPeaks; ++i)
                list.Add(MakeIsotope(i % 30, (i / 30) % 20, 0));
            pane->GetGel().GetSpotsManager()->AddSpots(list, false);
            pane->GetGel().GetSpotsManager()->Reindex();
            pane->GetSpotOverlays().SyncOverlays();
            matched.push_back(list[kPeaks / 2]);
            if (pane->GetGel().GetLeaf() == leaves[0])
                first = pane;
        }
        // The tables take the new peaks first, then their match.
        MatchSetTables& tables = *MatchSetTables::Of(sheet->GetMatchSet());
        tables.UpdateAllMatches();
        tables.GetTable().PairPeaks(matched);
        tables.UpdateAllMatches();
        Pump();
        // The id is kept instead of the pointer, since the selection has to be made again on a
        // different peak object after each undo.
        selectedId = matched.front()->GetId();
        NDynamicArray<GelPane*> chosen;
        chosen.Add(first);
        sheet->SelectPanes(chosen, true);
        Reselect();
        command = NCommandManager::Instance().FindCommand(kSetEnabledPeaks);
    }
    // Takes the world down from the top: sheets first, then the notifications and callbacks their
    // deletion left pending, and only then the manager. The callbacks still waiting are dropped
    // after that, so none of them runs later against objects that are gone.
    ~EnabledWorld()
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // Deletes through the local list, from its last entry down, so a sheet that leaves the
        // manager as it dies does not disturb the loop.
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        NCommandManager::Instance().DeleteAllCommands();
    }

    // Delivers what is pending, runs the callbacks that are due, then delivers again, because a
    // callback may itself raise notifications. Without the second delivery those would wait until
    // a later call, possibly inside a timed section.
    static void Pump()
    {
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    /// Selects the matched peak of the first MS-Run again: an undo brings back new peaks.
    void Reselect()
    {
        BaseSpotOverlay* overlay = first->GetSpotOverlays().GetOverlayOfPeakId(selectedId);
        if (overlay == nullptr)
            throw std::runtime_error("the matched peak has no overlay");
        overlay->ChangeState(NVisualObject::kSetSelected);
    }

    // Adds up the enabled peaks over the open gels under the root. The benchmarks expect 50 after
    // the command, one per run, and 50 x 20,000 = 1,000,000 after its undo.
    int CountEnabled() const
    {
        NDynamicArray<Gel*> gels;
        root->GetOpenGels(gels, false);
        int count = 0;
        for (Gel* gel : gels)
        {
            NDynamicArray<BaseSpot*> enabled;
            (void)gel->GetSpotsManager()->GetEnabledSpots(enabled);
            count += enabled.GetCount();
        }
        return count;
    }

    // Both hosts are installed by address, so they stand before the other members: members are
    // destroyed in reverse order, and the hosts therefore go last.
    SheetModeHost host;
    MatchingGelHost gelHost;
    FakeRootPanePeerFactory peers;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    MatchSetSheet* sheet = nullptr;
    GelPane* first = nullptr;
    std::int32_t selectedId = 0;
    NCmd* command = nullptr;
    CommandContext context;
};

/// Page faults of the process so far: the command's cost on fresh memory.
long MinorFaults()
{
    // The system counts for the whole process and never resets, so only the difference of two
    // calls says anything about one command. Should the call fail, the zeroed structure gives 0.
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Built at the first call and shared by both benchmarks that use it. Each iteration must therefore
// hand it back with every peak enabled and the matched peak selected.
EnabledWorld& World()
{
    static EnabledWorld world;
    return world;
}

// Times the batch, the context update and the command. Counting, undoing and selecting again run
// with the timer stopped, and they restore the state that the next iteration starts from.
void BM_SetEnabledPeaks_Command(benchmark::State& state)
{
    EnabledWorld& world = World();
    int enabled = 0;
    long faults = 0;
    for (auto _ : state)
    {
        const long before = MinorFaults();
        NUndoList::OpenBatch();
        // The context lives on between iterations, while the previous undo replaced the selected
        // peak, so it is read from the sheet anew before each command.
        world.context.Update(world.sheet);
        benchmark::DoNotOptimize(world.command->Execute(world.context));
        faults += MinorFaults() - before;
        state.PauseTiming();
        // Has to come before the undo, which enables all the peaks again. Only the count of the
        // last iteration reaches the check after the loop.
        enabled = world.CountEnabled();
        (void)UndoRedo(world.sheet, true, 31);
        EnabledWorld::Pump();
        world.Reselect();
        state.ResumeTiming();
    }
    // One peak is selected, in the first run alone, yet 50 must be enabled: the command has to
    // reach the matched peak of each other run through the match.
    if (enabled != kRuns)
        state.SkipWithError("the command did not enable the matched peaks alone");
    state.counters["enabled"] = enabled;
    state.counters["peaks"] = double(kRuns) * kPeaks;
    state.counters["faults"] = double(faults) / double(state.iterations());
}
BENCHMARK(BM_SetEnabledPeaks_Command)->Unit(benchmark::kMillisecond);

// The mirror image of the command's benchmark: the command runs with the timer stopped and only
// UndoRedo is timed. Delivery of the resulting notifications stays outside the figure.
void BM_SetEnabledPeaks_Undo(benchmark::State& state)
{
    EnabledWorld& world = World();
    int enabled = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        NUndoList::OpenBatch();
        world.context.Update(world.sheet);
        (void)world.command->Execute(world.context);
        state.ResumeTiming();
        benchmark::DoNotOptimize(UndoRedo(world.sheet, true, 31));
        state.PauseTiming();
        EnabledWorld::Pump();
        enabled = world.CountEnabled();
        world.Reselect();
        // The timer must be running again when the loop tests for its end, since the library stops
        // it there itself.
        state.ResumeTiming();
    }
    if (enabled != kRuns * kPeaks)
        state.SkipWithError("the undo did not enable every peak again");
    state.counters["enabled"] = enabled;
}
BENCHMARK(BM_SetEnabledPeaks_Undo)->Unit(benchmark::kMillisecond);

// Baseline: one pass that sets a flag in each of the peaks, as a plain vector of bytes.
void BM_SetEnabledPeaks_BaselineFlagPass(benchmark::State& state)
{
    std::vector<unsigned char> flags(std::size_t(kRuns) * kPeaks, 1);
    for (auto _ : state)
    {
        // Clears 1,000,000 bytes and sets the one at index 500,000. The initial value of 1 matters
        // to the first pass only.
        std::fill(flags.begin(), flags.end(), 0);
        flags[flags.size() / 2] = 1;
        benchmark::DoNotOptimize(flags.data());
    }
}
BENCHMARK(BM_SetEnabledPeaks_BaselineFlagPass)->Unit(benchmark::kMillisecond);
} // namespace
