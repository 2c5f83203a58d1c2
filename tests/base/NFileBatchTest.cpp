/*
 * Checks that a batch holds file writes back until Commit, then replaces the targets in staging
 * order and tells each file's callback whether it was replaced. The fixture writes three old files
 * and installs a replace hook in NFile, which records each target and can spoil the replacement of
 * "b". Tests stage texts or XML documents, commit or drop the batch, and compare the callbacks and
 * the folder's listing with what they expect. The hook has no context argument, so its records are
 * static and the fixture resets them for each test.
 */
#include "base/NFileBatch.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "base/XMLTree.h"

#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/// Every entry below folder, files with their bytes, sorted by path.
std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        // Contents and names are compared in one go: the file "sub/b" gives "sub/b=old sub/b", and
        // a folder gives "sub/", so even an empty folder shows up.
        out.push_back(entry.is_regular_file() ? name + "=" + TempFolder::ReadBytes(entry.path())
                                              : name + "/");
    }
    // The directory iterator promises no order, so two listings can be compared only once they are
    // sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// File names of the targets in the order the hook saw them. They outlive a single test, so the
// fixture has to clear them.
std::vector<std::string>& Replacing()
{
    static std::vector<std::string> targets;
    return targets;
}

/// What the batch does to the file named "b" just before replacing it.
void (*s_beforeB)(const std::string& target) = nullptr;

bool RecordReplace(const NFilePath& temporary, const NFilePath& target)
{
    // The new content is complete when the old file is replaced.
    const std::string content = TempFolder::ReadBytes(temporary.GetText());
    // Texts staged under this hook must end in a line end and documents in "</r>", or this check
    // fails although the batch did its work.
    EXPECT_TRUE(content.ends_with("\r\n") || content.ends_with("</r>")) << content;
    const std::string path = target.GetText();
    // Only the last part is kept, so "sub/b" is recorded as "b" and "new/c" as "c".
    Replacing().push_back(std::filesystem::path(path).filename().string());
    if (s_beforeB != nullptr && path.ends_with("/b"))
        s_beforeB(path);
    // True lets the replacement go ahead; a hook that returns false stops it, as the interrupted
    // replacement below does.
    return true;
}

class NFileBatchTest : public ::testing::Test
{
protected:
    NFileBatchTest()
    {
        // The content carries the whole relative name, so "sub/b" starts as "old sub/b" and a
        // mix-up between files would be seen.
        for (const char* name : {"a", "sub/b", "c"})
            TempFolder::WriteBytes(temp / name, std::string("old ") + name);
        Replacing().clear();
        s_beforeB = nullptr;
        NFile::SetReplaceHook(&RecordReplace);
    }
    ~NFileBatchTest() override
    {
        // The hook belongs to NFile as a whole, not to this fixture, so it would stay active in
        // later tests if it were not taken out here.
        NFile::SetReplaceHook(nullptr);
        s_beforeB = nullptr;
    }

    /// Stages "a", "sub/b" and "c" in that order; each done is recorded.
    void StageAll()
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. The line end
        // added to each text is what RecordReplace looks for.
        for (const char* name : {"a", "sub/b", "c"})
            ASSERT_TRUE(
                batch.Stage(P(temp / name), NStr((std::string("new ") + name + "\n").c_str()),
                            [this, name](bool replaced)
                            { told.push_back(std::string(name) + (replaced ? "+" : "-")); }));
    }

    // Declared before the batch and so destroyed after it: the folder still exists when the
    // batch's destructor removes the temporaries left in it.
    TempFolder temp;
    NFileBatch batch;
    std::vector<std::string> told;
};
} // namespace

TEST_F(NFileBatchTest, ReplacesInStagingOrderOnlyAtCommit)
{
    StageAll();
    // Staged, nothing is replaced yet.
    EXPECT_EQ(TempFolder::ReadBytes(temp / "a"), "old a");
    EXPECT_TRUE(told.empty());

    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(Replacing(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(told, (std::vector<std::string>{"a+", "sub/b+", "c+"}));
    // Written in text mode, as NFile::WriteAll writes; no temporary is left.
    EXPECT_EQ(Listing(temp.Path()), (std::vector<std::string>{"a=new a\r\n", "c=new c\r\n", "sub/",
                                                              "sub/b=new sub/b\r\n"}));
    // Commit also empties the batch, so nothing stays staged for a second one.
    EXPECT_EQ(batch.GetCount(), 0);
}

TEST_F(NFileBatchTest, DestroyedBeforeCommitLeavesEveryFile)
{
    const std::vector<std::string> before = Listing(temp.Path());
    {
        NFileBatch abandoned;
        // The callbacks must not run at all when the batch is dropped, not even with false, so
        // each of them fails the test.
        for (const char* name : {"a", "sub/b", "new/d"})
            ASSERT_TRUE(abandoned.Stage(P(temp / name), NStr("new\n"), [](bool) { FAIL(); }));
    }
    std::vector<std::string> after = Listing(temp.Path());
    // Only the missing folder of "new/d" was made.
    std::erase(after, "new/");
    EXPECT_EQ(after, before);
}

TEST_F(NFileBatchTest, FileThatCannotBeWrittenIsNotStaged)
{
    const std::vector<std::string> before = Listing(temp.Path());
    {
        // The text has 22 characters, so under a limit of 4 the write fails within Stage and the
        // batch never takes the file. The block lifts the limit before the next checks.
        const FileSizeLimit limit(4);
        EXPECT_FALSE(
            batch.Stage(P(temp / "a"), NStr("longer than the limit\n"), [](bool) { FAIL(); }));
    }
    // Stage refuses a folder at once, unlike StageDocument, which accepts one and tells the
    // failure at Commit.
    EXPECT_FALSE(batch.Stage(P(temp / "sub"), NStr("x\n"), [](bool) { FAIL(); })); // a folder
    EXPECT_EQ(batch.GetCount(), 0);
    // Committing an empty batch counts as success and changes nothing.
    EXPECT_TRUE(batch.Commit());
    EXPECT_EQ(Listing(temp.Path()), before);
}

struct RenameFailure
{
    const char* name;
    // Runs inside the hook, after staging and just before the replacement, so the batch has
    // already accepted the target when it is spoiled.
    void (*beforeB)(const std::string& target);
};

// The parameter comes through WithParamInterface because the fixture already derives from Test;
// TestWithParam would add a second Test base.
class NFileBatchRenameFailure : public NFileBatchTest,
                                public ::testing::WithParamInterface<RenameFailure>
{
};

TEST_P(NFileBatchRenameFailure, TheOtherFilesAreStillReplaced)
{
    StageAll();
    s_beforeB = GetParam().beforeB;
    EXPECT_FALSE(batch.Commit());

    // The files before and after it are replaced; each is told in staging order.
    EXPECT_EQ(told, (std::vector<std::string>{"a+", "sub/b-", "c+"}));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "a"), "new a\r\n");
    EXPECT_EQ(TempFolder::ReadBytes(temp / "c"), "new c\r\n");
    // No temporary is left beside b.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp / "sub"))
        names.push_back(entry.path().filename().string());
    // Only the name is compared, since "b" is a folder after the first case and a file after the
    // second.
    EXPECT_EQ(names, std::vector<std::string>{"b"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NFileBatchRenameFailure,
    ::testing::Values(RenameFailure{"FileReplacedByAFolder",
                                    [](const std::string& target)
                                    {
                                        // A file cannot be renamed onto a folder, so the
                                        // replacement fails while the temporary is still there to
                                        // be cleaned up.
                                        std::filesystem::remove(target);
                                        std::filesystem::create_directories(target + "/inside");
                                    }},
                      RenameFailure{"FolderRemoved",
                                    [](const std::string& target)
                                    {
                                        // The temporary goes with its folder.
                                        const auto folder =
                                            std::filesystem::path(target).parent_path();
                                        // Here the source of the rename is gone as well. Writing
                                        // the target again brings the folder back, so that the
                                        // test can list it afterwards.
                                        std::filesystem::remove_all(folder);
                                        TempFolder::WriteBytes(target, "old b");
                                    }}),
    [](const ::testing::TestParamInfo<RenameFailure>& info) { return info.param.name; });

TEST_F(NFileBatchTest, InterruptedReplacementKeepsTheOldFile)
{
    StageAll();
    // Takes the place of the fixture's recorder, so Replacing() stays empty in this test. Refusing
    // "c" leaves its old file, and "d" after it must still be replaced.
    NFile::SetReplaceHook([](const NFilePath& /*temporary*/, const NFilePath& target)
                          { return !std::string(target.GetText()).ends_with("/c"); });
    // Starts at a value the callback never stores, so a callback that did not run would be
    // noticed.
    int firstFailed = -1;
    ASSERT_TRUE(batch.Stage(P(temp / "d"), NStr("new d\n"),
                            [this, &firstFailed](bool replaced)
                            {
                                EXPECT_TRUE(replaced);
                                // The batch can be asked while Commit is running. From index 0 the
                                // answer must be false, because "c" at index 2 was refused; for
                                // index 3, which is "d" itself, it must be true.
                                firstFailed = batch.WereReplaced(0) ? 0 : 1;
                                EXPECT_TRUE(batch.WereReplaced(3));
                            }));
    EXPECT_FALSE(batch.Commit());
    // Four files were staged, but the callback of "d" adds nothing here, so three entries are
    // right.
    EXPECT_EQ(told, (std::vector<std::string>{"a+", "sub/b+", "c-"}));
    EXPECT_EQ(firstFailed, 1);
    EXPECT_EQ(TempFolder::ReadBytes(temp / "c"), "old c");
    EXPECT_EQ(TempFolder::ReadBytes(temp / "d"), "new d\r\n");
    EXPECT_EQ(Listing(temp.Path()),
              (std::vector<std::string>{"a=new a\r\n", "c=old c", "d=new d\r\n", "sub/",
                                        "sub/b=new sub/b\r\n"}));
}

namespace
{
/// A document "<r>text</r>".
std::unique_ptr<XMLTree> Document(const char* text)
{
    auto tree = std::make_unique<XMLTree>();
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(tree->CreateDocument(NTagName(NStr("r"))));
    tree->GetRoot().SetText(NStr(text));
    return tree;
}

// The bytes expected on disk for such a document: the tree's own text with each LF turned into CR
// LF. This ties StageDocument to WriteToString without fixing the XML layout in the test.
std::string Written(const char* text)
{
    NBigString out;
    EXPECT_TRUE(Document(text)->WriteToString(out));
    std::string bytes;
    for (const char c : std::string(out.GetText()))
        bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return bytes;
}
} // namespace

TEST_F(NFileBatchTest, DocumentsAreWrittenAsTheirTextAndReplacedInOrder)
{
    // The batch receives the tree through a unique_ptr, so the test keeps no hold on the document
    // after staging.
    ASSERT_TRUE(batch.StageDocument(P(temp / "a"), Document("one"),
                                    [this](bool replaced)
                                    { told.push_back(replaced ? "a+" : "a-"); }));
    ASSERT_TRUE(batch.Stage(P(temp / "sub/b"), NStr("new b\n"),
                            [this](bool replaced) { told.push_back(replaced ? "b+" : "b-"); }));
    // A folder where the file should be: told at Commit, the others still replaced.
    ASSERT_TRUE(batch.StageDocument(P(temp / "sub"), Document("two"),
                                    [this](bool replaced)
                                    { told.push_back(replaced ? "s+" : "s-"); }));
    // The folder "new" does not exist yet and must be made, while the fixture's own "c" stays as
    // it is.
    ASSERT_TRUE(batch.StageDocument(P(temp / "new/c"), Document("three"),
                                    [this](bool replaced)
                                    { told.push_back(replaced ? "c+" : "c-"); }));
    EXPECT_EQ(TempFolder::ReadBytes(temp / "a"), "old a");
    EXPECT_FALSE(batch.Commit());

    EXPECT_EQ(told, (std::vector<std::string>{"a+", "b+", "s-", "c+"}));
    // "sub" is missing here because its replacement failed before the hook was called; the "c" is
    // "new/c".
    EXPECT_EQ(Replacing(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Listing(temp.Path()),
              (std::vector<std::string>{"a=" + Written("one"), "c=old c", "new/",
                                        "new/c=" + Written("three"), "sub/", "sub/b=new b\r\n"}));
}

TEST_F(NFileBatchTest, AbandonedDocumentsLeaveEveryFile)
{
    const std::vector<std::string> before = Listing(temp.Path());
    {
        NFileBatch abandoned;
        // Ten documents go to each of two targets, so one target may be staged repeatedly, and
        // dropping the batch must remove the temporaries of them all.
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(abandoned.StageDocument(P(temp / (i % 2 == 0 ? "a" : "sub/b")),
                                                Document("new"), [](bool) { FAIL(); }));
    }
    EXPECT_EQ(Listing(temp.Path()), before);
}

TEST_F(NFileBatchTest, SavesOfOneFolderRemoveEveryTargetsStaleTemporaries)
{
    // Left by a writer that has ended: temporaries of a, c, sub/b and of a file not saved.
    const std::string ended = std::to_string(EndedProcess());
    // The names consist of a dot, the target's name, a tilde, the writer's process id, a dash and
    // six letters. They count as stale because that process has ended.
    const std::vector<std::string> stale = {".a~" + ended + "-abcdef", ".c~" + ended + "-ghijkl",
                                            "sub/.b~" + ended + "-mnopqr"};
    // The first belongs to "d", which this batch does not save; the second starts like a temporary
    // of "a" but has no process id. Neither may be removed.
    const std::vector<std::string> kept = {".d~" + ended + "-abcdef", ".a~notours"};
    for (const std::string& name : stale)
        TempFolder::WriteBytes(temp / name, "stale");
    for (const std::string& name : kept)
        TempFolder::WriteBytes(temp / name, "keep");
    StageAll();
    EXPECT_TRUE(batch.Commit());
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(temp / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(temp / name)) << name;
    EXPECT_EQ(TempFolder::ReadBytes(temp / "c"), "new c\r\n");
}
