/*
 * Exercises NFolder against real folders on disk: creating, renaming, listing, deleting, copying,
 * searching and collecting new files. Most tests build the same small tree with MakeTree, whose
 * two directory links, one leading outside and one back up to the root, show at once if an
 * operation follows links. Helper functions turn NFolder's results into plain vectors, and Tree
 * reads the disk independently of NFolder for comparison. The search callbacks record the paths
 * they are offered, so the order of a search is checked as well as its result. Failures are
 * reported as false, except in the last test, where an NExceptionManager turns them into
 * exceptions.
 */
#include "base/NFolder.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFilePathArray.h"
#include "base/NIOFeedback.h"
#include "base/NStringArray.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
NFolder F(const std::string& text)
{
    NFolder folder;
    folder.Set(NFilePath::Empty(), NStr(text.c_str()));
    return folder;
}

NFilePath P(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::vector<std::string> Texts(const NStringArray& a)
{
    std::vector<std::string> texts;
    for (const NString* s : a)
        texts.emplace_back(s->GetText());
    return texts;
}

/// Paths relative to root, in order.
std::vector<std::string> Relative(const NFilePathArray& a, const std::string& root)
{
    std::vector<std::string> texts;
    for (const NFilePath* p : a)
        texts.emplace_back(std::string(p->GetText()).substr(root.size() + 1));
    return texts;
}

/// Every entry below root (links not followed), relative and sorted; links marked with "@".
std::vector<std::string> Tree(const std::string& root)
{
    std::vector<std::string> entries;
    // The iterator does not enter directory links by default. Following them would loop here,
    // because sub/up leads back to the root.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        entries.push_back(it->path().lexically_relative(root).string() +
                          (it->is_symlink() ? "@" : ""));
    // Directory iteration has no defined order, so two equal trees compare equal only after
    // sorting.
    std::sort(entries.begin(), entries.end());
    return entries;
}

/// A progress display that records its calls and answers Esc at chosen refreshes.
class ProgressRecorder : public NIOFeedback
{
public:
    explicit ProgressRecorder(std::vector<int> escAt = {})
        : m_escAt(std::move(escAt)), m_previous(Install(this))
    {
    }
    ~ProgressRecorder() override { Install(m_previous); }

    void ShowError(const NBaseString&, const NBaseString&, const NBaseString&) override {}
    void BeginProgress(const NBaseString& title, const NBaseString& message) override
    {
        calls.push_back(std::string("begin ") + title.GetText() + " " + message.GetText());
    }
    bool RefreshProgress() override
    {
        // Counting starts at 1, so an entry of 2 in m_escAt answers Esc at the second refresh.
        ++m_refreshes;
        return std::find(m_escAt.begin(), m_escAt.end(), m_refreshes) != m_escAt.end();
    }
    void SetProgressMessage(const NBaseString& message) override
    {
        calls.push_back(std::string("at ") + message.GetText());
    }
    void EndProgress() override { calls.push_back("end"); }

    std::vector<std::string> calls;

private:
    std::vector<int> m_escAt;
    int m_refreshes = 0;
    NIOFeedback* m_previous;
};

/// Accepts every path and records the ones it was asked about.
int AcceptAll(const NFilePath& path, void* data)
{
    // The untyped data pointer must be the address of a vector of strings, because the cast cannot
    // check it.
    static_cast<std::vector<std::string>*>(data)->push_back(path.GetText());
    return 1;
}

// Returning 0 makes the search go on, so the recorded paths show everything it would offer and in
// which order.
int RejectAll(const NFilePath& path, void* data)
{
    static_cast<std::vector<std::string>*>(data)->push_back(path.GetText());
    return 0;
}

class NFolderTest : public ::testing::Test
{
protected:
    /// root: a.ims b.ims c.TXT link-to-outside@ sub/ (d.ims deep/ (e.ims) up@ -> root)
    /// outside: keep.txt
    void MakeTree()
    {
        TempFolder::WriteBytes(temp / "root/a.ims", "a");
        TempFolder::WriteBytes(temp / "root/b.ims", "b");
        TempFolder::WriteBytes(temp / "root/c.TXT", "c");
        TempFolder::WriteBytes(temp / "root/sub/d.ims", "d");
        TempFolder::WriteBytes(temp / "root/sub/deep/e.ims", "e");
        TempFolder::WriteBytes(temp / "outside/keep.txt", "keep");
        // The links come after the files because the folders that hold them are created by the
        // writes above.
        fs::create_directory_symlink(temp / "outside", temp / "root/link-to-outside");
        fs::create_directory_symlink(temp / "root", temp / "root/sub/up");
    }

    // The test framework builds a new fixture object for each test, so every test starts with its
    // own temporary folder.
    TempFolder temp;
};
} // namespace

TEST_F(NFolderTest, CreateMakesMissingParents)
{
    fs::create_directory(temp / "a");
    EXPECT_TRUE(F(temp / "a/b/c").Create());
    EXPECT_TRUE(fs::is_directory(temp / "a/b/c"));
    // A folder that already exists counts as success, and so does the root folder below.
    EXPECT_TRUE(F(temp / "a/b/c").Create());
    EXPECT_TRUE(F("/").Create());
    EXPECT_FALSE(F("").Create());
    // A relative chain ends in the empty path.
    const std::string relative = "spx-relative-" + std::to_string(getpid()) + "/b";
    EXPECT_FALSE(F(relative).Create());
    EXPECT_FALSE(fs::exists(relative));
    // A file in the way.
    TempFolder::WriteBytes(temp / "file", "x");
    EXPECT_FALSE(F(temp / "file/sub").Create());
}

TEST_F(NFolderTest, RenameChangesTheFolderOnDisk)
{
    fs::create_directory(temp / "Data");
    fs::create_directory(temp / "other");
    NFolder folder = F(temp / "Data");
    // Another case is another name here: the folder really moves.
    EXPECT_TRUE(folder.Rename(NStr("data")));
    EXPECT_STREQ(folder.GetText(), (temp / "data").c_str());
    EXPECT_TRUE(fs::is_directory(temp / "data"));
    EXPECT_FALSE(fs::exists(temp / "Data"));

    // A plain POSIX rename may replace an empty folder such as "other", so this expects Rename to
    // refuse a name already taken. The object then keeps its old path.
    EXPECT_FALSE(folder.Rename(NStr("other")));
    EXPECT_STREQ(folder.GetText(), (temp / "data").c_str());
    // Renaming to the present name succeeds, although that name exists on disk.
    EXPECT_TRUE(folder.Rename(NStr("data")));
}

TEST_F(NFolderTest, ListGivesSortedNamesWithoutDotsAndNeverLinksAsFolders)
{
    MakeTree();
    NStringArray folders;
    NStringArray files;
    EXPECT_TRUE(F(temp / "root").List(NStr(""), &folders, &files));
    // The link to a folder is listed among the files. Code that descends into the listed folders
    // therefore cannot leave the tree or run in circles through a link.
    EXPECT_EQ(Texts(folders), std::vector<std::string>{"sub"});
    EXPECT_EQ(Texts(files),
              (std::vector<std::string>{"a.ims", "b.ims", "c.TXT", "link-to-outside"}));

    // The extension filter respects case, so ".txt" does not find c.TXT. The empty result also
    // shows that the four names from the previous call were cleared.
    EXPECT_TRUE(F(temp / "root").List(NStr(".txt"), nullptr, &files));
    EXPECT_TRUE(files.GetCount() == 0);
    EXPECT_TRUE(F(temp / "root").List(NStr(".ims"), nullptr, &files));
    EXPECT_EQ(Texts(files), (std::vector<std::string>{"a.ims", "b.ims"}));

    // The added name proves that listing a missing folder empties both arrays. Such a folder gives
    // true and no entries, so the return value does not tell whether it exists.
    ASSERT_TRUE(folders.Add(NStr("stale")));
    EXPECT_TRUE(F(temp / "missing").List(NStr(""), &folders, &files));
    EXPECT_EQ(folders.GetCount() + files.GetCount(), 0);
}

TEST_F(NFolderTest, DeleteLeavesWhatLinksPointTo)
{
    MakeTree();
    // Without the flag a folder that has contents is refused, and its files stay in place.
    EXPECT_FALSE(F(temp / "root").Delete(false));
    EXPECT_TRUE(fs::exists(temp / "root/a.ims"));

    EXPECT_TRUE(F(temp / "root").Delete(true));
    EXPECT_FALSE(fs::exists(temp / "root"));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "outside/keep.txt"), "keep");
    // Deleting a folder that is already gone counts as success.
    EXPECT_TRUE(F(temp / "root").Delete(true));
}

TEST_F(NFolderTest, DeletingALinkedFolderDeletesTheLink)
{
    TempFolder::WriteBytes(temp / "outside/keep.txt", "keep");
    fs::create_directory_symlink(temp / "outside", temp / "link");
    EXPECT_TRUE(F(temp / "link").Delete(true));
    EXPECT_FALSE(fs::is_symlink(temp / "link"));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "outside/keep.txt"), "keep");
}

TEST_F(NFolderTest, DeletingTheCurrentFolderMovesToItsParent)
{
    fs::create_directories(temp / "cwd");
    const fs::path saved = fs::current_path();
    fs::current_path(temp / "cwd");
    const bool deleted = F(temp / "cwd").Delete(true);
    const fs::path now = fs::current_path();
    // The old working folder is restored before the checks, so that a failed check cannot leave
    // later tests in a folder about to disappear.
    fs::current_path(saved);
    EXPECT_TRUE(deleted);
    // The system reports the working folder with links resolved, so this comparison holds only if
    // the temporary path itself contains no links.
    EXPECT_EQ(now, fs::path(temp.Path()));
}

TEST_F(NFolderTest, CopyToCopiesTheTreeAndLinksAsLinks)
{
    MakeTree();
    fs::create_directory(temp / "dest");
    NFilePathArray sources;
    NFilePathArray destinations;
    NFolder root = F(temp / "root");
    EXPECT_TRUE(root.CopyTo(P(temp / "dest"), true, &sources, &destinations));

    EXPECT_EQ(Tree(temp / "dest/root"), Tree(temp / "root"));
    // The copied link keeps its original target: it points to the source root, not to the new
    // copy.
    EXPECT_EQ(fs::read_symlink(temp / "dest/root/sub/up"), fs::path(temp / "root"));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "dest/root/sub/deep/e.ims"), "e");
    // Only this folder's own files are listed, last listed first.
    EXPECT_EQ(Relative(sources, temp.Path()),
              (std::vector<std::string>{"root/link-to-outside", "root/c.TXT", "root/b.ims",
                                        "root/a.ims"}));
    EXPECT_EQ(Relative(destinations, temp.Path()),
              (std::vector<std::string>{"dest/root/link-to-outside", "dest/root/c.TXT",
                                        "dest/root/b.ims", "dest/root/a.ims"}));
}

TEST_F(NFolderTest, CopyIntoItselfFailsInsteadOfRunningOn)
{
    MakeTree();
    NFolder root = F(temp / "root");
    // Naming the folder itself as the destination succeeds, whereas a destination below it must
    // fail. Copying into sub would keep adding entries to the tree being read.
    EXPECT_TRUE(root.CopyTo(P(temp / "root"), true, nullptr, nullptr));
    EXPECT_FALSE(root.CopyTo(P(temp / "root/sub"), true, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(temp / "root/sub/root"));
}

TEST_F(NFolderTest, FindFileSearchesOwnFilesFirstLastListedFirst)
{
    MakeTree();
    struct Case
    {
        const char* name;
        const char* extension;
        NFileFoundPredicate predicate;
        bool found;
        const char* foundPath;
        std::vector<std::string> asked;
    };
    // FindFile takes the extension without a dot, unlike List above. In the last case every path
    // is refused, so the search runs through root's own files from last to first, then sub, then
    // deep. Entering sub/up would offer root/b.ims a second time.
    const Case cases[] = {
        {"LastOwnFile", "ims", AcceptAll, true, "root/b.ims", {"root/b.ims"}},
        {"AnyExtension", "", AcceptAll, true, "root/link-to-outside", {"root/link-to-outside"}},
        {"ExtensionWithCase", "TXT", AcceptAll, true, "root/c.TXT", {"root/c.TXT"}},
        {"DepthFirstNoLinks",
         "ims",
         RejectAll,
         false,
         "",
         {"root/b.ims", "root/a.ims", "root/sub/d.ims", "root/sub/deep/e.ims"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        NFilePath found;
        EXPECT_EQ(F(temp / "root").FindFile(NStr(c.extension), c.predicate, &asked, &found),
                  c.found);
        // Without a hit the output path stays empty.
        EXPECT_STREQ(found.GetText(), c.found ? (temp / c.foundPath).c_str() : "");
        std::vector<std::string> expected;
        for (const std::string& path : c.asked)
            expected.push_back(temp / path);
        EXPECT_EQ(asked, expected);
    }
}

TEST_F(NFolderTest, FindFileShowsProgressAndEscSkipsTheFolderEntered)
{
    MakeTree();
    std::vector<std::string> asked;
    {
        // Refreshes: 1 root, 2 sub, 3 deep. Esc at sub skips sub and what is below it.
        ProgressRecorder progress({2});
        EXPECT_FALSE(F(temp / "root").FindFile(NStr("ims"), RejectAll, &asked, nullptr));
        // The progress message shows the last two parts of the folder path: a temporary folder
        // "/tmp/x1" gives "at x1/root". No message for sub is expected, so Esc has to be asked for
        // before the message is set.
        const std::string root = temp.Path().substr(temp.Path().rfind('/') + 1);
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin Search Searching...",
                                                            "at " + root + "/root", "end"}));
    }
    EXPECT_EQ(asked, (std::vector<std::string>{temp / "root/b.ims", temp / "root/a.ims"}));
}

TEST_F(NFolderTest, CollectNewWalksTheTreeWithoutFollowingLinks)
{
    MakeTree();
    NFilePathArray knownFiles;
    ASSERT_TRUE(knownFiles.Add(P(temp / "root/a.ims")));
    // Known files are compared with case, so "root/SUB/d.ims" does not hide root/sub/d.ims, which
    // is still reported as new.
    ASSERT_TRUE(knownFiles.Add(P(temp / "root/SUB/d.ims")));
    NFilePathArray knownFolders;
    // A known folder is left out of the new folders but still searched, which is how sub/d.ims and
    // sub/deep turn up.
    ASSERT_TRUE(knownFolders.Add(P(temp / "root/sub")));
    NStringArray extensions;
    // Extensions are given without a dot and ignore case here: "IMS" finds b.ims and "txt" finds
    // c.TXT.
    ASSERT_TRUE(extensions.Add(NStr("IMS")));
    ASSERT_TRUE(extensions.Add(NStr("txt")));

    NFilePathArray newFiles;
    NFilePathArray newFolders;
    F(temp / "root").CollectNew(knownFiles, knownFolders, extensions, newFiles, newFolders);
    EXPECT_EQ(Relative(newFiles, temp.Path()),
              (std::vector<std::string>{"root/b.ims", "root/c.TXT", "root/sub/d.ims",
                                        "root/sub/deep/e.ims"}));
    EXPECT_EQ(Relative(newFolders, temp.Path()), std::vector<std::string>{"root/sub/deep"});
}

TEST_F(NFolderTest, ReportingThrowsWithThePath)
{
    fs::create_directory(temp / "a");
    TempFolder::WriteBytes(temp / "b/x", "x");
    TempFolder::WriteBytes(temp / "file", "x");
    // Throwing applies while this object lives, so the same failures that gave false in the tests
    // above now raise NIOException.
    const NExceptionManager reporting(true);
    NFolder folder = F(temp / "a");
    try
    {
        (void)folder.Rename(NStr("b"));
        FAIL() << "no exception";
    }
    catch (const NIOException& e)
    {
        // The message names the destination path, not the folder being renamed, followed by the
        // system's error text.
        EXPECT_EQ(std::string(e.what()),
                  "Cannot rename the folder '" + (temp / "b") + "': File exists");
    }
    // The parent is a regular file, so the folder cannot be created.
    EXPECT_THROW((void)F(temp / "file/sub").CreateOne(), NIOException);
    EXPECT_THROW((void)F(temp / "b").Delete(false), NIOException);
}
