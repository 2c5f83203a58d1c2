/*
 * Times copying a match set inside its project against a baseline that copies the same rows in
 * memory and writes the same XML. Both benchmarks share one world, made on first use: its
 * constructor builds the tree, fills the pair tables, adds classes and landmarks, writes the
 * match-set file, then drops the tables and reads the file back for the baseline. The copy
 * benchmark deletes each copy untimed, so that the project does not grow from pass to pass. The
 * baseline loads the tables once before its loop and keeps them until the loop ends.
 */
#include "workspace/MatchSetCopy.h"

#include "MSRunFixtures.h"
#include "MatchSetTestTree.h"
#include "base/NStr.h"
#include "base/XMLTree.h"
#include "match/LandmarkManager.h"
#include "match/PopulationPairTable.h"
#include "project/NClass.h"
#include "project/NPopulationContainer.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRunsPerSet = 100;
constexpr int kGroups = 20; // runs r with r % 20 == g match together
constexpr int kPeaks = 500; // so that 20 x 500 = 10,000 matches
constexpr int kClasses = 4;
constexpr int kLandmarkRows = 20;

/// Root "R" of sub-match sets "A" and "B" of 100 small MS-Runs each (files of the project),
/// with 10,000 stored matches over the 200 MS-Runs, 20 landmark rows placed on every MS-Run
/// and a class tree of four classes of 50 MS-Runs each; its match-set file written. Built once.
struct CopyBenchWorld
{
    CopyBenchWorld()
    {
        (void)NodePairTable::Install(&PopulationPairTable::Make);
        // As the program does at its start: loads of the landmarks hold a manager.
        LandmarkManager::InstallLoaderHolders();
        root = p.AddRoot("R");
        NPopulation* sets[2] = {
            root->CreateChild(NStr("A"), NPopulation::kNode, NStr(""), false,
                              Tree<NPopulation>::kLast),
            root->CreateChild(NStr("B"), NPopulation::kNode, NStr(""), false,
                              Tree<NPopulation>::kLast)};
        // Holds A's runs at 0 to 99 and B's at 100 to 199, so run 5 of B is leaves[105]; the class
        // and landmark loops below index by this order.
        std::vector<NPopulationLeaf*> leaves;
        std::uint32_t seed = 1;
        for (int s = 0; s < 2; ++s)
            for (int r = 0; r < kRunsPerSet; ++r)
                leaves.push_back(NPopulation::AddMSRun(
                    sets[s], AddImage(p, std::string(1, char('a' + s)) + std::to_string(r), seed++),
                    Tree<NPopulation>::kLast, false));
        // The table factory has to be installed before this load. The nodes collected in built are
        // needed twice more: to flag their tables as modified and to delete the tables.
        std::vector<NPopulation*> built;
        (void)NPopulation::LoadPairTables(root, built);
        PopulationPairTable* top = PopulationPairTable::Of(root);
        int id = 0;
        for (int g = 0; g < kGroups; ++g)
            for (int peak = 0; peak < kPeaks; ++peak)
            {
                // One counter numbers the rows of all three tables, so each match uses three ids:
                // the first takes 0 in the root, 1 in A and 2 in B, the next starts at 3.
                PopulationPairTable::PairRow& row = top->AddRow(id++);
                for (int s = 0; s < 2; ++s)
                {
                    PopulationPairTable* sub = PopulationPairTable::Of(sets[s]);
                    // Read before AddRow, the row count is the index of the row about to be added.
                    // The root's cell stores this index, not a peak: in tables that start empty,
                    // group 1 and peak 3 give row 503.
                    const int subRow = sub->GetRowCount();
                    PopulationPairTable::PairRow& below = sub->AddRow(id++);
                    // Group 3 fills the cells of runs 3, 23, 43, 63 and 83, so a match joins five
                    // runs in each set and ten in all.
                    for (int r = g; r < kRunsPerSet; r += kGroups)
                        below.cells[std::size_t(r)].push_back(peak);
                    row.cells[std::size_t(s)].push_back(subRow);
                }
            }
        // The cells were filled directly, so the tables are flagged as modified before the root
        // writes its file.
        for (NPopulation* node : built)
            if (NodePairTable* table = node->GetMatchTable())
                table->SetModified(true);
        NClassRoot& classes = root->GetRootData()->GetClassRoot();
        for (int k = 0; k < kClasses; ++k)
        {
            NClass* cls = classes.CreateChild(NStr(("K" + std::to_string(k)).c_str()), NStr(""),
                                              Tree<NClass>::kLast, false);
            // Class K1 takes leaves 1, 5, 9 up to 197, which is 25 runs from each set.
            for (std::size_t i = std::size_t(k); i < leaves.size(); i += kClasses)
                (void)cls->AddGel(leaves[i], Tree<NClass>::kLast);
        }
        {
            // The loader lives to the end of this block, past WriteFile, so the landmark manager
            // is still held when the file is written.
            PopulationLoader loader;
            (void)loader.Load(root, PopulationLoader::kLandmarks);
            auto* manager = static_cast<LandmarkManager*>(root->GetRootData()->landmarkManager);
            for (int r = 0; manager != nullptr && r < kLandmarkRows; ++r)
            {
                auto row = std::make_unique<LandmarkManager::Row>(*manager, manager->GetGelCount());
                for (std::size_t i = 0; i < leaves.size(); ++i)
                {
                    // The manager's column order need not be that of leaves, so each run's column
                    // is looked up by its data ID, and a run without a column gets no anchor.
                    const int column = manager->FindGelByFileID(leaves[i]->GetDataID());
                    if (column < 0)
                        continue;
                    LandmarkManager::LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
                    anchor.x = 1 + r;
                    // Within a row x stays the same while y cycles through 1 to 18: leaf 20 gets y
                    // = 3.
                    anchor.y = 1 + int(i % 18);
                    anchor.spotId = -1;
                    anchor.state = LandmarkManager::Placed;
                }
                manager->AppendRow(std::move(row));
            }
            // Without a manager the loop above adds nothing and this becomes 0, which makes the
            // copy benchmark skip with an error.
            landmarkRows = manager != nullptr ? manager->GetRowCount() : 0;
            written = root->WriteFile();
        }
        NPopulation::DeletePairTables(built);
        root->GetFilePath(file);
        (void)stored.ReadFile(file, NTagName(NStr("Match Set")), false, true);
    }

    ProjectInFolder p;
    NPopulation* root = nullptr;
    NFilePath file;
    XMLTree stored;
    int landmarkRows = 0;
    bool written = false;
};

CopyBenchWorld& World()
{
    // Both benchmarks call this before their loops, so building the world is not timed, and
    // repeated calls of a benchmark reuse it.
    static CopyBenchWorld world;
    return world;
}

/// The copy of R inside its project, taken away again outside the timing.
void BM_MatchSetCopy_CopyMatchSetContent(benchmark::State& state)
{
    CopyBenchWorld& w = World();
    if (!w.written || w.landmarkRows != kLandmarkRows)
    {
        state.SkipWithError("the world's match-set file was not written with its landmarks");
        return;
    }
    NProject& project = *w.p.project;
    for (auto _ : state)
    {
        CopyPaths paths;
        (void)CollectFilesForCopy(w.root, project, paths, false);
        NPopulation* made = CreateRootCopy(project, w.root, paths, Tree<NPopulation>::kLast);
        state.PauseTiming();
        if (made == nullptr)
        {
            state.SkipWithError("the copy failed");
            break;
        }
        // The folder is asked for while the copy still exists, because its files are removed from
        // disk only after Delete.
        NFilePath folder;
        made->GetFolder(folder);
        made->Delete();
        std::filesystem::remove_all(folder.GetString().GetText());
        QDelayedCallbackManager::Get().DeleteAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MatchSetCopy_CopyMatchSetContent)->Unit(benchmark::kMillisecond);

/// The same rows copied into new tables and the same file written by the XML layer alone.
void BM_MatchSetCopy_Baseline(benchmark::State& state)
{
    CopyBenchWorld& w = World();
    std::vector<NPopulation*> built;
    (void)NPopulation::LoadPairTables(w.root, built);
    NFilePath copyFile;
    copyFile.SetStoredText(NStr((w.p.temp / "copy.mda").c_str()));
    for (auto _ : state)
    {
        // Declared inside the loop, so freeing the copied tables counts towards each pass as well.
        std::vector<std::unique_ptr<PopulationPairTable>> copies;
        for (NPopulation* node : built)
        {
            const PopulationPairTable* source = PopulationPairTable::Of(node);
            auto copy = std::make_unique<PopulationPairTable>(nullptr);
            copy->GetRows() = source->GetRows();
            copies.push_back(std::move(copy));
        }
        benchmark::DoNotOptimize(copies.data());
        (void)w.stored.WriteFile(copyFile);
    }
    NPopulation::DeletePairTables(built);
}
BENCHMARK(BM_MatchSetCopy_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
