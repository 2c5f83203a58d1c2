/*
 * Checks how project nodes become rows of a properties table: column titles and order, file size
 * and times, placeholder texts, and refilling. The fixture builds a real table control over a fake
 * native table and sets its columns before a test body runs. A test then builds nodes, hands them
 * to FillNodePropertyRows and reads the cells back from the fake peer, so it sees what arrived on
 * the native side. Expected file times are asked of shell tools, independently of the code under
 * test.
 */
#include "project/NodeProperties.h"

#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTableControl.h"

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kPlaceholder = 1082;
// The single quotes belong to the text: the format contains a blank, and the shell must pass it to
// date as one argument.
constexpr const char* kDateFormat = "'+%d/%m/%Y %H:%M:%S'";

// The enumerators serve as cell indexes, so their order must follow the column titles: kName is 0
// and kComment is 8.
enum Column
{
    kName,
    kMatchSet,
    kClass,
    kPath,
    kCreation,
    kModification,
    kType,
    kSize,
    kComment,
};

/// Output of a shell command without its final line break.
std::string Shell(const std::string& command)
{
    // A failing command marks the test as failed but does not end it; whatever it printed is still
    // returned and compared.
    std::string output;
    EXPECT_EQ(RunShell(command, output), 0) << command << ": " << output;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

/// A properties table in a window, over a fake native table.
class NodePropertiesFixture : public ::testing::Test
{
protected:
    NodePropertiesFixture()
    {
        (void)new QControl(&m_window, QControl::kCaption, kPlaceholder, new FakeControlPeer);
        // The table gets the same identifier as the caption control created just before it.
        m_table = new QTableControl(&m_window, kPlaceholder, true);
        // Read directly after the table is made, so that the factory's last peer is the one
        // belonging to this table.
        m_peer = m_factory.last;
        SetNodePropertyColumns(*m_table);
    }

    [[nodiscard]] std::string Cell(int record, int column) const
    {
        const QTableRecord* row = m_peer->rows.GetRecord(record);
        if (row == nullptr || row->GetCell(column) == nullptr)
            return "<none>";
        return row->GetCell(column)->GetText().GetText();
    }

    static std::unique_ptr<NodeProperties> FileNode(const std::string& path)
    {
        // Class name and comment stay unset, which is why the file rows are expected to show "-"
        // as their class. The path need not exist.
        auto node = std::make_unique<NodeProperties>();
        node->nameAndComment.SetName(NStr("run"));
        node->type = NString("MS-Run");
        node->matchSetName.SetStoredText(NStr("P/Root"));
        node->file.SetFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())));
        return node;
    }

    // Members are destroyed in reverse order, so the window goes before the factory and the
    // folder. The fixture does not delete m_table or m_peer.
    TempFolder m_folder;
    FakeTableFactory m_factory;
    QBaseWindow m_window{nullptr};
    QTableControl* m_table = nullptr;
    FakeTablePeer* m_peer = nullptr;
};
} // namespace

TEST_F(NodePropertiesFixture, GivesTheNineColumnsInOrder)
{
    const char* const expected[] = {"Name", "MatchSet", "Class", "Path", "Creation Date",
                                    "Modification Date", "Type", "Size(KB)", "Comment"};
    // Asserted, because the loop below dereferences the column at each of the nine indexes.
    ASSERT_EQ(m_peer->rows.GetColumnCount(), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_STREQ(m_peer->rows.GetColumn(i)->title.GetText(), expected[i]);
        EXPECT_EQ(m_peer->rows.GetColumn(i)->item, i);
    }
}

TEST_F(NodePropertiesFixture, FileRowsShowSizeInRoundedKilobytesAndTheFileTimes)
{
    // One file to create and the size text expected for it. The name is also the file's name in
    // the temporary folder.
    struct Case
    {
        const char* name;
        const char* size; // truncate's size; null: no file at the path
        const char* kilobytes;
    };
    // Sizes are divided by 1024 and rounded, halves upwards: 1536 is 1.5 and shows 2, 1535 is just
    // under 1.5 and shows 1, 511 is just under 0.5 and shows 0.
    const Case cases[] = {
        {"HalfRoundsUp", "1536", "2"},
        {"BelowHalfRoundsDown", "1535", "1"},
        {"UnderHalfAKilobyte", "511", "0"},
        {"Empty", "0", "0"},
        {"Missing", nullptr, "0"},
    };
    std::vector<std::unique_ptr<NodeProperties>> nodes;
    for (const Case& c : cases)
    {
        const std::string path = m_folder / c.name;
        if (c.size != nullptr)
            (void)Shell("truncate -s " + std::string(c.size) + " '" + path + "'");
        // Nodes are added in the order of the cases, so record i belongs to case i.
        nodes.push_back(FileNode(path));
    }
    FillNodePropertyRows(*m_table, nodes);

    // A missing file shows second 0 as both of its times. The text depends on the local time zone,
    // so date supplies it.
    const std::string epoch = Shell(std::string("date -d @0 ") + kDateFormat);
    ASSERT_EQ(m_peer->rows.GetRecordCount(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string path = m_folder / c.name;
        EXPECT_EQ(Cell(i, kPath), path);
        EXPECT_EQ(Cell(i, kSize), c.kilobytes);
        EXPECT_EQ(Cell(i, kName), "run");
        EXPECT_EQ(Cell(i, kMatchSet), "P/Root");
        EXPECT_EQ(Cell(i, kClass), "-");
        EXPECT_EQ(Cell(i, kType), "MS-Run");
        if (c.size == nullptr)
        {
            // The node reports -1 for a missing file, while the size cell shows 0.
            EXPECT_EQ(nodes[i]->file.GetSize(), -1);
            EXPECT_EQ(Cell(i, kCreation), epoch);
            EXPECT_EQ(Cell(i, kModification), epoch);
            continue;
        }
        // The birth time where the file system records it, else the last write.
        const std::string quoted = "'" + path + "'";
        EXPECT_EQ(Cell(i, kModification), Shell("date -r " + quoted + " " + kDateFormat));
        // stat gives 0 when the birth time is unknown; the shell test then falls back to the last
        // write time.
        EXPECT_EQ(Cell(i, kCreation),
                  Shell("b=$(stat -c %W " + quoted + "); if [ \"$b\" -gt 0 ]; then date -d @$b " +
                        kDateFormat + "; else date -r " + quoted + " " + kDateFormat + "; fi"));
    }
}

TEST_F(NodePropertiesFixture, NodesWithoutFileOrMatchSetShowPlaceholders)
{
    // Without a file, the class node shows "-" for path, modification and size, and its creation
    // cell takes the user information text.
    auto classNode = std::make_unique<NodeProperties>();
    classNode->nameAndComment.SetName(NStr("Treated"));
    classNode->nameAndComment.SetComment(NStr("day 3"));
    classNode->userInfo.SetCreationDate(NStr("05/03/2012 14:07:09"));
    classNode->type = NString("Class");
    classNode->matchSetName.SetStoredText(NStr("P/Root"));
    classNode->className.SetStoredText(NStr("P/Root/Class"));
    auto project = std::make_unique<NodeProperties>();
    project->nameAndComment.SetName(NStr("P"));
    project->type = NString("Project");
    // P.prj is not created, yet its path must still be shown.
    project->file.SetFile(NFilePath(NFilePath::Empty(), NStr((m_folder / "P.prj").c_str())));
    std::vector<std::unique_ptr<NodeProperties>> nodes;
    nodes.push_back(std::move(classNode));
    nodes.push_back(std::move(project));
    FillNodePropertyRows(*m_table, nodes);

    struct Case
    {
        const char* name;
        int record;
        Column column;
        std::string text;
    };
    const Case cases[] = {
        {"ClassName", 0, kName, "Treated"},
        {"ClassMatchSet", 0, kMatchSet, "P/Root"},
        {"ClassClass", 0, kClass, "P/Root/Class"},
        {"ClassPath", 0, kPath, "-"},
        {"ClassCreationIsTheUserInfoText", 0, kCreation, "05/03/2012 14:07:09"},
        {"ClassModification", 0, kModification, "-"},
        {"ClassType", 0, kType, "Class"},
        {"ClassSize", 0, kSize, "-"},
        {"ClassComment", 0, kComment, "day 3"},
        {"OutsideMatchSet", 1, kMatchSet, "-"},
        {"OutsideClass", 1, kClass, "-"},
        {"OutsidePath", 1, kPath, m_folder / "P.prj"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cell(c.record, c.column), c.text);
    }
    // The cell text cannot tell these kinds apart: the class date is plain text, while the file
    // date is a real date value.
    EXPECT_EQ(m_peer->rows.GetRecord(0)->GetCell(kCreation)->GetKind(), QTableCell::Kind::Text);
    EXPECT_EQ(m_peer->rows.GetRecord(1)->GetCell(kCreation)->GetKind(),
              QTableCell::Kind::DateTime);
}

TEST_F(NodePropertiesFixture, FillingReplacesTheRowsAndShowsThem)
{
    std::vector<std::unique_ptr<NodeProperties>> nodes;
    for (const char* name : {"a", "b", "c"})
    {
        nodes.push_back(std::make_unique<NodeProperties>());
        nodes.back()->nameAndComment.SetName(NStr(name));
    }
    FillNodePropertyRows(*m_table, nodes);
    // Destroys node "a" while the row made from it is still in the table. The second fill must
    // leave two records; appending would give five.
    nodes.erase(nodes.begin());
    FillNodePropertyRows(*m_table, nodes);

    ASSERT_EQ(m_peer->rows.GetRecordCount(), 2);
    EXPECT_EQ(Cell(0, kName), "b");
    EXPECT_EQ(Cell(1, kName), "c");
    EXPECT_EQ(m_peer->rows.GetRowCount(), 2);
}
