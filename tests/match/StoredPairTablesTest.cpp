/*
 * Checks that matches stored in a match set's file come back unchanged, that damage is reported
 * and repaired, and that a loaded match set keeps its flat table in step with the tree.
 * StoredWorld makes three matches through a BasePairTable; WriteFile on the root saves them, and
 * Reload drops the tables and reads them again. Some tests edit the file's text between these two
 * steps. Others load through PopulationLoader with MatchSetTables installed, and run the delayed
 * callbacks by hand.
 */
#include "match/PopulationPairTable.h"

#include "GelWorld.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "PairTableWorld.h"
#include "base/NModificationListener.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "match/MatchSetUndo.h"
#include "project/MatchSet.h"
#include "project/PopulationLoader.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// A project's match set "M" on disk: MS-Run a beside a sub match set "S" of MS-Runs c and d,
/// the MS-Runs in memory, the matches loaded and three matches made.
struct StoredWorld
{
    StoredWorld()
    {
        root = p.AddRoot("M");
        AddLeaf(root, "a");
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        AddLeaf(sub, "c");
        AddLeaf(sub, "d");
        EXPECT_TRUE(LoadPairTables(root));
        // This flat table ends with the constructor. The matches stay in the tables of the nodes,
        // which is where the tests look for them.
        BasePairTable flat(root);
        for (const char* match : {"a0 c1", "c2 d0", "a1 d3 c0"})
            flat.PairPeaks(Peaks(match));
        // Empties the shared callback queue, so that nothing queued by the pairing fires later in
        // a test.
        QDelayedCallbackManager::Get().DeleteAll();
    }
    ~StoredWorld()
    {
        // Members are destroyed in reverse order, so the gels go before the project. Tables are
        // dropped and the links from gels to leaves cut first, while both sides still exist.
        DropPairTables(root);
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
    }

    void AddLeaf(NPopulation* parent, const std::string& name)
    {
        Ptr<Gel>& gel = gels[name];
        gel = MakeGel(name);
        NDynamicArray<BaseSpot*> peaks;
        for (int i = 0; i < 5; ++i)
            (void)peaks.Add(MakeIsotope(100 + 10 * i, 100 + 10 * i));
        gel->GetSpotsManager()->AddSpots(peaks, false);
        gel->GetSpotsManager()->Reindex();
        NPopulationLeaf* leaf =
            NPopulation::AddLeaf(parent, gel->GetId(), gel->GetId(), Tree<NPopulation>::kLast);
        leaf->SetName(NStr(name.c_str()));
        gel->SetLeaf(leaf);
    }

    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        // The first character names the gel and the rest is the peak index, so "d3" is the fourth
        // peak of d and gel names must be one letter long. An unknown letter makes at() throw.
        while (words >> word)
            out.push_back(
                gels.at(word.substr(0, 1))->GetSpotsManager()->GetSpots()[std::stoi(word.substr(1))]);
        return out;
    }

    [[nodiscard]] std::string FilePath() const { return p.MatchSetFolder() + "/M/M.mda"; }

    std::string ReadFile() const
    {
        // Binary mode keeps the bytes as they are, which the byte-for-byte comparison needs. A
        // file that cannot be opened gives an empty string.
        std::ifstream in(FilePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteFile(const std::string& text) const
    {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    /// The matches read again into new tables.
    bool Reload()
    {
        DropPairTables(root);
        std::vector<NPopulation*> nodes;
        NPopulation::CollectAllNodes(root, nodes);
        // Clears the loaded marks along with the tables, so that loading starts as it would for
        // matches never read.
        for (NPopulation* node : nodes)
            node->SetPairTableLoaded(false);
        return LoadPairTables(root);
    }

    ProjectInFolder p;
    NPopulation* root;
    NPopulation* sub;
    std::map<std::string, Ptr<Gel>> gels;
};

// Checks the saved file independently of the reading code. Column identifiers must be lower-case
// UUIDs in the same order as the child elements, and the counts must fit the lists. Only one child
// of the root may have a PairsTable, so a leaf stores none. The root's third group, "1 ;2 ;",
// names peak 1 of a and row 2 of the sub table, which is "0 ;3 ;" for c0 and d3.
const char* const kCheckScript = R"(import re, sys, uuid
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def groups(node):
    table = node.find('PairsTable')
    ids = [c.find('Id').text for c in table.find('Columns').findall('Column')]
    for i in ids:
        assert re.fullmatch(r'[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}', i), i
        assert str(uuid.UUID(i)) == i
    children = [c.find('Id').text for c in node.findall('Match_Set')]
    assert ids == children, (ids, children)
    g = table.find('Groups')
    assert g.get('column_cnt') == str(len(ids)) and g.get('group_cnt') == str(len(g))
    return [(x.get('Id'), x.text) for x in g.findall('Group')]
assert root.find('PairsTable').get('Row_ID_Seed') == '3'
assert groups(root) == [('1', '0 ;0 ;'), ('2', ';1 ;'), ('3', '1 ;2 ;')], groups(root)
sub = [c for c in root.findall('Match_Set') if c.find('PairsTable') is not None]
assert len(sub) == 1
assert groups(sub[0]) == [('1', '1 ;;'), ('2', '2 ;0 ;'), ('3', '0 ;3 ;')], groups(sub[0])
)";

TEST(StoredPairTables, FileHoldsTheTablesAndReadsBackInAnyChildOrder)
{
    StoredWorld world;
    const std::vector<std::string> matches = MatchesOf(*PopulationPairTable::Of(world.root));
    ASSERT_TRUE(world.root->WriteFile());
    EXPECT_EQ(Spawn({"xmllint", "--noout", world.FilePath()}), 0);
    EXPECT_EQ(RunPythonCheck(world.p.temp, kCheckScript, world.FilePath()), 0);

    // Changes the order of children at both levels after saving, so the file's columns no longer
    // match the tree by position.
    world.root->SetReference(world.sub);
    world.sub->SetReference(world.sub->GetChild(1));
    ASSERT_TRUE(world.Reload());
    EXPECT_EQ(PopulationPairTable::Of(world.root)->GetColumns()[0], world.sub);
    EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.root)), matches);
    // Sorting cells into the new column order must not mark the tables as needing a save.
    EXPECT_TRUE(world.root->NoPairTableModified());
}

TEST(StoredPairTables, UnchangedMatchesWriteBackByteForByte)
{
    StoredWorld world;
    ASSERT_TRUE(world.root->WriteFile());
    const std::string first = world.ReadFile();
    ASSERT_TRUE(world.Reload());
    ASSERT_TRUE(world.root->WriteFile());
    EXPECT_EQ(world.ReadFile(), first);
}

TEST(StoredPairTables, EntryBeyondTheChildRowsIsReportedOnceAndRepaired)
{
    StoredWorld world;
    ASSERT_TRUE(world.root->WriteFile());
    std::string text = world.ReadFile();
    // The root's third row: peak 1 of a and row 2 of the sub match set. That table has three rows,
    // so the 7 put in its place points past the end.
    const std::string row = ">1 ;2 ;</Group>";
    ASSERT_NE(text.find(row), std::string::npos);
    text.replace(text.find(row), row.size(), ">1 ;7 ;</Group>");
    world.WriteFile(text);

    MessageRecorder messages;
    EXPECT_FALSE(world.Reload());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Load MatchSet");
    EXPECT_EQ(messages.Messages()[0].text, "Reading error when loading 'M'");
    EXPECT_EQ(messages.Messages()[0].detail, "The matches seem to be corrupted.");
    const PopulationPairTable& table = *PopulationPairTable::Of(world.root);
    EXPECT_TRUE(table.IsModified());
    // Only the bad entry is lost. The third match keeps a1, even though that leaves it alone in
    // its row, and the modified flag lets the repair be saved.
    EXPECT_EQ(RowsOf(table), (std::vector<std::string>{"1:0;0;", "2:;1;", "3:1;;"}));
    EXPECT_FALSE(world.root->NoPairTableModified());
}

TEST(StoredPairTables, DamagedElementIsReportedOnce)
{
    StoredWorld world;
    ASSERT_TRUE(world.root->WriteFile());
    std::string text = world.ReadFile();
    const std::string row = ">1 ;2 ;</Group>";
    // An x where a number belongs makes the element itself unreadable, unlike an entry that is
    // merely out of range.
    text.replace(text.find(row), row.size(), ">1 ;x ;</Group>");
    world.WriteFile(text);

    MessageRecorder messages;
    EXPECT_FALSE(world.Reload());
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(PopulationPairTable::Of(world.root)->IsModified());
}
/// Counts the notifications of a match set.
class MatchSetCounter : public NModificationListener<MatchSet>
{
public:
    explicit MatchSetCounter(MatchSet* set) : NModificationListener<MatchSet>(set) {}
    void OnNotify() override { ++count; }
    int count = 0;
};

TEST(StoredPairTables, LoadedMatchSetHoldsTheTablesWhileItIsLoaded)
{
    StoredWorld world;
    ASSERT_TRUE(world.root->WriteFile());
    DropPairTables(world.root);
    // The maker is shared by the whole process, so the previous one is kept and put back after the
    // block, once the loader is gone.
    const LoadedMatches::Maker previous = LoadedMatches::Install(nullptr);
    MatchSetTables::Install();
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(world.root, PopulationLoader::kMatches |
                                                PopulationLoader::kReleaseMatches));
        MatchSet* set = world.root->GetRootData()->GetMatchSet();
        MatchSetTables* tables = MatchSetTables::Of(set);
        ASSERT_NE(tables, nullptr);
        EXPECT_TRUE(tables->IsLoaded());
        BasePairTable& flat = tables->GetTable();
        EXPECT_EQ(flat.GetPairCount(), 3);
        const int match = flat.FindPairOfPeak(world.Peaks("d3")[0]);
        ASSERT_GE(match, 0);
        // Peaks a1 and d3 sit in different tables of the tree, yet the flat table must give them
        // the same match.
        EXPECT_EQ(flat.FindPairOfPeak(world.Peaks("a1")[0]), match);

        MatchSetCounter counter(set);
        PushMatchSetUndo(nullptr, &flat, tables->GetUndoList());
        flat.PairPeaks(world.Peaks("a4 c4"));
        // Notifications are delivered both before and after the delayed callbacks, since either
        // step may send some. The pairing must still reach the listener exactly once.
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
        NModificationNotifier::DeliverPending();
        EXPECT_EQ(flat.GetPairCount(), 4);
        EXPECT_EQ(counter.count, 1);
        EXPECT_FALSE(world.root->NoPairTableModified());
        loader.Unload(world.root);
        // The tables were loaded with kReleaseMatches, and after the unload the root has none.
        EXPECT_EQ(PopulationPairTable::Of(world.root), nullptr);
    }
    (void)LoadedMatches::Install(previous);
}
TEST(StoredPairTables, SeriesChangeOfALoadedMatchSetUpdatesItsTable)
{
    StoredWorld world;
    ASSERT_TRUE(world.root->WriteFile());
    DropPairTables(world.root);
    const LoadedMatches::Maker previous = LoadedMatches::Install(nullptr);
    MatchSetTables::Install();
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(world.root, PopulationLoader::kMatches |
                                                PopulationLoader::kReleaseMatches));
        BasePairTable& flat = MatchSetTables::Of(world.root->GetRootData()->GetMatchSet())->GetTable();
        world.sub->SetSeries(true);
        world.sub->GetChild(0)->SetHasMatches(true);
        // Adds a third child to a sub match set whose table already exists with two columns.
        world.AddLeaf(world.sub, "e");
        NPopulation::DeleteSeriesMatches(world.sub);
        const PopulationPairTable& table = *PopulationPairTable::Of(world.sub);
        ASSERT_EQ(table.GetColumnCount(), 3);
        EXPECT_EQ(table.GetColumns()[2], world.sub->GetChild(2));
        // The table has gained an empty last cell in every row, and the peaks of c and d are still
        // matched as before.
        EXPECT_EQ(RowsOf(table), (std::vector<std::string>{"1:1;;;", "2:2;0;;", "3:0;3;;"}));
        EXPECT_TRUE(world.sub->GetChild(0)->HasMatches());
        // The flat table is empty at once and is filled again only when the delayed callback runs,
        // so its three matches are back after FireDue.
        EXPECT_EQ(flat.GetPairCount(), 0);
        QDelayedCallbackManager::Get().FireDue();
        EXPECT_EQ(flat.GetPairCount(), 3);
        loader.Unload(world.root);
    }
    (void)LoadedMatches::Install(previous);
}
} // namespace

// A leaf deleted from a sub match set whose table is made takes its column with it: the saved
// file names the children that are left, and reads back.
TEST(StoredPairTables, DeletedLeafTakesItsColumnOutOfTheParentsTable)
{
    StoredWorld world;
    NPopulation* c = world.sub->GetChild(0);
    NPopulation* d = world.sub->GetChild(1);
    // Cuts the gel's link first, so that it does not keep pointing at the leaf deleted next.
    world.gels.at("d")->SetLeaf(nullptr);
    d->Delete();
    const PopulationPairTable* table = PopulationPairTable::Of(world.sub);
    ASSERT_NE(table, nullptr);
    // Only the column of c is left, without any reload or rebuild by the caller.
    EXPECT_EQ(table->GetColumns(), std::vector<NPopulation*>{c});
    ASSERT_TRUE(world.root->WriteFile());
    const std::string check = R"(import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sub = [c for c in root.findall('Match_Set') if c.get('Name') == 'S'][0]
ids = [c.find('Id').text for c in sub.find('PairsTable').find('Columns').findall('Column')]
children = [c.find('Id').text for c in sub.findall('Match_Set')]
assert ids == children and len(ids) == 1, (ids, children)
)";
    EXPECT_EQ(RunPythonCheck(world.p.temp, check, world.FilePath()), 0);
    // The file with the single column must also load without anything to report.
    EXPECT_TRUE(world.Reload());
}
