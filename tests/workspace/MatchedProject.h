/*
 * Builds a project on disk with matched MS-Runs and reads its matches back as short texts, so that
 * a test can compare them with plain strings. A test adds runs through AddRun and stores each leaf
 * in leaves; Match then records pairs written like "a0 b1" and writes the root's file. MatchesOf
 * loads the root again and returns the pairs in the same notation, sorted. Both hold a
 * PopulationLoader until they return, because Peaks and Flat work on loaded data.
 */
#pragma once

#include "MSRunFixtures.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline constexpr int kParts =
    PopulationLoader::kLandmarks | PopulationLoader::kMatches | PopulationLoader::kReleaseMatches;

/// Project "P" in a temporary folder whose match sets hold saved MS-Runs with five peaks each;
/// the tables of loaded match sets are the matching library's.
class MatchedProject : public ::testing::Test
{
protected:
    MatchedProject()
    {
        // Install returns the maker it replaces; both are kept so that the destructor can put them
        // back for the next test.
        m_previousMaker = LoadedMatches::Install(nullptr);
        m_previousTable = NodePairTable::Install(nullptr);
        MatchSetTables::Install();
    }
    ~MatchedProject() override
    {
        // Members are destroyed after this body, so pending callbacks are dropped while the
        // project in p still exists.
        QDelayedCallbackManager::Get().DeleteAll();
        (void)NodePairTable::Install(m_previousTable);
        (void)LoadedMatches::Install(m_previousMaker);
    }

    NPopulationLeaf* AddRun(NPopulation* root, const std::string& name, std::uint32_t seed)
    {
        NPopulationLeaf* leaf =
            NPopulation::AddMSRun(root, AddImage(p, name, seed), Tree<NPopulation>::kLast, false);
        EXPECT_NE(leaf, nullptr);
        Ptr<Gel> run;
        EXPECT_TRUE(NPopulationLeaf::OpenGel(*leaf, run));
        NDynamicArray<BaseSpot*> spots;
        // The places do not depend on the seed: (3, 3), (8, 6), (13, 9), (18, 12) and (23, 15) in
        // each run.
        for (int k = 0; k < 5; ++k)
            spots.Add(MakeIsotope(3 + 5 * k, 3 + 3 * k, 1, 10.0f + float(k)));
        EXPECT_TRUE(run->AddSpots(nullptr, spots, true, true));
        EXPECT_TRUE(NPopulationLeaf::SaveMSRun(*leaf));
        return leaf;
    }

    static BasePairTable& Flat(NPopulation* root)
    {
        MatchSetTables* tables = MatchSetTables::Of(root->GetRootData()->GetMatchSet());
        tables->UpdateAllMatches();
        return tables->GetTable();
    }

    /// "a0 b1" over the open MS-Runs of the leaves named.
    std::vector<BaseSpot*> Peaks(const std::map<std::string, NPopulationLeaf*>& named,
                                 const std::string& list)
    {
        std::vector<BaseSpot*> out;
        std::istringstream words(list);
        std::string word;
        // "b2" means spot 2 of the leaf named b: one character for the name, the rest for the
        // index. Names must therefore be single letters, and indices run from 0 to 4.
        while (words >> word)
            out.push_back(named.at(word.substr(0, 1))->GetOpenGel()->GetSpotsManager()->GetSpots()
                              [std::stoi(word.substr(1))]);
        return out;
    }

    /// Records the matches in root's file.
    void Match(NPopulation* root, const std::vector<std::string>& matches)
    {
        PopulationLoader loader;
        ASSERT_TRUE(loader.Load(root, kParts));
        for (const std::string& m : matches)
            Flat(root).PairPeaks(Peaks(leaves, m));
        ASSERT_TRUE(root->WriteFile());
    }

    /// root's matches as sorted "a0 b0" texts, named through names (leaf to letter), read from
    /// its file.
    std::vector<std::string> MatchesOf(NPopulation* root,
                                       const std::map<NPopulationLeaf*, std::string>& names)
    {
        PopulationLoader loader;
        EXPECT_TRUE(loader.Load(root, kParts));
        BasePairTable& table = Flat(root);
        std::vector<std::string> out;
        for (int i = 0; i < table.GetPairCount(); ++i)
        {
            std::vector<BaseSpot*> peaks;
            table.GetPairPeaks(i, peaks);
            std::vector<std::string> words;
            for (BaseSpot* peak : peaks)
            {
                const NDynamicArray<BaseSpot*>& all = peak->GetGel()->GetSpotsManager()->GetSpots();
                int at = 0;
                // A peak not found in its run's list would get the list's size as its index.
                while (at < all.GetCount() && all[at] != peak)
                    ++at;
                words.push_back(names.at(peak->GetGel()->GetLeaf()) + std::to_string(at));
            }
            // Sorted within a pair here and over all pairs below, so the table's order does not
            // matter: b0 with a0 gives "a0 b0".
            std::sort(words.begin(), words.end());
            std::string text;
            for (const std::string& w : words)
                text += (text.empty() ? "" : " ") + w;
            out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    ProjectInFolder p;
    // AddRun does not fill this; the caller stores the leaf, and at() in Peaks throws for a name
    // that is missing.
    std::map<std::string, NPopulationLeaf*> leaves;

private:
    LoadedMatches::Maker m_previousMaker;
    NodePairTable::Maker m_previousTable;
};

inline std::map<NPopulationLeaf*, std::string> Names(
    const std::map<std::string, NPopulationLeaf*>& named)
{
    std::map<NPopulationLeaf*, std::string> out;
    for (const auto& [name, leaf] : named)
        out[leaf] = name;
    return out;
}
