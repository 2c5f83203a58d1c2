#include "statistics/StatisticalTests.h"

#include "ReferenceScript.h"
#include "statistics/StatisticsStartup.h"

#include <gsl/gsl_cdf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace
{
using Values = std::vector<float>;

std::vector<TestSample> Samples(const std::vector<Values>& values)
{
    return std::vector<TestSample>(values.begin(), values.end());
}
} // namespace

TEST(StatisticalTests, GivenCasesWithTiesAsHalves)
{
    EXPECT_EQ(MannWhitneyU(Values{1, 2}, Values{3, 4}), 0.0f);
    // Ties count half for each side: 2, where counting them for neither side gave 1.
    EXPECT_EQ(MannWhitneyU(Values{1, 2}, Values{1, 2}), 2.0f);
    EXPECT_EQ(MannWhitneyU(Values{0, 0}, Values{0, 0, 0, 0}), 4.0f);
    EXPECT_EQ(KolmogorovSmirnovD(Values{1, 2, 3}, Values{4, 5, 6}), 1.0f);
    EXPECT_EQ(KolmogorovSmirnovD(Values{3, 1, 2}, Values{2, 3, 1}), 0.0f);
    // Stepping past the tied values: identical samples of zeros are no distance apart.
    EXPECT_EQ(KolmogorovSmirnovD(Values{0, 0}, Values{0, 0, 0, 0}), 0.0f);

    const std::vector<Values> two{{1, 2}, {3, 4}};
    EXPECT_FLOAT_EQ(AnovaF(Samples(two)), 8.0f);
    EXPECT_NEAR(AnovaPValue(Samples(two)), 0.105573, 1e-6);
    EXPECT_EQ(AnovaPValue(Samples({{1, 2, 3}})), kUndefinedTest);
    EXPECT_EQ(AnovaPValue(Samples({{1}, {2}, {3}})), kUndefinedTest);
    EXPECT_EQ(kUndefinedTest, -3.4028235e38f);
}

// U, D, F and its probability against scipy on random samples with ties and zeros.
TEST(StatisticalTests, AgreeWithScipyOnRandomSamples)
{
    SampleMaker maker(4711);
    ReferenceScript script;
    std::vector<std::vector<Values>> cases;
    for (int i = 0; i < 200; ++i)
    {
        const bool integers = i % 2 == 0;
        std::vector<Values> samples{maker.Make(integers), maker.Make(integers)};
        if (i % 3 == 0)
            samples.push_back(maker.Make(integers));
        cases.push_back(samples);
        script.Add("mannwhitneyu", {samples[0], samples[1]});
        script.Add("ks_2samp", {samples[0], samples[1]});
        script.Add("f_oneway", samples);
    }
    const std::vector<std::string> answers = script.Run();
    ASSERT_EQ(answers.size(), 3 * cases.size());
    int anovas = 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<Values>& s = cases[i];
        EXPECT_NEAR(MannWhitneyU(s[0], s[1]), ParseReference(answers[3 * i]), 1e-5);
        EXPECT_NEAR(KolmogorovSmirnovD(s[0], s[1]), ParseReference(answers[3 * i + 1]), 1e-5);
        std::istringstream pair(answers[3 * i + 2]);
        std::string fText;
        std::string pText;
        pair >> fText >> pText;
        const double f = std::stod(fText);
        const double p = std::stod(pText);
        const float ourF = AnovaF(Samples(s));
        const float ourP = AnovaPValue(Samples(s));
        if (std::isnan(f))
        {
            // scipy gives NaN where there is no spread at all, or no degree of freedom.
            EXPECT_EQ(ourF, kUndefinedTest);
            EXPECT_EQ(ourP, kUndefinedTest);
            continue;
        }
        if (std::isinf(f))
            EXPECT_EQ(ourF, kUndefinedTest);
        else
            EXPECT_NEAR(ourF, f, 1e-5 * std::max(1.0, f));
        // Equal class means: scipy's F can come out a hair below 0, with no probability.
        EXPECT_NEAR(ourP, std::isnan(p) && std::fabs(f) < 1e-12 ? 1.0 : p, 1e-5);
        ++anovas;
    }
    EXPECT_GT(anovas, 150);
}

TEST(StatisticalTestsDeathTest, GslDefaultHandlerAbortsWithoutTheStartUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: GSL's default handler is in place.
    EXPECT_DEATH((void)gsl_cdf_fdist_Q(2, 1, -1), "domain error");
}

TEST(StatisticalTestsDeathTest, StartUpSwitchesTheHandlerOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            StartStatistics();
            std::exit(std::isnan(gsl_cdf_fdist_Q(2, 1, -1)) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
