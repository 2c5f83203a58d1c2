/*
 * Exercises project files on disk: which versions are written and accepted, how stored paths
 * follow a project that was renamed, moved or copied, and what becomes of match sets that cannot
 * be read. Many tests save a project in a temporary workspace, drop it from the manager, alter its
 * files or folders directly and open it again, so that the second object is built from disk.
 * Results are judged by the text of the saved files and by snapshots of whole folders, which also
 * reveal unwanted writes. Version checks, path conversion and copied projects are driven by tables
 * with one row per case.
 */
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "msrun/FileIDManager.h"
#include "project/FilePathConvert.h"
#include "project/ProjectPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
// The replace hook is a plain function without context, so the recorded targets live in a static.
// They outlast a single test and must be cleared before recording.
std::vector<std::string>& Replaced()
{
    static std::vector<std::string> replaced;
    return replaced;
}

bool RecordReplace(const NFilePath& /*temporary*/, const NFilePath& target)
{
    Replaced().push_back(target.GetText());
    // Reports success, so the save being watched runs to its end.
    return true;
}

// The smallest content the version check needs: a project element holding a version and nothing
// else.
std::string VersionFile(int version)
{
    return "<?xml version=\"1.0\"?><Project><Version>" + std::to_string(version) +
           "</Version></Project>";
}
} // namespace

// The import list decides the format: without one the file is written as version 17 with no import
// folder, with one as version 18 with the folder and an import file manager.
TEST(ProjectFile, ImportListDecidesVersionElementsAndFolder)
{
    WorkspaceFixture w;
    NProject* plain = w.Create("Plain");
    NProject* imports = w.Create("Imports", true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(imports, nullptr);
    const std::string plainText = TempFolder::ReadBytes(w.ProjectFile("Plain"));
    EXPECT_NE(plainText.find("<Version>17</Version>"), std::string::npos);
    EXPECT_NE(plainText.find("<Import>0</Import>"), std::string::npos);
    EXPECT_EQ(plainText.find("Imported_Files"), std::string::npos);
    EXPECT_NE(plainText.find("<Match_Set"), std::string::npos); // written also when empty
    EXPECT_FALSE(Exists(w.ProjectsFolder() + "/Plain/Import"));
    const std::string importText = TempFolder::ReadBytes(w.ProjectFile("Imports"));
    EXPECT_NE(importText.find("<Version>18</Version>"), std::string::npos);
    EXPECT_NE(importText.find("<Import>1</Import>"), std::string::npos);
    EXPECT_TRUE(Exists(w.ProjectsFolder() + "/Imports/Import"));
    EXPECT_NE(imports->GetImportFileManager(), nullptr);

    // Nothing modified: nothing written.
    std::filesystem::remove(w.ProjectFile("Plain"));
    // The file was deleted just above, so its absence after Save shows that nothing was written.
    // Save still returns true, since having nothing to do is no failure.
    EXPECT_FALSE(plain->IsModified());
    EXPECT_TRUE(plain->Save());
    EXPECT_FALSE(Exists(w.ProjectFile("Plain")));
}

TEST(ProjectFile, MatchSetsAreWrittenBeforeTheProjectFile)
{
    WorkspaceFixture w;
    NProject* project = w.Create("P");
    NPopulation* root = AddRootTo(*project, "M");
    AddLeafTo(*project, root, "r1");
    Replaced().clear();
    NFile::SetReplaceHook(&RecordReplace);
    const bool saved = project->Save();
    // Taken out before the first ASSERT, which would return from the test and leave the hook
    // installed for later ones.
    NFile::SetReplaceHook(nullptr);
    ASSERT_TRUE(saved);
    // Two files are replaced: the match set's, then the project's. In this order a save that
    // breaks off in between does not leave a new project file naming a match set not yet written.
    ASSERT_EQ(Replaced().size(), 2u);
    EXPECT_EQ(Replaced()[0], w.ProjectsFolder() + "/P/MatchSet/M/M.mda");
    EXPECT_EQ(Replaced()[1], w.ProjectFile("P"));
}

struct VersionCase
{
    const char* name;
    std::string content; // empty: no file
    // True means the file cannot be opened as it stands. That includes cases where converting
    // would not help, such as the newer version 19 or a missing file.
    bool needsConversion;
    // The version reported to the caller; 10 in the rows where none can be read from the file.
    int version;
    const char* detail; // of the notice, empty for none
};

class ProjectVersionGate : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(ProjectVersionGate, TellsWhatCannotBeOpened)
{
    const VersionCase& c = GetParam();
    TempFolder temp;
    const std::string path = temp / "X/X.prj";
    // Without content no file is created, which makes the "Missing" row.
    if (!c.content.empty())
        TempFolder::WriteBytes(path, c.content);
    MessageRecorder boxes;
    std::int32_t version = 0;
    EXPECT_EQ(NProject::CheckVersion(PathOf(path), version, true), c.needsConversion);
    EXPECT_EQ(version, c.version);
    std::string detail;
    // Looks only at boxes titled "Open Project". Messages from other layers, such as one about
    // malformed XML, do not count as the notice, so "Truncated" can expect an empty detail.
    for (const auto& m : boxes.Messages())
        if (m.title == "Open Project")
            detail = m.detail;
    EXPECT_EQ(detail, c.detail);

    // With the flag off the same answer comes without any box, also from the file layer.
    MessageRecorder silent;
    // Reset, so that the second call has to set the version itself.
    version = 0;
    EXPECT_EQ(NProject::CheckVersion(PathOf(path), version, false), c.needsConversion);
    EXPECT_EQ(version, c.version);
    // googletest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(silent.Messages().empty()) << silent.Messages().front().title;
}

// Versions 17 and 18 open. Version 16 gets the old format notice and 19 the incompatible one. A
// well-formed file without a version counts as 10 and so as old, while a truncated or missing file
// also yields 10 but no notice. The row names become test names, for which googletest accepts
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectVersionGate,
    ::testing::Values(
        VersionCase{"Current17", VersionFile(17), false, 17, ""},
        VersionCase{"Current18", VersionFile(18), false, 18, ""},
        VersionCase{"Old16", VersionFile(16), true, 16,
                    "You are trying to open a project with an old format."},
        VersionCase{"Newer19", VersionFile(19), true, 19,
                    "You are trying to open a project with an incompatible format."},
        VersionCase{"NoVersionElement", "<?xml version=\"1.0\"?><Project/>", true, 10,
                    "You are trying to open a project with an old format."},
        VersionCase{"Truncated", "<?xml version=\"1.0\"?><Project><Vers", true, 10, ""},
        VersionCase{"Missing", "", true, 10, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectFile, OldProjectIsNeitherConvertedNorListed)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectFile("Old");
    TempFolder::WriteBytes(path, VersionFile(16));
    // Taken after the old file is written, so the later comparison shows that refusing it changed
    // nothing on disk.
    const auto before = Snapshot(w.ProjectsFolder());
    MessageRecorder boxes;
    // Starts as true so that the false expected below must have been set by OpenProject. Declining
    // an old project gives a null result without counting as a failure.
    bool failed = true;
    EXPECT_EQ(w.projects.OpenProject(PathOf(path), true, true, nullptr, &failed, NFilePath()),
              nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(w.projects.GetCount(), 0);
    EXPECT_EQ(Snapshot(w.ProjectsFolder()), before);
    // Two boxes in this order: the version notice, then the one saying that the project cannot be
    // converted.
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[0].detail, "You are trying to open a project with an old format.");
    EXPECT_NE(boxes.Messages()[1].detail.find("cannot convert"), std::string::npos);
}

struct MoveCase
{
    const char* name;
    const char* in;
    const char* out;
    // The return value of Convert, which is not the same as the path having changed: the row
    // "TheFolder" gives true with an unchanged path.
    bool converted;
};

class MoveConvertPaths : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(MoveConvertPaths, MovesOnlyPathsInsideTheOldFolder)
{
    const MoveCase& c = GetParam();
    // Takes the old and new project files, but conversion works on their folders: here /A/P
    // becomes /B/Q.
    const MoveConvert move(PathOf("/A/P/P.prj"), PathOf("/B/Q/P.prj"));
    for (int time = 0; time < 2; ++time) // the same answer when asked again
    {
        NFilePath out;
        EXPECT_EQ(move.Convert(PathOf(c.in), out), c.converted);
        EXPECT_EQ(Str(out.GetString()), c.out);
    }
    EXPECT_TRUE(move.IsActive());
    // The base class reports itself inactive, although its Convert also answers true.
    EXPECT_FALSE(FilePathConvert().IsActive());
}

// "Inside" swaps the folder and keeps the rest: /A/P + /Raw Images/x.ims becomes /B/Q + /Raw
// Images/x.ims. "SiblingPrefix" shares the text /A/P but lies in the folder /A/Px, so it stays,
// and "OtherCase" shows that folders are compared with regard to case. When nothing is converted,
// the output still receives the input path.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveConvertPaths,
    ::testing::Values(MoveCase{"Inside", "/A/P/Raw Images/x.ims", "/B/Q/Raw Images/x.ims", true},
                      MoveCase{"TheFolder", "/A/P", "/A/P", true},
                      MoveCase{"SiblingPrefix", "/A/Px/y.ims", "/A/Px/y.ims", false},
                      MoveCase{"Elsewhere", "/E/z.ims", "/E/z.ims", false},
                      MoveCase{"OtherCase", "/a/p/x.ims", "/a/p/x.ims", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilePathConvert, BaseKeepsEveryPathAndAnswersTrue)
{
    const FilePathConvert identity;
    for (const char* text : {"/A/P/x.ims", "", "relative/y.ims", "C:/old/z.ims"})
    {
        SCOPED_TRACE(text);
        // Filled beforehand, so the empty path in the list has to overwrite it too; a Convert that
        // left the output alone would be noticed.
        NFilePath out = PathOf("/stale");
        EXPECT_TRUE(identity.Convert(PathOf(text), out));
        EXPECT_EQ(Str(out.GetString()), text);
    }
    NFilePath out;
    // A clone has to behave like the object it was taken from.
    EXPECT_TRUE(identity.Clone()->Convert(PathOf("/A/b"), out));
    EXPECT_EQ(Str(out.GetString()), "/A/b");
}

TEST(ProjectFile, ListProjectPathsComparesFolderByFolder)
{
    TempFolder temp;
    const std::string path = temp / "P1/P1.prj";
    // The stored project path, /data/P1/P1.prj, differs from the file's place in the temporary
    // folder. Inside and outside are judged by the stored folder /data/P1, and nothing below /data
    // is created here.
    TempFolder::WriteBytes(
        path, "<?xml version=\"1.0\"?><Project><Version>17</Version><User><Creator>u</Creator>"
              "<Creation_Date>01/01/2020 00:00:00</Creation_Date></User><Properties><Name>P1"
              "</Name><Id>{00000000-0000-0000-0000-000000000001}</Id><Comment></Comment>"
              "<Path>/data/P1/P1.prj</Path></Properties><Match_Set><Match_Set>"
              "<Path>/data/P1/MatchSet/M/M.mda</Path></Match_Set><Match_Set>"
              "<Path>/data/P1x/MatchSet/N/N.mda</Path></Match_Set></Match_Set></Project>");
    NFilePath file = PathOf(path);
    NFilePathArray inside;
    NFilePathArray outside;
    ASSERT_TRUE(ListProjectPaths(file, inside, outside));
    ASSERT_EQ(inside.GetCount(), 2);
    EXPECT_EQ(Str(inside[1]->GetString()), "/data/P1/MatchSet/M/M.mda");
    // /data/P1x begins with the text /data/P1 but is another folder, so a plain prefix comparison
    // would sort this match set wrongly.
    ASSERT_EQ(outside.GetCount(), 1);
    EXPECT_EQ(Str(outside[0]->GetString()), "/data/P1x/MatchSet/N/N.mda");
}

TEST(ProjectFile, FileNamedOtherThanItsFolderTakesTheFolderName)
{
    WorkspaceFixture w;
    NProject* project = w.Create("B");
    AddLeafTo(*project, AddRootTo(*project, "M"), "r1");
    ASSERT_TRUE(project->Save());
    const GlobalID oldId = project->GetFileIdentity().GetIdentifier();
    // Drops the project from the manager while its files stay on disk, ready to be renamed below.
    ASSERT_TRUE(w.projects.RemoveAndDelete(project));
    // Only the folder is renamed; it now holds B.prj, whose stored paths still point into the old
    // folder B.
    std::filesystem::rename(w.ProjectsFolder() + "/B", w.ProjectsFolder() + "/A");
    NProject* opened = w.projects.OpenProject(PathOf(w.ProjectsFolder() + "/A/B.prj"), true,
                                              true, nullptr, nullptr, NFilePath());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Str(opened->GetName()), "A");
    EXPECT_EQ(Str(opened->GetFileIdentity().GetPath().GetString()), w.ProjectFile("A"));
    // A project renamed this way gets a new identifier, so it is not mistaken for the one it came
    // from.
    EXPECT_FALSE(opened->GetFileIdentity().GetIdentifier() == oldId);
    EXPECT_FALSE(Exists(w.ProjectsFolder() + "/A/B.prj"));
    const std::string text = TempFolder::ReadBytes(w.ProjectFile("A"));
    EXPECT_NE(text.find(w.ProjectsFolder() + "/A/MatchSet/M/M.mda"), std::string::npos);
    // No path into the old folder may remain in the saved text.
    EXPECT_EQ(text.find("/B/"), std::string::npos);
    // Following the old paths while opening must not create the old folder again.
    EXPECT_FALSE(Exists(w.ProjectsFolder() + "/B"));
}

// The project takes its file's name, unless the file bears the folder-safe form of the
// project's own name.
TEST(ProjectFile, TheFileNameRenamesAProjectUnlessItIsTheFolderSafeFormOfItsName)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* file;
        // The project's name after the call.
        const char* kept;
        // Whether the file itself had to be renamed to match its folder.
        bool renamed;
    };
    // In "a/b: c?" the characters /, : and ? each become _, giving a_b_ c_. File and folder both
    // bear that form, so the fuller name is kept, and "liver" stays although the file differs in
    // case. In the last two rows the file matches the project's name but the folder does not: the
    // folder wins, giving the project its name and renaming the file.
    const Case cases[] = {
        {"Zwei \xc3\x9f & <x>", "Zwei \xc3\x9f & _x_", "Zwei \xc3\x9f & _x_",
         "Zwei \xc3\x9f & <x>", false},
        {"a/b: c?", "a_b_ c_", "a_b_ c_", "a/b: c?", false},
        {"liver", "Liver", "Liver", "liver", false},
        {"P", "Q", "Q", "Q", false},
        {"Zwei <x>", "Drei", "Zwei _x_", "Drei", true},
        {"a/b", "x", "a_b", "x", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string path = temp / (std::string(c.folder) + "/" + c.file + ".prj");
        // The file holds no name; the project's name comes from the constructor alone.
        TempFolder::WriteBytes(path, "<Project/>");
        NProject project(NStr(c.name), NStr(""));
        NFilePath file = PathOf(path);
        bool renamed = false;
        SyncProjectFileName(file, renamed, project);
        EXPECT_EQ(renamed, c.renamed);
        EXPECT_EQ(Str(project.GetName()), c.kept);
        // The path is updated along with a rename, so it must lead to an existing file in either
        // case.
        EXPECT_TRUE(Exists(Str(file.GetString())));
    }
}

TEST(ProjectFile, UnreadableMatchSetKeepsItsEntryAndBlocksTheCleanUp)
{
    WorkspaceFixture w;
    NProject* project = w.Create("P");
    AddLeafTo(*project, AddRootTo(*project, "First"), "a");
    NPopulation* inner = AddRootTo(*project, "Broken")
                             ->CreateChild(NStr("Inner"), NPopulation::kNode, NStr(""), false,
                                           Tree<NPopulation>::kLast);
    AddLeafTo(*project, inner, "b");
    AddLeafTo(*project, AddRootTo(*project, "Last"), "c");
    ASSERT_TRUE(project->Save());
    const std::string broken = w.ProjectsFolder() + "/P/MatchSet/Broken/Broken.mda";
    const std::string text = TempFolder::ReadBytes(broken);
    // Half of the text leaves the XML unclosed, so this match set cannot be parsed while its
    // neighbours stay intact.
    TempFolder::WriteBytes(broken, text.substr(0, text.size() / 2));
    ASSERT_TRUE(w.projects.RemoveAndDelete(project));
    const auto before = Snapshot(w.ProjectsFolder());

    MessageRecorder boxes;
    NProject* opened = w.projects.OpenProject(PathOf(w.ProjectFile("P")), true, false, nullptr,
                                              nullptr, NFilePath());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->HasReadFailure());
    // First and Last are loaded; Broken is missing from the container but remembered as a read
    // failure.
    EXPECT_EQ(opened->GetContainer().GetCount(), 2);
    EXPECT_FALSE(boxes.Messages().empty()); // the XML layer told which file failed
    // Nothing in memory refers to the files of the unread match set, so a clean-up would take its
    // run files for unused and delete them. After a read failure it must therefore leave the
    // folder as it is.
    opened->RemoveUnusedFiles();
    EXPECT_FALSE(ReloadAndSave(*opened));
    EXPECT_FALSE(opened->Rename(NStr("Q")));
    // Covers the three calls above together: the clean-up, the reload and the rename left no trace
    // on disk.
    EXPECT_EQ(Snapshot(w.ProjectsFolder()), before);

    // Saved by the user: the entry stays where it was in the list.
    opened->SetModified(true);
    // An explicit save is allowed despite the read failure, but it has to carry the unread entry
    // along.
    ASSERT_TRUE(opened->Save());
    const std::string saved = TempFolder::ReadBytes(w.ProjectFile("P"));
    const auto first = saved.find("MatchSet/First/First.mda");
    const auto brokenAt = saved.find("MatchSet/Broken/Broken.mda");
    const auto last = saved.find("MatchSet/Last/Last.mda");
    ASSERT_NE(brokenAt, std::string::npos);
    // Position in the text stands for position in the list: Broken must still come between First
    // and Last, not be appended at the end.
    EXPECT_LT(first, brokenAt);
    EXPECT_LT(brokenAt, last);
    // With the whole tree it held, though reading the list left the trees out.
    const auto innerAt = saved.find("Name=\"Inner\"");
    EXPECT_LT(brokenAt, innerAt);
    EXPECT_LT(innerAt, last);
    // The run inside the unread tree keeps its entry as well, so the saved project still knows its
    // data file.
    EXPECT_NE(saved.find("Inner/b.gda"), std::string::npos);
}

TEST(ProjectFile, MovedProjectFollowsItsFolderOnTheFirstRead)
{
    WorkspaceFixture w;
    NProject* project = w.Create("P");
    NPopulation* root = AddRootTo(*project, "M");
    // The run is placed in a sub-match set, so that paths one level further down are followed too.
    NPopulation* sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                         Tree<NPopulation>::kLast);
    AddLeafTo(*project, sub, "r1");
    ASSERT_TRUE(project->Save());
    ASSERT_TRUE(w.projects.RemoveAndDelete(project));
    const std::string moved = w.temp / "Elsewhere/P";
    // rename does not create missing parent folders.
    std::filesystem::create_directories(w.temp / "Elsewhere");
    std::filesystem::rename(w.ProjectsFolder() + "/P", moved);

    NProject* opened = w.projects.OpenProject(PathOf(moved + "/P.prj"), false, true, nullptr,
                                              nullptr, NFilePath());
    ASSERT_NE(opened, nullptr);
    // The stored paths are brought up to date on this read; the files are checked afterwards
    // without a call to Save.
    ASSERT_TRUE(opened->EnsureRead());
    const std::string prj = TempFolder::ReadBytes(moved + "/P.prj");
    const std::string mda = TempFolder::ReadBytes(moved + "/MatchSet/M/M.mda");
    const std::string gda = TempFolder::ReadBytes(moved + "/MatchSet/M/S/r1.gda");
    // Paths are stored at three levels, the project, match set and run files, and none may still
    // name the old projects folder.
    EXPECT_EQ(prj.find(w.ProjectsFolder()), std::string::npos);
    EXPECT_EQ(mda.find(w.ProjectsFolder()), std::string::npos);
    EXPECT_EQ(gda.find(w.ProjectsFolder()), std::string::npos);
    EXPECT_NE(mda.find(moved + "/Raw Images/r1.ims"), std::string::npos);
    EXPECT_NE(gda.find(moved + "/Raw Images/r1.ims"), std::string::npos);
    std::vector<NPopulationLeaf*> leaves;
    // The run lies in S, so collecting has to reach below the root to find it.
    opened->GetContainer().GetAt(0)->CollectAllLeaves(leaves, true);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(Str(leaves[0]->GetDataID().GetPath().GetString()), moved + "/MatchSet/M/S/r1.gda");
    EXPECT_FALSE(Exists(w.ProjectsFolder() + "/P"));
}

namespace
{
/// Every entry below folder by path relative to it: a folder as "dir", a file by its bytes.
std::map<std::string, std::string> Entries(const std::string& folder)
{
    // A map keyed by relative path makes two listings comparable with ==: added, removed and
    // altered files all show as differences.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        out[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "dir" : TempFolder::ReadBytes(entry.path().string());
    return out;
}

/// The entries of all but the folders and files named by the prefixes given.
std::map<std::string, std::string> Without(std::map<std::string, std::string> entries,
                                           const std::vector<std::string>& prefixes)
{
    // The header has no increment, because erase already returns the following element; advancing
    // again would skip one.
    for (auto at = entries.begin(); at != entries.end();)
    {
        bool skip = false;
        // A prefix matches the entry itself or anything below it. The added slash keeps "a/b" from
        // also covering "a/bc", and rfind from position 0 tests for a match at the start only.
        for (const std::string& prefix : prefixes)
            skip = skip || at->first == prefix || at->first.rfind(prefix + "/", 0) == 0;
        at = skip ? entries.erase(at) : std::next(at);
    }
    return entries;
}

struct MovedCase
{
    const char* name;
    // The place where the copy really lies, including its file name.
    const char* copy;  // the copied project file, below the test's folder
    // The path written into the workspace list. It may reach the same file by another spelling, as
    // in the second row.
    const char* entry; // the workspace's entry for it
    bool listed;       // the workspace takes the copy
};

class MovedProjectWrites : public ::testing::TestWithParam<MovedCase>
{
};
} // namespace

// Saves a workspace with one project, copies the project's folder and points the workspace's list
// at the copy. Opening, reading and saving that workspace may then change the workspace file and,
// if the copy is accepted, the copy's folder. Everything else below the test's folder, including
// the project copied from, must stay byte for byte the same.
TEST_P(MovedProjectWrites, OnlyInsideTheCopysFolder)
{
    const MovedCase& c = GetParam();
    TempFolder temp;
    const std::string projects = temp / "box/ws/Projects";
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(temp / "box/ws"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(projects + "/W.mws");
    locations.importedFiles = NFolder(PathOf(temp / "box/ws"), NStr("Imported"));
    {
        // This manager and workspace live in their own block, so the later ones start from the
        // files alone.
        ProjectsManager manager;
        NWorkspace workspace(manager, locations);
        InstallWorkspace(&workspace);
        ASSERT_TRUE(workspace.CreateNew(PathOf(projects + "/W.mws"), NStr("W")));
        NProject* project =
            manager.CreateProject(false, NStr("P"), NStr(""), PathOf(projects + "/P/P.prj"));
        ASSERT_NE(project, nullptr);
        NPopulation* sub = AddRootTo(*project, "M")->CreateChild(
            NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
        AddLeafTo(*project, sub, "r1");
        ASSERT_TRUE(workspace.Save());
        // Uninstalled before the workspace goes out of scope, so that no pointer to a destroyed
        // object stays behind.
        InstallWorkspace(nullptr);
    }
    // The copy: P's folder taken whole to the copy's folder, its file renamed as the row says.
    const std::string copyFile = temp / c.copy;
    const std::string copyFolder = std::filesystem::path(copyFile).parent_path().string();
    // Copied by way of "stage" because in the first row the target lies within the source folder:
    // copying P straight into P/backup would have the copy run into its own output.
    std::filesystem::copy(projects + "/P", temp / "stage",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(std::filesystem::path(copyFolder).parent_path());
    std::filesystem::rename(temp / "stage", copyFolder);
    // The first row keeps the name P.prj, the second turns it into Q.prj.
    std::filesystem::rename(copyFolder + "/P.prj", copyFile);
    std::string list = TempFolder::ReadBytes(projects + "/W.mws");
    // The closing tag is part of the text searched for, so the match ends exactly where the stored
    // path does.
    const std::string own = projects + "/P/P.prj</Path>";
    ASSERT_NE(list.find(own), std::string::npos);
    list.replace(list.find(own), own.size(), temp / c.entry + "</Path>");
    TempFolder::WriteBytes(projects + "/W.mws", list);
    // Only a copy that is taken may change, and only inside its folder.
    std::vector<std::string> mayChange{"box/ws/Projects/W.mws"};
    if (c.listed)
        mayChange.push_back(std::filesystem::relative(copyFolder, temp.Path()).string());
    // Taken after the preparations are finished, so it differs from the later listing only by what
    // opening and saving do.
    const auto before = Without(Entries(temp.Path()), mayChange);

    MessageRecorder boxes;
    ProjectsManager manager;
    NWorkspace workspace(manager, locations);
    InstallWorkspace(&workspace);
    (void)workspace.Open(PathOf(projects + "/W.mws"));
    // Reading is forced here because stored paths may be rewritten when a project is first read.
    for (int i = 0; i < manager.GetCount(); ++i)
        (void)manager.GetAt(i)->EnsureRead();
    (void)workspace.Save();
    // Done before the assertions: a failing ASSERT would return while the local workspace was
    // still installed.
    InstallWorkspace(nullptr);

    EXPECT_EQ(Without(Entries(temp.Path()), mayChange), before);
    const std::string copyName = std::filesystem::path(copyFolder).filename().string();
    // In the first row the copy lies inside the folder it was stored under. Moving P/MatchSet once
    // gives P/backup/MatchSet; that path is still below P, so a second conversion would give
    // P/backup/backup/MatchSet and create such a folder.
    EXPECT_FALSE(Exists(copyFolder + "/" + copyName)); // the move was not followed twice
    ASSERT_EQ(manager.GetCount(), c.listed ? 1 : 0);
    if (c.listed)
    {
        const std::string path = Str(manager.GetAt(0)->GetFileIdentity().GetPath().GetString());
        EXPECT_EQ(path.rfind(copyFolder + "/", 0), 0u) << path;
        const std::string text = TempFolder::ReadBytes(path);
        // The copy may not refer to the match sets of the project it was taken from.
        EXPECT_EQ(text.find(projects + "/P/MatchSet"), std::string::npos);
        EXPECT_NE(text.find(copyFolder + "/MatchSet/M/M.mda"), std::string::npos);
    }
    else
    {
        ASSERT_FALSE(boxes.Messages().empty());
        // The refusal has to name the file, so the user can tell which entry was left out.
        EXPECT_NE(boxes.Messages().back().detail.find("outside/Q/Q.prj"), std::string::npos);
    }
}

// The second entry begins with the workspace's own folder as text, but its three ".." lead from
// box/ws/Projects/P up to box, and so to box/outside/Q/Q.prj. It is refused although the file
// exists there, which shows that the path is judged by where it leads.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedProjectWrites,
    ::testing::Values(
        MovedCase{"CopiedBelowItsStoredFolder", "box/ws/Projects/P/backup/P.prj",
                  "box/ws/Projects/P/backup/P.prj", true},
        MovedCase{"EntryClimbsOutOfTheWorkspace", "box/outside/Q/Q.prj",
                  "box/ws/Projects/P/../../../outside/Q/Q.prj", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectFile, MatchSetPathClimbingOutOfTheProjectIsRefused)
{
    WorkspaceFixture w;
    NProject* project = w.Create("P");
    AddLeafTo(*project, AddRootTo(*project, "M"), "r1");
    ASSERT_TRUE(project->Save());
    ASSERT_TRUE(w.projects.RemoveAndDelete(project));
    // The match set's file beside the projects folder, reached from the project with "..".
    const std::string own = w.ProjectsFolder() + "/P/MatchSet/M/M.mda";
    // An intact match set file is put at the target, so that a refusal is due to the path and not
    // to a missing or broken file.
    TempFolder::WriteBytes(w.temp / "elsewhere/M/M.mda", TempFolder::ReadBytes(own));
    // Without the file in its usual place, the match set could only be loaded through the climbing
    // path.
    std::filesystem::remove(own);
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P"));
    // From P/MatchSet the three ".." pass P and the projects folder and end in the folder above,
    // where "elsewhere" lies.
    const std::string climbing = w.ProjectsFolder() + "/P/MatchSet/../../../elsewhere/M/M.mda";
    ASSERT_NE(text.find(own), std::string::npos);
    text.replace(text.find(own), own.size(), climbing);
    TempFolder::WriteBytes(w.ProjectFile("P"), text);

    MessageRecorder boxes;
    NProject* opened = w.projects.OpenProject(PathOf(w.ProjectFile("P")), true, true, nullptr,
                                              nullptr, NFilePath());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetContainer().GetCount(), 0);
    // A refused path is treated like an unreadable file: the project opens without the match set
    // and remembers the failure.
    EXPECT_TRUE(opened->HasReadFailure());
    ASSERT_FALSE(boxes.Messages().empty());
    // The box shows the path as stored, with its "..", not the place it resolves to.
    EXPECT_EQ(boxes.Messages()[0].detail, climbing);
    // Saved by the user: the entry is written back as it was.
    opened->SetModified(true);
    ASSERT_TRUE(opened->Save());
    // Saving keeps the refused entry unchanged in the project file instead of silently dropping
    // it.
    EXPECT_NE(TempFolder::ReadBytes(w.ProjectFile("P")).find(climbing), std::string::npos);
}
