/*
 * Checks the file helpers against the real file system: copying that keeps permission and write
 * time, temporary files that go when their process ends, and opening that refuses what is not a
 * regular file. The temporary files are made in a child process, because their removal can be seen
 * only after it has exited. Calls on a named pipe go through a helper that tells whether they
 * returned, so an open that waits for a writer shows up as a failed check.
 */
#include "base/SystemHelpers.h"

#include "base/NBigString.h"
#include "base/NExceptionManager.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"

#include "ChildProcess.h"
#include "NamedPipe.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}
} // namespace

TEST(SystemHelpers, CopyFileKeepsPermissionAndLastWriteTime)
{
    TempFolder temp;
    const std::string source = temp / "a.bin";
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // three characters. The line ending and the zero also show any conversion made while copying.
    TempFolder::WriteBytes(source, std::string("x\r\n\0y", 5));
    ASSERT_EQ(chmod(source.c_str(), 0750), 0);
    // The second entry is the last write time; its half second shows whether fractions survive the
    // copy.
    const timespec times[2] = {{1330956429, 0}, {1330956429, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    std::filesystem::create_directory(temp / "into");

    NFilePath destination;
    ASSERT_TRUE(CopyFileIntoFolder(P(source), P(temp / "into"), destination));
    EXPECT_STREQ(destination.GetText(), (temp / "into/a.bin").c_str());
    EXPECT_EQ(TempFolder::ReadBytes(temp / "into/a.bin"), std::string("x\r\n\0y", 5));
    struct stat status;
    ASSERT_EQ(stat(destination.GetText(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0750u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1330956429);
    EXPECT_EQ(status.st_mtim.tv_nsec, 500000000);

    // Copying a file onto itself succeeds and must not empty it first.
    EXPECT_TRUE(CopyFileTo(P(source), P(source)));
    EXPECT_EQ(TempFolder::ReadBytes(source), std::string("x\r\n\0y", 5));

    // destination still holds the path of the first copy, so a failure has to clear it.
    EXPECT_FALSE(CopyFileIntoFolder(P(temp / "missing"), P(temp / "into"), destination));
    EXPECT_TRUE(destination.IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(temp / "into/missing"));
}

TEST(SystemHelpers, TemporaryFilesAreNewAndGoAtExit)
{
    const std::string text = RunInChild(
        []
        {
            NFilePath first;
            NFilePath second;
            const bool made = CreateTmpFile(NStr("prt"), NStr("xml"), first) &&
                              CreateTmpFile(NStr("prt"), NStr("xml"), second);
            return made ? std::string(first.GetText()) + "\n" + second.GetText() : std::string();
        });

    const std::size_t split = text.find('\n');
    // The child answers with an empty text when either file could not be made; stopping here keeps
    // split usable below.
    ASSERT_NE(split, std::string::npos);
    const std::filesystem::path first = text.substr(0, split);
    const std::filesystem::path second = text.substr(split + 1);
    EXPECT_NE(first, second);
    for (const std::filesystem::path& path : {first, second})
    {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(path.filename().string().substr(0, 3), "prt");
        EXPECT_EQ(path.extension(), ".xml");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(first.parent_path(), second.parent_path());
    // The private folder went with its files.
    EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
}

// Readers of the user's files (tables, scripts, settings, parameter sets) open them through
// these: a named pipe or a device is refused without waiting for a writer.
TEST(SystemHelpers, OpeningAnExistingFileNeverWaitsOnAPipe)
{
    TempFolder folder;
    NamedPipe pipe(folder / "pipe.xml");
    ASSERT_TRUE(pipe.Made());
    int error = 0;
    // Starts at a value other than -1, so the check shows that the refused call set it.
    int descriptor = 0;
    EXPECT_TRUE(pipe.Returns([&] { descriptor = OpenExistingFile(P(pipe.Path()), O_RDONLY, error); }));
    EXPECT_EQ(descriptor, -1);
    EXPECT_EQ(error, kNotRegularFile);
    NBigString text;
    // Starts as true, so only a read that ran and failed can pass the check.
    bool read = true;
    EXPECT_TRUE(pipe.Returns(
        [&]
        {
            const NExceptionManager quiet(false);
            read = NFile::ReadAll(P(pipe.Path()), text);
        }));
    EXPECT_FALSE(read);
    XMLTree tree;
    EXPECT_TRUE(pipe.Returns([&] { read = tree.ReadFile(P(pipe.Path()), NTagName(), false, false); }));
    EXPECT_FALSE(read);

    // A device, a folder; a regular file opens blocking as asked.
    EXPECT_EQ(OpenExistingFile(P("/dev/null"), O_RDONLY, error), -1);
    EXPECT_EQ(error, kNotRegularFile);
    EXPECT_EQ(OpenExistingFile(P(folder.Path()), O_RDONLY, error), -1);
    // A folder gives the system's own error, not the kNotRegularFile of pipes and devices.
    EXPECT_EQ(error, EISDIR);
    TempFolder::WriteBytes(folder / "a.txt", "text");
    descriptor = OpenExistingFile(P(folder / "a.txt"), O_RDONLY, error);
    ASSERT_GE(descriptor, 0);
    // O_NONBLOCK keeps an open from waiting on a pipe, but it must not stay set on the descriptor
    // the caller gets.
    EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    close(descriptor);
}
