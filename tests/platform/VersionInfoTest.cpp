/*
 * Checks the version block that VersionInfo reads for the running program, and the lookup of the
 * home folder. The fixture gives the process a version and a maker before each test and empties
 * both afterwards, because this state outlives any single VersionInfo object. A test loads the
 * block by the program's own path and then reads texts and fixed bytes from it.
 */
#include "platform/VersionInfo.h"

#include "base/NFilePath.h"
#include "platform/SystemServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace
{
/// The running program's version, given for one test.
class VersionInfoTest : public ::testing::Test
{
protected:
    VersionInfoTest() { SetProgramVersionInfo(NStr("3.0.2"), NStr("Maker")); }
    ~VersionInfoTest() override { SetProgramVersionInfo(NStr(""), NStr("")); }

    static NFilePath Program()
    {
        NFilePath path;
        EXPECT_TRUE(GetProgramPath(path));
        return path;
    }
};
} // namespace

TEST_F(VersionInfoTest, TheRunningProgramHasTheBlockOfItsVersion)
{
    VersionInfo info;
    ASSERT_TRUE(info.Load(Program()));
    EXPECT_STREQ(info.GetFileVersionText().GetText(), "3,0,2,0");
    NString text;
    info.GetString(NStr("Company"), text);
    EXPECT_STREQ(text.GetText(), "Maker");
    info.GetString(NStr("FileVersion"), text, VersionInfo::kTranslation);
    EXPECT_STREQ(text.GetText(), "3.0.2.0");
    // A missing entry, or another translation, leaves the text as it was.
    info.GetString(NStr("Comments"), text);
    EXPECT_STREQ(text.GetText(), "3.0.2.0");
    info.GetString(NStr("Company"), text, 0x04070000);
    EXPECT_STREQ(text.GetText(), "3.0.2.0");

    std::array<std::uint8_t, VersionInfo::kFixedSize> fixed{};
    ASSERT_TRUE(info.GetFixedInfo(fixed));
    // A version half is a little-endian 32-bit word of two 16-bit parts, so 3.0 is stored as 00 00
    // 03 00.
    const std::array<std::uint8_t, 24> expected = {
        0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00, // signature, structure version
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, // file version 3.0 / 2.0
        0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, // product version
    };
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fixed.begin()));
}

TEST_F(VersionInfoTest, OtherFilesAndAProgramWithoutVersionHaveNoBlock)
{
    VersionInfo info;
    ASSERT_TRUE(info.Load(Program()));
    EXPECT_FALSE(info.Load(NFilePath(NFilePath::Empty(), NStr("/bin/sh"))));
    NString text("kept");
    info.GetString(NStr("Company"), text);
    // Without a block the text is emptied, unlike a missing entry of a loaded block, which keeps
    // it.
    EXPECT_STREQ(text.GetText(), "");
    EXPECT_STREQ(info.GetFileVersionText().GetText(), "");
    std::array<std::uint8_t, VersionInfo::kFixedSize> fixed{};
    EXPECT_FALSE(info.GetFixedInfo(fixed));

    SetProgramVersionInfo(NStr(""), NStr(""));
    EXPECT_FALSE(info.Load(Program()));
}

TEST(GetWindowsFolder, IsTheHomeFolder)
{
    const char* home = std::getenv("HOME");
    if (home == nullptr)
        GTEST_SKIP() << "no HOME";
    NFilePath folder;
    ASSERT_TRUE(GetWindowsFolder(folder));
    EXPECT_STREQ(folder.GetText(), home);
}
