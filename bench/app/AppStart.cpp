// Start-up time of the program: from the start of its process to its first idle pass with the
// main window shown, over five starts with a fresh home each, under Xvfb. Each start is ended
// through the exit path.
#include "ProgramStarts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kStarts = 5;
constexpr double kTargetSeconds = 1.0;
} // namespace

int main(int argc, char** argv)
{
    RunUnderADisplay(argc, argv);
    std::vector<double> seconds;
    for (int start = 0; start < kStarts; ++start)
    {
        const std::string home = NewStartHome();
        if (home.empty())
            return 1;
        ProgramRun program(SPX_PROGRAM, home);
        const std::uint64_t begin = ProgramRun::MonotonicNanoseconds();
        const pid_t pid = program.Start({}, start);
        const std::string ready =
            pid > 0 ? program.WaitForLine("ready ", std::chrono::seconds(60)) : std::string();
        if (ready.empty())
        {
            std::fprintf(stderr, "start %d did not come up\n", start + 1);
            if (pid > 0)
                (void)ProgramRun::WaitForExit(pid, std::chrono::milliseconds(0));
            return 1;
        }
        const std::uint64_t shown = std::stoull(ready.substr(6));
        seconds.push_back(double(shown - begin) / 1e9);
        if (!EndStart(pid, home, start))
            return 1;
        std::printf("start %d: %.3f s\n", start + 1, seconds.back());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("program start to main window shown, %d starts: minimum %.3f s, median %.3f s "
                "(target under %.1f s)\n",
                kStarts, seconds.front(), seconds[seconds.size() / 2], kTargetSeconds);
    return 0;
}
