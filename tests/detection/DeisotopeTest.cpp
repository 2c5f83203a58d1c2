/*
 * Tests the grouping of isotope peaks into charge groups on MS-Runs built from planned peaks
 * instead of an image. AddLadder plans peaks whose heights follow an isotope model computed
 * outside the program, PeakRun turns the plan into spots, and Run starts one of the two variants
 * on them. Results are compared by the index of each peak in the plan. Later tests call the steps
 * below the variants directly, and the last goes through the common entry, including a cancelled
 * run.
 */
#include "detection/Deisotope.h"

#include "DetectionRuns.h"
#include "detection/SegmentationProgress.h"
#include "msrun/IsotopeModel.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/UserParameterInformation.h"
#include "ui/QClock.h"
#include "ui/ShowProgress.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
constexpr double kOrigin = 300.0;
constexpr double kStep = 0.01;
// The m/z distance between neighbouring isotopes at charge 1; AddLadder divides it by the charge,
// so charge 2 gives about 0.5017.
constexpr double kNeutron = 1.00335;

/// P(0) ... P(count - 1) of the carbon isotope model, computed by python3 with math.comb.
std::vector<double> PythonModel(int z, double mz, int count)
{
    // The Python text stands in single quotes for the shell, so it may use only double quotes
    // itself. For charge 2 at m/z 600, n = int(1200 x 0.045034) = 54, and P(1) / P(0) = 54 x
    // 0.0111 / 0.9889 = 0.606.
    std::ostringstream command;
    command << "/usr/bin/python3 -c 'from math import comb\n"
            << "n=int(" << z << "*" << mz << "*0.04503367003367003)\n"
            << "print(\" \".join(repr(comb(n,k)*0.0111**k*0.9889**(n-k)) for k in range("
            << count << ")))'";
    FILE* pipe = popen(command.str().c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::vector<double> model;
    if (pipe == nullptr)
        return model;
    double p = 0;
    while (std::fscanf(pipe, "%lf", &p) == 1)
        model.push_back(p);
    // A nonzero exit status means that the shell or Python failed; the count check below also
    // catches output that was cut short.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(int(model.size()), count);
    return model;
}

struct PlannedPeak
{
    double mz;
    int row;
    float intensity;
};

int Column(double mz)
{
    // Rounded, not truncated, because the quotient may fall just below the whole number: m/z
    // 600.57 belongs to column 30057.
    return int(std::lround((mz - kOrigin) / kStep));
}

/// An MS-Run without image whose columns are m/z (300 + 0.01 x), holding the given peaks.
class PeakRun
{
public:
    explicit PeakRun(const std::vector<PlannedPeak>& planned)
    {
        static int counter = 0;
        const char* tmp = std::getenv("TMPDIR");
        // The process id and the counter keep the paths of parallel processes and of several runs
        // in one test apart.
        const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-deiso-" +
                                 std::to_string(getpid()) + "-" + std::to_string(++counter) +
                                 ".ims";
        CreateGelForNewFile(msimage_test::PathOf(path), gel);
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<UnitAxis>(kAxisMz, kOrigin, kStep, 200000));
        axes->SetYAxis(std::make_unique<UnitAxis>(kAxisSeconds, 0.0, 1.0, 1000));
        gel->SetAxes(std::move(axes));
        NDynamicArray<BaseSpot*> spots;
        for (const PlannedPeak& one : planned)
        {
            auto* peak = new Isotope();
            peak->SetMeasures(one.intensity, 0, 0, 0);
            const QPoint at(Column(one.mz), one.row);
            // The box reaches one pixel to each side of the peak.
            peak->SetPositionAndBox(at, QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1));
            EXPECT_TRUE(spots.Add(peak));
            // Kept in planned order, so an index into the plan is also an index into peaks.
            peaks.push_back(peak);
        }
        EXPECT_TRUE(gel->AddSpots(nullptr, spots, true, false));
    }
    PeakRun(const PeakRun&) = delete;
    PeakRun& operator=(const PeakRun&) = delete;
    ~PeakRun()
    {
        // Each group is emptied of its members before it is released. The MS-Run is a member of
        // this object and so still exists while this body runs.
        for (int i = 0; i < groups.GetCount(); ++i)
        {
            BaseSpot* group = groups[i];
            while (group->GetChildren().GetCount() > 0)
                group->RemoveChild(group->GetChildren().GetLast());
            group->Release();
        }
    }

    /// Runs a variant (0 the first, 1 the second) over the whole image.
    bool Run(int variant, const DeisotopeValues& values)
    {
        // Corners are inclusive: the last column of 200000 and the last row of 1000.
        const QRect region(0, 0, 199999, 999);
        const bool result = variant == 0 ? DeisotopePeaks(*gel, values, region, groups)
                                         : DeisotopePeaksByIntensity(*gel, values, region, groups);
        // The groups are brought up to date from their members before a test reads their charge or
        // monoisotopic peak.
        for (int i = 0; i < groups.GetCount(); ++i)
            static_cast<Charge*>(groups[i])->UpdateFromIsotopes();
        return result;
    }

    /// The indexes of the planned peaks of a group's members, by column.
    [[nodiscard]] std::vector<int> Members(const BaseSpot& group) const
    {
        std::vector<int> indexes;
        // A member that was never planned would show up as peaks.size(), one past the last valid
        // index.
        for (const BaseSpot* member : group.GetChildren())
            indexes.push_back(int(std::find(peaks.begin(), peaks.end(), member) - peaks.begin()));
        return indexes;
    }

    /// "charge:members" of every group, in group order.
    [[nodiscard]] std::string Describe() const
    {
        // Every member is followed by a comma and every group by a space, so a single group of
        // three reads "2:0,1,2, " with the space at its end. No groups give an empty string.
        std::ostringstream out;
        for (int i = 0; i < groups.GetCount(); ++i)
        {
            out << static_cast<const Charge*>(groups[i])->GetCharge() << ":";
            for (int m : Members(*groups[i]))
                out << m << ",";
            out << " ";
        }
        return out.str();
    }

    Ptr<Gel> gel;
    std::vector<BaseSpot*> peaks;
    NDynamicArray<BaseSpot*> groups;
};

/// count isotopes of charge z from mz at row, the first of height intensity.
void AddLadder(std::vector<PlannedPeak>& planned, int z, double mz, int row, double intensity,
               int count)
{
    // Dividing by model[0] gives the first peak exactly the wanted height. Charge 2 from m/z 600
    // with height 100000 gives about 60600 at 600.502 and 18000 at 601.003.
    const std::vector<double> model = PythonModel(z, mz, count);
    for (int k = 0; k < count; ++k)
        planned.push_back(PlannedPeak{mz + k * kNeutron / z, row,
                                 float(intensity * model[std::size_t(k)] / model[0])});
}

class DeisotopeTest : public ::testing::Test
{
protected:
    TestCommandHost m_commands;
    TestGelHost m_host;
};
} // namespace

TEST_F(DeisotopeTest, BothVariantsFindEachLadderAmongUnrelatedPeaks)
{
    struct Ladder
    {
        int z;
        double mz;
        int row;
        double height;
    };
    const Ladder ladders[] = {{1, 600.0, 10, 1e6}, {2, 450.0, 20, 4e5}, {3, 400.0, 30, 8e5},
                              {4, 330.0, 40, 2e5}, {5, 310.0, 50, 6e5}};
    std::vector<PlannedPeak> planned;
    // The plan index at which each ladder starts: 0, 4, 8, 12 and 16.
    std::vector<int> firsts;
    for (const Ladder& l : ladders)
    {
        firsts.push_back(int(planned.size()));
        AddLadder(planned, l.z, l.mz, l.row, l.height, 4);
    }
    const int ladderPeaks = int(planned.size());
    // Unrelated peaks: one on each ladder row far from its ladder, and others on rows of their own.
    for (const Ladder& l : ladders)
        planned.push_back(PlannedPeak{850.0 + l.z * 7.37, l.row, float(l.height * 0.7)});
    // Neighbours here lie 17.3 m/z apart, far more than the spacing of about 1 that charge 1
    // needs, so they cannot link to each other.
    for (int i = 0; i < 30; ++i)
        planned.push_back(PlannedPeak{320.0 + 17.3 * i, 60 + 3 * i, float(1000 + 50000 * (i % 7))});

    for (int variant : {0, 1})
    {
        PeakRun run(planned);
        ASSERT_TRUE(run.Run(variant, DeisotopeValues()));
        ASSERT_EQ(run.groups.GetCount(), 5) << variant << ": " << run.Describe();
        for (int i = 0; i < run.groups.GetCount(); ++i)
        {
            const auto& group = *static_cast<const Charge*>(run.groups[i]);
            const std::vector<int> members = run.Members(group);
            ASSERT_FALSE(members.empty());
            // The ladder a group belongs to is the last one starting at or before its first
            // member: for member 4, upper_bound stops at the start 8, index 2, and less 1 that is
            // ladder 1. An unrelated peak would land on the last ladder, which is why the next
            // assertion rejects indexes from 20 on.
            const int l = int(std::upper_bound(firsts.begin(), firsts.end(), members[0]) -
                              firsts.begin()) - 1;
            ASSERT_LT(members[0], ladderPeaks) << variant << ": " << run.Describe();
            const std::vector<int> expected = {firsts[std::size_t(l)], firsts[std::size_t(l)] + 1,
                                               firsts[std::size_t(l)] + 2, firsts[std::size_t(l)] + 3};
            EXPECT_EQ(members, expected) << variant << ": " << run.Describe();
            EXPECT_EQ(group.GetCharge(), ladders[l].z) << variant;
            EXPECT_EQ(group.GetMonoisotopicIsotope(), run.peaks[std::size_t(firsts[std::size_t(l)])])
                << variant;
        }
    }
}

TEST_F(DeisotopeTest, LinkingCases)
{
    // In order: minimum charge, maximum charge, scan tolerance in rows, and the least number of
    // isotopes in a group.
    auto values = [](int min, int max, int tolerance, int count)
    { return DeisotopeValues{min, max, tolerance, count}; };
    // The second peak of the pairs gets the height the model gives for charge 2, so that only the
    // distance in rows or m/z decides those cases. At charge 2 the m/z offsets 0.57 and 0.58
    // exceed 0.5 by 0.07 and 0.08, that is 0.14 / 2 and 0.16 / 2.
    const std::vector<double> pairModel = PythonModel(2, 600.0, 2);
    const float second = float(1e5 * pairModel[1] / pairModel[0]);
    struct Case
    {
        const char* what;
        std::vector<PlannedPeak> peaks;
        DeisotopeValues values;
        std::vector<int> variants;
        std::string expected; // Describe() of the groups
    };
    std::vector<PlannedPeak> cut;
    AddLadder(cut, 2, 600.0, 10, 1e5, 4);
    std::vector<PlannedPeak> cut125 = cut;
    // The fourth peak drops from about 3508 to 2806 and is left out of the group; divided by 1.15
    // it is still 3050 and stays in.
    cut125[3].intensity = float(cut[3].intensity / 1.25);
    std::vector<PlannedPeak> cut115 = cut;
    cut115[3].intensity = float(cut[3].intensity / 1.15);
    const std::vector<double> one = PythonModel(1, 600.0, 3);
    // The expected strings fix the order of the groups as well: where one isotope is enough, the
    // group of peak 1 comes before that of peak 0.
    const Case cases[] = {
        {"scan tolerance rows apart",
         {{600.0, 10, 1e5f}, {600.5, 12, second}}, values(1, 5, 2, 2), {0, 1}, "2:0,1, "},
        {"scan tolerance + 1 rows apart",
         {{600.0, 10, 1e5f}, {600.5, 13, second}}, values(1, 5, 2, 2), {0, 1}, ""},
        {"spacing + 0.14 / z",
         {{600.0, 10, 1e5f}, {600.57, 10, second}}, values(1, 5, 2, 2), {0, 1}, "2:0,1, "},
        {"spacing + 0.16 / z",
         {{600.0, 10, 1e5f}, {600.58, 10, second}}, values(1, 5, 2, 2), {0, 1}, ""},
        {"minimum charge above maximum",
         {{600.0, 10, 1e5f}, {600.5, 10, second}}, values(3, 2, 2, 2), {0, 1}, ""},
        {"model cut at 1.25", cut125, values(1, 5, 2, 3), {0}, "2:0,1,2, "},
        {"model cut at 1.15", cut115, values(1, 5, 2, 3), {0}, "2:0,1,2,3, "},
        {"one isotope is enough",
         {{600.0, 10, 1e5f}, {601.0, 10, 5e5f}}, values(1, 1, 2, 1), {0}, "1:1, 1:0, "},
        // The most intense peak finds one neighbour only and is used up; the next seed would
        // have made a group of three with it.
        {"used-up seed",
         {{600.0, 10, float(1.05e5)}, {601.0, 12, 1e5f}, {602.0, 14, float(1e5 * one[1] / one[0])}},
         values(1, 1, 2, 3), {1}, ""},
        // Charge 2 takes the peaks at +0.5 and +1, charge 1 those at +1 and +2: the same score.
        {"equal scores keep the higher charge",
         {{600.0, 10, 1000}, {600.5, 10, 800}, {601.0, 10, 800}, {602.0, 10, 800}},
         values(1, 2, 2, 3), {1}, "2:0,1,2, "},
        {"scan tolerance 0", cut, values(1, 5, 0, 3), {0, 1}, "2:0,1,2,3, "},
    };
    for (const Case& c : cases)
        for (int variant : c.variants)
        {
            // Grouping changes the parents of the peaks, so each variant starts from newly built
            // ones.
            PeakRun run(c.peaks);
            // The result is true even where no group is expected, so it does not tell whether
            // anything was found.
            EXPECT_TRUE(run.Run(variant, c.values));
            EXPECT_EQ(run.Describe(), c.expected) << c.what << ", variant " << variant;
        }
}

TEST_F(DeisotopeTest, OnlyTheRegionsChargeGroupsAreRemoved)
{
    std::vector<PlannedPeak> planned;
    AddLadder(planned, 2, 600.0, 10, 1e5, 3);
    PeakRun run(planned);
    // A group of the MS-Run outside the region.
    auto* old = new Charge();
    old->SetCharge(2);
    old->AddChild(run.peaks[0]);
    old->AddChild(run.peaks[1]);
    NDynamicArray<BaseSpot*> added;
    ASSERT_TRUE(added.Add(old));
    ASSERT_TRUE(run.gel->AddSpots(nullptr, added, true, false));
    // Three peaks and the group itself.
    ASSERT_EQ(run.gel->GetSpotsManager()->GetCount(), 4);

    SortedIsotopeList xList(true);
    SortedIsotopeList intensityList(false);
    // The peaks lie in row 10, outside these rows, so nothing is collected and the old group must
    // survive.
    CollectRegionIsotopes(*run.gel, QRect(0, 500, 100, 600), xList, &intensityList);
    EXPECT_EQ(xList.GetCount(), 0);
    EXPECT_EQ(run.gel->GetSpotsManager()->GetCount(), 4) << "the group outside stays";
    EXPECT_EQ(run.peaks[0]->GetParent(), old);
    EXPECT_EQ(run.peaks[0]->GetKind(), BaseSpot::kGroupedIsotope);

    // A region holding one of its members takes it apart.
    const QPoint member = run.peaks[1]->GetPosition();
    SortedIsotopeList memberList(true);
    // The region is the single pixel of peak 1. Only that peak is collected, yet peak 0 outside
    // the region loses its parent too, because the whole group is dissolved. The test does not
    // read old after this.
    CollectRegionIsotopes(*run.gel, QRect(member.x, member.y, member.x, member.y), memberList,
                          nullptr);
    EXPECT_EQ(memberList.GetCount(), 1);
    EXPECT_EQ(run.gel->GetSpotsManager()->GetCount(), 3);
    EXPECT_EQ(run.peaks[0]->GetParent(), nullptr);
    EXPECT_EQ(run.peaks[0]->GetKind(), BaseSpot::kLoneIsotope);

    // The lists of the whole image: by column and by intensity, crossed.
    CollectRegionIsotopes(*run.gel, QRect(0, 0, 199999, 999), xList, &intensityList);
    // The ladder's heights fall with m/z and the intensity list rises, so peak i stands at i in
    // one list and at 2 - i in the other. Each entry's cross is the position of the same peak in
    // the other list.
    ASSERT_EQ(xList.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(xList[i].peak, run.peaks[std::size_t(i)]);
        EXPECT_EQ(intensityList[2 - i].peak, run.peaks[std::size_t(i)]);
        EXPECT_EQ(xList[i].cross, 2 - i);
        EXPECT_EQ(intensityList[2 - i].cross, i);
    }
}

// The first main isotope may lie so high that too few members follow it for a run.
TEST_F(DeisotopeTest, NoRunWhenTooFewMembersFollowTheFirstIsotope)
{
    PeakRun run({{600.0, 10, 10}, {601.0, 10, 10}, {602.0, 10, 1e5f}});
    auto* group = new Charge();
    // This group is never added to the MS-Run's spots, so its MS-Run is set by hand.
    group->SetGel(run.gel.Get());
    group->SetCharge(1);
    for (BaseSpot* peak : run.peaks)
        group->AddChild(peak);
    // The third peak towers over the other two, so the main isotopes start at index 2. Only one
    // member is left from there on, fewer than the three asked for.
    EXPECT_EQ(FindMainIsotopes(*group).first, 2);
    int first = -1;
    int last = -1;
    EXPECT_FALSE(FindIsotopeRun(*run.gel, *group, 3, first, last));

    NDynamicArray<BaseSpot*> accepted;
    NDynamicArray<BaseSpot*> released;
    // The candidate is handed over here and not used again; with no acceptable run, all three
    // peaks come back without a parent.
    SplitChargeCandidate(*run.gel, group, 3, accepted, released);
    EXPECT_EQ(accepted.GetCount(), 0);
    EXPECT_EQ(released.GetCount(), 3);
    for (BaseSpot* peak : run.peaks)
        EXPECT_EQ(peak->GetParent(), nullptr);
}

namespace
{
// Reports Esc at every query while it lives, then puts the previous input back.
class EscNow : public ShowProgress::Input
{
public:
    EscNow() : m_previous(ShowProgress::InstallInput(this)) {}
    ~EscNow() override { ShowProgress::InstallInput(m_previous); }
    bool TakeEscape() override { return true; }
    void DropMouseClicks() override {}

private:
    ShowProgress::Input* m_previous;
};

// Moves on by a full second at every reading, so code that measures elapsed time sees it pass
// without the test waiting.
class LateClock : public QClock
{
public:
    LateClock() : m_previous(Install(this)) {}
    ~LateClock() override { Install(m_previous); }
    TimePoint Now() override { return m_now += std::chrono::seconds(1); }

private:
    QClock* m_previous;
    TimePoint m_now = NDelay::Clock::now();
};
} // namespace

TEST_F(DeisotopeTest, EntryChoosesTheVariantAndStopsOnEsc)
{
    // A charge 1 ladder drifting by 2 rows a peak: the first variant links it pair by pair,
    // the second sees the third peak 4 rows from the seed.
    std::vector<PlannedPeak> planned;
    AddLadder(planned, 1, 600.0, 10, 1e5, 3);
    planned[1].row = 12;
    planned[2].row = 14;
    for (int detector : {0, 1})
    {
        PeakRun run(planned);
        SetCurrentDetector(detector);
        EXPECT_TRUE(Deisotope(*run.gel, DeisotopeValues{1, 1, 2, 3}, QRect(0, 0, 199999, 999),
                              run.groups));
        // Detector 0 links rows 10 to 12 and 12 to 14, each within the tolerance of 2, and gives
        // one group. Detector 1 measures from the seed in row 10, misses row 14 and is left with
        // two of the three peaks needed, so it gives none.
        EXPECT_EQ(run.groups.GetCount(), 1 - detector) << run.Describe();
    }
    SetCurrentDetector(1);

    // Clock and input are installed before the progress is created and, as locals, are removed
    // after it is gone.
    LateClock clock;
    EscNow esc;
    PeakRun run(planned);
    SegmentationProgress progress(NStr("Peaks deisotoping"), 1, true);
    EXPECT_THROW((void)Deisotope(*run.gel, DeisotopeValues(), QRect(0, 0, 199999, 999),
                                 run.groups),
                 SegmentationProgress::CancelException);
    // Cancelling leaves no half-finished groups with the caller.
    EXPECT_EQ(run.groups.GetCount(), 0);
}
