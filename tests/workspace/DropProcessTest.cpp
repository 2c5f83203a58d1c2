/*
 * Checks that MS-Runs dropped from one match set on another take their matches along, in memory
 * and on disk. The test matches R1, drops three of its runs on R2 and saves the project, then
 * turns R2's matches into sorted text. A separate program reads the saved files and has to print
 * the same text. Last, both files go through RunXmllint and a Python script that parses the XML by
 * itself, so that an error shared by the C++ writer and reader would still show.
 */
#include "FakeTreePeer.h"
#include "MatchedProject.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "match/PopulationPairTable.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QTreeCtrl.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this; SpawnInto passes it on so that the child
// inherits the environment.
extern char** environ;

namespace
{
/// Runs args with its standard output into the file out; the exit status, or -1.
int SpawnInto(std::vector<std::string> args, const std::string& out)
{
    // Points into the strings of args, which is taken by value so that they are writable and live
    // until the function returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child only; O_TRUNC drops what an earlier run left.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // Searches no PATH, so args[0] has to be a path to the program. Failure comes back as an error
    // number, not through errno.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// The peaks below a row as "<MS-Run file name>:<position>".
void CollectPeaks(const PopulationPairTable& table, int row, std::vector<std::string>& out)
{
    // A cell's values mean different things by column: under a leaf they are peak positions, under
    // an inner node they are row numbers in that child's own table. So 2 under a leaf with file
    // name x gives "x:2", while 2 under an inner node descends into row 2 there. Values outside
    // the child's table, negative ones included, add nothing.
    for (int c = 0; c < table.GetColumnCount(); ++c)
    {
        NPopulation* child = table.GetColumns()[std::size_t(c)];
        const PopulationPairTable* sub = PopulationPairTable::Of(child);
        for (const std::int32_t v : table.GetRow(row).cells[std::size_t(c)])
            if (child->IsLeaf())
            {
                NString name;
                child->GetFileName(name);
                out.push_back(std::string(name.GetText()) + ":" + std::to_string(v));
            }
            else if (sub != nullptr && v >= 0 && v < sub->GetRowCount())
                CollectPeaks(*sub, v, out);
    }
}

/// root's matches, one sorted line each, the lines sorted.
std::string CanonicalMatches(NPopulation* root)
{
    std::vector<NPopulation*> built;
    EXPECT_TRUE(NPopulation::LoadPairTables(root, built));
    // Stays null when root has no table, and the text is then empty.
    const PopulationPairTable* table = PopulationPairTable::Of(root);
    std::vector<std::string> lines;
    for (int r = 0; table != nullptr && r < table->GetRowCount(); ++r)
    {
        std::vector<std::string> peaks;
        CollectPeaks(*table, r, peaks);
        // Sorting within a line removes the column order and sorting the lines removes the row
        // order, so two tables with the same matches compare equal as text.
        std::sort(peaks.begin(), peaks.end());
        std::string line;
        for (const std::string& p : peaks)
            line += (line.empty() ? "" : " ") + p;
        lines.push_back(line);
    }
    // Comes after the last use of table, since the tables in built are gone from here on.
    NPopulation::DeletePairTables(built);
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Reads R1's and R2's files: R2 lists e then the new leaves c, b, a, each of them marked
// matched, and its pair-table rows (one cell per column, by the column's leaf identity) join
// the new leaves only; R1 keeps a, b, c, d and its five rows.
const char* const kCheck = R"(import sys, xml.etree.ElementTree as E
def read(path):
    root = E.parse(path).getroot()
    leaves = []
    for node in root.iter('Match_Set'):
        if node.get('Type_Node') != '1':
            continue
        image = node.findtext('Gel/Image/Path') or ''
        leaves.append((node.findtext('Id'), image.rsplit('/', 1)[-1], node.get('Is_Matched')))
    columns = [c.findtext('Id') for c in root.findall('PairsTable/Columns/Column')]
    rows = [g.text.split(';')[:len(columns)] for g in root.findall('PairsTable/Groups/Group')]
    return leaves, columns, rows
l1, c1, rows1 = read(sys.argv[1])
l2, c2, rows2 = read(sys.argv[2])
assert [n for _, n, _ in l1] == ['a.ims', 'b.ims', 'c.ims', 'd.ims'], l1
assert len(rows1) == 5, rows1
assert [n for _, n, _ in l2] == ['e.ims', 'a.ims', 'b.ims', 'c.ims'], l2
assert [m for _, _, m in l2] == ['0', '1', '1', '1'], l2
name = {i: n for i, n, _ in l2}
joined = sorted(' '.join(sorted(name[c2[k]][0] + cell.strip() for k, cell in enumerate(row)
                                if cell.strip())) for row in rows2)
assert joined == ['a0 b0 c0', 'a1 b1', 'b4 c4'], joined
print('ok')
)";
} // namespace

class DropProcess : public MatchedProject
{
};

TEST_F(DropProcess, ASecondProcessReadsTheDroppedMSRunsWithTheirMatches)
{
    NPopulation* r1 = p.AddRoot("R1");
    NPopulation* r2 = p.AddRoot("R2");
    std::uint32_t seed = 1;
    for (const char* name : {"a", "b", "c", "d"})
        leaves[name] = AddRun(r1, name, seed++);
    leaves["e"] = AddRun(r2, "e", seed++);
    // Each string is one row, each word a run's letter and its peak number.
    Match(r1, {"a0 b0 c0", "a1 b1", "a2 d2", "c3 d3", "b4 c4 d4"});
    Match(r2, {});
    MessageRecorder boxes;
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1072);
    (void)new QProjectItem(tree, p.project.get(), nullptr);
    QTreeItemArray dragged;
    for (const char* name : {"a", "b", "c"})
        (void)dragged.Add(TreeItemOf(leaves[name]->GetView()));
    QTreeItemArray made;
    NString message;
    ASSERT_TRUE(static_cast<QMatchSetItem*>(TreeItemOf(r2->GetView()))
                    ->DropItems(dragged, made, 0, message))
        << message.GetText();
    // The other program sees only what is on disk, so the save has to come before it starts.
    ASSERT_TRUE(p.project->Save());

    // Without d, R1's row a2 d2 shrinks to a2 and c3 d3 to c3; a single peak is no match, so both
    // drop out. b4 c4 d4 shrinks to b4 c4 and stays, which leaves three rows.
    const std::string mine = CanonicalMatches(r2);
    // a0 b0 c0, a1 b1 and b4 c4 of R1 among the three.
    EXPECT_EQ(std::count(mine.begin(), mine.end(), '\n'), 3) << mine;
    const std::string r1File = p.MatchSetFolder() + "/R1/R1.mda";
    const std::string r2File = p.MatchSetFolder() + "/R2/R2.mda";
    const std::string output = p.temp / "matches.txt";
    ASSERT_EQ(SpawnInto({SPX_MATCH_TABLES_DRIVER, p.Folder(), r2File}, output), 0);
    std::ifstream in(output);
    std::ostringstream theirs;
    theirs << in.rdbuf();
    // Compared byte for byte, so the driver has to print the same sorted form as CanonicalMatches.
    EXPECT_EQ(theirs.str(), mine);

    EXPECT_EQ(RunXmllint(r1File), 0);
    EXPECT_EQ(RunXmllint(r2File), 0);
    TempFolder::WriteBytes(p.temp / "check.py", kCheck);
    std::string said;
    // A failed assert makes Python exit with a nonzero status, which is what fails the test here.
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + std::string(p.temp / "check.py") + "' '" + r1File +
                           "' '" + r2File + "'",
                       said),
              0)
        << said;
}
