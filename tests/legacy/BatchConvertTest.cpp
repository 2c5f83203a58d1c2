/*
 * Tests the batch conversion of old projects: searching a folder tree for project files, choosing
 * among them, converting the old ones and showing the results in the workspace. Scripted
 * replacements for the folder dialog, the keyboard and the status bar display install themselves
 * when constructed and put the previous one back when destroyed, so they must stay in scope while
 * the code under test runs. Message answers and the projects chooser are likewise set up before
 * the command starts, since it asks its questions while it runs. Checks then compare what was
 * asked, shown and written to disk.
 */
#include "ManualClock.h"
#include "OldProjectWorld.h"
#include "ui/ProgressDisplayer.h"
#include "ui/ShowProgress.h"

#include <gmock/gmock.h>

namespace
{

/// Answers folder dialogs in turn ("" cancels) and records their titles and prompts.
class FolderScript : public QSetFolderDialog::Presenter
{
public:
    // Members are initialised in the order of their declaration, so the answers are in place
    // before Install makes this object reachable. Install hands back the presenter it replaces,
    // which the destructor needs.
    explicit FolderScript(std::vector<std::string> answers)
        : m_answers(std::move(answers)), m_previous(QSetFolderDialog::Install(this))
    {
    }
    ~FolderScript() override { (void)QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        // Recorded before the answer is looked at, so that cancelled requests are listed too.
        asked.push_back(Str(request.title) + " | " + Str(request.prompt));
        // A list that has run out also cancels, so a dialog the test did not expect gets no folder
        // but still shows up in the record. An empty answer stays at the front, which cancels the
        // requests after it as well.
        if (m_answers.empty() || m_answers.front().empty())
            return false;
        folder = PathOf(m_answers.front());
        m_answers.erase(m_answers.begin());
        return true;
    }
    std::vector<std::string> asked;

private:
    std::vector<std::string> m_answers;
    QSetFolderDialog::Presenter* m_previous;
};

/// A tree with a current project "Now", two old ones ("Old1" and, in a sub-folder, another
/// "Old1" of the same name) and a current project "Open" already open.
struct FolderTree
{
    explicit FolderTree(ConversionWorld& w) : root(w.Old() + "/tree")
    {
        NProject* now = w.ws.projects.CreateProject(false, NStr("Now"), NStr(""),
                                                    PathOf(root + "/Now/Now.prj"));
        EXPECT_NE(now, nullptr);
        EXPECT_TRUE(now->Save());
        // Taking the project out of the manager leaves its saved file in the tree, where the
        // search can find it as a project that is not open.
        EXPECT_TRUE(w.ws.projects.RemoveAndDelete(now));
        // This one stays in the manager: its file lies in the searched tree too, but it must not
        // be offered.
        NProject* open = w.ws.projects.CreateProject(false, NStr("Open"), NStr(""),
                                                     PathOf(root + "/Open/Open.prj"));
        EXPECT_TRUE(open != nullptr && open->Save());
        // The runs are members because the project sets below take their addresses; they have to
        // be written before the projects that list them.
        run1 = WriteOldRun(root + "/a/Runs/r1.ims", 1, 2);
        run2 = WriteOldRun(root + "/b/deep/Runs/r2.ims", 2, 2);
        old1 = root + "/a/Old1/Old1.prj";
        old2 = root + "/b/deep/Old1/Old1.prj";
        WriteV1Project(old1, "Old1", V1Set{"Gels", {&run1}, {}});
        WriteV1Project(old2, "Old1", V1Set{"Gels", {&run2}, {}});
    }
    std::string root;
    OldRun run1, run2;
    std::string old1, old2;
};

/// Esc waits in the queue at the given look at the keyboard (counted from 1).
class EscAtPoll : public ShowProgress::Input
{
public:
    explicit EscAtPoll(int poll) : m_poll(poll), m_previous(ShowProgress::InstallInput(this)) {}
    EscAtPoll(const EscAtPoll&) = delete;
    EscAtPoll& operator=(const EscAtPoll&) = delete;
    ~EscAtPoll() override { ShowProgress::InstallInput(m_previous); }
    // The equality makes this true exactly once. With a poll of 3 the answers are false, false,
    // true, then false again, while the count goes on and tells a test how often the keyboard was
    // looked at.
    bool TakeEscape() override { return ++polls == m_poll; }
    void DropMouseClicks() override {}

    int polls = 0;

private:
    int m_poll;
    ShowProgress::Input* m_previous;
};

/// The title and message of every progress scope shown while it lives.
class ShownWindows : public ProgressDisplayer
{
public:
    ShownWindows() : m_previous(ShowProgress::InstallDisplay(ShowProgress::kStatusBar, this))
    {
    }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;
    ~ShownWindows() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_previous);
    }
    void Show() override
    {
        // The texts are read at the moment of showing. Later changes arrive through SetTitle and
        // SetMessage, which do nothing here, so each entry keeps the first texts of its window.
        shown.push_back(Str(GetScope()->GetTitle()) + " / " + Str(GetScope()->GetMessage()));
    }
    void Hide() override {}
    void SetTitle(const NBaseString&, bool) override {}
    void SetMessage(const NBaseString&, bool) override {}
    void ShowEscapeHint(bool, bool) override {}
    void ShowCounter(bool, bool) override {}
    void SetRange(int, int, bool) override {}
    void SetCyclic(bool) override {}
    void Refresh(bool) override {}

    std::vector<std::string> shown;

private:
    ProgressDisplayer* m_previous;
};

// Makes paths relative by cutting off the root and the separator after it: with root "/t",
// "/t/x/y.prj" becomes "x/y.prj". Every path must lie below root, and root must not end in a
// slash, or a letter too many is lost.
std::vector<std::string> Names(const std::vector<NFilePath>& paths, const std::string& root)
{
    std::vector<std::string> out;
    for (const NFilePath& path : paths)
        out.push_back(Str(path.GetString()).substr(root.size() + 1));
    return out;
}

} // namespace

TEST(BatchConvert, FindProjectFilesTakesFilesThenFoldersFromTheLast)
{
    TempFolder temp;
    for (const char* file : {"a.prj", "b.PRJ", "c.txt", "x/y.prj", "w/z.prj", "w/v/u.prj"})
        TempFolder::WriteBytes(temp / file, "");
    std::vector<NFilePath> found;
    ASSERT_TRUE(FindProjectFiles("prj", temp.Path(), found, nullptr));
    // The extension matches in either case and c.txt is left out. Files of a folder come before
    // those of its sub-folders, both last name first: b before a, x before w, and w/z.prj before
    // w/v/u.prj.
    EXPECT_EQ(Names(found, temp.Path()),
              (std::vector<std::string>{"b.PRJ", "a.prj", "x/y.prj", "w/z.prj", "w/v/u.prj"}));
}

TEST(BatchConvert, EscDuringTheSearchKeepsWhatWasFound)
{
    ConversionWorld w;
    TempFolder temp;
    for (const char* file : {"a.prj", "x/y.prj", "w/z.prj", "w/v/u.prj"})
        TempFolder::WriteBytes(temp / file, "");
    RunningClock clock; // every look at the keyboard is due
    // The folders are searched root, x, w, w/v: Esc comes while w is searched.
    EscAtPoll esc(3);
    NFilePath folder = PathOf(temp.Path());
    std::vector<NFilePath> paths;
    std::vector<bool> needsConversion;
    // Esc only shortens the list here: the call still answers true and hands over the projects
    // found so far.
    ASSERT_TRUE(BatchConvertProjects(NStr("Batch File Conversion"), 3, true, folder, paths,
                                     needsConversion));
    EXPECT_EQ(esc.polls, 3);
    // The third look comes before the files of w are taken, so w/z.prj is missing although w had
    // been reached.
    EXPECT_EQ(Names(paths, temp.Path()), (std::vector<std::string>{"a.prj", "x/y.prj"}));
    EXPECT_EQ(needsConversion, (std::vector<bool>{true, true}));

    // The search itself answers false, keeping what it found.
    EscAtPoll again(2);
    std::vector<NFilePath> found;
    CyclicShowProgress progress(NStr("Search"), NStr("Searching..."), true, 0.5, false, false, -1,
                                ShowProgress::kStatusBar);
    // The first look, in the root, finds no Esc and a.prj is taken; the second, in x, ends the
    // search before x/y.prj.
    EXPECT_FALSE(FindProjectFiles("prj", temp.Path(), found, &progress));
    EXPECT_EQ(Names(found, temp.Path()), (std::vector<std::string>{"a.prj"}));
}

// Both scopes start once their delay has passed: each look at the clock here is a second later.
TEST(BatchConvert, TheSearchAndTheConversionShowTheirProgress)
{
    ConversionWorld w;
    const OldRun a = WriteOldRun(w.Old() + "/Runs/a.ims", 1, 2);
    const OldRun b = WriteOldRun(w.Old() + "/Runs/b.ims", 2, 2);
    WritePairs(a, b, a, {{a.peaks[0], b.peaks[0]}});
    WriteV1Project(w.Old() + "/tree/P/P.prj", "P", V1Set{"Gels", {&a, &b}, {}});
    RunningClock clock;
    ShownWindows windows;
    NFilePath folder = PathOf(w.Old() + "/tree");
    std::vector<NFilePath> paths;
    std::vector<bool> needsConversion;
    ASSERT_TRUE(BatchConvertProjects(NStr("Batch File Conversion"), 3, true, folder, paths,
                                     needsConversion));
    ASSERT_FALSE(windows.shown.empty());
    // Finding the text at position 0 means "starts with"; the rest of the message is left open and
    // printed on failure.
    EXPECT_EQ(windows.shown[0].rfind("Search / ", 0), 0u) << windows.shown[0];
    // Emptied so that the last check can only be met by a window of the conversion, not by one of
    // the search.
    windows.shown.clear();
    NFilePath created;
    ASSERT_TRUE(
        ConvertProjectV1(NStr("Open Project"), paths[0], PathOf(w.Dest()), created, nullptr))
        << w.Told();
    EXPECT_THAT(windows.shown,
                ::testing::Contains("Convert Project / Converting files. Please wait..."));
}

TEST(BatchConvert, OffersProjectsNotOpenConvertsOldOnesAndWritesTheWorkspace)
{
    ConversionWorld w;
    // No run is picked as the reference, so the runs go to "Converted Images".
    w.referenceAnswer = -1;
    const std::string workspaceFile = w.ws.temp / "Projects/Batch.mws";
    ASSERT_TRUE(w.ws.workspace.CreateNew(PathOf(workspaceFile), NStr("Batch")));
    FolderTree tree(w);
    fs::create_directories(w.Dest());
    FolderScript folders({tree.root, w.Dest()});
    std::vector<std::vector<std::string>> offered;
    (void)InstallProjectsChooser([&](const NBaseString& title,
                                     const std::vector<NFilePath>& candidates,
                                     std::vector<int>& chosen) {
        EXPECT_EQ(Str(title), "Batch File Conversion");
        offered.push_back(Names(candidates, tree.root));
        for (std::size_t i = 0; i < candidates.size(); ++i)
            chosen.push_back(int(i));
        return true;
    });
    w.messages.Answer(0); // "1 matchSets" box
    w.messages.Answer(1); // the second "Old1": Rename
    ASSERT_TRUE(BatchConvertCommand()) << w.Told();
    ASSERT_EQ(offered.size(), 1u);
    std::vector<std::string> list = offered[0];
    // Sorted because only the choice of projects matters here; the order of the search has its own
    // test.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"Now/Now.prj", "a/Old1/Old1.prj",
                                              "b/deep/Old1/Old1.prj"}));
    EXPECT_EQ(folders.asked,
              (std::vector<std::string>{
                  "Batch File Conversion | Search projects in the choosen folder and all its "
                  "subfolders.",
                  "Batch File Conversion | Choose destination folder for converted projects"}));
    EXPECT_TRUE(w.WasTold("Project 'Old1' alreay exists. Do you want to?")) << w.Told();
    EXPECT_TRUE(fs::exists(w.Dest() + "/Old1/Old1.prj"));
    // Renaming changes both the folder and the project file, so the two projects of the same name
    // end up side by side.
    EXPECT_TRUE(fs::exists(w.Dest() + "/Old1_0/Old1_0.prj"));
    std::vector<std::string> visible;
    for (NProject* project : w.ws.workspace.GetVisibleProjects())
        visible.push_back(Str(project->GetName()));
    std::sort(visible.begin(), visible.end());
    EXPECT_EQ(visible, (std::vector<std::string>{"Now", "Old1", "Old1_0"}));
    // The workspace file was written and reads back with the projects.
    EXPECT_EQ(RunXmllint(workspaceFile), 0);
    // A second manager and workspace read the file, so the names below come from disk and not from
    // the objects the command left in memory.
    ProjectsManager readProjects;
    NWorkspace read(readProjects, WorkspaceFixture::Locations(w.ws.temp));
    ASSERT_TRUE(read.Open(PathOf(workspaceFile)));
    std::vector<std::string> listed;
    for (int i = 0; i < readProjects.GetCount(); ++i)
        listed.push_back(Str(readProjects.GetAt(i)->GetName()));
    std::sort(listed.begin(), listed.end());
    // Open is listed here although it is not among the visible projects above: the file also
    // records a project that is open but not shown.
    EXPECT_EQ(listed, (std::vector<std::string>{"Now", "Old1", "Old1_0", "Open"}));
}

TEST(BatchConvert, CurrentProjectsOnlyAskForNoDestination)
{
    ConversionWorld w;
    FolderTree tree(w);
    FolderScript folders({tree.root});
    (void)InstallProjectsChooser([&](const NBaseString&, const std::vector<NFilePath>& candidates,
                                     std::vector<int>& chosen) {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (Str(candidates[i].GetString()).find("Now.prj") != std::string::npos)
                chosen.push_back(int(i));
        return true;
    });
    ASSERT_TRUE(BatchConvertCommand()) << w.Told();
    // One request is the search folder alone. A question for the destination would have been
    // recorded as a second one, even though the script has no answer for it.
    EXPECT_EQ(folders.asked.size(), 1u);
    ASSERT_EQ(w.ws.workspace.GetVisibleProjects().size(), 1u);
    EXPECT_EQ(Str(w.ws.workspace.GetVisibleProjects()[0]->GetName()), "Now");
}
