// A wide run imported and detected as a user does it, the console import then detect_run (one
// processor, bench/detection/parameters.xml), against the peer finder (FeatureFinderCentroided,
// where it is installed) on the same run's mzML, written once by the peer's FileConverter. The run is the
// synthetic wide run (279 scans over 200-2400 m/z: about 44,000 x 279 bins at the mass step
// 0.05), or the mzXML given. The two alternate; each prints its wall time, processor time and
// peak memory (the larger of import and detection for ours), and the ratios with the load. Every
// pass must find the same peaks. Usage: wide_run_bench [PAIRS [INPUT.mzXML]]
#include "BenchFigures.h"
#include "SyntheticLcms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the import, the detection and the peer as child processes one at a time, so that the
// system's own accounting gives each its time and memory. main settles the input and a work
// folder, converts the input for the peer if needed, then runs the pairs: Run fills a Child per
// process, and Figures gathers them for the medians printed at the end. The import must precede
// the detection, which reads the file it writes. Any failed run within the pairs ends the program
// with status 1.
extern char** environ;

namespace
{
constexpr int kPairs = 5;
// Wall time of import and detection over that of the peer, 0.5 being half its time. It is only
// printed and does not affect the exit status.
constexpr double kTargetRatio = 0.5;
constexpr const char* kPeerFinder = "/usr/bin/FeatureFinderCentroided";
constexpr const char* kPeerConverter = "/usr/bin/FileConverter";

// Figures of one finished process. Run fills them only on success, so they stay zero for a process
// that failed or was not started.
struct Child
{
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

/// Runs a command line to its end, its output to log (or thrown away); false when it failed.
bool Run(const std::vector<std::string>& arguments, Child& child, const std::string& log = "",
         const std::string& home = "")
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = SpawnWithHome(arguments, home, log.empty() ? "/dev/null" : log);
    const bool started = pid > 0;
    int status = 0;
    rusage usage{};
    // The test of started comes first because wait4 with a pid of -1 would wait for any child. A
    // process ended by a signal counts as failed, like one with a nonzero exit status.
    if (!started || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "failed: %s\n", arguments.front().c_str());
        return false;
    }
    child.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    // Linux gives ru_maxrss in kilobytes: 512,000 becomes 500 MB.
    child.peakMegabytes = double(usage.ru_maxrss) / 1024;
    return true;
}

// Binary mode keeps the bytes as they are for the comparison between passes. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One entry per pair in each vector. Each median is taken on its own, so the median time and the
// median memory may come from different pairs.
struct Figures
{
    std::vector<double> seconds, cpu, memory;
    void Add(const Child& child)
    {
        seconds.push_back(child.seconds);
        cpu.push_back(child.cpuSeconds);
        memory.push_back(child.peakMegabytes);
    }
};
} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so at least one pair runs and the
    // medians have a value.
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kPairs;
    const SyntheticLcms* generated = nullptr;
    std::string input;
    std::string folder;
    if (argc > 2)
    {
        input = std::filesystem::absolute(argv[2]).string();
        const char* root = std::getenv("TMPDIR");
        // Named after the input, /data/a.mzXML giving /tmp/spx-wide-run-a when TMPDIR is unset or
        // empty, so a later run finds the converted mzML again.
        folder = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-wide-run-" +
                 std::filesystem::path(input).stem().string();
        std::filesystem::create_directories(folder);
    }
    else
    {
        generated = new SyntheticLcms(SyntheticLcms::kWide, "spx-wide-run-bench",
                                      "synthetic-lcms-wide.mzXML");
        input = generated->GetPath();
        folder = generated->GetFolder();
    }
    const std::string ims = folder + "/wide.ims";
    const std::string features = folder + "/wide-features.tsv";
    const std::string mzml = folder + "/wide.mzML";
    const std::string peerOut = folder + "/wide.featureXML";

    bool peer = access(kPeerFinder, X_OK) == 0;
    if (peer && !std::filesystem::exists(mzml))
    {
        const std::string home = folder + "/peer-home";
        std::filesystem::create_directories(home);
        Child converted;
        // Converted under a temporary name and renamed only on success, so an interrupted
        // conversion leaves nothing that the exists test would accept next time. The temporary
        // name still ends in .mzML because the converter can tell the format from the ending. If
        // the conversion fails, peer turns false and the pairs run without it.
        peer = access(kPeerConverter, X_OK) == 0 &&
               Run({kPeerConverter, "-in", input, "-out", mzml + ".part.mzML"}, converted, "",
                   home);
        if (peer)
            std::filesystem::rename(mzml + ".part.mzML", mzml);
    }
    std::printf("run: %s (%.1f MB)\n", input.c_str(),
                double(std::filesystem::file_size(input)) / 1e6);
    if (!peer)
        std::printf("the peer finder (%s) is not installed: the program alone\n", kPeerFinder);

    Figures ours, detection, theirs;
    std::string firstPeaks;
    bool samePeaks = true;
    for (int pair = 0; pair < pairs; ++pair)
    {
        // Read before the pair starts, so that its own processes do not yet add to it.
        const std::string load = LoadAverage();
        Child import, detect, finder;
        const bool oursFirst = pair % 2 == 0;
        for (int turn = 0; turn < (peer ? 2 : 1); ++turn)
        {
            // Even pairs begin with ours, odd ones with the peer: in pair 1 oursFirst is false, so
            // turn 0 goes to the peer and turn 1 to ours. Without a peer there is a single turn,
            // and the second condition keeps it ours in odd pairs too.
            if ((turn == 0) == oursFirst || !peer)
            {
                // Removed so that each import writes its file anew; in the first pass the file may
                // be absent, which is no error.
                std::filesystem::remove(ims);
                if (!Run({SPX_IMPORT_TOOL, input, ims}, import) ||
                    !Run({SPX_DETECT_RUN, "--parameters",
                          SPX_BENCH_DETECTION_DIR "/parameters.xml", ims, features},
                         detect))
                    return 1;
                const std::string peaks = ReadAll(features);
                // The first pass sets the reference, and every later table must equal it byte for
                // byte.
                if (pair == 0)
                    firstPeaks = peaks;
                samePeaks = samePeaks && peaks == firstPeaks;
            }
            else
            {
                const std::string home = folder + "/peer-home";
                std::filesystem::create_directories(home);
                if (!Run({kPeerFinder, "-in", mzml, "-out", peerOut, "-threads", "1"}, finder, "",
                         home))
                    return 1;
            }
        }
        // The two processes run one after the other, so their times add up while the peak is the
        // larger one: 2 s at 300 MB and 3 s at 500 MB make 5 s at 500 MB.
        Child both;
        both.seconds = import.seconds + detect.seconds;
        both.cpuSeconds = import.cpuSeconds + detect.cpuSeconds;
        both.peakMegabytes = std::max(import.peakMegabytes, detect.peakMegabytes);
        ours.Add(both);
        detection.Add(detect);
        std::printf("pair %d: import + detection %.3f s (CPU %.3f s, peak %.1f MB; import %.3f s, "
                    "%.1f MB, detection %.3f s, %.1f MB)",
                    pair + 1, both.seconds, both.cpuSeconds, both.peakMegabytes, import.seconds,
                    import.peakMegabytes, detect.seconds, detect.peakMegabytes);
        if (peer)
        {
            theirs.Add(finder);
            std::printf("; peer finder %.3f s (CPU %.3f s, peak %.1f MB), %.2fx", finder.seconds,
                        finder.cpuSeconds, finder.peakMegabytes, both.seconds / finder.seconds);
        }
        std::printf(" (load %s)\n", load.c_str());
    }
    // The table left by the last pass. One line is taken off the count, so 1,001 line ends are
    // reported as 1,000 peaks.
    const std::string peaks = ReadAll(features);
    std::printf("import + detection, medians of %d: %.3f s, CPU %.3f s, peak %.1f MB; detection "
                "alone %.3f s, CPU %.3f s, peak %.1f MB; %zd peaks, %s in every pass\n",
                pairs, Median(ours.seconds), Median(ours.cpu), Median(ours.memory),
                Median(detection.seconds), Median(detection.cpu), Median(detection.memory),
                std::count(peaks.begin(), peaks.end(), '\n') - 1,
                samePeaks ? "the same" : "NOT the same");
    if (peer)
    {
        std::printf("peer finder: %.3f s, CPU %.3f s, peak %.1f MB\n", Median(theirs.seconds),
                    Median(theirs.cpu), Median(theirs.memory));
        // Ratios of the medians, not medians of the ratios printed per pair; below 1 the program
        // used less than the peer.
        std::printf("import + detection against the peer: %.2fx wall (target under %.1fx), %.2fx "
                    "CPU, %.2fx memory; detection alone: %.2fx wall, %.2fx CPU, %.2fx memory\n",
                    Median(ours.seconds) / Median(theirs.seconds), kTargetRatio,
                    Median(ours.cpu) / Median(theirs.cpu),
                    Median(ours.memory) / Median(theirs.memory),
                    Median(detection.seconds) / Median(theirs.seconds),
                    Median(detection.cpu) / Median(theirs.cpu),
                    Median(detection.memory) / Median(theirs.memory));
    }
    std::printf("load now %s\n", LoadAverage().c_str());
    delete generated;
    return samePeaks ? 0 : 1;
}
