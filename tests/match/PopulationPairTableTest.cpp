/*
 * Checks how a tree of pair tables records matches between peaks, repairs itself after peaks or
 * rows vanish, and survives a round trip through XML. The worlds build a small tree, Pair or
 * AddMatch fills it, and RowsOf renders a row as its id, a colon and one semicolon-closed cell per
 * child, so that expected tables can be written as strings. An entry in a cell is an index into
 * that child's table, hence a peak for an MS-Run and a row for a sub match set. Parameterised
 * cases cover adding, removing and reading.
 */
#include "match/PopulationPairTable.h"
#include "match/BasePairTable.h"

#include "PairTableWorld.h"
#include "base/NBigString.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "base/XMLTree.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Three MS-Runs a, b, c of five peaks each, the root's own children; a is the reference.
struct FlatWorld : PairTableWorld
{
    FlatWorld()
    {
        // The order of these calls fixes the columns: a, b and c become columns 0, 1 and 2, on
        // which the expected rows and the column numbers in the tests rely.
        AddLeaf(root, "a", 5);
        AddLeaf(root, "b", 5);
        AddLeaf(root, "c", 5);
        BuildPairTables(root);
    }
    PopulationPairTable& Table() { return *PopulationPairTable::Of(root); }
};

/// MS-Run a beside a sub match set s of MS-Runs c and d.
struct DeepWorld : PairTableWorld
{
    DeepWorld()
    {
        AddLeaf(root, "a", 5);
        sub = AddNode(root, "s");
        AddLeaf(sub, "c", 5);
        AddLeaf(sub, "d", 5);
        BuildPairTables(root);
    }
    PopulationPairTable& Table() { return *PopulationPairTable::Of(root); }
    // The root's table has a in column 0 and this node in column 1. Entries in column 1 are
    // zero-based rows of this node's own table, whose columns are c and d.
    NPopulation* sub;
};

// Searches on from the end of the inserted text, so a replacement that contains the searched text
// is not replaced again: "aa" with "a" to "ab" gives "abab". The searched text must not be empty,
// because an empty string is found at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

struct AddMatchCase
{
    const char* name;
    // Matches made before the tested call, each a list of peaks such as "a0 c0": the letter of the
    // run, then the zero-based peak index.
    std::vector<const char*> before;
    const char* peaks;
    // Decides what happens when the peaks come from different rows: 0 takes out only the named
    // peaks, 1 takes their partners along.
    int mode;
    // Expected return value: the zero-based index of the row that holds the match, or -1 when no
    // peak could be placed. Row ids start at 1, so index 2 goes with id 3 here.
    int row;
    std::vector<std::string> rows;
    // Expected seed afterwards, which in these cases equals the highest row id given out.
    int seed;
};

void PrintTo(const AddMatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddMatch : public ::testing::TestWithParam<AddMatchCase>
{
};

TEST_P(AddMatch, BuildsTheRowsOfTheMatch)
{
    const AddMatchCase& c = GetParam();
    FlatWorld world;
    // Gel x hangs on no node of the tree, so x0 and x1 resolve to real peaks that the table cannot
    // place.
    world.AddLooseGel("x", 3);
    for (const char* peaks : c.before)
        (void)world.Pair(peaks);
    // Making the earlier matches may have raised the flag; lowering it lets the last check see the
    // tested call alone.
    world.Table().SetModified(false);
    EXPECT_EQ(world.Table().AddMatch(world.Peaks(c.peaks), c.mode), c.row);
    EXPECT_EQ(RowsOf(world.Table()), c.rows);
    EXPECT_EQ(world.Table().GetRowIdSeed(), c.seed);
    // The flag is expected wherever a row is returned, even in PeaksAllInOneRowAddNothing, where
    // rows and seed stay as they were.
    EXPECT_EQ(world.Table().IsModified(), c.row >= 0);
}

// With a0 c0 in row 1 and b0 c1 in row 2, matching a0 b0 shows both modes. Mode 0 leaves c0 and c1
// behind in their rows and writes 3:0;0;;, while mode 1 gathers all four peaks in 3:0;0;0 1; and
// leaves rows 1 and 2 empty. Emptied rows keep their place, so the new row has index 2 either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddMatch,
    ::testing::Values(
        AddMatchCase{"UnmatchedPeaksMakeANewRow", {}, "a0 b1", 0, 0, {"1:0;1;;"}, 1},
        AddMatchCase{"PeaksAllInOneRowAddNothing", {"a0 b1"}, "b1 a0", 0, 0, {"1:0;1;;"}, 1},
        AddMatchCase{"NewPeakJoinsItsPartnersRow", {"a0 b1"}, "a0 c2", 0, 0, {"1:0;1;2;"}, 1},
        AddMatchCase{"ModeZeroTakesPeaksOutOfTwoRows",
                     {"a0 c0", "b0 c1"},
                     "a0 b0",
                     0,
                     2,
                     {"1:;;0;", "2:;;1;", "3:0;0;;"},
                     3},
        AddMatchCase{"ModeOneMergesTwoRows",
                     {"a0 c0", "b0 c1"},
                     "a0 b0",
                     1,
                     2,
                     {"1:;;;", "2:;;;", "3:0;0;0 1;"},
                     3},
        AddMatchCase{"PeaksOutsideTheTreeChangeNothing", {"a0 b1"}, "x0 x1", 0, -1,
                     {"1:0;1;;"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

/// Every table of the tree as written: rows with their entries in cell order, each row's link
/// to its parent row, the seed and the modified flag.
std::vector<std::string> TablesAsWritten(NPopulation* node)
{
    std::vector<std::string> out;
    const PopulationPairTable& table = *PopulationPairTable::Of(node);
    out.push_back("seed " + std::to_string(table.GetRowIdSeed()) + " modified " +
                  std::to_string(int(table.IsModified())));
    for (int r = 0; r < table.GetRowCount(); ++r)
    {
        std::string text = std::to_string(table.GetRow(r).id) + "^" +
                           std::to_string(table.GetParentRow(r)) + ":";
        for (const PopulationPairTable::Cell& cell : table.GetRow(r).cells)
        {
            // Entries are not sorted here, so tables that hold the same peaks in a different order
            // compare as different.
            for (std::int32_t v : cell)
                text += " " + std::to_string(v);
            text += ";";
        }
        out.push_back(text);
    }
    // Leaves are visited as well: they have tables of their own with a row per peak, so the parent
    // links of single peaks are compared too.
    for (NPopulation* child : node->GetChildren())
    {
        const std::vector<std::string> below = TablesAsWritten(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

struct AddPairsCase
{
    const char* name;
    std::vector<const char*> before;
    std::vector<const char*> pairs; // "a0 b1": first and second peak
    int mode;
};

void PrintTo(const AddPairsCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddPairs : public ::testing::TestWithParam<AddPairsCase>
{
};

/// MS-Runs a, c and d, the root's own children: the runs of DeepWorld without the sub set.
struct FlatAcdWorld : PairTableWorld
{
    FlatAcdWorld()
    {
        AddLeaf(root, "a", 5);
        AddLeaf(root, "c", 5);
        AddLeaf(root, "d", 5);
        BuildPairTables(root);
    }
    PopulationPairTable& Table() { return *PopulationPairTable::Of(root); }
};

// Gives two equal worlds the same history, then adds the pairs one by one with AddMatch in the
// first and in a single AddPairs call in the second. The dumps must agree in row order, ids, entry
// order, parent links, seeds and modified flags, so a faster batch may not differ in any table of
// the tree.
template <typename World>
void ExpectAddPairsAsAddMatch(const AddPairsCase& c)
{
    World one;
    World batch;
    std::vector<std::pair<BaseSpot*, BaseSpot*>> pairs;
    for (World* world : {&one, &batch})
    {
        world->AddLooseGel("x", 3);
        for (const char* peaks : c.before)
            (void)world->Pair(peaks);
        world->Table().SetModified(false);
    }
    for (const char* pair : c.pairs)
    {
        const std::vector<BaseSpot*> peaks = one.Peaks(pair);
        (void)one.Table().AddMatch(peaks, c.mode);
        // Peaks belong to their own world, so the names are looked up again in the second one;
        // pointers from the first would name peaks outside the batch table's tree. The order in
        // the string decides which peak is first and which is second.
        const std::vector<BaseSpot*> same = batch.Peaks(pair);
        pairs.emplace_back(same[0], same[1]);
    }
    // Runs for an empty list too. In NoPairs the first world gets no call at all, so the batch
    // must leave the rows alone and the modified flag down.
    batch.Table().AddPairs(pairs, c.mode);
    EXPECT_EQ(TablesAsWritten(batch.root), TablesAsWritten(one.root));
}

TEST_P(AddPairs, WritesWhatAddMatchWritesPairByPair)
{
    ExpectAddPairsAsAddMatch<FlatAcdWorld>(GetParam());
}

// Here c and d share the sub match set, so a0 c1 needs a row in two tables and a link between
// them, whereas d2 c4 has both peaks below the same column of the root.
TEST_P(AddPairs, WritesWhatAddMatchWritesAcrossSubMatchSets)
{
    ExpectAddPairsAsAddMatch<DeepWorld>(GetParam());
}

// In LaterPairsJoinRowsOfEarlierOnes the pairs a0 c1, a0 d2 and d2 c4 chain four peaks, so the
// batch must find rows that it has itself just made. The cases with duplicates also repeat a pair
// with its sides swapped, and the outside cases mix in peaks of gel x and two peaks of one run.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddPairs,
    ::testing::Values(
        AddPairsCase{"NewPairs", {}, {"a0 c1", "a1 c0", "a4 c3"}, 0},
        AddPairsCase{"PairsJoinExistingRows", {"a0 c2", "a1 d1"}, {"a0 d0", "c4 a1", "a3 c3"}, 0},
        AddPairsCase{"LaterPairsJoinRowsOfEarlierOnes", {}, {"a0 c1", "a0 d2", "d2 c4"}, 0},
        AddPairsCase{"PairTakenOutOfTwoRows", {"a0 c0", "a1 d1"}, {"a0 d1", "a2 c2"}, 0},
        AddPairsCase{"PairMergesTwoRows", {"a0 c0", "a1 d1"}, {"a0 d1", "a2 c2"}, 1},
        AddPairsCase{"Duplicates", {"a0 c0"}, {"a0 c0", "c0 a0", "a1 c1", "a1 c1"}, 0},
        AddPairsCase{"DuplicatesMerging", {"a0 c0", "a1 c1"}, {"a0 c1", "a0 c1", "c0 a1"}, 1},
        AddPairsCase{"PairsWithinOneRunOrOutsideTheTree", {"a0 c0"}, {"a1 a2", "a0 x1", "x0 x2"},
                     0},
        AddPairsCase{"NoPairs", {"a0 c0"}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PopulationPairTable, MatchAcrossSubMatchSetsMakesOneRowPerLevel)
{
    DeepWorld world;
    (void)world.Pair("a0 c1");
    (void)world.Pair("c2 d0");
    (void)world.Pair("a1 d3 c0");
    // The third match, a1 d3 c0, puts c0 and d3 into row 2 of the sub table, and the root points
    // to it with 3:1;2;. The first match has a row here although c1 is its only peak below the sub
    // match set.
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.sub)),
              (std::vector<std::string>{"1:1;;", "2:2;0;", "3:0;3;"}));
    EXPECT_EQ(RowsOf(world.Table()), (std::vector<std::string>{"1:0;0;", "2:;1;", "3:1;2;"}));
    EXPECT_EQ(MatchesOf(world.Table()),
              (std::vector<std::string>{"a0 c1", "a1 c0 d3", "c2 d0"}));
}

struct RemovePeaksCase
{
    const char* name;
    std::vector<const char*> before;
    const char* removed;
    // Rows straight after RemovePeaks, where a row with a single peak is still present.
    std::vector<std::string> afterRemoval;
    // Rows once the lone rows are dropped and the table is synchronised.
    std::vector<std::string> afterRepair;
};

void PrintTo(const RemovePeaksCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemovePeaks : public ::testing::TestWithParam<RemovePeaksCase>
{
};

TEST_P(RemovePeaks, KeepsTheReferenceAndDropsLoneRows)
{
    const RemovePeaksCase& c = GetParam();
    FlatWorld world;
    for (const char* peaks : c.before)
        (void)world.Pair(peaks);
    world.Table().RemovePeaks(world.Peaks(c.removed));
    EXPECT_EQ(RowsOf(world.Table()), c.afterRemoval);
    // RemovePeaks leaves lone rows standing, so the test looks at the table before and after these
    // two calls. Without the repair, a peak with no partner would still take up a row.
    world.Table().RemoveSingletonRows();
    std::vector<int> map;
    world.Table().Synchronise(map);
    EXPECT_EQ(RowsOf(world.Table()), c.afterRepair);
}

// Column 0 is the reference, so asking to remove a0 changes nothing. When both peaks of b1 c2 are
// to go, c2 leaves but b1 stays as the last peak of its row, 1:;1;;, and the repair then drops
// that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovePeaks,
    ::testing::Values(
        RemovePeaksCase{"ReferencePeaksStay", {"a0 b1"}, "a0", {"1:0;1;;"}, {"1:0;1;;"}},
        RemovePeaksCase{"LastPartnerLeavesALoneRow", {"a0 b1"}, "b1", {"1:0;;;"}, {}},
        RemovePeaksCase{"OtherPartnersKeepTheMatch",
                        {"a0 b1 c2", "a1 b2"},
                        "c2",
                        {"1:0;1;;", "2:1;2;;"},
                        {"1:0;1;;", "2:1;2;;"}},
        RemovePeaksCase{"LastPeakLeftOfAMatchStays",
                        {"b1 c2"},
                        "b1 c2",
                        {"1:;1;;"},
                        {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PopulationPairTable, DeletedPeakShiftsLaterEntriesAndDropsItsMatch)
{
    FlatWorld world;
    (void)world.Pair("a0 b1");
    (void)world.Pair("a1 b0");
    (void)world.Pair("a2 b3 c4");
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(world.Peak("b", 0));
    // Deleting b0 moves the later peaks of b down by one: b1 becomes 0 and b3 becomes 2. The match
    // a1 b0 loses its only partner.
    world.gels.at("b")->GetSpotsManager()->DeleteSpots(gone);

    PopulationPairTable& t = world.Table();
    std::vector<int> map;
    // The links are rebuilt on both sides of the first Synchronise. Lone rows are removed only
    // after that, when the entry of the deleted peak is gone and row 2 holds nothing but a1; the
    // second Synchronise then settles the table.
    t.RebuildParentLinks();
    t.Synchronise(map);
    t.RebuildParentLinks();
    t.RemoveSingletonRows();
    t.Synchronise(map);
    // The remaining rows keep their ids, so 3 follows 1 without renumbering.
    EXPECT_EQ(RowsOf(t), (std::vector<std::string>{"1:0;0;;", "3:2;2;4;"}));
    // The leaf's own table follows its gel: five peaks less the deleted one.
    EXPECT_EQ(PopulationPairTable::Of(world.root->GetChild(1))->GetRowCount(), 4);
}

TEST(PopulationPairTable, SynchroniseDropsEntriesBeyondTheChildRows)
{
    DeepWorld world;
    (void)world.Pair("a0 c1");
    // A restored row may name sub-match-set rows that no longer exist.
    world.Table().GetCell(0, 1).push_back(40);
    world.Table().GetCell(0, 0).push_back(-3);
    std::vector<int> map;
    // The sub match set has one row, so 40 lies beyond it, and -3 is below any index. Both go,
    // while the valid 0 in each cell stays.
    world.Table().Synchronise(map);
    EXPECT_EQ(RowsOf(world.Table()), (std::vector<std::string>{"1:0;0;"}));
}

TEST(PopulationPairTable, RowsCompactedBelowTheRootAreRelinkedBeforeTheFlatTable)
{
    // A lone sub-match-set row that no match lists goes at the rebuild; the rows after it move
    // up under an unchanged root, whose links must follow.
    DeepWorld world;
    (void)world.Pair("a0 c1");
    PopulationPairTable& sub = *PopulationPairTable::Of(world.sub);
    // Puts c3 alone into row 1 of the sub table, with no entry for it in the root. The next match
    // therefore lands in row 2, and the root stores a 2 for it.
    sub.AddRow(9).cells[0].push_back(3);
    (void)world.Pair("a1 d2 c4");
    world.Table().RebuildParentLinks();
    ASSERT_EQ(sub.GetRowCount(), 3);
    BasePairTable flat(world.root);
    ASSERT_TRUE(flat.UpdateAllMatches(false));
    QDelayedCallbackManager::Get().DeleteAll();
    // Row 1 has gone. The row of c1 holds a single peak as well, but the root's first match lists
    // it, so it must stay.
    EXPECT_EQ(sub.GetRowCount(), 2);
    // The root's entry has to change from 2 to 1 with the move; an entry left at 2 would point
    // past the two remaining rows and the match would lose c4 and d2.
    EXPECT_EQ(MatchesOf(world.Table()), (std::vector<std::string>{"a0 c1", "a1 c4 d2"}));
    ASSERT_EQ(flat.GetPairCount(), 2);
    std::vector<BaseSpot*> peaks;
    flat.GetPairPeaks(flat.FindPairOfPeak(world.Peaks("d2")[0]), peaks);
    EXPECT_EQ(peaks.size(), 3u);
}

TEST(PopulationPairTable, RemoveInvalidReferencesTellsOnlyOfItsOwnLosses)
{
    DeepWorld world;
    (void)world.Pair("a0 c1");
    PopulationPairTable& sub = *PopulationPairTable::Of(world.sub);
    sub.GetCell(0, 1).push_back(9);
    world.Table().SetModified(false);
    // The 9 lies beyond the five peaks of d, so the loss is in the sub table. The call on the root
    // repairs it but returns false, because the root's own entries were all valid.
    EXPECT_FALSE(world.Table().RemoveInvalidReferences());
    EXPECT_EQ(RowsOf(sub), (std::vector<std::string>{"1:1;;"}));

    // MS-Run a has peaks 0 to 4 and the sub table has one row, so 5 and 1 are the first indexes
    // out of range in their columns.
    world.Table().GetCell(0, 0).push_back(5);
    world.Table().GetCell(0, 1).push_back(1);
    EXPECT_TRUE(world.Table().RemoveInvalidReferences());
    EXPECT_TRUE(world.Table().IsModified());
    EXPECT_EQ(RowsOf(world.Table()), (std::vector<std::string>{"1:0;0;"}));
}

TEST(PopulationPairTable, CountsIgnoreColumnsOutsideTheTable)
{
    FlatWorld world;
    (void)world.Pair("a0 b1");
    (void)world.Pair("a1 c1");
    // Columns 0 to 2 exist, and only the row of a0 b1 fills both 0 and 1. Column numbers of -1 and
    // 3 must give a count of zero.
    EXPECT_EQ(world.Table().CountCommonPairs(0, 1), 1);
    EXPECT_EQ(world.Table().CountCommonPairs(-1, 0), 0);
    EXPECT_EQ(world.Table().CountCommonPairs(0, 3), 0);
    EXPECT_EQ(world.Table().CountFilledRows(0), 2);
    EXPECT_EQ(world.Table().CountFilledRows(3), 0);
}

/// Writes every stored table of the tree into a document: one element per node, named by the
/// node's name.
void WriteTables(NPopulation* node, XMLNode& parent)
{
    // Leaf tables are not stored, since their rows follow from the peaks of the gel.
    if (node->IsLeaf())
        return;
    // The elements become siblings under one parent, whatever the depth of the node. Names must
    // therefore differ throughout the tree, or ReadTables would find another node's element.
    XMLNode element = parent.AddElement(NTagName(node->GetName()));
    PopulationPairTable::Of(node)->Write(element);
    for (NPopulation* child : node->GetChildren())
        WriteTables(child, parent);
}

// Gives up at the first inner node whose element is absent or refused, which leaves the tables
// after it unread.
bool ReadTables(NPopulation* node, const XMLNode& parent)
{
    if (node->IsLeaf())
        return true;
    XMLNode element;
    if (!parent.FindChild(NTagName(node->GetName()), element) ||
        !PopulationPairTable::Of(node)->Read(element))
        return false;
    for (NPopulation* child : node->GetChildren())
        if (!ReadTables(child, parent))
            return false;
    return true;
}

TEST(PopulationPairTable, StoredTablesReadBackIntoReorderedChildren)
{
    DeepWorld world;
    (void)world.Pair("a0 c1");
    (void)world.Pair("c2 d0");
    (void)world.Pair("a1 d3 c0");
    const std::vector<std::string> matches = MatchesOf(world.Table());

    XMLTree tree;
    ASSERT_TRUE(tree.CreateDocument(NTagName(NStr("Tables"))));
    XMLNode top = tree.GetRoot();
    WriteTables(world.root, top);
    EXPECT_FALSE(world.Table().IsModified());

    DropPairTables(world.root);
    // Puts the sub match set before a, and then d before c, so the new columns are in a different
    // order from the stored ones. Cells must follow their child: the third match, stored as 1 for
    // a and 2 for the sub match set, has to come back with 2 in column 0 and 1 in column 1.
    world.root->SetReference(world.sub);
    world.sub->SetReference(world.sub->GetChild(1));
    BuildPairTables(world.root);
    ASSERT_TRUE(ReadTables(world.root, top));
    EXPECT_EQ(world.Table().GetColumns()[0], world.sub);
    EXPECT_EQ(MatchesOf(world.Table()), matches);
    EXPECT_EQ(world.Table().GetRowIdSeed(), 3);
    // Moving cells to other columns while reading does not count as a change that needs saving.
    EXPECT_FALSE(world.Table().IsModified());
}

struct ReadCase
{
    const char* name;
    std::string element; // {a} {b} {c} stand for the children's identifiers
    // Expected result of Read. False stands for a damaged element; an element without a PairsTable
    // is no damage and gives true with no rows.
    bool result;
    // Expected rows, also after a failed read, which keeps what it had read before the damage.
    std::vector<std::string> rows;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadPairsTable : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadPairsTable, ReadsWhatTheElementHolds)
{
    const ReadCase& c = GetParam();
    FlatWorld world;
    std::string text = c.element;
    // The identifiers come from the built world, so the case texts carry placeholders that are
    // filled in here.
    for (const char* name : {"a", "b", "c"})
        text = Replace(text, std::string("{") + name + "}",
                       world.Peak(name, 0)->GetGel()->GetLeaf()->GetIdentifier().GetText().GetText());
    XMLTree tree;
    // The enclosing element keeps the document well formed for the case whose own text is empty.
    ASSERT_TRUE(tree.ParseMemory(NStr(("<Node>" + text + "</Node>").c_str())));
    EXPECT_EQ(world.Table().Read(tree.GetRoot()), c.result);
    EXPECT_EQ(RowsOf(world.Table()), c.rows);
    // A read row keeps the cells that hold entries, no others.
    const PopulationPairTable& table = world.Table();
    for (int r = 0; r < table.GetRowCount(); ++r)
        for (const PairCells::Entry& entry : table.GetRow(r).cells.Entries())
            EXPECT_FALSE(entry.cell.empty()) << "row " << r << " column " << entry.column;
}

// Lists the children in tree order, so the cells of a group map straight to columns 0, 1 and 2.
// Cases about column order or removed children bring their own list.
const char* const kThreeColumns =
    "<Columns><Column index=\"0\"><Id>{a}</Id></Column><Column index=\"1\"><Id>{b}</Id></Column>"
    "<Column index=\"2\"><Id>{c}</Id></Column></Columns>";

// A semicolon ends a cell. Blanks may surround numbers, but a cell of blanks alone is damage, so
// "1 ; ;" fails. Reading stops at the damage: of "2 x;" in group 6 the 2 is kept, and group 7 is
// not read. The count attributes are not taken at face value: column_cnt 10 with two listed
// columns still reads only 1 and 2, and a negative count gives a row without entries.
INSTANTIATE_TEST_SUITE_P(
    Elements, ReadPairsTable,
    ::testing::Values(
        ReadCase{"NoPairsTableIsNoMatch", "", true, {}},
        ReadCase{"CellsInTheirColumns",
                 std::string("<PairsTable Row_ID_Seed=\"9\">") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"2\"><Group Id=\"4\">12 7 ;;5 ;</Group>"
                     "<Group Id=\"9\">1 ;\n2\t;3 ;</Group></Groups></PairsTable>",
                 true,
                 {"4:7 12;;5;", "9:1;2;3;"}},
        ReadCase{"ColumnsFoundByIdentifierNotPosition",
                 "<PairsTable><Columns><Column index=\"0\"><Id>{c}</Id></Column>"
                 "<Column index=\"1\"><Id>{a}</Id></Column></Columns>"
                 "<Groups column_cnt=\"2\" group_cnt=\"1\"><Group Id=\"1\">3 ;4 ;</Group>"
                 "</Groups></PairsTable>",
                 true,
                 {"1:4;;3;"}},
        ReadCase{"ColumnOfARemovedChildIsDropped",
                 "<PairsTable><Columns><Column index=\"0\"><Id>{b}</Id></Column>"
                 "<Column index=\"1\"><Id>0badc0de-0000-4000-8000-000000000001</Id></Column>"
                 "</Columns><Groups column_cnt=\"2\" group_cnt=\"1\"><Group Id=\"1\">3 ;4 ;"
                 "</Group></Groups></PairsTable>",
                 true,
                 {"1:;3;;"}},
        ReadCase{"ShortTextLeavesLaterCellsEmpty",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"1\"><Group Id=\"2\">1 ;</Group>"
                     "<Group Id=\"3\"/></Groups></PairsTable>",
                 true,
                 {"2:1;;;", "3:;;;"}},
        ReadCase{"MissingColumnsIsDamage",
                 "<PairsTable><Groups column_cnt=\"1\" group_cnt=\"1\"/></PairsTable>", false, {}},
        ReadCase{"MissingGroupsIsDamage", std::string("<PairsTable>") + kThreeColumns +
                                              "</PairsTable>",
                 false, {}},
        ReadCase{"TextThatIsNoNumberIsDamage",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"2\"><Group Id=\"5\">1 ;</Group>"
                     "<Group Id=\"6\">2 x;</Group><Group Id=\"7\">3 ;</Group></Groups></PairsTable>",
                 false,
                 {"5:1;;;", "6:2;;;"}},
        ReadCase{"BlanksStandOnlyAroundNumbers",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"2\"><Group Id=\"1\"> +3\t4 ;5;6 ;"
                     "</Group><Group Id=\"2\">1 ; ;</Group></Groups></PairsTable>",
                 false,
                 {"1:3 4;5;6;", "2:1;;;"}},
        ReadCase{"NumberBeyondIntegersIsDamage",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"1\"><Group Id=\"5\">99999999999 ;"
                     "</Group></Groups></PairsTable>",
                 false,
                 {"5:;;;"}},
        ReadCase{"ColumnCountBeyondTheColumnsIsBounded",
                 "<PairsTable><Columns><Column index=\"0\"><Id>{a}</Id></Column>"
                 "<Column index=\"1\"><Id>{b}</Id></Column></Columns>"
                 "<Groups column_cnt=\"10\" group_cnt=\"1\"><Group Id=\"1\">1 ;2 ;3 ;4 ;5 ;"
                 "</Group></Groups></PairsTable>",
                 true,
                 {"1:1;2;;"}},
        ReadCase{"HugeGroupCountReservesOnlyTheGroups",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\" group_cnt=\"2147483647\"><Group Id=\"1\">0 ;1 ;;"
                     "</Group></Groups></PairsTable>",
                 true,
                 {"1:0;1;;"}},
        ReadCase{"NegativeCountsReadNoEntries",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"-4\" group_cnt=\"-1\"><Group Id=\"1\">0 ;1 ;;"
                     "</Group></Groups></PairsTable>",
                 true,
                 {"1:;;;"}},
        ReadCase{"GroupWithoutIdHasNone",
                 std::string("<PairsTable>") + kThreeColumns +
                     "<Groups column_cnt=\"3\"><Group>0 ;;2 ;</Group></Groups></PairsTable>",
                 true,
                 {"-1:0;;2;"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table holds what its element holds only when every group text is read to its end: runs
// of empty column groups stop at the column count.
TEST(PopulationPairTable, HoldsWhatWasReadOnlyForGroupsReadToTheirEnd)
{
    struct Case
    {
        const char* groups;
        bool asRead;
        std::vector<std::string> rows;
    };
    // With three columns the third semicolon ends the row. In "1 ;;;;" a fourth one follows and in
    // ";;;7 ;" a number does, so text is left unread although the rows look the same. ";;4 ;"
    // fits, because its third cell ends the text.
    const Case cases[] = {
        {"1 ;;;", true, {"1:1;;;"}},
        {"1 ;;;;", false, {"1:1;;;"}},
        {";;;", true, {"1:;;;"}},
        {";;;;", false, {"1:;;;"}},
        {";;;7 ;", false, {"1:;;;"}},
        {";;4 ;", true, {"1:;;4;"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.groups);
        FlatWorld world;
        std::string text = std::string("<PairsTable Row_ID_Seed=\"2\">") + kThreeColumns +
                           "<Groups column_cnt=\"3\" group_cnt=\"1\"><Group Id=\"1\">" +
                           c.groups + "</Group></Groups></PairsTable>";
        for (const char* name : {"a", "b", "c"})
            text = Replace(
                text, std::string("{") + name + "}",
                world.Peak(name, 0)->GetGel()->GetLeaf()->GetIdentifier().GetText().GetText());
        XMLTree tree;
        ASSERT_TRUE(tree.ParseMemory(NStr(("<Node>" + text + "</Node>").c_str())));
        // Text left over after the last column is not damage, so Read succeeds for each case and
        // only HoldsWhatWasRead tells them apart.
        EXPECT_TRUE(world.Table().Read(tree.GetRoot()));
        EXPECT_EQ(RowsOf(world.Table()), c.rows);
        EXPECT_EQ(world.Table().HoldsWhatWasRead(), c.asRead);
    }
}

TEST(PopulationPairTable, WritesTheGroupTextOfEachRow)
{
    FlatWorld world;
    (void)world.Pair("a0 b1");
    // Puts 12 before 7 and leaves the middle cell empty, which shows that entries are written in
    // stored order with a blank after each, and that an empty cell is just its semicolon: 12 7 ;;5
    // ;.
    world.Table().GetRow(0).cells.assign({{12, 7}, {}, {5}});
    XMLTree out;
    ASSERT_TRUE(out.CreateDocument(NTagName(NStr("Node"))));
    XMLNode node = out.GetRoot();
    world.Table().Write(node);
    NBigString written;
    ASSERT_TRUE(node.WriteToString(NStr(""), NStr(""), written));
    const std::string text = written.GetText();
    const std::string b = world.root->GetChild(1)->GetIdentifier().GetText().GetText();
    // Looks for the parts separately, so other content of the document does not matter. The part
    // for column 1 also fixes the line break and indent before its Id.
    for (const std::string& part :
         {std::string("<PairsTable Row_ID_Seed=\"1\">"),
          "<Column index=\"1\">\n        <Id>" + b + "</Id>",
          std::string("<Groups column_cnt=\"3\" group_cnt=\"1\">"),
          std::string("<Group Id=\"1\">12 7 ;;5 ;</Group>")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(PopulationPairTable, LongGroupTextOutsideTheChildIsDroppedOnRepair)
{
    FlatWorld world;
    std::string entries;
    // MS-Run a has only peaks 0 to 4, so none of these entries names a peak.
    for (int i = 0; i < 1000000; ++i)
        entries += "7 ";
    std::string text = std::string("<Node><PairsTable>") + kThreeColumns +
                       "<Groups column_cnt=\"3\" group_cnt=\"1\"><Group Id=\"1\">" + entries +
                       ";0 ;;</Group></Groups></PairsTable></Node>";
    for (const char* name : {"a", "b", "c"})
        text = Replace(text, std::string("{") + name + "}",
                       world.Peak(name, 0)->GetGel()->GetLeaf()->GetIdentifier().GetText().GetText());
    XMLTree tree;
    ASSERT_TRUE(tree.ParseMemory(NStr(text.c_str())));
    ASSERT_TRUE(world.Table().Read(tree.GetRoot()));
    // Read does not compare entries with the child's rows and stores all million of them.
    // RemoveInvalidReferences drops them afterwards, and the valid 0 of b survives.
    EXPECT_EQ(world.Table().GetCell(0, 0).size(), 1000000u);
    EXPECT_TRUE(world.Table().RemoveInvalidReferences());
    EXPECT_EQ(RowsOf(world.Table()), (std::vector<std::string>{"1:;0;;"}));
}
} // namespace
