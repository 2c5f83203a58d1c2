// Converting a second-generation project of 40 MS-Runs of about 10 MB each, with two old match
// sets and their pairs files, into a fresh destination; the baseline copies the same 40 files
// with std::filesystem::copy_file, and BM_CopyFilesFlushed also flushes them to disk, as the
// conversion does. The old project is written once and kept under $TMPDIR.

#include "../SyntheticMSRun.h"
#include "OldProjectWorld.h"
#include "base/NewFilesSync.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

namespace
{

constexpr int kRuns = 40;
constexpr int kWidth = 2560;
constexpr int kHeight = 3400; // about 10 MB a file

std::string CacheFolder()
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/spx-legacy-bench-v2-" + std::to_string(kWidth) + "x" +
           std::to_string(kHeight);
}

/// The cached old project: its file and its run files.
struct OldProject
{
    std::string file;
    std::vector<std::string> runs;
};

/// Writes the project once; a complete earlier one (its "done" mark) is taken as it is.
const OldProject& CachedProject()
{
    static OldProject project = [] {
        OldProject out;
        const std::string folder = CacheFolder();
        out.file = folder + "/Old/Old.prj";
        for (int i = 0; i < kRuns; ++i)
            out.runs.push_back(folder + "/Runs/run" + std::to_string(i) + ".ims");
        if (fs::exists(folder + "/done"))
            return out;
        fs::remove_all(folder);
        fs::create_directories(folder + "/Runs");
        const std::string first = folder + "/synthetic.ims";
        WriteSyntheticMSRun(first, kWidth, kHeight);
        std::vector<OldRun> runs;
        for (const std::string& path : out.runs)
        {
            fs::copy_file(first, path);
            runs.push_back(AddOldPeaks(path, 50));
        }
        fs::remove(first);
        std::vector<const OldRun*> all;
        for (const OldRun& run : runs)
            all.push_back(&run);
        std::vector<V2MatchSet> sets(2);
        for (int s = 0; s < 2; ++s)
        {
            V2MatchSet& set = sets[std::size_t(s)];
            set.name = "Set" + std::to_string(s);
            for (int i = s * kRuns / 2; i < (s + 1) * kRuns / 2; ++i)
                set.entries.push_back(all[std::size_t(i)]);
            set.reference = set.entries.front();
            set.master = set.entries.front();
            for (std::size_t i = 1; i < set.entries.size(); ++i)
                WritePairs(*set.master, *set.entries[i], *set.master,
                           {{set.master->peaks[0], set.entries[i]->peaks[0]},
                            {set.master->peaks[5], set.entries[i]->peaks[7]}});
        }
        (void)WriteV2Project(folder + "/Old", "Old", all, sets, {});
        std::ofstream(folder + "/done") << "complete\n";
        return out;
    }();
    return project;
}

void BM_ConvertSecondGeneration(benchmark::State& state)
{
    ConversionWorld w;
    const OldProject& old = CachedProject();
    int index = 0;
    for (auto _ : state)
    {
        const std::string destination = w.ws.temp / ("dest" + std::to_string(index++));
        fs::create_directories(destination);
        NFilePath created;
        // A conversion that shows any box (an MS-Run that does not open, ...) is not measured.
        if (!ConvertProjectV2(NStr("Open Project"), PathOf(old.file), PathOf(destination),
                              created, nullptr) ||
            !w.messages.Messages().empty())
        {
            state.SkipWithError(("conversion failed: " + w.Told().substr(0, 300)).c_str());
            break;
        }
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(old.runs[0])) * kRuns);
}

/// The old project's runs copied into a fresh folder each iteration; with flush, every copy is
/// flushed to disk as the conversion flushes its copies (the disk's share).
void CopyRuns(benchmark::State& state, bool flush)
{
    TempFolder temp;
    const OldProject& old = CachedProject();
    int index = 0;
    for (auto _ : state)
    {
        const fs::path destination = temp / ("dest" + std::to_string(index++));
        fs::create_directories(destination);
        NewFilesSync written;
        for (const std::string& run : old.runs)
        {
            const fs::path target = destination / fs::path(run).filename();
            fs::copy_file(run, target);
            if (flush)
                written.Written(PathOf(target.string()));
        }
        if (flush && !written.Finish())
        {
            state.SkipWithError("flush failed");
            break;
        }
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(old.runs[0])) * kRuns);
}

void BM_CopyFilesBaseline(benchmark::State& state)
{
    CopyRuns(state, false);
}

void BM_CopyFilesFlushed(benchmark::State& state)
{
    CopyRuns(state, true);
}

} // namespace

BENCHMARK(BM_ConvertSecondGeneration)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFilesBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFilesFlushed)->Unit(benchmark::kMillisecond)->Iterations(3);
