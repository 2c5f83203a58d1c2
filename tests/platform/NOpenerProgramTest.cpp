#include "platform/NShellOpener.h"

#include "PlatformFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ExitCase
{
    const char* name;
    int exitStatus;
    NShellOpener::Result expected;
};

class NOpenerProgramExit : public ::testing::TestWithParam<ExitCase>
{
};
} // namespace

TEST_P(NOpenerProgramExit, TellsTheResultFromTheExitStatus)
{
    TempFolder scratch;
    StandInProgram opener(scratch / "opener", GetParam().exitStatus);
    // The blank, the semicolon and $(c) would split or expand if a shell saw the target.
    const std::string target = scratch / "a b;$(c).pdf";

    NOpenerProgram program(NStr(opener.Path().c_str()), 20000);
    EXPECT_EQ(program.Open(NStr(target.c_str())), GetParam().expected);
    EXPECT_EQ(opener.ReadLines(), std::vector<std::string>{target});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, NOpenerProgramExit,
    ::testing::Values(ExitCase{"Opened", 0, NShellOpener::Result::Opened},
                      ExitCase{"BadCall", 1, NShellOpener::Result::Failed},
                      ExitCase{"NotFound", 2, NShellOpener::Result::NotFound},
                      ExitCase{"NoProgramForIt", 3, NShellOpener::Result::NoAssociation},
                      ExitCase{"ActionFailed", 4, NShellOpener::Result::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NOpenerProgram, AnOpenerStillRunningHasOpened)
{
    TempFolder scratch;
    StandInProgram opener(scratch / "opener", 4, true);
    NOpenerProgram program(NStr(opener.Path().c_str()), 50);
    EXPECT_EQ(program.Open(NStr("https://example.org/")), NShellOpener::Result::Opened);
    opener.Release();
    EXPECT_EQ(opener.ReadLines(), std::vector<std::string>{"https://example.org/"});
}

TEST(NOpenerProgram, NoOpenerProgramMeansNoAssociation)
{
    TempFolder scratch;
    NOpenerProgram program(NStr((scratch / "missing-opener").c_str()));
    // The missing program is the opener, not the target, hence NoAssociation and not NotFound.
    EXPECT_EQ(program.Open(NStr("/x.pdf")), NShellOpener::Result::NoAssociation);
}
