/*
 * Checks the location, dispersion and ratio measures of Statistics and RatioStatistics, and the
 * settings that choose among them. A StatisticSettings holds a kind and a percentage for each
 * measure; the tests first check its texts and copying, then pass it to the statistics built from
 * lists of floats. Small cases are worked by hand, while random samples are compared with GSL and
 * with answers from a script that collects all requests before it runs once. The last test checks
 * the sorted order that Statistics exposes through GetSorted and GetSortedIndex.
 */
#include "statistics/Statistics.h"

#include "GelWorld.h"
#include "ReferenceScript.h"
#include "prefs/StatisticSettings.h"
#include "statistics/RatioStatistics.h"
#include "statistics/StatisticTexts.h"

#include <gsl/gsl_sort.h>
#include <gsl/gsl_statistics_double.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Location kinds are 0 mean, 1 midrange and 2 reference value; dispersion kinds are 0 M.S.D, 1
// M.A.D and 2 range. A percentage is the central share of the sorted values taken into account, so
// the defaults of 100 use all of them.
StatisticSettings Settings(int location, int locationPercentage, int dispersion = 0,
                           int dispersionPercentage = 100, int ratioPercentage = 100)
{
    StatisticSettings settings;
    settings.SetLocation(location, locationPercentage);
    settings.SetDispersion(dispersion, dispersionPercentage);
    settings.SetRatioPercentage(ratioPercentage);
    return settings;
}

Statistics Of(const std::vector<float>& values)
{
    Statistics statistics;
    statistics.SetValues(values);
    return statistics;
}

// The GSL functions used here read doubles. Widening a float is exact, so the copy adds no error
// of its own.
std::vector<double> Doubles(const std::vector<float>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

// Sorts a copy, as the trimmed mean of GSL needs ascending data while the caller's list keeps its
// order.
std::vector<double> SortedDoubles(const std::vector<float>& values)
{
    std::vector<double> sorted = Doubles(values);
    gsl_sort(sorted.data(), 1, sorted.size());
    return sorted;
}
} // namespace

TEST(StatisticSettings, TextsFollowKindsAndPercentages)
{
    struct Case
    {
        int location;
        int locationPercentage;
        int dispersion;
        int dispersionPercentage;
        const char* reference;
        const char* shortLocation;
        const char* suffix;
    };
    // A mean over 0 percent is named Median, and M.S.D carries no percentage at 100. An empty
    // reference name drops the quoted part from the title.
    const Case cases[] = {
        {0, 100, 0, 100, "", "Mean(100%)", " [Mean(100%) and M.S.D]"},
        {1, 60, 1, 50, "", "Midrange(60%)", " [Midrange(60%) and M.A.D(50%)]"},
        {0, 0, 2, 0, "", "Median", " [Median and Range(0%)]"},
        {2, 100, 0, 100, "A12", "Reference", " [value from reference MS-Run 'A12' and M.S.D]"},
        {2, 100, 0, 100, "", "Reference", " [value from reference MS-Run and M.S.D]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.suffix);
        const StatisticSettings settings =
            Settings(c.location, c.locationPercentage, c.dispersion, c.dispersionPercentage);
        NString text;
        settings.GetLocationText(text, true, NStr(c.reference));
        EXPECT_STREQ(text.GetText(), c.shortLocation);
        // The suffix is appended, so the text already in the title has to survive.
        NString title("MS-Run Analysis Table");
        settings.AppendTitleSuffix(title, NStr(c.reference));
        EXPECT_EQ(std::string(title.GetText()), std::string("MS-Run Analysis Table") + c.suffix);
    }
    // 7 is no known location kind: the text passed in must stay as it was.
    NString unchanged("kept");
    Settings(7, 100).GetLocationName(unchanged, false);
    EXPECT_STREQ(unchanged.GetText(), "kept");
}

// The long texts name the reference MS-Run that the settings hold.
TEST(StatisticSettings, LongTextsNameTheReferenceMSRun)
{
    TestCommandHost commands;
    Ptr<Gel> run = MakeGel("A12");
    StatisticSettings settings = Settings(2, 100);
    // The test's Ptr keeps the gel alive for as long as the settings point to it.
    settings.SetReference(&*run);
    NString title("MS-Run Analysis Table");
    AppendStatisticsTitleSuffix(settings, title);
    EXPECT_EQ(std::string(title.GetText()), "MS-Run Analysis Table [value from reference MS-Run '" +
                                                std::string(run->GetName().GetText()) +
                                                "' and M.S.D]");
    NString text;
    // The reference is still set, but the mean does not use it, so its name must not appear in the
    // text.
    settings.SetLocation(0, 50);
    GetLongLocationText(settings, text);
    EXPECT_STREQ(text.GetText(), "Mean(50%)");
}

// Copies a filled object and then resets the copy, comparing both states with ==.
TEST(StatisticSettings, DefaultsAndAssignmentKeepEveryField)
{
    // Values such as 2 and 30 differ from the defaults 0 and 100 checked below, so a field left
    // out of the assignment could not pass by chance.
    StatisticSettings settings = Settings(2, 40, 2, 30, 70);
    settings.SetClassNames(NStr("one"), NStr("two"));
    // Serves only as a distinct address to compare. It does not point to a Gel, so nothing here
    // may dereference it.
    const Gel* reference = reinterpret_cast<const Gel*>(&settings);
    settings.SetReference(reference);
    StatisticSettings copy;
    // Assigned after default construction on purpose: initialising in one step would run the copy
    // constructor instead.
    copy = settings;
    EXPECT_EQ(copy, settings);
    EXPECT_EQ(copy.GetReference(), reference);
    copy.SetDefaults();
    EXPECT_EQ(copy, StatisticSettings());
    EXPECT_EQ(copy.GetReference(), nullptr);
    EXPECT_EQ(copy.location, 0);
    EXPECT_EQ(copy.dispersionPercentage, 100);
}

// Hand-worked values for each measure, with empty and single-value lists and a lowest value of 0.
TEST(Statistics, GivenCases)
{
    // Sorted this is 1, 2, 3, 4, 10. At 60 percent one value goes at each end, leaving 2, 3, 4:
    // mean 3, midrange 3 and half range (4 - 2) / 2 = 1.
    const std::vector<float> five{10, 3, 1, 4, 2};
    const Statistics s = Of(five);
    EXPECT_FLOAT_EQ(s.GetLocation(Settings(0, 60)), 3.0f);
    EXPECT_FLOAT_EQ(s.GetLocation(Settings(1, 60)), 3.0f);
    EXPECT_FLOAT_EQ(s.GetDispersion(Settings(0, 100, 2, 60), 0.0f), 1.0f);
    // At 50 percent 1.25 values are cut per end, so 2 and 4 weigh 0.75 each: (1.5 + 3 + 3) / 2.5 =
    // 3. The weight and total below are these numbers.
    EXPECT_FLOAT_EQ(s.GetLocation(Settings(0, 50)), 3.0f);
    float weight;
    float total;
    s.GetTrimWeights(50, weight, total);
    EXPECT_FLOAT_EQ(weight, 0.75f);
    EXPECT_FLOAT_EQ(total, 2.5f);
    float low;
    float high;
    // The same cut as interpolated positions 1.25 and 2.75 of the sorted values: 2 + 0.25 = 2.25
    // and 3 + 0.75 = 3.75.
    s.GetCentralRange(50, low, high);
    EXPECT_FLOAT_EQ(low, 2.25f);
    EXPECT_FLOAT_EQ(high, 3.75f);
    // The plain formula would give 0.5 for 0 percent and leave nothing in the middle, so the
    // fraction stops at 0.495, the value for 1 percent.
    EXPECT_FLOAT_EQ(Statistics::GetTrimFraction(0), 0.495f);
    EXPECT_FLOAT_EQ(Statistics::GetTrimFraction(1), 0.495f);

    // With an even count the median is the lower of the two middle values, 2 and not 2.5.
    EXPECT_FLOAT_EQ(Of({4, 1, 3, 2}).GetLocation(Settings(0, 0)), 2.0f);
    for (int kind = 0; kind < 3; ++kind)
    {
        Statistics one = Of({5});
        EXPECT_FLOAT_EQ(one.GetLocation(Settings(kind, 100)), 5.0f);
        EXPECT_FLOAT_EQ(one.GetDispersion(Settings(0, 100, kind, 100), 5.0f), 0.0f);
        EXPECT_FLOAT_EQ(Of({}).GetLocation(Settings(kind, 100)), 0.0f);
        EXPECT_FLOAT_EQ(s.GetDispersion(Settings(0, 100, kind, 0), 3.0f), 0.0f);
    }
    // A lowest value of 0 gives the fixed 1e6 instead of a division by zero, and an empty list
    // below does the same. Otherwise the ratio is highest over lowest, 8 / 2 = 4.
    EXPECT_FLOAT_EQ(Of({0, 1, 2}).GetRatio(Settings(0, 100)), 1e6f);
    EXPECT_FLOAT_EQ(Of({2, 4, 8}).GetRatio(Settings(0, 100)), 4.0f);
    EXPECT_FLOAT_EQ(Of({}).GetRatio(Settings(0, 100)), 1e6f);
    EXPECT_FLOAT_EQ(Of({2, 4, 8}).GetLargestStep(), 4.0f);

    RatioStatistics ratios;
    ratios.SetValues(std::vector<float>{1, 4});
    // Ratios are averaged geometrically, sqrt(1 * 4) = 2, and their largest step is the quotient 4
    // / 1 where Statistics takes a difference.
    EXPECT_FLOAT_EQ(ratios.GetLocation(Settings(0, 100)), 2.0f);
    EXPECT_FLOAT_EQ(ratios.GetLargestStep(), 4.0f);

    Statistics reference = Of({1, 2, 3});
    // Location kind 2 returns this value and ignores the list, whose mean is 2.
    reference.SetReferenceValue(7.5f);
    EXPECT_FLOAT_EQ(reference.GetLocation(Settings(2, 100)), 7.5f);
}

// Every measure that an outside library names, over random samples.
TEST(Statistics, AgreesWithGslAndPythonOnRandomSamples)
{
    SampleMaker maker(20261215);
    ReferenceScript script;
    std::vector<std::vector<float>> samples;
    for (int i = 0; i < 200; ++i)
    {
        samples.push_back(maker.Make(i % 2 == 0));
        // Four requests per sample, so answer 4 * i + k belongs to request k of sample i. Adding
        // or reordering a request means changing the offsets below.
        script.Add("median_low", {samples.back()});
        script.Add("midrange", {samples.back()});
        script.Add("half_ptp", {samples.back()});
        script.Add("pstdev", {samples.back()});
    }
    const std::vector<std::string> answers = script.Run();
    ASSERT_EQ(answers.size(), 4 * samples.size());
    int wholeCuts = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        const std::vector<float>& x = samples[i];
        SCOPED_TRACE(i);
        // Scaled to the size of the sample's values, because the results under test are floats.
        const double tolerance = 1e-5 * Scale(x);
        const Statistics s = Of(x);
        const std::vector<double> d = Doubles(x);
        const double mean = gsl_stats_mean(d.data(), 1, d.size());
        const float location = s.GetLocation(Settings(0, 100));
        EXPECT_NEAR(location, mean, tolerance);
        // Midrange over 0 percent shrinks to the median, which is compared with the low median to
        // fix the choice for even counts.
        EXPECT_NEAR(s.GetLocation(Settings(1, 0)), ParseReference(answers[4 * i]), tolerance);
        EXPECT_NEAR(s.GetLocation(Settings(1, 100)), ParseReference(answers[4 * i + 1]), tolerance);
        EXPECT_NEAR(s.GetDispersion(Settings(0, 100, 2, 100), location),
                    ParseReference(answers[4 * i + 2]), tolerance);
        EXPECT_NEAR(s.GetDispersion(Settings(0, 100, 0, 100), location),
                    ParseReference(answers[4 * i + 3]), tolerance);
        // With a fixed mean GSL divides by n and not n - 1, so it has to agree with the population
        // deviation just compared.
        EXPECT_NEAR(s.GetDispersion(Settings(0, 100, 0, 100), location),
                    gsl_stats_sd_with_fixed_mean(d.data(), 1, d.size(), mean), tolerance);
        EXPECT_NEAR(s.GetDispersion(Settings(0, 100, 1, 100), location),
                    gsl_stats_absdev_m(d.data(), 1, d.size(), mean), tolerance);
        const double lowest = *std::min_element(d.begin(), d.end());
        const double highest = *std::max_element(d.begin(), d.end());
        const float ratio = s.GetRatio(Settings(0, 100));
        // Samples can contain zeros, where the quotient is undefined and the fixed 1e6 is
        // expected.
        if (lowest == 0.0)
            EXPECT_EQ(ratio, 1e6f);
        else
            EXPECT_NEAR(ratio, highest / lowest, 1e-5 * std::max(1.0, std::fabs(highest / lowest)));

        // Trimmed at a cut that falls on a whole number of values: GSL's trimmed mean, and the
        // population deviation of the central slice around it.
        const std::vector<double> sorted = SortedDoubles(x);
        for (int percentage : {90, 80, 60, 50})
        {
            // Ten values at 80 percent cut exactly 1 per end and are compared; at 90 percent the
            // cut is 0.5, which GSL would round down while Statistics weighs it, so that case is
            // skipped.
            const float f = Statistics::GetTrimFraction(percentage) * float(x.size());
            if (f != std::floor(f) || x.size() < 2)
                continue;
            // Counted so that the check after the loop can tell whether enough samples reached the
            // comparison at all.
            ++wholeCuts;
            const double trim = double(f) / double(x.size());
            const double trimmed =
                gsl_stats_trmean_from_sorted_data(trim, sorted.data(), 1, sorted.size());
            const float cutLocation = s.GetLocation(Settings(0, percentage));
            EXPECT_NEAR(cutLocation, trimmed, tolerance);
            const std::size_t lo = std::size_t(f);
            // The slice left after both cuts: ten values with a cut of 2 leave six, starting at
            // index 2.
            const std::size_t count = sorted.size() - 2 * lo;
            EXPECT_NEAR(s.GetDispersion(Settings(0, 100, 0, percentage), cutLocation),
                        gsl_stats_sd_with_fixed_mean(sorted.data() + lo, 1, count, trimmed),
                        tolerance);
        }
    }
    EXPECT_GT(wholeCuts, 20);
}

// Location kind 0 on RatioStatistics must be the geometric mean, with one request and so one
// answer per sample.
TEST(RatioStatistics, GeometricMeanAgreesWithPython)
{
    SampleMaker maker(77);
    ReferenceScript script;
    std::vector<std::vector<float>> samples;
    for (int i = 0; i < 200; ++i)
    {
        samples.push_back(maker.Make(i % 2 == 0, true));
        script.Add("geometric_mean", {samples.back()});
    }
    const std::vector<std::string> answers = script.Run();
    ASSERT_EQ(answers.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        RatioStatistics s;
        s.SetValues(samples[i]);
        EXPECT_NEAR(s.GetLocation(Settings(0, 100)), ParseReference(answers[i]),
                    1e-5 * Scale(samples[i]));
    }
}

// Sorted entries of few and many values, with ties and NaN: every input index once, each with
// its own value, ascending with NaN last.
TEST(OutlierManager, SortsFewAndManyValuesWithTiesAndNaN)
{
    // Includes the empty list and a single value, where no comparison of neighbours takes place.
    for (const std::size_t count : {0u, 1u, 2u, 6u, 16u, 17u, 40u})
        for (const bool withNaN : {false, true})
        {
            SCOPED_TRACE(testing::Message() << count << " values, NaN " << withNaN);
            std::vector<float> values(count);
            // Only five different values occur, so ties begin at six entries: -2, 0, 2, -1, 1, -2.
            for (std::size_t i = 0; i < count; ++i)
                values[i] = float((i * 7) % 5) - 2.0f; // ties among -2..2
            // Places two NaN, so they also have to sort next to each other. With two values both
            // are NaN; lists of 0 or 1 stay without.
            if (withNaN && count > 1)
                values[count / 2] = values[0] = NAN;
            Statistics statistics;
            statistics.SetValues(values);
            ASSERT_EQ(statistics.GetCount(), int(count));
            // As the counts are equal, finding no index twice proves that none is missing.
            std::vector<bool> seen(count, false);
            for (int k = 0; k < statistics.GetCount(); ++k)
            {
                const int index = statistics.GetSortedIndex(k);
                ASSERT_GE(index, 0);
                ASSERT_LT(std::size_t(index), count);
                EXPECT_FALSE(seen[std::size_t(index)]);
                seen[std::size_t(index)] = true;
                const float v = statistics.GetSorted(k);
                // NaN is unequal to itself, so a plain comparison would reject a correctly placed
                // NaN.
                EXPECT_TRUE(v == values[std::size_t(index)] ||
                            (std::isnan(v) && std::isnan(values[std::size_t(index)])));
                if (k > 0)
                {
                    const float before = statistics.GetSorted(k - 1);
                    // Once a NaN has appeared only NaN may follow; before that the values must not
                    // fall.
                    EXPECT_TRUE(std::isnan(v) || (!std::isnan(before) && before <= v))
                        << before << " before " << v;
                }
            }
        }
}
