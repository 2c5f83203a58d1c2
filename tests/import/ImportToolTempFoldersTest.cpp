#include "ChildProcess.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The console import's start-up removes the temporary folders that killed imports left.
TEST(ImportTool, StartUpRemovesTheFoldersOfKilledImports)
{
    TempFolder root;
    const std::string dead = std::to_string(EndedProcess()) + "\n";
    TempFolder::WriteBytes(root / "spexia-K1lled/.owner", dead);
    TempFolder::WriteBytes(root / "spexia-K1lled/ims4xQ2bz.tmp", std::string(4096, 'x'));
    // Without an owner file nothing tells whose it is.
    TempFolder::WriteBytes(root / "spexia-unknwn/ims4xQ2bz.tmp", "x");

    std::string output;
    const int status = RunShell("TMPDIR='" + root.Path() + "' '" SPX_IMPORT_TOOL "' '" +
                                    root / "missing.mzXML" + "' '" + root / "out.ims" + "'",
                                output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_FALSE(std::filesystem::exists(root / "spexia-K1lled"));
    EXPECT_TRUE(std::filesystem::exists(root / "spexia-unknwn/ims4xQ2bz.tmp"));
}
