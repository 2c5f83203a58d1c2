// A project of four synthetic MS image files (256 MiB in all) exported into a project archive
// and restored from it, beside Info-ZIP's zip -P and unzip -P on the same files. The project and
// its files are made once, beside this program, and kept there between runs.
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "platform/NSettingsStore.h"
#include "project/CUnzipper.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"

#include "../SyntheticMSRun.h"
#include "BenchWorkspace.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kFileBytes = 64ull * 1024 * 1024;
// Values per scan passed to the synthetic writer. The sample and the full-size run share it, so
// bytes per scan measured on one carry over to the other.
constexpr int kWidth = 4000;
// Both Info-ZIP benchmarks pass it with -P; unzip must get the value the archive was written with.
constexpr char kPassword[] = "3B9E0D51-6C8A-4f7e-9D13-5E60C2A7F948";

// Keeps a path with a space, such as one under "Raw Images", a single word for the shell that
// std::system starts.
std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

/// The project "A" with root match set "M" of four MS-Runs, its files in place.
class ArchiveWorld
{
public:
    ArchiveWorld()
        : m_folder(BenchDataFolder("archive-bench")),
          m_workspace(m_projects, BenchLocations(m_folder))
    {
        (void)NSettingsStore::Install(&m_store);
        const std::string projectFolder = m_folder + "/Projects/A";
        const std::string file = projectFolder + "/A.prj";
        // The marker is the last thing Build writes, so a build that was cut short is redone from
        // an empty folder.
        if (!std::filesystem::exists(m_folder + "/complete"))
            Build(projectFolder, file);
        m_project =
            m_projects.OpenProject(BenchPath(file), true, false, nullptr, nullptr, NFilePath());
        if (m_project == nullptr)
            throw std::runtime_error("the benchmark project does not open");
        // Taken from the disk, so the project file and data files count beside the images. The
        // paths go to zip's command line; the byte sum is what one iteration of each benchmark
        // reports as processed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(projectFolder))
            if (entry.is_regular_file())
            {
                m_files.push_back(entry.path().string());
                m_bytes += entry.file_size();
            }
    }

    // The constructor throws when the project does not open, so the pointer is never null here.
    [[nodiscard]] NProject& Project() const { return *m_project; }
    [[nodiscard]] const std::string& Folder() const { return m_folder; }
    [[nodiscard]] const std::vector<std::string>& Files() const { return m_files; }
    [[nodiscard]] std::uint64_t Bytes() const { return m_bytes; }

private:
    void Build(const std::string& projectFolder, const std::string& file)
    {
        std::filesystem::remove_all(m_folder);
        {
            // This manager lives only in this block; the constructor then opens the project from
            // its saved file through m_projects.
            ProjectsManager projects;
            NProject* project = projects.CreateProject(false, NStr("A"), NStr(""), BenchPath(file));
            NPopulation* root =
                NPopulation::NewNode(project, NStr("M"), NPopulation::kNode, NStr(""), false);
            root->CreateRootData();
            project->GetContainer().Append(root);
            // The leaves are bound to paths before the images exist; the files made below must
            // keep the names run0 to run3.
            for (int i = 0; i < 4; ++i)
                (void)AddBenchRun(root, projectFolder, "run" + std::to_string(i));
            if (!project->Save())
                throw std::runtime_error("the benchmark project is not saved");
        }
        // One run sized to 64 MiB from a sample's bytes per scan, copied three times.
        const std::string images = projectFolder + "/Raw Images";
        const std::string sample = images + "/sample.ims";
        WriteSyntheticMSRun(sample, kWidth, 400);
        // A first estimate only: a sample of 4,000,000 bytes gives 10,000 per scan, hence 6,710
        // scans to start with.
        const double perRow = double(std::filesystem::file_size(sample)) / 400.0;
        // Removed so that it is not listed among the project's files.
        std::filesystem::remove(sample);
        // The peaks spread over the scans: the size is brought near 64 MiB in a few rounds.
        int rows = int(double(kFileBytes) / perRow);
        for (int round = 0; round < 6; ++round)
        {
            WriteSyntheticMSRun(images + "/run0.ims", kWidth, rows);
            const double ratio =
                double(kFileBytes) / double(std::filesystem::file_size(images + "/run0.ims"));
            // Accepts about 62.1 to 66.0 MiB. If no round gets there, the file of the sixth round
            // is kept as it is.
            if (ratio > 0.97 && ratio < 1.03)
                break;
            // A file too small is overshot by a tenth: 1,000 scans giving 32 MiB become 2,200. One
            // too large is scaled down plainly: 80 MiB gives 800.
            rows = int(double(rows) * ratio * (ratio > 1 ? 1.1 : 1.0));
        }
        // Without options copy_file fails on an existing target, which the emptied folder rules
        // out.
        for (int i = 1; i < 4; ++i)
            std::filesystem::copy_file(images + "/run0.ims",
                                       images + "/run" + std::to_string(i) + ".ims");
        for (int i = 0; i < 4; ++i)
        {
            std::ofstream data(projectFolder + "/MatchSet/M/run" + std::to_string(i) + ".gda",
                               std::ios::binary);
            data << std::string(4096, char('a' + i));
        }
        std::ofstream(m_folder + "/complete") << "done\n";
    }

    // Declared first and so destroyed last, after the manager and the workspace.
    NSettingsStore m_store{NFilePath()};
    // Must stay ahead of m_workspace, whose initialiser reads it; the same holds for m_projects.
    std::string m_folder;
    ProjectsManager m_projects;
    NWorkspace m_workspace;
    NProject* m_project = nullptr;
    std::vector<std::string> m_files;
    std::uint64_t m_bytes = 0;
};

// Built on the first call, which each benchmark makes before its timed loop, so setup is not
// measured.
ArchiveWorld& World()
{
    static ArchiveWorld world;
    return world;
}

// Lies outside Projects/A, so the archive is not counted among the project's files.
std::string OwnArchive()
{
    return World().Folder() + "/A.pex";
}

// The rate counts the project's bytes on disk, not the archive's, which keeps all four results
// comparable.
void SetRate(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(World().Bytes()));
    state.counters["MiB"] = double(World().Bytes()) / (1024.0 * 1024.0);
}

void BM_Archive_Export(benchmark::State& state)
{
    ArchiveWorld& world = World();
    for (auto _ : state)
        if (!ArchiveProjects(NStr("Export Project"), {&world.Project()}, BenchPath(OwnArchive())))
            state.SkipWithError("export failed");
    SetRate(state);
}

void BM_Archive_Restore(benchmark::State& state)
{
    ArchiveWorld& world = World();
    // Lets the restore run alone under a benchmark filter; an archive already there is reused.
    if (!std::filesystem::exists(OwnArchive()))
        (void)ArchiveProjects(NStr("Export Project"), {&world.Project()}, BenchPath(OwnArchive()));
    const std::string destination = world.Folder() + "/restored";
    for (auto _ : state)
    {
        // Deleting the previous iteration's files is left out of the time, and each restore starts
        // without them.
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
        std::vector<std::string> names;
        std::vector<std::string> targets;
        if (!RestoreArchiveFiles(OwnArchive(), destination, nullptr, names, targets, 1))
            state.SkipWithError("restore failed");
    }
    SetRate(state);
}

void BM_Archive_Export_InfoZip(benchmark::State& state)
{
    ArchiveWorld& world = World();
    const std::string archive = world.Folder() + "/infozip.zip";
    std::string files;
    for (const std::string& file : world.Files())
        files += " " + Quote(file);
    for (auto _ : state)
    {
        state.PauseTiming();
        // zip updates an archive that exists, so it is removed to make each iteration write a
        // whole one.
        std::filesystem::remove(archive);
        state.ResumeTiming();
        if (std::system(
                ("zip -q -P " + std::string(kPassword) + " " + Quote(archive) + files).c_str()) !=
            0)
            state.SkipWithError("zip failed");
    }
    SetRate(state);
}

void BM_Archive_Restore_InfoZip(benchmark::State& state)
{
    ArchiveWorld& world = World();
    const std::string archive = world.Folder() + "/infozip.zip";
    const std::string destination = world.Folder() + "/unzipped";
    // As above, for unzip run alone.
    if (!std::filesystem::exists(archive))
    {
        std::string files;
        for (const std::string& file : world.Files())
            files += " " + Quote(file);
        (void)std::system(
            ("zip -q -P " + std::string(kPassword) + " " + Quote(archive) + files).c_str());
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::filesystem::remove_all(destination);
        state.ResumeTiming();
        // With -o unzip never stops to ask about overwriting. The time includes starting the shell
        // and the program.
        if (std::system(("unzip -q -o -P " + std::string(kPassword) + " -d " + Quote(destination) +
                         " " + Quote(archive))
                            .c_str()) != 0)
            state.SkipWithError("unzip failed");
    }
    SetRate(state);
}
} // namespace

// Wall-clock time is needed because the work of zip and unzip runs in child processes, outside
// this process's CPU time. Exports are registered before restores, so a full run restores archives
// it has just written.
BENCHMARK(BM_Archive_Export)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Archive_Export_InfoZip)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Archive_Restore)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Archive_Restore_InfoZip)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
