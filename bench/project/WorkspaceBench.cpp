// A workspace of 50 projects, each with a match set of 200 MS-Runs in two sub-match sets: opened
// as at start-up, saved with nothing modified and saved with everything modified, against
// parsing and writing the same files alone. The workspace is built once, through the model,
// into the folder of this program, and kept there between runs.
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/Tree.h"

#include "BenchWorkspace.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kProjects = 50;
constexpr int kRunsPerSubSet = 100;

std::string DataFolder()
{
    return BenchDataFolder("workspace_bench_data");
}

WorkspaceLocations Locations()
{
    return BenchLocations(DataFolder());
}

std::string WorkspacePath()
{
    return BenchWorkspacePath(DataFolder());
}

void EnsureWorkspace()
{
    EnsureBenchWorkspace(DataFolder(), kProjects, kRunsPerSubSet, false);
}

/// The project and match-set files of the workspace, with the workspace file.
std::vector<std::string> WorkspaceFiles()
{
    std::vector<std::string> files{WorkspacePath()};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataFolder()))
    {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".prj" || extension == ".mda"))
            files.push_back(entry.path().string());
    }
    return files;
}

/// An opened workspace with every project read, all together (their files parsed ahead on
/// worker threads) or one after the other.
struct OpenWorkspace
{
    explicit OpenWorkspace(bool together = true) : workspace(projects, Locations())
    {
        InstallWorkspace(&workspace);
        (void)workspace.Open(BenchPath(WorkspacePath()));
        if (together)
            (void)projects.EnsureReadAll();
        else
            for (int i = 0; i < projects.GetCount(); ++i)
                (void)projects.GetAt(i)->EnsureRead();
    }
    ~OpenWorkspace() { InstallWorkspace(nullptr); }

    ProjectsManager projects;
    NWorkspace workspace;
};

void BM_Workspace_OpenAndReadAll(benchmark::State& state)
{
    EnsureWorkspace();
    for (auto _ : state)
    {
        auto* open = new OpenWorkspace(state.range(0) != 0);
        benchmark::DoNotOptimize(open->projects.GetCount());
        // Destroying the projects is not part of opening.
        state.PauseTiming();
        delete open;
        state.ResumeTiming();
    }
}

/// Opening reduced to parsing the same files.
void BM_Workspace_OpenAndReadAll_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    const std::vector<std::string> files = WorkspaceFiles();
    for (auto _ : state)
        for (const std::string& file : files)
        {
            XMLTree tree;
            const bool workspace = file == WorkspacePath();
            const bool project = file.ends_with(".prj");
            benchmark::DoNotOptimize(tree.ReadFile(BenchPath(file),
                                                   NTagName(NStr(workspace ? "Workspace"
                                                                 : project ? "Project"
                                                                           : "Match Set")),
                                                   false, false));
        }
}

void BM_Workspace_SaveUnmodified(benchmark::State& state)
{
    EnsureWorkspace();
    OpenWorkspace open;
    for (auto _ : state)
        benchmark::DoNotOptimize(open.workspace.Save());
}

/// The one file that save writes, written alone.
void BM_Workspace_SaveUnmodified_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    NBigString text;
    (void)NFile::ReadAll(BenchPath(WorkspacePath()), text);
    const std::string copy = DataFolder() + "/copy/Bench.mws";
    for (auto _ : state)
        benchmark::DoNotOptimize(NFile::WriteAll(BenchPath(copy), text, NStr(""), NStr("")));
}

void BM_Workspace_SaveAllModified(benchmark::State& state)
{
    EnsureWorkspace();
    OpenWorkspace open;
    const int reads = NPopulation::GetStoredPartsReadCount();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < open.projects.GetCount(); ++i)
        {
            NProject* project = open.projects.GetAt(i);
            project->SetModified(true);
            for (int m = 0; m < project->GetContainer().GetCount(); ++m)
                project->GetContainer().GetAt(m)->SetModified(true);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(open.workspace.Save());
    }
    // Match sets whose matches were never loaded are written from the text kept at reading.
    state.counters["mda_reads_per_save"] =
        double(NPopulation::GetStoredPartsReadCount() - reads) / double(state.iterations());
}

/// The same bytes written through the atomic save alone.
void BM_Workspace_SaveAllModified_Baseline(benchmark::State& state)
{
    EnsureWorkspace();
    std::vector<std::pair<std::string, NBigString>> files;
    for (const std::string& file : WorkspaceFiles())
    {
        NBigString text;
        (void)NFile::ReadAll(BenchPath(file), text);
        files.emplace_back(DataFolder() + "/copy/" + std::to_string(files.size()) + ".xml",
                           std::move(text));
    }
    for (auto _ : state)
        for (const auto& [path, text] : files)
            benchmark::DoNotOptimize(NFile::WriteAll(BenchPath(path), text, NStr(""), NStr("")));
}

/// The same bytes written without the flush to disk: what the atomic save's fsync costs is
/// the difference to the baseline above.
void BM_Workspace_WriteAllWithoutSync(benchmark::State& state)
{
    EnsureWorkspace();
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& file : WorkspaceFiles())
    {
        std::ifstream in(file, std::ios::binary);
        files.emplace_back(DataFolder() + "/copy/" + std::to_string(files.size()) + ".nosync",
                           std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (auto _ : state)
        for (const auto& [path, text] : files)
        {
            std::ofstream(path + ".tmp", std::ios::binary) << text;
            std::filesystem::rename(path + ".tmp", path);
        }
}
} // namespace

// 1: EnsureReadAll; 0: EnsureRead of each project in turn.
BENCHMARK(BM_Workspace_OpenAndReadAll)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Workspace_OpenAndReadAll_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveUnmodified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveUnmodified_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveAllModified)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_SaveAllModified_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Workspace_WriteAllWithoutSync)->Unit(benchmark::kMillisecond)->UseRealTime();
