/*
 * Feeds the double helpers tables of inputs and compares both results of a call: the returned
 * value and the exponent written through a reference argument. The decimal half covers rounding to
 * a number of digits and splitting into mantissa and power of ten; the binary half covers the
 * exponent and fraction fields of a double. The edges of the range are included: zero, NaN,
 * infinity, the largest double and the smallest subnormal.
 */
#include "base/NNumeric.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// The rounded value is expected * 10^(exponent - digits + 1), with digits as capped: 1234.5 at 3
// digits gives 123 and exponent 3, so 123 * 10^1 = 1230.
struct SignificantCase
{
    const char* name;
    double x;
    int digits;
    int expected;
    int exponent;
};

class RoundToSignificantDigitsTest : public ::testing::TestWithParam<SignificantCase>
{
};

TEST_P(RoundToSignificantDigitsTest, RoundsHalfAwayFromZero)
{
    const SignificantCase& c = GetParam();
    // Starts at a value that no case expects, so a call that leaves the exponent unwritten fails,
    // also for zero and NaN.
    int exponent = 12345;
    EXPECT_EQ(RoundToSignificantDigits(c.x, c.digits, exponent), c.expected);
    EXPECT_EQ(exponent, c.exponent);
}

// A carry must not add a digit: 9.96 at two digits rounds to 100 tenths, which is given as 10 with
// exponent 1 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Values, RoundToSignificantDigitsTest,
    ::testing::Values(SignificantCase{"CarryIntoNewDigit", 9.96, 2, 10, 1},
                      SignificantCase{"RoundsDown", 1234.5, 3, 123, 3},
                      SignificantCase{"SmallValue", 0.0451, 1, 5, -2},
                      SignificantCase{"HalfGoesUp", 2.5, 1, 3, 0},
                      SignificantCase{"SignIsDropped", -2.5, 1, 3, 0},
                      SignificantCase{"CarryAtThreeDigits", 99.96, 3, 100, 2},
                      SignificantCase{"DigitsCappedAtEight", 1.23456789012, 12, 12345679, 0},
                      SignificantCase{"Zero", 0.0, 3, 0, 0},
                      SignificantCase{"NaN", std::numeric_limits<double>::quiet_NaN(), 3, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecimalCase
{
    const char* name;
    double x;
    double mantissa;
    int exponent;
};

TEST(NNumeric, SplitDecimalExponent)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const DecimalCase cases[] = {
        {"NegativeBelowOne", -0.05, -5.0, -2},
        {"AboveOne", 1234.5, 1.2345, 3},
        {"ExactPower", 1000.0, 1.0, 3},
        {"One", 1.0, 1.0, 0},
        {"JustBelowTen", 9.99, 9.99, 0},
        {"Zero", 0.0, 0.0, 0},
        {"LargestDouble", DBL_MAX, 1.7976931348623157, 308},
        // 10^324 is not a double: the split must still land in [1, 10).
        {"SmallestSubnormal", DBL_TRUE_MIN, 4.9406564584124654, -324},
    };
    for (const DecimalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int exponent = 12345;
        // Powers of ten from repeated squaring are a few units off at the extremes.
        EXPECT_NEAR(SplitDecimalExponent(c.x, exponent), c.mantissa, 1e-13);
        EXPECT_EQ(exponent, c.exponent);
    }
    // Infinity minus infinity is NaN, so a tolerance cannot judge this case; it is compared for
    // equality outside the table.
    int exponent = 12345;
    EXPECT_EQ(SplitDecimalExponent(-infinity, exponent), -infinity);
    EXPECT_EQ(exponent, 0);
}

struct BinarySplitCase
{
    const char* name;
    double x;
    double significand;
    int exponent;
};

TEST(NNumeric, SplitBinaryExponent)
{
    // The split reads the fields as they are. For zero, field 0 less the bias 1023 gives -1023,
    // and the empty fraction behind the implied leading 1 gives 1.0.
    const BinarySplitCase cases[] = {
        {"Twelve", 12.0, 1.5, 3},               // 1.5 * 2^3
        {"NegativeFraction", -0.375, -1.5, -2}, // -1.5 * 2^-2
        {"One", 1.0, 1.0, 0},
        {"Zero", 0.0, 1.0, -1023}, // exponent field 0, fraction 0
        {"Max", DBL_MAX, 2.0 - DBL_EPSILON, 1023},
    };
    for (const BinarySplitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int exponent = 12345;
        EXPECT_EQ(SplitBinaryExponent(c.x, exponent), c.significand);
        EXPECT_EQ(exponent, c.exponent);
    }
}

TEST(NNumeric, AddToBinaryExponent)
{
    EXPECT_EQ(AddToBinaryExponent(1.5, 3), 12.0);
    EXPECT_EQ(AddToBinaryExponent(12.0, -5), 0.375);
    EXPECT_EQ(AddToBinaryExponent(-3.0, 2), -12.0);
    // Zero has an empty exponent field: adding 1 makes the smallest normal number.
    EXPECT_EQ(AddToBinaryExponent(0.0, 1), DBL_MIN);
    // This variant leaves zero alone where the plain one above turns it into DBL_MIN.
    EXPECT_EQ(AddToBinaryExponentNonZero(0.0, 1), 0.0);
    EXPECT_EQ(AddToBinaryExponentNonZero(-0.75, -1), -0.375);
}

TEST(NNumeric, LeadingFractionBits)
{
    // 1.75 = 1.11b: fraction 1100...
    EXPECT_EQ(LeadingFractionBits(1.75, 0), 0);
    // The top two fraction bits are 11b = 3; four bits give 1100b = 12. The implied leading 1 and
    // the sign take no part.
    EXPECT_EQ(LeadingFractionBits(1.75, 2), 3);
    EXPECT_EQ(LeadingFractionBits(1.75, 4), 12);
    EXPECT_EQ(LeadingFractionBits(-1.75, 4), 12);
    EXPECT_EQ(LeadingFractionBits(1.0 + std::ldexp(1.0, -32), 32), 1);
    // 2^-33 lies half a unit below the last of the 32 bits, so a result of 0 shows that lower bits
    // are cut off and not rounded.
    EXPECT_EQ(LeadingFractionBits(1.0 + std::ldexp(1.0, -33), 32), 0);
    EXPECT_EQ(LeadingFractionBits(1.0 + std::ldexp(1.0, -20), 20), 1);
}
} // namespace
