/*
 * Checks the mapping between masses and integer bins in both directions. A scale has 2^a bins for
 * each doubling of the mass above the threshold 2^b, another table from zero up to it, and a bin
 * offset f0 that is subtracted at the end. Hand-worked values pin the tables, sweeps and seeded
 * random masses check the properties that must hold between them, and the last tests let the scale
 * choose its own parameters from a mass range and a resolution. Most scales come from the helper
 * Scale, which goes through the stored-parameter path.
 */
#include "msrun/MassScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using MSFile::MassScale;
using MSFile::MassScaleParams;

namespace
{
// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. The casts narrow silently, so a must lie in 0..255 and b in -128..127.
MassScale Scale(int a, int b, std::int32_t f0 = 0)
{
    MassScale scale;
    EXPECT_TRUE(scale.SetUpFromParams(MassScaleParams{std::uint8_t(a), std::int8_t(b), f0}));
    return scale;
}
} // namespace

// Expected bins worked by hand from the tables: for a = 0 the octave table is Y = (0, 1) and the
// table below the threshold Y = (0, 1.2, 2); for a = 2, Y = (0, 1.3166, 2.3699, 3.2476, 4) above
// and the 8-segment table of n = 3 below.
TEST(MassScale, ToBinMatchesHandWorkedTables)
{
    struct Case
    {
        int a;
        int b;
        std::int32_t f0;
        double mass;
        std::int32_t bin;
    };
    // To trace 1.9 with a = 2, b = -1: the threshold 0.5 has bin 2^3 = 8, and 1.9 lies one octave
    // up, which starts at 12. Its fraction 0.9 x 4 = 3.6 falls in the last segment: 3.2476 + 0.6 x
    // 0.7524 = 3.70, so 15.70 rounds to 16.
    const Case cases[] = {
        {0, 0, 0, 0.2, 0},  // 0.2 x 2.4 = 0.48
        {0, 0, 0, 0.25, 1}, // 0.6
        {0, 0, 0, 0.75, 2}, // 1.2 + 0.25 x 1.6 = 1.6
        {0, 0, 0, 1.0, 2},  // threshold: 2^(a+1)
        {0, 0, 0, 2.9, 3},  // octave 1, x = 1.45 rounds down
        {0, 0, 0, 3.0, 4},  // x = 1.5 rounds half away from zero
        {0, 0, 1, 3.0, 3},  // the bin offset is subtracted
        {2, -1, 0, 0.1, 2}, // below the threshold 0.5
        {2, -1, 0, 0.3, 5},    {2, -1, 0, 0.45, 7}, {2, -1, 0, 0.7, 10}, // 0.7 = 1.4 x 2^-1
        {2, -1, 0, 1.9, 16},   {2, -1, 0, 5.0, 21}, // 1.25 x 2^2: 1 + 3 x 4 + 8
        {2, -1, 0, 100.0, 39},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("a " + std::to_string(c.a) + " b " + std::to_string(c.b) + " mass " +
                     std::to_string(c.mass));
        EXPECT_EQ(Scale(c.a, c.b, c.f0).ToBin(c.mass), c.bin);
    }
}

TEST(MassScale, FromBinMatchesHandWorkedTables)
{
    // Bin 13 is one bin past mass 1.0, whose bin is 12. The first segment spans 1.3166 bins over a
    // quarter of the octave, so the mass is 1 + 0.25 / 1.3166 = 1.1899.
    const MassScale scale = Scale(2, -1);
    EXPECT_NEAR(scale.FromBin(4), 0.20577018467643, 1e-12);
    EXPECT_DOUBLE_EQ(scale.FromBin(8), 0.5);
    EXPECT_DOUBLE_EQ(scale.FromBin(12), 1.0);
    EXPECT_NEAR(scale.FromBin(13), 1.18988095238095, 1e-12);
    EXPECT_DOUBLE_EQ(scale.FromBin(20), 4.0);
    EXPECT_NEAR(scale.FromBin(39), 107.48571428571428, 1e-9);
    EXPECT_NEAR(Scale(0, 0).FromBin(1), 0.41666666666667, 1e-12);
}

TEST(MassScale, ThresholdAndZeroAreContinuous)
{
    const struct
    {
        int a;
        int b;
        std::int32_t f0;
    } scales[] = {{0, 0, 0}, {3, -4, 7}, {12, 6, 1000}, {20, 8, 123456}, {30, -20, 5}};
    for (const auto& s : scales)
    {
        SCOPED_TRACE("a " + std::to_string(s.a) + " b " + std::to_string(s.b));
        const MassScale scale = Scale(s.a, s.b, s.f0);
        // Computed in 64 bits because a = 30 gives 2^31, one more than an int32 holds; less the
        // offset 5 it fits again. For a = 3 and f0 = 7 it is 16 - 7 = 9.
        const std::int64_t atThreshold = (std::int64_t(1) << (s.a + 1)) - s.f0;
        // The threshold is where the two tables meet, so the comparison is exact: a gap or an
        // overlap there would shift this bin.
        EXPECT_EQ(scale.ToBin(std::ldexp(1.0, s.b)), atThreshold);
        EXPECT_EQ(scale.FromBin(std::int32_t(atThreshold)), std::ldexp(1.0, s.b));
        EXPECT_EQ(scale.ToBin(0.0), -s.f0);
        // Negative zero is mass zero, not a negative mass without a bin.
        EXPECT_EQ(scale.ToBin(-0.0), -s.f0);
        EXPECT_EQ(scale.FromBin(-s.f0), 0.0);
    }
}

TEST(MassScale, MassesOutsideTheScaleHaveNoBin)
{
    const MassScale scale = Scale(10, 2, 50);
    // So small a mass would round to the bin of zero, -50; the sign has to be tested before
    // rounding.
    EXPECT_EQ(scale.ToBin(-1e-300), MassScale::kNoBin);
    EXPECT_EQ(scale.ToBin(-5.0), MassScale::kNoBin);
    EXPECT_EQ(scale.ToBin(-std::numeric_limits<double>::infinity()), MassScale::kNoBin);
    EXPECT_EQ(scale.ToBin(std::numeric_limits<double>::quiet_NaN()), MassScale::kNoBin);
    // Far masses saturate instead of wrapping into valid bins.
    EXPECT_EQ(scale.ToBin(std::numeric_limits<double>::infinity()),
              std::numeric_limits<std::int32_t>::max());
    // 1e300 is about 2^996.6, some 869 octaves above the threshold 2^127. At 2^30 bins each, that
    // is far past the int32 range.
    EXPECT_EQ(Scale(30, 127).ToBin(1e300), std::numeric_limits<std::int32_t>::max());
}

TEST(MassScale, RefusesStoredParametersBeyondItsTables)
{
    // A refused set-up must leave the earlier parameters whole, hence values that differ from the
    // refused ones.
    MassScale scale = Scale(5, 1, 9);
    // 31 is the first count past the limit of 30 octave bits, 255 the largest that the stored byte
    // can hold.
    EXPECT_FALSE(scale.SetUpFromParams(MassScaleParams{31, 0, 0}));
    EXPECT_FALSE(scale.SetUpFromParams(MassScaleParams{255, 0, 0}));
    EXPECT_EQ(scale.GetOctaveBits(), 5);
    EXPECT_EQ(scale.GetBinOffset(), 9);
}

// Every bin of the range maps to a mass that maps back to it.
TEST(MassScale, ToBinOfFromBinIsTheIdentityOverTheRange)
{
    const struct
    {
        int a;
        int b;
        std::int32_t f0;
        std::int32_t count;
    } scales[] = {{0, 0, 0, 200},           {1, -3, 0, 500},         {4, 3, 10, 4000},
                  {9, 6, 4000, 30000},      {14, 5, 90000, 1000000}, {23, -10, 0, 1000000},
                  {30, 7, 1 << 30, 1000000}};
    for (const auto& s : scales)
    {
        SCOPED_TRACE("a " + std::to_string(s.a) + " b " + std::to_string(s.b));
        const MassScale scale = Scale(s.a, s.b, s.f0);
        // The loop ends after five failures, as a wrong table could otherwise log about a million
        // lines.
        int failures = 0;
        // From mass 0 (bin -f0), or a stretch of the masses below bin 0 when f0 is large.
        for (std::int32_t k = -std::min(s.f0, 100000); k < s.count && failures < 5; ++k)
        {
            // ToBin rounds to the nearest bin, so the error of the interpolation in FromBin does
            // no harm while it stays under half a bin.
            const std::int32_t back = scale.ToBin(scale.FromBin(k));
            if (back != k)
            {
                ++failures;
                ADD_FAILURE() << "bin " << k << " comes back as " << back;
            }
        }
    }
}

// Bin positions follow 2^a log2(m) within one bin where the tables are fine enough, and the width
// of every bin relative to its mass stays within 1/16 of that of the exact log2 scale.
TEST(MassScale, BinsFollowTheLogarithm)
{
    for (int a : {0, 1, 3, 5, 7, 12, 20})
    {
        SCOPED_TRACE("a " + std::to_string(a));
        const int b = 2;
        const MassScale scale = Scale(a, b);
        const double bins = std::ldexp(1.0, a);
        // Relative width of one bin on an exact log2 scale: 1 for a = 0, where each bin doubles
        // the mass, and 0.0905 for a = 3.
        const double reference = std::exp2(1.0 / bins) - 1.0;
        const std::int32_t first = 2 << a; // the threshold's bin
        // Six octaves, or 400000 bins where that is less: for a = 20 six octaves would be 6291456
        // bins.
        const std::int32_t last = first + std::int32_t(std::min(bins * 6, 400000.0));
        double worst = 0.0;
        for (std::int32_t k = first; k < last; ++k)
        {
            const double m = scale.FromBin(k);
            const double width = (scale.FromBin(k + 1) - m) / m;
            worst = std::max(worst, std::abs(width - reference) / reference);
        }
        EXPECT_LT(worst, 1.0 / 16);
        // Each further bit doubles the number of bins that a given distance from the logarithm
        // spans, so above 7 bits only the widths are held to a limit.
        if (a > 7)
            continue;
        std::mt19937 random(a);
        std::uniform_real_distribution<double> exponent(b, b + 6);
        for (int i = 0; i < 2000; ++i)
        {
            const double m = std::exp2(exponent(random));
            // For a = 3 and mass 8 this is 16 + 8 x (3 - 2) = 24. Rounding takes up to half of the
            // allowed bin; the other half is left for the table.
            const double ideal = (2 << a) + bins * (std::log2(m) - b);
            EXPECT_LE(std::abs(scale.ToBin(m) - ideal), 1.0) << m;
        }
    }
}

TEST(MassScale, MassesComeBackWithinOneBin)
{
    const MassScale scale = Scale(11, 4, 3000);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> mass(0.0, 3000.0);
    for (int i = 0; i < 5000; ++i)
    {
        const double m = mass(random);
        const std::int32_t k = scale.ToBin(m);
        // The mass may lie on the lower side of bin k, where the width can differ, so a whole bin
        // is allowed although rounding alone gives about half.
        const double width = scale.FromBin(k + 1) - scale.FromBin(k);
        EXPECT_LE(std::abs(scale.FromBin(k) - m), width) << m;
    }
}

// One octave bit less halves the bin numbers.
TEST(MassScale, OneBitLessHalvesTheBins)
{
    for (int a : {6, 13, 25})
    {
        const MassScale full = Scale(a, -2);
        const MassScale half = Scale(a - 1, -2);
        std::mt19937 random(a);
        std::uniform_real_distribution<double> exponent(-8.0, 12.0);
        for (int i = 0; i < 3000; ++i)
        {
            const double m = std::exp2(exponent(random));
            // Rounding accounts for up to 0.5 in the half scale and 0.25 in the halved full one,
            // which leaves 0.25 for a difference between the tables.
            EXPECT_LE(std::abs(half.ToBin(m) - full.ToBin(m) / 2.0), 1.0) << "a " << a << " " << m;
        }
    }
}

TEST(MassScale, SetUpFromRangePlacesTheRangeInTheBins)
{
    struct Case
    {
        const char* name;
        double mMin;
        double mMax;
        std::int32_t maxBins;
        // A resolution of 0 asks for nothing: BelowOnly counts as reached with r1 = 0.
        double r0;
        double r1;
        // The expected return value. False means a coarser scale than asked for, but one that is
        // set up and still has to hold the range.
        bool reached;
    };
    // In TooManyBinsShrinksA, 1e-5 calls for 16 octave bits, as 0.709 / 2^17 = 5.4e-6. That makes
    // 65536 bins for each of the nearly 20 octaves from 1 to 1e6, against 1000 allowed.
    const Case cases[] = {
        {"AboveOnly", 100.0, 2000.0, 100000000, 0.0, 1e-5, true},
        {"BothResolutions", 50.0, 1500.0, 100000000, 1e-3, 5e-6, true},
        {"BelowOnly", 0.0, 900.0, 100000000, 1e-3, 0.0, true},
        {"NegativeMinimum", -10.0, 500.0, 100000000, 0.0, 1e-4, true},
        {"TooFineForThirtyBits", 100.0, 200.0, 100000000, 0.0, 1e-12, false},
        {"TooManyBinsShrinksA", 1.0, 1e6, 1000, 0.0, 1e-5, false},
        {"TooManyBinsRaisesB", 1.0, 1e6, 5000, 1e-2, 1e-5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MassScale scale;
        EXPECT_EQ(scale.SetUpFromRange(c.mMin, c.mMax, c.maxBins, c.r0, c.r1), c.reached);
        // The range starts at bin 0; a negative minimum counts as mass zero.
        EXPECT_EQ(scale.ToBin(std::max(c.mMin, 0.0)), 0);
        EXPECT_GE(scale.ToBin(c.mMax), 0);
        EXPECT_LT(scale.ToBin(c.mMax), c.maxBins);
        EXPECT_LE(scale.GetOctaveBits(), 30);
    }
}

TEST(MassScale, SetUpFromRangeReachesTheAskedResolution)
{
    MassScale scale;
    ASSERT_TRUE(scale.SetUpFromRange(200.0, 1000.0, MassScale::kMaxBinCount, 0.0, 1e-5));
    // Half a bin relative to its mass, at a mass well inside the range.
    const std::int32_t k = scale.ToBin(500.0);
    // Sixteen octave bits give about ln 2 / 2^17 = 5.3e-6 here. One bit more would give 2.6e-6 and
    // fall under the lower limit.
    const double halfWidth = (scale.FromBin(k + 1) - scale.FromBin(k)) / 2 / 500.0;
    EXPECT_LE(halfWidth, 1.1e-5);
    EXPECT_GT(halfWidth, 0.4e-5); // not far finer than asked
}

TEST(MassScale, SetUpFromRangeRefusesBadRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        double mMin;
        // NaN compares false with everything, so a test for an inverted range alone would let it
        // through. NonPositive has no mass above zero to place.
        double mMax;
    } cases[] = {{"Inverted", 500.0, 100.0},
                 {"Empty", 100.0, 100.0},
                 {"NaN", nan, 100.0},
                 {"Infinite", 1.0, inf},
                 {"NonPositive", -5.0, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MassScale scale = Scale(7, 3, 42);
        EXPECT_FALSE(scale.SetUpFromRange(c.mMin, c.mMax, 1000000, 0.0, 1e-4));
        EXPECT_EQ(scale.GetOctaveBits(), 7);
        EXPECT_EQ(scale.GetBinOffset(), 42);
    }
}

TEST(MassScale, OctaveBitsForAResolution)
{
    // HarmonicSum(4) = 1/16 + 1/17 + ... + 1/31; the half width of i bits is that over 2^(i+1).
    const double sum = 0.7090162022075267;
    double achieved = 0.0;
    // The result is the smallest i whose half width is not above the one asked for: 8 bits give
    // 0.709 / 512 = 1.38e-3, too coarse, and 9 give 6.9e-4.
    EXPECT_EQ(MassScale::GetOctaveBits(1e-3, achieved), 9);
    EXPECT_NEAR(achieved, sum / 1024, 1e-15);
    EXPECT_EQ(MassScale::GetOctaveBits(sum / 1024 * (1 + 1e-12), achieved), 9);
    EXPECT_EQ(MassScale::GetOctaveBits(sum / 1024 * (1 - 1e-12), achieved), 10);
    EXPECT_EQ(MassScale::GetOctaveBits(1e-12, achieved), 31);
    // 31 tells that even 30 bits are too coarse; the width reported is still that of 30 bits, sum
    // / 2^31.
    EXPECT_NEAR(achieved, sum / std::ldexp(1.0, 31), 1e-20);
    EXPECT_EQ(MassScale::GetOctaveBits(0.0, achieved), 31); // no width is fine enough
    EXPECT_EQ(MassScale::GetOctaveBits(5.0, achieved), 0);  // coarser than one bin per octave
}
