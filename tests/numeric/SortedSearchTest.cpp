#include "numeric/SortedSearch.h"

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct NearestCase
{
    std::vector<double> values;
    double x;
    int expected;
};

/// The value nearest x by a linear search (a tie between two values goes to the larger), or
/// none outside the values' span; duplicates make indices ambiguous, values are not.
std::optional<double> BruteNearest(const std::vector<double>& v, double x)
{
    const double low = std::min(v.front(), v.back());
    const double high = std::max(v.front(), v.back());
    if (x < low - 1e-6 || x > high + 1e-6)
        return std::nullopt;
    double best = v.front();
    for (double d : v)
        if (std::fabs(d - x) < std::fabs(best - x) ||
            (std::fabs(d - x) == std::fabs(best - x) && d > best))
            best = d;
    return best;
}

std::optional<double> Found(const std::vector<double>& v, double x)
{
    const int i = FindNearestIndex(v.data(), int(v.size()), x);
    if (i == -32000)
        return std::nullopt;
    return v[std::size_t(i)];
}

} // namespace

TEST(SortedSearch, NearestIndexCases)
{
    const std::vector<NearestCase> cases = {
        {{1, 2, 4}, 3.0, 2},       // a tie goes to the upper index
        {{1, 2, 4}, 4.0000001, 2}, // an end matches within 1e-6
        {{1, 2, 4}, 5.0, -32000},  // outside
        {{1, 2, 4}, 0.5, -32000},  //
        {{1, 2, 4}, 2.9, 1},       //
        {{4, 2, 1}, 3.0, 0},       // descending: a tie goes to the lower index
        {{4, 2, 1}, 2.9, 1},       //
        {{4, 2, 1}, 1.2, 2},       //
        {{4, 2, 1}, 4.5, -32000},  //
        {{}, 1.0, -32000},         // empty
        {{7}, 7.0000004, 0},       // one value
        {{7}, 8.0, -32000},        //
        {{1, 1, 1, 3}, 1.0, 0},    // first end before any search
    };
    for (const NearestCase& c : cases)
        EXPECT_EQ(FindNearestIndex(c.values.data(), int(c.values.size()), c.x), c.expected)
            << "x " << c.x << " over " << c.values.size() << " values";
}

TEST(SortedSearch, LastNotBelowInDescendingValues)
{
    const std::vector<double> v = {9, 7, 7, 4, 1};
    const int n = int(v.size());
    EXPECT_EQ(FindLastNotBelow(v.data(), n, 10.0), -1);
    EXPECT_EQ(FindLastNotBelow(v.data(), n, 9.0), 0);
    EXPECT_EQ(FindLastNotBelow(v.data(), n, 7.0), 2);
    EXPECT_EQ(FindLastNotBelow(v.data(), n, 5.0), 2);
    EXPECT_EQ(FindLastNotBelow(v.data(), n, 0.0), 4);
}

// Random sorted arrays with repeated values: the insert position against Python's
// bisect.bisect_left, the nearest index against a brute-force search both ways.
TEST(SortedSearch, RandomArraysAgreeWithBisectAndBruteForce)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> size(1, 40);
    std::uniform_int_distribution<int> value(0, 60);
    TempFolder folder;
    std::ostringstream table;
    std::vector<std::pair<std::vector<double>, double>> cases;
    for (int c = 0; c < 300; ++c)
    {
        std::vector<double> v(std::size_t(size(random)));
        for (double& d : v)
            d = value(random) * 0.5;
        std::sort(v.begin(), v.end());
        const double x = (value(random) - 5) * 0.5 + (c % 3 == 0 ? 0.25 : 0.0);
        cases.emplace_back(v, x);
        table << x;
        for (double d : v)
            table << '\t' << d;
        table << '\n';
    }
    const std::string input = folder / "cases.tsv";
    const std::string script = folder / "insert_positions.py";
    std::ofstream(input) << table.str();
    std::ofstream(script) << "import bisect, sys\n"
                             "for line in open(sys.argv[1]):\n"
                             "    f = [float(t) for t in line.split('\\t')]\n"
                             "    print(bisect.bisect_left(f[1:], f[0]))\n";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + script + " " + input, output), 0) << output;
    std::istringstream expected(output);
    for (const auto& [v, x] : cases)
    {
        int position = -1;
        ASSERT_TRUE(expected >> position);
        const int n = int(v.size());
        EXPECT_EQ(FindInsertPosition(v.data(), n, x), position);
        EXPECT_EQ(Found(v, x), BruteNearest(v, x));
        const std::vector<double> down(v.rbegin(), v.rend());
        EXPECT_EQ(Found(down, x), BruteNearest(down, x));
    }
}
