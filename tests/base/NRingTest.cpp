/*
 * Exercises circular lists whose links sit inside the nodes themselves, in a one-way and a two-way
 * form. A node in no ring points to itself, and each test starts from such nodes, links them and
 * reads the order back by walking next. Inserting a node that is already in a ring moves it, and
 * unlinking makes it point to itself again. The nodes are locals of the tests, so the rings own
 * nothing.
 */
#include "base/NRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Nodes reached from start by next, start excluded.
std::vector<SingleRingNode*> Members(SingleRingNode* start)
{
    // The walk stops when start comes round again, so a node that is alone gives an empty list.
    std::vector<SingleRingNode*> members;
    for (SingleRingNode* node = start->next; node != start; node = node->next)
        members.push_back(node);
    return members;
}

std::vector<DoubleRingNode*> Members(DoubleRingNode* start)
{
    std::vector<DoubleRingNode*> members;
    for (DoubleRingNode* node = start->next; node != start; node = node->next)
    {
        // Checks the backward links during the forward walk; for the last member this is the
        // previous link of start.
        EXPECT_EQ(node->next->previous, node);
        members.push_back(node);
    }
    return members;
}

bool IsAlone(const SingleRingNode& node)
{
    return node.next == &node;
}

bool IsAlone(const DoubleRingNode& node)
{
    return node.next == &node && node.previous == &node;
}

TEST(SingleRing, UnlinkOfALoneNodeChangesNothing)
{
    SingleRingNode node;
    EXPECT_FALSE(SingleRing::Unlink(&node));
    EXPECT_TRUE(IsAlone(node));
}

TEST(SingleRing, InsertFrontAndUnlink)
{
    SingleRingNode anchor, a, b, c;
    // Returns the anchor, not the inserted node. Each insert goes directly behind the anchor, so
    // adding c, b, a gives the order a, b, c.
    EXPECT_EQ(SingleRing::InsertFront(&anchor, &c), &anchor);
    SingleRing::InsertFront(&anchor, &b);
    SingleRing::InsertFront(&anchor, &a);
    EXPECT_EQ(Members(&anchor), (std::vector<SingleRingNode*>{&a, &b, &c}));
    // The ring is closed, so the node before the anchor is the last member.
    EXPECT_EQ(SingleRing::FindPrevious(&anchor), &c);
    EXPECT_EQ(SingleRing::FindPrevious(&b), &a);

    EXPECT_TRUE(SingleRing::Unlink(&b));
    EXPECT_TRUE(IsAlone(b));
    EXPECT_EQ(Members(&anchor), (std::vector<SingleRingNode*>{&a, &c}));
}

TEST(SingleRing, InsertFrontMovesANodeBetweenRings)
{
    SingleRingNode first, second, a, b;
    SingleRing::InsertFront(&first, &b);
    SingleRing::InsertFront(&first, &a);
    // Without being unlinked from the first ring, a would lead a walk of that ring into the second
    // one.
    SingleRing::InsertFront(&second, &a);
    EXPECT_EQ(Members(&first), (std::vector<SingleRingNode*>{&b}));
    EXPECT_EQ(Members(&second), (std::vector<SingleRingNode*>{&a}));
}

// Visit is a plain function with no state of its own, so the calls are logged here. Shared by
// several tests: each clears it before its run.
std::vector<SingleRingNode*> s_visited;

SingleRingNode* Visit(SingleRingNode* node)
{
    // Every node is already alone when its turn comes.
    EXPECT_TRUE(IsAlone(*node));
    s_visited.push_back(node);
    return node;
}

TEST(SingleRing, ForEachAndClearVisitsAnchorLast)
{
    SingleRingNode anchor, a, b;
    SingleRing::InsertFront(&anchor, &b);
    SingleRing::InsertFront(&anchor, &a);
    s_visited.clear();
    EXPECT_EQ(SingleRing::ForEachAndClear(&anchor, &Visit), &anchor);
    EXPECT_EQ(s_visited, (std::vector<SingleRingNode*>{&a, &b, &anchor}));
    EXPECT_TRUE(IsAlone(anchor));
    EXPECT_TRUE(IsAlone(a));
    EXPECT_TRUE(IsAlone(b));
}

TEST(SingleRing, ForEachAndClearOnALoneAnchorCallsOnce)
{
    SingleRingNode anchor;
    s_visited.clear();
    // The anchor counts as a node of its ring, so the function runs once even with no members.
    SingleRing::ForEachAndClear(&anchor, &Visit);
    EXPECT_EQ(s_visited, (std::vector<SingleRingNode*>{&anchor}));
}

TEST(SingleRing, ForEachAndClearLetsTheFunctionReuseTheNode)
{
    SingleRingNode anchor, a, b;
    SingleRing::InsertFront(&anchor, &b);
    SingleRing::InsertFront(&anchor, &a);
    s_visited.clear();
    // Stands for a function that frees the node: its link must not be read afterwards.
    const SingleRing::Function scribble = [](SingleRingNode* node) -> SingleRingNode*
    {
        s_visited.push_back(node);
        // Following next after the call would go through a null pointer. The links are spoilt by
        // this, so the test compares the order of calls and does not ask whether the nodes are
        // alone.
        node->next = nullptr;
        return node;
    };
    EXPECT_EQ(SingleRing::ForEachAndClear(&anchor, scribble), &anchor);
    EXPECT_EQ(s_visited, (std::vector<SingleRingNode*>{&a, &b, &anchor}));
}

TEST(SingleRing, ForEachAndClearWithoutFunctionReturnsAnchor)
{
    SingleRingNode anchor, a;
    SingleRing::InsertFront(&anchor, &a);
    // Even with no function to call, the ring is taken apart.
    EXPECT_EQ(SingleRing::ForEachAndClear(&anchor, nullptr), &anchor);
    EXPECT_TRUE(IsAlone(anchor));
    EXPECT_TRUE(IsAlone(a));
}

TEST(DoubleRing, InsertAfterKeepsOrderAndUnlinkJoinsNeighbours)
{
    DoubleRingNode head, a, b, c;
    // Returns the inserted node, unlike InsertFront of the one-way ring, which returns the anchor.
    EXPECT_EQ(DoubleRing::InsertAfter(&head, &c), &c);
    DoubleRing::InsertAfter(&head, &a);
    DoubleRing::InsertAfter(&a, &b);
    EXPECT_EQ(Members(&head), (std::vector<DoubleRingNode*>{&a, &b, &c}));

    EXPECT_TRUE(DoubleRing::Unlink(&b));
    EXPECT_TRUE(IsAlone(b));
    EXPECT_EQ(Members(&head), (std::vector<DoubleRingNode*>{&a, &c}));
    // Already alone after the first call, so the second reports that there was nothing to unlink.
    EXPECT_FALSE(DoubleRing::Unlink(&b));
}

TEST(DoubleRing, InsertAfterMovesANodeBetweenRings)
{
    DoubleRingNode first, second, a, b;
    DoubleRing::InsertAfter(&first, &a);
    DoubleRing::InsertAfter(&a, &b);
    // Moves a alone: b, which stood behind it, stays and closes up with first.
    DoubleRing::InsertAfter(&second, &a);
    EXPECT_EQ(Members(&first), (std::vector<DoubleRingNode*>{&b}));
    EXPECT_EQ(Members(&second), (std::vector<DoubleRingNode*>{&a}));
}

TEST(DoubleRing, InsertAfterItselfLeavesALoneNodeAlone)
{
    DoubleRingNode node;
    EXPECT_EQ(DoubleRing::InsertAfter(&node, &node), &node);
    EXPECT_TRUE(IsAlone(node));
}
} // namespace
