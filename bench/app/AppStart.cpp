// Start-up time of the program: from the start of its process to its first idle pass with the
// main window shown, over five starts with a fresh home each, under Xvfb. Each start is ended
// through the exit path.
#include "ProgramRun.h"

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
    // The program needs a display: without one the driver runs itself again under Xvfb.
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == 0)
    {
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        (void)setenv("GDK_BACKEND", "x11", 1);
        execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    const char* root = std::getenv("TMPDIR");
    std::vector<double> seconds;
    for (int start = 0; start < kStarts; ++start)
    {
        std::string pattern =
            std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            return 1;
        }
        ProgramRun program(SPX_PROGRAM, pattern);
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
        (void)kill(pid, SIGTERM);
        const int status = ProgramRun::WaitForExit(pid, std::chrono::seconds(30));
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
        if (status != 0)
        {
            std::fprintf(stderr, "start %d did not end through its exit path\n", start + 1);
            return 1;
        }
        std::printf("start %d: %.3f s\n", start + 1, seconds.back());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("program start to main window shown, %d starts: minimum %.3f s, median %.3f s "
                "(target under %.1f s)\n",
                kStarts, seconds.front(), seconds[seconds.size() / 2], kTargetSeconds);
    return 0;
}
