// The console import over a synthetic LC-MS mzXML of about 100 MB, run as a child process, with
// two baselines over the same file: reading it, and inflating plus base64-decoding its peak lists.
#include "BenchFigures.h"
#include "SyntheticLcms.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. RunImport passes it on so that the child gets the
// parent's environment.
extern char** environ;

namespace
{
/// The mzXML, written once per machine (fixed seed) beside the other temporary files.
const SyntheticLcms& Input()
{
    // Constructed on first use and shared by all the benchmarks here, so the import and its
    // baselines work on the same bytes.
    static const SyntheticLcms input(SyntheticLcms::kFull, "spx-import-bench",
                                     "synthetic-lcms.mzXML");
    return input;
}

/// One run of the console import as a child process.
struct ChildRun
{
    // Wall time from just before the spawn until the child has been reaped, process start-up
    // included.
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child and its threads
    // In units of 1024 kilobytes, unlike the mzXML_MB and ims_MB counters, which divide bytes by
    // 1e6.
    double peakMegabytes = 0;
    // This and buildSeconds come from the tool's own printed line and stay 0 if no such line is
    // found.
    double parseSeconds = 0;
    double buildSeconds = 0;
    std::int64_t imsBytes = 0;
};

// Spawns the tool with its standard output sent to a log, waits for it, then combines three
// sources: the clock, the usage the kernel reports for the child, and the phase times in the log.
// A failed start, a death by signal or a non-zero exit code throws.
ChildRun RunImport(const std::string& input, const std::string& output)
{
    const std::string log = output + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is standard output. O_TRUNC drops the lines of an earlier iteration, which
    // would otherwise be parsed again; standard error still goes where the parent's goes.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // A local copy, since argv needs a writable char pointer. posix_spawn does no PATH search, so
    // the macro must give a path to the tool.
    std::string tool = SPX_IMPORT_TOOL;
    std::vector<char*> argv = {tool.data(), const_cast<char*>(input.c_str()),
                               const_cast<char*>(output.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + tool);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would add up processor time over
    // all earlier iterations and keep their highest peak.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("the import failed");
    ChildRun run;
    run.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Seconds and microseconds are summed apart: user 3 s 500000 us plus system 0 s 250000 us
    // gives 3 + 0.75 = 3.75 s.
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run.peakMegabytes = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    // file_size throws when the file does not exist, so a child that exits with 0 but leaves no
    // output also counts as a failure.
    run.imsBytes = std::int64_t(std::filesystem::file_size(output));
    std::ifstream lines(log);
    // Every line is tried, and one that does not match leaves the values alone. "parse 2.5 s,
    // image building 1.25 s" sets 2.5 and 1.25; a later match would replace them.
    for (std::string line; std::getline(lines, line);)
        (void)std::sscanf(line.c_str(), "parse %lf s, image building %lf s", &run.parseSeconds,
                          &run.buildSeconds);
    return run;
}

void BM_Import_MzXmlToIms(benchmark::State& state)
{
    const SyntheticLcms& input = Input();
    const std::string output = input.GetFolder() + "/synthetic-lcms.ims";
    // The counters summarise differently: the peak is the highest of all iterations, the processor
    // time their mean, and the phase times and output size come from the last one.
    ChildRun last;
    double peak = 0;
    double cpu = 0;
    for (auto _ : state)
    {
        last = RunImport(input.GetPath(), output);
        // With UseManualTime this value is the iteration's time, so reading the log afterwards is
        // not counted.
        state.SetIterationTime(last.seconds);
        peak = std::max(peak, last.peakMegabytes);
        cpu += last.cpuSeconds;
    }
    // The speed on one core: the child's processor time, its coding threads included.
    cpu /= double(state.iterations());
    state.counters["cpu_s"] = cpu;
    // For example, 100 MB imported in 4 processor seconds gives 25.
    state.counters["MB_per_cpu_s"] = double(input.GetSize()) / 1e6 / cpu;
    state.SetBytesProcessed(state.iterations() * input.GetSize());
    state.counters["mzXML_MB"] = double(input.GetSize()) / 1e6;
    state.counters["peak_RSS_MB"] = peak;
    state.counters["ims_MB"] = double(last.imsBytes) / 1e6;
    state.counters["parse_s"] = last.parseSeconds;
    state.counters["build_s"] = last.buildSeconds;
    std::filesystem::remove(output);
    std::filesystem::remove(output + ".log");
}
BENCHMARK(BM_Import_MzXmlToIms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    in.seekg(0, std::ios::end);
    // Sized from the end position first, so that the whole file arrives in a single read.
    text.resize(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    return text;
}

// Baseline: the file read into memory.
void BM_Import_ReadFileOnly(benchmark::State& state)
{
    const SyntheticLcms& input = Input();
    for (auto _ : state)
    {
        std::string text = ReadAll(input.GetPath());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * input.GetSize());
}
BENCHMARK(BM_Import_ReadFileOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Every peak list of text base64-decoded and inflated; the count of 32-bit values.
std::uint64_t InflateAndDecode(const std::string& text)
{
    // Maps a character to its six-bit value, with -1 for anything outside the alphabet. The
    // decoding loop skips those, which covers line breaks and the '=' padding.
    static const std::array<std::int8_t, 256> codes = []
    {
        std::array<std::int8_t, 256> table;
        table.fill(-1);
        const char* alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[std::uint8_t(alphabet[i])] = std::int8_t(i);
        return table;
    }();
    std::vector<std::uint8_t> compressed;
    // Room for 4194304 bytes, or 1048576 values. A list that inflates to more makes uncompress
    // return an error, and the function throws.
    std::vector<std::uint8_t> inflated(1 << 22);
    std::size_t at = 0;
    std::uint64_t values = 0;
    while ((at = text.find("<peaks", at)) != std::string::npos)
    {
        // The data lies between the '>' that closes the opening tag, whatever its attributes, and
        // the next '<'.
        const std::size_t begin = text.find('>', at) + 1;
        const std::size_t end = text.find('<', begin);
        compressed.clear();
        std::uint32_t group = 0;
        int filled = 0;
        for (std::size_t i = begin; i < end; ++i)
        {
            const std::int8_t code = codes[std::uint8_t(text[i])];
            if (code < 0)
                continue;
            // Four characters of six bits make three bytes: "TWFu" has the codes 19, 22, 5 and 46,
            // which join to 0x4D616E and give 4D, 61 and 6E.
            group = group << 6 | std::uint32_t(code);
            if (++filled == 4)
            {
                compressed.push_back(std::uint8_t(group >> 16));
                compressed.push_back(std::uint8_t(group >> 8));
                compressed.push_back(std::uint8_t(group));
                filled = 0;
                group = 0;
            }
        }
        // Three characters left over hold 18 bits, two bytes and two spare bits, hence the shifts
        // by 10 and 2. Two characters hold 12 bits, one byte and four spare bits, hence the shift
        // by 4.
        if (filled == 3)
        {
            compressed.push_back(std::uint8_t(group >> 10));
            compressed.push_back(std::uint8_t(group >> 2));
        }
        else if (filled == 2)
            compressed.push_back(std::uint8_t(group >> 4));
        // uncompress reads the capacity from size and overwrites it with the length produced, so
        // it must be set again for each list.
        uLongf size = uLongf(inflated.size());
        if (uncompress(inflated.data(), &size, compressed.data(), uLong(compressed.size())) !=
            Z_OK)
            throw std::runtime_error("damaged peak list");
        values += size / 4;
        // The search resumes at the closing tag; "</peaks" does not contain "<peaks", so the next
        // hit is the next list.
        at = end;
    }
    return values;
}

// Counts the calling thread only. That is enough for InflateAndDecode, which runs wholly on it;
// the import's processor time comes from wait4 instead.
double ThreadCpuSeconds()
{
    timespec now{};
    (void)clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// Baseline: every peak list base64-decoded and inflated, the text already in memory.
void BM_Import_InflateAndDecodeOnly(benchmark::State& state)
{
    const SyntheticLcms& input = Input();
    const std::string text = ReadAll(input.GetPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(InflateAndDecode(text));
    state.SetBytesProcessed(state.iterations() * input.GetSize());
}
BENCHMARK(BM_Import_InflateAndDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The import against its decode-only baseline, alternated in each iteration so that a change of
// the machine's load falls on both: the ratios of wall and processor time, the import's over the
// baseline's (the goal is 2x wall on two cores).
void BM_Import_AgainstDecodeOnly(benchmark::State& state)
{
    const SyntheticLcms& input = Input();
    const std::string text = ReadAll(input.GetPath());
    const std::string output = input.GetFolder() + "/synthetic-lcms-paired.ims";
    std::vector<double> importWall, importCpu, decodeWall, decodeCpu;
    int iteration = 0;
    for (auto _ : state)
    {
        for (int turn = 0; turn < 2; ++turn)
        {
            // Swaps the order each time: even iterations import first and decode second, odd ones
            // the reverse, so neither side always runs right after the other.
            if ((turn == 0) == (iteration % 2 == 0))
            {
                const ChildRun run = RunImport(input.GetPath(), output);
                importWall.push_back(run.seconds);
                importCpu.push_back(run.cpuSeconds);
            }
            else
            {
                const auto start = std::chrono::steady_clock::now();
                const double cpu = ThreadCpuSeconds();
                benchmark::DoNotOptimize(InflateAndDecode(text));
                decodeCpu.push_back(ThreadCpuSeconds() - cpu);
                decodeWall.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count());
            }
        }
        ++iteration;
    }
    // Takes the samples by value, so sorting leaves the caller's vector in order. Five samples
    // give index 2, the middle one; an even count would give the upper of the two middle ones.
    const auto median = [](std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["import_s"] = median(importWall);
    state.counters["import_cpu_s"] = median(importCpu);
    state.counters["decode_only_s"] = median(decodeWall);
    state.counters["decode_only_cpu_s"] = median(decodeCpu);
    // A ratio of two medians, not a median of per-iteration ratios: 6 s against 3 s gives 2.
    state.counters["wall_ratio"] = median(importWall) / median(decodeWall);
    state.counters["cpu_ratio"] = median(importCpu) / median(decodeCpu);
    state.SetLabel("load " + LoadAverage());
    std::filesystem::remove(output);
    std::filesystem::remove(output + ".log");
}
// The time printed for an iteration covers both turns together; the counters hold the separate
// figures. The odd count gives the median a true middle sample.
BENCHMARK(BM_Import_AgainstDecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
