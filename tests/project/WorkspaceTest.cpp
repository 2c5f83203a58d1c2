/*
 * Tests the workspace within one process: saving and reopening the list, the version check,
 * start-up, projects changed or damaged on disk, and the saved state of desktop and tree. Fakes
 * take the place of the windows: desktop and tree are handed to the workspace, the row chooser and
 * the sheets guard install themselves while they live, and a recorder collects and answers message
 * boxes. Many tests build and save with the fixture's workspace and then open the file through a
 * second manager and workspace, as a later run would. A tree is taken off its workspace again
 * before it is destroyed.
 */
#include "PlatformFixtures.h"
#include "ProgressRecorder.h"
#include "WorkspaceFixture.h"
#include "base/NFile.h"
#include "base/NInputXML.h"
#include "base/NStringArray.h"
#include "project/ProjectPaths.h"
#include "project/SelectionPresenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
/// Writes one element in place of the sheets' state and notes reads.
class FakeDesktop : public WorkspaceDesktop
{
public:
    void Write(NOutputXML& writer) override { writer.WriteInt(NTagName(NStr("Sheets")), 3); }
    void Read(NInputXML& /*reader*/) override { ++reads; }
    int reads = 0;
};

/// Records the items taken out of and added to the tree.
class FakeTree : public WorkspaceTreeState
{
public:
    void Write(NOutputXML& /*writer*/, const NWorkspace& /*workspace*/) override {}
    void Read(NInputXML& /*reader*/, NWorkspace& /*workspace*/) override {}
    void RemoveProjectItem(NProject& project) override
    {
        removed.push_back(Str(project.GetName()));
        // Clears the item besides noting the name, so GetItem also tells whether the project was
        // taken out. The reload test expects its old item wherever the reload was turned down.
        project.GetView().SetItem(nullptr);
    }
    void AddProjectItem(NProject& project) override { added.push_back(Str(project.GetName())); }
    // Goes by name alone, so a project and a match set of the same name would both count as
    // selected; the tests that select give them different names.
    bool IsItemSelected(const NProject& project) override
    {
        return selected.count(Str(project.GetName())) != 0;
    }
    bool IsItemSelected(const NPopulation& matchSet) override
    {
        return selected.count(Str(matchSet.GetName())) != 0;
    }
    std::vector<std::string> removed;
    std::vector<std::string> added;
    std::set<std::string> selected; // names of the items selected
};

/// Answers rows choices with the rows given, through the caller's check; records what it was
/// offered.
class RowsAnswer : public SelectionPresenter
{
public:
    // Takes the place of the installed presenter and remembers it, and the destructor puts it
    // back. Nested ones therefore have to end in reverse order, as local objects do.
    RowsAnswer() : m_previous(Install(this)) {}
    ~RowsAnswer() override { (void)Install(m_previous); }
    // Turns the choice down and leaves the index as the caller set it; the answers of this class
    // go through SelectRows.
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int,
                   int&) override
    {
        return false;
    }
    bool SelectRows(const NBaseString&, const NBaseString&,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>& selected,
                    bool several, const RowsCheck& check, std::vector<int>& chosen) override
    {
        offered.clear();
        for (const NStringArray* row : rows)
        {
            // Joins a row's columns for easy comparison: the columns "MA" and "A" give "MA|A". No
            // separator is written while the line is still empty.
            std::string line;
            for (const NString* text : *row)
                line += (line.empty() ? "" : "|") + Str(*text);
            offered.push_back(line);
        }
        preselected = selected;
        allowedSeveral = several;
        chosen = answer;
        // A missing check counts as agreement. With answer {1} and a check that refuses, checked
        // becomes true and the call returns false while chosen still holds {1}, so the caller has
        // to go by the return value.
        checked = check && !check(chosen);
        return !checked && !chosen.empty();
    }
    std::vector<int> answer;
    std::vector<std::string> offered;
    std::vector<int> preselected;
    bool allowedSeveral = false;
    bool checked = false; // the check refused the answer

private:
    SelectionPresenter* m_previous;
};

// Has no behaviour; its address serves as a recognisable item to set on a project and compare
// later.
class SomeItem : public ViewItem
{
public:
    void Refresh() override {}
};

// The smallest document with a version: it lists no projects, so the version number is what
// decides how it is received.
std::string WorkspaceFile(int version)
{
    return "<?xml version=\"1.0\"?><Workspace><Version>" + std::to_string(version) +
           "</Version></Workspace>";
}
} // namespace

TEST(Workspace, SavedListReadsBackWithVisibleProjectsAndNoDesktop)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    ASSERT_NE(w.Create("A"), nullptr);
    NProject* b = w.Create("B", true);
    ASSERT_NE(b, nullptr);
    w.workspace.AddVisibleProject(b, nullptr);
    // Index 1 is B, the second project created.
    w.projects.SetLastOpenProject(1);
    ASSERT_TRUE(w.workspace.Save());
    const std::string text = TempFolder::ReadBytes(path);
    // No desktop was given to the workspace, so a plain save must not write the sheets' element.
    EXPECT_EQ(text.find("Sheets"), std::string::npos);
    EXPECT_NE(text.find("<Version>17</Version>"), std::string::npos);
    EXPECT_FALSE(w.workspace.IsModified());

    // A manager of its own starts empty, so whatever it holds after Open came from the file.
    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(other.Open(PathOf(path)));
    ASSERT_EQ(projects.GetCount(), 2);
    EXPECT_EQ(Str(projects.GetAt(1)->GetName()), "B");
    // Opening the workspace lists the projects without reading them in full; the other tests do
    // that with EnsureRead.
    EXPECT_FALSE(projects.GetAt(0)->IsRead());
    EXPECT_EQ(projects.GetLastOpenProject(), 1);
    ASSERT_EQ(other.GetVisibleProjects().size(), 1u);
    // Compares pointers: the visible list refers to the manager's own object and not to a second
    // project with the same identifier.
    EXPECT_EQ(other.GetVisibleProjects()[0], projects.GetAt(1));
    EXPECT_TRUE(other.IsReadComplete());
    // Saved again unchanged: the same bytes.
    ASSERT_TRUE(other.Save());
    EXPECT_EQ(TempFolder::ReadBytes(path), text);
}

TEST(Workspace, SavingAndReadingShowTheirProgress)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    NProject* a = w.Create("A");
    AddLeafTo(*a, AddRootTo(*a, "M"), "r");
    ASSERT_NE(w.Create("B"), nullptr);
    {
        // Lives just for the save, so the progress of creating the projects is not recorded and
        // entry 0 belongs to Save.
        RangeRecorder progress;
        ASSERT_TRUE(w.workspace.Save());
        // One step per project and one for the list's end.
        ASSERT_FALSE(progress.titles.empty());
        EXPECT_EQ(progress.titles[0], "Save projects");
        EXPECT_EQ(progress.messages[0], "Saving project files. Please wait...");
        EXPECT_EQ(progress.ranges[0], std::make_pair(0, 3));
    }

    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(other.Open(PathOf(path)));
    // Made after Open, so the first entry comes from reading the project and not from reading the
    // list.
    RangeRecorder progress;
    ASSERT_TRUE(projects.GetAt(0)->EnsureRead());
    ASSERT_FALSE(progress.titles.empty());
    EXPECT_EQ(progress.titles[0], "Read Project");
    EXPECT_EQ(progress.messages[0], "Reading files. Please wait...");
    EXPECT_EQ(progress.ranges[0], std::make_pair(0, 2));
}

TEST(Workspace, SelectProjectsAndMatchSetsOfferTheReadOnes)
{
    WorkspaceFixture w;
    FakeTree tree;
    w.workspace.SetTreeState(&tree);
    NProject* a = w.Create("A");
    AddRootTo(*a, "MA");
    NProject* b = w.Create("B");
    AddRootTo(*b, "MB1");
    AddRootTo(*b, "MB2");
    NProject* c = w.Create("C");
    ASSERT_TRUE(c->Save());
    // Takes the project out of the manager but leaves its file, which is opened again right below.
    // This is how the test gets a project that is listed but not read.
    ASSERT_TRUE(w.projects.RemoveAndDelete(c));
    c = w.projects.OpenProject(PathOf(w.ProjectFile("C")), false, true, nullptr, nullptr,
                               NFilePath());
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->IsRead()); // known by its description only: not offered
    // B alone is visible, so offering the visible projects differs from offering the read ones.
    w.workspace.AddVisibleProject(b, nullptr);

    RowsAnswer rows;
    std::vector<NProject*> projects;
    rows.answer = {1};
    // The calls below show the two flags: the fourth argument limits the offer to visible projects
    // and the fifth allows several rows to be chosen.
    ASSERT_TRUE(w.workspace.SelectProjects(NStr("T"), NStr("t"), projects, false, true, nullptr));
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rows.preselected, std::vector<int>{0}); // none selected in the tree: row 0
    EXPECT_TRUE(rows.allowedSeveral);
    EXPECT_EQ(projects, std::vector<NProject*>{b});

    // The visible ones only; the tree's selection starts selected, one row for one choice.
    tree.selected = {"A", "B"};
    rows.answer = {0};
    // A and B are both selected in the tree, but with a single choice just the first of them, row
    // 0, may start selected.
    ASSERT_TRUE(w.workspace.SelectProjects(NStr("T"), NStr("t"), projects, false, false, nullptr));
    EXPECT_EQ(rows.preselected, std::vector<int>{0});
    // The answer is still {0}, yet it now means B: row numbers count the rows offered, not the
    // projects of the manager.
    ASSERT_TRUE(w.workspace.SelectProjects(NStr("T"), NStr("t"), projects, true, true, nullptr));
    EXPECT_EQ(rows.offered, std::vector<std::string>{"B"});
    EXPECT_EQ(projects, std::vector<NProject*>{b});

    // Match sets with their project's name; a selected project selects its match sets' rows.
    tree.selected = {"B", "MA"};
    std::vector<NPopulation*> matchSets;
    rows.answer = {0, 2};
    ASSERT_TRUE(
        w.workspace.SelectMatchSets(NStr("T"), NStr("t"), matchSets, false, true, nullptr));
    EXPECT_EQ(rows.offered, (std::vector<std::string>{"MA|A", "MB1|B", "MB2|B"}));
    // MA is selected itself, which gives row 0, and the selected project B brings rows 1 and 2.
    EXPECT_EQ(rows.preselected, (std::vector<int>{0, 1, 2}));
    // Row numbers run on across the projects. Row 2 less the one row of A is index 1 in B, its
    // second match set.
    EXPECT_EQ(matchSets,
              (std::vector<NPopulation*>{a->GetContainer().GetAt(0),
                                         b->GetContainer().GetAt(1)}));

    // The caller's check sees the match sets chosen; a refusal chooses nothing.
    std::vector<NPopulation*> seen;
    // Copies what it is given, so that the test can look at the choice after the call has
    // returned, and then refuses it.
    const auto refuse = [&seen](const std::vector<NPopulation*>& chosen) {
        seen = chosen;
        return false;
    };
    // With the visible projects alone, the rows are MB1 and MB2, so row 1 is B's second match set.
    rows.answer = {1};
    EXPECT_FALSE(w.workspace.SelectMatchSets(NStr("T"), NStr("t"), matchSets, true, false, refuse));
    EXPECT_EQ(seen, std::vector<NPopulation*>{b->GetContainer().GetAt(1)});
    // The vector still held two match sets from the call before; a refusal has to empty it and not
    // leave the old choice standing.
    EXPECT_TRUE(matchSets.empty());
    // The tree is declared after the fixture and so destroyed before it. Without this call, the
    // workspace would keep a pointer to a tree that is gone.
    w.workspace.SetTreeState(nullptr);
}

TEST(Workspace, UnchangedFileIsNotWrittenAgain)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    ASSERT_NE(w.Create("A"), nullptr);
    ASSERT_NE(w.Create("B"), nullptr);
    ASSERT_TRUE(w.workspace.Save());
    // The stamp tells whether the file was written at all; equal bytes could also come from
    // writing the same text again.
    const NFile::Stamp first = NFile::Stamp::Of(PathOf(path));
    const std::string unchanged = TempFolder::ReadBytes(path);
    ASSERT_TRUE(first.IsValid());
    ASSERT_TRUE(w.workspace.Save());
    EXPECT_EQ(NFile::Stamp::Of(PathOf(path)), first);

    // A change, or a file changed outside, is written.
    w.projects.SetLastOpenProject(w.projects.GetLastOpenProject() == 1 ? 0 : 1);
    ASSERT_TRUE(w.workspace.Save());
    const std::string changed = TempFolder::ReadBytes(path);
    EXPECT_NE(NFile::Stamp::Of(PathOf(path)), first);
    EXPECT_NE(changed, unchanged);
    // Now the file changes while the model does not. The save has to notice this from the file and
    // put the two lost bytes back.
    TempFolder::WriteBytes(path, changed.substr(0, changed.size() - 2));
    ASSERT_TRUE(w.workspace.Save());
    EXPECT_EQ(TempFolder::ReadBytes(path), changed);
}

TEST(Workspace, ExitSaveStartsWithTheDesktop)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    FakeDesktop desktop;
    NWorkspaceWriter writer(w.workspace);
    // Elements are written in the order of the calls, so the desktop has to be written before the
    // workspace to come ahead of the version.
    writer.WriteDesktop(&desktop);
    ASSERT_TRUE(writer.WriteWorkspace());
    const std::string text = TempFolder::ReadBytes(path);
    ASSERT_NE(text.find("<Sheets>"), std::string::npos);
    EXPECT_LT(text.find("<Sheets>"), text.find("<Version>"));
    w.workspace.SetDesktop(&desktop);
    EXPECT_TRUE(w.workspace.ReadDesktopAndView());
    // The desktop set on the workspace gets the reader once.
    EXPECT_EQ(desktop.reads, 1);
}

struct GateCase
{
    // Becomes the last part of the test's name through the function given at the instantiation, so
    // it has to be unique and may hold just letters, digits and underscores.
    const char* name;
    std::string content;
    const char* title; // of the box shown, empty for none
    const char* text;
};

// Adds nothing to the parameter; each test makes its own workspace.
class WorkspaceVersionGate : public ::testing::TestWithParam<GateCase>
{
};

TEST_P(WorkspaceVersionGate, OnlyVersion17Opens)
{
    const GateCase& c = GetParam();
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    TempFolder::WriteBytes(path, c.content);
    // Tries the first button and then the second, to show that neither answer opens the file, not
    // even agreeing to the conversion.
    for (int answer : {NTaskDialogPresenter::kFirstButton, NTaskDialogPresenter::kFirstButton + 1})
    {
        MessageRecorder boxes;
        boxes.Answer(answer);
        EXPECT_FALSE(w.workspace.Open(PathOf(path)));
        std::string title;
        std::string text;
        // Other boxes may appear and are passed over. The truncated file, for instance, must show
        // none with this title, whatever else is told about it.
        for (const auto& m : boxes.Messages())
            if (m.title == "Open Workspace")
            {
                title = m.title;
                text = m.text;
            }
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_FALSE(w.workspace.IsReadComplete());
    // The file has to be unchanged after both answers, so an agreed conversion does not write over
    // it either.
    EXPECT_EQ(TempFolder::ReadBytes(path), c.content);
}

// One version below 17, one above it, and a file cut in the middle of a tag, so that no version
// can be read from it. The old one leads to a question, the newer one to a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceVersionGate,
    ::testing::Values(GateCase{"Old16", WorkspaceFile(16), "Open Workspace",
                               "Do you want to convert this workspace?"},
                      GateCase{"Newer18", WorkspaceFile(18), "Open Workspace",
                               "File can not be open"},
                      GateCase{"Truncated", "<?xml version=\"1.0\"?><Workspace><Ver", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Workspace, StartupMakesANewWorkspaceBesideAnOldOrDamagedDefault)
{
    struct Case
    {
        const char* content; // of the default workspace; null: none
        const char* created;
    };
    const Case cases[] = {
        {nullptr, "Experiment3.mws"},
        {"<?xml version=\"1.0\"?><Workspace><Version>16</Version></Workspace>",
         "Experiment3_1.mws"},
        {"<?xml version=\"1.0\"?><Workspace><Vers", "Experiment3_1.mws"},
    };
    for (const Case& c : cases)
    {
        // A fixture for each case, so that a file made in one case does not take a name in the
        // next.
        WorkspaceFixture w;
        const std::string folder = w.ProjectsFolder();
        if (c.content != nullptr)
            TempFolder::WriteBytes(folder + "/Experiment3.mws", c.content);
        MessageRecorder boxes;
        w.workspace.OpenAtStartup();
        EXPECT_TRUE(Exists(folder + "/" + c.created)) << c.created;
        EXPECT_EQ(Str(w.workspace.GetFileIdentity().GetPath().GetString()),
                  folder + "/" + c.created);
        if (c.content != nullptr)
        {
            EXPECT_EQ(TempFolder::ReadBytes(folder + "/Experiment3.mws"), c.content);
            // The newly made workspace is open by now, but the default one could not be taken
            // over, so the reading still counts as incomplete.
            EXPECT_FALSE(w.workspace.IsReadComplete());
        }
    }
    // The first free number.
    WorkspaceFixture w;
    // The default name holds an old workspace and the first numbered name holds text that is no
    // workspace at all. The second name has to be skipped and its file left alone.
    TempFolder::WriteBytes(w.ProjectsFolder() + "/Experiment3.mws", WorkspaceFile(16));
    TempFolder::WriteBytes(w.ProjectsFolder() + "/Experiment3_1.mws", "taken");
    MessageRecorder boxes;
    w.workspace.OpenAtStartup();
    EXPECT_TRUE(Exists(w.ProjectsFolder() + "/Experiment3_2.mws"));
    EXPECT_EQ(TempFolder::ReadBytes(w.ProjectsFolder() + "/Experiment3_1.mws"), "taken");
}

TEST(Workspace, RemovingProjectsKeepsTheLastOpenIndex)
{
    WorkspaceFixture w;
    NProject* a = w.Create("A");
    NProject* b = w.Create("B");
    NProject* c = w.Create("C");
    w.projects.SetLastOpenProject(2);
    // C was the last open project at index 2. With A gone, it moves to index 1 and the stored
    // index has to follow. Once C itself is removed, nothing is left to point to and the index
    // becomes -1.
    ASSERT_TRUE(w.projects.RemoveAndDelete(a));
    EXPECT_EQ(w.projects.GetLastOpenProject(), 1);
    ASSERT_TRUE(w.projects.RemoveAndDelete(c));
    EXPECT_EQ(w.projects.GetLastOpenProject(), -1);
    EXPECT_EQ(w.projects.GetCount(), 1);
    EXPECT_EQ(w.projects.GetAt(0), b);
}

TEST(Workspace, UnknownVisibleIdentifiersAreIgnored)
{
    WorkspaceFixture w;
    NProject* a = w.Create("A");
    w.workspace.AddVisibleProject(a, nullptr);
    const std::string path = w.ProjectsFolder() + "/W.mws";
    // Writes to the path directly, without CreateNew or Save. The temporary writer lives until the
    // end of the whole statement, so the reference stays valid during the call.
    ASSERT_TRUE(w.workspace.Write(PathOf(path), *std::make_unique<NOutputXML>(
                                                    NTagName(NStr("Workspace")))));
    std::string text = TempFolder::ReadBytes(path);
    const std::string id = Str(a->GetFileIdentity().GetIdentifier().GetText());
    // The position just behind the opening tag, 18 characters after its start. The unknown
    // identifier thus comes before A's, and the reader has to go on past it to reach A.
    const auto at = text.find("<Visible_Projects>") + std::string("<Visible_Projects>").size();
    text.insert(at, "<Id>{12345678-1234-1234-1234-123456789012}</Id>");
    TempFolder::WriteBytes(path, text);
    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(other.Open(PathOf(path)));
    ASSERT_EQ(other.GetVisibleProjects().size(), 1u);
    EXPECT_EQ(Str(other.GetVisibleProjects()[0]->GetFileIdentity().GetIdentifier().GetText()),
              id);
}

TEST(Workspace, ProjectsWrittenOutsideAreListed)
{
    WorkspaceFixture w;
    NProject* a = w.Create("A");
    NProject* b = w.Create("B");
    ASSERT_NE(a, nullptr);
    NString text;
    // True means that nothing was changed outside.
    EXPECT_TRUE(w.workspace.CheckModifiedOutside(text));
    // Another instance saves B later.
    const auto later = std::filesystem::last_write_time(w.ProjectFile("B")) + std::chrono::seconds(5);
    // Just the time moves and the bytes stay the same, so the time alone is enough for a project
    // to be listed. Five seconds are far more than the resolution of a file time.
    std::filesystem::last_write_time(w.ProjectFile("B"), later);
    EXPECT_FALSE(w.workspace.CheckModifiedOutside(text));
    EXPECT_EQ(Str(text), "The following projects have been modified outside Spexia:\n  - 'B'\n");
    (void)b;
}

TEST(Workspace, ReplacedProjectLeavesTheVisibleListAndTheTree)
{
    WorkspaceFixture w;
    FakeTree tree;
    w.workspace.SetTreeState(&tree);
    NProject* a = w.Create("A");
    SomeItem item;
    a->GetView().SetItem(&item);
    w.workspace.AddVisibleProject(a, nullptr);
    // The new project replaces the one of the same name, so the count stays at one. The pointer a
    // is not used from here on.
    NProject* again = w.Create("A");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(w.projects.GetCount(), 1);
    EXPECT_TRUE(w.workspace.GetVisibleProjects().empty());
    ASSERT_EQ(tree.removed.size(), 1u);
    EXPECT_EQ(tree.removed[0], "A");
    w.workspace.SetTreeState(nullptr);
}

TEST(Workspace, DamagedProjectStaysListedAndUntouched)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    ASSERT_NE(w.Create("A"), nullptr);
    ASSERT_NE(w.Create("B"), nullptr);
    ASSERT_TRUE(w.workspace.Save());
    // Kept from before the damage, as this is what the list has to look like after it is saved
    // again.
    const std::string listed = TempFolder::ReadBytes(path);
    const std::string b = TempFolder::ReadBytes(w.ProjectFile("B"));
    // Cut in half, the file cannot even give the description needed to list the project, so
    // opening builds A alone.
    TempFolder::WriteBytes(w.ProjectFile("B"), b.substr(0, b.size() / 2));

    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    MessageRecorder boxes;
    ASSERT_TRUE(other.Open(PathOf(path)));
    EXPECT_EQ(projects.GetCount(), 1);
    EXPECT_FALSE(other.IsReadComplete());
    bool told = false;
    // The file may be named in the box's text or in its detail, so both are searched together.
    for (const auto& m : boxes.Messages())
        told = told || (m.text + m.detail).find("B.prj") != std::string::npos;
    EXPECT_TRUE(told);
    // Saved again, the list still names the damaged project.
    ASSERT_TRUE(other.Save());
    // Equal bytes show that the entry of B survived complete and in its old place, although no
    // project object stands for it.
    EXPECT_EQ(TempFolder::ReadBytes(path), listed);
}

TEST(Workspace, ImportedFilesFolderIsPrivateAndUnderTheDataFolder)
{
    TempFolder temp;
    // Both variables point into the temporary folder, so the test works there and not in the
    // folders of the user who runs it.
    const EnvironmentOverride config("XDG_CONFIG_HOME", temp / "config");
    const EnvironmentOverride data("XDG_DATA_HOME", temp / "data");
    NFolder folder;
    ASSERT_TRUE(GetImportedFilesFolder(folder));
    EXPECT_EQ(Str(folder.GetString()), temp / "data/Spexia/Imported Files");
    struct stat status;
    ASSERT_EQ(stat(folder.GetText(), &status), 0);
    // The mask drops the file type bits that st_mode also holds. What is left must be 0700: full
    // access for the owner and none for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The folder of earlier versions is found only where it exists; nothing is made there.
    NFolder earlier;
    EXPECT_FALSE(GetEarlierImportedFilesFolder(earlier));
    EXPECT_FALSE(std::filesystem::exists(temp / "config/Spexia/Imported Files"));
    std::filesystem::create_directories(temp / "config/Spexia/Imported Files");
    ASSERT_TRUE(GetEarlierImportedFilesFolder(earlier));
    EXPECT_EQ(Str(earlier.GetString()), temp / "config/Spexia/Imported Files");
    // A link put in its place is refused.
    std::filesystem::remove(folder.GetText());
    // The link leads to a directory that exists, so a check that follows links would accept it.
    // The refusal has to come from looking at the link itself.
    std::filesystem::create_directories(temp / "elsewhere");
    std::filesystem::create_directory_symlink(temp / "elsewhere", folder.GetText());
    EXPECT_FALSE(GetImportedFilesFolder(folder));
}

namespace
{
// The replace hook is a plain function with nowhere to keep state, so the list is a static one
// that outlives the test. It has to be cleared before each use.
std::vector<std::string>& ReplacedInSave()
{
    static std::vector<std::string> replaced;
    return replaced;
}

/// Records each replacement and refuses the one of project B's match set.
bool RefuseMatchSetOfB(const NFilePath& /*temporary*/, const NFilePath& target)
{
    // The path is noted before the decision, so refused replacements are in the list as well. Both
    // projects name their match set M, so the folder of B is what tells the two apart.
    const std::string path = target.GetText();
    ReplacedInSave().push_back(path);
    return !path.ends_with("/B/MatchSet/M/M.mda");
}
} // namespace

TEST(Workspace, FailedReplacementLeavesItsFileAndKeepsTheModelModified)
{
    WorkspaceFixture w;
    MessageRecorder messages;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    std::vector<NProject*> projects;
    std::vector<NPopulation*> roots;
    for (const char* name : {"A", "B"})
    {
        projects.push_back(w.Create(name));
        roots.push_back(AddRootTo(*projects.back(), "M"));
        AddLeafTo(*projects.back(), roots.back(), "r1");
    }
    ASSERT_TRUE(w.workspace.Save());
    const std::string matchSetOfA = w.ProjectsFolder() + "/A/MatchSet/M/M.mda";
    const std::string matchSetOfB = w.ProjectsFolder() + "/B/MatchSet/M/M.mda";
    const std::string oldB = TempFolder::ReadBytes(matchSetOfB);
    // Shows later that A's file was really written again, while for B the old bytes are compared.
    const NFile::Stamp oldStampOfA = NFile::Stamp::Of(PathOf(matchSetOfA));

    // Both match sets change; B's file cannot be replaced.
    for (NPopulation* root : roots)
        AddLeafTo(*root->GetProject(), root, "r2");
    ReplacedInSave().clear();
    NFile::SetReplaceHook(&RefuseMatchSetOfB);
    // The result is kept in a variable so that the hook is removed before any check can fail. A
    // hook left in place would go on refusing in later tests.
    const bool saved = w.workspace.Save();
    NFile::SetReplaceHook(nullptr);

    EXPECT_FALSE(saved);
    // Each project file after its match set's; the workspace file did not change.
    EXPECT_EQ(ReplacedInSave(), (std::vector<std::string>{matchSetOfA, w.ProjectFile("A"),
                                                          matchSetOfB, w.ProjectFile("B")}));
    // One box for the whole save, naming the file that could not be replaced.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Save");
    EXPECT_NE(messages.Messages()[0].text.find("M.mda"), std::string::npos);
    EXPECT_EQ(TempFolder::ReadBytes(matchSetOfB), oldB);
    EXPECT_NE(NFile::Stamp::Of(PathOf(matchSetOfA)), oldStampOfA);
    EXPECT_NE(TempFolder::ReadBytes(matchSetOfA).find("r2"), std::string::npos);
    // The failure in B does not hold back A: its match set and project are written and no longer
    // count as modified.
    EXPECT_FALSE(roots[0]->IsModified());
    EXPECT_FALSE(projects[0]->IsModified());
    // The project file of B was not refused, but B stays modified because its match set is not on
    // disk yet. This is what makes the next save write it.
    EXPECT_TRUE(roots[1]->IsModified());
    EXPECT_TRUE(projects[1]->IsModified());
    // Neither the replaced files nor the refused one may leave a temporary file behind; a '~' in a
    // name would give one away.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.ProjectsFolder()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();

    // The next save writes what was left.
    ASSERT_TRUE(w.workspace.Save());
    EXPECT_NE(TempFolder::ReadBytes(matchSetOfB).find("r2"), std::string::npos);
    EXPECT_FALSE(roots[1]->IsModified());
    EXPECT_FALSE(projects[1]->IsModified());
}

namespace
{
/// What opening a workspace and reading its projects showed and built.
std::vector<std::string> OpenAndReadAll(const WorkspaceFixture& w, const std::string& path,
                                        bool together)
{
    // The outcome is put into lines so that two ways of reading can be compared with one ==: first
    // whether it opened, then whether all was read, then the boxes in the order shown, then one
    // line for each project.
    std::vector<std::string> out;
    MessageRecorder boxes;
    ProjectsManager projects;
    NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
    out.push_back(other.Open(PathOf(path)) ? "opened" : "not opened");
    if (together)
        out.push_back(projects.EnsureReadAll() ? "all read" : "not all read");
    else
    {
        // EnsureRead stands left of the "and" so that it is called for each project. The other way
        // round, the first failure would keep the later projects from being read and from telling
        // their own faults.
        bool all = true;
        for (int i = 0; i < projects.GetCount(); ++i)
            all = projects.GetAt(i)->EnsureRead() && all;
        out.push_back(all ? "all read" : "not all read");
    }
    for (const auto& m : boxes.Messages())
        out.push_back("box " + m.title + "|" + m.text + "|" + m.detail);
    for (int i = 0; i < projects.GetCount(); ++i)
    {
        const NProject* project = projects.GetAt(i);
        // An intact project with two match sets of one run each gives "A read: M/1 N/1". A lost
        // run, a missing match set or a changed order all show up in the line.
        std::string line = Str(project->GetName()) + (project->IsRead() ? " read" : " unread") +
                           (project->IsModified() ? " modified" : "") + ":";
        for (int m = 0; m < project->GetContainer().GetCount(); ++m)
        {
            const NPopulation* root = project->GetContainer().GetAt(m);
            std::vector<NPopulationLeaf*> leaves;
            const_cast<NPopulation*>(root)->CollectAllLeaves(leaves, false);
            line += " " + Str(root->GetName()) + "/" + std::to_string(leaves.size());
        }
        out.push_back(line);
    }
    return out;
}
} // namespace

TEST(Workspace, ReadingAllTogetherTellsAndBuildsWhatReadingInTurnDoes)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    // A stays intact, while each of the other three gets a different kind of damage, so good and
    // bad projects are read side by side.
    for (const char* name : {"A", "B", "C", "D"})
    {
        NProject* project = w.Create(name);
        for (const char* root : {"M", "N"})
            AddLeafTo(*project, AddRootTo(*project, root), "r1");
    }
    ASSERT_TRUE(w.workspace.Save());
    // B's first match set is cut, C's project file is cut after its head, D's second match set
    // is missing.
    const std::string matchSetOfB = w.ProjectsFolder() + "/B/MatchSet/M/M.mda";
    const std::string b = TempFolder::ReadBytes(matchSetOfB);
    TempFolder::WriteBytes(matchSetOfB, b.substr(0, b.size() / 2));
    const std::string c = TempFolder::ReadBytes(w.ProjectFile("C"));
    // Just the last 20 bytes go, which takes the root's closing tag but leaves the head. Cut in
    // half, the project might not be listed at all, and its full reading would not be tested.
    TempFolder::WriteBytes(w.ProjectFile("C"), c.substr(0, c.size() - 20));
    std::filesystem::remove(w.ProjectsFolder() + "/D/MatchSet/N/N.mda");
    const std::map<std::string, std::size_t> files = Snapshot(w.ProjectsFolder());

    const std::vector<std::string> inTurn = OpenAndReadAll(w, path, false);
    // One box for each damaged project. Without this count, two runs that both told nothing would
    // also compare as equal.
    EXPECT_EQ(std::count_if(inTurn.begin(), inTurn.end(),
                            [](const std::string& line) { return line.starts_with("box "); }),
              3);
    // Repeated because an order that varied from run to run could match by chance once.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(OpenAndReadAll(w, path, true), inTurn);
    // Neither way of reading may repair, move or write anything.
    EXPECT_EQ(Snapshot(w.ProjectsFolder()), files);
}

namespace
{
/// Refuses every replacement.
bool RefuseAll(const NFilePath& /*temporary*/, const NFilePath& /*target*/)
{
    return false;
}
} // namespace

TEST(Workspace, OverlongNameIsRepairedAndAFailedSaveKeepsTheCleanUpAway)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    NProject* project = w.Create("A");
    // A sub-match set one level down, because its name is also the name of the folder that holds
    // its run's data file.
    NPopulation* sub = AddRootTo(*project, "M")->CreateChild(
        NStr("S"), NPopulation::kNode, NStr(""), false, Tree<NPopulation>::kLast);
    AddLeafTo(*project, sub, "s1");
    ASSERT_TRUE(w.workspace.Save());
    // The sub match set's name in its file: 300 letters, more than a folder name may hold.
    const std::string matchSet = w.ProjectsFolder() + "/A/MatchSet/M/M.mda";
    const std::string longName(300, 'x');
    std::string text = TempFolder::ReadBytes(matchSet);
    ASSERT_NE(text.find("Name=\"S\""), std::string::npos);
    // Name="S" is eight characters long, so exactly the attribute is replaced. The edit is made in
    // the file, as a name read from disk has not passed through the model before.
    text.replace(text.find("Name=\"S\""), 8, "Name=\"" + longName + "\"");
    TempFolder::WriteBytes(matchSet, text);
    // The edit changed the name in the match set's file, but the folder on disk is still called S.
    const std::string data = w.ProjectsFolder() + "/A/MatchSet/M/S/s1.gda";
    ASSERT_TRUE(Exists(data));

    {
        MessageRecorder boxes;
        ProjectsManager projects;
        NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
        ASSERT_TRUE(other.Open(PathOf(path)));
        ASSERT_EQ(projects.GetCount(), 1);
        ASSERT_TRUE(projects.GetAt(0)->EnsureRead());
        // Read: repaired to a name that fits, with the notice.
        ASSERT_FALSE(boxes.Messages().empty());
        EXPECT_EQ(boxes.Messages()[0].title, "Read MatchSet");
        EXPECT_NE(boxes.Messages()[0].text.find(longName), std::string::npos);
        NPopulation* root = projects.GetAt(0)->GetContainer().GetAt(0);
        ASSERT_EQ(root->GetChildCount(), 1);
        const NString& repaired = root->GetChildren()[0]->GetName();
        // Leaves room for at least five more characters in a file name. Where NAME_MAX is 255, the
        // limit is 250, which is the length of the folder name expected at the end of the test.
        EXPECT_LE(repaired.GetLength() + 5, NAME_MAX) << Str(repaired);
        // Most of the 300 letters have to survive, so the name is shortened and not replaced by a
        // short new one.
        EXPECT_GT(repaired.GetLength(), 200);

        // A save that fails says so.
        NFile::SetReplaceHook(&RefuseAll);
        // The hook is taken off before the result is checked, so that the clean-up below runs
        // without it.
        const bool saved = other.Save();
        NFile::SetReplaceHook(nullptr);
        EXPECT_FALSE(saved);

        // The clean-up after it moves nothing.
        const auto before = Snapshot(w.ProjectsFolder());
        // The snapshot was taken after the failed save, so the comparison judges the clean-up
        // alone.
        other.RemoveUnusedFiles();
        EXPECT_EQ(Snapshot(w.ProjectsFolder()), before);
    }
    // Nor does the next start-up's.
    MessageRecorder boxes;
    // A new manager and workspace take the part of the next run; the ones that went through the
    // failed save ended with the block above.
    ProjectsManager projects;
    NWorkspace again(projects, WorkspaceFixture::Locations(w.temp));
    ASSERT_TRUE(again.Open(PathOf(path)));
    // Open leaves the projects unread, so each is read in full before the clean-up is started.
    for (int i = 0; i < projects.GetCount(); ++i)
        (void)projects.GetAt(i)->EnsureRead();
    const auto before = Snapshot(w.ProjectsFolder());
    again.RemoveUnusedFiles();
    EXPECT_EQ(Snapshot(w.ProjectsFolder()), before);
    // The MS-Run went with its folder to the repaired name.
    EXPECT_TRUE(Exists(w.ProjectsFolder() + "/A/MatchSet/M/" + std::string(250, 'x') + "/s1.gda"));
    EXPECT_FALSE(Exists(w.ProjectsFolder() + "/A/Unused Files"));
}

namespace
{
/// Tells which projects a sheet shows, by name, while it lives.
class FakeSheetsGuard : public ProjectSheetsGuard
{
public:
    // Replaces the installed guard for as long as it lives. In the reload test, each case makes
    // its own, and the destructor puts the former one back before the next case begins.
    FakeSheetsGuard() : m_previous(Install(this)) {}
    ~FakeSheetsGuard() override { (void)Install(m_previous); }
    bool IsShowingProject(const NProject& project) override
    {
        return shown.count(Str(project.GetName())) != 0;
    }
    std::set<std::string> shown;

private:
    ProjectSheetsGuard* m_previous;
};

/// Two saved projects A and B of a workspace, visible and shown in the tree.
struct TwoProjects
{
    // A gets its comment before it is saved, because WriteAOutside looks for exactly that text in
    // the file. The checks are EXPECT, since ASSERT cannot be used in a constructor.
    TwoProjects()
    {
        w.workspace.SetTreeState(&tree);
        a = w.Create("A");
        b = w.Create("B");
        a->SetComment(NStr("inside"));
        AddRootTo(*a, "MA");
        AddRootTo(*b, "MB");
        EXPECT_TRUE(a->Save());
        EXPECT_TRUE(b->Save());
        w.workspace.AddVisibleProject(a, nullptr);
        w.workspace.AddVisibleProject(b, a);
        a->GetView().SetItem(&itemA);
        b->GetView().SetItem(&itemB);
    }
    // Runs before the members are destroyed, so the workspace lets go of the tree while both still
    // exist. The tree, declared after the fixture, is the first of the two to go.
    ~TwoProjects() { w.workspace.SetTreeState(nullptr); }

    /// Another program writes A's file with another comment, or only its first half.
    void WriteAOutside(bool damaged)
    {
        const std::string path = w.ProjectFile("A");
        std::string text = TempFolder::ReadBytes(path);
        const std::size_t at = text.find("<Comment>inside</Comment>");
        ASSERT_NE(at, std::string::npos) << text;
        // The searched element is 9 + 6 + 10 = 25 characters long, so it is replaced as a whole.
        text.replace(at, 25, "<Comment>outside</Comment>");
        TempFolder::WriteBytes(path, damaged ? text.substr(0, text.size() / 2) : text);
        // The time is set an hour ahead, so it differs from the one noted at the save even if both
        // writes fall into the same tick of the file system's clock.
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    }

    WorkspaceFixture w;
    FakeTree tree;
    SomeItem itemA;
    SomeItem itemB;
    NProject* a = nullptr;
    NProject* b = nullptr;
};
} // namespace

TEST(Workspace, ReloadReadsOnlyTheChangedProjectAgain)
{
    constexpr int kYes = NTaskDialogPresenter::kFirstButton;
    constexpr int kNo = NTaskDialogPresenter::kFirstButton + 1;
    struct Case
    {
        const char* name;
        bool changedInMemory; // A has unsaved changes of its own
        int answer;           // to the question about them
        bool shownInSheet;
        bool damaged;
        bool reloaded;
    };
    // Where no question about unsaved changes is expected, the answer is the one that would work
    // against the result: No where the reload must succeed, Yes where it must not happen. The
    // outcome can then not come from a question asked by mistake.
    const Case cases[] = {
        {"UnchangedProject", false, kNo, false, false, true},
        {"UnsavedChangesReplacedWhenAgreed", true, kYes, false, false, true},
        {"UnsavedChangesKeptWhenRefused", true, kNo, false, false, false},
        {"ShownInASheet", false, kYes, true, false, false},
        {"FileDoesNotRead", false, kYes, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoProjects p;
        FakeSheetsGuard sheets;
        if (c.shownInSheet)
            sheets.shown = {"A"};
        if (c.changedInMemory)
        {
            p.a->SetComment(NStr("mine"));
            p.a->SetModified(true);
        }
        // What the user did meanwhile to the other project.
        p.b->SetComment(NStr("B changed"));
        // B has unsaved changes of its own in all cases; reloading A must neither save nor drop
        // them.
        p.b->SetModified(true);
        AddRootTo(*p.b, "MB2");
        p.WriteAOutside(c.damaged);
        // B is modified in memory but absent here, as just a change to the file counts as one made
        // outside.
        ASSERT_EQ(p.w.workspace.ProjectsChangedOutside(), std::vector<NProject*>{p.a});

        MessageRecorder boxes;
        boxes.Answer(c.answer);
        EXPECT_EQ(p.w.workspace.Reload({p.a}), c.reloaded);

        // The question about unsaved changes, or the notice of a file that does not read.
        ASSERT_EQ(boxes.Messages().size(), c.changedInMemory || c.damaged ? 1u : 0u);
        if (c.damaged)
        {
            const MessageRecorder::Message& notice = boxes.Messages()[0];
            EXPECT_NE((notice.text + notice.detail).find("A.prj"), std::string::npos);
        }
        if (c.changedInMemory)
        {
            EXPECT_EQ(boxes.Messages()[0].text,
                      "The project 'A' has unsaved changes. Do you want to replace them with the "
                      "project's file?");
            EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
        }
        // The other project, the lists and the objects stay as they were.
        EXPECT_EQ(Str(p.b->GetComment()), "B changed");
        EXPECT_TRUE(p.b->IsModified());
        EXPECT_EQ(p.b->GetContainer().GetCount(), 2);
        EXPECT_EQ(p.b->GetView().GetItem(), &p.itemB);
        EXPECT_EQ(p.w.projects.GetCount(), 2);
        // The same object as before: reloading fills the existing project anew, so pointers held
        // by the visible list and by others stay valid.
        EXPECT_EQ(p.w.projects.GetAt(0), p.a);
        EXPECT_EQ(p.w.workspace.GetVisibleProjects(), (std::vector<NProject*>{p.a, p.b}));
        ASSERT_EQ(p.a->GetContainer().GetCount(), 1);
        EXPECT_EQ(Str(p.a->GetContainer().GetAt(0)->GetName()), "MA");
        if (c.reloaded)
        {
            EXPECT_EQ(Str(p.a->GetComment()), "outside");
            EXPECT_FALSE(p.a->IsModified());
            // A reloaded project leaves the tree and comes back once, so its items are made again
            // from what was read.
            EXPECT_EQ(p.tree.removed, std::vector<std::string>{"A"});
            EXPECT_EQ(p.tree.added, std::vector<std::string>{"A"});
            // The file as it is now counts as known, so the same change is not reported a second
            // time.
            EXPECT_TRUE(p.w.workspace.ProjectsChangedOutside().empty());
        }
        else
        {
            EXPECT_EQ(Str(p.a->GetComment()), c.changedInMemory ? "mine" : "inside");
            EXPECT_EQ(p.a->IsModified(), c.changedInMemory);
            EXPECT_TRUE(p.tree.removed.empty());
            EXPECT_TRUE(p.tree.added.empty());
            EXPECT_EQ(p.a->GetView().GetItem(), &p.itemA);
            // Nothing was taken over, so the change stays pending and the project can still be
            // reloaded later.
            EXPECT_EQ(p.w.workspace.ProjectsChangedOutside(), std::vector<NProject*>{p.a});
        }
    }
}

namespace
{
/// Writes two nested expanded items under "Workspace View" and records what it reads back
/// there; the desktop and the tree note their calls in one log.
class RecordingTreeState : public FakeTree
{
public:
    explicit RecordingTreeState(std::vector<std::string>& log) : m_log(log) {}

    void Write(NOutputXML& writer, const NWorkspace& /*workspace*/) override
    {
        m_log.push_back("write tree");
        XMLNode display = writer.GetNode()
                              .AddElement(NTagName(NStr("Workspace View")))
                              .AddElement(NTagName(NStr("Projects")))
                              .AddElement(NTagName(NStr("Display")));
        // The match set's item is nested in the project's item, so reading back has to keep the
        // levels apart. The test expects the paths "A" and "A/MA".
        XMLNode project = display.AddElement(NTagName(NStr("Item")));
        (void)project.SetAttribute(NTagName(NStr("Name")), NStr("A"));
        (void)project.SetAttributeInt(NTagName(NStr("State")), 1);
        XMLNode matchSet = project.AddElement(NTagName(NStr("Item")));
        (void)matchSet.SetAttribute(NTagName(NStr("Name")), NStr("MA"));
        (void)matchSet.SetAttributeInt(NTagName(NStr("State")), 1);
    }
    void Read(NInputXML& reader, NWorkspace& workspace) override
    {
        m_log.push_back("read tree");
        XMLNode view;
        XMLNode projects;
        // The search starts where the reader stands. After a desktop that leaves the cursor inside
        // "Sheets", the view is found only if the workspace has gone back to the root before this
        // call. If the view is missing, nothing is collected.
        if (GoToNodeIgnoringCase(reader.GetNode(), NTagName(NStr("Workspace View")), &view,
                                 false) &&
            GoToNodeIgnoringCase(view, NTagName(NStr("Projects")), &projects, false))
            for (const XMLNode& display :
                 ChildElementsIgnoringCase(projects, NTagName(NStr("Display"))))
                Collect(display, "");
        // Expanding an item may ask for a save: nothing is written meanwhile.
        savedDuringRead = workspace.Save();
    }

    std::vector<std::string> expanded; // read back, as paths of names
    // Starts as true, so the test's check for false also fails if Read was not called at all.
    bool savedDuringRead = true;

private:
    // Adds an item before its children and hands its path down, so a parent comes before what it
    // holds: first "A", then "A/MA".
    void Collect(const XMLNode& parent, const std::string& path)
    {
        for (const XMLNode& item : ChildElementsIgnoringCase(parent, NTagName(NStr("Item"))))
        {
            NString name;
            (void)item.GetAttribute(NTagName(NStr("Name")), name);
            expanded.push_back(path + Str(name));
            Collect(item, path + Str(name) + "/");
        }
    }

    std::vector<std::string>& m_log;
};

/// Writes "Sheets" with a child; reading enters it and leaves the cursor there.
class NestingDesktop : public WorkspaceDesktop
{
public:
    explicit NestingDesktop(std::vector<std::string>& log) : m_log(log) {}
    void Write(NOutputXML& writer) override
    {
        m_log.push_back("write desktop");
        // The node has to be closed again, or the version and the lists written after it would end
        // up inside "Sheets".
        writer.BeginNode(NTagName(NStr("Sheets")));
        writer.WriteInt(NTagName(NStr("Count")), 0);
        writer.EndNode();
    }
    void Read(NInputXML& reader) override
    {
        m_log.push_back("read desktop");
        (void)reader.EnterNode(NTagName(NStr("Sheets")), false);
    }

private:
    std::vector<std::string>& m_log;
};
} // namespace

TEST(Workspace, TreeStateIsWrittenLastAndReadBackAfterTheDesktop)
{
    struct Case
    {
        const char* name;
        bool withDesktop; // written at exit, or by the window's save; else NWorkspace::Save
    };
    const Case cases[] = {{"Save", false}, {"WriterWithDesktop", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WorkspaceFixture w;
        std::vector<std::string> log;
        RecordingTreeState tree(log);
        NestingDesktop desktop(log);
        const std::string path = w.ProjectsFolder() + "/W.mws";
        ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
        NProject* a = w.Create("A");
        AddRootTo(*a, "MA");
        w.workspace.AddVisibleProject(a, nullptr);
        w.workspace.SetTreeState(&tree);
        // Starts the log afresh, so that it covers the one save below and nothing from the
        // preparation.
        log.clear();
        if (c.withDesktop)
        {
            NWorkspaceWriter writer(w.workspace);
            writer.WriteDesktop(&desktop);
            ASSERT_TRUE(writer.WriteWorkspace());
            // The desktop is written as soon as WriteDesktop is called, and the tree as part of
            // WriteWorkspace.
            EXPECT_EQ(log, (std::vector<std::string>{"write desktop", "write tree"}));
        }
        else
        {
            ASSERT_TRUE(w.workspace.Save());
            EXPECT_EQ(log, std::vector<std::string>{"write tree"});
        }
        w.workspace.SetTreeState(nullptr);

        // The view is the root's last element, after the visible projects.
        const std::string text = TempFolder::ReadBytes(path);
        const std::size_t view = text.find("<Workspace_View>");
        ASSERT_NE(view, std::string::npos) << text;
        EXPECT_LT(text.find("<Visible_Projects>"), view);
        // Covers both cases: without a desktop, the search for the sheets gives npos, which is not
        // less than the version's position, so the comparison is false as expected.
        EXPECT_EQ(text.find("<Sheets>") < text.find("<Version>"), c.withDesktop);
        const std::size_t end = text.find("</Workspace_View>");
        ASSERT_NE(end, std::string::npos);
        // "</Workspace_View>" is 17 characters long. The next character after it that is not blank
        // must begin the root's closing tag, so nothing follows the view.
        EXPECT_EQ(text.find_first_not_of(" \t\r\n", end + 17), text.find("</Workspace>"));

        // Another run opens the file and restores the state.
        ProjectsManager projects;
        NWorkspace other(projects, WorkspaceFixture::Locations(w.temp));
        std::vector<std::string> readLog;
        RecordingTreeState restored(readLog);
        NestingDesktop readDesktop(readLog);
        // Opened before desktop and tree are set, so their state is restored by the separate call
        // below and not during Open.
        ASSERT_TRUE(other.Open(PathOf(path)));
        other.SetDesktop(&readDesktop);
        other.SetTreeState(&restored);
        EXPECT_TRUE(other.ReadDesktopAndView());
        EXPECT_EQ(readLog, (std::vector<std::string>{"read desktop", "read tree"}));
        EXPECT_EQ(restored.expanded, (std::vector<std::string>{"A", "A/MA"}));
        // The save asked for while the tree was being read has to be refused, as the tree is only
        // partly restored at that moment.
        EXPECT_FALSE(restored.savedDuringRead);
        // The whole restoring leaves the file byte for byte as it was.
        EXPECT_EQ(TempFolder::ReadBytes(path), text);
        other.SetTreeState(nullptr);
        other.SetDesktop(nullptr);
    }
}

TEST(Workspace, NoTreeStateWritesNoViewAndAMissingFileReadsNothing)
{
    WorkspaceFixture w;
    const std::string path = w.ProjectsFolder() + "/W.mws";
    ASSERT_TRUE(w.workspace.CreateNew(PathOf(path), NStr("W")));
    // CreateNew has already written the file, with no tree set at that time.
    EXPECT_EQ(TempFolder::ReadBytes(path).find("Workspace_View"), std::string::npos);

    std::vector<std::string> log;
    RecordingTreeState tree(log);
    w.workspace.SetTreeState(&tree);
    // A file without a view: the state finds nothing to restore.
    EXPECT_TRUE(w.workspace.ReadDesktopAndView());
    // The tree is asked to read even though the file holds no view, and the call still succeeds.
    EXPECT_EQ(log, std::vector<std::string>{"read tree"});
    EXPECT_TRUE(tree.expanded.empty());
    // No file: nothing is read.
    log.clear();
    // The workspace still knows its path but the file is gone, so the call returns false before
    // the tree is asked.
    std::filesystem::remove(path);
    EXPECT_FALSE(w.workspace.ReadDesktopAndView());
    EXPECT_TRUE(log.empty());
    w.workspace.SetTreeState(nullptr);
}
