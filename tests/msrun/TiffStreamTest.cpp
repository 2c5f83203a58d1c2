/*
 * Checks that a TagEntry survives a trip through a real file in either byte order. Each case pairs
 * an entry with its twelve expected bytes; the test writes the entry through a TiffStream,
 * compares the raw file with those bytes, then reads the entry back through a second stream.
 * Comparing the bytes first matters, since a mistake shared by writer and reader would cancel out
 * in the round trip. A fixture gives each case its own temporary folder.
 */
#include "msrun/TiffStream.h"

#include "base/NFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
struct EntryCase
{
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char* name;
    TiffByteOrder order;
    TagEntry entry;
    std::string bytes; // hand-laid: tag, type, count, value field
};

class TiffStreamEntry : public ::testing::TestWithParam<EntryCase>
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("TMPDIR");
        m_folder = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-test-XXXXXX";
        // mkdtemp replaces the six X's in place, so m_folder then holds the real path.
        ASSERT_NE(mkdtemp(m_folder.data()), nullptr);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string m_folder;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST_P(TiffStreamEntry, WritesAndReadsTheTwelveBytes)
{
    const EntryCase& c = GetParam();
    const std::string path = m_folder + "/entry.bin";
    {
        // The inner scope destroys the stream and the file before the bytes are read back from
        // disk.
        NFile file(NFilePath(NFilePath::Empty(), NStr(path.c_str())));
        ASSERT_TRUE(file.OpenWrite(false));
        TiffStream stream(file, c.order);
        ASSERT_TRUE(stream.WriteEntry(c.entry));
    }
    EXPECT_EQ(ReadBytes(path), c.bytes);

    NFile file(NFilePath(NFilePath::Empty(), NStr(path.c_str())));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    TiffStream stream(file, c.order);
    TagEntry read;
    ASSERT_TRUE(stream.ReadEntry(read));
    EXPECT_EQ(read.tag, c.entry.tag);
    EXPECT_EQ(read.type, c.entry.type);
    EXPECT_EQ(read.count, c.entry.count);
    EXPECT_EQ(read.value, c.entry.value);
    // The file holds a single entry, so a second read starts at its end.
    EXPECT_FALSE(stream.ReadEntry(read)) << "a short read is a failure";
}

// A single SHORT sits in the first two value bytes in either order: 0x1234 is 12 34 00 00
// big-endian, yet reads back as 0x1234, not 0x12340000. Other inline values are plain 32-bit
// words, so "ab" is 0x6261 little-endian but 0x61620000 big-endian. The explicit length 12 keeps
// the strings from ending at their first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Entries, TiffStreamEntry,
    ::testing::Values(
        EntryCase{"UndefinedLittleEndian",
                  TiffByteOrder::Little,
                  {12, 7, 3, 28},
                  std::string("\x0C\x00\x07\x00\x03\x00\x00\x00\x1C\x00\x00\x00", 12)},
        EntryCase{"UndefinedBigEndian",
                  TiffByteOrder::Big,
                  {0x9000, 7, 1, 0x01020304},
                  std::string("\x90\x00\x00\x07\x00\x00\x00\x01\x01\x02\x03\x04", 12)},
        EntryCase{"ShortCountOneBigEndian",
                  TiffByteOrder::Big,
                  {256, 3, 1, 0x1234},
                  std::string("\x01\x00\x00\x03\x00\x00\x00\x01\x12\x34\x00\x00", 12)},
        EntryCase{"ShortCountOneLittleEndian",
                  TiffByteOrder::Little,
                  {256, 3, 1, 0x1234},
                  std::string("\x00\x01\x03\x00\x01\x00\x00\x00\x34\x12\x00\x00", 12)},
        EntryCase{"ShortPairStaysAsRead",
                  TiffByteOrder::Big,
                  {279, 3, 2, 0x00080009},
                  std::string("\x01\x17\x00\x03\x00\x00\x00\x02\x00\x08\x00\x09", 12)},
        EntryCase{"AsciiInlineLittleEndian",
                  TiffByteOrder::Little,
                  {50000, 2, 3, 0x00006261},
                  std::string("\x50\xC3\x02\x00\x03\x00\x00\x00\x61\x62\x00\x00", 12)},
        EntryCase{"AsciiInlineBigEndian",
                  TiffByteOrder::Big,
                  {50000, 2, 2, 0x61620000},
                  std::string("\xC3\x50\x00\x02\x00\x00\x00\x02\x61\x62\x00\x00", 12)}),
    [](const auto& info) { return std::string(info.param.name); });
