#include "match/Warp1D.h"

#include "match/AlignWarp.h"

#include "GelWorld.h"
#include "MSImageReference.h"
#include "base/QPoint.h"
#include "msrun/MSImageAxes.h"
#include "numeric/NImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
WarpAxis Values(int unit, double origin, double step, int size)
{
    WarpAxis axis;
    axis.size = size;
    axis.unit = unit;
    for (int i = 0; i < size; ++i)
        axis.values.push_back(origin + step * i);
    return axis;
}

// Columns in m/z, rows in seconds (one per row from origin).
WarpGrid Grid(int width, int height, double rowOrigin = 0.0, double mzStep = 0.1)
{
    return {Values(kAxisMz, 400.0, mzStep, width), Values(kAxisSeconds, rowOrigin, 1.0, height)};
}

// Entries -left .. count + right - 1.
std::vector<float> Entries(const NVector<float>& table)
{
    std::vector<float> out;
    for (int i = -table.GetLeft(); i < table.GetCount() + table.GetRight(); ++i)
        out.push_back(table[i]);
    return out;
}

std::vector<float> Range(float first, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i)
        out.push_back(first + float(i));
    return out;
}

struct AnchorCase
{
    const char* name;
    std::vector<std::pair<int, int>> anchors;
    int foldovers;
    int left;
    int right;
    std::vector<std::pair<int, float>> entries; // row, expected table entry
};

void PrintTo(const AnchorCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowTableTest : public ::testing::TestWithParam<AnchorCase>
{
};

// Reference of 40 rows, other MS-Run of 80 rows, both one second per row from 0.
TEST_P(RowTableTest, FollowsRetainedAnchors)
{
    const AnchorCase& c = GetParam();
    AnchorList anchors;
    for (const auto& [first, second] : c.anchors)
        anchors.Add(first, second);
    Warp1D forward;
    int foldovers = -1;
    ASSERT_TRUE(
        ComputeWarp1DFromGrids(Grid(20, 40), Grid(20, 80), anchors, &forward, nullptr, &foldovers));
    EXPECT_EQ(foldovers, c.foldovers);
    const NVector<float>& rows = forward.GetYTable();
    ASSERT_EQ(rows.GetCount(), 40);
    EXPECT_EQ(rows.GetLeft(), c.left);
    EXPECT_EQ(rows.GetRight(), c.right);
    for (const auto& [row, expected] : c.entries)
        EXPECT_EQ(rows[row], expected) << "row " << row;
    EXPECT_TRUE(forward.IsYInAxisUnits());
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, RowTableTest,
    ::testing::Values(
        AnchorCase{"NoAnchors", {}, 0, 0, 40, {{0, 0}, {39, 39}, {40, 40}, {79, 79}}},
        // (20, 40) runs backwards: flattened onto (20, 50) and skipped, so rows 10 to 30 map
        // linearly onto 50 to 60; shifted by the end anchors' offsets outside them.
        AnchorCase{"BackwardAnchorFlattened",
                   {{10, 50}, {20, 40}, {30, 60}},
                   1,
                   40,
                   10,
                   {{-40, 0},
                    {0, 40},
                    {9, 49},
                    {10, 50},
                    {15, 53},
                    {20, 55},
                    {29, 60},
                    {30, 60},
                    {39, 69},
                    {49, 79}}},
        // Of equal reference rows only one anchor takes part: the later one, whose earlier twin
        // counts as running backwards.
        AnchorCase{
            "EqualFirstRows", {{10, 20}, {10, 22}}, 1, 12, 28, {{0, 12}, {10, 22}, {39, 51}}},
        // Rows outside either image take no part and are no foldovers.
        AnchorCase{"AnchorsOutsideImagesLeftOut",
                   {{10, 20}, {45, 30}, {-1, 5}, {12, 80}, {15, -3}},
                   0,
                   10,
                   30,
                   {{0, 10}, {10, 20}, {39, 49}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Warp1D, IdenticalAxesGiveIdentityWithoutMargins)
{
    Warp1D forward;
    Warp1D inverse;
    int foldovers = -1;
    ASSERT_TRUE(ComputeWarp1DFromGrids(Grid(30, 12), Grid(30, 12), AnchorList(), &forward, &inverse,
                                       &foldovers));
    EXPECT_EQ(foldovers, 0);
    for (const Warp1D* warp : {&forward, &inverse})
    {
        EXPECT_EQ(Entries(warp->GetXTable()), Range(0, 30));
        EXPECT_EQ(Entries(warp->GetYTable()), Range(0, 12));
        EXPECT_EQ(warp->GetXTable().GetLeft() + warp->GetXTable().GetRight(), 0);
        EXPECT_EQ(warp->GetYTable().GetLeft() + warp->GetYTable().GetRight(), 0);
        EXPECT_TRUE(warp->IsXInAxisUnits());
        EXPECT_TRUE(warp->IsYInAxisUnits());
    }
}

// The reference starts 5 seconds after the other MS-Run: a left margin of 5 reaching the other's
// rows 0 to 4, which the inverse maps to negative reference rows.
TEST(Warp1D, LeftMarginAndNegativeInverse)
{
    Warp1D forward;
    Warp1D inverse;
    ASSERT_TRUE(ComputeWarp1DFromGrids(Grid(4, 10, 5.0), Grid(4, 20), AnchorList(), &forward,
                                       &inverse, nullptr));
    const NVector<float>& rows = forward.GetYTable();
    EXPECT_EQ(rows.GetLeft(), 5);
    EXPECT_EQ(rows.GetRight(), 5);
    EXPECT_EQ(Entries(rows), Range(0, 20));

    const NVector<float>& back = inverse.GetYTable();
    ASSERT_EQ(back.GetCount(), 20);
    EXPECT_EQ(back.GetLeft() + back.GetRight(), 0);
    EXPECT_EQ(Entries(back), Range(-5, 20));
}

// A forward table flat over several rows lists only the first of them in the inverse.
TEST(Warp1D, InverseOfCompressedRowsListsSmallestIndex)
{
    Warp1D forward;
    Warp1D inverse;
    // Twice as many reference rows per second: reference rows 2k and 2k + 1 reach other row k.
    WarpGrid reference = Grid(4, 10);
    reference.y = Values(kAxisSeconds, 0.0, 0.5, 10);
    ASSERT_TRUE(
        ComputeWarp1DFromGrids(reference, Grid(4, 5), AnchorList(), &forward, &inverse, nullptr));
    // The last reference row lies half a row beyond the other's last row.
    EXPECT_EQ(Entries(forward.GetYTable()), (std::vector<float>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
    EXPECT_EQ(Entries(inverse.GetYTable()), (std::vector<float>{0, 1, 3, 5, 7, 9}));
}

TEST(Warp1D, DifferentUnitsUsePixelIndices)
{
    WarpGrid other = Grid(10, 6, 0.0, 0.5);
    other.x.unit = kAxisXPixels;
    Warp1D forward;
    ASSERT_TRUE(ComputeWarp1DFromGrids(Grid(20, 6, 0.0, 0.25), other, AnchorList(), &forward,
                                       nullptr, nullptr));
    EXPECT_FALSE(forward.IsXInAxisUnits());
    EXPECT_TRUE(forward.IsYInAxisUnits());
    EXPECT_EQ(Entries(forward.GetXTable()), Range(0, 20));

    // The same units give the calibration through the m/z values: two reference columns per
    // column of the other MS-Run.
    ASSERT_TRUE(ComputeWarp1DFromGrids(Grid(20, 6, 0.0, 0.25), Grid(10, 6, 0.0, 0.5), AnchorList(),
                                       &forward, nullptr, nullptr));
    EXPECT_TRUE(forward.IsXInAxisUnits());
    EXPECT_EQ(forward.GetXTable()[6], 3.0f);
    EXPECT_EQ(forward.GetXTable()[7], 4.0f); // 3.5 rounds away from zero
}

TEST(Warp1D, MapPerCoordinate)
{
    Warp1D warp;
    ASSERT_TRUE(ComputeWarp1DFromGrids(Grid(4, 10, 5.0), Grid(4, 20), AnchorList(), &warp, nullptr,
                                       nullptr));
    struct Case
    {
        QPoint in;
        QPoint out;
    };
    const Case cases[] = {
        {{2, 3}, {2, 8}},
        {{0, -5}, {0, 0}},        // left margin
        {{3, 14}, {3, 19}},       // right margin
        {{4, 6}, {kNoPixel, 11}}, // beyond the column table, row still mapped
        {{1, -6}, {1, kNoPixel}}, // before the row table's margin
        {{-1, 15}, {kNoPixel, kNoPixel}},
    };
    for (const Case& c : cases)
    {
        QPoint out;
        warp.Map(c.in, out);
        EXPECT_EQ(out.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(out.y, c.out.y) << c.in.x << "," << c.in.y;
    }
}

TEST(Warp1D, EmptyImageGivesEmptyWarp)
{
    for (const auto& [reference, other] :
         {std::pair{Grid(0, 0), Grid(5, 5)}, std::pair{Grid(5, 5), Grid(0, 0)}})
    {
        Warp1D forward;
        Warp1D inverse;
        AnchorList anchors;
        anchors.Add(0, 0);
        ASSERT_TRUE(ComputeWarp1DFromGrids(reference, other, anchors, &forward, &inverse, nullptr));
        for (const Warp1D* warp : {&forward, &inverse})
        {
            EXPECT_EQ(warp->GetXTable().GetCount() + warp->GetXTable().GetLeft() +
                          warp->GetXTable().GetRight(),
                      0);
            EXPECT_EQ(warp->GetYTable().GetCount(), 0);
            QPoint out;
            warp->Map(QPoint(0, 0), out);
            EXPECT_EQ(out.x, kNoPixel);
            EXPECT_EQ(out.y, kNoPixel);
        }
    }
}

void SetTable(NVector<float>& table, const std::vector<float>& entries)
{
    ASSERT_TRUE(table.CopyFrom(entries.data(), int(entries.size())));
}

void FillSource(NImage<std::uint16_t>& image, int width, int height)
{
    ASSERT_TRUE(image.Allocate(QPoint(width, height), 0, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[y][x] = std::uint16_t(100 * y + x);
}

std::vector<std::vector<int>> Pixels(const NImage<std::uint16_t>& image)
{
    std::vector<std::vector<int>> out(image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            out[y].push_back(image[y][x]);
    return out;
}

struct ResampleCase
{
    const char* name;
    std::vector<float> xTable;
    std::vector<float> yTable;
    std::vector<std::vector<int>> expected;
};

void PrintTo(const ResampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResampleTest : public ::testing::TestWithParam<ResampleCase>
{
};

// Source pixel (x, y) holds 100 y + x; 4 columns, 13 rows.
TEST_P(ResampleTest, GathersThroughTables)
{
    const ResampleCase& c = GetParam();
    Warp1D warp;
    SetTable(warp.GetXTable(), c.xTable);
    SetTable(warp.GetYTable(), c.yTable);
    NImage<std::uint16_t> source;
    FillSource(source, 4, 13);
    NImage<std::uint16_t> target;
    ASSERT_TRUE(warp.ApplyToImage(source, target));
    EXPECT_EQ(Pixels(target), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ResampleTest,
    ::testing::Values(
        ResampleCase{"WholeNumbersCopyPixels",
                     {2, 0, 3},
                     {1, 1, 12, 0},
                     {{102, 100, 103}, {102, 100, 103}, {1202, 1200, 1203}, {2, 0, 3}}},
        // Row 10.5 interpolates towards the next target row's source row (12), not row 11:
        // (1000 + 1200) / 2 and the like.
        ResampleCase{
            "HalfRowTowardsNextTargetRow", {1, 2}, {10.5, 12}, {{1101, 1102}, {1201, 1202}}},
        // Column 0.5 towards the next target column's source column 3: (0 + 3) / 2 truncated.
        ResampleCase{"HalfColumnTruncated", {0.5, 3}, {0}, {{1, 3}}},
        // Entries outside the source read 0, also as interpolation partners.
        ResampleCase{"OutsideSourceIsZero",
                     {-1, 1, 4, 100000},
                     {-3, 2, 13, 1e9f},
                     {{0, 0, 0, 0}, {0, 201, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        ResampleCase{"HalfRowTowardsOutside", {1}, {12.5, 20}, {{600}, {0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Warp1D, MapRoundsEntriesHalfAwayFromZero)
{
    // Entries that are no whole numbers, halves, the floats next to halves, and the ends of
    // the int range.
    const std::vector<float> entries = {-2.5f, -1.5f, -0.5f, -0.49999997f, -0.0f, 0.49999997f, 0.5f,
                                        0.50000006f, 1.5f, 2.5f, 2.4999998f, 7.75f, -7.25f,
                                        8388607.5f, -8388607.5f, 2147483520.0f, -2147483520.0f,
                                        2147483648.0f, -2147483648.0f, 3e9f};
    Warp1D warp;
    SetTable(warp.GetXTable(), entries);
    SetTable(warp.GetYTable(), {0});
    for (int i = 0; i < int(entries.size()); ++i)
    {
        const double rounded = std::round(double(entries[std::size_t(i)]));
        const int expected = std::fabs(rounded) < 2147483647.0 ? int(rounded) : kNoPixel;
        QPoint out;
        warp.Map(QPoint(i, 0), out);
        EXPECT_EQ(out.x, expected) << entries[std::size_t(i)];
    }
}

TEST(Warp1D, NonFiniteEntriesReadZeroAndMapNowhere)
{
    Warp1D warp;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SetTable(warp.GetXTable(), {nan, 1, inf});
    SetTable(warp.GetYTable(), {0, -inf});
    NImage<std::uint16_t> source;
    FillSource(source, 3, 2);
    NImage<std::uint16_t> target;
    ASSERT_TRUE(warp.ApplyToImage(source, target));
    EXPECT_EQ(Pixels(target), (std::vector<std::vector<int>>{{0, 1, 0}, {0, 0, 0}}));
    QPoint out;
    warp.Map(QPoint(0, 1), out);
    EXPECT_EQ(out.x, kNoPixel);
    EXPECT_EQ(out.y, kNoPixel);
}

// An axis whose values are not all finite.
class BrokenAxis : public ImageAxes::Axis
{
public:
    BrokenAxis(int unit, int size) : m_size(size) { m_unit = unit; }
    double GetValue(int index) const override
    {
        return index == 1 ? std::numeric_limits<double>::quiet_NaN() : index;
    }
    int GetIndex(double) const override { return kNoPixel; }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override { return nullptr; }
    void Clear() override {}

private:
    int m_size;
};

Ptr<Gel> OpenRun(const std::string& name, int width, int height, double mzStep)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-warp-" +
                             std::to_string(getpid()) + "-" + name + ".ims";
    msimage_test::Image image(height, msimage_test::Row(width, 1));
    EXPECT_TRUE(msimage_test::WriteImage(path, image));
    Ptr<Gel> gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    EXPECT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(400.0, mzStep, width));
    axes->SetYAxis(std::make_unique<BrokenAxis>(kAxisSeconds, height));
    gel->SetAxes(std::move(axes));
    return gel;
}

// Through the MS-Runs: the sizes of their images, the m/z calibration of their axes, and row
// indices where an axis has values that are not finite.
TEST(Warp1D, FromMSRuns)
{
    Ptr<Gel> reference = OpenRun("reference", 8, 6, 0.5);
    Ptr<Gel> other = OpenRun("other", 4, 9, 1.0);
    Warp1D forward;
    Warp1D inverse;
    AnchorList anchors;
    anchors.Add(2, 5);
    ASSERT_TRUE(ComputeWarp1DFromAnchors(reference.Get(), other.Get(), anchors, &forward, &inverse,
                                         nullptr));
    EXPECT_TRUE(forward.IsXInAxisUnits());
    EXPECT_EQ(Entries(forward.GetXTable()), (std::vector<float>{0, 1, 1, 2, 2, 3, 3, 4}));
    EXPECT_FALSE(forward.IsYInAxisUnits());
    EXPECT_EQ(Entries(forward.GetYTable()), Range(0, 9)); // rows shifted by 3, margin 3
    EXPECT_EQ(forward.GetYTable().GetLeft(), 3);
    EXPECT_EQ(inverse.GetYTable().GetCount(), 9);

    // The landmark warp without landmarks is the calibration alone.
    Warp1D landmarks;
    ASSERT_TRUE(ComputeWarp1DFromLandmarks(reference.Get(), other.Get(), &landmarks, nullptr, true,
                                           nullptr));
    EXPECT_EQ(Entries(landmarks.GetXTable()), Entries(forward.GetXTable()));
    EXPECT_EQ(Entries(landmarks.GetYTable()), Range(0, 9)); // right margin 3
}

// The alignment commands' warp: the landmark warp's mapping, -32000 beyond the reference.
TEST(Warp1D, AlignWarpMapsThroughTheLandmarkWarp)
{
    Ptr<Gel> reference = OpenRun("align-reference", 8, 6, 0.5);
    Ptr<Gel> other = OpenRun("align-other", 4, 9, 1.0);
    const std::unique_ptr<BaseAlignCmd::Warp> warp = MakeAlignWarp(*reference, *other);
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(warp->Map(QPoint(5, 2)), QPoint(3, 2));
    EXPECT_EQ(warp->Map(QPoint(8, 2)), QPoint(kNoPixel, 2));
}
} // namespace
