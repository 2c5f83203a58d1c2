/*
 * Checks two lookups over open MS-Runs: the one node that holds a whole selection, and the list of
 * nodes that hold at least two of the given runs. The fixture builds two separate match set trees
 * and opens one run for each leaf, kept by name, so a test picks runs by letter and compares the
 * nodes it gets with the expected names or pointers. A selection without a common node also
 * produces a message, which the recorder keeps for the test to count.
 */
#include "project/MatchSetsOfGels.h"
#include "MSRunFixtures.h"
#include "MessageRecorder.h"
#include "msrun/Gel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The match sets that hold MS-Runs: the common node of a group of MS-Runs and the nodes that
// hold pairs of them.
namespace
{
/// Match set "A" with sub match set "S" (a, b), DIGE node "D" (c, d) and MS-Run r; match set
/// "B" with MS-Run x. Every MS-Run open.
class MatchSetsOfGels : public ::testing::Test
{
protected:
    MatchSetsOfGels()
    {
        root = p.AddRoot("A");
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr(""), false,
                                Tree<NPopulation>::kLast);
        dige = root->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                 Tree<NPopulation>::kLast);
        NPopulation* other = p.AddRoot("B");
        const std::vector<std::pair<NPopulation*, std::string>> leaves = {
            {sub, "a"}, {sub, "b"}, {dige, "c"}, {dige, "d"}, {root, "r"}, {other, "x"}};
        std::uint32_t seed = 1;
        for (const auto& [parent, name] : leaves)
        {
            NPopulationLeaf* leaf = NPopulation::AddMSRun(parent, AddImage(p, name, seed++),
                                                          Tree<NPopulation>::kLast, true);
            // The map entry is created here and receives the opened run. ASSERT_TRUE returns from
            // the function and cannot be used in a constructor, so a failed open is recorded and
            // the loop goes on.
            EXPECT_TRUE(NPopulationLeaf::OpenGel(*leaf, runs[name]));
        }
    }

    NDynamicArray<Gel*> Gels(const std::vector<std::string>& names)
    {
        NDynamicArray<Gel*> out;
        for (const std::string& name : names)
            (void)out.Add(runs.at(name).Get());
        return out;
    }

    TestCommandHost commands;
    MessageRecorder messages;
    ProjectInFolder p;
    NPopulation* root = nullptr;
    NPopulation* sub = nullptr;
    NPopulation* dige = nullptr;
    // Declared last, so the runs are let go before the project and the recorder are destroyed.
    std::map<std::string, Ptr<Gel>> runs;
};
} // namespace

TEST_F(MatchSetsOfGels, TheCommonNodeIsTheNearestThatIsNoMSRunDataNode)
{
    const struct
    {
        std::vector<std::string> runs;
        std::int32_t detection;
        const char* node; // null: none
    } cases[] = {
        {{"a", "b"}, NPopulation::kHierarchical, "S"},
        {{"a"}, NPopulation::kHierarchical, "S"}, // above the MS-Run itself
        {{"a", "r"}, NPopulation::kHierarchical, "A"},
        {{"c", "d"}, NPopulation::kHierarchical, "D"},
        // A DIGE node of a tree detected MS-Run by MS-Run holds MS-Run data.
        {{"c", "d"}, NPopulation::kDetectEachRun, "A"},
        {{"a", "x"}, NPopulation::kHierarchical, nullptr},
        {{}, NPopulation::kHierarchical, nullptr},
    };
    // Messages add up over the cases, so the total is compared: 0 for the first five cases, then 1
    // and 2 for the two without a node.
    int expectedBoxes = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.runs.size() << " " << c.detection);
        // Set on A's root only; it alone makes the pair c, d give D in one case and A in the next.
        root->GetRootData()->detectionType = c.detection;
        NPopulation* node = GetCommonMatchSetNode(Gels(c.runs), NStr("Statistics"));
        if (c.node == nullptr)
        {
            EXPECT_EQ(node, nullptr);
            ++expectedBoxes;
            ASSERT_EQ(messages.Messages().size(), std::size_t(expectedBoxes));
            const MessageRecorder::Message& box = messages.Messages().back();
            EXPECT_EQ(box.title, "Statistics");
            EXPECT_EQ(box.text, "Cannnot be done");
            EXPECT_EQ(box.detail, "The selected MS-Runs are not in the same matchSet.");
        }
        else
        {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(std::string(node->GetName().GetText()), c.node);
            EXPECT_EQ(messages.Messages().size(), std::size_t(expectedBoxes));
        }
    }
}

TEST_F(MatchSetsOfGels, TheMatchSetsHoldingPairsComeOnceByDepth)
{
    std::vector<Gel*> gels;
    for (const char* name : {"a", "b", "c", "d", "r", "x"})
        gels.push_back(runs.at(name).Get());
    std::vector<NPopulation*> nodes;
    std::vector<NString> names;
    // B holds only x and is not listed. A counts for pairs spread below it, such as a and r, and
    // comes before its child S. With false, D is left out although it holds c and d.
    FindMatchSetsOfGels(gels, nodes, &names, false);
    EXPECT_EQ(nodes, (std::vector<NPopulation*>{root, sub}));
    ASSERT_EQ(names.size(), std::size_t(2));
    EXPECT_EQ(std::string(names[0].GetText()), "A");
    EXPECT_EQ(std::string(names[1].GetText()), "S");
    // The vectors are still filled from the call before; three nodes, not five, show that results
    // replace old contents.
    FindMatchSetsOfGels(gels, nodes, &names, true);
    EXPECT_EQ(nodes, (std::vector<NPopulation*>{root, sub, dige}));
    // One MS-Run holds no pair.
    FindMatchSetsOfGels({runs.at("a").Get()}, nodes, &names, true);
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(names.empty());
}
