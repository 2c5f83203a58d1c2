/*
 * Builds a small project on disk and checks how the pair tables of its match set trees are loaded,
 * kept, moved and released. TreeWorld writes three known matches to a file and then forgets the
 * tables, so a test starts from the state of a freshly opened project. The tests load tables
 * through NPopulation or LoadPairTables, change the tables or the tree, and compare the rows as
 * plain text made by RowsOf and MatchesOf. Tables live on the tree nodes and can be released while
 * their rows stay in the tree, so a test that wants to see the file's content must call
 * TreeWorld::Unload before it loads again.
 */
#include "match/PopulationPairTable.h"

#include "GelWorld.h"
#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "PairTableWorld.h"
#include "base/NModificationNotifier.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "project/MatchSet.h"
#include "project/PopulationLoader.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"
#include "project/NodePairTable.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// A project's match set "M" on disk: MS-Run a beside a sub match set "S" of MS-Runs c and d,
/// with three matches written to its file; a second match set "N" of MS-Run e. The tree
/// operations make their tables through the installed maker.
struct TreeWorld
{
    // previous is the first member, so the maker is installed before the project and its tree are
    // made.
    TreeWorld() : previous(NodePairTable::Install(&PopulationPairTable::Make))
    {
        root = p.AddRoot("M");
        AddLeaf(root, "a");
        // S is added after leaf a, so in the root's table column 0 is a and column 1 is S. Tests
        // that clear cells[0] or cells[1] rely on this order.
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        AddLeaf(sub, "c");
        AddLeaf(sub, "d");
        other = p.AddRoot("N");
        AddLeaf(other, "e");
        EXPECT_TRUE(LoadPairTables(root));
        // flat spans all the MS-Runs below root, and its matches end up as rows in the tables of
        // both M and S. "c2 d0" has no peak of a, so its row in M has an entry only in the column
        // of S.
        BasePairTable flat(root);
        for (const char* match : {"a0 c1", "c2 d0", "a1 d3 c0"})
            flat.PairPeaks(Peaks(match));
        // Discards the callbacks still queued, so that none runs after flat, a local of this
        // constructor, has gone.
        QDelayedCallbackManager::Get().DeleteAll();
        // Taken while the tables still exist, as the text that later loads are compared with: "a0
        // c1", "a1 c0 d3" and "c2 d0".
        matches = MatchesOf(*PopulationPairTable::Of(root));
        EXPECT_TRUE(root->WriteFile());
        // As after opening the project: nothing of the matches loaded.
        Unload(root);
    }
    ~TreeWorld()
    {
        // The tables go while the nodes they describe still exist, and the MS-Runs let go of their
        // leaves before the members are destroyed. The earlier maker returns last, once no table
        // of this world is left.
        DropPairTables(root);
        DropPairTables(other);
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
        (void)NodePairTable::Install(previous);
    }

    // Drops the tables and also clears the loaded flag of each node below top. With the flag
    // cleared, the next load goes back to the file instead of using rows held in the tree.
    static void Unload(NPopulation* top)
    {
        DropPairTables(top);
        std::vector<NPopulation*> nodes;
        NPopulation::CollectAllNodes(top, nodes);
        for (NPopulation* node : nodes)
            node->SetPairTableLoaded(false);
    }

    // Each MS-Run gets five peaks at (100, 100), (110, 110) up to (140, 140), so the positions a
    // test can name run from 0 to 4. Reindex must follow AddSpots, because Peaks looks peaks up by
    // position.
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

    // Turns "a1 c0" into peak 1 of MS-Run a and peak 0 of MS-Run c. Only the first character is
    // taken as the name, so names must be one letter long; an unknown letter makes gels.at throw.
    std::vector<BaseSpot*> Peaks(const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        while (words >> word)
            out.push_back(
                gels.at(word.substr(0, 1))->GetSpotsManager()->GetSpots()[std::stoi(word.substr(1))]);
        return out;
    }

    // Returns the raw text of the root's file, for example M/M.mda below the match set folder, so
    // a test can check what was written without going through the loader. A file that cannot be
    // opened gives an empty string.
    std::string Text(const char* root) const
    {
        std::ifstream in(p.MatchSetFolder() + "/" + root + "/" + root + ".mda", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string FileName(const char* leaf) const
    {
        NString name;
        gels.at(leaf)->GetLeaf()->GetFileName(name);
        return Str(name);
    }

    NodePairTable::Maker previous;
    ProjectInFolder p;
    NPopulation* root;
    NPopulation* sub;
    NPopulation* other;
    std::map<std::string, Ptr<Gel>> gels;
    // Sorted texts of the three matches as they were before the file was written.
    std::vector<std::string> matches;
};

TEST(PairTableTree, LoadReadsTheFileOnceAndDeleteKeepsTheRowsAsStoredText)
{
    // Follows one change through its whole life: loaded from the file, edited in a table, kept in
    // the tree when the table is deleted, and finally written and read back.
    TreeWorld world;
    std::vector<NPopulation*> built;
    // The counter is static and other tests raise it too, so only the difference from this start
    // value means anything.
    const int reads = NPopulation::GetStoredPartsReadCount();
    ASSERT_TRUE(NPopulation::LoadPairTables(world.sub, built));
    // Asking for S also builds the table of M above it, and the list names the parent before the
    // child.
    EXPECT_EQ(built, (std::vector<NPopulation*>{world.root, world.sub}));
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads + 1);
    EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.root)), world.matches);
    EXPECT_EQ(PopulationPairTable::Of(world.sub)->GetColumnCount(), 2);

    // Loaded already: nothing more is built or read.
    std::vector<NPopulation*> again;
    ASSERT_TRUE(NPopulation::LoadPairTables(world.root, again));
    EXPECT_TRUE(again.empty());

    // A change made in the tables outlives them, and a second load takes it from the tree.
    PopulationPairTable::Of(world.sub)->AddRow(77).cells[0].push_back(4);
    NPopulation::DeletePairTables(built);
    EXPECT_EQ(world.root->GetMatchTable(), nullptr);
    EXPECT_EQ(world.sub->GetMatchTable(), nullptr);
    // Row 77 is not in the file yet, so the root has to count as modified or the change would be
    // lost when the project closes.
    EXPECT_TRUE(world.root->IsModified());
    built.clear();
    ASSERT_TRUE(NPopulation::LoadPairTables(world.root, built));
    // The count has not moved since the first load, which proves that the second one took its rows
    // from the tree.
    EXPECT_EQ(NPopulation::GetStoredPartsReadCount(), reads + 1);
    // The text reads as id 77, the entry 4 in the column of c, and an empty column of d.
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.sub)).back(), "77:4;;");
    // No row of M refers to the new row 77 of S, so the matches seen from the root are the same as
    // before.
    EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.root)), world.matches);
    NPopulation::DeletePairTables(built);

    // The write keeps the change although no table exists any more.
    ASSERT_TRUE(world.root->WriteFile());
    EXPECT_NE(world.Text("M").find("<Group Id=\"77\">4 ;;</Group>"), std::string::npos);
    // Unload clears the flags, so this last check reads row 77 from the file and not from memory.
    TreeWorld::Unload(world.root);
    ASSERT_TRUE(LoadPairTables(world.root));
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.sub)).back(), "77:4;;");
}

TEST(PairTableTree, DeletingTablesRewritesTheKeptRowsOnlyWhenTheTablesChanged)
{
    // change is applied to the table of S; rewritten tells whether deleting the table must replace
    // the element that the tree kept for it.
    struct Case
    {
        const char* name;
        std::function<void(PopulationPairTable&)> change;
        bool rewritten;
    };
    // The non-const accessors hand out references, so a caller can change a row without telling
    // the table. These cases require such a change to be noticed when the table is deleted, while
    // a read through the const overload must not cause a rewrite.
    const std::vector<Case> cases = {
        {"left alone", [](PopulationPairTable&) {}, false},
        {"only read", [](PopulationPairTable& t) { (void)std::as_const(t).GetRow(0); }, false},
        {"row changed through GetRows, not marked",
         [](PopulationPairTable& t) { t.GetRows()[0].cells[0].push_back(4); }, true},
        {"row changed through GetRow, not marked",
         [](PopulationPairTable& t) { t.GetRow(0).id = 99; }, true},
        {"cell changed through GetCell, not marked",
         [](PopulationPairTable& t) { t.GetCell(0, 1).push_back(4); }, true},
        {"row added", [](PopulationPairTable& t) { (void)t.AddRow(77); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TreeWorld world;
        std::vector<NPopulation*> built;
        // Read from the file, then kept as the tree's rows when deleted.
        ASSERT_TRUE(NPopulation::LoadPairTables(world.root, built));
        // This first round of load and delete leaves an element in the tree, whose address is the
        // mark for "not rewritten" in the second round.
        NPopulation::DeletePairTables(built);
        const KeptXMLElement* kept = world.sub->GetPairTable();
        ASSERT_NE(kept, nullptr);

        built.clear();
        ASSERT_TRUE(NPopulation::LoadPairTables(world.root, built));
        PopulationPairTable& table = *PopulationPairTable::Of(world.sub);
        ASSERT_GT(table.GetRowCount(), 0);
        c.change(table);
        const std::vector<std::string> rows = RowsOf(table);
        NPopulation::DeletePairTables(built);
        // Only addresses are compared: the same element means that the stored rows were left
        // alone.
        EXPECT_EQ(world.sub->GetPairTable() != kept, c.rewritten);

        // What the next load finds is what the table held when it went.
        built.clear();
        ASSERT_TRUE(NPopulation::LoadPairTables(world.root, built));
        EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.sub)), rows);
        // Only the number of matches is compared here, because some of the changes alter the peaks
        // below a row of S. The rows of M are untouched, so their count must stay at three.
        EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.root)).size(), world.matches.size());
        NPopulation::DeletePairTables(built);
    }
}

TEST(PairTableTree, LoadFailsOnADamagedFileAndKeepsNoTable)
{
    TreeWorld world;
    std::string text = world.Text("M");
    const std::size_t at = text.find("<Groups");
    ASSERT_NE(at, std::string::npos);
    // Both words are seven characters long, so the text around them keeps its place and only the
    // element name differs.
    text.replace(at, 7, "<Broken");
    {
        std::ofstream out(world.p.MatchSetFolder() + "/M/M.mda", std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::vector<NPopulation*> built;
    EXPECT_FALSE(NPopulation::LoadPairTables(world.root, built));
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(world.root->GetMatchTable(), nullptr);
    EXPECT_EQ(world.sub->GetMatchTable(), nullptr);
    // A failed load must not set the flag, or a later load would take the missing tables for
    // loaded ones.
    EXPECT_FALSE(world.root->HasPairTableLoaded());
}

TEST(PairTableTree, EnsureSkipsLeavesAndLoadsBothTrees)
{
    TreeWorld world;
    std::vector<NPopulation*> builtA;
    std::vector<NPopulation*> builtB;
    // The first argument is a leaf inside M. It builds nothing, not even the tables of the match
    // set around it, as the check on the root below shows; the second argument has the table of N
    // built.
    ASSERT_TRUE(NPopulation::EnsurePairTables(world.gels.at("c")->GetLeaf(), world.other,
                                              builtA, builtB));
    EXPECT_TRUE(builtA.empty());
    EXPECT_EQ(builtB, std::vector<NPopulation*>{world.other});
    EXPECT_EQ(world.root->GetMatchTable(), nullptr);
    NPopulation::DeletePairTables(builtB);
}

TEST(PairTableTree, MovedSubMatchSetTakesItsMatchesIntoTheOtherFile)
{
    TreeWorld world;
    int index = Tree<NPopulation>::kLast;
    ASSERT_TRUE(world.sub->MoveTo(world.other, index));
    EXPECT_EQ(world.sub->GetParent(), world.other);
    // The tables made for the move are gone again.
    for (NPopulation* node : {world.root, world.sub, world.other})
        EXPECT_EQ(node->GetMatchTable(), nullptr);
    // The identifier of S must be gone from M's file, so the move has rewritten the file of the
    // tree it left.
    EXPECT_EQ(world.Text("M").find(world.sub->GetIdentifier().GetText().GetText()),
              std::string::npos);

    // Forces the next load to read N's file, which shows that the matches were written there and
    // not merely carried over in memory.
    TreeWorld::Unload(world.other);
    ASSERT_TRUE(LoadPairTables(world.other));
    const PopulationPairTable& top = *PopulationPairTable::Of(world.other);
    ASSERT_EQ(top.GetColumnCount(), 2);
    EXPECT_EQ(top.GetColumns()[1], world.sub);
    // Outside M the peaks of a are lost from the matches: "a1 c0 d3" becomes "c0 d3", and "a0 c1"
    // leaves the single peak "c1". "c2 d0" never held a peak of a and stays whole.
    EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.sub)),
              (std::vector<std::string>{"c0 d3", "c1", "c2 d0"}));
    // S kept its own rows, but no match was ever made with MS-Run e, so S has none within N.
    EXPECT_FALSE(world.sub->HasMatches());
}

TEST(PairTableTree, MatchPeaksAndSelectionFollowTheRowsDown)
{
    TreeWorld world;
    ASSERT_TRUE(LoadPairTables(world.root));
    const PopulationPairTable& top = *PopulationPairTable::Of(world.root);
    const std::vector<BaseSpot*> expected = world.Peaks("a1 c0 d3");
    // The order of the rows is not assumed. The wanted row is found by comparing the peaks
    // collected below each row, as sets, with a1, c0 and d3.
    int row = -1;
    for (int r = 0; r < top.GetRowCount(); ++r)
    {
        std::vector<BaseSpot*> peaks;
        world.root->CollectMatchPeaks(r, peaks);
        if (std::set<BaseSpot*>(peaks.begin(), peaks.end()) ==
            std::set<BaseSpot*>(expected.begin(), expected.end()))
            row = r;
    }
    ASSERT_GE(row, 0);
    std::vector<BaseSpot*> none;
    // Row numbers just past the end and below zero are accepted and must add no peak.
    world.root->CollectMatchPeaks(top.GetRowCount(), none);
    world.root->CollectMatchPeaks(-1, none);
    EXPECT_TRUE(none.empty());

    /// Only peak d3 is selected.
    class SelectingHost : public GelHost
    {
    public:
        explicit SelectingHost(const BaseSpot* selected) : m_selected(selected) {}
        bool IsSpotSelected(Gel&, const BaseSpot& spot) override { return &spot == m_selected; }

    private:
        const BaseSpot* m_selected;
    } host(world.Peaks("d3")[0]);
    // host is a local object, so the host installed before it has to be put back before the test
    // ends.
    GelHost* const installed = GelHost::Install(&host);
    // One selected peak is enough: a1 and c0 are not selected, yet the row counts as selected
    // because of d3, which lies one level down in the table of S.
    EXPECT_TRUE(world.root->IsMatchSelected(row));
    int selectedRows = 0;
    for (int r = 0; r < top.GetRowCount(); ++r)
        selectedRows += world.root->IsMatchSelected(r) ? 1 : 0;
    EXPECT_EQ(selectedRows, 1);
    EXPECT_FALSE(world.root->IsMatchSelected(top.GetRowCount()));
    (void)GelHost::Install(installed);
}

TEST(PairTableTree, MatchesListenerFollowsTheParentsColumn)
{
    TreeWorld world;
    ASSERT_TRUE(LoadPairTables(world.root));
    NModificationNotifier::Object matchSet;
    NPopulation* a = world.gels.at("a")->GetLeaf();
    // Both are children of M, one a leaf and one a match set, so the test covers both kinds of
    // column.
    for (NPopulation* node : {a, world.sub})
        node->GetMatchesListener().Attach(&matchSet);
    matchSet.Notify();
    EXPECT_TRUE(a->HasMatches());
    EXPECT_TRUE(world.sub->HasMatches());

    PopulationPairTable& top = *PopulationPairTable::Of(world.root);
    // Empties the column of S in each row of M and leaves the column of a alone. S still has rows
    // in its own table, but HasMatches must go by the parent's column and turn false.
    for (int r = 0; r < top.GetRowCount(); ++r)
        top.GetRow(r).cells[1].clear();
    matchSet.Notify();
    EXPECT_TRUE(a->HasMatches());
    EXPECT_FALSE(world.sub->HasMatches());
    // matchSet is destroyed before world, so the listeners, which belong to the nodes, must be
    // detached first.
    for (NPopulation* node : {a, world.sub})
        node->GetMatchesListener().Attach(nullptr);
}

TEST(PairTableTree, CandidateMatchSetsAreListedOncePerCommonAncestorByDepth)
{
    TreeWorld world;
    Gel* a = world.gels.at("a").Get();
    Gel* c = world.gels.at("c").Get();
    Gel* d = world.gels.at("d").Get();
    Gel* e = world.gels.at("e").Get();
    const std::string fa = world.FileName("a");
    const std::string fc = world.FileName("c");
    const std::string fd = world.FileName("d");
    // loaded builds the tables of M before the call, and mark is passed on as its last argument.
    // labels holds the expected texts in order; an empty list means that no match set is offered.
    struct Case
    {
        std::vector<Gel*> gels;
        bool loaded;
        bool mark;
        std::vector<std::string> labels;
    };
    // With a, c, d and e both M and S are offered, and e adds nothing because it lies alone in the
    // other tree. With a and d, M is offered but its label leaves out S, whereas a and c bring S
    // in. With mark set, a star stands before S and d but not before the first name of either
    // label.
    const Case cases[] = {
        {{a, c, d, e}, false, false, {"M   ( " + fa + ", S)", "S   ( " + fc + ", " + fd + ")"}},
        {{a, c, d}, true, true, {"M   ( " + fa + ", *S)", "S   ( " + fc + ", *" + fd + ")"}},
        {{a, c}, false, false, {"M   ( " + fa + ", S)"}},
        {{a, d}, false, false, {"M   ( " + fa + ")"}},
        {{c, e}, false, false, {}},
        {{a}, false, false, {}},
    };
    for (const Case& k : cases)
    {
        if (k.loaded)
        {
            ASSERT_TRUE(LoadPairTables(world.root));
        }
        std::vector<NPopulation*> nodes;
        std::vector<NString> labels;
        NPopulation::ListCandidateMatchSets(k.gels, nodes, labels, false, k.mark);
        std::vector<std::string> texts;
        for (const NString& label : labels)
            texts.push_back(Str(label));
        EXPECT_EQ(texts, k.labels) << k.gels.size() << " MS-Runs";
        ASSERT_EQ(nodes.size(), labels.size());
        if (!nodes.empty())
        {
            // M lies above S, so it must come first whenever anything is listed.
            EXPECT_EQ(nodes[0], world.root);
        }
        // Leaves no tables behind, so a case that loads them does not influence the next one.
        TreeWorld::Unload(world.root);
    }

    // A match set whose table holds no match between the reference and a child marks it.
    ASSERT_TRUE(LoadPairTables(world.root));
    PopulationPairTable& top = *PopulationPairTable::Of(world.root);
    // Without entries in the column of a, no row joins a with S any more, which the label shows as
    // "~S".
    for (int r = 0; r < top.GetRowCount(); ++r)
        top.GetRow(r).cells[0].clear();
    std::vector<NPopulation*> nodes;
    std::vector<NString> labels;
    NPopulation::ListCandidateMatchSets({a, c}, nodes, labels, false, false);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(Str(labels[0]), "M   ( " + fa + ", ~S)");
}

TEST(PairTableTree, RemovingTheFusionOfALoadedMatchSetDropsItsColumnAndRebuilds)
{
    TreeWorld world;
    // AddLeaf serves to give f an MS-Run with peaks. The leaf is then taken out of S again, still
    // alive, and handed over as the fusion of c and d.
    world.AddLeaf(world.sub, "f");
    auto* fusion = static_cast<NPopulationLeaf*>(world.gels.at("f")->GetLeaf());
    (void)world.sub->RemoveChild(fusion, false, true);
    NPopulation::SetFusionSimple(world.sub, fusion,
                                 {world.gels.at("c")->GetLeaf(), world.gels.at("d")->GetLeaf()});
    // Installing null returns the current maker, which is put back at the end. The inner block
    // makes sure that the loader is gone by then.
    const LoadedMatches::Maker previous = LoadedMatches::Install(nullptr);
    MatchSetTables::Install();
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(world.root, PopulationLoader::kMatches |
                                                PopulationLoader::kReleaseMatches));
        MatchSetTables* tables = MatchSetTables::Of(world.root->GetRootData()->GetMatchSet());
        ASSERT_NE(tables, nullptr);
        EXPECT_EQ(tables->GetGels().size(), 4u);
        BasePairTable& flat = tables->GetTable();
        flat.PairPeaks(world.Peaks("c3 f2"));
        // Runs the callbacks that are due now, so that the new match is complete before the count:
        // the three stored ones and "c3 f2" make four.
        QDelayedCallbackManager::Get().FireDue();
        ASSERT_EQ(flat.GetPairCount(), 4);
        // Cleared so that the check after the removal can only see a mark set by RemoveFusion
        // itself.
        world.sub->SetModified(false);

        NPopulation::RemoveFusion(world.sub);
        // The MS-Run outlives its leaf in the gels map, so its link to the removed leaf is cut
        // here.
        world.gels.at("f")->SetLeaf(nullptr);
        EXPECT_EQ(world.sub->GetFusionLeaf(), nullptr);
        EXPECT_EQ(world.sub->GetChildCount(), 2);
        EXPECT_EQ(PopulationPairTable::Of(world.sub)->GetColumnCount(), 2);
        // Rebuilt at once, without the fusion's MS-Run.
        EXPECT_EQ(flat.GetPairCount(), 3);
        // Without f, the match "c3 f2" is down to the single peak c3 and no longer counts, which
        // brings the pairs back to three.
        EXPECT_EQ(flat.FindColumnOfGel(world.gels.at("f").Get()), -1);
        EXPECT_EQ(tables->GetGels().size(), 3u);
        EXPECT_TRUE(world.sub->GetOwnModified());
        loader.Unload(world.root);
    }
    (void)LoadedMatches::Install(previous);
}

TEST(PairTableTree, MatchSetQuestionUsesTheSharedKeyWithApplyToAll)
{
    for (const bool cancel : {false, true})
    {
        // A new recorder for each round, so exactly one message is expected in it.
        MessageRecorder messages;
        messages.Answer(NTaskDialogPresenter::kFirstButton);
        EXPECT_TRUE(AskMatchSetQuestion(NStr("Import"), NStr("Replace 'M' ?"), NStr("detail"),
                                        NStr("Replace"), NStr("Keep"), cancel));
        ASSERT_EQ(messages.Messages().size(), 1u);
        const MessageRecorder::Message& m = messages.Messages()[0];
        EXPECT_EQ(m.title, "Import");
        EXPECT_EQ(m.text, "Replace 'M' ?");
        EXPECT_EQ(m.detail, "detail");
        EXPECT_EQ(m.buttons, (std::vector<std::string>{"Replace", "Keep"}));
        EXPECT_EQ(m.checkBox, NTaskDialogPresenter::kApplyToAll);
        EXPECT_TRUE(m.commandLinks);
        EXPECT_EQ(m.allowCancel, cancel);
    }
}

TEST(PairTableTree, PeakListenersOfEveryOpenRunAreTold)
{
    TreeWorld world;
    struct Counter : NModificationNotifier::Listener
    {
        using Listener::Listener;
        void OnNotify() override { ++count; }
        int count = 0;
    };
    Counter a(world.gels.at("a")->GetSpotsManager());
    Counter d(world.gels.at("d")->GetSpotsManager());
    Counter e(world.gels.at("e")->GetSpotsManager());
    // The call starts at M, so it must reach a directly below and d one level further down, each
    // once. MS-Run e belongs to N and must hear nothing.
    NPopulation::NotifyPeakListeners(world.root);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(e.count, 0);
}

TEST(PairTableTree, SubMatchSetMadeARootWritesItsMatchesAndReleasesTheTables)
{
    TreeWorld world;
    ASSERT_TRUE(world.p.project->GetContainer().Move(world.sub, Tree<NPopulation>::kLast));
    EXPECT_EQ(world.sub->GetParent(), nullptr);
    for (NPopulation* node : {world.root, world.sub})
        EXPECT_EQ(node->GetMatchTable(), nullptr);
    EXPECT_EQ(world.Text("M").find(world.sub->GetIdentifier().GetText().GetText()),
              std::string::npos);
    // S is now the root of its own file, and the load must find its matches there. As after a move
    // into another match set, "a0 c1" survives only as "c1".
    TreeWorld::Unload(world.sub);
    ASSERT_TRUE(LoadPairTables(world.sub));
    EXPECT_EQ(MatchesOf(*PopulationPairTable::Of(world.sub)),
              (std::vector<std::string>{"c0 d3", "c1", "c2 d0"}));
    // S is no longer below root, so the destructor of TreeWorld would not reach its tables.
    DropPairTables(world.sub);
}

/// The matches of table as the second process prints them: "<file name>:<position>" words.
void CollectFileNamePeaks(const PopulationPairTable& table, int row, std::vector<std::string>& out)
{
    for (int c = 0; c < table.GetColumnCount(); ++c)
    {
        NPopulation* child = table.GetColumns()[std::size_t(c)];
        const PopulationPairTable* sub = PopulationPairTable::Of(child);
        // An entry in a leaf's column is the position of a peak, while one in a match set's column
        // is a row number of that child's table. For "a1 c0 d3" the row of M holds 1 for a and a
        // row of S, and that row holds 0 and 3.
        for (const std::int32_t v : table.GetRow(row).cells[std::size_t(c)])
            if (child->IsLeaf())
            {
                NString name;
                child->GetFileName(name);
                out.push_back(Str(name) + ":" + std::to_string(v));
            }
            else if (sub != nullptr)
                CollectFileNamePeaks(*sub, v, out);
    }
}

TEST(PairTableTree, ASecondProcessReadsTheSameMatchesIntoReorderedChildren)
{
    TreeWorld world;
    ASSERT_TRUE(LoadPairTables(world.root));
    const PopulationPairTable& top = *PopulationPairTable::Of(world.root);
    std::vector<std::string> lines;
    for (int r = 0; r < top.GetRowCount(); ++r)
    {
        std::vector<std::string> peaks;
        CollectFileNamePeaks(top, r, peaks);
        // Peaks within a line and then the lines themselves are sorted, so neither the order of
        // the children nor that of the rows in the second process can affect the comparison.
        std::sort(peaks.begin(), peaks.end());
        std::string line;
        for (const std::string& peak : peaks)
            line += (line.empty() ? "" : " ") + peak;
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u);
    std::string expected;
    for (const std::string& line : lines)
        expected += line + "\n";

    const std::string output = world.p.temp / "matches.txt";
    // The driver gets the project folder and M's file and works from the disk alone. It must end
    // with status 0, and its output must equal the expected text to the last line break.
    ASSERT_EQ(Spawn({SPX_MATCH_TABLES_DRIVER, world.p.Folder(),
                     world.p.MatchSetFolder() + "/M/M.mda"},
                    output),
              0);
    std::ifstream in(output);
    std::ostringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), expected);
}
} // namespace
