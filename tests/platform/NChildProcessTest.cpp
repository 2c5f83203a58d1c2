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
