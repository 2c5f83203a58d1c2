// Peak detection and deisotoping of the synthetic LC-MS runs (full and small), run as child
// processes of detect_run pinned to one processor, with the import beside them and the quality
// scored against the runs' truth. Baseline (vs_baseline): the whole image read plus one running
// maximum per row, in process.
#include "SyntheticLcms.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "detection/PeakDetector1.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSDataAccess.h"
#include "numeric/MaxMinFilter.h"
#include "prefs/MSDetectionParameters.h"
#include "prefs/UserParameterInformation.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// The peer's figures on the same runs: seconds from the mzXML and peak megabytes.
struct Peer
{
    double seconds;
    double megabytes; // 0: not measured
};

struct Input
{
    SyntheticLcms run;
    std::string ims;
    Peer peer;
};

/// One of the two runs, imported at the mass step 0.05 once, with the paths printed.
const Input& GetInput(bool full)
{
    static std::map<bool, Input*> inputs;
    Input*& input = inputs[full];
    if (input == nullptr)
    {
        input = full ? new Input{SyntheticLcms(SyntheticLcms::kFull, "spx-import-bench",
                                               "synthetic-lcms.mzXML"),
                                 "", Peer{61.0, 854.0}}
                     : new Input{SyntheticLcms(SyntheticLcms::kSmall, "spx-detection-bench-small",
                                               "synthetic-lcms-small.mzXML"),
                                 "", Peer{3.4, 0.0}};
        input->ims = input->run.GetFolder() + "/synthetic-lcms-0.05.ims";
        if (!std::filesystem::exists(input->ims))
        {
            const std::string part = input->ims + ".part.ims";
            const std::string command = std::string(SPX_IMPORT_TOOL) + " --mass-step 0.05 '" +
                                        input->run.GetPath() + "' '" + part + "' > /dev/null";
            if (std::system(command.c_str()) != 0)
                throw std::runtime_error("the import failed: " + command);
            std::filesystem::rename(part, input->ims);
        }
        std::printf("%s run: %s\n  truth: %s\n  imported: %s\n", full ? "full" : "small",
                    input->run.GetPath().c_str(), input->run.GetTruthPath().c_str(),
                    input->ims.c_str());
    }
    return *input;
}

/// The first processor this process may run on.
int FirstProcessor()
{
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0)
        throw std::runtime_error("no affinity");
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &mine))
        ++cpu;
    return cpu;
}

/// Pins the calling process to cpu.
bool PinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
}

struct ChildRun
{
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    std::string output; // what it printed
};

/// Runs argv pinned to one processor; its standard output is kept.
ChildRun RunPinned(const std::vector<std::string>& args)
{
    const std::string log = std::filesystem::temp_directory_path() /
                            ("spx-detection-bench-" + std::to_string(getpid()) + ".log");
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const int cpu = FirstProcessor();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot fork");
    if (child == 0)
    {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || !PinTo(cpu))
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args[0]);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run.peakMegabytes = double(usage.ru_maxrss) / 1024;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::filesystem::remove(log);
    return run;
}

/// The best (least wall time) of three runs.
ChildRun BestOfThree(const std::vector<std::string>& args)
{
    ChildRun best;
    for (int i = 0; i < 3; ++i)
    {
        ChildRun run = RunPinned(args);
        if (i == 0 || run.seconds < best.seconds)
            best = run;
    }
    return best;
}

struct Score
{
    double recall = 0;
    double precision = 0;
};

Score ScoreFeatures(const std::string& truth, const std::string& found)
{
    const std::string command = "/usr/bin/python3 '" SPX_BENCH_DETECTION_DIR
                                "/score_features.py' '" + truth + "' '" + found + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run the scorer");
    Score score;
    char line[256];
    bool overall = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        // The first recall is the overall one; the decades follow.
        if (!overall && std::sscanf(line, "recall %lf", &score.recall) == 1)
            overall = true;
        (void)std::sscanf(line, "precision %lf", &score.precision);
    }
    if (pclose(pipe) != 0)
        throw std::runtime_error("the scorer failed");
    return score;
}

/// The whole image of ims read through the data access and one running maximum per row, in
/// seconds (the opening included, as detect_run counts it); -1 on failure.
double ReadAndFilter(const std::string& ims)
{
    const auto start = std::chrono::steady_clock::now();
    GelID id;
    Ptr<Gel> gel;
    if (!id.Register(NFilePath(NFilePath::Empty(), NStr(ims.c_str()))) || !OpenGel(id, gel) ||
        !gel->EnsureImage())
        return -1;
    const QRect rect = gel->GetImageRect();
    const QPoint size(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    NImage<std::int32_t> image;
    if (!gel->GetDataAccess()->ReadRegion(rect.left, rect.top, rect.right, rect.bottom, size,
                                           image, nullptr))
        return -1;
    MaxMinFilter<std::int32_t> filter(1, true);
    NVector<std::int32_t> row;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        if (!image.GetRow(y, row, false))
            return -1;
        filter.Apply(row, row);
        benchmark::DoNotOptimize(row.GetElements());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Baseline: the best of three ReadAndFilter, each in a child process pinned to one processor
/// (this process stays small, so that the peak memory of the measured children is theirs
/// alone); measured once.
double BaselineSeconds(bool full)
{
    static std::map<bool, double> measured;
    if (const auto found = measured.find(full); found != measured.end())
        return found->second;
    const Input& input = GetInput(full);
    const int cpu = FirstProcessor();
    double seconds = -1;
    // Each run in a fresh process, as detect_run runs.
    for (int i = 0; i < 3; ++i)
    {
        int channel[2];
        if (pipe(channel) != 0)
            throw std::runtime_error("no pipe");
        const pid_t child = fork();
        if (child < 0)
            throw std::runtime_error("cannot fork");
        if (child == 0)
        {
            close(channel[0]);
            const double run = PinTo(cpu) ? ReadAndFilter(input.ims) : -1;
            _exit(write(channel[1], &run, sizeof run) == sizeof run ? 0 : 1);
        }
        close(channel[1]);
        double run = -1;
        const bool read = ::read(channel[0], &run, sizeof run) == sizeof run;
        close(channel[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !read || run < 0)
            throw std::runtime_error("the baseline failed on " + input.ims);
        seconds = i == 0 ? run : std::min(seconds, run);
    }
    measured[full] = seconds;
    return seconds;
}

/// Detection and deisotoping with the committed set (defaults: the parameters' own), the
/// import beside it.
void Detect(benchmark::State& state, bool full, bool committed)
{
    const Input& input = GetInput(full);
    const std::string found = input.run.GetFolder() + (committed ? "/found.tsv" : "/found-defaults.tsv");
    std::vector<std::string> args = {SPX_DETECT_RUN};
    if (committed)
        args.insert(args.end(), {"--parameters", SPX_BENCH_DETECTION_DIR "/parameters.xml"});
    args.insert(args.end(), {input.ims, found});
    ChildRun detect;
    ChildRun import;
    for (auto _ : state)
    {
        detect = BestOfThree(args);
        state.SetIterationTime(detect.seconds);
        const std::string ims = input.run.GetFolder() + "/timed-import.ims";
        import = BestOfThree({SPX_IMPORT_TOOL, "--mass-step", "0.05", input.run.GetPath(), ims});
        std::filesystem::remove(ims);
    }
    double readSeconds = 0;
    double detectSeconds = 0;
    double deisotopeSeconds = 0;
    (void)std::sscanf(detect.output.c_str(), "read %lf s, detection %lf s, deisotoping %lf s",
                      &readSeconds, &detectSeconds, &deisotopeSeconds);
    const Score score = ScoreFeatures(input.run.GetTruthPath(), found);
    const double endToEnd = import.seconds + detect.seconds;
    const double endToEndMegabytes = std::max(import.peakMegabytes, detect.peakMegabytes);
    state.counters["recall"] = score.recall;
    state.counters["precision"] = score.precision;
    state.counters["cpu_s"] = detect.cpuSeconds;
    state.counters["peak_RSS_MB"] = detect.peakMegabytes;
    state.counters["read_s"] = readSeconds;
    state.counters["detect_s"] = detectSeconds;
    state.counters["deisotope_s"] = deisotopeSeconds;
    state.counters["vs_baseline"] =
        (readSeconds + detectSeconds + deisotopeSeconds) / BaselineSeconds(full);
    state.counters["import_s"] = import.seconds;
    state.counters["import_RSS_MB"] = import.peakMegabytes;
    state.counters["end_to_end_s"] = endToEnd;
    state.counters["vs_peer_time"] = endToEnd / input.peer.seconds;
    if (input.peer.megabytes > 0)
        state.counters["vs_peer_RSS"] = endToEndMegabytes / input.peer.megabytes;
    // A build that finds the wrong features shows no figure.
    if (committed && (score.recall < 0.9 || score.precision < 0.9))
        state.SkipWithError(("recall " + std::to_string(score.recall) + ", precision " +
                             std::to_string(score.precision) + ": below 0.9")
                                .c_str());
}

void BM_Detection_Full(benchmark::State& state)
{
    Detect(state, true, true);
}
void BM_Detection_Small(benchmark::State& state)
{
    Detect(state, false, true);
}
void BM_DetectionDefaults_Full(benchmark::State& state)
{
    Detect(state, true, false);
}
void BM_DetectionDefaults_Small(benchmark::State& state)
{
    Detect(state, false, false);
}
BENCHMARK(BM_Detection_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Detection_Small)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DetectionDefaults_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_DetectionDefaults_Small)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

/// The first detector with its committed set beside the second with its own, on the same run:
/// wall times (best of three), their ratio and both detectors' scores.
void DetectFirst(benchmark::State& state, bool full)
{
    const Input& input = GetInput(full);
    const std::string first = input.run.GetFolder() + "/found-detector1.tsv";
    const std::string second = input.run.GetFolder() + "/found-detector2.tsv";
    ChildRun one;
    ChildRun two;
    for (auto _ : state)
    {
        one = BestOfThree({SPX_DETECT_RUN, "--detector", "1", "--parameters",
                           SPX_BENCH_DETECTION_DIR "/parameters1.xml", input.ims, first});
        state.SetIterationTime(one.seconds);
        two = BestOfThree({SPX_DETECT_RUN, "--parameters", SPX_BENCH_DETECTION_DIR "/parameters.xml",
                           input.ims, second});
    }
    const Score scoreOne = ScoreFeatures(input.run.GetTruthPath(), first);
    const Score scoreTwo = ScoreFeatures(input.run.GetTruthPath(), second);
    state.counters["recall"] = scoreOne.recall;
    state.counters["precision"] = scoreOne.precision;
    state.counters["detector2_recall"] = scoreTwo.recall;
    state.counters["detector2_precision"] = scoreTwo.precision;
    state.counters["peak_RSS_MB"] = one.peakMegabytes;
    state.counters["detector2_s"] = two.seconds;
    state.counters["vs_detector2"] = one.seconds / two.seconds;
    state.counters["vs_peer_time"] = one.seconds / input.peer.seconds;
}

void BM_Detector1_Full(benchmark::State& state)
{
    DetectFirst(state, true);
}
void BM_Detector1_Small(benchmark::State& state)
{
    DetectFirst(state, false);
}
BENCHMARK(BM_Detector1_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Detector1_Small)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

std::int64_t s_forcedMemory = 0;
std::int64_t ForcedMemory()
{
    return s_forcedMemory;
}

/// Peaks as "x y left top right bottom" texts.
std::multiset<std::string> Describe(const NDynamicArray<BaseSpot*>& peaks)
{
    std::multiset<std::string> out;
    for (const BaseSpot* peak : peaks)
    {
        const QRect& box = peak->GetBounds();
        out.insert(std::to_string(peak->GetX()) + " " + std::to_string(peak->GetY()) + " " +
                   std::to_string(box.left) + " " + std::to_string(box.top) + " " +
                   std::to_string(box.right) + " " + std::to_string(box.bottom));
    }
    return out;
}

/// The first detector over the whole small run in memory, then in four strips forced by a small
/// memory figure: the strips' time against the whole region's, and whether they find the same
/// peaks.
void BM_Detector1Strips_Small(benchmark::State& state)
{
    const Input& input = GetInput(false);
    GelID id;
    Ptr<Gel> gel;
    if (!id.Register(NFilePath(NFilePath::Empty(), NStr(input.ims.c_str()))) || !OpenGel(id, gel) ||
        !gel->EnsureImage())
    {
        state.SkipWithError("the run does not open");
        return;
    }
    SetCurrentDetector(0);
    MSDetectionValues values;
    values.massInDa = 0.05f;
    values.timeMin = 1;
    values.contrast = 50;
    const QRect region = gel->GetImageRect();
    const QPoint size = region.GetSize();
    const AvailableMemoryReader previous = InstallAvailableMemoryReader(&ForcedMemory);
    const auto time = [&](std::int64_t megabytes, NDynamicArray<BaseSpot*>& peaks)
    {
        s_forcedMemory = megabytes * 1048576;
        const auto start = std::chrono::steady_clock::now();
        if (!DetectOneMSRun(*gel, values, region, peaks))
            throw std::runtime_error("the detection failed");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Four strips: a quarter of the columns at 4 bytes over all rows, above the 70 MB reserve.
    const std::int64_t quarter = (std::int64_t(size.x) / 4) * size.y * 4;
    const std::int64_t stripMegabytes = 70 + (quarter + 1048575) / 1048576;
    double whole = 0;
    double strips = 0;
    bool same = false;
    int count = 0;
    int columns = 0;
    {
        // The first read warms the decoded-row cache for both.
        NDynamicArray<BaseSpot*> warm;
        (void)time(1024, warm);
        for (BaseSpot* peak : warm)
            delete peak;
    }
    for (auto _ : state)
    {
        NDynamicArray<BaseSpot*> a;
        NDynamicArray<BaseSpot*> b;
        whole = time(1024, a);
        strips = time(stripMegabytes, b);
        columns = StripColumns(size.y);
        state.SetIterationTime(strips);
        same = Describe(a) == Describe(b);
        count = a.GetCount();
        for (BaseSpot* peak : a)
            delete peak;
        for (BaseSpot* peak : b)
            delete peak;
    }
    (void)InstallAvailableMemoryReader(previous);
    state.counters["whole_s"] = whole;
    state.counters["vs_whole"] = strips / whole;
    state.counters["strip_columns"] = columns;
    state.counters["columns"] = size.x;
    state.counters["peaks"] = count;
    state.counters["same_peaks"] = same ? 1 : 0;
}
BENCHMARK(BM_Detector1Strips_Small)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ReadAndFilter_Full(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(BaselineSeconds(true));
}
void BM_ReadAndFilter_Small(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(BaselineSeconds(false));
}
BENCHMARK(BM_ReadAndFilter_Full)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ReadAndFilter_Small)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
} // namespace
