/*
 * Runs project rename, copy, clean-up, file collection and create/open against real files in a
 * temporary folder, and judges them by what is on disk as well as by return values. The tests
 * build a WorkspaceFixture, fill a project with match sets and leaves, and then run the operation.
 * Snapshots taken before and after show that a refused operation moved or changed no file.
 * Recorders for message boxes and folder dialogs have to exist before the call that raises them.
 */
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "project/ProjectPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
/// Project "A" with a match set "M" of one MS-Run, saved.
NProject* SavedProject(WorkspaceFixture& w, const char* name = "A")
{
    NProject* project = w.Create(name);
    NPopulation* root = AddRootTo(*project, "M");
    // Writes "Raw Images/r1.ims" and "MatchSet/M/r1.gda" at once, so the paths inside them exist
    // on disk before the project is saved.
    AddLeafTo(*project, root, "r1");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so only
    // compile in void functions.
    EXPECT_TRUE(project->Save());
    return project;
}
} // namespace

/// One byte more than a name may hold.
const std::string kTooLong(251, 'x');

struct RenameCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters and digits.
    const char* name;
    const char* newName;
    const char* blocker; // a folder made beside the project first, or empty
    bool renamed;
    const char* message; // main text of the box, empty for none
};

// Only carries the parameter type; the workspace is a local of the test body, so each case starts
// from a fresh folder.
class ProjectRename : public ::testing::TestWithParam<RenameCase>
{
};

TEST_P(ProjectRename, RenamesFileAndFolderOrNothing)
{
    const RenameCase& c = GetParam();
    WorkspaceFixture w;
    NProject* project = SavedProject(w);
    // An empty string starts with its terminating zero, so only "FolderTaken" makes a folder here,
    // "Projects/B".
    if (*c.blocker != 0)
        std::filesystem::create_directories(w.ProjectsFolder() + "/" + c.blocker);
    const auto before = Snapshot(w.ProjectsFolder() + "/A");
    // Constructed after the save, so the first message can only come from the rename.
    MessageRecorder boxes;
    EXPECT_EQ(project->Rename(NStr(c.newName)), c.renamed);
    std::string message;
    // With no box the text stays empty and matches the empty message of a case that expects none.
    if (!boxes.Messages().empty())
        message = boxes.Messages()[0].text;
    EXPECT_EQ(message, c.message);
    // A refusal has to leave both the name in memory and the files under "A" untouched; the checks
    // below apply to a success only.
    if (!c.renamed)
    {
        EXPECT_EQ(Str(project->GetName()), "A");
        EXPECT_EQ(Snapshot(w.ProjectsFolder() + "/A"), before);
        return;
    }
    const std::string folder = w.ProjectsFolder() + "/" + c.newName;
    EXPECT_EQ(Str(project->GetName()), c.newName);
    EXPECT_EQ(Str(project->GetFileIdentity().GetPath().GetString()),
              folder + "/" + c.newName + ".prj");
    EXPECT_TRUE(Exists(folder + "/" + c.newName + ".prj"));
    // The match set file holds absolute image paths, so moving the folder is not enough: after A
    // to B it must name ".../B/Raw Images/r1.ims".
    const std::string text = TempFolder::ReadBytes(folder + "/MatchSet/M/M.mda");
    EXPECT_NE(text.find(folder + "/Raw Images/r1.ims"), std::string::npos);
    // AddLeafTo put the image path into the data file too, so the rename has to rewrite that file
    // as well.
    EXPECT_NE(TempFolder::ReadBytes(folder + "/MatchSet/M/r1.gda").find(folder + "/Raw Images"),
              std::string::npos);
}

// The "TooLong" row keeps a bare pointer into kTooLong, which stays valid because that constant
// lives for the whole run and is never changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectRename,
    ::testing::Values(
        RenameCase{"NewName", "B", "", true, ""},
        RenameCase{"OtherCase", "a", "", true, ""},
        RenameCase{"SameName", "A", "", false, ""},
        RenameCase{"Colon", "A:B", "", false,
                   " A filename cannot contain any of the following characters:\n\\/:*?\"<>|"},
        RenameCase{"FolderTaken", "B", "B", false,
                   "Error while renaming folder B. Folder already exists on disk."},
        RenameCase{"TooLong", kTooLong.c_str(), "", false,
                   "A name cannot hold more than 250 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectOperations, CopyIntoAFolderHoldingTheNameTakesTheNextNumber)
{
    WorkspaceFixture w;
    NProject* project = SavedProject(w);
    const std::string target = w.temp / "Target";
    std::filesystem::create_directories(target + "/A");
    // With "A" and "A(1)" both taken, the first free name is "A(2)".
    std::filesystem::create_directories(target + "/A(1)");
    const auto original = Snapshot(w.ProjectsFolder() + "/A");
    FolderAnswers dialogs;
    // First inside the project itself: refused, the dialog comes again.
    dialogs.answers = {w.ProjectsFolder() + "/A/MatchSet", target};
    MessageRecorder boxes;
    NProject* copy = w.workspace.CopyProject(*project);
    ASSERT_NE(copy, nullptr);
    // Two titles prove that the refused first folder led to a second dialog and not to a cancelled
    // copy.
    ASSERT_EQ(dialogs.titles.size(), 2u);
    EXPECT_EQ(dialogs.titles[0], "Copy Project");
    EXPECT_EQ(dialogs.prompts[0], "Choose destination folder to copy the project 'A'.");
    ASSERT_FALSE(boxes.Messages().empty());
    EXPECT_EQ(boxes.Messages()[0].text, "Destination and source can not be equal.");
    EXPECT_EQ(Str(copy->GetName()), "A(2)");
    EXPECT_EQ(Str(copy->GetFileIdentity().GetPath().GetString()), target + "/A(2)/A(2).prj");
    // A copy that had to take a new name also gets an identifier of its own; the next test shows
    // the opposite case.
    EXPECT_FALSE(copy->GetFileIdentity().GetIdentifier() ==
                 project->GetFileIdentity().GetIdentifier());
    const std::string mda = TempFolder::ReadBytes(target + "/A(2)/MatchSet/M/M.mda");
    // The target lies outside the projects folder, so any trace of that folder in the copied file
    // would be a path still pointing at the source.
    EXPECT_EQ(mda.find(w.ProjectsFolder()), std::string::npos);
    EXPECT_NE(mda.find(target + "/A(2)/Raw Images/r1.ims"), std::string::npos);
    EXPECT_EQ(Snapshot(w.ProjectsFolder() + "/A"), original);
    EXPECT_EQ(w.projects.GetCount(), 2);
    EXPECT_TRUE(w.workspace.IsVisible(copy));
}

TEST(ProjectOperations, CopyBesideASiblingOfSimilarNameIsAllowed)
{
    WorkspaceFixture w;
    NProject* project = SavedProject(w);
    // As text, ".../Projects/Ax" starts with ".../Projects/A" although it is not inside it, so a
    // plain prefix comparison would refuse this folder.
    const std::string target = w.ProjectsFolder() + "/Ax"; // begins like the project folder
    std::filesystem::create_directories(target);
    FolderAnswers dialogs;
    dialogs.answers = {target};
    NProject* copy = w.workspace.CopyProject(*project);
    ASSERT_NE(copy, nullptr);
    // The queue holds one answer; a refusal would ask again, find it empty and cancel.
    EXPECT_EQ(dialogs.titles.size(), 1u);
    // No number needed: name and identifier of the source.
    EXPECT_EQ(Str(copy->GetName()), "A");
    EXPECT_TRUE(copy->GetFileIdentity().GetIdentifier() ==
                project->GetFileIdentity().GetIdentifier());
}

TEST(ProjectOperations, CleanUpMovesUnusedFilesAside)
{
    WorkspaceFixture w;
    NProject* project = w.Create("A");
    NPopulation* keep = AddRootTo(*project, "Keep");
    AddLeafTo(*project, keep, "k");
    NPopulation* gone = AddRootTo(*project, "Gone");
    AddLeafTo(*project, gone, "g");
    ASSERT_TRUE(project->Save());
    const std::string folder = w.ProjectsFolder() + "/A";
    // A file that no leaf names, to show that the whole folder is moved with its contents.
    TempFolder::WriteBytes(folder + "/MatchSet/Gone/notes.txt", "mine");
    ASSERT_TRUE(project->GetContainer().Remove(gone, false));
    // The container no longer holds the node after Remove, so the test deletes it.
    delete gone;
    // The removal has to reach the disk before the clean-up, which moves nothing while the last
    // save has failed.
    ASSERT_TRUE(project->Save());
    project->RemoveUnusedFiles();
    const std::string unused = folder + "/Unused Files";
    EXPECT_FALSE(Exists(folder + "/MatchSet/Gone"));
    EXPECT_TRUE(Exists(unused + "/MatchSet/Gone/Gone.mda"));
    EXPECT_TRUE(Exists(unused + "/MatchSet/Gone/g.gda"));
    EXPECT_EQ(TempFolder::ReadBytes(unused + "/MatchSet/Gone/notes.txt"), "mine");
    EXPECT_TRUE(Exists(unused + "/Raw Images/g.ims"));
    EXPECT_TRUE(Exists(folder + "/MatchSet/Keep/Keep.mda"));
    EXPECT_TRUE(Exists(folder + "/MatchSet/Keep/k.gda"));
    EXPECT_TRUE(Exists(folder + "/Raw Images/k.ims"));
    // A second clean-up leaves the aside folder alone.
    const auto aside = Snapshot(unused);
    project->RemoveUnusedFiles();
    EXPECT_EQ(Snapshot(unused), aside);
}

TEST(ProjectOperations, CleanUpSkipsUnreadProjectsAndFailedWorkspaces)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    NProject* project = SavedProject(w);
    TempFolder::WriteBytes(w.ProjectsFolder() + "/A/Raw Images/stray.ims", "x");
    TempFolder::WriteBytes(w.temp / "Imported/listed.ims", "l");
    TempFolder::WriteBytes(w.temp / "Imported/stray.ims", "s");
    // Only "listed.ims" is made known to the workspace; "stray.ims" beside it stays unlisted and
    // is the one to be moved.
    w.workspace.GetImportFileManager().AddFile(PathOf(w.temp / "Imported/listed.ims"), 0,
                                              NStr(""));
    ASSERT_TRUE(w.workspace.Save());
    (void)project;

    {
        // Described only: nothing is cleaned.
        ProjectsManager projects;
        // A second manager and workspace read the saved file afresh, sharing no objects with the
        // fixture.
        NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
        ASSERT_TRUE(other.Open(PathOf(path)));
        other.NoteReadFailure();
        other.RemoveUnusedFiles();
        EXPECT_TRUE(Exists(w.ProjectsFolder() + "/A/Raw Images/stray.ims"));
        EXPECT_TRUE(Exists(w.temp / "Imported/stray.ims"));
    }
    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(other.Open(PathOf(path)));
    // Opening the workspace only describes its projects; this reads the project, so that the
    // clean-up can tell used files from stray ones.
    ASSERT_TRUE(projects.GetAt(0)->EnsureRead());
    other.RemoveUnusedFiles();
    // Each cleaned folder gets its own "Unused Files", in which a file keeps its path relative to
    // that folder.
    EXPECT_TRUE(Exists(w.ProjectsFolder() + "/A/Unused Files/Raw Images/stray.ims"));
    EXPECT_TRUE(Exists(w.temp / "Imported/Unused Files/stray.ims"));
    EXPECT_TRUE(Exists(w.temp / "Imported/listed.ims"));
    EXPECT_TRUE(Exists(w.ProjectsFolder() + "/A/Raw Images/r1.ims"));
}

namespace
{
// Installed as NFile's replace hook, it answers false to every call, which makes the workspace
// save fail.
bool RefuseEveryReplacement(const NFilePath& /*temporary*/, const NFilePath& /*target*/)
{
    return false;
}
} // namespace

TEST(ProjectOperations, CleanUpWaitsUntilTheDiskHoldsWhatTheProjectNames)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    NProject* project = SavedProject(w);
    ASSERT_TRUE(w.workspace.Save());
    const std::string folder = w.ProjectsFolder() + "/A";
    TempFolder::WriteBytes(folder + "/Raw Images/stray.ims", "x");

    // A save that fails: neither clean-up moves anything.
    AddLeafTo(*project, project->GetContainer().GetAt(0), "r2");
    {
        MessageRecorder boxes;
        NFile::SetReplaceHook(&RefuseEveryReplacement);
        // The result is kept and checked only after the hook is reset, since a failing ASSERT
        // would leave the function with the hook still installed for later tests.
        const bool saved = w.workspace.Save();
        NFile::SetReplaceHook(nullptr);
        ASSERT_FALSE(saved);
    }
    // Taken after the failed save, so that only the two clean-ups could account for a difference.
    const auto afterFailure = Snapshot(folder);
    project->RemoveUnusedFiles();
    w.workspace.RemoveUnusedFiles();
    EXPECT_EQ(Snapshot(folder), afterFailure);

    // Once saved, it goes on.
    ASSERT_TRUE(w.workspace.Save());
    w.workspace.RemoveUnusedFiles();
    EXPECT_TRUE(Exists(folder + "/Unused Files/Raw Images/stray.ims"));
    // The leaf added before the failed save is now in the saved project, so its data file counts
    // as used.
    EXPECT_TRUE(Exists(folder + "/MatchSet/M/r2.gda"));

    // An MS-Run file moved away from where its leaf names it: the next start-up's clean-up
    // leaves the folder that holds it.
    std::filesystem::create_directories(folder + "/MatchSet/M/Old");
    std::filesystem::rename(folder + "/MatchSet/M/r1.gda", folder + "/MatchSet/M/Old/r1.gda");
    MessageRecorder boxes;
    ProjectsManager projects;
    NWorkspace again(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(again.Open(PathOf(path)));
    ASSERT_EQ(projects.GetCount(), 1);
    ASSERT_TRUE(projects.GetAt(0)->EnsureRead());
    // Taken after opening and reading, which leaves the clean-up as the only possible cause of a
    // change.
    const auto before = Snapshot(folder);
    again.RemoveUnusedFiles();
    EXPECT_EQ(Snapshot(folder), before);
}

TEST(ProjectOperations, CollectedFilesAndFolders)
{
    WorkspaceFixture w;
    NProject* project = w.Create("A");
    NPopulation* root = AddRootTo(*project, "M");
    NPopulation* sub =
        root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    AddLeafTo(*project, root, "r");
    AddLeafTo(*project, sub, "s");
    NFilePathArray files;
    CollectProjectFiles(*project, files);
    const std::string f = w.ProjectsFolder() + "/A";
    // The order matters: project file, root file, then each leaf's data file followed by its
    // image. "S" is created before leaf "r", yet r's files come first, and "S" has no ".mda" of
    // its own.
    const std::vector<std::string> expected = {
        f + "/A.prj", f + "/MatchSet/M/M.mda", f + "/MatchSet/M/r.gda", f + "/Raw Images/r.ims",
        f + "/MatchSet/M/S/s.gda", f + "/Raw Images/s.ims"};
    ASSERT_EQ(files.GetCount(), int(expected.size()));
    for (int i = 0; i < files.GetCount(); ++i)
        EXPECT_EQ(Str(files[i]->GetString()), expected[std::size_t(i)]);
    NFilePathArray folders;
    CollectProjectFolders(*project, folders);
    ASSERT_EQ(folders.GetCount(), 3);
    EXPECT_EQ(Str(folders[2]->GetString()), f + "/MatchSet/M/S");
}

TEST(ProjectOperations, CreateAndOpenRefuseWhatIsListed)
{
    WorkspaceFixture w;
    NProject* a = SavedProject(w);
    EXPECT_EQ(w.projects.OpenProject(a->GetFileIdentity().GetPath(), true, true, nullptr,
                                     nullptr, NFilePath()),
              nullptr);
    EXPECT_EQ(w.projects.GetCount(), 1);
    // Where OpenProject gives null for a listed path, this call hands back the project already in
    // the list.
    EXPECT_EQ(w.projects.OpenOrCreateProject(false, NStr("A"), NStr(""),
                                             a->GetFileIdentity().GetPath()),
              a);
    // A folder that cannot be made.
    TempFolder::WriteBytes(w.temp / "file", "x");
    MessageRecorder boxes;
    // "file" is a regular file, so no folder "X" can be made below it.
    EXPECT_EQ(w.projects.CreateProject(false, NStr("X"), NStr(""), PathOf(w.temp / "file/X/X.prj")),
              nullptr);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    // The / binds tighter than +, so the path is joined first and the text is added around it.
    EXPECT_EQ(boxes.Messages()[0].text,
              "The folder '" + w.temp / "file/X" + " ' and the project cannot be created.");
}
