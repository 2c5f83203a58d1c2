#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;

/// User and system CPU time of the process so far.
std::chrono::milliseconds CpuTime(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The fields after the command name, which may hold spaces, start with the state (field 3).
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::chrono::milliseconds(-1);
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (std::sscanf(stat.c_str() + close + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return std::chrono::milliseconds(-1);
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

/// The CPU the idle process takes, as a share of one core over 5 s: the least of the spans
/// measured one after another until one is under limit or a minute has passed (the start-up's
/// own work, a loaded machine's bursts, the text cursor's blinking for its first seconds).
double IdleShare(pid_t pid, double limit)
{
    constexpr auto kSpan = 5s;
    const auto end = std::chrono::steady_clock::now() + 60s;
    double least = 1.0;
    do
    {
        const auto cpuBefore = CpuTime(pid);
        const auto before = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kSpan);
        const auto cpuAfter = CpuTime(pid);
        const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before);
        if (cpuBefore.count() < 0 || cpuAfter.count() < 0)
            return 1.0;
        least = std::min(least, std::chrono::duration<double>(cpuAfter - cpuBefore) / wall);
    } while (least >= limit && std::chrono::steady_clock::now() < end);
    return least;
}

/// True once no visible window is titled exactly title, within the time.
bool WaitForWindowGone(const std::string& title, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        if (CommandOutput("xdotool search --onlyvisible --name '^" + title + "$' | head -1")
                .empty())
            return true;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
} // namespace

// Left alone, the program draws nothing and takes next to no CPU: at the start-up dialog, with
// a run shown behind it, and with the run shown once the dialog is gone. (A page strip that
// laid its stack out again on each paint kept a core 8 to 16 % busy repainting.) The program
// runs as a user's does, without the test hook, whose polling would be measured too.
TEST(IdleProgram, TakesUnderOnePercentOfACoreWhenNothingChanges)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    constexpr double kLimit = 0.01;
    const struct
    {
        const char* name;
        bool withRun;
    } cases[] = {
        {"the start-up dialog alone", false},
        {"a run shown", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const std::string run = home.Path() + "/ramp.ims";
        ASSERT_TRUE(WriteRampRun(run, 1200, 900));
        ProgramRun program(SPX_PROGRAM, home.Path());
        program.LeaveOutHook();
        const pid_t pid = program.Start(
            c.withRun ? std::vector<std::string>{run} : std::vector<std::string>{}, 1);
        ASSERT_GT(pid, 0);
        // A fresh home has no project: the start-up offer asks for a new one.
        const std::string dialog = WaitForWindow("New Project", 60s);
        ASSERT_FALSE(dialog.empty()) << ReadFile(program.ErrorPath(1));
        EXPECT_LT(IdleShare(pid, kLimit), kLimit) << "with the dialog open";
        if (c.withRun)
        {
            // Both halves of the key go through the server: a release sent to the window the
            // press closed fails, and the key held down then repeats 25 times a second.
            ASSERT_TRUE(FocusWindow(dialog, 30s));
            ASSERT_TRUE(Xdotool("key Escape"));
            ASSERT_TRUE(WaitForWindowGone("New Project", 30s));
            EXPECT_LT(IdleShare(pid, kLimit), kLimit) << "with the dialog closed";
        }
        if (c.withRun)
        {
            // Terminating now would ask whether to exit.
            (void)kill(pid, SIGKILL);
            (void)ProgramRun::WaitForExit(pid, 10s);
            continue;
        }
        // Terminated with the start-up dialog open, as at a log-out, it ends unasked.
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    }
}
