/*
 * Runs real programs through NChildProcess and checks what reaches the child, how a start can fail
 * and how a running child is ended. Where a child runs, the test fills an NStringArray, calls
 * Start, reads back what the child received or wrote, and then collects the exit code with Wait.
 * Wait after a failed Start, and Terminate on an object never started, are both expected to return
 * false.
 */
#include "platform/NChildProcess.h"

#include "base/NStringArray.h"

#include "PlatformFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// ASSERT_TRUE works only in a function returning void, so the array is filled through a reference.
void AddAll(NStringArray& array, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        ASSERT_TRUE(array.Add(NStr(text.c_str())));
}
} // namespace

TEST(NChildProcess, PassesEachArgumentUnchangedWithoutAShell)
{
    TempFolder scratch;
    // A folder and a name with blanks: the program path is one argument too.
    StandInProgram standIn(scratch / "tool folder/stand in", 3);
    // No file may exist at this path afterwards; one that does would mean an argument was run as a
    // command.
    const std::string marker = scratch / "injected";
    const std::vector<std::string> expected = HostileArguments(marker);
    NStringArray arguments;
    AddAll(arguments, expected);

    NChildProcess child;
    ASSERT_TRUE(child.Start(NStr(standIn.Path().c_str()), arguments)) << child.GetError();
    EXPECT_EQ(standIn.ReadLines(), expected);
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(20000, exitCode));
    EXPECT_EQ(exitCode, 3);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(NChildProcess, FindsABareNameInPath)
{
    TempFolder scratch;
    StandInProgram standIn(scratch / "standin", 0);
    // The scratch folder leads the list, so the bare name is found there before the system folders
    // are tried.
    const EnvironmentOverride path("PATH", scratch.Path() + ":/usr/bin:/bin");
    NStringArray arguments;
    AddAll(arguments, {"x y"});

    NChildProcess child;
    ASSERT_TRUE(child.Start(NStr("standin"), arguments)) << child.GetError();
    EXPECT_EQ(standIn.ReadLines(), std::vector<std::string>{"x y"});
    int exitCode = -1;
    ASSERT_TRUE(child.Wait(20000, exitCode));
    EXPECT_EQ(exitCode, 0);
}

TEST(NChildProcess, ReportsWhyAProgramCannotStart)
{
    TempFolder scratch;
    TempFolder::WriteBytes(scratch / "not-executable", "#!/bin/sh\n");
    // Without an execute bit exec fails with EACCES, even for root.
    chmod((scratch / "not-executable").c_str(), 0644);
    struct Case
    {
        const char* name;
        std::string program;
        int error;
    };
    const Case cases[] = {
        {"Missing", scratch / "missing", ENOENT},
        {"NotInPath", "spx-no-such-program-anywhere", ENOENT},
        {"NotExecutable", scratch / "not-executable", EACCES},
        {"Empty", "", ENOENT},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NChildProcess child;
        EXPECT_FALSE(child.Start(NStr(c.program.c_str()), NStringArray()));
        EXPECT_EQ(child.GetError(), c.error);
        int exitCode = 0;
        EXPECT_FALSE(child.Wait(0, exitCode));
    }
}

TEST(NChildProcess, TerminateEndsAChildThatIgnoresTheFirstSignal)
{
    struct Case
    {
        const char* name;
        const char* script;
        // 128 plus the signal's number: 137 for SIGKILL, 143 for SIGTERM.
        int exitCode;
    };
    // The ignoring child needs SIGKILL after the grace; the plain one ends on SIGTERM.
    const Case cases[] = {
        {"ignores SIGTERM", "trap '' TERM; echo ready > \"$1\"; while :; do sleep 0.05; done",
         128 + 9},
        {"ends on SIGTERM", "echo ready > \"$1\"; exec sleep 30", 128 + 15},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        const std::string ready = scratch / "ready";
        NStringArray arguments;
        // With sh -c, the argument after the script becomes $0, so ready arrives as $1.
        AddAll(arguments, {"-c", c.script, "sh", ready});
        NChildProcess child;
        ASSERT_TRUE(child.Start(NStr("/bin/sh"), arguments)) << child.GetError();
        // The trap is set once the child has written its line.
        const auto written = [&] {
            // The redirection creates the file before echo fills it, so only a size above zero
            // counts; the error code keeps a missing file from throwing.
            std::error_code absent;
            const auto size = std::filesystem::file_size(ready, absent);
            return !absent && size > 0;
        };
        // Up to 400 waits of 10 ms, about four seconds.
        for (int i = 0; i < 400 && !written(); ++i)
            usleep(10000);
        ASSERT_TRUE(written());
        const pid_t pid = child.GetProcessId();
        ASSERT_TRUE(child.Terminate(200));
        int exitCode = -1;
        ASSERT_TRUE(child.Wait(0, exitCode));
        EXPECT_EQ(exitCode, c.exitCode);
        // A child that was ended but not reaped would still have its /proc entry.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
    }
    NChildProcess never;
    EXPECT_FALSE(never.Terminate());
}
