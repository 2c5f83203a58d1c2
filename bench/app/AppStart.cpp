// Start-up time of the program: from the start of its process to its first idle pass with the
// main window shown, with the processor time spent until then, under Xvfb. Baseline: a bare
// toolkit frame with a menu bar started the same way (app_toolkit_frame); the two alternate, a
// fresh home each, and each start is ended through its exit path. Prints both, their ratio and
// the load. Usage: app_bench [PAIRS]
#include "BenchFigures.h"
#include "ProgramStarts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPairs = 6;
constexpr double kTargetRatio = 1.3;

struct Start
{
    double seconds = 0;
    double cpuSeconds = 0;
};

/// One start of program up to its "ready" line; false (with a message) when it failed.
bool TimeStart(const char* program, int start, Start& result)
{
    const std::string home = NewStartHome();
    if (home.empty())
        return false;
    ProgramRun run(program, home);
    const std::uint64_t begin = ProgramRun::MonotonicNanoseconds();
    const pid_t pid = run.Start({}, start);
    const std::string ready =
        pid > 0 ? run.WaitForLine("ready ", std::chrono::seconds(60)) : std::string();
    if (ready.empty())
    {
        std::fprintf(stderr, "%s: start %d did not come up\n", program, start + 1);
        if (pid > 0)
            (void)ProgramRun::WaitForExit(pid, std::chrono::milliseconds(0));
        return false;
    }
    unsigned long long shown = 0;
    unsigned long long cpu = 0;
    (void)std::sscanf(ready.c_str(), "ready %llu %llu", &shown, &cpu);
    result.seconds = double(shown - begin) / 1e9;
    result.cpuSeconds = double(cpu) / 1e9;
    return EndStart(pid, home, start);
}
} // namespace

int main(int argc, char** argv)
{
    RunUnderADisplay(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kPairs;
    std::vector<double> program, programCpu, frame, frameCpu;
    for (int pair = 0; pair < pairs; ++pair)
    {
        const std::string load = LoadAverage();
        Start ours;
        Start baseline;
        // Alternated, so that a change of the machine's load falls on both.
        const bool programFirst = pair % 2 == 0;
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool isProgram = (turn == 0) == programFirst;
            if (!TimeStart(isProgram ? SPX_PROGRAM : SPX_TOOLKIT_FRAME, pair,
                           isProgram ? ours : baseline))
                return 1;
        }
        program.push_back(ours.seconds);
        programCpu.push_back(ours.cpuSeconds);
        frame.push_back(baseline.seconds);
        frameCpu.push_back(baseline.cpuSeconds);
        std::printf("pair %d: program %.3f s (CPU %.3f s), toolkit frame %.3f s (CPU %.3f s), "
                    "%.2fx (load %s)\n",
                    pair + 1, ours.seconds, ours.cpuSeconds, baseline.seconds,
                    baseline.cpuSeconds, ours.seconds / baseline.seconds, load.c_str());
    }
    const double wall = Median(program) / Median(frame);
    std::printf("main window shown, medians of %d alternated starts: program %.3f s (CPU %.3f s, "
                "minimum %.3f s), toolkit frame with a menu bar %.3f s (CPU %.3f s, minimum "
                "%.3f s): %.2fx wall (target under %.1fx), %.2fx CPU; load now %s\n",
                pairs, Median(program), Median(programCpu),
                *std::min_element(program.begin(), program.end()), Median(frame),
                Median(frameCpu), *std::min_element(frame.begin(), frame.end()), wall,
                kTargetRatio, Median(programCpu) / Median(frameCpu), LoadAverage().c_str());
    return 0;
}
