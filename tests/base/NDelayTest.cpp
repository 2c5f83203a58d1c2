/*
 * Checks how NDelay converts seconds and when it counts as over. The end is fixed by construction
 * or Restart, so SetDelay alone does not move it.
 */
#include "base/NDelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

TEST(NDelay, KeepsWholeMillisecondsInHundredsOfNanoseconds)
{
    struct Case
    {
        const char* name;
        double seconds;
        std::int64_t delay;
    };
    // For example, 1.9999 s is 1999.9 ms, cut to 1999 ms and held as 1999 * 10000 = 19990000.
    const Case cases[] = {
        {"TenthOfASecond", 0.1, 1000000},
        {"BelowAMillisecond", 0.0004, 0},
        {"TruncatedNotRounded", 1.9999, 19990000},
        {"NegativeTowardZero", -0.0015, -10000},
        {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starting from an hour means a result of 0 must come from SetDelay.
        NDelay delay(3600.0);
        delay.SetDelay(c.seconds);
        EXPECT_EQ(delay.GetDelay(), c.delay);
    }
}

TEST(NDelay, EndsTheDelayAfterConstruction)
{
    const auto before = NDelay::Clock::now();
    const NDelay delay(0.1);
    const auto after = NDelay::Clock::now();
    const std::chrono::milliseconds tenth(100);
    // The constructor reads the clock between the two readings, which bracket the end.
    EXPECT_LE(before + tenth, delay.GetEnd());
    EXPECT_LE(delay.GetEnd(), after + tenth);
}

TEST(NDelay, IsDueOnlyOnceRestartedPastItsEnd)
{
    NDelay delay(3600.0);
    EXPECT_FALSE(delay.IsDue());
    delay.SetDelay(0.0004);
    EXPECT_FALSE(delay.IsDue()); // the end stays until a restart
    delay.Restart();
    EXPECT_TRUE(delay.IsDue());
    EXPECT_TRUE(NDelay(0.0004).IsDue());
}
