#include "numeric/ExtremaFilter1D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct RunResult
{
    std::vector<float> output;
    // state, first, last of each listed region
    std::vector<std::vector<int>> listed;
};

RunResult RunFilter(ExtremaFilter1D& filter, int mode, const std::vector<float>& signal,
              double threshold)
{
    NVector<float> data;
    EXPECT_TRUE(data.SetCount(int(signal.size()), 1));
    for (std::size_t i = 0; i < signal.size(); ++i)
        data[int(i)] = signal[i];
    data[-1] = 99.0f; // the run sets the margins to 0
    NVector<float> out;
    filter.Run(mode, data, threshold, out);
    RunResult result;
    result.output.assign(out.GetElements(), out.GetElements() + out.GetCount());
    for (const ExtremaFilter1D::Region* r : filter.GetResults())
        result.listed.push_back({r->state, r->left + 1, r->right - 1});
    return result;
}

struct FilterCase
{
    const char* name;
    int mode;
    std::vector<float> signal;
    double threshold;
    std::vector<float> output;
    std::vector<std::vector<int>> listed;
};

class ExtremaFilter1DCases : public ::testing::TestWithParam<FilterCase>
{
};
} // namespace

TEST_P(ExtremaFilter1DCases, FlattensAndLists)
{
    const FilterCase& c = GetParam();
    ExtremaFilter1D filter;
    const RunResult result = RunFilter(filter, c.mode, c.signal, c.threshold);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.listed, c.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ExtremaFilter1DCases,
    ::testing::Values(
        // The peak grows down to its neighbours and is never stopped.
        FilterCase{"PeakGrowsFlat", 19, {0, 5, 0}, 100, {0, 0, 0}, {}},
        // Its first step (to 0, volume 5) exceeds the threshold.
        FilterCase{"PeakStops", 19, {0, 5, 0}, 2, {0, 5, 0}, {{1, 1, 1}}},
        // The plateau's first step goes right, to the smaller drop (volume 6, not 9); the
        // next one (to the border, volume 14) stops it.
        FilterCase{"PlateauGrowsRight", 19, {1, 4, 4, 4, 2}, 7, {1, 2, 2, 2, 2}, {{1, 1, 4}}},
        FilterCase{"PlateauStopsAtOnce", 19, {1, 4, 4, 4, 2}, 5, {1, 4, 4, 4, 2}, {{1, 1, 3}}},
        FilterCase{"MaximaOnly", 1, {3, 1, 3}, 0, {3, 1, 3}, {{1, 0, 0}, {1, 2, 2}}},
        FilterCase{"MinimaOnly", 2, {3, 1, 3}, 0, {3, 1, 3}, {{2, 1, 1}}},
        FilterCase{"BothKinds", 19, {3, 1, 3}, 0, {3, 1, 3}, {{2, 1, 1}, {1, 0, 0}, {1, 2, 2}}},
        FilterCase{"ConstantZero", 19, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, {}},
        FilterCase{"Empty", 19, {}, 10, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without margins the run must not read or write beyond the vector.
TEST(ExtremaFilter1D, DataWithoutMargins)
{
    NVector<float> data;
    const float signal[] = {1, 4, 4, 4, 2};
    ASSERT_TRUE(data.CopyFrom(signal, 5));
    ExtremaFilter1D filter;
    NVector<float> out;
    filter.Run(19, data, 7, out);
    EXPECT_EQ(std::vector<float>(out.GetElements(), out.GetElements() + 5),
              (std::vector<float>{1, 2, 2, 2, 2}));
    // In place.
    filter.Run(19, data, 7, data);
    EXPECT_EQ(std::vector<float>(data.GetElements(), data.GetElements() + 5),
              (std::vector<float>{1, 2, 2, 2, 2}));
}

// One filter runs over many signals; each run starts afresh.
TEST(ExtremaFilter1D, RunsRepeatedly)
{
    ExtremaFilter1D filter;
    std::vector<float> longSignal;
    for (int i = 0; i < 5000; ++i)
        longSignal.push_back(float((i * 37) % 11));
    const RunResult first = RunFilter(filter, 19, {0, 5, 0}, 2);
    (void)RunFilter(filter, 19, longSignal, 3);
    const RunResult again = RunFilter(filter, 19, {0, 5, 0}, 2);
    EXPECT_EQ(again.output, first.output);
    EXPECT_EQ(again.listed, first.listed);
}
