/*
 * Runs SetAsideDamagedFile on real files in a temporary folder: a damaged file must move to a
 * dated name with its bytes intact, and a path that cannot be moved must come back with an errno
 * value. The time is a constant passed in and the time zone is pinned to UTC, so the expected
 * names can be written out in full.
 */
#include "base/DamagedFile.h"

#include "base/NTime.h"

#include "PlatformFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

/// Local time is UTC while it lives.
class UtcClock
{
public:
    // The member initializer has already set TZ when this body runs, so tzset picks up the new
    // value.
    UtcClock() { tzset(); }
    ~UtcClock()
    {
        // The override must end before tzset runs. Left to the member's own destruction it would
        // end after this body, and the C library would go on using UTC.
        m_zone.reset();
        tzset();
    }

private:
    std::unique_ptr<EnvironmentOverride> m_zone =
        std::make_unique<EnvironmentOverride>("TZ", "UTC0");
};

// 2024-02-29 23:59:58 UTC.
const NTime kWhen = NTime::FromUnixTime(1709251198);
} // namespace

TEST(SetAsideDamagedFile, MovesTheFileToADatedNameThatNothingHolds)
{
    const UtcClock utc;
    TempFolder folder;
    const std::string file = folder / "UserSpexia30.xml";
    const std::string dated = folder / "UserSpexia30-damaged-20240229-235958.xml";
    struct Case
    {
        const char* name;
        std::vector<std::string> taken; // names held before, each with its own bytes
        std::string expected;
    };
    const Case cases[] = {
        {"Free", {}, dated},
        {"DatedNameTaken", {dated}, folder / "UserSpexia30-damaged-20240229-235958-2.xml"},
        {"TwoTaken",
         {dated, folder / "UserSpexia30-damaged-20240229-235958-2.xml"},
         folder / "UserSpexia30-damaged-20240229-235958-3.xml"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Dated names left by the previous case would shift the expected suffix. This deletes the
        // folder as well, so WriteBytes has to bring it back.
        std::filesystem::remove_all(folder.Path());
        for (const std::string& taken : c.taken)
            TempFolder::WriteBytes(taken, "older copy " + taken);
        TempFolder::WriteBytes(file, "<Preferences><Version>10</Vers");

        const DamagedFile damaged = SetAsideDamagedFile(P(file), kWhen);
        ASSERT_TRUE(damaged.IsKept()) << damaged.error;
        EXPECT_STREQ(damaged.path.GetText(), file.c_str());
        EXPECT_EQ(std::string(damaged.kept.GetText()), c.expected);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(TempFolder::ReadBytes(c.expected), "<Preferences><Version>10</Vers");
        // Names already taken are passed over, not overwritten: with the plain and the -2 name
        // held, the file goes to -3.
        for (const std::string& taken : c.taken)
            EXPECT_EQ(TempFolder::ReadBytes(taken), "older copy " + taken);
    }
}

TEST(SetAsideDamagedFile, LeavesAFolderInTheFilesPlaceWhereItIs)
{
    TempFolder folder;
    const std::string inPlace = folder / "Spexia3.xml";
    std::filesystem::create_directories(inPlace + "/inside");
    const DamagedFile notMoved = SetAsideDamagedFile(P(inPlace), kWhen);
    EXPECT_FALSE(notMoved.IsKept());
    EXPECT_EQ(notMoved.error, EISDIR);
    EXPECT_TRUE(std::filesystem::is_directory(inPlace + "/inside"));
    const DamagedFile missing = SetAsideDamagedFile(P(folder / "none.xml"), kWhen);
    EXPECT_FALSE(missing.IsKept());
    EXPECT_EQ(missing.error, ENOENT);
}
