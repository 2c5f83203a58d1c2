/*
 * Checks opening, reading, writing, saving, copying, renaming and deleting on real files in a
 * temporary folder. Text is written with CR LF and read back with LF, while binary reads and
 * copies keep every byte. A save writes a temporary and then puts it in the target's place, so the
 * tests list the folder afterwards to see that a failure keeps the old file and leaves nothing
 * beside it. Failures are brought about by a size limit, special system files and the replace
 * hook. They come back as false, or as NIOException while an NExceptionManager has reporting on.
 */
#include "base/NFile.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NIOFeedback.h"

#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t CurrentUmask()
{
    // The mask can be read only by setting it, so it is zero until the next call puts it back. A
    // file created in between by another thread would get wider permissions.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

/// Records the error boxes shown while it is installed.
class BoxRecorder : public NIOFeedback
{
public:
    // Install hands back the feedback that was there before, and the destructor puts it back.
    // Recorders that overlap must therefore end in the reverse order of their making.
    BoxRecorder() : m_previous(Install(this)) {}
    ~BoxRecorder() override { Install(m_previous); }

    void ShowError(const NBaseString& title, const NBaseString& text,
                   const NBaseString& detail) override
    {
        // One string for each box, such as "Save|Disk full|notes.txt", so that the number and
        // order of the boxes are checked together with their texts.
        boxes.push_back(S(title) + "|" + S(text) + "|" + S(detail));
    }
    void BeginProgress(const NBaseString&, const NBaseString&) override {}
    bool RefreshProgress() override { return false; }
    void SetProgressMessage(const NBaseString&) override {}
    void EndProgress() override {}

    std::vector<std::string> boxes;

private:
    NIOFeedback* m_previous;
};

/// /proc/self/mem opens but fails to read at offset 0: a real read error.
bool CanOpenUnreadableFile()
{
    // Only finds out whether the file opens. Tests that need a real read error are skipped on
    // systems where it does not.
    NFile file(P("/proc/self/mem"));
    return file.OpenExisting(NFile::kRead, false);
}

class NFileTest : public ::testing::Test
{
protected:
    TempFolder temp;
};
} // namespace

TEST_F(NFileTest, TextRoundTripCreatesFoldersAndWritesCrLf)
{
    const std::string path = temp / "new/sub/a.txt";
    // Neither "new" nor "sub" exists, so the save has to make both. The two empty strings are the
    // title and message of the error box; without a title none is shown.
    ASSERT_TRUE(NFile::WriteAll(P(path), NStr("a\nb"), NStr(), NStr()));

    EXPECT_EQ(TempFolder::ReadBytes(path), std::string("\x61\x0d\x0a\x62"));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    // A saved file must get the permissions of a normally created one, 0644 under a mask of 022,
    // whatever those of the temporary were.
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~CurrentUmask());
    // Nothing but the file: the temporary file went into it.
    EXPECT_EQ(Names(temp / "new/sub"), std::vector<std::string>{"a.txt"});

    NBigString text;
    ASSERT_TRUE(NFile::ReadAll(P(path), text));
    EXPECT_EQ(S(text), "a\nb");
}

TEST_F(NFileTest, TextWritesEveryLineEndAsCrLfAcrossItsBlocks)
{
    // Line ends and long runs around the 16 KiB blocks the writer fills.
    const std::size_t block = 16384;
    // The lengths put the CR LF pair around a block's end. With 16382 letters the pair just fills
    // the first block; with 16383 the CR is its last byte and the LF opens the next.
    std::vector<std::string> texts = {"",
                                      "\n",
                                      "\n\n",
                                      "a",
                                      "a\n",
                                      "\na",
                                      "\r\n",
                                      std::string(block - 2, 'x') + "\n" + "y",
                                      std::string(block - 1, 'x') + "\n\n",
                                      std::string(block, 'x') + "\n",
                                      std::string(3 * block + 5, 'z'),
                                      std::string(block + 7, '\n')};
    std::string mixed;
    // 7919 leaves 2 when divided by 13, so the test is true at every 13th position. 13 does not
    // divide the block size, so the line ends fall at a different place in each of the five
    // blocks.
    for (std::size_t i = 0; i < 5 * block; ++i)
        mixed += (i * 7919) % 13 == 0 ? '\n' : char('a' + i % 26);
    texts.push_back(mixed);
    for (std::size_t t = 0; t < texts.size(); ++t)
    {
        const std::string& text = texts[t];
        std::string expected;
        // Each LF gets a CR, even where one already stands before it: "\r\n" is written as
        // "\r\r\n".
        for (const char c : text)
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        const std::string path = temp / ("t" + std::to_string(t) + ".txt");
        ASSERT_TRUE(NFile::WriteAll(P(path), NStr(text.data(), int(text.size())), NStr(), NStr()));
        EXPECT_EQ(TempFolder::ReadBytes(path), expected) << "text " << t;
    }
}

TEST_F(NFileTest, ReadAllTranslatesText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // 4095 letters make the following CR byte 4096. A reader with blocks of that size meets the CR
    // last and must see the next byte before it can drop or keep it.
    const std::string block(4095, 'x');
    // Only a CR directly before an LF is dropped, and byte 0x1a ends the text even when more
    // follows. The literal is split after \x1a because the "c" would otherwise be read as another
    // hex digit.
    const Case cases[] = {
        {"CrLfBecomesLf", "a\r\nb\r\n", "a\nb\n"},
        {"LoneCrStays", "a\rb\r", "a\rb\r"},
        {"CrCrLf", "a\r\r\nb", "a\r\nb"},
        {"CtrlZEndsTheData",
         "a\r\nb\x1a"
         "c\r\n",
         "a\nb"},
        {"ZeroBytesAreKept",
         std::string("a\0b", 3) + std::string(5000, 'c') + std::string("\0d", 2),
         std::string("a\0b", 3) + std::string(5000, 'c') + std::string("\0d", 2)},
        {"CrLfAcrossBlocks", block + "\r\nz", block + "\nz"},
        {"CrBeforeOtherAcrossBlocks", block + "\rz", block + "\rz"},
        {"CrAtTheEnd", block + "\r", block + "\r"},
        {"Empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = temp / "in.txt";
        TempFolder::WriteBytes(path, c.bytes);
        NBigString text;
        ASSERT_TRUE(NFile::ReadAll(P(path), text));
        EXPECT_EQ(S(text), c.expected);
    }
}

TEST_F(NFileTest, ReadAllFailsOnMissingFileFolderAndReadError)
{
    NBigString text;
    ASSERT_TRUE(text.Append(NStr("stale")));
    EXPECT_FALSE(NFile::ReadAll(P(temp / "missing.txt"), text));
    // The old text must be gone after a failure too, so a caller cannot take it for the file's
    // content.
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_FALSE(NFile::ReadAll(P(temp.Path()), text));
    if (!CanOpenUnreadableFile())
        GTEST_SKIP() << "no unreadable file to try";
    EXPECT_FALSE(NFile::ReadAll(P("/proc/self/mem"), text));
    EXPECT_EQ(text.GetLength(), 0);
}

TEST_F(NFileTest, ReportingThrowsWithPathAndReason)
{
    const std::string path = temp / "missing.txt";
    // Stays in force to the end of the test, so Seek and Write on the unopened file below throw as
    // well instead of returning false.
    const NExceptionManager reporting(true);
    NBigString text;
    try
    {
        (void)NFile::ReadAll(P(path), text);
        FAIL() << "no exception";
    }
    catch (const NIOException& e)
    {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot open the file '" + path + "': No such file or directory");
    }
    NFile file(P(path));
    EXPECT_THROW((void)file.Seek(0, 0), NIOException);
    EXPECT_THROW((void)file.Write("x", 1), NIOException);
}

TEST_F(NFileTest, OpenReadWriteEdges)
{
    NFile empty(NFilePath::Empty());
    EXPECT_FALSE(empty.OpenExisting(NFile::kRead, false));
    EXPECT_EQ(empty.Tell(), -1);
    EXPECT_FALSE(empty.Seek(0, 0));
    EXPECT_FALSE(NFile(P(temp.Path())).OpenExisting(NFile::kRead, false));

    const std::string path = temp / "a.bin";
    TempFolder::WriteBytes(path, "abc");
    NFile file(P(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    // The file was opened for reading only, so the write has to fail.
    EXPECT_FALSE(file.Write("x", 1));
    // The origin comes first and the offset second: (2, 0) is the end of the file, and (0, 1) is
    // one byte after its start, from where two bytes are "bc".
    ASSERT_TRUE(file.Seek(2, 0));
    char buffer[4];
    int count = -1;
    // Reading at the end succeeds with a count of 0, while ReadExact fails there because it cannot
    // fill the buffer.
    EXPECT_TRUE(file.Read(buffer, 4, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(file.ReadExact(buffer, 1));
    ASSERT_TRUE(file.Seek(0, 1));
    EXPECT_TRUE(file.ReadExact(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Tell(), -1);
}

TEST_F(NFileTest, PositionedReadsStopAtTheEndAndKeepThePosition)
{
    const std::string path = temp / "short.bin";
    TempFolder::WriteBytes(path, "abcde");
    NFile file(P(path));
    char buffer[8];
    int count = -1;
    EXPECT_FALSE(file.ReadAt(0, buffer, 1, count)); // closed
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    // None of the offsets below is 1 and no read ends there, so a ReadAt that moved the position
    // would be caught.
    ASSERT_TRUE(file.Seek(0, 1));
    // Offset, size asked, bytes answered (-1: a failure).
    const struct
    {
        std::int64_t offset;
        int size;
        int count;
    } cases[] = {{0, 5, 5}, {3, 8, 2}, {4, 1, 1}, {5, 1, 0}, {9, 4, 0}, {2, 0, 0}, {-1, 1, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + ", size " + std::to_string(c.size));
        // Running into the end is no failure: eight bytes asked for at offset 3 give the two that
        // are left, and offset 9 gives none. Only the negative offset fails.
        EXPECT_EQ(file.ReadAt(c.offset, buffer, c.size, count), c.count >= 0);
        if (c.count >= 0)
        {
            EXPECT_EQ(count, c.count);
            // The offset is held at 5 because substr throws beyond the length; offset 9 then
            // compares two empty strings.
            EXPECT_EQ(std::string(buffer, std::size_t(count)),
                      std::string("abcde").substr(std::size_t(c.offset < 5 ? c.offset : 5),
                                                  std::size_t(c.count)));
        }
        // True only when all the bytes asked for were there, so asking for none succeeds.
        EXPECT_EQ(file.ReadExactAt(c.offset, buffer, c.size), c.count == c.size);
        EXPECT_EQ(file.Tell(), 1);
    }
    // Text mode has no byte-exact positions to read at.
    NFile text(P(path));
    ASSERT_TRUE(text.OpenExisting(NFile::kRead, true));
    EXPECT_FALSE(text.ReadAt(0, buffer, 1, count));
}

TEST_F(NFileTest, TextReadsKeepByteOffsets)
{
    const std::string path = temp / "a.txt";
    TempFolder::WriteBytes(path, "a\r\nb");
    NFile file(P(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, true));
    char buffer[4];
    int count = 0;
    // The CR ends the block of two bytes: the LF after it is taken with it.
    ASSERT_TRUE(file.Read(buffer, 2, count));
    EXPECT_EQ(std::string(buffer, std::size_t(count)), "a\n");
    // Tell counts bytes in the file, not characters handed out: "a\n" is two characters but took
    // three bytes.
    EXPECT_EQ(file.Tell(), 3);
    ASSERT_TRUE(file.Read(buffer, 4, count));
    EXPECT_EQ(std::string(buffer, std::size_t(count)), "b");
}

TEST_F(NFileTest, ShortWriteFails)
{
    const std::string path = temp / "big.bin";
    const std::string data(5000, 'x');
    // Both start with the opposite of the expected value, so a call that was not reached cannot
    // pass for a right answer.
    bool opened = false;
    bool written = true;
    {
        // Checks wait for the end of the limit: their output may go to a file too.
        const FileSizeLimit limit(1000);
        NFile file(P(path));
        opened = file.OpenWrite(false);
        written = file.Write(data.data(), int(data.size()));
    }
    EXPECT_TRUE(opened);
    EXPECT_FALSE(written);
    // The Linux device that answers each write with "no space left". Where it cannot be opened,
    // this part is passed over.
    NFile full(P("/dev/full"));
    if (full.OpenWrite(false))
    {
        EXPECT_FALSE(full.Write("x", 1));
    }
}

TEST_F(NFileTest, FailedSaveKeepsTheOldFile)
{
    const std::string path = temp / "doc.xml";
    TempFolder::WriteBytes(path, "old");
    const std::string text(5000, 'n');
    bool saved = true;
    {
        // The disk fills up half way.
        const FileSizeLimit limit(1000);
        // 5000 characters do not fit under the limit of 1000, so writing the temporary breaks off
        // before the target is touched.
        saved = NFile::WriteAll(P(path), NStr(text.c_str()), NStr(), NStr());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(TempFolder::ReadBytes(path), "old");
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"doc.xml"});
}

TEST_F(NFileTest, InterruptedSaveKeepsTheOldFile)
{
    const std::string path = temp / "doc.xml";
    TempFolder::WriteBytes(path, "old");
    // Static because the hook is a plain function pointer: a lambda that captured locals could not
    // be converted to one.
    static std::string seenTemporary;
    static std::string seenOriginal;
    NFile::SetReplaceHook(
        [](const NFilePath& temporary, const NFilePath& target)
        {
            seenTemporary = TempFolder::ReadBytes(temporary.GetText());
            seenOriginal = TempFolder::ReadBytes(target.GetText());
            // Refuses the replacement at the last moment, when the new content is complete and the
            // old file is still in place.
            return false;
        });
    const bool saved = NFile::WriteAll(P(path), NStr("new\n"), NStr(), NStr());
    // Taken out before the checks, since it would otherwise stop the saves of later tests.
    NFile::SetReplaceHook(nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(seenTemporary, "new\r\n");
    EXPECT_EQ(seenOriginal, "old");
    EXPECT_EQ(TempFolder::ReadBytes(path), "old");
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string>{"doc.xml"});
}

TEST_F(NFileTest, SaveReplacesKeepingPermissionAndLinks)
{
    const std::string path = temp / "doc.xml";
    TempFolder::WriteBytes(path, "old old old");
    // 0640 differs from what a new file gets under the usual mask of 022, so keeping it cannot be
    // mistaken for the default.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    std::filesystem::create_symlink(path, temp / "link.xml");

    // The save goes through the link. Renaming the temporary onto the link itself would turn it
    // into a plain file and leave "doc.xml" with its old text.
    ASSERT_TRUE(NFile::WriteAll(P(temp / "link.xml"), NStr("new"), NStr(), NStr()));
    EXPECT_TRUE(std::filesystem::is_symlink(temp / "link.xml"));
    EXPECT_EQ(TempFolder::ReadBytes(path), "new");
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(NFileTest, FailedSaveShowsItsBox)
{
    struct Case
    {
        const char* name;
        const char* title;
        const char* message;
        std::vector<std::string> boxes;
    };
    // A bare name has no folder to create.
    const Case cases[] = {
        {"GeneralText",
         "Save",
         "",
         {"Save|An error has occured when writing the file\nnotes.txt|notes.txt"}},
        {"OwnMessage", "Save", "Disk full", {"Save|Disk full|notes.txt"}},
        {"NoTitleNoBox", "", "Disk full", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxRecorder recorder;
        EXPECT_FALSE(NFile::WriteAll(P("notes.txt"), NStr("x"), NStr(c.title), NStr(c.message)));
        // An empty message brings the general text with the path on its second line. An empty
        // title suppresses the box, even when there is a message.
        EXPECT_EQ(recorder.boxes, c.boxes);
    }
    // A file where a folder should be.
    TempFolder::WriteBytes(temp / "plain", "x");
    // "plain" is a file, so no folder can be made under that name and the save fails.
    EXPECT_FALSE(NFile::WriteAll(P(temp / "plain/a.txt"), NStr("x"), NStr(), NStr()));
}

TEST_F(NFileTest, CopyIsByteExact)
{
    // The length is given because the text holds a zero byte. CR LF and 0x1a are the bytes that
    // reading as text would change or stop at.
    const std::string bytes = std::string("a\r\nb\x1a\0c", 7) + std::string(40000, 'z');
    TempFolder::WriteBytes(temp / "src.bin", bytes);
    TempFolder::WriteBytes(temp / "dst.bin", "older and longer than nothing");
    NFile file(P(temp / "src.bin"));
    ASSERT_TRUE(file.Copy(P(temp / "dst.bin")));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "dst.bin"), bytes);
}

TEST_F(NFileTest, CopyOntoItselfKeepsTheData)
{
    TempFolder::WriteBytes(temp / "a.txt", "data");
    // A hard link is the same file under an unrelated name, so comparing paths does not reveal it.
    // Emptying the destination before reading would destroy the source.
    std::filesystem::create_hard_link(temp / "a.txt", temp / "hard.txt");
    for (const std::string& target : {temp / "a.txt", temp / "hard.txt", temp / "./a.txt"})
    {
        SCOPED_TRACE(target);
        NFile file(P(temp / "a.txt"));
        EXPECT_TRUE(file.Copy(P(target)));
        EXPECT_EQ(TempFolder::ReadBytes(temp / "a.txt"), "data");
    }
    // Another case is another file here.
    NFile file(P(temp / "a.txt"));
    EXPECT_TRUE(file.Copy(P(temp / "A.txt")));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "A.txt"), "data");
}

TEST_F(NFileTest, FailedCopyLeavesNoDestination)
{
    NFile missing(P(temp / "missing"));
    EXPECT_FALSE(missing.Copy(P(temp / "dst")));
    EXPECT_FALSE(std::filesystem::exists(temp / "dst"));
    if (!CanOpenUnreadableFile())
        GTEST_SKIP() << "no unreadable file to try";
    NFile unreadable(P("/proc/self/mem"));
    // This source opens and then fails to read, so a destination begun by then has to be removed
    // again.
    EXPECT_FALSE(unreadable.Copy(P(temp / "dst")));
    EXPECT_FALSE(std::filesystem::exists(temp / "dst"));
}

TEST_F(NFileTest, Rename)
{
    struct Case
    {
        const char* name;
        const char* newName;
        bool keepExtension;
        bool expected;
        const char* path;              // afterwards
        std::vector<std::string> disk; // afterwards
    };
    const Case cases[] = {
        {"CaseOnly", "A", true, true, "A.txt", {"A.txt", "b.txt"}},
        {"OntoOther", "b", true, false, "a.txt", {"a.txt", "b.txt"}},
        {"NewExtension", "c.dat", false, true, "c.dat", {"b.txt", "c.dat"}},
        {"SameName", "a", true, true, "a.txt", {"a.txt", "b.txt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder of its own for each case, because the renames change what the next case would
        // find.
        TempFolder folder;
        TempFolder::WriteBytes(folder / "a.txt", "a");
        TempFolder::WriteBytes(folder / "b.txt", "b");
        NFile file(P(folder / "a.txt"));
        // With keepExtension the old extension is added, so "A" becomes "A.txt"; without it
        // "c.dat" is taken as it is. A name that belongs to another file is refused, and the disk
        // and the path stay as they were.
        EXPECT_EQ(file.Rename(NStr(c.newName), c.keepExtension), c.expected);
        EXPECT_STREQ(file.GetPath().GetText(), (folder / c.path).c_str());
        EXPECT_EQ(Names(folder.Path()), c.disk);
    }
    // A failed move leaves the path alone.
    NFile gone(P(temp / "gone.txt"));
    EXPECT_FALSE(gone.Rename(NStr("Gone"), true));
    EXPECT_STREQ(gone.GetPath().GetText(), (temp / "gone.txt").c_str());
}

TEST_F(NFileTest, DeleteAndSize)
{
    TempFolder::WriteBytes(temp / "a.txt", "abcd");
    std::filesystem::create_symlink(temp / "missing", temp / "dangling");
    EXPECT_EQ(NFile::GetSize(P(temp / "a.txt")), 4);
    EXPECT_EQ(NFile::GetSize(P(temp / "missing")), -1);

    // A file that is already missing counts as deleted. A dangling link is removed itself, which
    // the empty folder at the end confirms, and a folder is refused.
    EXPECT_TRUE(NFile::Delete(P(temp / "missing")));
    EXPECT_TRUE(NFile::Delete(P(temp / "a.txt")));
    EXPECT_TRUE(NFile::Delete(P(temp / "dangling")));
    EXPECT_FALSE(NFile::Delete(P(temp.Path())));
    EXPECT_TRUE(Names(temp.Path()).empty());
}
