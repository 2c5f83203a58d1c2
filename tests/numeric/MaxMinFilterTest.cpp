/*
 * Tests a sliding maximum or minimum over a signal, with a window reaching a given half width to
 * both sides. Hand-worked results come first, then a comparison with a direct search of each
 * window, and last the reuse of one filter object for signals of changing length.
 */
#include "numeric/MaxMinFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
// Runs a new filter on a copy of the signal, with an output vector already of the right length.
std::vector<int> Filter(const std::vector<int>& signal, int halfWidth, bool isMax)
{
    NVector<int> in;
    EXPECT_TRUE(in.CopyFrom(signal.data(), int(signal.size())));
    NVector<int> out(int(signal.size()));
    MaxMinFilter<int> filter(halfWidth, isMax);
    filter.Apply(in, out);
    return std::vector<int>(out.GetElements(), out.GetElements() + out.GetCount());
}

// Window clamped to the signal, which is the same as repeating the first and last samples.
std::vector<int> Naive(const std::vector<int>& signal, int halfWidth, bool isMax)
{
    const int n = int(signal.size());
    std::vector<int> out(signal.size());
    for (int i = 0; i < n; ++i)
    {
        const auto first = signal.begin() + std::max(0, i - halfWidth);
        // The +1 makes this one past the last sample, as the algorithms expect. At i = 0 with half
        // width 1 the window is samples 0 and 1. The half width must not be negative here.
        const auto last = signal.begin() + std::min(n - 1, i + halfWidth) + 1;
        out[std::size_t(i)] =
            isMax ? *std::max_element(first, last) : *std::min_element(first, last);
    }
    return out;
}
} // namespace

TEST(MaxMinFilter, HandWorkedSignals)
{
    const std::vector<int> signal = {1, 3, 2, 5, 4};
    // Index 0 sees 1 and 3, index 2 sees 3, 2 and 5. Below, a half width of 0 or less returns the
    // signal itself, and 7 covers all of it from any position.
    EXPECT_EQ(Filter(signal, 1, true), (std::vector<int>{3, 3, 5, 5, 5}));
    EXPECT_EQ(Filter(signal, 1, false), (std::vector<int>{1, 1, 2, 2, 4}));
    EXPECT_EQ(Filter(signal, 0, true), signal);
    EXPECT_EQ(Filter(signal, 0, false), signal);
    EXPECT_EQ(Filter(signal, 7, true), (std::vector<int>{5, 5, 5, 5, 5}));
    EXPECT_EQ(Filter(signal, -3, true), signal);
    EXPECT_TRUE(Filter({}, 3, true).empty());

    // A short out is sized, not overrun.
    NVector<int> in;
    ASSERT_TRUE(in.CopyFrom(signal.data(), 5));
    NVector<int> out;
    MaxMinFilter<int>(1, true).Apply(in, out);
    EXPECT_EQ(std::vector<int>(out.GetElements(), out.GetElements() + out.GetCount()),
              (std::vector<int>{3, 3, 5, 5, 5}));
}

TEST(MaxMinFilter, AgreesWithNaiveWindowForEveryWidth)
{
    std::mt19937 random(777);
    for (int n = 1; n <= 40; ++n)
    {
        std::vector<int> signal(static_cast<std::size_t>(n));
        for (int& v : signal)
            v = int(random() % 2001) - 1000;
        // Goes past n so that windows wider than the whole signal are covered too.
        for (int k = 0; k <= n + 2; ++k)
        {
            for (const bool isMax : {true, false})
            {
                SCOPED_TRACE("n " + std::to_string(n) + " k " + std::to_string(k)
                             + (isMax ? " max" : " min"));
                ASSERT_EQ(Filter(signal, k, isMax), Naive(signal, k, isMax));
            }
        }
    }
}

// One filter reused over signals of changing length, in place and into another vector.
TEST(MaxMinFilter, ReusedInPlace)
{
    std::mt19937 random(99);
    MaxMinFilter<int> filter(4, false);
    NVector<int> in;
    NVector<int> out;
    // Lengths shrink, drop to 0 and grow beyond any earlier one, so state left over from a longer
    // signal would show.
    for (const int n : {50, 3, 17, 0, 120, 9})
    {
        SCOPED_TRACE(n);
        std::vector<int> signal(static_cast<std::size_t>(n));
        for (int& v : signal)
            v = int(random() % 100);
        ASSERT_TRUE(in.CopyFrom(signal.data(), n));
        ASSERT_TRUE(out.SetCount(n));
        filter.Apply(in, out);
        const std::vector<int> expected = Naive(signal, 4, false);
        EXPECT_EQ(std::vector<int>(out.GetElements(), out.GetElements() + n), expected);
        // Input and output are the same vector, so a sample must not be overwritten while a later
        // window still needs it.
        filter.Apply(in, in);
        EXPECT_EQ(std::vector<int>(in.GetElements(), in.GetElements() + n), expected);
    }
}
