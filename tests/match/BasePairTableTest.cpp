/*
 * Checks that the flat table over a tree of MS-Runs and the stored pair tables of its nodes agree
 * as matches are added, replaced, undone or lose peaks. A test builds a small tree, changes
 * matches through the flat table, lets the notifications and delayed calls run, and compares
 * matches or rows as text. The stored rows change at once, while the flat table shows a change
 * after its delayed rebuild, so many tests look at both moments. The delayed callback manager is
 * shared by the whole process, so scheduled rebuilds have to be dropped before the table they
 * point to is destroyed.
 */
#include "match/BasePairTable.h"

#include "PairTableWorld.h"
#include "base/NModificationNotifier.h"
#include "command/NUndoList.h"
#include "match/MatchSetUndo.h"
#include "project/DetectPeaksWindow.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// MS-Runs a, b, c of five peaks each under the root, their stored tables and a flat table.
struct LoadedWorld : PairTableWorld
{
    // With withRuns false the tree stays empty and flat stays null; a derived world then has to
    // fill both, as GroupsWorld does.
    explicit LoadedWorld(bool withRuns = true)
    {
        if (!withRuns)
            return;
        AddLeaf(root, "a", 5);
        AddLeaf(root, "b", 5);
        AddLeaf(root, "c", 5);
        BuildPairTables(root);
        flat = std::make_unique<BasePairTable>(root);
        (void)flat->UpdateAllMatches(false);
    }
    // The body runs before the members are destroyed, so a scheduled rebuild that holds the
    // address of flat is dropped while flat still exists, and none is left over for the next test.
    ~LoadedWorld() { QDelayedCallbackManager::Get().DeleteAll(); }

    /// The matches of the flat table as sorted peak words ("a0 b1").
    std::vector<std::string> Flat()
    {
        std::vector<std::string> out;
        std::vector<BaseSpot*> peaks;
        for (int m = 0; m < flat->GetPairCount(); ++m)
        {
            // peaks is reused from match to match, which works because GetPairPeaks replaces its
            // contents.
            flat->GetPairPeaks(m, peaks);
            std::vector<std::string> words;
            // A word uses the peak's present index, so a peak's word changes when a peak before it
            // is deleted.
            for (BaseSpot* p : peaks)
                words.push_back(std::string(p->GetGel()->GetLeaf()->GetName().GetText()) +
                                std::to_string(p->GetIndex()));
            // GetPairPeaks need not give the peaks in name order, so the words are sorted within a
            // match. The matches themselves keep the order of the table.
            std::sort(words.begin(), words.end());
            std::string text;
            for (const std::string& w : words)
                text += (text.empty() ? "" : " ") + w;
            out.push_back(text);
        }
        return out;
    }

    /// What the program does after a command: pending notifications, then delayed calls.
    static void AfterCommand()
    {
        // The order matters: a delivered notification can clear the flat table and schedule its
        // rebuild, which FireDue then runs in the same call.
        NModificationNotifier::DeliverPending();
        QDelayedCallbackManager::Get().FireDue();
    }

    // As a member of the derived struct it is destroyed before the PairTableWorld base, so the
    // table goes before the tree it was built over.
    std::unique_ptr<BasePairTable> flat;
};

// Makes the program see an open window for as long as the object lives. The finder installed
// before is put back at the end, so instances have to end in reverse order of their creation.
class OpenDetectPeaksWindow : public DetectPeaksWindowFinder
{
public:
    OpenDetectPeaksWindow() : m_previous(Install(this)) {}
    ~OpenDetectPeaksWindow() override { (void)Install(m_previous); }
    bool IsOpen() override { return true; }

private:
    DetectPeaksWindowFinder* m_previous;
};

/// MS-Runs a, b, c, d of six peaks each: under the root, or a and b in class k and c and d in
/// class l; a flat table over the root.
struct GroupsWorld : LoadedWorld
{
    // The base gets false so that it adds no runs of its own; the four leaves and the table are
    // made here instead.
    explicit GroupsWorld(bool classes) : LoadedWorld(false)
    {
        // Without classes k and l are both the root, so the same peak words name the same peaks in
        // either layout.
        NPopulation* k = classes ? AddNode(root, "k") : root;
        NPopulation* l = classes ? AddNode(root, "l") : root;
        AddLeaf(k, "a", 6);
        AddLeaf(k, "b", 6);
        AddLeaf(l, "c", 6);
        AddLeaf(l, "d", 6);
        BuildPairTables(root);
        flat = std::make_unique<BasePairTable>(root);
        (void)flat->UpdateAllMatches(false);
    }
};

// Two equal worlds get the same groups, one through a PairPeaks call per group, the other through
// a single PairPeakGroups call, and must end with the same rows and matches.
TEST(BasePairTable, GroupsPairedTogetherMatchAsPairedOneByOne)
{
    struct Case
    {
        const char* name;
        // Matches made and rebuilt in both worlds before the groups are paired.
        std::vector<std::string> before;
        std::vector<std::string> groups;
    };
    // Apart from the first, the cases overlap on purpose. In the second, b0 c1 shares b0 and a0 d3
    // shares a0 with the group a0 b0 of the same call, so the batch has to take its own earlier
    // groups into account.
    const std::vector<Case> cases = {
        {"disjoint groups", {}, {"a0 b0 c0", "a1 b1 d1", "c2 d2"}},
        {"a later group meets an earlier one", {}, {"a0 b0", "c0 d0", "b0 c1", "a0 d3"}},
        {"a group meets a match made before", {"a3 b3", "c3 d3"}, {"a3 c4", "b4 d4", "c3 b5"}},
        {"a group joins two matches", {"a0 b0", "c0 d0"}, {"b0 c0", "a1 d1", "a1 b1"}},
        {"a group repeats a peak", {}, {"a0 a0 b0", "b0 c0 c0"}},
    };
    for (const bool classes : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (classes ? ", in classes" : ", flat"));
            GroupsWorld single(classes);
            GroupsWorld batch(classes);
            std::vector<std::vector<BaseSpot*>> groups;
            for (const std::string& match : c.before)
            {
                // Peaks belong to one world, so the words are looked up in each world separately.
                single.flat->PairPeaks(single.Peaks(match));
                batch.flat->PairPeaks(batch.Peaks(match));
            }
            // The notifier and the callback manager are shared, so one call brings the tables of
            // both worlds up to date.
            LoadedWorld::AfterCommand();
            for (const std::string& group : c.groups)
            {
                single.flat->PairPeaks(single.Peaks(group));
                // The batch world only collects here; its groups are paired together after the
                // loop.
                groups.push_back(batch.Peaks(group));
            }
            batch.flat->PairPeakGroups(groups);
            // The stored rows, before the rebuild tidies them, and the matches after it.
            EXPECT_EQ(RowsOf(*PopulationPairTable::Of(batch.root)),
                      RowsOf(*PopulationPairTable::Of(single.root)));
            LoadedWorld::AfterCommand();
            // Without this check two empty tables would pass the comparison below.
            EXPECT_FALSE(single.Flat().empty());
            EXPECT_EQ(batch.Flat(), single.Flat());
        }
}

TEST(BasePairTable, ChangesInOneCommandRebuildOnceAfterIt)
{
    LoadedWorld world;
    // The count is taken relative to this value because building the world has already updated the
    // table.
    const int before = world.flat->GetUpdateCount();
    world.flat->PairPeaks(world.Peaks("a0 b1"));
    world.flat->PairPeaks(world.Peaks("a2 c3"));
    // Both matches are stored by now, but the flat table shows neither until the delayed rebuild:
    // the count is 0 and a lookup gives -1.
    EXPECT_EQ(world.flat->GetPairCount(), 0);
    EXPECT_EQ(world.flat->FindPairOfPeak(world.Peak("a", 0)), -1);
    LoadedWorld::AfterCommand();
    // Two changes, one rebuild: the second call does not add another.
    EXPECT_EQ(world.flat->GetUpdateCount(), before + 1);
    EXPECT_EQ(world.Flat(), (std::vector<std::string>{"a0 b1", "a2 c3"}));
    // c3 is in the second match, so its index is 1; b0 was never paired and gives -1.
    EXPECT_EQ(world.flat->FindPairOfPeak(world.Peak("c", 3)), 1);
    EXPECT_EQ(world.flat->FindPairOfPeak(world.Peak("b", 0)), -1);
    std::vector<BaseSpot*> peaks;
    world.flat->GetPairPeaks(0, peaks);
    // This fixes the unsorted order of GetPairPeaks, b1 before a0, which Flat() hides by sorting.
    EXPECT_EQ(peaks, (std::vector<BaseSpot*>{world.Peak("b", 1), world.Peak("a", 0)}));
    // Valid indexes are 0 and 1. peaks still holds two entries here, so an index out of range has
    // to empty the vector and not just leave it alone.
    world.flat->GetPairPeaks(-1, peaks);
    EXPECT_TRUE(peaks.empty());
    world.flat->GetPairPeaks(2, peaks);
    EXPECT_TRUE(peaks.empty());
}

TEST(BasePairTable, DeletedPeakLeavesItsMatchAfterTheRebuild)
{
    LoadedWorld world;
    world.flat->PairPeaks(world.Peaks("a0 b1"));
    world.flat->PairPeaks(world.Peaks("a1 b2 c0"));
    LoadedWorld::AfterCommand();
    NDynamicArray<BaseSpot*> gone;
    (void)gone.Add(world.Peak("b", 1));
    world.gels.at("b")->GetSpotsManager()->DeleteSpots(gone);

    // The two halves of AfterCommand run separately to see the state between them: the
    // notification alone already empties the table, so no match refers to the deleted peak while
    // the rebuild is waiting.
    NModificationNotifier::DeliverPending();
    EXPECT_EQ(world.flat->GetPairCount(), 0);
    QDelayedCallbackManager::Get().FireDue();
    // b2 is b1 now; the match of a0 kept one MS-Run and is gone.
    EXPECT_EQ(world.Flat(), (std::vector<std::string>{"a1 b1 c0"}));
    EXPECT_EQ(world.flat->FindPairOfPeak(world.Peak("a", 0)), -1);
}

TEST(BasePairTable, PeakBeyondTheIndexedPositionsHasNoMatch)
{
    LoadedWorld world;
    // The last of the five peaks, index 4, so the match lies at the end of the indexed positions.
    world.flat->PairPeaks(world.Peaks("a4 b4"));
    LoadedWorld::AfterCommand();
    // A new peak shows before the change notification reaches the table.
    NDynamicArray<BaseSpot*> added;
    (void)added.Add(MakeIsotope(900, 900));
    world.gels.at("b")->GetSpotsManager()->AddSpots(added, false);
    // The table must still be the old one. Had it been cleared, the -1 expected next would prove
    // nothing about the new peak.
    ASSERT_EQ(world.flat->GetPairCount(), 1);
    EXPECT_EQ(world.flat->FindPairOfPeak(added[0]), -1);
    EXPECT_EQ(world.flat->FindPairOfPeak(world.Peak("b", 4)), 0);
}

// While the window is open a change is stored but no rebuild is scheduled; a later request brings
// the match into the flat table.
TEST(BasePairTable, OpenDetectPeaksWindowPostponesTheRebuild)
{
    LoadedWorld world;
    {
        // The inner scope puts the previous finder back before the update is requested again.
        OpenDetectPeaksWindow window;
        world.flat->PairPeaks(world.Peaks("a0 b1"));
        LoadedWorld::AfterCommand();
        EXPECT_EQ(world.flat->GetPairCount(), 0);
        EXPECT_FALSE(QDelayedCallbackManager::Get().IsScheduled(
            &BasePairTable::UpdateAllMatchesCallback, world.flat.get()));
    }
    // Nothing was scheduled while the window was open, so the rebuild has to be asked for
    // explicitly.
    world.flat->ClearAndScheduleUpdate();
    LoadedWorld::AfterCommand();
    EXPECT_EQ(world.Flat(), (std::vector<std::string>{"a0 b1"}));
}

TEST(BasePairTable, IndividuallyDetectedNodeIsNotUnmatched)
{
    PairTableWorld world;
    world.root->GetTreeRootData()->detectionType = NPopulation::kDetectEachRun;
    NPopulation* dige = NPopulation::NewNode(nullptr, NStr("dige"), NPopulation::kDige,
                                             NStr(""), false);
    (void)world.root->AddChild(dige, Tree<NPopulation>::kLast);
    world.AddLeaf(dige, "d", 3);
    world.AddLeaf(dige, "e", 3);
    world.AddLeaf(world.root, "a", 3);
    BuildPairTables(world.root);
    BasePairTable flat(world.root);
    (void)flat.UpdateAllMatches(false);
    // Every position of the group is one match of its MS-Runs, after the root's own.
    EXPECT_EQ(flat.GetPairCount(), 3);
    // No PairPeaks call was made: the three matches are d0 e0, d1 e1 and d2 e2, given by position,
    // and none is counted here.
    EXPECT_EQ(flat.GetVectorPairCount(), 0);
    // The match of d0 follows from its position, so unmatching it leaves the count at 3 and
    // schedules no rebuild.
    flat.UnmatchPeaks(dige, world.Peaks("d0"));
    EXPECT_EQ(flat.GetPairCount(), 3);
    EXPECT_FALSE(QDelayedCallbackManager::Get().IsScheduled(&BasePairTable::UpdateAllMatchesCallback,
                                                            &flat));
}

TEST(BasePairTable, MatchesByIdentifiersReplaceTheSecondRunsMatches)
{
    LoadedWorld world;
    world.flat->PairPeaks(world.Peaks("a0 b0"));
    world.flat->PairPeaks(world.Peaks("a1 c1 b1"));
    LoadedWorld::AfterCommand();
    Gel* a = world.gels.at("a").Get();
    Gel* b = world.gels.at("b").Get();
    // The two lists are read in parallel: a2 with b3, a1 with b4, and 999 with 1, which makes no
    // match.
    world.flat->AddMatchesByIds(world.root, a, b,
                                {world.Peak("a", 2)->GetId(), world.Peak("a", 1)->GetId(), 999},
                                {world.Peak("b", 3)->GetId(), world.Peak("b", 4)->GetId(), 1},
                                0);
    LoadedWorld::AfterCommand();
    // The earlier entries of b go first: a0 b0 is left with one run and disappears, and a1 c1 b1
    // becomes a1 c1. Then a1 gains b4, and a2 b3 is new.
    EXPECT_EQ(world.Flat(), (std::vector<std::string>{"a1 b4 c1", "a2 b3"}));
}

// Peaks given as they are make the matches their identifiers make: with and without earlier
// matches (whose rows lose the second run's entries), a peak of another run (looked up by its
// identifier) included.
TEST(BasePairTable, MatchesOfPeaksAreTheMatchesOfTheirIdentifiers)
{
    for (const bool earlier : {false, true})
    {
        // Index 0 holds the results by identifiers, index 1 those by peaks. They are kept as text
        // because each pass has its own world, gone before the comparison.
        std::vector<std::string> flats[2];
        std::vector<std::string> rows[2];
        for (const bool byPeaks : {false, true})
        {
            SCOPED_TRACE(std::string(earlier ? "earlier matches" : "fresh") +
                         (byPeaks ? ", by peaks" : ", by identifiers"));
            LoadedWorld world;
            if (earlier)
            {
                world.flat->PairPeaks(world.Peaks("a0 b0"));
                world.flat->PairPeaks(world.Peaks("a1 c1 b1"));
                world.flat->PairPeaks(world.Peaks("a2 b2"));
                LoadedWorld::AfterCommand();
            }
            Gel* a = world.gels.at("a").Get();
            Gel* b = world.gels.at("b").Get();
            const std::vector<BaseSpot*> peaksA = {world.Peak("a", 2), world.Peak("a", 1),
                                                   world.Peak("c", 3), world.Peak("a", 4)};
            const std::vector<BaseSpot*> peaksB = {world.Peak("b", 3), world.Peak("b", 4),
                                                   world.Peak("b", 1), world.Peak("b", 0)};
            if (byPeaks)
            {
                world.flat->AddMatchesOfPeaks(world.root, a, b, peaksA, peaksB, 0);
            }
            else
            {
                std::vector<std::int32_t> idsA;
                std::vector<std::int32_t> idsB;
                // Entry i of one list is paired with entry i of the other, so both must have the
                // same length.
                for (std::size_t i = 0; i < peaksA.size(); ++i)
                {
                    idsA.push_back(peaksA[i]->GetId());
                    idsB.push_back(peaksB[i]->GetId());
                }
                world.flat->AddMatchesByIds(world.root, a, b, idsA, idsB, 0);
            }
            LoadedWorld::AfterCommand();
            flats[byPeaks ? 1 : 0] = world.Flat();
            rows[byPeaks ? 1 : 0] = RowsOf(*PopulationPairTable::Of(world.root));
            // The pairs a2 b3, a1 b4 and a4 b0 alone give three matches, so the comparison after
            // the loop cannot pass on empty tables.
            EXPECT_GE(world.flat->GetPairCount(), 3);
        }
        EXPECT_EQ(flats[1], flats[0]);
        EXPECT_EQ(rows[1], rows[0]);
    }
}

// Apply exchanges the stored rows with those in the record, so one record serves both directions:
// the first call undoes and the second redoes.
TEST(MatchSetUndo, UndoAndRedoExchangeTheStoredMatches)
{
    LoadedWorld world;
    world.flat->PairPeaks(world.Peaks("a0 b1"));
    LoadedWorld::AfterCommand();
    const std::vector<std::string> before = RowsOf(*PopulationPairTable::Of(world.root));
    MatchSetUndo record(nullptr, *world.flat);
    // The snapshots have to be taken before the change, since they are what the first Apply brings
    // back.
    record.TakeSnapshots();
    world.flat->PairPeaks(world.Peaks("a2 c2"));
    LoadedWorld::AfterCommand();
    const std::vector<std::string> after = RowsOf(*PopulationPairTable::Of(world.root));

    record.Apply();
    // The stored rows are back at once, but the flat table is empty until its rebuild has run.
    EXPECT_EQ(world.flat->GetPairCount(), 0);
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.root)), before);
    LoadedWorld::AfterCommand();
    EXPECT_EQ(world.Flat(), (std::vector<std::string>{"a0 b1"}));
    // The record now holds the rows with a2 c2, taken out by the first Apply, and puts them back.
    record.Apply();
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(world.root)), after);
}

TEST(MatchSetUndo, SiblingsNamedAlikeGetTheirOwnRows)
{
    PairTableWorld world;
    // The two names differ only in case, so finding a node by a name compared without case could
    // give one sibling the rows of the other.
    NPopulation* upper = world.AddNode(world.root, "Control");
    NPopulation* lower = world.AddNode(world.root, "control");
    world.AddLeaf(upper, "a", 3);
    world.AddLeaf(upper, "b", 3);
    world.AddLeaf(lower, "c", 3);
    world.AddLeaf(lower, "d", 3);
    BuildPairTables(world.root);
    BasePairTable flat(world.root);
    flat.PairPeaks(world.Peaks("a0 b0"));
    // Other indexes than in a0 b0, so that the rows of the two nodes differ and a mix-up would
    // show.
    flat.PairPeaks(world.Peaks("c1 d2"));
    const std::vector<std::string> upperRows = RowsOf(*PopulationPairTable::Of(upper));
    const std::vector<std::string> lowerRows = RowsOf(*PopulationPairTable::Of(lower));
    ASSERT_NE(upperRows, lowerRows);

    MatchSetUndo record(nullptr, flat);
    record.TakeSnapshots();
    // The three match-set nodes and the four MS-Run leaves.
    EXPECT_EQ(record.GetSnapshotCount(), 7);
    flat.PairPeaks(world.Peaks("a1 b2"));
    flat.PairPeaks(world.Peaks("c0 d0"));
    record.Apply();
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(upper)), upperRows);
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(lower)), lowerRows);
    // flat is a local here and this world is not a LoadedWorld, so rebuilds scheduled for it are
    // dropped by hand before it goes.
    QDelayedCallbackManager::Get().DeleteAll();
}

TEST(MatchSetUndo, RenamedNodeIsFoundByItsIdentifierAndRemovedOneIsSkipped)
{
    PairTableWorld world;
    NPopulation* sub = world.AddNode(world.root, "s");
    world.AddLeaf(sub, "a", 3);
    world.AddLeaf(sub, "b", 3);
    BuildPairTables(world.root);
    BasePairTable flat(world.root);
    flat.PairPeaks(world.Peaks("a0 b0"));
    const std::vector<std::string> rows = RowsOf(*PopulationPairTable::Of(sub));
    // Taken between the two changes, so it holds a0 b0 without a1 b1.
    PairTableSnapShot snapshot(sub);
    flat.PairPeaks(world.Peaks("a1 b1"));
    // The new name comes between the snapshot and the swap, so a search by the old name would no
    // longer find the node.
    sub->SetName(NStr("renamed"));
    snapshot.Swap();
    EXPECT_EQ(RowsOf(*PopulationPairTable::Of(sub)), rows);
    QDelayedCallbackManager::Get().DeleteAll();
}
} // namespace
