/*
 * Checks that matches between MS-Runs survive when the runs are copied to another place in the
 * project. A snapshot of the source root is taken while its data is loaded, the runs are copied as
 * new leaves, and RestoreMatches then rebuilds the matches from the snapshot. The tests compare
 * the resulting matches as short texts such as "a0 b0", a run's letter with a peak number, and
 * check the count of lost matches. The last test covers the snapshot manager by itself.
 */
#include "workspace/MatchManagerTool.h"

#include "MatchedProject.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
/// Root match sets R1 (MS-Runs a, b, c, d) and R2 (MS-Run e); no MS-Run is open.
class RestoreWorld : public MatchedProject
{
protected:
    RestoreWorld()
    {
        r1 = p.AddRoot("R1");
        r2 = p.AddRoot("R2");
        // Every run gets a seed of its own, 1 to 4 for a to d and 5 for e.
        std::uint32_t seed = 1;
        for (const char* name : {"a", "b", "c", "d"})
            leaves[name] = AddRun(r1, name, seed++);
        leaves["e"] = AddRun(r2, "e", seed++);
    }

    /// Snapshot of source, the runs added to target as new leaves, then the restore.
    int Drop(NPopulation* source, NPopulation* target, const std::vector<std::string>& runs,
             MatchManagerTool::DataSnapShotManager& manager,
             std::map<std::string, NPopulationLeaf*>& made)
    {
        {
            // The snapshot needs the source loaded. The loader lives in this inner scope and is
            // gone before the restore, which therefore has to load by itself what it uses.
            PopulationLoader loader;
            EXPECT_TRUE(loader.Load(source, kParts));
            (void)manager.GetSnapShot(source);
        }
        MatchManagerTool::RestoreSource restore;
        restore.rootId = source->GetIdentifier().GetText();
        // Compared with the root of target, because target may be a match set further down in the
        // source's own tree.
        restore.sameRoot = source == target->GetRoot();
        restore.target = target->GetRoot();
        for (const std::string& run : runs)
        {
            NPopulationLeaf* old = leaves.at(run);
            NPopulationLeaf* leaf = NPopulation::CopyLeafInto(
                target, *old, old->GetImageID().GetPath(), false, Tree<NPopulation>::kLast);
            EXPECT_NE(leaf, nullptr);
            made[run] = leaf;
            // files and leaves run in parallel: the old file ID at an index belongs to the new
            // leaf at the same index, so both are filled in the same step.
            restore.files.push_back(MatchManagerTool::FileIdOf(*old).GetText());
            restore.leaves.push_back(leaf);
        }
        // Returns the number of matches that could not be restored, which the tests compare with
        // what they expect.
        return MatchManagerTool::RestoreMatches({restore}, manager);
    }

    NPopulation* r1 = nullptr;
    NPopulation* r2 = nullptr;
};
} // namespace

TEST_F(RestoreWorld, ThreeRunsDroppedOnAnotherRootKeepExactlyTheirCommonMatches)
{
    MessageRecorder messages;
    // With a, b and c moved, "a0 b0 c0" and "a1 b1" stay whole and "b4 c4 d4" shrinks to "b4 c4".
    // "a2 d2" and "c3 d3" are left with a single peak each and disappear.
    Match(r1, {"a0 b0 c0", "a1 b1", "a2 d2", "c3 d3", "b4 c4 d4"});
    ASSERT_EQ(MatchesOf(r1, Names(leaves)).size(), 5u);
    Match(r2, {});
    // Nothing is open: the restore opens what it needs.
    for (const auto& [name, leaf] : leaves)
        ASSERT_EQ(leaf->GetOpenGel(), nullptr) << name;

    MatchManagerTool::DataSnapShotManager manager;
    std::map<std::string, NPopulationLeaf*> made;
    // The result is 0 although two matches disappear: a match whose partner was not moved does not
    // count as lost.
    EXPECT_EQ(Drop(r1, r2, {"a", "b", "c"}, manager, made), 0);

    // The texts need a name for each leaf that may turn up in R2, so its own run e is added to the
    // new leaves.
    std::map<NPopulationLeaf*, std::string> names = Names(made);
    names[leaves["e"]] = "e";
    EXPECT_EQ(MatchesOf(r2, names),
              (std::vector<std::string>{"a0 b0 c0", "a1 b1", "b4 c4"}));
    for (const char* run : {"a", "b", "c"})
        EXPECT_TRUE(made[run]->HasMatches()) << run;
    // The source keeps its leaves and matches.
    EXPECT_EQ(MatchesOf(r1, Names(leaves)).size(), 5u);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(RestoreWorld, ALeafWithoutARestoredMatchIsNotMarkedMatched)
{
    Match(r1, {"a0 b0", "c3 d3"});
    MatchManagerTool::DataSnapShotManager manager;
    std::map<std::string, NPopulationLeaf*> made;
    EXPECT_EQ(Drop(r1, r2, {"a", "b", "c"}, manager, made), 0);
    EXPECT_TRUE(made["a"]->HasMatches());
    EXPECT_TRUE(made["b"]->HasMatches());
    // c's only match was with d, which stayed behind.
    EXPECT_FALSE(made["c"]->HasMatches());
    std::map<NPopulationLeaf*, std::string> names = Names(made);
    names[leaves["e"]] = "e";
    EXPECT_EQ(MatchesOf(r2, names), (std::vector<std::string>{"a0 b0"}));
}

TEST_F(RestoreWorld, MatchesWhosePeaksAreGoneAreReported)
{
    Match(r1, {"a0 b0", "a1 b1", "a2 c2"});
    MatchManagerTool::DataSnapShotManager manager;
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(r1, kParts));
        (void)manager.GetSnapShot(r1);
    }
    // b's new leaf is made on an MS-Run without peaks: a0 b0 and a1 b1 cannot come back.
    MatchManagerTool::RestoreSource restore;
    restore.rootId = r1->GetIdentifier().GetText();
    restore.target = r2;
    // The steps of Drop are repeated here because b alone must be copied with a different flag.
    for (const char* run : {"a", "b", "c"})
    {
        NPopulationLeaf* old = leaves.at(run);
        restore.files.push_back(MatchManagerTool::FileIdOf(*old).GetText());
        restore.leaves.push_back(NPopulation::CopyLeafInto(r2, *old, old->GetImageID().GetPath(),
                                                           run[0] == 'b', Tree<NPopulation>::kLast));
        ASSERT_NE(restore.leaves.back(), nullptr);
    }
    // a0 b0 and a1 b1 both need a peak of b and count as lost, while a2 c2 comes back. So b stays
    // unmatched and c is marked as matched.
    EXPECT_EQ(MatchManagerTool::RestoreMatches({restore}, manager), 2);
    EXPECT_FALSE(restore.leaves[1]->HasMatches());
    EXPECT_TRUE(restore.leaves[2]->HasMatches());
    NString text;
    MatchManagerTool::LostMatchesText(2, text);
    EXPECT_EQ(Str(text), "2 matches of the moved MS-Runs could not be restored.");
    // A count of zero must also clear the text left by the call before.
    MatchManagerTool::LostMatchesText(0, text);
    EXPECT_EQ(text.GetLength(), 0);
}

TEST_F(RestoreWorld, InsideItsOwnRootEachPeakIsRecordedOnce)
{
    Match(r1, {"a0 b0", "c1 d1"});
    NPopulation* sub = r1->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                       Tree<NPopulation>::kLast);
    ASSERT_NE(sub, nullptr);
    MatchManagerTool::DataSnapShotManager manager;
    std::map<std::string, NPopulationLeaf*> made;
    // The target is S, but its root is R1 itself, so Drop sets sameRoot.
    EXPECT_EQ(Drop(r1, sub, {"a", "b"}, manager, made), 0);
    // With the same-root flag the leaves found by identity (the old ones, first in the tree)
    // and the new leaves both give their peaks.
    std::map<NPopulationLeaf*, std::string> names = Names(leaves);
    // Capital letters tell the new leaves from the old ones of the same run in the texts.
    names[made["a"]] = "A";
    names[made["b"]] = "B";
    const std::vector<std::string> matches = MatchesOf(r1, names);
    // The old pair and the new pair form one match with four peaks. It is searched for, not
    // compared as the whole list, since R1 has the match of c1 and d1 too.
    EXPECT_NE(std::find(matches.begin(), matches.end(), "A0 B0 a0 b0"), matches.end())
        << ::testing::PrintToString(matches);
    EXPECT_TRUE(made["a"]->HasMatches());
}

TEST_F(RestoreWorld, OneSnapShotPerRootFoundByItsIdentifier)
{
    Match(r1, {"a0 b0"});
    MatchManagerTool::DataSnapShotManager manager;
    PopulationLoader loader;
    ASSERT_TRUE(loader.Load(r1, kParts));
    ASSERT_TRUE(loader.Load(r2, kParts));
    MatchManagerTool::DataSnapShot& first = manager.GetSnapShot(r1);
    // A second request for the same root must return the existing snapshot. The address is
    // compared again after R2's is added, so snapshots must not move as the manager grows.
    EXPECT_EQ(&manager.GetSnapShot(r1), &first);
    (void)manager.GetSnapShot(r2);
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.FindSnapShot(r1->GetIdentifier()), &first);
    // The text form in upper case names the same root.
    std::string upper = Str(r1->GetIdentifier().GetText());
    // The lookup must compare identifiers by value, not by the case of their text.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(manager.FindSnapShot(GlobalID(NStr(upper.c_str()))), &first);
    GlobalID other;
    other.Generate();
    EXPECT_EQ(manager.FindSnapShot(other), nullptr);
    // Each match from its last peak to its first, with the MS-Run file of each peak.
    ASSERT_EQ(first.GetPairs().GetMatches().size(), 1u);
    const auto& match = first.GetPairs().GetMatches()[0];
    ASSERT_EQ(match.size(), 2u);
    EXPECT_EQ(manager.GetSnapShot(r2).GetPairs().GetMatches().size(), 0u);
    std::vector<std::string> files;
    for (const auto& entry : match)
        files.push_back(Str(entry->file.GetText()));
    // Both lists are sorted, so the comparison does not depend on the order of the peaks within
    // the match.
    std::sort(files.begin(), files.end());
    std::vector<std::string> expected{Str(MatchManagerTool::FileIdOf(*leaves["a"]).GetText()),
                                      Str(MatchManagerTool::FileIdOf(*leaves["b"]).GetText())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
}
