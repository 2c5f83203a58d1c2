/*
 * Checks that a report bound widens outward by 5e-6 of its own size, so 200 gives 199.999 and
 * 200.001, while -2.5 gives -2.5000125 and -2.4999875.
 */
#include "ui/QTableReportValues.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace
{
struct BoundCase
{
    const char* name;
    double bound;
    double lower; // expected WidenLower
    double upper; // expected WidenUpper
};

class WidenBound : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(WidenBound, MovesOutwardByItsMagnitude)
{
    const BoundCase& c = GetParam();
    EXPECT_DOUBLE_EQ(QTableReportValues::WidenLower(c.bound), c.lower);
    EXPECT_DOUBLE_EQ(QTableReportValues::WidenUpper(c.bound), c.upper);
    // EXPECT_DOUBLE_EQ forgives a few units in the last place, so these two checks separately
    // demand that a bound does not move inward. Equality must pass for zero and for the ends held
    // at DBL_MAX.
    EXPECT_LE(QTableReportValues::WidenLower(c.bound), c.bound);
    EXPECT_GE(QTableReportValues::WidenUpper(c.bound), c.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, WidenBound,
    ::testing::Values(BoundCase{"Positive", 200.0, 199.999, 200.001},
                      BoundCase{"Negative", -2.5, -2.5000125, -2.4999875},
                      BoundCase{"Zero", 0.0, 0.0, 0.0},
                      BoundCase{"LargestStaysFinite", DBL_MAX, DBL_MAX * (1 - 5e-6), DBL_MAX},
                      BoundCase{"LowestStaysFinite", -DBL_MAX, -DBL_MAX, -DBL_MAX * (1 - 5e-6)}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
