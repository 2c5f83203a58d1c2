/*
 * Runs project imports from start to end on real files in a temporary folder. A fixture saves and
 * archives one project, and a scripted host, folder answers and a message recorder play the user.
 * A test usually changes the disk or the archive, queues its answers, imports, then compares
 * folder fingerprints, the project list and the messages. Answers must be queued before the import
 * starts. Later groups cover RestoreBackup, path conversion, tutorials restored at program start
 * and closing the shown runs.
 */
#include "project/ProjectImport.h"

#include "base/NFilePathArray.h"
#include "platform/NSettingsStore.h"
#include "project/BackupRestoreConvert.h"
#include "project/CUnzipper.h"
#include "project/CZipper.h"
#include "project/NPopulationLeaf.h"
#include "project/ProjectExport.h"

#include "HostileZip.h"
#include "ShellRun.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using Choice = ArchiveImportHost::RestoreChoice;
// The presenter numbers a question's buttons from kFirstButton, so yes is the first button and no
// the one after it.
constexpr int kYes = NTaskDialogPresenter::kFirstButton;
constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;

/// Answers the chooser with a row and RestoreDialog with the queued choices; records the rows.
class ScriptedHost : public ArchiveImportHost
{
public:
    // Installing returns the host that was active before. It is kept and put back by the
    // destructor, so hosts must be destroyed in the reverse order of their making.
    ScriptedHost() : m_previous(Install(this)) {}
    ~ScriptedHost() override { (void)Install(m_previous); }
    // Records what the chooser was shown before it looks at row, so a cancelled choice is recorded
    // too. A row outside the list counts as cancelling: with two files, 0 and 1 pick one, while -1
    // and 2 return false and leave out untouched.
    bool ChooseProject(const NBaseString& title, const NBaseString& buttonText,
                       const NFilePathArray& entryNames, const NFilePathArray& files,
                       NFilePath& out) override
    {
        chooserTitle = title.GetText();
        chooserButton = buttonText.GetText();
        listed.clear();
        for (const NFilePath* name : entryNames)
            listed.push_back(name->GetText());
        if (row < 0 || row >= files.GetCount())
            return false;
        out = *files[row];
        return true;
    }
    // Counts the dialog and notes the folder first, then takes the front choice. With one choice
    // queued the first call gets it and a second call gets Cancelled, so a test that queues
    // nothing acts as a user who cancels.
    Choice AskRestoreKind(const NBaseString& originalFolder) override
    {
        ++dialogs;
        originalFolders.push_back(originalFolder.GetText());
        if (choices.empty())
            return Choice::Cancelled;
        const Choice choice = choices.front();
        choices.pop_front();
        return choice;
    }
    // Notes the request as "match set -> project" and reports success without changing either
    // object.
    bool AddMatchSetToProject(NPopulation& matchSet, NProject& target) override
    {
        added.push_back(std::string(matchSet.GetName().GetText()) + " -> " +
                        target.GetName().GetText());
        return true;
    }

    bool IsRunShown() override { return runShown; }
    bool CloseAllSheets() override
    {
        // Counted before the answer is given, so a refused closing still shows up as one call.
        ++closings;
        return sheetsClose;
    }

    bool CloseProjectSheets(NProject&) override { return projectSheetsClose; }

    bool runShown = false;
    bool sheetsClose = true;
    bool projectSheetsClose = true;
    int closings = 0;
    int row = 0;
    std::deque<Choice> choices;
    int dialogs = 0;
    std::vector<std::string> originalFolders;
    std::vector<std::string> listed;
    std::vector<std::string> added;
    std::string chooserTitle;
    std::string chooserButton;

private:
    // The host active before this one; it has to outlive this object, because the destructor
    // installs it again.
    ArchiveImportHost* m_previous;
};

/// Everything left below folder that is not a regular file of the destination: temporaries.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> found;
    // A recursive iterator throws on a folder that does not exist, so a missing folder is answered
    // here as having no leftovers.
    if (!std::filesystem::exists(folder))
        return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // The first mark has to begin the name, while the other three may follow another name, so
        // "P1.old-1" is found as well. Folders are visited like files, and just the last part of
        // the path is compared.
        if (name.starts_with(".spx-restore-") || name.find(".restore-") != std::string::npos ||
            name.find(".old-") != std::string::npos || name.find(".failed-") != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

/// P1 with M1 (r1, "Gél 3") and its sub-match set S (r2), saved and archived into P1.pex.
class ProjectImportTest : public ::testing::Test
{
protected:
    ProjectImportTest() : m_previous(NSettingsStore::Install(&m_store))
    {
        // The value is copied into a string, since the pointer from getenv may no longer be valid
        // once setenv has run. An unset variable is kept as an empty string.
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = run != nullptr ? run : "";
        std::filesystem::create_directories(w.temp / "run");
        // Points the runtime folder into the fixture's own temporary folder. WorkFoldersGone looks
        // there, so a work folder that an import leaves behind makes it return false.
        setenv("XDG_RUNTIME_DIR", (w.temp / "run").c_str(), 1);
        p1 = w.Create("P1");
        NPopulation* m1 = AddRootTo(*p1, "M1");
        // S hangs below M1 and not beside it, so the project has one root match set but three
        // leaves: two in M1 and one in S. The counts in the tests rest on this.
        NPopulation* s = m1->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                         Tree<NPopulation>::kLast);
        (void)AddLeafTo(*p1, m1, "r1");
        (void)AddLeafTo(*p1, m1, "Gél 3");
        (void)AddLeafTo(*p1, s, "r2");
        EXPECT_TRUE(p1->Save());
        identifier = p1->GetFileIdentity().GetIdentifier();
        archive = w.temp / "P1.pex";
        // Takes the messages of the export, so that the recorder of a test starts with those of
        // the import.
        MessageRecorder quiet;
        EXPECT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(archive)));
        // Both fingerprints describe the saved project just as it was archived. A test that
        // changes a file and then finds this value again knows that the archive's content came
        // back.
        original = TreeFingerprint(Folder());
        images = TreeFingerprint(Folder() + "/Raw Images");
    }
    // The body runs before the members are destroyed, so m_store still exists when the earlier
    // store is put back. An empty m_oldRuntime means there was nothing to restore, so the variable
    // is removed.
    ~ProjectImportTest() override
    {
        if (m_oldRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        (void)NSettingsStore::Install(m_previous);
    }

    [[nodiscard]] std::string Folder() const { return w.ProjectsFolder() + "/P1"; }

    /// As on a machine that never had the project.
    void Forget()
    {
        // The project leaves the list before its files are deleted. A failed assertion here
        // returns from Forget alone, and the calling test goes on.
        ASSERT_TRUE(w.projects.RemoveAndDelete(p1));
        // The project object is gone, so the pointer is cleared; a test can tell from it whether
        // Forget has already run.
        p1 = nullptr;
        std::filesystem::remove_all(Folder());
    }

    // is_empty throws when the folder is missing, so this relies on the constructor having made
    // "run".
    [[nodiscard]] bool WorkFoldersGone() const { return std::filesystem::is_empty(w.temp / "run"); }

    // The order of these members matters. m_store must be built before the initializer of
    // m_previous installs it, and host, declared after w, is taken out before the workspace goes
    // away.
    NSettingsStore m_store{NFilePath()};
    NSettingsStore* m_previous;
    std::string m_oldRuntime;
    WorkspaceFixture w;
    ScriptedHost host;
    // Null after Forget. An import does not update it, so tests look up the restored project by
    // its path.
    NProject* p1 = nullptr;
    GlobalID identifier;
    std::string archive;
    std::string original;
    std::string images;
};

TEST_F(ProjectImportTest, OriginalPathsRestoreTheRecordedFolderUnderItsOwnIdentifier)
{
    Forget();
    // One choice is queued, so the import may ask one time; another question would be answered
    // with Cancelled and the import would fail.
    host.choices = {Choice::OriginalPaths};
    MessageRecorder messages;
    ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
    // The choice names the folder it makes.
    EXPECT_EQ(host.originalFolders, std::vector<std::string>{Folder()});
    EXPECT_EQ(host.chooserTitle, "Import Project");
    EXPECT_EQ(host.chooserButton, "Import");
    EXPECT_EQ(host.listed, std::vector<std::string>{w.ProjectFile("P1")});
    // The project returns to the place its files already record, so the whole folder can be
    // compared and not just its images.
    EXPECT_EQ(TreeFingerprint(Folder()), original);
    NProject* restored = w.projects.FindByPath(PathOf(w.ProjectFile("P1")));
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->GetFileIdentity().GetIdentifier() == identifier);
    EXPECT_EQ(restored->GetContainer().GetCount(), 1);
    EXPECT_TRUE(w.workspace.IsVisible(restored));
    // A single message means that the import succeeded without asking through a message box; the
    // destination was empty, so there was nothing to replace.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Successfully restored");
    EXPECT_EQ(messages.Messages()[0].detail, "1 projects were restored.");
    EXPECT_TRUE(WorkFoldersGone());
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
}

TEST_F(ProjectImportTest, NewLocationRebuildsTheProjectLayoutThere)
{
    Forget();
    host.choices = {Choice::NewLocation};
    FolderAnswers folders;
    // The answer names the parent folder. The import adds the project's own folder to it, so X
    // gives X/P1.
    folders.answers.push_back(w.temp / "X");
    MessageRecorder messages;
    ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
    EXPECT_EQ(folders.titles, std::vector<std::string>{"Import Project-P1.prj"});
    EXPECT_EQ(folders.prompts, std::vector<std::string>{"Choose the destination folder:"});
    // The images as they were; the project and match-set files now record the new place.
    EXPECT_EQ(TreeFingerprint(w.temp / "X/P1/Raw Images"), images);
    EXPECT_TRUE(Exists(w.temp / "X/P1/MatchSet/M1/M1.mda"));
    EXPECT_TRUE(Exists(w.temp / "X/P1/MatchSet/M1/S/r2.gda"));
    EXPECT_TRUE(Exists(w.temp / "X/P1/Raw Images/Gél 3.ims"));
    NProject* restored = w.projects.FindByPath(PathOf(w.temp / "X/P1/P1.prj"));
    ASSERT_NE(restored, nullptr);
    // The MS-Runs follow the project to its new folder.
    std::vector<NPopulationLeaf*> leaves;
    restored->GetContainer().GetAt(0)->CollectAllLeaves(leaves, true);
    // r1 and "Gél 3" from M1 plus r2 from S.
    ASSERT_EQ(leaves.size(), 3u);
    for (const NPopulationLeaf* leaf : leaves)
    {
        const std::string image = leaf->GetImageID().GetPath().GetText();
        EXPECT_TRUE(image.starts_with(w.temp / "X/P1/Raw Images/")) << image;
        EXPECT_TRUE(Exists(image)) << image;
    }
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(ProjectImportTest, ReplacingTheOpenProjectKeepsItsIdentifierAndPlace)
{
    // Makes the folder differ from the archive. Without this the fingerprint check below would
    // also pass if the import had written nothing.
    TempFolder::WriteBytes(Folder() + "/Raw Images/r1.ims", "changed since the backup");
    const int count = w.projects.GetCount();
    MessageRecorder messages;
    // With P1 still listed, this question takes the place of the restore-kind dialog, which is why
    // host.dialogs stays 0.
    messages.Answer(kYes);
    ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
    ASSERT_GE(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Import Project");
    EXPECT_EQ(messages.Messages()[0].text, "Do you want to replace the project 'P1'?");
    EXPECT_EQ(messages.Messages()[0].detail, "The project 'P1' already exists.");
    EXPECT_EQ(host.dialogs, 0);
    EXPECT_EQ(TreeFingerprint(Folder()), original);
    // The project is replaced in the list, not added beside the old one.
    EXPECT_EQ(w.projects.GetCount(), count);
    NProject* restored = w.projects.FindByPath(PathOf(w.ProjectFile("P1")));
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->GetFileIdentity().GetIdentifier() == identifier);
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
}

TEST_F(ProjectImportTest, AnotherFolderGivesASecondProjectANewIdentifier)
{
    FolderAnswers folders;
    folders.answers.push_back(w.temp / "Y");
    MessageRecorder messages;
    // No does not end the import here: it leads to the folder question, and the copy goes to Y/P1.
    messages.Answer(kNo);
    ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
    EXPECT_EQ(folders.prompts, std::vector<std::string>{"Choose destination folder"});
    EXPECT_EQ(TreeFingerprint(Folder()), original);
    NProject* second = w.projects.FindByPath(PathOf(w.temp / "Y/P1/P1.prj"));
    ASSERT_NE(second, nullptr);
    // Both projects are now listed at the same time, so the copy must get an identifier of its own
    // while P1 keeps the archived one.
    EXPECT_FALSE(second->GetFileIdentity().GetIdentifier() == identifier);
    EXPECT_TRUE(p1->GetFileIdentity().GetIdentifier() == identifier);
}

TEST_F(ProjectImportTest, DeclinedOrCancelledChoicesRestoreNothing)
{
    struct Case
    {
        const char* label;
        std::vector<int> answers;
        std::vector<std::string> folders;
        bool forget;
        std::vector<Choice> choices;
    };
    const std::vector<Case> cases = {
        {"dialog cancelled", {}, {}, true, {}},
        {"folder cancelled", {}, {}, true, {Choice::NewLocation}},
        {"replace cancelled", {NTaskDialogPresenter::kClosed}, {}, false, {}},
        {"existing files kept", {kNo}, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Forget needs a project that is still listed; after its first run p1 is null and the
        // guard keeps it from running again.
        if (c.forget && p1 != nullptr)
            Forget();
        // Replaces whatever an earlier case left in the queue. An empty list makes the host answer
        // Cancelled.
        host.choices.assign(c.choices.begin(), c.choices.end());
        FolderAnswers folders;
        MessageRecorder messages;
        for (const int answer : c.answers)
            messages.Answer(answer);
        EXPECT_FALSE(ImportProjectArchive(PathOf(archive)));
        ASSERT_FALSE(messages.Messages().empty());
        // The closing summary is the last message, whatever was asked or told before it.
        EXPECT_EQ(messages.Messages().back().text, "No project have been restored.");
        EXPECT_TRUE(WorkFoldersGone());
    }
    EXPECT_FALSE(Exists(Folder() + "/P1.prj"));
}

TEST_F(ProjectImportTest, ArchivesWithoutAProjectOrNotZipsAreRefused)
{
    const std::string noProject = w.temp / "none.pex";
    {
        // The archive holds a match-set file and no project file: a readable ZIP, but with nothing
        // to offer in the chooser. The writer is destroyed at the end of the block, before the
        // import opens the file.
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(noProject);
        ASSERT_NE(zip, nullptr);
        zip->AddFiles({Folder() + "/MatchSet/M1/M1.mda"}, nullptr, nullptr);
        ASSERT_TRUE(zip->Publish());
    }
    TempFolder::WriteBytes(w.temp / "bad.pex", "not an archive");
    struct Case
    {
        std::string archive;
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {noProject, "Unable to restore files", "Backup doesn't contain 'Project' file."},
        {w.temp / "bad.pex", "Unable to read archive", "Backup is invalid."},
    };
    for (const Case& c : cases)
    {
        MessageRecorder messages;
        EXPECT_FALSE(ImportProjectArchive(PathOf(c.archive)));
        // The cause comes first and the summary second. The same summary closes both cases, so the
        // first message is what tells them apart.
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_EQ(messages.Messages()[0].text, c.text);
        EXPECT_EQ(messages.Messages()[0].detail, c.detail);
        EXPECT_EQ(messages.Messages()[1].text, "Unable to read backuped files.");
        // The import has to stop before the chooser, which would have filled this list.
        EXPECT_TRUE(host.listed.empty());
    }
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(ProjectImportTest, TwoProjectsAreOfferedAndRefusedByRestoreBackup)
{
    NProject* p2 = w.Create("P2");
    ASSERT_TRUE(p2->Save());
    MessageRecorder messages;
    const std::string both = w.temp / "both.pex";
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1, p2}, PathOf(both)));
    ASSERT_TRUE(w.projects.RemoveAndDelete(p2));
    std::filesystem::remove_all(w.ProjectsFolder() + "/P2");
    // Rows count from 0 in the order of host.listed, so 1 picks P2. P1 is still listed in the
    // workspace, but it was not picked and no question about it is needed.
    host.row = 1;
    host.choices = {Choice::OriginalPaths};
    ASSERT_TRUE(ImportProjectArchive(PathOf(both)));
    EXPECT_EQ(host.listed, (std::vector<std::string>{w.ProjectFile("P1"), w.ProjectFile("P2")}));
    EXPECT_TRUE(Exists(w.ProjectFile("P2")));
    EXPECT_NE(w.projects.FindByPath(PathOf(w.ProjectFile("P2"))), nullptr);

    // A new recorder, so the count below covers this call alone. RestoreBackup refuses an archive
    // with two projects instead of offering a choice between them.
    MessageRecorder refused;
    EXPECT_FALSE(RestoreBackup(NStr("Insert Project"), PathOf(both), PathOf(w.temp / "T"), true));
    ASSERT_EQ(refused.Messages().size(), 1u);
    EXPECT_EQ(refused.Messages()[0].text, "Restore can not be performed");
    EXPECT_EQ(refused.Messages()[0].detail, "Backup files contains more than one projects.");
}

TEST_F(ProjectImportTest, DamagedOrForeignArchivesLeaveTheExistingProjectUntouched)
{
    // One byte of an image flipped inside the archive.
    std::string bytes = TempFolder::ReadBytes(archive);
    const std::string image = Folder() + "/Raw Images/r2.ims";
    // In a ZIP file the local header with the entry's name stands before its data, and the central
    // directory repeats the names at the end. The first match is therefore the one next to the
    // image's bytes.
    const std::size_t at = bytes.find(image);
    ASSERT_NE(at, std::string::npos);
    // Counts from the end of the name and changes one bit there: 0x41 would become 0x01. The
    // archive keeps its length and its directory, so the damage shows when the entry itself is
    // read.
    bytes[at + image.size() + 14] = char(bytes[at + image.size() + 14] ^ 0x40);
    const std::string damaged = w.temp / "damaged.pex";
    TempFolder::WriteBytes(damaged, bytes);
    // Info-ZIP with another password.
    std::string output;
    // The leading slash is cut off and zip runs from the root folder, so "/a/P1.prj" is named
    // "a/P1.prj" and still found.
    ASSERT_EQ(RunShell("cd / && zip -q -P other '" + (w.temp / "foreign.pex") + "' '" +
                           w.ProjectFile("P1").substr(1) + "'",
                       output),
              0)
        << output;
    for (const std::string& path : {damaged, w.temp / "foreign.pex"})
    {
        SCOPED_TRACE(path);
        MessageRecorder messages;
        // The user agrees to replace, so the failure below has to come from the archive and not
        // from a declined question.
        messages.Answer(kYes);
        EXPECT_FALSE(ImportProjectArchive(PathOf(path)));
        EXPECT_EQ(TreeFingerprint(Folder()), original);
        EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
        for (const MessageRecorder::Message& message : messages.Messages())
            EXPECT_NE(message.text, "Successfully restored");
        EXPECT_NE(w.projects.FindByPath(PathOf(w.ProjectFile("P1"))), nullptr);
    }
}

TEST_F(ProjectImportTest, ReplaceFailingAtItsLastFileKeepsTheOldProjectOpenable)
{
    // An archive of every file but the last: the restore fails when it reaches it.
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(archive, entries, opened));
    // The project file in the archive still names the dropped file, so the restore gets through
    // the other entries before it finds one missing.
    entries.pop_back();
    const std::string partial = w.temp / "partial.pex";
    {
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(partial);
        ASSERT_NE(zip, nullptr);
        zip->AddFiles(entries, nullptr, nullptr);
        ASSERT_TRUE(zip->Publish());
    }
    // Makes the existing folder differ from the archive, so that "old project kept" and "archive
    // restored" give different fingerprints. The fingerprint is taken after this change for the
    // same reason.
    TempFolder::WriteBytes(Folder() + "/Raw Images/r2.ims", "newer than the backup");
    const std::string before = TreeFingerprint(Folder());
    MessageRecorder messages;
    messages.Answer(kYes);
    EXPECT_FALSE(ImportProjectArchive(PathOf(partial)));
    EXPECT_EQ(TreeFingerprint(Folder()), before);
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
    NProject* kept = w.projects.FindByPath(PathOf(w.ProjectFile("P1")));
    ASSERT_NE(kept, nullptr);
    // A separate manager has to read the project from disk, so this tests the files themselves and
    // not just the entry still held in the fixture's list.
    ProjectsManager other;
    EXPECT_NE(
        other.OpenProject(PathOf(w.ProjectFile("P1")), true, false, nullptr, nullptr, NFilePath()),
        nullptr);
}

TEST_F(ProjectImportTest, OlderFormatStopsAtTheConversionAndLeavesNoWorkFolder)
{
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P1"));
    const std::size_t at = text.find("<Version>");
    ASSERT_NE(at, std::string::npos);
    // Replaces the text from the opening tag up to, but not including, the closing tag.
    // "<Version>N</Version>" becomes "<Version>16</Version>" whatever length N has.
    text.replace(at, text.find("</Version>") - at, "<Version>16");
    TempFolder::WriteBytes(w.ProjectFile("P1"), text);
    // This recorder sees the export as well as the import, so the checks below search the messages
    // or take the last one instead of counting them.
    MessageRecorder messages;
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(w.temp / "old.pex")));
    Forget();
    EXPECT_FALSE(ImportProjectArchive(PathOf(w.temp / "old.pex")));
    // The conversion of older projects is where it stops, telling so.
    bool refused = false;
    for (const MessageRecorder::Message& message : messages.Messages())
        refused = refused || message.detail.find("cannot convert a project of an older format") !=
                                 std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_EQ(messages.Messages().back().text, "No project have been restored.");
    // The import stops before it would ask where to restore, so no destination is ever chosen.
    EXPECT_EQ(host.dialogs, 0);
    EXPECT_FALSE(Exists(Folder()));
    EXPECT_TRUE(WorkFoldersGone());
}

TEST_F(ProjectImportTest, FilesOutsideTheProjectFolderAreNotRestored)
{
    // The project refers to an image kept outside its folder.
    const std::string outside = w.temp / "Elsewhere/x.ims";
    TempFolder::WriteBytes(outside, "outside");
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P1"));
    // Puts the path just before the closing tag, so the project itself names the outside image and
    // the entry cannot be passed over as unknown to the project.
    text.insert(text.find("</Project>"), "<Path>" + outside + "</Path>\n");
    TempFolder::WriteBytes(w.ProjectFile("P1"), text);
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(archive, entries, opened));
    // AddFiles reads from these paths on disk. The edited project file goes in at the front, and
    // the outside image becomes the last entry.
    entries.front() = w.ProjectFile("P1");
    entries.push_back(outside);
    const std::string withOutside = w.temp / "outside.pex";
    {
        std::unique_ptr<Zip> zip = OpenArchiveForWriting(withOutside);
        ASSERT_NE(zip, nullptr);
        zip->AddFiles(entries, nullptr, nullptr);
        ASSERT_TRUE(zip->Publish());
    }
    Forget();
    // The original is deleted, so if the file exists after the import, the import made it.
    std::filesystem::remove_all(w.temp / "Elsewhere");
    host.choices = {Choice::NewLocation};
    FolderAnswers folders;
    folders.answers.push_back(w.temp / "X");
    MessageRecorder messages;
    ASSERT_TRUE(ImportProjectArchive(PathOf(withOutside)));
    // Three places are checked: the recorded path, the project's new folder, and a folder of the
    // same name beside the project.
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(w.temp / "X/P1/x.ims"));
    EXPECT_FALSE(Exists(w.temp / "X/Elsewhere"));
    EXPECT_TRUE(Exists(w.temp / "X/P1/P1.prj"));
}

TEST_F(ProjectImportTest, ArchiveContentNeverNamesAFolderOutsideTheChosenOne)
{
    // A project entry "...prj", and a project file whose recorded path ends in "/..".
    const std::string sentinel = w.temp / "Sentinel";
    // A file beside the project folders whose survival is checked after each import.
    TempFolder::WriteBytes(sentinel + "/keep", "keep");
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P1"));
    // The name is ".." followed by ".prj", so a folder named after the file without its extension
    // would be the parent folder.
    const std::string prj = w.temp / "src/...prj";
    TempFolder::WriteBytes(prj, text);
    std::string climbing = text;
    const std::string recorded = "<Path>" + w.ProjectFile("P1") + "</Path>";
    ASSERT_NE(climbing.find(recorded), std::string::npos);
    // The folder recorded for the project now ends in a step upwards, while the archive entry
    // itself has the ordinary name Q.prj.
    climbing.replace(climbing.find(recorded), recorded.size(), "<Path>" + Folder() + "/..</Path>");
    TempFolder::WriteBytes(w.temp / "src/Q/Q.prj", climbing);
    for (const std::string& source : {prj, w.temp / "src/Q/Q.prj"})
    {
        SCOPED_TRACE(source);
        const std::string hostile = w.temp / "hostile.pex";
        {
            std::unique_ptr<Zip> zip = OpenArchiveForWriting(hostile);
            ASSERT_NE(zip, nullptr);
            zip->AddFiles({source}, nullptr, nullptr);
            ASSERT_TRUE(zip->Publish());
        }
        // Taken after the archive is written, so that file belongs to both fingerprints and
        // anything the import adds or removes would show.
        const std::string before = TreeFingerprint(w.temp.Path());
        // Two choices are queued, so that a repeated dialog is accepted again; the refusal then
        // does not depend on a cancelled answer.
        host.choices = {Choice::OriginalPaths, Choice::OriginalPaths};
        MessageRecorder messages;
        messages.Answer(kNo);
        EXPECT_FALSE(ImportProjectArchive(PathOf(hostile)));
        EXPECT_EQ(TreeFingerprint(w.temp.Path()), before);
        EXPECT_EQ(TempFolder::ReadBytes(sentinel + "/keep"), "keep");
        EXPECT_EQ(messages.Messages().back().text, "No project have been restored.");
        EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
        EXPECT_TRUE(WorkFoldersGone());
        // RestoreBackup refuses the same archives into a chosen folder.
        MessageRecorder backup;
        EXPECT_FALSE(
            RestoreBackup(NStr("Insert Project"), PathOf(hostile), PathOf(w.temp / "T"), true));
        // is_empty throws for a missing folder, so this also says that T exists: the destination
        // may be created, but nothing is put into it.
        EXPECT_TRUE(std::filesystem::is_empty(w.temp / "T"));
    }
}

TEST_F(ProjectImportTest, RestoreBackupNeverEmptiesAFolderThatHoldsFiles)
{
    const std::string tutorials = w.temp / "T";
    // The archive would land in T/P1, which now holds a file that does not come from it.
    TempFolder::WriteBytes(tutorials + "/P1/notes.txt", "mine");
    MessageRecorder messages;
    EXPECT_FALSE(RestoreBackup(NStr("Insert Project"), PathOf(archive), PathOf(tutorials), true));
    EXPECT_EQ(TempFolder::ReadBytes(tutorials + "/P1/notes.txt"), "mine");
    // With the folder gone and P1 no longer listed, the same call succeeds; the file alone was not
    // the only thing removed, as Forget also clears the original project.
    std::filesystem::remove_all(tutorials + "/P1");
    Forget();
    ASSERT_TRUE(RestoreBackup(NStr("Insert Project"), PathOf(archive), PathOf(tutorials), true));
    EXPECT_EQ(TreeFingerprint(tutorials + "/P1/Raw Images"), images);
    EXPECT_TRUE(Exists(tutorials + "/P1/MatchSet/M1/M1.mda"));
    NProject* restored = w.projects.FindByPath(PathOf(tutorials + "/P1/P1.prj"));
    ASSERT_NE(restored, nullptr);
    // RestoreBackup opens the project without showing it, whereas ImportProjectArchive makes the
    // restored project visible.
    EXPECT_FALSE(w.workspace.IsVisible(restored));
}

TEST(BackupRestoreConvert, MapsArchivedPathsToRestoredOnes)
{
    // The two lists are paired by position: the first archived path belongs to the first restored
    // one.
    const BackupRestoreConvert converter({"C:\\A\\P\\P.prj", "C:\\A\\P\\MatchSet\\M.mda"},
                                         {"/r/P.prj", "/r/MatchSet/M.mda"});
    struct Case
    {
        std::string in;
        std::string out;
        bool converted;
    };
    // The archived spelling uses backslashes and capitals, yet "c:/a/p/matchset/m.mda" finds its
    // partner. A path that is not in the list returns false and comes out as it went in, even
    // though its folder is known.
    const std::vector<Case> cases = {
        {"c:/a/p/matchset/m.mda", "/r/MatchSet/M.mda", true},
        {"C:/A/P/P.prj", "/r/P.prj", true},
        {"C:/A/P/Raw Images/x.ims", "C:/A/P/Raw Images/x.ims", false},
    };
    for (const Case& c : cases)
    {
        NFilePath out;
        EXPECT_EQ(converter.Convert(PathOf(c.in), out), c.converted) << c.in;
        EXPECT_EQ(std::string(out.GetText()), c.out);
    }
    EXPECT_TRUE(converter.IsActive());
    EXPECT_FALSE(BackupRestoreConvert({}, {}).IsActive());
    // Entries that differ only in case are two files: neither is taken for a third spelling.
    const BackupRestoreConvert twins({"/p/A.gda", "/p/a.gda"}, {"/r/A.gda", "/r/a.gda"});
    NFilePath out;
    // An exact match settles it first: "/p/a.gda" takes the second pair. "/p/A.GDA" fits both when
    // case is ignored, so it is not converted.
    EXPECT_TRUE(twins.Convert(PathOf("/p/a.gda"), out));
    EXPECT_EQ(std::string(out.GetText()), "/r/a.gda");
    EXPECT_FALSE(twins.Convert(PathOf("/p/A.GDA"), out));
    // Used through the base type, the copy has to carry the pairs with it: the same path gives the
    // same result as from the converter.
    const std::unique_ptr<FilePathConvert> clone = converter.Clone();
    EXPECT_TRUE(clone->Convert(PathOf("C:/A/P/P.prj"), out));
    EXPECT_EQ(std::string(out.GetText()), "/r/P.prj");
}
} // namespace

namespace
{
/// One start of the program: a new workspace over the fixture's folders with a tutorials folder.
struct Start
{
    explicit Start(const WorkspaceFixture& w, const std::string& tutorials)
        : workspace(projects, Locations(w, tutorials))
    {
        // As the program does: the workspace is installed once it is open.
        InstallWorkspace(nullptr);
        workspace.OpenAtStartup();
        InstallWorkspace(&workspace);
        EXPECT_TRUE(workspace.Save());
    }
    // Runs before the members are destroyed, so the installed pointer never refers to a workspace
    // that is gone.
    ~Start() { InstallWorkspace(nullptr); }
    static WorkspaceLocations Locations(const WorkspaceFixture& w, const std::string& tutorials)
    {
        // The fixture's locations with one change, the tutorials folder. Starts made from the same
        // fixture therefore read and write the same workspace file.
        WorkspaceLocations locations = WorkspaceFixture::Locations(w.temp);
        locations.tutorials = PathOf(tutorials);
        return locations;
    }
    // Declared before workspace, which is built with a reference to it and must be destroyed
    // first.
    ProjectsManager projects;
    NWorkspace workspace;
};

TEST_F(ProjectImportTest, TutorialsAreRestoredAtTheFirstStartAndOpenedAfterwards)
{
    Forget();
    const std::string tutorials = w.temp / "App/Tutorials";
    std::filesystem::create_directories(tutorials);
    std::filesystem::copy_file(archive, tutorials + "/P1.pex");
    // A file of another kind beside the archive. It must be passed over without a message, as the
    // empty recorder at the end shows.
    TempFolder::WriteBytes(tutorials + "/readme.txt", "not an archive");
    const std::string file = w.ProjectsFolder() + "/Tutorials/P1/P1.prj";
    MessageRecorder messages;
    std::string restored;
    {
        Start first(w, tutorials);
        ASSERT_EQ(first.projects.GetCount(), 1);
        EXPECT_EQ(std::string(first.projects.GetAt(0)->GetFileIdentity().GetPath().GetText()),
                  file);
        // The tutorial is in the project list but not shown to the user.
        EXPECT_TRUE(first.workspace.GetVisibleProjects().empty());
        EXPECT_EQ(TreeFingerprint(w.ProjectsFolder() + "/Tutorials/P1/Raw Images"), images);
        restored = TreeFingerprint(w.ProjectsFolder() + "/Tutorials");
    }
    // The constructor of Start saved the workspace, and the file must name the restored project
    // for the next start to open it.
    EXPECT_NE(TempFolder::ReadBytes(w.ProjectsFolder() + "/Experiment3.mws").find(file),
              std::string::npos);
    {
        // The workspace lists it: nothing is restored again.
        Start second(w, tutorials);
        EXPECT_EQ(second.projects.GetCount(), 1);
    }
    // Without its workspace file the program starts as if new, while the restored tutorial stays
    // on disk. It has to be opened from there and not written again.
    std::filesystem::remove(w.ProjectsFolder() + "/Experiment3.mws");
    {
        // A new workspace opens the project restored before.
        Start third(w, tutorials);
        ASSERT_EQ(third.projects.GetCount(), 1);
        EXPECT_NE(third.projects.FindByPath(PathOf(file)), nullptr);
    }
    // The same fingerprint as after the first start: neither later start changed a restored file.
    EXPECT_EQ(TreeFingerprint(w.ProjectsFolder() + "/Tutorials"), restored);
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_TRUE(WorkFoldersGone());
    // Each Start leaves no workspace installed, so the fixture's own is put back before its
    // destruction.
    InstallWorkspace(&w.workspace);
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, ArchiveMadeOnWindowsByPythonOpensWithItsRuns)
{
    // The files of P1 as a Windows machine would archive them: names and recorded paths under
    // C:\Data\P1, deflated and stored entries, no encryption.
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(archive, entries, opened));
    std::string list;
    // Builds the items of a Python list, such as 'a','b', with a trailing comma, which Python
    // allows.
    for (const std::string& entry : entries)
        list += "'" + entry + "',";
    // win() replaces the project folder by C:\Data\P1 and turns the slashes after it into
    // backslashes, stopping at < or a quote so that closing tags stay whole. The replacement is a
    // function because re.sub would read backslashes in a plain string as escapes. Project and
    // match-set files are rewritten as text and other files copied as bytes; entries 0, 2, 4 are
    // deflated and 1, 3, 5 stored.
    const std::string script =
        "import re, zipfile\n"
        "folder = '" +
        Folder() +
        "'\n"
        "def win(text):\n"
        "    return re.sub(re.escape(folder) + r'([^<\"]*)',\n"
        "                  lambda m: 'C:\\\\Data\\\\P1' + m.group(1).replace('/', '\\\\'), text)\n"
        "z = zipfile.ZipFile('" +
        (w.temp / "windows.zip") +
        "', 'w')\n"
        "for i, path in enumerate([" +
        list +
        "]):\n"
        "    data = open(path, 'rb').read()\n"
        "    if path.endswith(('.prj', '.mda')):\n"
        "        data = win(data.decode('utf-8')).encode('utf-8')\n"
        "    info = zipfile.ZipInfo(win(path))\n"
        "    info.compress_type = zipfile.ZIP_DEFLATED if i % 2 == 0 else zipfile.ZIP_STORED\n"
        "    z.writestr(info, data)\n"
        "z.close()\n";
    TempFolder::WriteBytes(w.temp / "windows.py", script);
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + (w.temp / "windows.py") + "'", output), 0) << output;
    // Checks the test's own archive before the import relies on it. The shell passes the doubled
    // backslashes on unchanged, and unzip reads each pair in its name pattern as one.
    ASSERT_EQ(RunShell("unzip -p '" + (w.temp / "windows.zip") + "' 'C:\\\\Data\\\\P1\\\\P1.prj'",
                       output),
              0);
    EXPECT_NE(output.find("<Path>C:\\Data\\P1\\MatchSet\\M1\\M1.mda</Path>"), std::string::npos)
        << output;
    Forget();
    host.choices = {Choice::NewLocation};
    FolderAnswers folders;
    folders.answers.push_back(w.temp / "X");
    MessageRecorder messages;
    ASSERT_TRUE(ImportProjectArchive(PathOf(w.temp / "windows.zip")));
    // The chooser shows the entry with forward slashes, though the archive stores backslashes.
    EXPECT_EQ(host.listed, std::vector<std::string>{"C:/Data/P1/P1.prj"});
    EXPECT_EQ(TreeFingerprint(w.temp / "X/P1/Raw Images"), images);
    NProject* restored = w.projects.FindByPath(PathOf(w.temp / "X/P1/P1.prj"));
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetContainer().GetCount(), 1);
    std::vector<NPopulationLeaf*> leaves;
    restored->GetContainer().GetAt(0)->CollectAllLeaves(leaves, true);
    ASSERT_EQ(leaves.size(), 3u);
    for (const NPopulationLeaf* leaf : leaves)
    {
        // Both files of a leaf must exist under the new folder's spelling; a path left as C:\Data
        // would fail here.
        EXPECT_TRUE(Exists(leaf->GetImageID().GetPath().GetText()))
            << leaf->GetImageID().GetPath().GetText();
        EXPECT_TRUE(Exists(leaf->GetDataID().GetPath().GetText()))
            << leaf->GetDataID().GetPath().GetText();
    }
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, RunsShownAreClosedOnlyWhenTheUserAndTheSheetsAgree)
{
    struct Case
    {
        const char* label;
        bool runShown;
        int answer;
        bool sheetsClose;
        bool result;
        std::vector<std::string> texts;
        int closings;
    };
    // With no run shown there is no question, but the sheets are still closed. A declined question
    // stops before that, hence 0 closings. When a sheet refuses, the call has been made, so
    // closings is 1, the result is false and a second message follows the question.
    const std::vector<Case> cases = {
        {"nothing shown", false, kYes, true, true, {}, 1},
        {"agreed", true, kYes, true, true, {"Do you want to close all your MS-Runs?"}, 1},
        {"declined", true, kNo, true, false, {"Do you want to close all your MS-Runs?"}, 0},
        {"a sheet refuses",
         true,
         kYes,
         false,
         false,
         {"Do you want to close all your MS-Runs?", "Unable to restore backup file"},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.runShown = c.runShown;
        host.sheetsClose = c.sheetsClose;
        host.closings = 0;
        MessageRecorder messages;
        // Queued even where no question is expected. The recorder is new for each case, so an
        // unused answer does not reach the next one.
        messages.Answer(c.answer);
        EXPECT_EQ(CloseAllRunsForRestore(NStr("Import Project")), c.result);
        EXPECT_EQ(host.closings, c.closings);
        std::vector<std::string> texts;
        for (const MessageRecorder::Message& message : messages.Messages())
            texts.push_back(message.text);
        EXPECT_EQ(texts, c.texts);
        if (c.runShown)
        {
            EXPECT_EQ(messages.Messages()[0].detail,
                      "You must close all your MS-Runs to perform restore.");
        }
        if (!c.sheetsClose)
        {
            // The refusal follows the question, so it is the second message; in the table a
            // refusing sheet occurs just where a run is shown.
            EXPECT_EQ(messages.Messages()[1].detail,
                      "All MS-Runs must be closed to perform restore action.");
        }
    }
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, ClimbingPathsInAProjectArchiveAreRefusedAndNothingIsRestored)
{
    // The project file records a path that climbs out of its folder, and the archive holds it.
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P1"));
    // From P1 the two steps lead past the projects folder to the one that holds it, so the file
    // would land outside both.
    const std::string climbing = Folder() + "/../../evil.ims";
    text.insert(text.find("</Project>"), "<Path>" + climbing + "</Path>\n");
    TempFolder::WriteBytes(w.temp / "hostile/P1.prj", text);
    // Python writes the entry names as they are given, including "..", and takes the second
    // entry's bytes from the script, so no such file is needed on disk.
    const std::string script = "import zipfile\n"
                               "z = zipfile.ZipFile('" +
                               (w.temp / "hostile.pex") +
                               "', 'w', zipfile.ZIP_DEFLATED)\n"
                               "z.writestr(zipfile.ZipInfo('" +
                               w.ProjectFile("P1") + "'), open('" + (w.temp / "hostile/P1.prj") +
                               "', 'rb').read())\n"
                               "z.writestr(zipfile.ZipInfo('" +
                               climbing +
                               "'), b'evil')\n"
                               "z.close()\n";
    TempFolder::WriteBytes(w.temp / "hostile.py", script);
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + (w.temp / "hostile.py") + "'", output), 0) << output;
    Forget();
    // Taken once P1 is gone and the archive and scripts are written, so the import has to leave
    // this exact state behind.
    const std::string before = TreeFingerprint(w.temp.Path());
    host.choices = {Choice::NewLocation};
    FolderAnswers folders;
    folders.answers.push_back(w.temp / "X");
    MessageRecorder messages;
    EXPECT_FALSE(ImportProjectArchive(PathOf(w.temp / "hostile.pex")));
    EXPECT_EQ(TreeFingerprint(w.temp.Path()), before);
    EXPECT_FALSE(Exists(w.temp / "evil.ims"));
    EXPECT_FALSE(Exists(w.temp / "X/P1/P1.prj"));
    bool reported = false;
    // Title and detail must match in the same message: the user is told which file stopped the
    // restore.
    for (const MessageRecorder::Message& message : messages.Messages())
        reported = reported || (message.title == "Restore Files" &&
                                message.detail.find("evil.ims") != std::string::npos);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
    EXPECT_TRUE(WorkFoldersGone());
}
} // namespace

namespace
{
// "..<NUL>" reads as ".." to the file system: such an entry in an old project's archive, which
// is restored whole into a work folder, would land above it.
TEST_F(ProjectImportTest, NamesThatClimbThroughANulWriteNothingOutside)
{
    std::string text = TempFolder::ReadBytes(w.ProjectFile("P1"));
    const std::size_t at = text.find("<Version>");
    ASSERT_NE(at, std::string::npos);
    // Marks the project as one of the older format, the kind that is unpacked whole before its
    // conversion.
    text.replace(at, text.find("</Version>") - at, "<Version>16");
    TempFolder::WriteBytes(w.ProjectFile("P1"), text);
    MessageRecorder messages;
    const std::string old = w.temp / "old.pex";
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {p1}, PathOf(old)));
    // The hex escape ends at the slash, which is no hex digit, so each name holds a single such
    // character after the dots. Read as "..", one step from P1 and two steps from Raw Images both
    // lead to the folder that holds P1.
    ASSERT_TRUE(HostileZip::AppendEntry(old, Folder() + "/..\x7f/evil.txt", "evil"));
    ASSERT_TRUE(
        HostileZip::AppendEntry(old, Folder() + "/Raw Images/..\x7f/..\x7f/evil.txt", "evil"));
    Forget();
    EXPECT_FALSE(ImportProjectArchive(PathOf(old)));
    // Searches the whole temporary folder by file name, so the file is found wherever it may have
    // landed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.temp.Path()))
        EXPECT_NE(entry.path().filename(), "evil.txt") << entry.path();
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
    EXPECT_TRUE(WorkFoldersGone());
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, ALinkWhereAFileIsToLandIsNeverWrittenThrough)
{
    const std::string sentinel = w.temp / "Sentinel/r1.ims";
    TempFolder::WriteBytes(sentinel, "outside");
    const std::string image = Folder() + "/Raw Images/r1.ims";
    // Read before the image is removed, to compare with what the restore puts in its place.
    const std::string bytes = TempFolder::ReadBytes(image);
    std::filesystem::remove(image);
    // Writing to the image's path would now follow the link and change the file in Sentinel.
    std::filesystem::create_symlink(sentinel, image);
    MessageRecorder messages;
    messages.Answer(kYes);
    ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
    EXPECT_EQ(TempFolder::ReadBytes(sentinel), "outside");
    // The link itself has to be replaced by an ordinary file holding the archived bytes, while the
    // file it pointed to keeps its own.
    EXPECT_FALSE(std::filesystem::is_symlink(image));
    EXPECT_EQ(TempFolder::ReadBytes(image), bytes);
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, ASheetThatKeepsTheListedProjectLeavesItAndItsFilesAsTheyWere)
{
    TempFolder::WriteBytes(Folder() + "/Raw Images/r1.ims", "newer than the backup");
    const std::string before = TreeFingerprint(Folder());
    // The user agrees to the replacement, but a sheet of this project stays open, so the import
    // has to give up before it touches the files.
    host.projectSheetsClose = false;
    MessageRecorder messages;
    messages.Answer(kYes);
    EXPECT_FALSE(ImportProjectArchive(PathOf(archive)));
    EXPECT_EQ(TreeFingerprint(Folder()), before);
    // The very same object must still be listed, not one closed and opened again, since the open
    // sheet still uses it.
    EXPECT_EQ(w.projects.FindByPath(PathOf(w.ProjectFile("P1"))), p1);
    EXPECT_EQ(messages.Messages().back().text, "No project have been restored.");
    EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
}
} // namespace

namespace
{
TEST_F(ProjectImportTest, ArchivedPlacesAreReplacedOnlyWhenTheyHoldTheProjectAlone)
{
    // Someone's archive of a copy of P1 (same identity) that records victim/Docs as its place.
    const std::string victim = w.temp / "victim/Docs";
    NProject* docs =
        w.projects.CreateProject(false, NStr("Docs"), NStr(""), PathOf(victim + "/Docs.prj"));
    ASSERT_NE(docs, nullptr);
    (void)AddLeafTo(*docs, AddRootTo(*docs, "M"), "r");
    // With P1's identifier the archive is taken for P1, although it has another name and records
    // another place.
    docs->SetGlobalID(identifier);
    ASSERT_TRUE(docs->Save());
    // The bytes of Docs.prj and, below, of Other's project file are kept, so that the cases can
    // lay out either one under the name Docs.prj.
    const std::string docsFile = TempFolder::ReadBytes(victim + "/Docs.prj");
    const std::string docsArchive = w.temp / "docs.pex";
    NProject* other = w.Create("Other");
    {
        MessageRecorder quiet;
        ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {docs}, PathOf(docsArchive)));
        ASSERT_TRUE(other->Save());
    }
    const std::string otherFile = TempFolder::ReadBytes(w.ProjectFile("Other"));
    // Docs leaves the list, so P1 is the one listed project with this identifier.
    ASSERT_TRUE(w.projects.RemoveAndDelete(docs));

    struct Case
    {
        const char* label;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // The middle case has the right file name but another project's content, so the name alone
    // must not be enough. In the last one the project is right, and the extra file is what
    // prevents the replacement.
    const std::vector<Case> cases = {
        {"no project", {{"notes.txt", "mine"}}},
        {"another project", {{"Docs.prj", otherFile}}},
        {"the project and a file it does not name",
         {{"Docs.prj", docsFile}, {"notes.txt", "mine"}}},
    };
    // With P1 listed the archive offers to replace it; without, the original paths are chosen.
    for (const bool listed : {true, false})
    {
        if (!listed)
            Forget();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.label) + (listed ? ", P1 listed" : ", original paths"));
            // Each case starts from an empty place, so a file from the case before cannot decide
            // its result.
            std::filesystem::remove_all(victim);
            for (const auto& [name, bytes] : c.files)
                TempFolder::WriteBytes(victim + "/" + name, bytes);
            const std::string before = TreeFingerprint(w.temp / "victim");
            host.choices = {Choice::OriginalPaths};
            // The host adds to this list at each dialog, so it is cleared for the comparison with
            // one folder below.
            host.originalFolders.clear();
            MessageRecorder messages;
            // Two agreeing answers, enough for the question about P1 and for one about existing
            // files. The second must stay unused, since the import refuses without asking it.
            messages.Answer(kYes);
            messages.Answer(kYes);
            EXPECT_FALSE(ImportProjectArchive(PathOf(docsArchive)));
            EXPECT_EQ(TreeFingerprint(w.temp / "victim"), before);
            if (listed)
                EXPECT_EQ(TreeFingerprint(Folder()), original);
            else
                EXPECT_EQ(host.originalFolders, std::vector<std::string>{victim});
            // Refused with the folder named, before any offer to replace its files.
            std::vector<std::string> texts;
            for (const MessageRecorder::Message& message : messages.Messages())
            {
                texts.push_back(message.text);
                if (message.text == "The destination folder is not replaced.")
                {
                    EXPECT_EQ(message.title, "Import Project-Docs.prj");
                    EXPECT_EQ(message.detail,
                              victim + "\nIt holds files that are not part of this project.");
                }
            }
            // Without P1 in the list two messages are expected; with it the replace question comes
            // in front and makes three. Comparing the whole list also rules out an offer to
            // replace the files.
            std::vector<std::string> expected = {"The destination folder is not replaced.",
                                                 "No project have been restored."};
            if (listed)
                expected.insert(expected.begin(), "Do you want to replace the project 'P1'?");
            EXPECT_EQ(texts, expected);
            EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
            EXPECT_TRUE(WorkFoldersGone());
        }
    }
}

TEST_F(ProjectImportTest, TheReplaceQuestionNamesTheFolderThatTheProjectReplaces)
{
    // P1 is not listed any more; its folder is still there, changed since the backup, with an
    // empty folder and a file the program put aside.
    TempFolder::WriteBytes(Folder() + "/Raw Images/r1.ims", "changed since the backup");
    // Neither an empty folder nor the contents of "Unused Files" counts as foreign to the project,
    // so the import asks here instead of refusing.
    std::filesystem::create_directories(Folder() + "/MatchSet/Empty");
    TempFolder::WriteBytes(Folder() + "/Unused Files/Raw Images/old.ims", "put aside");
    // Unlike Forget, this leaves the files on disk: the folder exists, but no listed project
    // claims it.
    ASSERT_TRUE(w.projects.RemoveAndDelete(p1));
    p1 = nullptr;
    host.choices = {Choice::OriginalPaths};
    {
        MessageRecorder messages;
        messages.Answer(kYes);
        ASSERT_TRUE(ImportProjectArchive(PathOf(archive)));
        EXPECT_EQ(host.originalFolders, std::vector<std::string>{Folder()});
        ASSERT_EQ(messages.Messages().size(), 2u);
        EXPECT_EQ(messages.Messages()[0].text,
                  "Do you want to replace existing files?\n" + Folder());
        EXPECT_EQ(messages.Messages()[0].detail,
                  "The destination folder already exists and contains files.");
        EXPECT_EQ(messages.Messages()[1].text, "Successfully restored");
        // The changed image is back to its archived content and the file put aside is gone with
        // the old folder.
        EXPECT_EQ(TreeFingerprint(Folder()), original);
        // Set again because the Forget below needs a listed project to remove.
        p1 = w.projects.FindByPath(PathOf(w.ProjectFile("P1")));
        ASSERT_NE(p1, nullptr);
        EXPECT_TRUE(p1->GetFileIdentity().GetIdentifier() == identifier);
        EXPECT_TRUE(Leftovers(w.temp.Path()).empty());
    }
    // A folder the user chooses is named the same way; declined, it stays as it was.
    Forget();
    // A file foreign to the project in a folder the user chose leads to a question, whereas in a
    // place taken from the archive it leads to a refusal.
    TempFolder::WriteBytes(w.temp / "X/P1/notes.txt", "mine");
    host.choices = {Choice::NewLocation};
    FolderAnswers folders;
    folders.answers.push_back(w.temp / "X");
    MessageRecorder messages;
    messages.Answer(kNo);
    EXPECT_FALSE(ImportProjectArchive(PathOf(archive)));
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages()[0].text,
              "Do you want to replace existing files?\n" + (w.temp / "X/P1"));
    EXPECT_EQ(TempFolder::ReadBytes(w.temp / "X/P1/notes.txt"), "mine");
}
} // namespace
