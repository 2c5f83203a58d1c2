#include "project/CUnzipper.h"
#include "project/CZipper.h"

#include "base/NFilePath.h"
#include "platform/NSettingsStore.h"

#include "MessageRecorder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// 4.6 GiB: past the 32-bit sizes of a plain zip entry.
constexpr std::uint64_t kSize = (std::uint64_t(46) << 30) / 10;
// Bytes that are not zero: the first, some across the 4 GiB line, the last.
constexpr std::uint64_t kMarks[] = {0, (std::uint64_t(1) << 32) - 3, kSize - 5};
constexpr char kMark[] = "mark!";
// Besides the restored copy: the archive, folders and the restore's own margin.
constexpr std::uint64_t kRoomBeyond = std::uint64_t(256) << 20;

std::string ReadAt(const std::string& path, std::uint64_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? pread(fd, bytes.data(), size, off_t(offset)) : -1;
    if (fd >= 0)
        close(fd);
    bytes.resize(n > 0 ? std::size_t(n) : 0);
    return bytes;
}

/// Keeps the archive password at its default; the folder goes with all it holds however the
/// test ends.
class ZipLargeEntry : public ::testing::Test
{
protected:
    ZipLargeEntry() : m_previous(NSettingsStore::Install(&m_store)) {}
    ~ZipLargeEntry() override { (void)NSettingsStore::Install(m_previous); }

    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previous;
    TempFolder m_folder;
};

// One export and one restore of a sparse 4.6 GiB file: about a minute of disk work, which is
// why this test has an executable of its own.
TEST_F(ZipLargeEntry, AFileOf4GiBAndMoreIsArchivedAndRestoredWhole)
{
    struct statvfs st
    {
    };
    ASSERT_EQ(statvfs(m_folder.Path().c_str(), &st), 0);
    if (std::uint64_t(st.f_bavail) * st.f_frsize < kSize + kRoomBeyond)
        GTEST_SKIP() << "no room for the restored copy of a " << kSize << "-byte file on the file "
                     << "system of " << m_folder.Path();

    const std::string source = m_folder / "src/big.ims";
    std::filesystem::create_directories(m_folder / "src");
    {
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        bool written = ftruncate(fd, off_t(kSize)) == 0;
        for (const std::uint64_t at : kMarks)
            written = written && pwrite(fd, kMark, 5, off_t(at)) == 5;
        close(fd);
        ASSERT_TRUE(written);
    }
    const std::string archive = m_folder / "big.pex";
    {
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(archive);
        ASSERT_NE(zip, nullptr);
        std::vector<std::string> failed;
        zip->AddFiles({source}, &failed, nullptr);
        EXPECT_TRUE(failed.empty());
        ASSERT_TRUE(zip->Publish());
    }
    CUnzipper reader;
    ASSERT_TRUE(reader.OpenZip(archive, ""));
    ZipEntryInfo info;
    ASSERT_TRUE(reader.GetFileInfoAt(0, info));
    EXPECT_EQ(info.uncompressedSize, kSize);
    reader.CloseZip();

    MessageRecorder messages;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    EXPECT_TRUE(RestoreArchiveFiles(archive, m_folder / "restored", nullptr, names, targets, 0));
    const std::string restored = m_folder / "restored/big.ims";
    struct stat restoredStat
    {
    };
    ASSERT_EQ(stat(restored.c_str(), &restoredStat), 0);
    EXPECT_EQ(std::uint64_t(restoredStat.st_size), kSize);
    for (const std::uint64_t at : kMarks)
        EXPECT_EQ(ReadAt(restored, at, 5), "mark!") << at;
    EXPECT_EQ(ReadAt(restored, kMarks[1] + 5, 3), std::string(3, '\0'));
    EXPECT_TRUE(messages.Messages().empty());
}
} // namespace
