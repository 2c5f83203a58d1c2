#include "workspace/FileExistenceCache.h"

#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NStr.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

bool AccessExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

/// A folder with a file, a subfolder, links to both and a dangling one, a file under a file's
/// name, and a folder whose permissions forbid listing or searching it.
class FileExistenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempFolder::WriteBytes(temp / "d/run.ims", "x");
        TempFolder::WriteBytes(temp / "d/sub/data.ims", "x");
        TempFolder::WriteBytes(temp / "locked/hidden.ims", "x");
        TempFolder::WriteBytes(temp / "unlisted/seen.ims", "x");
        std::filesystem::create_symlink(temp / "d/run.ims", temp / "d/link.ims");
        std::filesystem::create_symlink(temp / "d/gone.ims", temp / "d/dangling.ims");
        std::filesystem::create_directory_symlink(temp / "d", temp / "dlink");
        ASSERT_EQ(chmod((temp / "locked").c_str(), 0600), 0);   // listable, not searchable
        ASSERT_EQ(chmod((temp / "unlisted").c_str(), 0300), 0); // searchable, not listable
    }
    void TearDown() override
    {
        (void)chmod((temp / "locked").c_str(), 0700);
        (void)chmod((temp / "unlisted").c_str(), 0700);
    }

    TempFolder temp;
};
} // namespace

TEST_F(FileExistenceTest, AnswersAsAccessDoes)
{
    struct Case
    {
        std::string path;
        bool exists; // as an unprivileged user; access() itself decides for the locked folders
    };
    const Case cases[] = {
        {temp / "d/run.ims", true},
        {temp / "d/RUN.ims", false},
        {temp / "d/missing.ims", false},
        {temp / "d/sub", true},
        {temp / "d/sub/data.ims", true},
        {temp / "d/sub/", true},
        {temp / "d/link.ims", true},
        {temp / "d/dangling.ims", false},
        {temp / "dlink/run.ims", true},
        {temp / "d/./run.ims", true},
        {temp / "d/sub/../run.ims", true},
        {temp / "d/.", true},
        {temp / "d/..", true},
        {temp / "nowhere/run.ims", false},
        {temp / "d/run.ims/inner.ims", false},
        {temp / "locked/hidden.ims", false},
        {temp / "unlisted/seen.ims", true},
        {temp / "unlisted/absent.ims", false},
        {"/", true},
        {"relative/run.ims", false},
        {"", false},
    };
    FileExistenceCache cache;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const bool direct = !c.path.empty() && AccessExists(c.path);
        if (geteuid() != 0)
        {
            EXPECT_EQ(direct, c.exists);
        }
        EXPECT_EQ(cache.Exists(PathOf(c.path)), direct);
        // Asked again, from the folder's listing.
        EXPECT_EQ(cache.Exists(PathOf(c.path)), direct);
    }
}

TEST_F(FileExistenceTest, ScopeAnswersFromOneListingUntilItEnds)
{
    const std::string late = temp / "d/late.ims";
    EXPECT_FALSE(FileExists(PathOf(late)));
    {
        const FileExistenceScope outer;
        // The second file asked for in a folder lists it.
        EXPECT_TRUE(FileExists(PathOf(temp / "d/run.ims")));
        EXPECT_FALSE(FileExists(PathOf(temp / "d/other.ims")));
        TempFolder::WriteBytes(late, "x");
        {
            const FileExistenceScope inner;
            EXPECT_FALSE(FileExists(PathOf(late))); // the outer scope's listing
        }
        EXPECT_FALSE(FileExists(PathOf(late)));
    }
    EXPECT_TRUE(FileExists(PathOf(late)));
    const FileExistenceScope next;
    EXPECT_TRUE(FileExists(PathOf(late)));
}
