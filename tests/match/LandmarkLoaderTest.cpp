#include "match/LandmarkManager.h"

#include "GelWorld.h"
#include "MatchSetTestTree.h"
#include "match/PopulationPairTable.h"
#include "project/PopulationLoader.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/// A project's match set "M" of two MS-Runs in memory, with the loaders' holders of the
/// landmark manager installed while it lives.
class LandmarkLoader : public ::testing::Test
{
protected:
    LandmarkLoader()
    {
        LandmarkManager::InstallLoaderHolders();
        root = p.AddRoot("M");
        for (const char* name : {"a", "b"})
        {
            Ptr<Gel>& gel = gels.emplace_back(MakeGel(name));
            NPopulationLeaf* leaf =
                NPopulation::AddLeaf(root, gel->GetId(), gel->GetId(), Tree<NPopulation>::kLast);
            leaf->SetName(NStr(name));
            gel->SetLeaf(leaf);
        }
    }
    ~LandmarkLoader() override
    {
        DropPairTables(root);
        for (Ptr<Gel>& gel : gels)
            gel->SetLeaf(nullptr);
        LandmarkModel::InstallHolders(nullptr, nullptr);
        QDelayedCallbackManager::Get().DeleteAll();
    }

    [[nodiscard]] LandmarkManager* Manager() const
    {
        return static_cast<LandmarkManager*>(root->GetRootData()->landmarkManager);
    }

    ProjectInFolder p;
    NPopulation* root = nullptr;
    std::vector<Ptr<Gel>> gels;
};
} // namespace

// Each load of the landmarks holds the root's one manager until it is unloaded.
TEST_F(LandmarkLoader, LoadsOfTheLandmarksHoldTheRootsManager)
{
    auto first = std::make_unique<PopulationLoader>();
    PopulationLoader second;
    ASSERT_TRUE(first->Load(root, PopulationLoader::kLandmarks | PopulationLoader::kMatches));
    LandmarkManager* manager = Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetReferenceCount(), 1);
    EXPECT_EQ(manager->GetGelCount(), 2);
    // The stored landmarks are not read yet: the manager starts empty.
    EXPECT_EQ(manager->GetRowCount(), 0);
    EXPECT_EQ(LandmarkManager::FromGel(*gels[1]), manager);

    ASSERT_TRUE(second.Load(root, PopulationLoader::kLandmarks));
    ASSERT_TRUE(second.Load(root, PopulationLoader::kLandmarks));
    EXPECT_EQ(Manager(), manager);
    EXPECT_EQ(manager->GetReferenceCount(), 3);
    second.Unload(root);
    EXPECT_EQ(manager->GetReferenceCount(), 2);
    // A loader that goes gives back what it holds.
    first.reset();
    EXPECT_EQ(manager->GetReferenceCount(), 1);
    second.Unload(root);
    EXPECT_EQ(Manager(), nullptr);
}

TEST_F(LandmarkLoader, OtherPartsAndNoHoldersTakeNoManager)
{
    PopulationLoader loader;
    ASSERT_TRUE(loader.Load(root, PopulationLoader::kMatches));
    EXPECT_EQ(Manager(), nullptr);
    loader.Unload(root);

    LandmarkModel::InstallHolders(nullptr, nullptr);
    ASSERT_TRUE(loader.Load(root, PopulationLoader::kLandmarks));
    EXPECT_EQ(Manager(), nullptr);
    loader.Unload(root);
    EXPECT_EQ(loader.GetCount(), 0);
}
