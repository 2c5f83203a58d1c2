/*
 * Exercises the list of files imported into a project: named containers of paths with a state,
 * saved as XML and tied to an import folder on disk. Tests add entries, write and reread the list,
 * remove files and ask for destination names. Removal touches both the list and the disk, so those
 * tests check the two separately. The fixture gives each test a fresh folder with four small
 * files.
 */
#include "project/ImportFileManager.h"

#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NBigString.h"
#include "base/NFilePathArray.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

// Assigns through the NFilePath base, so the folder takes over the path built from the text.
NFolder FolderOf(const std::string& text)
{
    NFolder folder;
    static_cast<NFilePath&>(folder) = PathOf(text);
    return folder;
}

// Takes the list by non-const reference because writing also clears its modified mark, which a
// test below relies on.
std::string Written(ImportFileManager& list)
{
    NOutputXML writer{NTagName(NStr("Workspace"))};
    list.Write(writer);
    NBigString text;
    EXPECT_TRUE(writer.WriteToString(text));
    return text.GetText();
}

// Returns void because ASSERT macros need that. A failed assertion leaves only this helper, so the
// caller goes on with the list unread.
void ReadInto(ImportFileManager& list, const std::string& xml)
{
    NInputXML reader;
    ASSERT_TRUE(reader.OpenText(NStr(xml.c_str()), NTagName(NStr("Workspace")), NStr(""), true));
    list.Read(reader);
}

class ImportFileManagerTest : public ::testing::Test
{
protected:
    ImportFileManagerTest()
    {
        // Each file contains its own name. "run(1).ims" is there to occupy the first numbered
        // variant of "run.ims".
        for (const char* name : {"run.ims", "run(1).ims", "b.ims", "c.ims"})
            TempFolder::WriteBytes(m_tree / ("Import/" + std::string(name)), name);
    }
    NFilePath In(const std::string& name) const { return PathOf(m_tree / ("Import/" + name)); }

    TempFolder m_tree;
    // Declared after the folder because its initialiser uses it; members are built in declaration
    // order.
    ImportFileManager m_list{FolderOf(m_tree / "Import")};
};
} // namespace

TEST_F(ImportFileManagerTest, EmptyListWritesNothing)
{
    EXPECT_EQ(Written(m_list).find("Imported_Files"), std::string::npos);
}

TEST_F(ImportFileManagerTest, StatesSurviveWritingAndReading)
{
    m_list.AddFile(In("run.ims"), FileWithState::kAdded, NStr(""));
    m_list.AddFile(In("b.ims"), FileWithState::kAdded, NStr("Group"));
    EXPECT_TRUE(m_list.IsModified());
    const std::string xml = Written(m_list);
    EXPECT_FALSE(m_list.IsModified());
    // The state is stored as 8 but comes back as 9: reading sets the lowest bit. That bit is not
    // written out again, since the list read back produces identical text.
    EXPECT_NE(xml.find("Status=\"8\""), std::string::npos) << xml;

    ImportFileManager back(FolderOf(m_tree / "Import"));
    ReadInto(back, xml);
    EXPECT_FALSE(back.IsModified());
    ASSERT_EQ(back.GetContainerCount(), 2);
    // A file added with an empty container name lands in the general "Files" container, which
    // comes first here.
    EXPECT_TRUE(back.GetContainerAt(0).IsFiles());
    EXPECT_EQ(back.GetContainerAt(0).GetAt(0).GetState(), 9);
    EXPECT_STREQ(back.GetContainerAt(1).GetName().GetText(), "Group");
    EXPECT_EQ(Written(back), xml);
}

TEST_F(ImportFileManagerTest, ReadingEdgeCases)
{
    const std::string a = In("run.ims").GetText();
    const std::string b = In("b.ims").GetText();
    const std::string c = In("c.ims").GetText();
    struct Case
    {
        const char* name;
        std::string xml;
        std::vector<int> states;
    };
    // Expected states are the Status value with the lowest bit set. In the first case the leading
    // path has no Status and counts as 8, giving 9; the second has 4, giving 5; the third has none
    // and inherits the 4, again 5. Paths whose file does not exist are skipped, and element names
    // match in any case.
    const Case cases[] = {
        {"NoStatusTakesTheOneBefore",
         "<Workspace><Imported_Files><File Name=\"Files\"><Path>" + a + "</Path><Path Status=\"4\">" +
             b + "</Path><Path>" + c + "</Path></File></Imported_Files></Workspace>",
         {9, 5, 5}},
        {"MissingFilesAreDropped",
         "<Workspace><Imported_Files><File Name=\"Files\"><Path>" + m_tree / "gone.ims" +
             "</Path><Path>" + b + "</Path></File></Imported_Files></Workspace>",
         {9}},
        {"NamesIgnoringCase",
         "<Workspace><imported_files><FILE Name=\"Files\"><path Status=\"8\">" + a +
             "</path></FILE></imported_files></Workspace>",
         {9}},
        {"NoElementLeavesTheList", "<Workspace/>", {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ImportFileManager list(FolderOf(m_tree / "Import"));
        ReadInto(list, test.xml);
        std::vector<FileWithState*> files;
        list.GetAllFiles(files);
        std::vector<int> states;
        for (const FileWithState* file : files)
            states.push_back(file->GetState());
        EXPECT_EQ(states, test.states);
    }
}

TEST_F(ImportFileManagerTest, RemoveFileDeletesOnlyFilesOfTheFolderAndTheLastEntry)
{
    TempFolder::WriteBytes(m_tree / "outside.ims", "o");
    // The same path sits in two containers, so removal has to choose one entry.
    m_list.AddFile(In("b.ims"), 8, NStr("One"));
    m_list.AddFile(In("b.ims"), 8, NStr("Two"));
    m_list.AddFile(PathOf(m_tree / "outside.ims"), 8, NStr("One"));
    // The entry in "Two", the later one, goes, and the emptied container disappears with it. "One"
    // keeps both its entries although the file b.ims itself is now deleted.
    EXPECT_TRUE(m_list.RemoveFile(In("b.ims")));
    EXPECT_FALSE(std::filesystem::exists(In("b.ims").GetText()));
    ASSERT_EQ(m_list.GetContainerCount(), 1);
    EXPECT_STREQ(m_list.GetContainerAt(0).GetName().GetText(), "One");
    EXPECT_EQ(m_list.GetContainerAt(0).GetCount(), 2);

    // A fingerprint of the whole tree catches a deletion anywhere, not just of the file named.
    const std::string before = TreeFingerprint(m_tree.Path());
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "outside.ims")));
    // This path begins with the import folder's text but leads out of it through "..", so
    // comparing prefixes alone would delete the outside file. The next two name folders rather
    // than files, and must leave the disk alone as well.
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "Import/../outside.ims")));
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "Import/..")));
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "Import/.")));
    EXPECT_EQ(TreeFingerprint(m_tree.Path()), before);
    // Of the two entries only b.ims remains; the outside file left the list but stayed on disk.
    EXPECT_EQ(m_list.GetContainerAt(0).GetCount(), 1);
}

TEST_F(ImportFileManagerTest, RemoveFileDeletesRunsOfTheEarlierFolderToo)
{
    TempFolder::WriteBytes(m_tree / "Earlier/old.ims", "o");
    TempFolder::WriteBytes(m_tree / "Other/kept.ims", "k");
    // Files in the earlier folder now count as the project's own, so removing old.ims deletes it,
    // while kept.ims in a third folder only leaves the list.
    m_list.SetEarlierFolder(FolderOf(m_tree / "Earlier"));
    m_list.AddFile(PathOf(m_tree / "Earlier/old.ims"), 8, NStr(""));
    m_list.AddFile(PathOf(m_tree / "Other/kept.ims"), 8, NStr(""));
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "Earlier/old.ims")));
    EXPECT_TRUE(m_list.RemoveFile(PathOf(m_tree / "Other/kept.ims")));
    EXPECT_FALSE(std::filesystem::exists(m_tree / "Earlier/old.ims"));
    EXPECT_TRUE(std::filesystem::exists(m_tree / "Other/kept.ims"));
    EXPECT_EQ(m_list.GetContainerCount(), 0);
}

TEST_F(ImportFileManagerTest, UniqueContainerAndDestinationNames)
{
    m_list.CreateContainer(NStr("Group"));
    m_list.CreateContainer(NStr("group_1"));
    // "group_1" blocks "Group_1" because names are compared without regard to case, so the next
    // free number is 2.
    EXPECT_STREQ(m_list.CreateUniqueContainer(NStr("Group")).GetName().GetText(), "Group_2");

    m_list.AddFile(In("run.ims"), 8, NStr(""));
    m_list.AddFile(In("run(1).ims"), 8, NStr(""));
    NFilePath out;
    // The source's extension is replaced by "ims". With run.ims and run(1).ims both in the list,
    // the first free name is run(2).ims.
    m_list.MakeDestinationPath(PathOf("/data/run.mzXML"), true, out, nullptr);
    EXPECT_STREQ(out.GetText(), In("run(2).ims").GetText());
    // Without the request for a unique name, the plain run.ims is returned although the list holds
    // it.
    m_list.MakeDestinationPath(PathOf("/data/run.mzXML"), false, out, nullptr);
    EXPECT_STREQ(out.GetText(), In("run.ims").GetText());
    // A file in the folder that no container holds does not take the name.
    m_list.MakeDestinationPath(PathOf("/data/c.mzData"), true, out, nullptr);
    EXPECT_STREQ(out.GetText(), In("c.ims").GetText());

    NFilePathArray sources;
    (void)sources.Add(PathOf("/x/run.raw"));
    (void)sources.Add(PathOf("/y/run.mzXML"));
    NFilePathArray outs;
    // Two sources share the stem "run". The name given to the first counts as taken for the
    // second, hence run(2) and then run(3); otherwise both would be imported to one path.
    m_list.MakeDestinationPaths(sources, true, outs, nullptr);
    ASSERT_EQ(outs.GetCount(), 2);
    EXPECT_STREQ(outs[0]->GetText(), In("run(2).ims").GetText());
    EXPECT_STREQ(outs[1]->GetText(), In("run(3).ims").GetText());
}

TEST_F(ImportFileManagerTest, RelocateAndReplaceKeepNames)
{
    m_list.AddFile(In("b.ims"), 8, NStr(""));
    m_list.ReplaceFilePath(In("b.ims"), In("c.ims"));
    EXPECT_NE(m_list.FindContainerOfFile(In("c.ims")), nullptr);
    // Only the folder part of the path changes; c.ims, the name set by the replacement above, is
    // kept.
    m_list.Relocate(FolderOf("/projects/P/Import"));
    NFilePathArray paths;
    m_list.GetAllPaths(paths);
    ASSERT_EQ(paths.GetCount(), 1);
    EXPECT_STREQ(paths[0]->GetText(), "/projects/P/Import/c.ims");
}
