/*
 * Checks how the peaks of one MS-Run are paired with those of a reference MS-Run, both on the bare
 * search and through the match tree and the tool around it. The bare path builds elements from two
 * runs, gathers candidates within an m/z and a time tolerance, assigns pairs greedily and reads
 * them back by peak name. The tree path builds the pair tables first, then the flat table over
 * them, and updates that table before counting its pairs. MatcherWorld holds the tree, runs and
 * peak names that many tests share, and tears them down in a fixed order.
 */
#include "match/MatchingMS.h"

#include "GelWorld.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "match/BasePairTable.h"
#include "match/LandmarkManager.h"
#include "match/PopulationPairTable.h"
#include "match/Warp1D.h"
#include "msrun/Charge.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
/// One peak: its name, pixel, intensity and the charge of its group (0: a lone isotope).
struct PeakDef
{
    const char* name;
    int x;
    int y;
    float intensity;
    // Doubles as the key of the group: peaks of one run with the same non-zero charge end up under
    // one Charge.
    int charge = 0;
};

/// An open MS-Run of 200 x 200 pixels: m/z 400 + 0.25 x, y seconds.
Ptr<Gel> OpenRun(const std::string& name)
{
    // Counts up per call and is joined with the process id, so neither two runs of one test nor
    // two test processes at work together write to the same path, even when the names given are
    // equal.
    static int counter = 0;
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-matcher-" +
                             std::to_string(getpid()) + "-" + std::to_string(++counter) + name +
                             ".ims";
    // A flat image will do, since the tests add their peaks by hand with AddPeaks. Its 200 x 200
    // size has to agree with the 200 steps of both axes set below.
    msimage_test::Image pixels(200, msimage_test::Row(200, 1));
    EXPECT_TRUE(msimage_test::WriteImage(path, pixels));
    Ptr<Gel> gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.25, 200));
    axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 200));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// A match set "root" of a reference MS-Run "a" and an MS-Run "b".
class MatcherWorld
{
public:
    // Run "a" goes into the tree before "b", which is what makes it the reference in the tests
    // that go through the tree. Each run gets its peaks before its leaf, and gel and leaf are
    // linked both ways: the leaf by the gel's id, the gel by SetLeaf.
    MatcherWorld(const std::vector<PeakDef>& a, const std::vector<PeakDef>& b)
        : root(new NPopulation(nullptr))
    {
        root->CreateRootData();
        for (const auto& [name, peaks] : {std::pair{"a", &a}, {"b", &b}})
        {
            Ptr<Gel>& gel = gels[name];
            gel = OpenRun(name);
            AddPeaks(*gel, *peaks);
            auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
            leaf->SetName(NStr(name));
            gel->SetLeaf(leaf);
            (void)root->AddChild(leaf, Tree<NPopulation>::kLast);
            leaves[name] = leaf;
        }
    }
    MatcherWorld(const MatcherWorld&) = delete;
    MatcherWorld& operator=(const MatcherWorld&) = delete;
    ~MatcherWorld()
    {
        // The order counts. The flat table was built over the tree, so it goes first, then the
        // pair tables. The gels are members and outlive this body, so each must let go of its leaf
        // before the tree is deleted, or it would keep a dangling pointer. Callbacks still queued
        // are dropped last, so none carries over into the next test.
        flat.reset();
        DropPairTables(root);
        for (auto& [name, gel] : gels)
            gel->SetLeaf(nullptr);
        delete root;
        QDelayedCallbackManager::Get().DeleteAll();
    }

    // Adds every peak as an Isotope, and one Charge for each distinct non-zero charge, created
    // when its first peak turns up. A peak of charge 0 enters the list without a parent.
    void AddPeaks(Gel& gel, const std::vector<PeakDef>& peaks)
    {
        NDynamicArray<BaseSpot*> list;
        std::map<int, Charge*> groups;
        for (const PeakDef& def : peaks)
        {
            Isotope* iso = MakeIsotope(def.x, def.y, 1, def.intensity);
            (void)list.Add(iso);
            if (def.charge == 0)
                continue;
            // A reference into the map: the first lookup of a charge inserts a null pointer, and
            // the assignment below fills that same slot, so the next peak of this charge finds the
            // group.
            Charge*& group = groups[def.charge];
            if (group == nullptr)
            {
                group = new Charge();
                group->SetCharge(def.charge);
                (void)list.Add(group);
            }
            group->AddChild(iso);
        }
        gel.GetSpotsManager()->AddSpots(list, false);
        gel.GetSpotsManager()->Reindex();
        int i = 0;
        for (const PeakDef& def : peaks)
            names[list[i++]] = def.name;
    }

    /// "ref-run" words of the paired elements, in reference order.
    std::vector<std::string> Pairs(const MatchingState& state)
    {
        std::vector<BaseSpot*> reference;
        std::vector<BaseSpot*> run;
        state.ExtractPairs(reference, run);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < reference.size(); ++i)
            out.push_back(names[reference[i]] + "-" + names[run[i]]);
        // The words are ordered by their text, whatever order the pairs came in, so expected lists
        // have to be written alphabetically: "r1-y" before "r2-x".
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs the bare search without landmarks, as both row lists are empty. If BuildElements
    // returns false the two search steps are skipped and the state is read as it stands; a run
    // without isotopes has to give an empty list in the end.
    std::vector<std::string> Match(double dm, double dt)
    {
        MatchingState state;
        if (state.BuildElements(*gels["a"], *gels["b"], {}, {}))
        {
            state.FindCandidates(dm, dt);
            state.AssignGreedy();
        }
        return Pairs(state);
    }

    // A raw pointer that the destructor deletes; this is why copying is ruled out above, as two
    // copies would delete the same tree.
    NPopulation* root;
    std::map<std::string, Ptr<Gel>> gels;
    std::map<std::string, NPopulationLeaf*> leaves;
    std::map<const BaseSpot*, std::string> names;
    // Stays null until a test fills it, after calling BuildPairTables on the root. Tests on the
    // bare search never need it.
    std::unique_ptr<BasePairTable> flat;
};
} // namespace

// dm 3.0 is 12 columns, dt 30 rows.
TEST(MatchingMS, CandidatesAndGreedyPairs)
{
    struct Case
    {
        const char* name;
        std::vector<PeakDef> reference;
        std::vector<PeakDef> run;
        std::vector<std::string> pairs;
    };
    // At 0.25 m/z per column, 112 - 100 = 12 columns is exactly 3.0 and still pairs, while 113
    // gives 3.25 and 87 gives -3.25, both outside. In TakeOver r2 can reach only x, since y is 16
    // columns or 4.0 away, whereas r1 can reach both and so has somewhere to go when it loses x.
    // In NoTakeOver y is 13 columns or 3.25 from r2, so r2 has nothing to fall back on.
    const Case cases[] = {
        {"OneCandidateFarInIntensity", {{"r", 50, 50, 1000.0f}}, {{"x", 52, 55, 1.0f}}, {"r-x"}},
        {"BoundsAreInclusive", {{"r", 100, 100, 10.0f}}, {{"x", 112, 130, 10.0f}}, {"r-x"}},
        {"BeyondTheMassBound", {{"r", 100, 100, 10.0f}}, {{"x", 113, 100, 10.0f}}, {}},
        {"BeyondTheTimeBound", {{"r", 100, 100, 10.0f}}, {{"x", 100, 131, 10.0f}}, {}},
        {"BelowTheMassBound", {{"r", 100, 100, 10.0f}}, {{"x", 87, 100, 10.0f}}, {}},
        {"Charges2And3", {{"r", 100, 100, 10.0f, 2}}, {{"x", 100, 100, 10.0f, 3}}, {}},
        {"Charges2And2", {{"r", 100, 100, 10.0f, 2}}, {{"x", 100, 100, 10.0f, 2}}, {"r-x"}},
        {"GroupedAndLone", {{"r", 100, 100, 10.0f, 2}}, {{"x", 100, 100, 10.0f}}, {"r-x"}},
        {"RunWithoutIsotopes", {{"r", 100, 100, 10.0f}}, {}, {}},
        // r1 takes x first; r2 is closer to x and takes it over; r1 then takes y.
        {"TakeOver",
         {{"r1", 100, 100, 100.0f}, {"r2", 120, 100, 50.0f}},
         {{"x", 108, 100, 50.0f}, {"y", 104, 125, 60.0f}},
         {"r1-y", "r2-x"}},
        // r2 is worse: r1 keeps x and r2 stays alone.
        {"NoTakeOver",
         {{"r1", 100, 100, 100.0f}, {"r2", 117, 110, 10.0f}},
         {{"x", 108, 100, 50.0f}, {"y", 104, 125, 60.0f}},
         {"r1-x"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MatcherWorld world(c.reference, c.run);
        EXPECT_EQ(world.Match(3.0, 30.0), c.pairs);
    }
}

TEST(MatchingMS, AnElementDeletedOnAnotherThreadLeavesThatThreadsBlocksApart)
{
    constexpr std::size_t kSize = sizeof(MatchingElt);
    // Raw storage only: operator new and delete are called directly, so no MatchingElt is
    // constructed or destroyed and just the handling of blocks is tested. This block comes from
    // the main thread and is given back on the other one.
    void* made = MatchingElt::operator new(kSize);
    void* again = nullptr;
    void* kept = nullptr;
    std::thread([&]
                {
                    MatchingElt::operator delete(made, kSize);
                    // Three blocks are taken and the outer two given back, so that the next
                    // request comes while this thread has freed blocks at hand and kept lies
                    // between them in order of allocation.
                    void* first = MatchingElt::operator new(kSize);
                    kept = MatchingElt::operator new(kSize);
                    void* third = MatchingElt::operator new(kSize);
                    MatchingElt::operator delete(third, kSize);
                    MatchingElt::operator delete(first, kSize);
                    // kept is still in use: no block handed out now may be it.
                    again = MatchingElt::operator new(kSize);
                    MatchingElt::operator delete(again, kSize);
                    MatchingElt::operator delete(kept, kSize);
                })
        .join();
    // Reading both pointers here is free of races because join has already waited for the thread.
    // Only the addresses are compared, as the blocks themselves have been given back.
    EXPECT_NE(again, kept);
    // The main thread's block was deleted over there, yet that thread must not hand it out as one
    // of its own.
    EXPECT_NE(again, made);
}

TEST(MatchingMS, ScoresOfZeroSumsCountZero)
{
    Ptr<Gel> gel = OpenRun("score");
    // Declared before the two elements that point to it, so it is destroyed after them.
    std::unique_ptr<Isotope> a(MakeIsotope(10, 10, 1, 10.0f));
    MatchingElt e(a.get(), *gel, *gel, nullptr);
    MatchingElt c(a.get(), *gel, *gel, nullptr);
    // Column 10 on the run's axis: 400 + 10 x 0.25 = 402.5.
    EXPECT_EQ(e.mz, 402.5);
    EXPECT_EQ(e.intensity, 10.0f);
    c.intensity = 20.0f;
    c.mz = e.mz + 1.0;
    // The intensities differ by 10 out of a sum of 20, giving 0.5, and the m/z by 1.0 out of 4.0,
    // giving 0.25. The third sum is 0 and adds nothing. With all three sums at 0 the score has to
    // be 0 and not the result of a division by zero.
    EXPECT_DOUBLE_EQ(CandidateScore(e, c, 20.0, 4.0, 0.0), (0.5 + 0.25) / 9.0);
    EXPECT_DOUBLE_EQ(CandidateScore(e, c, 0.0, 0.0, 0.0), 0.0);
}

// Through the tree: pairs written into the partner's parent, the tolerances kept by the run.
TEST(MatchingMS, MatchWritesThePairsAndKeepsTheTolerances)
{
    // b0 lies 1 column and 2 rows from a0, and b1 lies 1 column and 2 rows from a1: 0.25 m/z and 2
    // s, well within 1.0 and 12. a2 and b2 are 140 columns or 35 m/z apart, so both stay alone and
    // two pairs are expected.
    MatcherWorld world({{"a0", 50, 50, 10.0f}, {"a1", 80, 90, 20.0f}, {"a2", 150, 150, 5.0f}},
                       {{"b0", 51, 52, 11.0f}, {"b1", 81, 88, 19.0f}, {"b2", 10, 10, 5.0f}});
    // Has to come before the flat table, which is constructed over the same root, and the matcher
    // in turn takes a pointer to that flat table.
    BuildPairTables(world.root);
    world.flat = std::make_unique<BasePairTable>(world.root);
    MatchingMS matcher(NStr("Match MS-Runs"), world.flat.get(), true);
    matcher.tolerances = {1.0, 12.0, false};
    // Starts at a value no match can report, so a call that leaves it untouched would show.
    int created = -1;
    EXPECT_TRUE(matcher.Match(world.leaves["a"], world.leaves["b"], created));
    EXPECT_EQ(created, 2);
    (void)world.flat->UpdateAllMatches(false);
    // The count is read only after UpdateAllMatches, which brings the flat table up to date with
    // the pairs Match wrote into the tree.
    EXPECT_EQ(world.flat->GetPairCount(), 2);
    std::vector<std::string> flat;
    for (int m = 0; m < world.flat->GetPairCount(); ++m)
    {
        std::vector<BaseSpot*> peaks;
        world.flat->GetPairPeaks(m, peaks);
        std::string text;
        for (const BaseSpot* peak : peaks)
            text += world.names[peak];
        // Sorts the letters within one match so that the order of its peaks does not matter: "a0"
        // and "b0" join to "a0b0" and become "00ab". A wrong pair such as a0 with b1 would read
        // "01ab".
        std::sort(text.begin(), text.end());
        flat.push_back(text);
    }
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{"00ab", "11ab"}));
    // Looked up on the matched run b, not on the reference, as this is where the tolerances of a
    // match are kept.
    const MSMatchingParameters* kept = world.gels["b"]->GetMatchingParameters();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsDefined());
    EXPECT_EQ(kept->tolerances.massTolerance, 1.0);
    EXPECT_EQ(kept->tolerances.timeTolerance, 12.0);

    // No pair: nothing written, the kept tolerances stay.
    matcher.tolerances = {0.0, 0.0, false};
    // With both tolerances at 0 even the nearest peaks, 0.25 m/z apart, fall outside. Finding no
    // pair still counts as success, and created is set back from 2 to 0.
    EXPECT_TRUE(matcher.Match(world.leaves["a"], world.leaves["b"], created));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(world.gels["b"]->GetMatchingParameters()->tolerances.massTolerance, 1.0);
}

// Landmarks shift the run's rows onto the reference's before the search.
TEST(MatchingMS, LandmarksCarryTheRunOntoTheReference)
{
    MatcherWorld world({{"a0", 50, 40, 10.0f}, {"a1", 60, 120, 10.0f}},
                       {{"b0", 50, 60, 10.0f}, {"b1", 60, 140, 10.0f}});
    LandmarkManager* manager = LandmarkManager::Get(world.root);
    for (int y : {20, 160})
    {
        // One row per landmark: anchor 0 is its place in the reference, anchor 1 the same landmark
        // in the run, 20 rows further down. The two rows, at 20 and 160, enclose both reference
        // peaks, at 40 and 120.
        auto row = std::make_unique<LandmarkManager::Row>(*manager, 2);
        row->anchors[0] = LandmarkManager::LandmarkAnchor(row.get());
        row->anchors[0].x = 10;
        row->anchors[0].y = y;
        row->anchors[0].state = LandmarkManager::Placed;
        row->anchors[1].x = 10;
        row->anchors[1].y = y + 20;
        row->anchors[1].state = LandmarkManager::Placed;
        // Moving the unique_ptr hands over ownership but leaves the Row at its address, so the
        // pointer given to anchor 0 above stays valid.
        manager->AppendRow(std::move(row));
    }
    std::vector<int> referenceRows;
    std::vector<int> runRows;
    MatchingMS::GetLandmarkAnchors(*world.gels["a"], *world.gels["b"], referenceRows, runRows);
    // The landmarks were appended as 20 and then 160, yet come back as 160 and then 20. Both lists
    // share one order, so entry i of one belongs to entry i of the other.
    EXPECT_EQ(referenceRows, (std::vector<int>{160, 20}));
    EXPECT_EQ(runRows, (std::vector<int>{180, 40}));
    MatchingState state;
    ASSERT_TRUE(state.BuildElements(*world.gels["a"], *world.gels["b"], referenceRows, runRows));
    // Row 60 of the run is carried to row 40 and row 140 to row 120, which puts b0 and b1 right on
    // a0 and a1, so 2 s is ample. Unshifted, the 20 s gap is ten times that.
    state.FindCandidates(0.5, 2.0);
    state.AssignGreedy();
    EXPECT_EQ(world.Pairs(state), (std::vector<std::string>{"a0-b0", "a1-b1"}));
    // Without them the rows are 20 s apart.
    EXPECT_EQ(world.Match(0.5, 2.0), std::vector<std::string>{});
    LandmarkManager::Release(manager);
}

/// A table with its margins, its count and where its elements start.
std::vector<float> Dump(const NVector<float>& table)
{
    // The storage begins with the left margin, so the elements proper start GetLeft() floats in,
    // and the right margin follows them. Comparing the margins too catches tables that differ only
    // outside their counted range.
    const int total = table.GetLeft() + table.GetCount() + table.GetRight();
    std::vector<float> out(table.GetStorage(), table.GetStorage() + total);
    // Added so that two tables with the same floats but a different split between margin and
    // elements do not compare equal.
    out.push_back(float(table.GetCount()));
    out.push_back(float(table.GetLeft()));
    return out;
}

// Matchings one after another on this thread: each warp is the one computed afresh from that
// matching's rows and axes, whatever the matchings before it used.
TEST(MatchingMS, EachMatchingWarpsByItsOwnRowsAndAxes)
{
    MatcherWorld world({{"a0", 50, 40, 10.0f}}, {{"b0", 50, 60, 10.0f}});
    Gel& a = *world.gels["a"];
    Gel& b = *world.gels["b"];
    const auto setXAxis = [](Gel& gel, double step)
    {
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<LinearAxis>(400.0, step, 200));
        axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 1.0, 200));
        gel.SetAxes(std::move(axes));
    };
    struct Step
    {
        const char* what;
        bool swap;
        double runStep;
        std::vector<int> referenceRows;
        std::vector<int> runRows;
    };
    // The order of the steps is the point of the test. Neighbouring steps mostly change a single
    // input, a row, the length of a list, the axis or the roles of the runs, and some go back to
    // an earlier set. A warp wrongly carried over from a previous step would then differ from the
    // fresh one.
    const std::vector<Step> steps = {
        {"two anchors", false, 0.25, {160, 20}, {180, 40}},
        {"the same again", false, 0.25, {160, 20}, {180, 40}},
        {"one run row moved", false, 0.25, {160, 20}, {170, 40}},
        {"a third anchor", false, 0.25, {160, 20, 100}, {170, 40, 110}},
        {"a longer run list", false, 0.25, {160, 20}, {170, 40, 110}},
        {"no anchors", false, 0.25, {}, {}},
        {"two anchors again", false, 0.25, {160, 20}, {180, 40}},
        {"another m/z step", false, 0.5, {160, 20}, {180, 40}},
        {"the runs swapped", true, 0.5, {180, 40}, {160, 20}},
        {"the first step again", false, 0.25, {160, 20}, {180, 40}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Set again on every step, as an axis left from the step before would otherwise still
        // hold. Only b's axis changes, also when the runs are swapped and b serves as the
        // reference.
        setXAxis(b, step.runStep);
        Gel& reference = step.swap ? b : a;
        Gel& run = step.swap ? a : b;
        // New for each step, so whatever passes from one matching to the next does not travel in
        // this object.
        MatchingState state;
        (void)state.BuildElements(reference, run, step.referenceRows, step.runRows);
        AnchorList anchors;
        // Rows are paired up to the shorter list. For {160, 20} against {170, 40, 110} that gives
        // two anchors, 160 with 170 and 20 with 40, and the run row 110 is left out.
        for (std::size_t i = 0; i < std::min(step.referenceRows.size(), step.runRows.size()); ++i)
            anchors.Add(step.referenceRows[i], step.runRows[i]);
        std::unique_ptr<Warp1D> forward(CreateWarp1D());
        std::unique_ptr<Warp1D> inverse(CreateWarp1D());
        int foldovers = 0;
        // Has to succeed with an empty anchor list as well, since the step without anchors still
        // compares complete warps.
        ASSERT_TRUE(ComputeWarp1DFromAnchors(&reference, &run, anchors, forward.get(),
                                             inverse.get(), &foldovers));
        for (const auto& [got, expected] :
             {std::pair{state.forward.get(), forward.get()}, {state.inverse.get(), inverse.get()}})
        {
            // The floats are compared exactly, without a tolerance: a warp that is only close
            // counts as a failure.
            EXPECT_EQ(Dump(got->GetXTable()), Dump(expected->GetXTable()));
            EXPECT_EQ(Dump(got->GetYTable()), Dump(expected->GetYTable()));
            EXPECT_EQ(got->IsXInAxisUnits(), expected->IsXInAxisUnits());
            EXPECT_EQ(got->IsYInAxisUnits(), expected->IsYInAxisUnits());
        }
    }
}

TEST(MatchingTool, OfferedTolerances)
{
    Ptr<Gel> reference = MakeGel("offered-reference");
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, 0.01, 6000));
    // 1000 rows have 999 gaps between them, so a step of 3600 / 999 puts the last row at 3600 s.
    axes->SetYAxis(std::make_unique<LinearAxis>(0.0, 3600.0 / 999.0, 1000));
    reference->SetAxes(std::move(axes));
    Ptr<Gel> first = MakeGel("offered-first");
    Ptr<Gel> last = MakeGel("offered-last");
    Ptr<Gel> bare = MakeGel("offered-bare");
    bare->SetAxes(std::make_unique<MSImageAxes>());
    first->SetMatchingParameters(*MSMatchingParameters::Create({0.3, 5.0, true}));

    // No stored set: twice the m/z step, 60 x 3600 / 1000 / 10 s.
    MatchTolerances offered = OfferedMatchingTolerances(*reference, {});
    EXPECT_DOUBLE_EQ(offered.massTolerance, 2.0 * reference->GetMzStepPerPixel());
    EXPECT_DOUBLE_EQ(offered.timeTolerance, 21.6);
    EXPECT_FALSE(offered.resetPeptideModifications);
    // Without rows the time tolerance is 0.
    EXPECT_EQ(OfferedMatchingTolerances(*bare, {}).timeTolerance, 0.0);
    // The last chosen MS-Run with a set.
    offered = OfferedMatchingTolerances(*reference, {first.Get(), last.Get()});
    // The last run carries no set, so the search goes back to the one before it, whose values are
    // 0.3 and 5.0.
    EXPECT_EQ(offered.massTolerance, 0.3);
    EXPECT_EQ(offered.timeTolerance, 5.0);
    // The set was stored with this flag on, but the offer comes back with it off: only the two
    // tolerances are taken over.
    EXPECT_FALSE(offered.resetPeptideModifications);
    // The reference's own set first.
    reference->SetMatchingParameters(*MSMatchingParameters::Create({0.1, 12.0, false}));
    offered = OfferedMatchingTolerances(*reference, {first.Get()});
    // Both the reference, with 0.1 and 12, and the chosen run, with 0.3 and 5, now have a set, and
    // the reference wins.
    EXPECT_EQ(offered.massTolerance, 0.1);
    EXPECT_EQ(offered.timeTolerance, 12.0);
}

namespace
{
/// A run over the match set of a world whose MS-Run b is chosen.
struct RunFixture
{
    // The tables come first because the matcher is given a pointer to the flat one. Only b is
    // chosen, as a is the reference the others are matched against. Tests that need another choice
    // replace the runs afterwards.
    RunFixture(const std::vector<PeakDef>& a, const std::vector<PeakDef>& b) : world(a, b)
    {
        BuildPairTables(world.root);
        world.flat = std::make_unique<BasePairTable>(world.root);
        matcher = std::make_unique<MatchingMS>(NStr("Match MS-Runs"), world.flat.get(), false);
        matcher->tolerances = {1.0, 12.0, false};
        matcher->runs = {world.gels["b"].Get()};
        matcher->nodes = {world.root};
    }

    // Declared before the matcher, so it is destroyed after it: the matcher points to the flat
    // table that the world's destructor drops.
    MatcherWorld world;
    std::unique_ptr<MatchingMS> matcher;
};

// Given to both runs, these peaks coincide exactly. The two are 30 columns or 7.5 m/z and 40 s
// apart, far beyond 1.0 and 12, so neither can pair with the other's twin and a match always
// yields two pairs.
const std::vector<PeakDef> kTwins = {{"0", 50, 50, 10.0f}, {"1", 80, 90, 20.0f}};
} // namespace

TEST(MatchingTool, MatchNodeCountsAndTells)
{
    // Shared by all four blocks, so messages add up: the first two must leave it empty, the third
    // adds the first message and the fourth the second, which is why that one is read at index 1.
    MessageRecorder boxes;
    {
        SCOPED_TRACE("Matched");
        RunFixture run(kTwins, kTwins);
        EXPECT_TRUE(run.matcher->MatchNode(run.world.root));
        EXPECT_EQ(run.matcher->matchesCreated, 2);
        EXPECT_EQ(run.matcher->runsMatched, 1);
        EXPECT_EQ(run.matcher->nodesDone, 1);
        EXPECT_EQ(run.matcher->matchedNodes, std::vector<NPopulation*>{run.world.leaves["b"]});
        EXPECT_TRUE(boxes.Messages().empty());
    }
    {
        SCOPED_TRACE("OnlyTheReferenceChosen");
        RunFixture run(kTwins, kTwins);
        run.matcher->runs = {run.world.gels["a"].Get()};
        EXPECT_TRUE(run.matcher->MatchNode(run.world.root));
        EXPECT_EQ(run.matcher->nodesDone, 1);
        EXPECT_EQ(run.matcher->matchesCreated, 0);
        EXPECT_TRUE(boxes.Messages().empty());
    }
    {
        SCOPED_TRACE("NothingChosen");
        RunFixture run(kTwins, kTwins);
        // An empty choice is not a failure: MatchNode returns true and shows a message, but does
        // not count the match set as done. Choosing just the reference, as above, counts it and
        // shows nothing.
        run.matcher->runs.clear();
        EXPECT_TRUE(run.matcher->MatchNode(run.world.root));
        EXPECT_EQ(run.matcher->nodesDone, 0);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text, "Nothing to match");
        EXPECT_EQ(boxes.Messages()[0].detail, "The reference do not need to be matched.");
    }
    {
        SCOPED_TRACE("WithoutPeaks");
        RunFixture run(kTwins, {});
        EXPECT_TRUE(run.matcher->MatchNode(run.world.root));
        // The match set is counted as done even though its only chosen run could not be matched;
        // the error message is what tells the user.
        EXPECT_EQ(run.matcher->nodesDone, 1);
        ASSERT_EQ(boxes.Messages().size(), 2u);
        EXPECT_EQ(boxes.Messages()[1].kind, NMessageKind::Error);
        EXPECT_EQ(boxes.Messages()[1].text, "Some selected MS-Runs cannot be matched");
    }
}

// Matched already: the per-run question; a cancel stops the run, a no skips the MS-Run.
TEST(MatchingTool, ThePerRunQuestionTellsNoFromCancel)
{
    struct Case
    {
        const char* name;
        int answer;
        bool ok;
        int nodesDone;
        int created;
    };
    // No and closing the box both create nothing. They differ in the return value and in whether
    // the match set counts as done: after a no the work goes on, after a close it ends.
    const Case cases[] = {
        {"Yes", NTaskDialogPresenter::kFirstButton, true, 1, 2},
        {"No", NTaskDialogPresenter::kFirstButton + 1, true, 1, 0},
        {"Closed", NTaskDialogPresenter::kClosed, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        RunFixture run(kTwins, kTwins);
        int created = 0;
        // Creates the two pairs the question is about. Called directly, Match asks nothing, so the
        // single message checked below comes from the second matcher.
        ASSERT_TRUE(run.matcher->Match(run.world.leaves["a"], run.world.leaves["b"], created));
        // A second matcher starts with its counters at zero, so its figures describe the rematch
        // alone.
        MatchingMS again(NStr("Match MS-Runs"), run.world.flat.get(), false);
        again.tolerances = run.matcher->tolerances;
        again.runs = run.matcher->runs;
        // Has to be set before MatchNode, which puts up the question and reads the answer within
        // the call.
        boxes.Answer(c.answer);
        EXPECT_EQ(again.MatchNode(run.world.root), c.ok);
        EXPECT_EQ(again.nodesDone, c.nodesDone);
        EXPECT_EQ(again.matchesCreated, c.created);
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const MessageRecorder::Message& box = boxes.Messages()[0];
        EXPECT_EQ(box.title, "Matching ");
        EXPECT_EQ(box.text, "Do you want to clear your matches before rematching?");
        // Only the end of the text is looked for; what stands before the quote mark is left open.
        EXPECT_NE(box.detail.find("' are already matched. The 2 pairs will be cleared."),
                  std::string::npos)
            << box.detail;
        // The first button is the one that clears the pairs, so it must not be the default.
        EXPECT_FALSE(box.defaultIsFirst);
    }
}

TEST(MatchingTool, TheClosingMessage)
{
    MessageRecorder boxes;
    // No table is passed: the closing message is made from the title and the three counters set
    // here, so no matching has to run first.
    MatchingTool tool(NStr("Match MS-Runs"), nullptr, false);
    tool.matchesCreated = 120 + 80;
    tool.runsMatched = 2;
    tool.nodesDone = 1;
    tool.ReportResults();
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Information);
    EXPECT_EQ(boxes.Messages()[0].title, "Match MS-Runs");
    EXPECT_EQ(boxes.Messages()[0].text, "Matching MS-Runs is finished");
    EXPECT_EQ(boxes.Messages()[0].detail,
              "200 matches have been created to 2 MS-Runs in 1 matchSets.");
}

// A match without the reference's peak is emptied once new pairs come in.
TEST(MatchingMS, RowsWithoutTheReferenceAreEmptied)
{
    MatcherWorld world(kTwins, kTwins);
    Ptr<Gel> c = OpenRun("c");
    world.AddPeaks(*c, {{"c0", 50, 50, 10.0f}});
    auto* leaf = new NPopulationLeaf(c->GetId(), c->GetId(), nullptr);
    c->SetLeaf(leaf);
    (void)world.root->AddChild(leaf, Tree<NPopulation>::kLast);
    // Lets the world's destructor detach this gel's leaf too, before the tree that holds the leaf
    // is deleted.
    world.gels["c"] = c;
    // Called only now that c's leaf is in the tree, so that the tables cover all three runs.
    BuildPairTables(world.root);
    world.flat = std::make_unique<BasePairTable>(world.root);
    // Sets up the match to be emptied: the first peak of b with c0 and no peak of the reference a.
    world.flat->PairPeaks(
        {world.gels["b"]->GetSpotsManager()->GetSpots()[0], c->GetSpotsManager()->GetSpots()[0]});
    (void)world.flat->UpdateAllMatches(false);
    ASSERT_EQ(world.flat->GetPairCount(), 1);

    MatchingMS matcher(NStr("Match MS-Runs"), world.flat.get(), true);
    matcher.tolerances = {1.0, 12.0, false};
    int created = 0;
    // c against a: c0 pairs with a0; the row of b0 and c0 had no peak of a.
    EXPECT_TRUE(matcher.Match(world.leaves["a"], leaf, created));
    EXPECT_EQ(created, 1);
    (void)world.flat->UpdateAllMatches(false);
    std::vector<std::string> matches;
    for (int m = 0; m < world.flat->GetPairCount(); ++m)
    {
        std::vector<BaseSpot*> peaks;
        world.flat->GetPairPeaks(m, peaks);
        std::vector<std::string> names;
        for (const BaseSpot* peak : peaks)
            names.push_back(world.names[peak]);
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& n : names)
            text += n + " ";
        matches.push_back(text);
    }
    // One match is left, a's peak "0" with c0. Had b's peak stayed in it the text would be "0 0 c0
    // ", and a leftover match would add a second entry.
    EXPECT_EQ(matches, (std::vector<std::string>{"0 c0 "}));
}

// A run peak whose warped position is undefined takes no part, whatever the tolerances.
TEST(MatchingMS, AnUnmappedPeakFindsNoCandidate)
{
    // y lies beyond the run's grid and its margins: the warp has no row for it.
    MatcherWorld world({{"r", 100, 5, 10.0f}}, {{"x", 100, 2, 1.0f}, {"y", 100, 5000, 10.0f}});
    MatchingState state;
    ASSERT_TRUE(state.BuildElements(*world.gels["a"], *world.gels["b"], {}, {}));
    for (const auto& e : state.runElements)
    {
        EXPECT_EQ(e->HasPosition(), world.names[e->peak] == "x") << world.names[e->peak];
    }
    // With infinite tolerances distance can rule out nothing, so only the missing position keeps y
    // away. y even has the intensity of r, while x is ten times weaker, so y would be a strong
    // rival if it took part.
    const double all = std::numeric_limits<double>::infinity();
    state.FindCandidates(all, all);
    state.AssignGreedy();
    EXPECT_EQ(world.Pairs(state), std::vector<std::string>{"r-x"});
}

// Candidate lists live in one store per search: a second search moves the first one's lists
// into its store, keeping them ahead of the candidates it adds, and a take-over's removal
// keeps the order of the rest.
TEST(MatchingMS, ASecondSearchKeepsTheFirstCandidatesAhead)
{
    MatcherWorld world({{"r", 100, 10, 10.0f}, {"s", 150, 10, 5.0f}},
                       {{"x", 100, 10, 10.0f}, {"y", 101, 12, 4.0f}});
    MatchingState state;
    ASSERT_TRUE(state.BuildElements(*world.gels["a"], *world.gels["b"], {}, {}));
    const auto names = [&world](const MatchingElt& e)
    {
        std::string text;
        for (const MatchingElt* c : e.candidates)
            text += world.names[c->peak];
        return text;
    };
    // Finds an element on either side by peak name, so names must differ between the two runs. It
    // throws on an unknown name because a reference cannot stand for nothing. The result refers to
    // an element that the state holds.
    const auto element = [&](const std::string& name) -> MatchingElt&
    {
        for (auto* side : {&state.referenceElements, &state.runElements})
            for (const auto& e : *side)
                if (world.names[e->peak] == name)
                    return *e;
        throw std::runtime_error(name);
    };
    // x lies right on r, and y is 1 column and 2 rows off: 0.25 m/z and 2 s, within 0.3 and 5. s
    // is over 12 m/z from both and gets no candidates.
    state.FindCandidates(0.3, 5.0);
    EXPECT_EQ(names(element("r")), "xy");
    EXPECT_EQ(names(element("s")), "");
    state.FindCandidates(0.3, 5.0);
    EXPECT_EQ(names(element("r")), "xyxy");
    // Candidates are entered on both sides, so the run's peaks list r as well, once for each
    // search.
    EXPECT_EQ(names(element("x")), "rr");
    EXPECT_EQ(names(element("y")), "rr");
    MatchingElt& r = element("r");
    // Takes the first y out of "xyxy". The rest has to close up in order and give "xxy"; filling
    // the gap with the last entry would give "xyx".
    r.candidates.erase(r.candidates.begin() + 1);
    EXPECT_EQ(names(r), "xxy");
    // r still lists x twice, but a peak is paired once, so a single pair comes out.
    state.AssignGreedy();
    EXPECT_EQ(world.Pairs(state), std::vector<std::string>{"r-x"});
}

TEST(MatchingTool, CommonMatchSetsOfTheChosenMSRuns)
{
    MatcherWorld world(kTwins, kTwins);
    // Opened without a leaf and not added to the tree, so it belongs to no match set.
    Ptr<Gel> loose = OpenRun("loose");
    Gel* a = world.gels["a"].Get();
    Gel* b = world.gels["b"].Get();
    struct Case
    {
        const char* name;
        std::vector<Gel*> runs;
        bool found;
        const char* detail; // the warning's, when none is found
    };
    const Case cases[] = {
        {"Both", {a, b}, true, nullptr},
        // One MS-Run is compared with the one it is matched against.
        {"OneRun", {b}, true, nullptr},
        {"OnlyTheReference", {a}, false, "You have to select more than one MS-Runs."},
        {"OutsideEveryMatchSet",
         {loose.Get(), b},
         false,
         "The selected MS-Runs are not in the same matchSet."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        std::vector<NPopulation*> nodes;
        EXPECT_EQ(ResolveCommonMatchSets(NStr("Match MS-Runs"), nullptr, c.runs, false, nodes, true,
                                         false),
                  c.found);
        if (c.found)
        {
            EXPECT_EQ(nodes, std::vector<NPopulation*>{world.root});
            EXPECT_TRUE(boxes.Messages().empty());
        }
        else
        {
            // On failure the list stays empty, so a caller that goes through it has nothing to
            // work on.
            EXPECT_TRUE(nodes.empty());
            ASSERT_EQ(boxes.Messages().size(), 1u);
            EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Warning);
            EXPECT_EQ(boxes.Messages()[0].text, "Cannot be done");
            EXPECT_EQ(boxes.Messages()[0].detail, c.detail);
        }
    }
    // A new recorder, so the count below covers these two calls alone: the one that finds the root
    // shows nothing, the one that returns null shows a single message.
    MessageRecorder boxes;
    EXPECT_EQ(FindCommonMatchSet(NStr("Add Matches"), {a, b}), world.root);
    EXPECT_EQ(FindCommonMatchSet(NStr("Add Matches"), {a, loose.Get()}), nullptr);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, "Cannnot be done");
}
