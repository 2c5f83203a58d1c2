/*
 * Builds a small match-set tree of synthetic MS-Runs in memory and opens the landmark manager on
 * it, so tests can place anchors by run name instead of column number. Leaves go in first through
 * AddLeaf, which opens each run once and shares it by name; Open then fetches the manager that
 * Column, AddRow, AnchorOf and Update rely on. The destructor takes everything apart in a fixed
 * order.
 */
#pragma once

#include "GelWorld.h"
#include "MSImageReference.h"
#include "match/LandmarkManager.h"
#include "msrun/MSImageAxes.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace landmark_test
{
using Manager = LandmarkManager;

/// An open MS-Run of width x height pixels whose rows are seconds from timeOrigin.
inline Ptr<Gel> OpenRun(const std::string& name, int width, int height, double timeOrigin, bool image)
{
    // The process id keeps test processes running side by side from writing the same image file.
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-landmark-" +
                             std::to_string(getpid()) + "-" + name + ".ims";
    Ptr<Gel> gel;
    if (image)
    {
        msimage_test::Image pixels(std::size_t(height), msimage_test::Row(std::size_t(width), 1));
        // EXPECT, not ASSERT, since a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(msimage_test::WriteImage(path, pixels));
    }
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    if (image)
    {
        EXPECT_TRUE(gel->EnsureImage());
    }
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.01, width));
    axes->SetYAxis(std::make_unique<LinearAxis>(timeOrigin, 1.0, height));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// A match-set tree of open MS-Runs and its landmark manager.
class LandmarkWorld
{
public:
    LandmarkWorld() : root(new NPopulation(nullptr)) { root->CreateRootData(); }
    LandmarkWorld(const LandmarkWorld&) = delete;
    LandmarkWorld& operator=(const LandmarkWorld&) = delete;
    ~LandmarkWorld()
    {
        // The manager goes while its tree still exists. It is null here when a test has already
        // released it.
        Manager::Release(manager);
        // The gels outlive the tree, as the map is destroyed after this body, so they must not
        // keep pointers to deleted leaves.
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
        delete root;
        QDelayedCallbackManager::Get().DeleteAll();
    }

    NPopulation* AddNode(NPopulation* parent)
    {
        auto* node = new NPopulation(nullptr);
        (void)parent->AddChild(node, Tree<NPopulation>::kLast);
        return node;
    }

    // A repeated name adds a second leaf on the same run, and height, timeOrigin and image are
    // then ignored. The run stays linked to its first leaf.
    NPopulationLeaf* AddLeaf(NPopulation* parent, const std::string& name, int height = 100,
                             double timeOrigin = 0.0, bool image = true)
    {
        Ptr<Gel>& gel = gels[name];
        if (gel.Get() == nullptr)
            gel = OpenRun(name, 20, height, timeOrigin, image);
        auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
        leaf->SetName(NStr(name.c_str()));
        if (gel->GetLeaf() == nullptr)
            gel->SetLeaf(leaf);
        (void)parent->AddChild(leaf, Tree<NPopulation>::kLast);
        return leaf;
    }

    Manager& Open()
    {
        manager = Manager::Get(root);
        return *manager;
    }

    // Needs Open first; a name never passed to AddLeaf throws. A run with several leaves gives its
    // first column.
    int Column(const std::string& name) const { return manager->FindGel(*gels.at(name)); }

    /// A row with the anchors placed at (x, y) per MS-Run name.
    Manager::Row* AddRow(const std::map<std::string, std::pair<int, int>>& placed)
    {
        auto row = std::make_unique<Manager::Row>(*manager, manager->GetGelCount());
        for (const auto& [name, at] : placed)
        {
            Manager::LandmarkAnchor& anchor = row->anchors[std::size_t(Column(name))];
            anchor.x = at.first;
            anchor.y = at.second;
            anchor.state = Manager::Placed;
        }
        // Taken before the move empties row; the manager owns the row from then on.
        Manager::Row* added = row.get();
        manager->AppendRow(std::move(row));
        return added;
    }

    const Manager::LandmarkAnchor& AnchorOf(int row, const std::string& name) const
    {
        return manager->GetRow(row)->anchors[std::size_t(Column(name))];
    }

    /// Runs the scheduled update as the idle work does.
    void Update()
    {
        // The update drops landmarks left with one anchor, so row numbers and pointers from AddRow
        // may not hold afterwards.
        manager->SetModified();
        ASSERT_TRUE(manager->UpdateAll(false));
    }

    NPopulation* root;
    Manager* manager = nullptr;
    std::map<std::string, Ptr<Gel>> gels;
};

} // namespace landmark_test
