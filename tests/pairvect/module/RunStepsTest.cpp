/*
 * Tests the steps around a detection: the rules that exclude spot sets, the slope of a spot, the
 * normalisation of volume ratios, and a job that must answer while it runs. The rule, slope and
 * edge histogram tests build small groups and call the algorithms directly. The others start a
 * real run through the job's interface; it works on a thread of its own, so they wait for its
 * closing event at a sink before they read results. GSL supplies an independent deviation and fit
 * to compare with.
 */
#include "McomTestObjects.h"
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"
#include "pairvect/module/CCoExcludeAlg.h"
#include "pairvect/module/CCoExcludeFilter.h"
#include "pairvect/module/CCoHistogram.h"
#include "pairvect/module/CCoPickRef.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotRatio.h"
#include "pairvect/module/CCoSpotSet.h"
#include "pairvect/module/CPairvection.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_statistics_double.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <random>
#include <thread>

/// Reaches the job's test hook.
struct CPairvectionRunAccess
{
    // Set the hook before the run starts. The job keeps it, so whatever it captures by reference
    // has to outlive the search.
    static void HoldPickRefSearch(CPairvection& job, std::function<void()> hook)
    {
        job.m_beforePickRefSearch = std::move(hook);
    }
};

namespace {

/// One spot set of a rule case: position, its spot's slope, peak height and volume.
struct SpotSetCase
{
    // The cases name the leading members only: {100, 50, 0.0f, 1, 499} leaves confirmed false, and
    // {} takes each default, a set in the middle of the 200 x 100 map.
    LONG x = 100;
    LONG y = 50;
    float slope = 0.0f;
    LONG peak = 100;
    LONG volume = 1000;
    bool confirmed = false;
};

/// A group of one 200 x 100 spot map with one spot set per case.
std::unique_ptr<CCoSpotMapGroup> RuleGroup(const std::vector<SpotSetCase>& cases)
{
    auto group = std::make_unique<CCoSpotMapGroup>();
    AlgSpotMap record{};
    record.nImageWidth = 200;
    record.nImageHeight = 100;
    std::vector<std::uint16_t> pixels(200 * 100, 1000);
    auto map = std::make_unique<CCoSpotMap>(&record, pixels.data());
    // The group owns the map once it has accepted it, so the unique_ptr lets go of it afterwards
    // and a plain pointer remains for adding spots.
    EXPECT_TRUE(group->SetSpotMap(1, map.get()));
    CCoSpotMap* owned = map.release();
    for (const SpotSetCase& entry : cases)
    {
        auto spot = std::make_unique<CCoSpot>();
        spot->SetSlope(entry.slope);
        spot->SetPeakHeight(entry.peak);
        spot->SetVolume(entry.volume);
        SpotSet40 values{};
        values.nXpos = entry.x;
        values.nYpos = entry.y;
        values.bIsConfirmed = entry.confirmed;
        // All sets of these groups have area 50, the value that the area limit of 51 is measured
        // against.
        values.nArea = 50;
        auto set = std::make_unique<CCoSpotSet>(values);
        // The set and the map share one spot, and the map becomes its owner. The set has to be
        // given the pointer first, because release leaves the unique_ptr empty.
        EXPECT_TRUE(set->SetSpot(1, spot.get()));
        EXPECT_TRUE(owned->AddSpot(spot.release()));
        EXPECT_TRUE(group->AddSpotSet(set.release()));
    }
    return group;
}

struct RuleCase
{
    const char* what;
    std::function<void(CCoExcludeFilter&)> setup;
    std::vector<SpotSetCase> sets;
    // Kept apart from included because the two can differ: a confirmed set may be marked by a rule
    // and still stay included.
    std::vector<int> autoExcluded; // per set: the automatic status says excluded
    std::vector<int> included;     // per set: IsIncluded afterwards
};

TEST(ExcludeRules, ExcludeSpotSetsByEachRuleInItsBounds)
{
    const auto rect = [](int l, int t, int r, int b) { return FilterRect{l, t, r, b}; };
    // Each row switches on what it needs, and its sets lie on a limit or just beyond it. For the
    // picking reference at (30, 40) with radius 5, (35, 40) lies at distance 5 and is excluded,
    // while (34, 44) lies at the root of 32, about 5.66, and stays.
    const std::vector<RuleCase> cases = {
        {"all rules off", [](CCoExcludeFilter&) {}, {{}, {}}, {0, 0}, {1, 1}},
        {"area of interest, bounds inside",
         [&](CCoExcludeFilter& f) {
             // The edges belong to the area: x = 10 or 50 and y = 10 or 60 stay included, while 9
             // or 51 in x and 9 or 61 in y are excluded.
             f.SetAreaOfInterest(rect(10, 10, 50, 60));
             f.SetUseAreaOfInterest(true);
         },
         {{10, 60}, {50, 10}, {9, 20}, {51, 20}, {20, 9}, {20, 61}},
         {0, 0, 1, 1, 1, 1},
         {1, 1, 0, 0, 0, 0}},
        {"exclude area, bounds outside",
         [&](CCoExcludeFilter& f) {
             // Here the edges do not belong to the area, so x = 10 and y = 60 stay included and
             // (11, 11) is the first corner point to go.
             f.SetExcludeArea(rect(10, 10, 50, 60));
             f.SetUseExcludeArea(true);
         },
         {{10, 30}, {30, 60}, {30, 30}, {11, 11}},
         {0, 0, 1, 1},
         {1, 1, 0, 0}},
        {"picking reference radius",
         [](CCoExcludeFilter& f) { f.AddPickRef(new CCoPickRef(30, 40, 5)); },
         {{35, 40}, {30, 35}, {36, 40}, {34, 44}},
         {1, 1, 0, 0},
         {0, 0, 1, 1}},
        {"slope limit 2 at row 50 of 100",
         [](CCoExcludeFilter& f) {
             // The limit runs in a straight line from the high mass value at the top row to the
             // low mass value at the bottom. Row 50 of 100 gives 1 + 2 x 0.5 = 2, so slope 2 stays
             // and 2.01 goes. Row 0 gives 1, which excludes 1.01; row 99 gives 2.98, which keeps
             // 2.9.
             f.SetSlopeHighMassLimit(1.0f);
             f.SetSlopeLowMassLimit(3.0f);
             f.SetIncludeHiMass(true);
             f.SetIncludeLowMass(true);
         },
         {{100, 50, 2.0f}, {100, 50, 2.01f}, {100, 0, 1.01f}, {100, 99, 2.9f}},
         {0, 1, 1, 0},
         {1, 0, 0, 1}},
        {"slope rule needs both switches",
         [](CCoExcludeFilter& f) {
             // Without the low mass switch the line has only one end in use, and even a slope of 5
             // against a limit of 1 is left alone.
             f.SetSlopeHighMassLimit(1.0f);
             f.SetIncludeHiMass(true);
         },
         {{100, 50, 5.0f}},
         {0},
         {1}},
        {"both peak limits 0",
         [](CCoExcludeFilter& f) { f.SetIncludePeakHeight(true); },
         {{100, 50, 0.0f, 1}, {100, 50, 0.0f, 0}},
         {1, 0},
         {0, 1}},
        {"peak limits 10 .. 20, volume 500, area 60",
         [](CCoExcludeFilter& f) {
             // Both limits belong to the permitted range, so 10 and 20 stay while 9 and 21 go.
             // Limits left at 0, as in the row above, are applied as they stand, and a peak of 1
             // already exceeds them.
             f.SetIncludePeakHeight(true);
             f.SetPeakHeightLowerLimit(10.0f);
             f.SetPeakHeightUpperLimit(20.0f);
         },
         {{100, 50, 0.0f, 9}, {100, 50, 0.0f, 10}, {100, 50, 0.0f, 20}, {100, 50, 0.0f, 21}},
         {1, 0, 0, 1},
         {0, 1, 1, 0}},
        {"volume and area limits",
         [](CCoExcludeFilter& f) {
             // The volume has a lower limit only: 499 falls below 500 and is excluded, 500 itself
             // stays.
             f.SetIncludeVolume(true);
             f.SetVolumeLimit(500.0f);
         },
         {{100, 50, 0.0f, 1, 499}, {100, 50, 0.0f, 1, 500}},
         {1, 0},
         {0, 1}},
        {"area limit above the set's area",
         [](CCoExcludeFilter& f) {
             f.SetIncludeArea(true);
             f.SetAreaLimit(51.0f);
         },
         {{}},
         {1},
         {0}},
        {"confirmed sets keep their flag",
         [&](CCoExcludeFilter& f) {
             // The set at x = 100 lies outside this area, so the rule marks it. Because it is
             // confirmed, the mark does not take away its included flag.
             f.SetAreaOfInterest(rect(10, 10, 50, 50));
             f.SetUseAreaOfInterest(true);
         },
         {{100, 50, 0.0f, 100, 1000, true}},
         {1},
         {1}},
    };
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto group = RuleGroup(c.sets);
        CCoExcludeFilter filter;
        c.setup(filter);
        // The confirmed case is left out: a flag that the run keeps would stay false there, and
        // the expected 1 could not come back.
        if (!c.sets[0].confirmed)
            group->GetSpotSet(0)->SetIncluded(false); // a former run's exclusion is reset first
        CCoExcludeAlg algorithm;
        ASSERT_EQ(algorithm.RunFilter(group.get(), nullptr, &filter, 0), 0);
        for (std::size_t i = 0; i < c.sets.size(); ++i)
        {
            const CCoSpotSet* set = group->GetSpotSet(LONG(i));
            EXPECT_EQ(set->GetAutoAssign() == SPOT_EXCLUDED35, c.autoExcluded[i] == 1) << i;
            EXPECT_EQ(set->IsIncluded(), c.included[i] == 1) << i;
        }
    }
    CCoExcludeFilter filter;
    CCoExcludeAlg algorithm;
    // A missing group and a missing filter are both answered with 8, where a completed run gives
    // 0.
    EXPECT_EQ(algorithm.RunFilter(nullptr, nullptr, &filter, 0), 8);
    EXPECT_EQ(algorithm.RunFilter(RuleGroup({}).get(), nullptr, nullptr, 2), 8);
}

TEST(ExcludeRules, SlopeIsTheLargestLaplacianOverTheLocalBackground)
{
    auto group = RuleGroup({{100, 50}, {20, 20}});
    CCoSpotMap* map = group->GetSpotMap(1);
    // A peak of 3000 over 1000 at (100, 50): L = 4 x 3000 - 4 x 1000 = 8000, over
    // 3000 + 500 - 1000; the flat spot gets 0.
    AlgSpotMap record{};
    record.nImageWidth = 200;
    record.nImageHeight = 100;
    std::vector<std::uint16_t> pixels(200 * 100, 1000);
    // The pixel at (100, 50) has index 50 x 200 + 100, which is the centre of the first set; the
    // second set at (20, 20) sees only the flat 1000.
    pixels[50 * 200 + 100] = 3000;
    auto peaked = std::make_unique<CCoSpotMap>(&record, pixels.data());
    // Spot k of the map gets the slope found at the position of set k, so the map needs one spot
    // for each set, in the same order.
    for (SHORT k = 0; k < 2; ++k)
    {
        auto spot = std::make_unique<CCoSpot>();
        ASSERT_TRUE(peaked->AddSpot(spot.release()));
    }
    group->GetSpotSet(0)->SetRadius(4.0f);
    group->GetSpotSet(1)->SetRadius(4.0f);
    // The map is passed beside the group and is not part of it: positions and radii come from the
    // group's sets, pixels from this map, and the slopes are written to this map's spots.
    ASSERT_TRUE(CCoExcludeAlg::ComputeSlopes(*peaked, *group));
    // The expected slope is 3.2, a ratio to the local background and not the bare Laplacian of
    // 8000.
    EXPECT_FLOAT_EQ(peaked->GetSpot(0)->GetSlope(), 8000.0f / 2500.0f);
    EXPECT_EQ(peaked->GetSpot(1)->GetSlope(), 0.0f);
    (void)map;
}

/// A job that waits for its sink's events.
class NormalisingJob : public ::testing::Test
{
protected:
    // The sink is advised before a test can start a run, so no event of the run is missed.
    NormalisingJob() : m_job(new CPairvection)
    {
        EXPECT_EQ(m_job->FinalConstruct(), S_OK);
        EXPECT_EQ(m_job->Advise(&m_sink, &m_cookie), S_OK);
    }
    ~NormalisingJob() override
    {
        // The job lets go of the sink first, since the sink is a member that is destroyed right
        // after this body.
        m_job->Unadvise(m_cookie);
        static_cast<IVasp70*>(m_job)->Release();
    }

    // A failed ASSERT in this helper and in AddSet leaves only the helper; the calling test goes
    // on with what was added so far.
    void AddMaps(int count, SHORT width = 16, SHORT height = 12)
    {
        for (int i = 0; i < count; ++i)
        {
            std::vector<SHORT> pixels(std::size_t(width * height), 100);
            AlgSpotMap record{};
            record.nImageWidth = width;
            record.nImageHeight = height;
            LONG answer = 0;
            ASSERT_EQ(m_job->AddSpotMap(&record, pixels.data(), LONG(pixels.size()), &answer),
                      S_OK);
            ASSERT_EQ(answer, 1);
        }
    }

    // Adds one set with volume i in map i + 1, as map numbers start at 1. The maps must have been
    // added before. An excluded set is stored like the others, but the normalisation must not use
    // it.
    void AddSet(const std::vector<LONG>& volumes, bool excluded = false)
    {
        SpotSet40 set{};
        set.bIsExcluded = excluded;
        Contour contour{1, 1, nullptr};
        std::vector<Spot> spots;
        std::vector<SHORT> maps;
        for (std::size_t i = 0; i < volumes.size(); ++i)
        {
            spots.push_back(Spot{volumes[i], 10, 0.0f, 0.0f});
            maps.push_back(SHORT(i + 1));
        }
        LONG answer = 0;
        ASSERT_EQ(m_job->AddSpotData(&set, &contour, SHORT(volumes.size()), spots.data(),
                                     maps.data(), &answer),
                  S_OK);
        ASSERT_EQ(answer, 1);
    }

    /// Waits (at most two minutes) for event member.
    bool WaitFor(DISPID member)
    {
        // The loop sleeps at most 24000 x 5 ms = 120 s. It searches the whole list each time, so
        // an event that arrived before the call is found at once, and an event left from an
        // earlier run would be found too.
        for (int i = 0; i < 24000; ++i)
        {
            for (const auto& event : m_sink.Received())
                if (event.first == member)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    ScopedRegistry m_registry;
    CPairvection* m_job;
    RecordingSink m_sink{DIID__IPairvectionEvents};
    DWORD m_cookie = 0;
};

/// gsl_multifit_nlinear's fit of a * exp(-((x - c) / s)^2) to (x, y) from (a, c, s).
std::array<double, 3> GslGaussianFit(const std::vector<double>& x, const std::vector<double>& y,
                                     std::array<double, 3> start)
{
    // GSL hands the residual function a single untyped pointer, so both vectors travel in this
    // struct. It has to live until the fit is done.
    struct Data
    {
        const std::vector<double>* x;
        const std::vector<double>* y;
    } data{&x, &y};
    const auto residuals = [](const gsl_vector* p, void* context, gsl_vector* f) {
        const auto* d = static_cast<const Data*>(context);
        const double a = gsl_vector_get(p, 0), c = gsl_vector_get(p, 1), s = gsl_vector_get(p, 2);
        for (std::size_t i = 0; i < d->x->size(); ++i)
        {
            const double z = ((*d->x)[i] - c) / s;
            // A residual is the model minus the measured value; GSL minimises the sum of their
            // squares.
            gsl_vector_set(f, i, a * std::exp(-z * z) - (*d->y)[i]);
        }
        return int(GSL_SUCCESS);
    };
    // The members left at zero include the derivative function, for which GSL then uses finite
    // differences.
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.n = x.size();
    fdf.p = 3;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    gsl_multifit_nlinear_workspace* work =
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, x.size(), 3);
    // The view lies directly on the array. start is a parameter passed by value, so the caller's
    // values are out of reach of the fit.
    gsl_vector_view initial = gsl_vector_view_array(start.data(), 3);
    gsl_multifit_nlinear_init(&initial.vector, &fdf, work);
    int info = 0;
    // At most 200 iterations, with a tolerance of 1e-10 on the step and on the gradient.
    gsl_multifit_nlinear_driver(200, 1e-10, 1e-10, 0.0, nullptr, nullptr, &info, work);
    std::array<double, 3> fitted{};
    // The result lives inside the workspace, so it is copied out before the workspace is freed.
    for (std::size_t i = 0; i < 3; ++i)
        fitted[i] = gsl_vector_get(work->x, i);
    gsl_multifit_nlinear_free(work);
    return fitted;
}

TEST_F(NormalisingJob, CentresAGlobalFactorOfTwoAsGslDoes)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->PrepareNormalisation(&answer), S_OK);
    AddMaps(2);
    // The fixed seed gives the same volumes in each run of the test, so the fit does not vary from
    // run to run.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.08);
    std::uniform_real_distribution<double> level(3.0, 5.0);
    for (int k = 0; k < 400; ++k)
    {
        // Volumes are spread evenly in the logarithm, from 10^3 to 10^5.
        const double volume = std::pow(10.0, level(random));
        // The second map has twice the volume, with noise of 0.08 in log10 units. Sets 0, 10, 20
        // and so on are excluded, which leaves 360 of 400 for the normalisation.
        AddSet({LONG(volume), LONG(2.0 * volume * std::pow(10.0, noise(random)))}, k % 10 == 0);
    }
    ASSERT_EQ(m_job->StartNormalising(&answer), S_OK);
    ASSERT_EQ(answer, 1);
    // The start returns while the work still goes on; the histograms and ratios are read only
    // after this event.
    ASSERT_TRUE(WaitFor(kSpotsNormalisedEvent));
    SHORT status = 0;
    ASSERT_EQ(m_job->GetStatus(&status), S_OK);
    ASSERT_EQ(status, CPairvection::kDone);

    const auto& histograms = m_job->GetHistograms();
    // Two maps give the ordered pairs (1, 2) and (2, 1), and the first of them is looked at here.
    ASSERT_EQ(histograms.size(), 2u);
    const CCoHistogram& h = *histograms[0];
    std::printf("fit of (1, 2): %ld iterations, centre %.5f, sigma %.5f\n", h.iterations,
                h.modelCenter, h.modelSigma);
    // The width of one bin serves as the tolerance for both centres, as a histogram cannot place
    // its peak much more finely than that.
    const double bin = (h.upper - h.lower) / double(h.data.size());
    HistogramParameters parameters{};
    ASSERT_EQ(m_job->GetHistogramParameters(1, 2, VOL_RATIO, &parameters, &answer), S_OK);
    // The centre found before normalising is kept in the parameters: log10(2) is about 0.301, the
    // factor between the maps.
    EXPECT_NEAR(parameters.dModelCenter, std::log10(2.0), bin);

    // The normalised ratios of the used sets, as clients read them.
    std::vector<double> used;
    for (LONG k = 0; k < 400; ++k)
    {
        // The same sets are skipped here that were added as excluded, so the deviation covers the
        // 360 used ratios.
        if (k % 10 == 0)
            continue;
        SHORT count = 0;
        SpotRatio* ratios = nullptr;
        ASSERT_EQ(m_job->GetSpotRatioData(k, &count, &ratios, &answer), S_OK);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(ratios[0].nPriRef, 0);
        // The first ratio is that of the pair (1, 2), matching the histogram under test.
        used.push_back(ratios[0].fRatio);
        CoTaskMemFree(ratios);
    }
    // gsl_stats_sd divides by n - 1. With n = 360 and a spread near 0.08, a division by n would
    // differ by about 1e-4 and miss the tolerance of 1e-6.
    EXPECT_NEAR(parameters.dDataSD, gsl_stats_sd(used.data(), 1, used.size()), 1e-6);

    // GSL's fit of the normalised histogram is centred where the module's model is: at 0.
    const auto fitted = GslGaussianFit(h.xAxis, h.data, {h.modelAmplitude, 0.05, h.modelSigma});
    std::printf("GSL centre of the normalised histogram %.5f (bin %.5f)\n", fitted[1], bin);
    // The histogram's axis carries the normalised ratios, from which the factor has been taken, so
    // its peak lies at 0 and not at 0.301.
    EXPECT_NEAR(fitted[1], 0.0, bin);
}

TEST_F(NormalisingJob, ThreeMapsGiveSixHistogramsInPairOrder)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->PrepareNormalisation(&answer), S_OK);
    AddMaps(3);
    std::mt19937 random(3);
    std::uniform_int_distribution<LONG> volume(1000, 9000);
    for (int k = 0; k < 60; ++k)
        AddSet({volume(random), volume(random), volume(random)});
    ASSERT_EQ(m_job->StartNormalising(&answer), S_OK);
    ASSERT_TRUE(WaitFor(kSpotsNormalisedEvent));
    const auto& histograms = m_job->GetHistograms();
    // Three maps give 3 x 2 = 6 ordered pairs, by primary number and then by secondary number. A
    // pair's position in this list is also its ratio slot in each set.
    const std::vector<std::pair<SHORT, SHORT>> order = {{1, 2}, {1, 3}, {2, 1},
                                                        {2, 3}, {3, 1}, {3, 2}};
    ASSERT_EQ(histograms.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        ASSERT_TRUE(histograms[i]);
        EXPECT_EQ(histograms[i]->primaryNumber, order[i].first);
        EXPECT_EQ(histograms[i]->secondaryNumber, order[i].second);
        std::printf("fit of (%d, %d): %ld iterations\n", order[i].first, order[i].second,
                    histograms[i]->iterations);
    }
    // Every set holds one ratio per pair, in the pair's slot.
    const CCoSpotSet* set = m_job->GetSpotMapGroup()->GetSpotSet(5);
    ASSERT_EQ(set->GetRatioCount(), 6);
    // Slot 3, counted from 0, belongs to the fourth pair of the list, (2, 3).
    EXPECT_TRUE(set->GetRatio(3)->Matches(2, 3, VOL_RATIO));
    // 3 x 2 "Spot data normalised" and "Normalisation completed.".
    const auto events = m_sink.Received();
    // The count is taken right after the wait, so it also requires that the run has reported all
    // its progress before the event that ends it.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.first == kProgressEvent; }),
              7);
}

TEST(Histogram, ReplacesAFormerRunsRatiosAndFitsNarrowPeaksAtTheEdge)
{
    // All used ratios but one in the first bins: the peak sits at bin 0 and the width search
    // must not step to zero.
    CCoSpotMapGroup group;
    // These maps come from a null record and have no image, since only the spots' volumes matter
    // here. The cast picks the constructor that takes a record.
    for (SHORT number = 1; number <= 2; ++number)
        ASSERT_TRUE(group.SetSpotMap(number, new CCoSpotMap(static_cast<const SpotMapRecord*>(nullptr))));
    for (int k = 0; k < 80; ++k)
    {
        auto set = std::make_unique<CCoSpotSet>();
        for (SHORT number = 1; number <= 2; ++number)
        {
            auto spot = std::make_unique<CCoSpot>();
            // With map 1 at 10^6, set 0 has the log10 ratio 7 - 6 = 1. The other 79 sets have
            // volume 1 or 2 in map 2 and lie at -6 or about -5.7, so one far value stretches the
            // range and the rest crowd at its lower end.
            spot->SetVolume(number == 1 ? 1000000 : (k == 0 ? 10000000 : 1 + k % 2));
            ASSERT_TRUE(set->SetSpot(number, spot.get()));
            ASSERT_TRUE(group.GetSpotMap(number)->AddSpot(spot.release()));
        }
        // The slot has to exist before Compute runs, because the histogram places its ratios in
        // it.
        ASSERT_TRUE(set->ResizeRatios(2));
        ASSERT_TRUE(group.AddSpotSet(set.release()));
    }
    {
        // The inner block ends the histogram's life before the last check, while the group it
        // works on lives on. Its destructor takes the ratios out of the sets again.
        CCoHistogram histogram(&group, 1, 2, 0.02, VOL_RATIO);
        histogram.ratioSlot = 0;
        ASSERT_EQ(histogram.Compute(), 0);
        // A width that had shrunk to zero would divide by zero in the model and leave a centre
        // that is not finite.
        EXPECT_TRUE(std::isfinite(histogram.modelCenter));
        EXPECT_GE(histogram.modelSigma, 0.0);
        EXPECT_TRUE(group.GetSpotSet(7)->GetRatio(0));
    }
    // Gone with its histogram.
    EXPECT_FALSE(group.GetSpotSet(7)->GetRatio(0));
}

TEST_F(NormalisingJob, AnswersWhileThePickingReferenceSearchRuns)
{
    LONG answer = 0;
    ASSERT_EQ(m_job->PrepareDetection(0, &answer), S_OK);
    AddMaps(2, 64, 48);
    // Two signals form the handshake: reached tells the test that the run stands in the hook,
    // release lets it go on. The hook may run only once, as a second set_value on the same promise
    // would throw.
    std::promise<void> reached;
    std::promise<void> release;
    // A std::function needs a callable that can be copied. A plain future can only be moved, so
    // the hook captures a shared_future by value.
    std::shared_future<void> released = release.get_future().share();
    CPairvectionRunAccess::HoldPickRefSearch(*m_job, [&reached, released] {
        reached.set_value();
        released.wait();
    });
    ASSERT_EQ(m_job->StartDetection(10, 1, &answer), S_OK);
    ASSERT_EQ(answer, 1);
    // From here until release is set the run stands still just before the search, so the checks
    // below do not depend on timing.
    reached.get_future().wait();
    SHORT status = 0;
    // The status is asked from a further thread. If the run kept a lock that GetStatus needs, the
    // join would never return, because the run is released only further down.
    std::thread other([&] { m_job->GetStatus(&status); });
    other.join();
    EXPECT_EQ(status, CPairvection::kRunning);
    LONG stopped = 0;
    // The stop is requested while the run is held, so the run meets it as soon as it goes on.
    EXPECT_EQ(m_job->StopAlgorithm(&stopped), S_OK);
    EXPECT_EQ(stopped, 1);
    release.set_value();
    // A stopped run ends with its own event and leaves the job ready, not done.
    ASSERT_TRUE(WaitFor(kAlgorithmStoppedEvent));
    ASSERT_EQ(m_job->GetStatus(&status), S_OK);
    EXPECT_EQ(status, CPairvection::kReady);
}

} // namespace
