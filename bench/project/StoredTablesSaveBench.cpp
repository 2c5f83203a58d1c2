// The workspace of the save benchmarks with stored matches: each match set's file holds a pair
// table for its root and its two sub-match sets. Saved with everything modified while no
// match set has its matches loaded: the tables are written from the text kept at reading, and
// no match-set file is parsed again (counted).
#include "base/NStr.h"
#include "base/XMLTree.h"
#include "project/KeptXMLElement.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"

#include "BenchWorkspace.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kProjects = 50;
constexpr int kRunsPerSubSet = 100;
constexpr int kGroups = 1000;

std::string DataFolder()
{
    return BenchDataFolder("stored_tables_bench_data");
}

/// A "PairsTable" element over node's children with kGroups groups of entries in a few
/// columns each.
void KeepTable(NPopulation* node)
{
    const std::vector<NPopulation*>& children = node->GetChildren();
    const int columns = int(children.size());
    std::string text = "<PairsTable Row_ID_Seed=\"" + std::to_string(kGroups) + "\"><Columns>";
    for (int c = 0; c < columns; ++c)
        text += "<Column Index=\"" + std::to_string(c) + "\"><Id>" +
                children[std::size_t(c)]->GetIdentifier().GetText().GetText() + "</Id></Column>";
    text += "</Columns><Groups column_cnt=\"" + std::to_string(columns) + "\" group_cnt=\"" +
            std::to_string(kGroups) + "\">";
    for (int g = 0; g < kGroups; ++g)
    {
        text += "<Group Id=\"" + std::to_string(g + 1) + "\">";
        for (int c = 0; c < columns; ++c)
        {
            if ((g + c) % 7 < 3)
                text += std::to_string(g) + " ";
            text += ";";
        }
        text += "</Group>";
    }
    text += "</Groups></PairsTable>";
    XMLTree tree;
    if (!tree.ParseMemory(NStr(text.c_str())))
        return;
    node->SetPairTableLoaded(true);
    node->SetPairTable(std::make_unique<KeptXMLElement>(tree.GetRoot()));
}

void EnsureWorkspace()
{
    EnsureBenchWorkspace(DataFolder(), kProjects, kRunsPerSubSet, false,
                         [](NPopulation* root, const std::string&,
                            const std::vector<NPopulationLeaf*>&)
                         {
                             KeepTable(root);
                             for (NPopulation* sub : root->GetChildren())
                                 KeepTable(sub);
                         });
}

void BM_Workspace_SaveAllModifiedWithStoredTables(benchmark::State& state)
{
    EnsureWorkspace();
    ProjectsManager projects;
    NWorkspace workspace(projects, BenchLocations(DataFolder()));
    InstallWorkspace(&workspace);
    (void)workspace.Open(BenchPath(BenchWorkspacePath(DataFolder())));
    (void)projects.EnsureReadAll();
    const int reads = NPopulation::GetStoredPartsReadCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < projects.GetCount(); ++i)
        {
            NProject* project = projects.GetAt(i);
            project->SetModified(true);
            for (int m = 0; m < project->GetContainer().GetCount(); ++m)
                project->GetContainer().GetAt(m)->SetModified(true);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(workspace.Save());
    }
    state.counters["mda_reads_per_save"] =
        double(NPopulation::GetStoredPartsReadCount() - reads) / double(state.iterations());
    InstallWorkspace(nullptr);
}
BENCHMARK(BM_Workspace_SaveAllModifiedWithStoredTables)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
