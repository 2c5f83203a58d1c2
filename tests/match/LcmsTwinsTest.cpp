/*
 * Checks the landmark warp, the matcher and the peptide refinement on two synthetic runs made from
 * one feature list, so the right partner of a peak is known. The suite setup renders both sides,
 * detects their peaks and keeps the open runs in static pointers, so a change that a test makes to
 * a run's peaks reaches the tests after it. Each test wraps the runs in its own match set,
 * rebuilds the gel list of that set's landmark manager, places the landmarks and finally releases
 * the manager. The results are then held against the known drift, the true peaks or a second pass.
 */
#include "LcmsTwins.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/MatchingMS.h"
#include "match/PeptideRefinement.h"
#include "match/Warp1D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace lcms_twins;

namespace
{
// The process number in the name keeps test programs running at the same time from writing each
// other's file.
std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-twins-" + std::to_string(getpid()) +
           "-" + name + ".ims";
}

/// The two runs, written, opened and detected once for all tests.
class LcmsTwinsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        features = new std::vector<Feature>(MakeFeatures(7411));
        truth = new std::vector<TruePeak>(TruePeaks(*features));
        for (int side = 0; side < 2; ++side)
        {
            const std::string path = TempPath(side == 0 ? "first" : "second");
            // Both sides draw the same features; the flag is true for the second run only, and the
            // last argument is 100 or 101, so the two images differ.
            runs[side] = new Ptr<Gel>(OpenRun(path, Render(*features, side == 1, 100 + side)));
            Detect(**runs[side]);
            // The run stays open in runs after its file is gone, so a test cannot open it again
            // from this path.
            std::filesystem::remove(path);
        }
    }
    static void TearDownTestSuite()
    {
        // The loop variable is a reference to the pointer, so the null lands in the static array
        // and not in a copy.
        for (Ptr<Gel>*& run : runs)
        {
            delete run;
            run = nullptr;
        }
        delete truth;
        delete features;
    }

    Gel& Run(int side) { return **runs[side]; }

    void PlaceLandmarks(LandmarkManager& manager)
    {
        // The namespace must be spelled out: the plain name would find this member, which takes
        // one argument and hides the free function.
        lcms_twins::PlaceLandmarks(manager, *truth, {&Run(0), &Run(1)});
    }

    // Static because GoogleTest makes a new fixture object for each test, while rendering and
    // detection should happen once.
    static std::vector<Feature>* features;
    static std::vector<TruePeak>* truth;
    static Ptr<Gel>* runs[2];
};

std::vector<Feature>* LcmsTwinsTest::features = nullptr;
std::vector<TruePeak>* LcmsTwinsTest::truth = nullptr;
Ptr<Gel>* LcmsTwinsTest::runs[2] = {};
} // namespace

// The warp of 12 landmarks follows the drift within one scan over the run.
TEST_F(LcmsTwinsTest, TheLandmarkWarpFollowsTheDrift)
{
    TwinsMatchSet set(Run(0), Run(1));
    LandmarkManager* manager = LandmarkManager::Get(set.root);
    // The manager must list both runs before the landmarks are placed, since a landmark has an
    // anchor per run.
    manager->RebuildGelList();
    ASSERT_EQ(manager->GetGelCount(), 2);
    PlaceLandmarks(*manager);
    ASSERT_EQ(manager->GetRowCount(), kLandmarks);

    std::unique_ptr<Warp1D> forward(CreateWarp1D());
    std::unique_ptr<Warp1D> inverse(CreateWarp1D());
    // Starts at a value the check below rejects, so a call that never writes the count fails too.
    int foldovers = -1;
    ASSERT_TRUE(ComputeWarp1DFromLandmarks(&Run(0), &Run(1), forward.get(), inverse.get(), true,
                                           &foldovers));
    EXPECT_EQ(foldovers, 0);
    // Every landmark row still has its two placed anchors after the update.
    EXPECT_EQ(manager->GetRowCount(), kLandmarks);
    const NVector<float>& rows = forward->GetYTable();
    ASSERT_EQ(rows.GetCount(), kScans);

    const std::string folder = std::string(SPX_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(folder);
    std::ofstream out(folder + "/warp-check.tsv", std::ios::trunc);
    out << "row\ttime\ttruth\twarped\n";
    int outside = 0;
    for (int r = 0; r < kScans; ++r)
    {
        // Row r is a scan of the first run: its time is drifted and turned into the nearest scan
        // of the second run, which the warp should give.
        const int expected = NearestScan(Drift(ScanTime(r)));
        const float warped = rows[r];
        // Written as a negated comparison so that a NaN counts as outside. With 200 expected,
        // 201.0 passes and 201.5 is counted.
        if (!(std::abs(warped - float(expected)) <= 1.0f))
        {
            ++outside;
            out << r << '\t' << ScanTime(r) << '\t' << expected << '\t' << warped << '\n';
        }
    }
    EXPECT_TRUE(out.flush());
    // A twentieth of the scans may miss, rounded down: 210 scans would allow 10. The table lists
    // just the rows that missed.
    EXPECT_LE(outside, kScans * 5 / 100) << "see " << folder << "/warp-check.tsv";
    LandmarkManager::Release(manager);
}

// The matcher, through the landmark warp, pairs the twins' isotopes and few others.
TEST_F(LcmsTwinsTest, TheMatcherPairsTheTwins)
{
    TwinsMatchSet set(Run(0), Run(1));
    LandmarkManager* manager = LandmarkManager::Get(set.root);
    manager->RebuildGelList();
    PlaceLandmarks(*manager);
    BuildPairTables(set.root);
    {
        // The inner block ends the table and the matcher before the landmark manager is released
        // and the match set goes.
        BasePairTable flat(set.root);
        MatchingMS matcher(NStr("Match MS-Runs"), &flat, true);
        // The same 0.1 and 12.0 go to FindCandidates in the refinement test; keep the two in step.
        matcher.tolerances = {0.1, 12.0, false};
        int created = 0;
        ASSERT_TRUE(matcher.Match(set.leaves[0], set.leaves[1], created));
        (void)flat.UpdateAllMatches(false);

        std::vector<std::pair<BaseSpot*, BaseSpot*>> pairs;
        for (int m = 0; m < flat.GetPairCount(); ++m)
        {
            std::vector<BaseSpot*> peaks;
            flat.GetPairPeaks(m, peaks);
            ASSERT_EQ(peaks.size(), 2u);
            pairs.emplace_back(peaks[0], peaks[1]);
        }
        const Quality quality = JudgePairs(*truth, {&Run(0), &Run(1)}, pairs);
        // The detection finds most features in both runs, or the check says little.
        EXPECT_GE(quality.inBoth, int(truth->size()) * 8 / 10);
        const int paired = quality.paired;
        const int twins = quality.twins;
        const int wrong = quality.wrong;
        const int inBoth = quality.inBoth;
        EXPECT_EQ(int(pairs.size()), created);
        // Both shares are compared by cross-multiplying, which avoids division and rounding: 200
        // isotopes in both runs need 190 twins, and 300 pairs allow 6 wrong ones.
        EXPECT_GE(twins * 100, inBoth * 95) << twins << " of " << inBoth;
        EXPECT_LE(wrong * 100, paired * 2) << wrong << " of " << paired;
        std::printf("%d isotopes in both runs, %d pairs, %d twins, %d wrong\n", inBoth, paired,
                    twins, wrong);
    }
    LandmarkManager::Release(manager);
}

// The refinement gives the same pairs, groups and peaks whether its first peptide views come
// from the group fields that BuildElements recorded or from the peaks.
TEST_F(LcmsTwinsTest, TheRecordedGroupsRefineAsThePeaksDo)
{
    TwinsMatchSet set(Run(0), Run(1));
    LandmarkManager* manager = LandmarkManager::Get(set.root);
    manager->RebuildGelList();
    PlaceLandmarks(*manager);
    std::vector<int> referenceRows;
    std::vector<int> runRows;
    // Read once, outside the loop, so both passes start from the same anchors.
    MatchingMS::GetLandmarkAnchors(Run(0), Run(1), referenceRows, runRows);
    // Peaks by place and kind (made peaks get new identifiers each time).
    const auto name = [](const BaseSpot* peak)
    {
        std::ostringstream out;
        out << peak->GetKind() << '@' << peak->GetX() << ',' << peak->GetY();
        // A charge peak also lists its members, so two charges at one place with different
        // isotopes get different names.
        if (peak->GetKind() == BaseSpot::kCharge)
            for (const BaseSpot* member : peak->GetChildren())
                out << ' ' << member->GetX() << ',' << member->GetY();
        return out.str();
    };
    std::string outcome[2];
    for (const bool recorded : {true, false})
    {
        MatchingState state;
        ASSERT_TRUE(state.BuildElements(Run(0), Run(1), referenceRows, runRows));
        // Checked before it is overwritten: if the fields were not recorded, both passes would
        // read the peaks and the comparison would prove nothing.
        ASSERT_TRUE(state.groupsRecorded);
        state.groupsRecorded = recorded;
        state.FindCandidates(0.1, 12.0);
        state.AssignGreedy();
        MatchingMS matcher(NStr("Match MS-Runs"), nullptr, true);
        matcher.RefinePeptideMatching(state, Run(0), Run(1));
        std::vector<BaseSpot*> a;
        std::vector<BaseSpot*> b;
        state.ExtractPairs(a, b);
        std::ostringstream out;
        for (std::size_t i = 0; i < a.size(); ++i)
            out << name(a[i]) << " = " << name(b[i]) << '\n';
        // All peaks of both runs are listed with their statuses, so a difference outside the
        // extracted pairs shows up as well.
        for (int side = 0; side < 2; ++side)
        {
            Run(side).GetSpotsManager()->Reindex();
            for (const BaseSpot* peak : Run(side).GetSpotsManager()->GetSpots())
                out << side << ' ' << name(peak) << ' ' << int(peak->GetFirstStatus())
                    << int(peak->GetSecondStatus()) << '\n';
        }
        outcome[recorded ? 0 : 1] = out.str();
        // Two empty outcomes would be equal, so a minimum of pairs is required.
        EXPECT_GT(a.size(), 500u);
        // Takes back what the refinement did to the shared runs; otherwise the second pass would
        // start from the first one's result.
        for (int side = 0; side < 2; ++side)
            (void)ResetPeptideModifications(nullptr, Run(side), nullptr);
    }
    // Compared inside EXPECT_TRUE so that a failure doesn't print both long texts.
    EXPECT_TRUE(outcome[0] == outcome[1]);
    LandmarkManager::Release(manager);
}
