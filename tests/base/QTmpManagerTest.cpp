#include "base/QTmpManager.h"

#include "base/NString.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>


TEST(QTmpManager, DeletesItsFilesAtExitAndLeavesOthers)
{
    const std::string text = RunInChild(
        []
        {
            NFilePath made;
            if (!QTmpManager::CreateTempFile(NStr("imp"), NStr("parse"), made))
                return std::string();
            const std::filesystem::path path(made.GetText());
            // Another program's file beside ours.
            std::ofstream(path.parent_path() / "kept.txt") << "x";
            return path.string();
        });
    ASSERT_FALSE(text.empty());
    const std::filesystem::path made(text);
    EXPECT_EQ(made.extension(), ".parse");
    EXPECT_EQ(made.filename().string().substr(0, 3), "imp");
    EXPECT_FALSE(std::filesystem::exists(made));
    const std::filesystem::path kept = made.parent_path() / "kept.txt";
    EXPECT_TRUE(std::filesystem::exists(kept));
    std::filesystem::remove_all(made.parent_path());
}
