// "Match MS-Runs" run by script on a match-set sheet of the detection benchmark's full run and
// nine twins, each with its own retention-time warp, all detected and with 12 landmarks; then
// "Unmatch MS-Runs" of one of them.
#include "TwinRuns.h"

#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/MatchSetTables.h"
#include "match/MatchTolerancesDialog.h"
#include "msrun/SpotsManager.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "project/LoadedMatches.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

// While ViewFakes.h is read, the name TestPane in it becomes ViewTestPane, which keeps it apart
// from a TestPane of another header; the name is free again after the #undef.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace twin_runs;

// Together with the run itself this makes the ten MS-Runs of the sheet.
constexpr int kTwins = 9;

class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

// Answers the tolerance question without a dialog for as long as the object lives. It installs its
// own address, so it can't be copied, and it must stay in scope while the commands run.
class ToleranceAnswer : public MatchTolerancesPresenter
{
public:
    ToleranceAnswer() { (void)Install(this); }
    ToleranceAnswer(const ToleranceAnswer&) = delete;
    ToleranceAnswer& operator=(const ToleranceAnswer&) = delete;
    ~ToleranceAnswer() override { (void)Install(nullptr); }
    bool Ask(MatchTolerances& values, const NBaseString&, const NBaseString&) override
    {
        // These are the tolerances that the direct matching benchmarks use, so their times can be
        // compared; returning true accepts them.
        values.massTolerance = 0.1;
        values.timeTolerance = 12.0;
        return true;
    }
};

// Twin k, counted from 1, gets seed 76 + k and a last value of 0.1 * (k - 1): twin 1 has 77 and 0,
// twin 9 has 85 and 0.8. The constructor uses this both to generate the run and to predict where a
// feature lies in it, so the two must keep sharing this function.
SyntheticLcms::Twin TwinOf(int k)
{
    return SyntheticLcms::Twin{std::uint64_t(76 + k), 15.0, 20.0, 0.1 * (k - 1)};
}

/// The run and its twins in a project's match set shown in a match-set sheet, with landmarks.
struct CommandWorld
{
    CommandWorld()
    {
        (void)CommandHost::Install(&host);
        // The command manager is shared by the process, so it is emptied before the commands are
        // registered; the destructor empties it again.
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        // The sheets get a plain pointer to the preferences, which this object owns, so the
        // destructor sets it back to null before the members go.
        preferences = std::make_unique<NUserPreferences>(application);
        Sheet::SetUserPreferences(preferences.get());
        (void)LoadedMatches::Install(nullptr);
        MatchSetTables::Install();
        (void)GelHost::Install(&gelHost);
        GelPane::InstallFactory();
        manager = std::make_unique<SheetsManager>();

        root = files.AddRoot("twins");
        std::vector<SyntheticLcms> inputs;
        inputs.emplace_back(SyntheticLcms::kFull, "spx-import-bench", "synthetic-lcms.mzXML");
        // Twin 1 has the folder and seed of the twin in the direct matching benchmark, so its
        // imported file is shared with it. The others get a numbered folder each, from 2 to 9.
        for (int k = 1; k <= kTwins; ++k)
            inputs.emplace_back(SyntheticLcms::kFull,
                                k == 1 ? std::string("spx-match-bench-twin")
                                       : "spx-match-bench-twin" + std::to_string(k),
                                "synthetic-lcms-twin.mzXML", TwinOf(k));
        std::vector<NPopulationLeaf*> leaves;
        for (std::size_t k = 0; k < inputs.size(); ++k)
        {
            const std::string ims = files.RawImages() + "/run" + std::to_string(k) + ".ims";
            // The import is kept on the machine for later processes, while the save below writes
            // peaks to the file; working on a copy leaves the shared import as it was.
            std::filesystem::copy_file(ImportOnce(inputs[k]), ims);
            GelID id;
            Ptr<Gel> gel;
            if (!id.Register(PathOf(ims)) || !OpenGel(id, gel) || !gel->EnsureImage())
                throw std::runtime_error(ims + " does not open");
            // Detection and saving come before the MS-Run joins the project, so the peaks are
            // stored by the time the sheet opens it by its id.
            Detect(*gel);
            if (!gel->Save(Gel::kDefaultParts))
                throw std::runtime_error(ims + " does not save");
            leaves.push_back(
                NPopulation::AddMSRun(root, gel->GetId(), Tree<NPopulation>::kLast, false));
        }
        sheet = OpenMatchSetSheet(root);
        if (sheet == nullptr)
            throw std::runtime_error("the match-set sheet does not open");
        sheet->SelectAllPanes(true);
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        // Indexed like the leaves, so 0 is the run and k is twin k, whatever the order of the
        // panes. An entry stays null when no pane shows that leaf, which the landmark loop checks.
        std::vector<Gel*> gels(leaves.size(), nullptr);
        for (GelPane* pane : panes)
            for (std::size_t k = 0; k < leaves.size(); ++k)
                if (pane->GetGel().GetLeaf() == leaves[k])
                    gels[k] = &pane->GetGel();

        landmarks = LandmarkManager::Get(root);
        const std::vector<TruthFeature> truth = ReadTruth(inputs[0].GetTruthPath());
        // The landmarks lie between 130.8 s and 3423 s. Their 12 slices are centred about 299.3 s
        // apart, and the first and the last are cut in half by these limits: 130.8 to 280.4 s and
        // 3273.4 to 3423 s.
        const double first = 60.0 + 0.02 * 3540.0;
        const double last = 3600.0 - 0.05 * 3540.0;
        for (int r = 0; r < 12; ++r)
        {
            const double from = first + (last - first) * (r - 0.5) / 11;
            const double to = first + (last - first) * (r + 0.5) / 11;
            const TruthFeature* strongest = nullptr;
            for (const TruthFeature& f : truth)
                if (f.rt >= std::max(from, first) && f.rt <= std::min(to, last) &&
                    (strongest == nullptr || f.height > strongest->height))
                    strongest = &f;
            // A slice without a feature gives no landmark, so there can be fewer than 12 rows.
            if (strongest == nullptr)
                continue;
            auto row = std::make_unique<LandmarkManager::Row>(*landmarks, landmarks->GetGelCount());
            for (std::size_t k = 0; k < gels.size(); ++k)
            {
                // The truth file describes the run, so its time holds as it stands for k = 0 and
                // has to be warped for a twin.
                const double rt = k == 0 ? strongest->rt : TwinOf(int(k)).Warp(strongest->rt);
                BaseSpot* peak =
                    gels[k] != nullptr ? PeakNear(*gels[k], strongest->mz, rt) : nullptr;
                // The landmark columns have their own order, so the column is looked up instead of
                // taken from k.
                const int column = gels[k] != nullptr ? landmarks->FindGel(*gels[k]) : -1;
                // A missing peak leaves only this anchor unplaced; the row is still added with the
                // anchors found in the other MS-Runs.
                if (peak == nullptr || column < 0)
                    continue;
                LandmarkManager::LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
                anchor.x = peak->GetPosition().x;
                anchor.y = peak->GetPosition().y;
                anchor.state = LandmarkManager::Placed;
            }
            landmarks->AppendRow(std::move(row));
        }
        // The change is announced once, after all rows are in, and the pump then lets the deferred
        // work finish, so none of it runs into the measured time.
        landmarks->SetModified();
        (void)landmarks->UpdateAll(false);
        Pump();
        std::printf("%d MS-Runs, %d landmarks\n", int(panes.GetCount()), landmarks->GetRowCount());
    }

    CommandWorld(const CommandWorld&) = delete;
    CommandWorld& operator=(const CommandWorld&) = delete;
    ~CommandWorld()
    {
        // The teardown follows the dependencies: the landmarks first, then the sheets, and the
        // pump delivers what their deletion posted while the sheets manager still exists.
        // Callbacks left after that are dropped, and the global hosts are uninstalled before the
        // members they point to are destroyed.
        LandmarkManager::Release(landmarks);
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // The sheets are deleted through a local list, from the last to the first, so the
        // deletions don't disturb the loop.
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        Pump();
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        (void)GelHost::Install(nullptr);
        Sheet::SetUserPreferences(nullptr);
        NCommandManager::Instance().DeleteAllCommands();
        (void)CommandHost::Install(nullptr);
    }

    static void Pump()
    {
        // Notifications are delivered before the due callbacks and again after them, because a
        // callback can post new ones. Callbacks that aren't due yet stay pending.
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
    }

    BasePairTable& Flat() { return MatchSetTables::Of(sheet->GetMatchSet())->GetTable(); }
    NUndoList& UndoList() { return MatchSetTables::Of(sheet->GetMatchSet())->GetUndoList(); }

    // The order of the members matters, since they are destroyed in reverse: the preferences are
    // built on application and must go before it. The three plain pointers at the end aren't
    // deleted through these members.
    SheetModeHost host;
    ApplicationPreferences application;
    std::unique_ptr<NUserPreferences> preferences;
    PaneGelHost gelHost;
    FakeRootPanePeerFactory peers;
    ProjectInFolder files;
    std::unique_ptr<SheetsManager> manager;
    NPopulation* root = nullptr;
    MatchSetSheet* sheet = nullptr;
    LandmarkManager* landmarks = nullptr;
};

// The whole command by script, confirmations off: tolerances, clearing, the matching of nine
// MS-Runs against the reference, the rebuild of the flat table. Undone between iterations.
void BM_MatchMSRunsCommand_TenRuns(benchmark::State& state)
{
    // The project's copies of the runs go with the world.
    const auto world = std::make_unique<CommandWorld>();
    // Declared after the world, so the recorder and the tolerance answer are gone before the
    // sheets are torn down.
    MessageRecorder boxes;
    ToleranceAnswer tolerances;
    NCommandManager::Instance().SetWithConfirmation(false);
    const NStr script(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Match_MS-Runs/></Script>");
    for (auto _ : state)
    {
        NCommandManager::Instance().RunScript(NStr("Match"), script);
        // The pump is inside the timed part, so the updates that the command defers count towards
        // its time.
        CommandWorld::Pump();
        state.PauseTiming();
        // Read before the undo, which removes the pairs again; the counter keeps the value of the
        // last iteration.
        state.counters["pairs"] = world->Flat().GetPairCount();
        world->UndoList().UndoRedoBatch(true, 0xFF);
        CommandWorld::Pump();
        state.ResumeTiming();
    }
    // The setting belongs to the shared command manager, so it is put back for the benchmark that
    // runs next.
    NCommandManager::Instance().SetWithConfirmation(true);
}

// "Unmatch MS-Runs" of the last of the ten matched MS-Runs, run as a key runs it: both questions
// answered "Yes", so that the peaks that refinement added or moved are taken back. Undone
// between iterations.
void BM_MatchMSRunsCommand_UnmatchOneRun(benchmark::State& state)
{
    const auto world = std::make_unique<CommandWorld>();
    MessageRecorder boxes;
    ToleranceAnswer tolerances;
    // The matching that prepares this benchmark runs without questions and untimed. Confirmations
    // are then switched on again, because the questions are part of what is measured.
    NCommandManager::Instance().SetWithConfirmation(false);
    NCommandManager::Instance().RunScript(
        NStr("Match"),
        NStr("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Match_MS-Runs/></Script>"));
    NCommandManager::Instance().SetWithConfirmation(true);
    CommandWorld::Pump();
    const int matched = world->Flat().GetPairCount();
    NDynamicArray<GelPane*> panes;
    world->sheet->GetAllPanes(panes);
    // The constructor left all panes selected, so the selection is cleared first; otherwise the
    // command would not be limited to the last MS-Run.
    world->sheet->SelectAllPanes(false);
    GelPane* last = panes.GetLast();
    last->ChangeState(NVisualObject::kSetSelected);
    // Counted after the matching, so the peaks that the refinement added are included.
    const int peaksBefore = last->GetGel().GetSpotsManager()->GetCount();
    int peaksAfter = peaksBefore;
    int left = matched;
    // Messages recorded up to here belong to the preparation and are subtracted from the count
    // below.
    const std::size_t asked = boxes.Messages().size();
    for (auto _ : state)
    {
        if (!NCommandManager::Instance().RunCommand(7004))
        {
            state.SkipWithError("Unmatch MS-Runs did not run");
            break;
        }
        CommandWorld::Pump();
        state.PauseTiming();
        // Both counts are taken between the command and its undo, the only time at which the
        // MS-Run is unmatched.
        left = world->Flat().GetPairCount();
        peaksAfter = last->GetGel().GetSpotsManager()->GetCount();
        (void)UndoRedo(world->sheet, true, 0xFF);
        CommandWorld::Pump();
        state.ResumeTiming();
    }
    state.counters["pairs"] = matched;
    state.counters["pairs_left"] = left;
    // This is the net change in the number of peaks; a peak that was only moved back doesn't show
    // in it.
    state.counters["peaks_taken_back"] = peaksBefore - peaksAfter;
    // Ten questions over five iterations give 2. The divisor is at least 1, so a loop that stops
    // early can't cause a division by zero.
    state.counters["questions_per_run"] =
        double(boxes.Messages().size() - asked) / double(std::max<std::int64_t>(state.iterations(), 1));
}
} // namespace

// The fixed count stops the library from calling the function again with growing counts to find
// one, which would build the whole ten-run world each time.
BENCHMARK(BM_MatchMSRunsCommand_TenRuns)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MatchMSRunsCommand_UnmatchOneRun)->Unit(benchmark::kMillisecond)->Iterations(5);
