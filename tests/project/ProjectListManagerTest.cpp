/*
 * Fills a project list from saved project files and checks the records it makes: their texts,
 * their times, their grouping by age and the answer to a selection. The fixture builds the list on
 * a window with fakes for the native side, and the tests read the result through the fake table's
 * row model. Where a test needs a file of a certain age or content, it changes the file on disk
 * after the save and before FillWith, since the fill is what reads it. Record numbers follow the
 * order of the paths given, not the order on display.
 */
#include "project/ProjectListManager.h"

#include "ui/QTableControl.h"

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "base/NTime.h"
#include "project/NProject.h"
#include "project/NProjectFile.h"
#include "ui/QBaseWindow.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A failing command is recorded as a test failure, yet its output is still returned. The trailing
// newlines go so that the output of date can be joined to other text, as in "Year " plus the year.
std::string Shell(const std::string& command)
{
    std::string output;
    EXPECT_EQ(RunShell(command, output), 0) << command << ": " << output;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// A file that cannot be opened gives an empty string, so a search in the result finds nothing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    // The unnamed stream ends with this statement, which flushes and closes the file, so the text
    // is on disk before the caller fills the list. Earlier content is replaced.
    std::ofstream(path) << text;
}

/// A window with a native window that keeps its title.
class TitledWindow : public QBaseWindow
{
public:
    explicit TitledWindow(FakePeerFactory& factory) : QBaseWindow(nullptr)
    {
        AttachPeer(new FakeWindowPeer(factory), true);
    }
};

/// A project list over a fake native table in a window, with the fixture's workspace.
class ProjectListFixture : public ::testing::Test
{
protected:
    ProjectListFixture()
    {
        // The warnings of GetSelection are expected under this title.
        m_window.SetTitle(NStr("Open Projects"));
        (void)new QControl(&m_window, QControl::kCaption, ProjectListManager::kTableId,
                           new FakeControlPeer);
        list = std::make_unique<ProjectListManager>(m_window, true);
        // Taken after the manager is built, when the factory's last table is the one of this list.
        peer = m_factory.last;
    }

    /// A saved project named name; its file path.
    std::string SavedProject(const std::string& name)
    {
        NProject* project = w.Create(name);
        // ASSERT_NE cannot be used in a function that returns a value, hence the expectation
        // followed by a null check.
        EXPECT_NE(project, nullptr);
        if (project != nullptr)
        {
            EXPECT_TRUE(project->Save());
        }
        return w.ProjectFile(name);
    }

    // The same paths serve as both arrays of Fill. A file that cannot be read takes no record, so
    // those after it move up by one.
    void FillWith(const std::vector<std::string>& paths)
    {
        NFilePathArray files;
        for (const std::string& path : paths)
            (void)files.Add(PathOf(path));
        list->Fill(files, files, nullptr);
    }

    [[nodiscard]] std::string Cell(int record, int item) const
    {
        const QTableRecord* row = peer->rows.GetRecord(record);
        // A missing record or cell gives a text of its own, so a comparison fails with a message
        // instead of following a null pointer.
        if (row == nullptr || row->GetCell(item) == nullptr)
            return "<none>";
        return row->GetCell(item)->GetText().GetText();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // list goes before the window it was built on, and the window before the factory that its peer
    // was given.
    WorkspaceFixture w;
    FakeTableFactory m_factory;
    FakePeerFactory m_windows;
    TitledWindow m_window{m_windows};
    std::unique_ptr<ProjectListManager> list;
    FakeTablePeer* peer = nullptr;
};
} // namespace

TEST_F(ProjectListFixture, GroupsFilesByAgeWithTheRecentOnesFirst)
{
    // Each age lies well inside its group or just below the limit: 23 hours is under 24, 2 days is
    // past 24 hours but within 7 days, and 20 days is past 7 but within 30.
    struct Case
    {
        const char* project;
        const char* age; // for touch -d
        std::string group;
    };
    // 400 days is longer than a leap year, so the file falls in an earlier calendar year on
    // whatever day the test runs.
    const std::string oldYear = Shell("date -d '400 days ago' +%Y");
    // Listed oldest first, so that the groups' order cannot come from the fill order.
    const Case cases[] = {
        {"Old", "400 days ago", "Year " + oldYear},
        {"Month", "20 days ago", "Last 30 days"},
        {"Week", "2 days ago", "Last 7 days"},
        {"Day", "23 hours ago", "Last 24 hours"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases)
    {
        paths.push_back(SavedProject(c.project));
        // The age is set after the save, which would otherwise give the file the present time.
        Shell("touch -d '" + std::string(c.age) + "' '" + paths.back() + "'");
    }
    FillWith(paths);
    ASSERT_EQ(list->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(cases[i].project);
        EXPECT_EQ(Cell(i, ProjectListManager::kNameItem), cases[i].project);
        EXPECT_EQ(Cell(i, ProjectListManager::kModifiedItem), cases[i].group);
    }
    QTableRowModel& rows = peer->rows;
    rows.AddToGroupOrder(ProjectListManager::kModifiedItem);
    rows.Populate();
    std::vector<std::string> groups;
    // Positions count the displayed rows, with group rows among the records, unlike the record
    // numbers that Cell takes.
    for (int position = 0; position < rows.GetRowCount(); ++position)
        if (rows.IsGroupRow(position))
            groups.emplace_back(rows.GetGroupRowText(position).GetText());
    // A group's text is the column title, a colon and the cell's text. Sorted as text, "Last 30
    // days" would come before "Last 7 days", so this order shows that the groups are sorted by
    // age.
    EXPECT_EQ(groups, (std::vector<std::string>{"Modified: Last 24 hours", "Modified: Last 7 days",
                                                "Modified: Last 30 days",
                                                "Modified: Year " + oldYear}));
}

TEST_F(ProjectListFixture, EveryColumnTitleIsAlsoItsTooltip)
{
    FillWith({SavedProject("Alpha")});
    std::vector<std::string> titles;
    for (int i = 0; i < peer->rows.GetColumnCount(); ++i)
    {
        const QTableColumn& column = *peer->rows.GetColumn(i);
        titles.emplace_back(column.title.GetText());
        EXPECT_STREQ(column.tooltip.GetText(), column.title.GetText()) << i;
    }
    // "Modification" and "Modified" are two columns; the last one holds the age group.
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Creation", "Modification", "User",
                                                "Software", "Version", "Comment", "Modified"}));
}

TEST_F(ProjectListFixture, CreationIsTheProjectsOwnDateNotItsLastSave)
{
    const std::string path = SavedProject("Kept");
    NProject* project = w.projects.FindByPath(PathOf(path));
    ASSERT_NE(project, nullptr);
    project->GetUserInfo().SetCreationDate(NStr("05/03/2021 10:20:30"));
    project->SetModified(true);
    // Every save writes a new file, whose own creation time is now.
    ASSERT_TRUE(project->Save());
    FillWith({path});
    ASSERT_EQ(list->GetCount(), 1);
    // The expected time is parsed from the same text that was set, so the test does not depend on
    // whether 05/03 is read as day and month or the reverse.
    NTime expected;
    ASSERT_TRUE(expected.Parse(NStr("05/03/2021 10:20:30")));
    const QTableCell* cell = peer->rows.GetRecord(0)->GetCell(ProjectListManager::kCreationItem);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetTime(), expected.GetFileTime());
}

TEST_F(ProjectListFixture, MarksTheVersionsThatNeedAConversion)
{
    struct Case
    {
        int version;
        std::string name;
    };
    const Case cases[] = {{16, "V16*"}, {17, "V17"}, {18, "V18"}, {19, "V19*"}};
    std::vector<std::string> paths;
    for (const Case& c : cases)
    {
        const std::string project = "V" + std::to_string(c.version);
        paths.push_back(SavedProject(project));
        std::string text = ReadText(paths.back());
        const std::size_t at = text.find("<Version>17</Version>");
        ASSERT_NE(at, std::string::npos);
        // The 21 characters replaced are 9 for the opening tag, 2 for the number and 10 for the
        // closing tag. The projects in memory keep their version, but none is visible in the
        // workspace, so the list goes by the edited files.
        text.replace(at, 21, "<Version>" + std::to_string(c.version) + "</Version>");
        WriteText(paths.back(), text);
    }
    FillWith(paths);
    ASSERT_EQ(list->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Cell(i, ProjectListManager::kNameItem), cases[i].name);
}

TEST_F(ProjectListFixture, LeavesOutUnreadableFilesAndShowsOpenProjectsAsTheyAre)
{
    const std::string shown = SavedProject("Shown");
    const std::string hidden = SavedProject("Hidden");
    const std::string damaged = w.temp / "damaged.prj";
    WriteText(damaged, "<?xml version=\"1.0\"?><Project><Version>17");
    // Unsaved new names: the shown project's is listed, the other's file is read.
    NProject* shownProject = w.projects.FindByPath(PathOf(shown));
    NProject* hiddenProject = w.projects.FindByPath(PathOf(hidden));
    ASSERT_NE(shownProject, nullptr);
    ASSERT_NE(hiddenProject, nullptr);
    w.workspace.AddVisibleProject(shownProject, nullptr);
    shownProject->SetName(NStr("Renamed"));
    hiddenProject->SetName(NStr("Other"));
    // Of the four paths the first and third give no record, so the shown project becomes record 0
    // and the hidden one record 1.
    FillWith({damaged, shown, w.temp / "missing.prj", hidden});
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Cell(0, ProjectListManager::kNameItem), "Renamed");
    EXPECT_EQ(Cell(1, ProjectListManager::kNameItem), "Hidden");
    EXPECT_EQ(list->IndexOf(PathOf(hidden)), 1);
    // The path differs from the listed one by the case of its letters alone, which is enough for
    // no match.
    EXPECT_EQ(list->IndexOf(PathOf(w.ProjectFile("hidden"))), -1);
}

TEST_F(ProjectListFixture, RefusesSelectionsThatDoNotFit)
{
    FillWith({SavedProject("A"), SavedProject("B")});
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        bool several;
        bool accepted;
        const char* warning; // none when accepted
    };
    const Case cases[] = {
        {"NoneOfSeveral", {}, true, false, "Please select one or more files."},
        {"NoneOfOne", {}, false, false, "Please select one and only one file."},
        {"TwoOfOne", {0, 1}, false, false, "Please select one and only one file."},
        {"TwoOfSeveral", {0, 1}, true, true, nullptr},
        {"OneOfOne", {1}, false, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so that the messages counted below belong to this case.
        MessageRecorder boxes;
        // The new selection replaces the last one: after {0, 1} in the fourth case, the fifth
        // expects {1} alone.
        list->GetTable().SelectRecords(c.selected, false);
        std::vector<int> out;
        EXPECT_EQ(list->GetSelection(c.several, out), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(out, c.selected);
            EXPECT_TRUE(boxes.Messages().empty());
            // An accepted case has a null warning, which must not reach the text comparison below.
            continue;
        }
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Warning);
        EXPECT_EQ(boxes.Messages()[0].title, "Open Projects");
        EXPECT_EQ(boxes.Messages()[0].text, c.warning);
        EXPECT_EQ(boxes.Messages()[0].detail, "");
    }
}
