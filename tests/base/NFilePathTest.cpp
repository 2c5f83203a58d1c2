/*
 * Checks how paths are cut, joined, compared and converted as text, and then what a path learns
 * from the file system. Most tests walk a table of named cases, so a failure says which one broke.
 * Comparison is byte-exact throughout: case and a final separator make a different path. The file
 * system tests work in a temporary folder with files, folders and links made for them.
 */
#include "base/NFilePath.h"

#include "base/NTime.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
NFilePath P(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

// Built with the stored length, so a zero byte inside the text would not cut the comparison short.
std::string S(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::string S(const NFilePath& p)
{
    return S(p.GetString());
}
} // namespace

struct PartsCase
{
    const char* name;
    const char* path;
    const char* folder;
    // The whole last part, "run.1.ims" for "/data/run.1.ims"; baseName and extension are its two
    // halves, "run.1" and "ims".
    const char* nameOf;
    const char* baseName;
    const char* extension;
    // Only the last part of the folder, so it is empty when the folder is the root or is missing.
    const char* folderName;
};

class NFilePathParts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(NFilePathParts, CutsFolderNameAndExtension)
{
    const PartsCase& c = GetParam();
    const NFilePath path = P(c.path);
    NFilePath folder;
    NString name;
    NString extension;
    // Split and the single getters below must agree on where the cuts fall.
    path.Split(folder, name, extension);
    EXPECT_EQ(S(folder), c.folder);
    EXPECT_EQ(S(name), c.baseName);
    EXPECT_EQ(S(extension), c.extension);

    NString text;
    path.GetNameOf(text);
    EXPECT_EQ(S(text), c.nameOf);
    EXPECT_STREQ(path.GetNamePointer(), c.nameOf);
    // The same string is used again on purpose: for "/run.ims" it still holds the name and must
    // come back empty.
    path.GetFolderName(text);
    EXPECT_EQ(S(text), c.folderName);
    path.GetExtension(text);
    EXPECT_EQ(S(text), c.extension);
}

// The last separator ends the folder, and only a dot after it starts an extension, so "/a.b/file"
// has none. The root keeps its separator: "/run.ims" lies in "/". Drive letters and backslashes
// have no meaning here and stay part of the name.
INSTANTIATE_TEST_SUITE_P(
    Paths, NFilePathParts,
    ::testing::Values(
        PartsCase{"Plain", "/data/run.1.ims", "/data", "run.1.ims", "run.1", "ims", "data"},
        PartsCase{"FinalSeparator", "/data/", "/data", "", "", "", "data"},
        PartsCase{"Root", "/", "/", "", "", "", ""},
        PartsCase{"InRoot", "/run.ims", "/", "run.ims", "run", "ims", ""},
        PartsCase{"NameOnly", "run.ims", "", "run.ims", "run", "ims", ""},
        PartsCase{"NoDotNoSeparator", "notes", "", "notes", "notes", "", ""},
        PartsCase{"LeadingDot", ".profile", "", ".profile", "", "profile", ""},
        PartsCase{"DotInFolderOnly", "/a.b/file", "/a.b", "file", "file", "", "a.b"},
        PartsCase{"TrailingDot", "/a/b.", "/a", "b.", "b", "", "a"},
        PartsCase{"Relative", "a/b", "a", "b", "b", "", "a"},
        PartsCase{"NetworkForm", "//server/share/x.txt", "//server/share", "x.txt", "x", "txt",
                  "share"},
        PartsCase{"NetworkServer", "//server", "/", "server", "server", "", ""},
        PartsCase{"DriveIsAName", "C:", "", "C:", "C:", "", ""},
        PartsCase{"BackslashIsAName", "/d/a\\b.txt", "/d", "a\\b.txt", "a\\b", "txt", "d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NFilePath, FolderNamePointerRunsToTheEnd)
{
    const NFilePath path = P("/home/u/data/run.ims");
    // The folder name is not ended by a zero byte, so the rest of the path follows it. Callers who
    // want "data" alone need GetFolderName.
    EXPECT_STREQ(path.GetFolderNamePointer(), "data/run.ims");
    EXPECT_STREQ(P("run.ims").GetFolderNamePointer(), "");
}

TEST(NFilePath, SetJoinsFolderAndName)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* file;
        const char* expected;
    };
    // A separator is added only where both parts have text and the folder does not already end in
    // one. A separator at the start of the name is not taken off, so "/a" and "/b" give "/a//b".
    const Case cases[] = {
        {"FolderWithSeparator", "/a/", "b", "/a/b"},
        {"FolderWithoutSeparator", "/a", "b", "/a/b"},
        {"EmptyFolder", "", "b", "b"},
        {"EmptyName", "/a", "", "/a"},
        {"Root", "/", "a", "/a"},
        {"NameWithSeparatorIsTakenAsItIs", "/a", "/b", "/a//b"},
        {"NameWithFolders", "/a", "b/c.txt", "/a/b/c.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S(NFilePath(P(c.folder), NStr(c.file))), c.expected);
    }
    NFilePath self = P("/a");
    self.Append(NStr("b"));
    // Both arguments are part of the object being changed, so Set has to read them before it
    // overwrites its text. "/a/b" joined to itself gives "/a/b//a/b".
    self.Set(self, self.GetString());
    EXPECT_EQ(S(self), "/a/b//a/b");
}

TEST(NFilePath, ChangesExtension)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* extension;
        bool add;
        const char* expected;
    };
    // Setting replaces what follows the last dot of the name, and a bare final dot counts as an
    // empty extension: "a." becomes "a.txt", not "a..txt". Adding keeps the old extension, and an
    // empty one adds no dot.
    const Case cases[] = {
        {"SetOnNone", "notes", "txt", false, "notes.txt"},
        {"SetEmptyRemoves", "notes.txt", "", false, "notes"},
        {"SetReplacesLastOnly", "/d/a.b.c", "x", false, "/d/a.b.x"},
        {"SetIgnoresDotInFolder", "/a.b/file", "txt", false, "/a.b/file.txt"},
        {"SetAfterTrailingDot", "a.", "txt", false, "a.txt"},
        {"AddAppends", "a.txt", "gz", true, "a.txt.gz"},
        {"AddEmptyAddsNothing", "a", "", true, "a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NFilePath path = P(c.path);
        if (c.add)
            path.AddExtension(NStr(c.extension));
        else
            path.SetExtension(NStr(c.extension));
        EXPECT_EQ(S(path), c.expected);
    }
}

TEST(NFilePath, IdentityIsByteExact)
{
    struct Case
    {
        const char* name;
        const char* a;
        const char* b;
        bool equal;
    };
    // "/a" and "/a/" may mean the same folder on disk, but as paths they differ.
    const Case cases[] = {
        {"Same", "/a/x.txt", "/a/x.txt", true},
        {"CaseDiffers", "/A/x.TXT", "/a/X.txt", false},
        {"FinalSeparator", "/a", "/a/", false},
        {"BothEmpty", "", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P(c.a).IsEqual(P(c.b)), c.equal);
    }
}

TEST(NFilePath, FolderTests)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* folder;
        bool inFolder;
        bool startsWith;
    };
    // IsInFolder asks for the direct folder, byte for byte: "/d/a.txt" lies in "/d" but not in
    // "/d/". StartsWith accepts deeper levels and the folder itself, but only at the end of a
    // whole part, so "/ab" does not start with "/a". An empty folder holds nothing.
    const Case cases[] = {
        {"DirectlyInside", "/d/a.txt", "/d", true, true},
        {"FolderWithSeparator", "/d/a.txt", "/d/", false, true},
        {"Deeper", "/d/e/a.txt", "/d", false, true},
        {"InRoot", "/a", "/", true, true},
        {"BelowRoot", "/d/a", "/", false, true},
        {"FolderItself", "/d", "/d", false, true},
        {"SiblingWithLongerName", "/ab/x", "/a", false, false},
        {"SiblingFile", "/ab", "/a", false, false},
        {"OtherCase", "/A/x", "/a", false, false},
        {"EmptyFolder", "/a", "", false, false},
        {"RelativeInside", "a/b", "a", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P(c.path).IsInFolder(P(c.folder)), c.inFolder);
        EXPECT_EQ(P(c.path).StartsWith(P(c.folder)), c.startsWith);
    }
}

TEST(NFilePath, StoredPathsTakeSlashes)
{
    struct Case
    {
        const char* name;
        const char* stored;
        const char* expected;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"Drive", "C:\\data\\run.1.ims", "C:/data/run.1.ims", "C:/data", "run.1.ims"},
        {"Network", "\\\\server\\share\\x.txt", "//server/share/x.txt", "//server/share", "x.txt"},
        {"DriveRoot", "C:\\", "C:/", "C:", ""},
        {"Mixed", "/home/u\\a.txt", "/home/u/a.txt", "/home/u", "a.txt"},
        {"Native", "/home/u/a.txt", "/home/u/a.txt", "/home/u", "a.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NFilePath path;
        // Unlike the constructor, which keeps a backslash as part of a name, SetStoredText turns
        // each one into a slash. "C:\" becomes "C:/", whose folder is "C:" and whose name is
        // empty.
        path.SetStoredText(NStr(c.stored));
        EXPECT_EQ(S(path), c.expected);
        NFilePath folder;
        path.GetFolder(folder);
        EXPECT_EQ(S(folder), c.folder);
        NString name;
        path.GetNameOf(name);
        EXPECT_EQ(S(name), c.file);
    }
}

TEST(NFilePath, ValidFileNames)
{
    // Stricter than the path functions, which accept a name such as "a\b.txt" and cut it without
    // complaint.
    for (const char* bad : {"a\\b", "a/b", "a:b", "a*", "a?", "\"a\"", "<a", "a>", "a|b"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(NFilePath::IsValidFileName(NStr(bad)));
    }
    // An empty name passes, since only forbidden characters are looked for; callers who need a
    // name must check for that themselves.
    EXPECT_TRUE(NFilePath::IsValidFileName(NStr("")));
    EXPECT_TRUE(NFilePath::IsValidFileName(NStr("run 1.ims")));
    NString text;
    NFilePath::GetInvalidFileNameText(text);
    // The text starts with a space, and that belongs to the expected result.
    EXPECT_EQ(S(text), " A filename cannot contain any of the following characters:\n"
                       "\\/:*?\"<>|");
}

TEST(NFilePath, AsksTheFileSystem)
{
    TempFolder temp;
    TempFolder::WriteBytes(temp / "file.txt", "x");
    std::filesystem::create_directory(temp / "folder");
    std::filesystem::create_symlink(temp / "folder", temp / "link");
    // Links are followed: a link to a folder counts as a folder, and one whose target is missing
    // does not exist.
    std::filesystem::create_symlink(temp / "missing", temp / "dangling");
    struct Case
    {
        const char* name;
        bool exists;
        bool isFolder;
    };
    const Case cases[] = {
        {"file.txt", true, false},  {"folder", true, true},    {"link", true, true},
        {"dangling", false, false}, {"missing", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NFilePath path(P(temp.Path().c_str()), NStr(c.name));
        EXPECT_EQ(path.Exists(), c.exists);
        EXPECT_EQ(path.IsFolder(), c.isFolder);
        EXPECT_EQ(path.ExistsAny(), c.exists || c.isFolder);
    }
}

TEST(NFilePath, FileTimes)
{
    TempFolder temp;
    const std::string file = temp / "a.txt";
    TempFolder::WriteBytes(file, "x");
    // 2012-03-05 14:07:09.1234567 UTC.
    const timespec times[2] = {{1330956429, 123456789}, {1330956429, 123456789}};
    // Sets the access time and the write time to the same moment, with more digits than a file
    // time can hold.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    NTime time;
    P(file.c_str()).GetLastWriteTime(time);
    // File times count steps of 100 ns from 1601, and the first number is the distance to 1970.
    // 1330956429.123456789 seconds give 13309564291234567 steps; the last two digits of the
    // nanoseconds are cut off.
    EXPECT_EQ(time.GetFileTime(), 116444736000000000ull + 13309564291234567ull);
    // Not every file system records creation: then the last write serves. Either way it is set.
    P(file.c_str()).GetCreationTime(time);
    EXPECT_NE(time, NTime::MakeNull());

    // A folder gives null just like a missing file, although the file system keeps times for it.
    for (const std::string& path : {temp / "missing", temp.Path()})
    {
        SCOPED_TRACE(path);
        NTime other;
        P(path.c_str()).GetLastWriteTime(other);
        EXPECT_EQ(other, NTime::MakeNull());
        P(path.c_str()).GetCreationTime(other);
        EXPECT_EQ(other, NTime::MakeNull());
    }
}
