// The program started with an MS-Run on its command line: the time from the start of its
// process to the first paint that put the run's frame on screen, and the CPU the process spent
// until then, under Xvfb. The run is the small synthetic mzXML imported once at the mass step
// 0.05. Each start is ended through the exit path.
// Baseline, where the peer viewer is installed (TOPPView, with FileConverter to write the run's
// mzML once): the peer started on the same run, alternated with the program, its time to the
// picture being the last change of the screen before it stays still for two seconds. The screen
// is watched through the program's starts too, so that both sides share the watch's cost.
// Usage: app_frame_bench [PAIRS]
#include "BenchFigures.h"
#include "ProgramStarts.h"
#include "ScreenWatch.h"
#include "SyntheticLcms.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPairs = 5;
constexpr double kTargetSeconds = 0.5;
constexpr double kTargetRatio = 0.3;
constexpr const char* kPeerViewer = "/usr/bin/TOPPView";
constexpr const char* kPeerConverter = "/usr/bin/FileConverter";

/// Runs a command line to its end with its output thrown away; its exit status, or -1.
int RunQuietly(const std::vector<std::string>& arguments, const std::string& home = "")
{
    const pid_t pid = SpawnWithHome(arguments, home);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                          : -1;
}

/// The process's user and system time so far (from /proc), seconds.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the name: state is the 3rd, utime the 14th and stime the 15th.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index)
        if (index >= 14)
            ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct Start
{
    double seconds = 0;
    double cpuSeconds = 0;
};

/// The program on the run, to its first frame on screen; false (with a message) on failure.
bool TimeProgram(const std::string& ims, int start, Start& result)
{
    const std::string home = NewStartHome();
    if (home.empty())
        return false;
    ProgramRun program(SPX_PROGRAM, home);
    const std::uint64_t begin = ProgramRun::MonotonicNanoseconds();
    const pid_t pid = program.Start({ims}, start);
    const std::string drawn =
        pid > 0 ? program.WaitForLine("drawn ", std::chrono::seconds(60)) : std::string();
    if (drawn.empty())
    {
        std::fprintf(stderr, "start %d showed no frame of the run\n", start + 1);
        if (pid > 0)
            (void)ProgramRun::WaitForExit(pid, std::chrono::milliseconds(0));
        return false;
    }
    unsigned long long shown = 0;
    unsigned long long cpu = 0;
    (void)std::sscanf(drawn.c_str(), "drawn %llu %llu", &shown, &cpu);
    result.seconds = double(shown - begin) / 1e9;
    result.cpuSeconds = double(cpu) / 1e9;
    for (const std::string& line : program.HookLines())
    {
        if (line.rfind("drawn ", 0) == 0)
            break;
        if (line.rfind("dialog ", 0) == 0)
            std::printf("start %d: a start-up dialog came before the frame\n", start + 1);
    }
    return EndStart(pid, home, start);
}

/// The peer viewer on the run's mzML, to the last change of the screen before it stays still;
/// its CPU is read then. False (with a message) on failure.
bool TimePeer(const ScreenWatch& screen, const std::string& mzml, int start, Start& result)
{
    const std::string home = NewStartHome();
    if (home.empty())
        return false;
    const std::uint64_t begin = ScreenWatch::Now();
    const pid_t pid = SpawnWithHome({kPeerViewer, mzml}, home);
    const bool started = pid > 0;
    const std::uint64_t still =
        started ? screen.WaitForStill(begin, std::chrono::seconds(2), std::chrono::seconds(90))
                : 0;
    if (started)
    {
        result.cpuSeconds = ProcessCpuSeconds(pid);
        (void)kill(pid, SIGTERM);
        (void)ProgramRun::WaitForExit(pid, std::chrono::seconds(30));
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (still == 0)
    {
        std::fprintf(stderr, "peer start %d showed no still picture\n", start + 1);
        return false;
    }
    result.seconds = double(still - begin) / 1e9;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    RunUnderADisplay(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kPairs;
    const SyntheticLcms run(SyntheticLcms::kSmall, "spx-app-frame-bench",
                            "synthetic-lcms-small.mzXML");
    const std::string ims = run.GetFolder() + "/synthetic-lcms-0.05.ims";
    if (!std::filesystem::exists(ims))
    {
        const std::string part = run.GetFolder() + "/synthetic-lcms-0.05.part.ims";
        if (RunQuietly({SPX_IMPORT_TOOL, "--mass-step", "0.05", run.GetPath(), part}) != 0)
        {
            std::fprintf(stderr, "the import of %s failed\n", run.GetPath().c_str());
            return 1;
        }
        std::filesystem::rename(part, ims);
    }
    std::printf("run: %s (%.1f MB mzXML, %.1f MB image file)\n", ims.c_str(),
                double(run.GetSize()) / 1e6, double(std::filesystem::file_size(ims)) / 1e6);
    // The peer reads mzML: the same run converted once by the peer's own converter.
    const std::string mzml = run.GetFolder() + "/synthetic-lcms-small.mzML";
    bool peer = access(kPeerViewer, X_OK) == 0;
    if (peer && !std::filesystem::exists(mzml))
    {
        const std::string part = run.GetFolder() + "/synthetic-lcms-small.part.mzML";
        const std::string home = NewStartHome();
        peer = access(kPeerConverter, X_OK) == 0 &&
               RunQuietly({kPeerConverter, "-in", run.GetPath(), "-out", part}, home) == 0;
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        if (peer)
            std::filesystem::rename(part, mzml);
    }
    std::optional<ScreenWatch> screen;
    if (peer)
    {
        screen.emplace();
        peer = screen->Works();
    }
    if (!peer)
        std::printf("the peer viewer (%s) is not installed or cannot be timed: the program "
                    "alone\n",
                    kPeerViewer);

    std::vector<double> seconds, cpuSeconds, peerSeconds, peerCpuSeconds;
    for (int pair = 0; pair < pairs; ++pair)
    {
        const std::string load = LoadAverage();
        Start ours;
        Start theirs;
        const bool programFirst = pair % 2 == 0;
        for (int turn = 0; turn < (peer ? 2 : 1); ++turn)
            if ((turn == 0) == programFirst || !peer)
            {
                if (!TimeProgram(ims, pair, ours))
                    return 1;
            }
            else if (!TimePeer(*screen, mzml, pair, theirs))
                return 1;
        seconds.push_back(ours.seconds);
        cpuSeconds.push_back(ours.cpuSeconds);
        std::printf("start %d: first frame %.3f s, CPU %.3f s", pair + 1, ours.seconds,
                    ours.cpuSeconds);
        if (peer)
        {
            peerSeconds.push_back(theirs.seconds);
            peerCpuSeconds.push_back(theirs.cpuSeconds);
            std::printf("; peer viewer %.3f s (CPU %.3f s once still), %.2fx",
                        theirs.seconds, theirs.cpuSeconds, ours.seconds / theirs.seconds);
        }
        std::printf(" (load %s)\n", load.c_str());
    }
    std::printf("program start to the run's first frame, %d starts: minimum %.3f s, median "
                "%.3f s, CPU median %.3f s (target under %.1f s at low load)\n",
                pairs, *std::min_element(seconds.begin(), seconds.end()), Median(seconds),
                Median(cpuSeconds), kTargetSeconds);
    if (peer)
        std::printf("peer viewer to its still picture: median %.3f s (CPU %.3f s); the program "
                    "takes %.2fx of it (target under %.1fx), %.2fx its CPU\n",
                    Median(peerSeconds), Median(peerCpuSeconds),
                    Median(seconds) / Median(peerSeconds), kTargetRatio,
                    Median(cpuSeconds) / Median(peerCpuSeconds));
    std::printf("load now %s\n", LoadAverage().c_str());
    return 0;
}
