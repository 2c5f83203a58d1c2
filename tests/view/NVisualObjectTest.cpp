/*
 * Builds a small tree of visual objects and checks how effective and own state move through it as
 * nodes are selected, hidden, unlinked, moved or destroyed. The table-driven cases apply an action
 * to a fresh tree and compare the state of its five nodes as a single string. Separate tests cover
 * change notifications, destruction of a selected child, the hover chain, typed child arrays and
 * actions. The hover view is static state shared by the trees, so the test that sets it also
 * clears it.
 */
#include "view/NVisualObject.h"

#include "ViewFakes.h"
#include "view/NView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
/// A node registered with its parent at construction; it counts its effective-state changes.
class Node : public WithChildren<NVisualObject>
{
public:
    Node(std::string nodeName, Node* parent)
        : WithChildren(parent, kVisible), name(std::move(nodeName))
    {
        // The parent must already be constructed when it is called here; a root passes null and
        // skips the registration.
        if (parent != nullptr)
            parent->AddChild(this);
    }

    void OnStateChanged(int) override { ++stateChanges; }

    std::string name;
    // Building the tree may already raise this, so tests compare it with an earlier reading
    // instead of zero.
    int stateChanges = 0;
};

/// A root whose state is its own, as root panes and drawables have.
class RootNode : public Node
{
public:
    // The update runs here because virtual calls made while Node is being constructed would not
    // reach the override below.
    explicit RootNode(std::string name) : Node(std::move(name), nullptr) { UpdateSubtree(); }
    // Both bits are offered as if a parent had them set, so nothing above limits the root and its
    // effective state equals its own.
    bool UpdateFromParent() override { return ComputeState(kVisible | kSelected); }
};

/// root -> a -> (a1, a2); root -> b. Everything visible, nothing selected.
struct Tree
{
    // Members are constructed in this order, so a parent has to be declared before its children.
    RootNode root{"root"};
    Node a{"a", &root};
    Node a1{"a1", &a};
    Node a2{"a2", &a};
    Node b{"b", &root};

    Tree() = default;
    // Nodes refer to one another by address; a copied tree would point into the original.
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    // Members go last first; a node moved under b must not outlive it.
    ~Tree()
    {
        // The leaves come first, so they leave whichever of a and b holds them before that node
        // goes. The root has no parent to leave.
        Node* nodes[] = {&a1, &a2, &b, &a};
        for (Node* node : nodes)
            node->Detach();
    }

    /// "name=effective/own" for every node.
    std::string States() const
    {
        std::string out;
        // The order is fixed and independent of the child lists: a1 stays third in the text even
        // after it moves under b.
        const Node* nodes[] = {&root, &a, &a1, &a2, &b};
        for (const Node* node : nodes)
        {
            out += (out.empty() ? "" : " ") + node->name + "=" + std::to_string(node->GetState()) +
                   "/" + std::to_string(node->GetOwnState());
        }
        return out;
    }
};

// One row of the table: an action on a fresh tree and the States() text it must leave behind.
struct StateCase
{
    // Also used as the test's name suffix, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    std::function<void(Tree&)> act;
    const char* expected; // effective/own per node: 1 visible, 2 selected, 3 both
};

class NVisualObjectStates : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(NVisualObjectStates, FollowTheSelectionAndVisibilityRules)
{
    Tree tree;
    GetParam().act(tree);
    EXPECT_EQ(tree.States(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tree, NVisualObjectStates,
    ::testing::Values(StateCase{"SelectingALeafSelectsEveryAncestor",
                                [](Tree& t) { t.a1.SetSelected(true); },
                                "root=3/3 a=3/3 a1=3/3 a2=1/1 b=1/1"},
                      StateCase{"SelectionStopsAtAnEffectivelySelectedAncestor",
                                [](Tree& t)
                                {
                                    t.a.SetSelectionLinked(false);
                                    // Until this update a stands at 1/3, not yet effectively
                                    // selected; afterwards it is 3/3 and the selection of a1
                                    // climbs no further, leaving root at 1/1.
                                    t.a.UpdateSubtree();
                                    t.a1.SetSelected(true);
                                },
                                "root=1/1 a=3/3 a1=3/3 a2=1/1 b=1/1"},
                      StateCase{"DeselectingTheOnlySelectedChildDeselectsTheAncestors",
                                [](Tree& t)
                                {
                                    t.a1.SetSelected(true);
                                    t.a1.SetSelected(false);
                                },
                                "root=1/1 a=1/1 a1=1/1 a2=1/1 b=1/1"},
                      StateCase{"AnAncestorWithAnotherSelectedChildStaysSelected",
                                [](Tree& t)
                                {
                                    t.a1.SetSelected(true);
                                    t.a2.SetSelected(true);
                                    // a2 is still selected, which keeps a and root at 3/3.
                                    t.a1.SetSelected(false);
                                },
                                "root=3/3 a=3/3 a1=1/1 a2=3/3 b=1/1"},
                      StateCase{"AnUnlinkedSelectedNodeNeitherPullsNorDependsOnItsParent",
                                [](Tree& t)
                                {
                                    t.b.SetSelectionLinked(false);
                                    // Brings the own selection into effect: b goes from 1/3 to 3/3
                                    // although root is unselected, and root stays at 1/1.
                                    t.b.UpdateSubtree();
                                },
                                "root=1/1 a=1/1 a1=1/1 a2=1/1 b=3/3"},
                      StateCase{"UnlinkingTakesEffectOnlyAtTheNextUpdate",
                                [](Tree& t) { t.b.SetSelectionLinked(false); },
                                "root=1/1 a=1/1 a1=1/1 a2=1/1 b=1/3"},
                      StateCase{"AHiddenParentHidesItsChildren",
                                [](Tree& t) { t.a.ChangeState(NVisualObject::kClearVisible); },
                                "root=1/1 a=0/0 a1=0/1 a2=0/1 b=1/1"},
                      StateCase{"ShowingTheParentAgainShowsTheChildren",
                                [](Tree& t)
                                {
                                    t.a.ChangeState(NVisualObject::kClearVisible);
                                    // Hiding a left the children's own visible bit set (0/1), so
                                    // showing a is enough to bring them back to 1/1.
                                    t.a.ChangeState(NVisualObject::kSetVisible);
                                },
                                "root=1/1 a=1/1 a1=1/1 a2=1/1 b=1/1"},
                      StateCase{"SelectedButHiddenUnderAHiddenParent",
                                [](Tree& t)
                                {
                                    t.a.ChangeState(NVisualObject::kClearVisible);
                                    // The selection still climbs, giving a the state 2/2. A child
                                    // keeps the own bits its parent also has in effect: a1 gets 3
                                    // & 2 = 2, a2 gets 1 & 2 = 0.
                                    t.a1.SetSelected(true);
                                },
                                "root=3/3 a=2/2 a1=2/3 a2=0/1 b=1/1"},
                      StateCase{"MovingASelectedNodeDeselectsTheOldAncestorsAndSelectsTheNew",
                                [](Tree& t)
                                {
                                    t.a1.SetSelected(true);
                                    // a has no selected child left and drops to 1/1, while b gains
                                    // one; root ends selected through b.
                                    t.a1.SetParent(&t.b);
                                },
                                "root=3/3 a=1/1 a1=3/3 a2=1/1 b=3/3"},
                      StateCase{"DetachingASelectedNodeDeselectsIt",
                                [](Tree& t)
                                {
                                    t.a1.SetSelected(true);
                                    // Without a parent the effective state falls to 0; the own
                                    // state loses the selected bit but keeps the visible one,
                                    // hence 0/1.
                                    t.a1.Detach();
                                },
                                "root=1/1 a=1/1 a1=0/1 a2=1/1 b=1/1"},
                      StateCase{"AnUnknownEventReappliesTheOwnStateAndPullsTheAncestorsIn",
                                [](Tree& t)
                                {
                                    t.a1.SetOwnState(QVisualState::kVisible |
                                                     QVisualState::kSelected);
                                    // 99 matches no event, yet the call puts the own state 3 into
                                    // effect and selects a and root as well.
                                    t.a1.ChangeState(99);
                                },
                                "root=3/3 a=3/3 a1=3/3 a2=1/1 b=1/1"},
                      StateCase{"ToggleTwiceRestores",
                                [](Tree& t)
                                {
                                    t.a2.ChangeState(NVisualObject::kToggleSelected);
                                    t.a2.ChangeState(NVisualObject::kToggleSelected);
                                },
                                "root=1/1 a=1/1 a1=1/1 a2=1/1 b=1/1"},
                      StateCase{"DeselectSubtreeLeavesTheAncestorsAlone",
                                [](Tree& t)
                                {
                                    t.a1.SetSelected(true);
                                    t.a2.SetSelected(true);
                                    // Clears a and the nodes below it without telling root, which
                                    // stays at 3/3 with no selected child; SetSelected(false) on
                                    // the last selected leaf would have released it.
                                    t.a.DeselectSubtree();
                                },
                                "root=3/3 a=1/1 a1=1/1 a2=1/1 b=1/1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NVisualObject, ShowingAParentUpdatesTheChildWithoutACallOnIt)
{
    Tree tree;
    tree.a.SetOwnVisible(false);
    // Read after hiding, because hiding a already changes the effective state of a1; the
    // difference then covers the showing alone.
    const int before = tree.a1.stateChanges;
    tree.a.SetOwnVisible(true);
    EXPECT_TRUE(tree.a1.IsVisible());
    EXPECT_EQ(tree.a1.stateChanges, before + 1);
    // The child's own state never took part: only its effective state went to 0 and back.
    EXPECT_EQ(tree.a1.GetOwnState(), QVisualState::kVisible);
}

TEST(NVisualObject, DestroyingTheLastSelectedChildDeselectsTheAncestors)
{
    Tree tree;
    // Held on the heap so that it can be destroyed while the rest of the tree lives on.
    auto extra = std::make_unique<Node>("extra", &tree.b);
    extra->SetSelected(true);
    // If the selection had not reached b, the checks after the destruction would pass without
    // proving anything.
    ASSERT_TRUE(tree.b.IsSelected());
    extra.reset();
    EXPECT_EQ(tree.States(), "root=1/1 a=1/1 a1=1/1 a2=1/1 b=1/1");
    EXPECT_EQ(tree.b.CountSelectedChildren(), 0);
}

TEST(NVisualObject, HoverChainMarksThePathFromTheHoverViewToItsRoot)
{
    Tree tree;
    // Lists the marked nodes in a fixed order, which for this tree reads from the root downwards.
    const auto chain = [&tree]
    {
        std::string out;
        const Node* nodes[] = {&tree.root, &tree.a, &tree.a1, &tree.a2, &tree.b};
        for (const Node* node : nodes)
            if (node->IsOnHoverChain())
                out += (out.empty() ? "" : " ") + node->name;
        return out;
    };

    NVisualObject::SetHoverView(&tree.a1);
    EXPECT_EQ(chain(), "root a a1");
    // Moving to a sibling unmarks a1 but keeps the shared ancestors a and root.
    NVisualObject::SetHoverView(&tree.a2);
    EXPECT_EQ(chain(), "root a a2");
    NVisualObject::SetHoverView(&tree.b);
    EXPECT_EQ(chain(), "root b");

    // A node going away hands the hover view to its parent.
    {
        // The leaf is not among the nodes chain() looks at, so it is checked on its own; its
        // destructor at the end of the block passes the hover view to b.
        Node leaf("leaf", &tree.b);
        NVisualObject::SetHoverView(&leaf);
        EXPECT_EQ(chain(), "root b");
        EXPECT_TRUE(leaf.IsOnHoverChain());
    }
    EXPECT_EQ(NVisualObject::GetHoverView(), &tree.b);

    // Re-setting the same parent only moves the hover chain up.
    NVisualObject::SetHoverView(&tree.a1);
    // The parent does not change, yet the hover view still moves from a1 to a.
    tree.a1.SetParent(&tree.a);
    EXPECT_EQ(NVisualObject::GetHoverView(), &tree.a);
    EXPECT_EQ(chain(), "root a");
    EXPECT_EQ(tree.a.CountSelectedChildren(), 0);

    // Clears the static pointer before the tree it points into is destroyed.
    NVisualObject::SetHoverView(nullptr);
    EXPECT_EQ(chain(), "");
}

TEST(NVisualObject, ChildArrayShowsNothingWhenTheFirstChildIsOfAnotherClass)
{
    Tree tree;
    NVisualObject::ChildArray<NVisualObject> all;
    tree.a.GetChildren(all);
    EXPECT_EQ(all.GetCount(), 2);
    // The children of a are Nodes, which derive from NVisualObject but not from NView, so this
    // array reports 0 where the one above reports 2.
    NVisualObject::ChildArray<NView> views;
    tree.a.GetChildren(views);
    EXPECT_EQ(views.GetCount(), 0);
}

TEST(NVisualObject, ActionsArePerformedAtTheRoot)
{
    struct Recorded : NVisualObject::Action
    {
        void Perform() override { ++performed; }
        int performed = 0;
    };
    Tree tree;
    Recorded action;
    // Starts two levels below the root; the count of 1 shows that the action runs once and not
    // again at each level it passes.
    tree.a1.HandleAction(&action);
    EXPECT_EQ(action.performed, 1);
}
} // namespace
