#include "match/LandmarkManager.h"

#include "LandmarkWorld.h"
#include "match/Warp1D.h"
#include "msrun/MSImageAxes.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace landmark_test;

class CountingListener : public NModificationNotifier::Listener
{
public:
    using Listener::Listener;
    void OnNotify() override { ++count; }
    int count = 0;
};
} // namespace

TEST(LandmarkManager, GetReleaseAndLookups)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    world.AddLeaf(world.root, "b");
    // The same file as a leaf twice: two columns, the first found.
    world.AddLeaf(world.root, "a");
    Manager& manager = world.Open();
    EXPECT_EQ(Manager::Get(world.root), &manager);
    EXPECT_EQ(manager.GetReferenceCount(), 2);
    Manager::Release(&manager);
    EXPECT_EQ(manager.GetGelCount(), 3);
    EXPECT_EQ(world.Column("a"), 0);
    EXPECT_EQ(world.Column("b"), 1);
    EXPECT_EQ(manager.FindGelByFileID(world.gels["b"]->GetId()), 1);
    EXPECT_EQ(manager.FindGelByIdentifier(world.gels["b"]->GetId().GetIdentifier()), 1);
    EXPECT_EQ(Manager::FromGel(*world.gels["b"]), &manager);
    EXPECT_EQ(manager.FindGelOfNode(world.root), 0); // the reference leaf's MS-Run

    Ptr<Gel> loose = OpenRun("loose", 5, 5, 0.0, false);
    EXPECT_EQ(manager.FindGel(*loose), -1);
    EXPECT_EQ(Manager::FromGel(*loose), nullptr);
    EXPECT_EQ(manager.FindGelOfNode(nullptr), -1);
}

TEST(LandmarkManager, UpdateDropsRowsOfFewerThanTwoPlacedAnchors)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    world.AddLeaf(world.root, "b");
    Manager& manager = world.Open();
    CountingListener listener(&manager.GetNotifier());

    // Nothing pending: no update, no notice.
    EXPECT_TRUE(manager.UpdateAll(true));
    EXPECT_EQ(listener.count, 0);

    world.AddRow({{"a", {1, 10}}});
    Manager::Row* kept = world.AddRow({{"a", {2, 20}}, {"b", {2, 25}}});
    Manager::Row* current = world.AddRow({{"b", {3, 30}}});
    manager.SetCurrentRow(current);
    // A burst of changes schedules one update.
    manager.SetModified();
    manager.SetModified();
    EXPECT_TRUE(manager.NeedsUpdate());
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 1);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_FALSE(manager.NeedsUpdate());
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
    EXPECT_EQ(listener.count, 1);
    ASSERT_EQ(manager.GetRowCount(), 1);
    EXPECT_EQ(manager.GetRow(0), kept);
    EXPECT_EQ(kept->index, 0);
    EXPECT_EQ(manager.GetCurrentRow(), nullptr);
    EXPECT_TRUE(manager.IsModified());
}

// The cases of the update's predictions, each on a tree of its own.
TEST(LandmarkManager, UpdatePredictsTheMissingAnchors)
{
    struct Case
    {
        const char* name;
        double cOrigin; // the time of c's first row
        bool cImage;    // c's MS-Run has an image
        int cState;     // c's anchor after the update
        int cY;         // and its row
    };
    const Case cases[] = {
        {"SameTimes", 0.0, true, Manager::Predicted, 40},
        {"ShiftedTimes", 30.0, true, Manager::Predicted, 10},
        // Before c's first row: moved onto its edge.
        {"BeforeTheImage", 60.0, true, Manager::Predicted, 0},
        // c's grid has no rows: nothing maps, nothing is predicted (not a point at 0, 0).
        {"Unmappable", 0.0, false, Manager::None, Manager::kNoPosition},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LandmarkWorld world;
        world.AddLeaf(world.root, "a");
        world.AddLeaf(world.root, "b");
        world.AddLeaf(world.root, "c", 100, c.cOrigin, c.cImage);
        world.Open();
        world.AddRow({{"a", {5, 40}}, {"b", {6, 45}}});
        world.Update();
        ASSERT_EQ(world.manager->GetRowCount(), 1);
        const Manager::LandmarkAnchor& anchor = world.AnchorOf(0, "c");
        EXPECT_EQ(anchor.state, c.cState);
        EXPECT_EQ(anchor.y, c.cY);
        EXPECT_EQ(world.AnchorOf(0, "b").state, Manager::Placed);
        EXPECT_EQ(world.AnchorOf(0, "b").y, 45);
    }
}

// A source position outside the warp's domain (a landmark of a cropped MS-Run) predicts
// nothing, instead of a point on the image's edge.
TEST(LandmarkManager, AnUnmappablePositionIsNotPredicted)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    world.AddLeaf(world.root, "b");
    world.AddLeaf(world.root, "c");
    world.Open();
    world.AddRow({{"a", {5, 40}}, {"b", {6, 45}}});
    world.AddRow({{"a", {5, 5000}}, {"b", {6, 47}}});
    world.Update();
    ASSERT_EQ(world.manager->GetRowCount(), 2);
    EXPECT_EQ(world.AnchorOf(0, "c").state, Manager::Predicted);
    EXPECT_EQ(world.AnchorOf(1, "c").state, Manager::None);
    EXPECT_EQ(world.AnchorOf(1, "c").y, Manager::kNoPosition);
}

// In the second pass a predicted anchor of a reference MS-Run is predicted again from its
// parent's reference.
TEST(LandmarkManager, TheSecondPassPredictsFromTheParentsReference)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    NPopulation* node = world.AddNode(world.root);
    world.AddLeaf(node, "b");
    world.AddLeaf(node, "c", 100, 10.0);
    world.Open();
    world.AddRow({{"a", {5, 40}}, {"c", {5, 20}}});
    world.Update();
    // From c (row 20 = 30 s) b would get row 30; from a (40 s) it gets 40.
    EXPECT_EQ(world.AnchorOf(0, "b").state, Manager::Predicted);
    EXPECT_EQ(world.AnchorOf(0, "b").y, 40);
    EXPECT_EQ(world.AnchorOf(0, "c").y, 20);
}

TEST(LandmarkManager, SyncFollowsTheLeaves)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    world.AddLeaf(world.root, "b");
    NPopulationLeaf* c = world.AddLeaf(world.root, "c");
    world.Open();
    world.AddRow({{"a", {1, 10}}, {"b", {1, 12}}, {"c", {1, 14}}});
    world.AddRow({{"a", {2, 50}}, {"c", {2, 52}}});
    world.Update();
    ASSERT_EQ(world.manager->GetRowCount(), 2);

    // Added: every landmark stays and the new MS-Run is predicted.
    world.AddLeaf(world.root, "d");
    world.manager->SyncWithMatchSet();
    EXPECT_TRUE(world.manager->NeedsUpdate());
    ASSERT_TRUE(world.manager->UpdateAll(false));
    EXPECT_EQ(world.manager->GetGelCount(), 4);
    ASSERT_EQ(world.manager->GetRowCount(), 2);
    EXPECT_EQ(world.AnchorOf(0, "d").state, Manager::Predicted);
    EXPECT_EQ(world.AnchorOf(0, "a").y, 10);

    // Removed: the landmark left with one placed anchor goes.
    world.gels["c"]->SetLeaf(nullptr);
    (void)world.root->RemoveChild(c, true, true);
    world.manager->SyncWithMatchSet();
    ASSERT_TRUE(world.manager->UpdateAll(false));
    EXPECT_EQ(world.manager->GetGelCount(), 3);
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    EXPECT_EQ(world.AnchorOf(0, "b").y, 12);
    EXPECT_EQ(world.AnchorOf(0, "b").state, Manager::Placed);
}

TEST(LandmarkManager, RemovingAFusionDropsItsColumn)
{
    LandmarkWorld world;
    NPopulationLeaf* a = world.AddLeaf(world.root, "a");
    NPopulationLeaf* b = world.AddLeaf(world.root, "b");
    Ptr<Gel> fused = OpenRun("fused", 20, 100, 0.0, true);
    auto* fusion = new NPopulationLeaf(fused->GetId(), fused->GetId(), nullptr);
    NPopulation::SetFusionSimple(world.root, fusion, {a, b});
    world.Open();
    EXPECT_EQ(world.manager->GetGelCount(), 3);
    world.AddRow({{"a", {1, 10}}, {"b", {1, 12}}});
    world.Update();

    NPopulation::RemoveFusion(world.root);
    EXPECT_EQ(world.manager->GetGelCount(), 2);
    EXPECT_FALSE(world.manager->NeedsUpdate());
    ASSERT_EQ(world.manager->GetRowCount(), 1);
    EXPECT_EQ(world.AnchorOf(0, "b").y, 12);
}

TEST(LandmarkManager, TheLandmarkWarpFollowsThePlacedRows)
{
    LandmarkWorld world;
    world.AddLeaf(world.root, "a");
    world.AddLeaf(world.root, "b");
    world.Open();
    world.AddRow({{"a", {1, 10}}, {"b", {1, 15}}});
    world.AddRow({{"a", {1, 50}}, {"b", {1, 60}}});
    world.Update();
    Warp1D forward;
    Warp1D inverse;
    ASSERT_TRUE(ComputeWarp1DFromLandmarks(world.gels["a"].Get(), world.gels["b"].Get(), &forward,
                                           &inverse, true, nullptr));
    QPoint out;
    for (const auto& [row, expected] : {std::pair{10, 15}, {50, 60}, {30, 38}})
    {
        forward.Map(QPoint(3, row), out);
        EXPECT_EQ(out.y, expected) << row;
    }
    inverse.Map(QPoint(3, 60), out);
    EXPECT_EQ(out.y, 50);

    // The root's data goes first: the manager no longer has a node.
    Manager* manager = world.manager;
    world.root->CreateRootData();
    EXPECT_EQ(manager->GetNode(), nullptr);
    EXPECT_EQ(Manager::FromGel(*world.gels["a"]), nullptr);
}
