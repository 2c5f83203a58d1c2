/*
 * Checks the height field that Image3D builds from a 16-bit image: scales, heights, normals,
 * interpolated samples and the conversions between pixels and points. A second group adds box
 * outlines to the overlay grid and compares the bit masks left in each pixel's records. Tests that
 * need heights go through BuildField, and the overlay tests then call ResetOverlays with the grid
 * size before AddOutline. The last test covers RunPixelMap alone, the mapping between run and
 * image pixels. Rectangles here are given by their inclusive corners, so QRect(2, 2, 3, 3) spans
 * two pixels each way.
 */
#include "view3d/Image3D.h"

#include "numeric/DisplayColorTables.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NChainCode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Gives every pixel the same value; tests that need a slope overwrite single columns afterwards.
// The caller owns the image.
std::unique_ptr<NImage<std::uint16_t>> NewImage(int width, int height, std::uint16_t value)
{
    auto made = std::make_unique<NImage<std::uint16_t>>();
    NImage<std::uint16_t>& image = *made;
    EXPECT_TRUE(image.Allocate(QPoint(width, height), 0, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = value;
    return made;
}

/// A field built in the owner's order.
void BuildField(Image3D& field, const NImage<std::uint16_t>& image)
{
    // The order matters: the minimum and maximum read for SetScale come from ComputeRange, and
    // Build comes last, once the scale is set. The cast keeps the difference within 16 bits before
    // it is widened to int; a flat image gives 0.
    field.ComputeRange(image);
    field.SetScale(image.GetWidth(), image.GetHeight(),
                   int(std::uint16_t(field.GetMaximum() - field.GetMinimum())));
    field.Build(image);
}

/// Distinct overlay addresses; the field never reads through them.
const BaseSpotOverlay* FakeOverlay(int n)
{
    // Static storage keeps the addresses valid and distinct for the whole run. There are eight
    // slots, so n must lie between 0 and 7.
    static char slots[8];
    return reinterpret_cast<const BaseSpotOverlay*>(&slots[n]);
}

/// A map whose region is the image itself.
RunPixelMap Identity(int width, int height)
{
    // The far corner is inclusive, hence width - 1 and height - 1: a 5 by 5 image gets corners 0
    // and 4, and a step of one run pixel per image pixel.
    return RunPixelMap{QRect(0, 0, width - 1, height - 1), width, height};
}

/// "outline/fill" of the records of overlay per pixel, "." for none.
std::vector<std::string> Bits(const Image3D& field, const BaseSpotOverlay* overlay)
{
    // The size comes from the overlay grid and not from the image, so ResetOverlays has to be
    // called first. A missing list and a list without a record of this overlay both give a dot. A
    // trailing c marks the centre: 00/ffc is a filled inside pixel that is also the centre.
    std::vector<std::string> rows;
    for (int y = 0; y < field.GetOverlayGridSize().y; ++y)
    {
        std::string row;
        for (int x = 0; x < field.GetOverlayGridSize().x; ++x)
        {
            std::string cell = ".";
            if (const Image3D::OverlayList* list = field.GetOverlayList(x, y))
                for (const auto& record : *list)
                    if (record->overlay == overlay)
                    {
                        char text[16];
                        std::snprintf(text, sizeof text, "%02x/%02x%s", record->outline,
                                      record->fill, record->centre ? "c" : "");
                        cell = text;
                    }
            row += (x > 0 ? " " : "") + cell;
        }
        rows.push_back(row);
    }
    return rows;
}
} // namespace

// The horizontal scales are 1 / (size - 1) and the vertical one is 1 / range, each falling back to
// 1 where the divisor would be 0. A 5 by 1 image with range 0 thus gives 0.25, 1 and 1.
TEST(Image3D, ScalesOfSingleColumnsRowsAndFlatImages)
{
    struct Case
    {
        int width, height, range;
        float sx, sy, sz;
    };
    for (const Case& c : {Case{1, 5, 10, 1.0f, 0.1f, 0.25f}, Case{5, 1, 0, 0.25f, 1.0f, 1.0f},
                          Case{3, 2, 4, 0.5f, 0.25f, 1.0f}})
    {
        Image3D field;
        field.SetScale(c.width, c.height, c.range);
        EXPECT_FLOAT_EQ(field.GetScale().x, c.sx);
        EXPECT_FLOAT_EQ(field.GetScale().y, c.sy);
        EXPECT_FLOAT_EQ(field.GetScale().z, c.sz);
    }
    Image3D field;
    field.SetScale(2, 2, 4);
    // INT_MIN serves as a range that leaves the vertical scale alone: the 1 / 4 from the call
    // before remains.
    field.SetScale(5, 5, INT_MIN); // keeps sy
    EXPECT_FLOAT_EQ(field.GetScale().y, 0.25f);
}

TEST(Image3D, FlatImageHasZeroHeightsAndNormalsDown)
{
    Image3D field;
    BuildField(field, *NewImage(4, 3, 700));
    EXPECT_FLOAT_EQ(field.GetScale().y, 1.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            EXPECT_EQ(field.HeightAt(x, y), 0.0f);
            EXPECT_EQ(field.NormalAt(x, y), Point3D(0.0f, -1.0f, 0.0f));
        }
    // The height of 0 is converted back to a raw value by adding the minimum, 700.
    EXPECT_FLOAT_EQ(field.ValueAt(QPoint(2, 1)), 700.0f);
}

TEST(Image3D, HeightsNormalsAndSamples)
{
    // A ramp along x: heights 0, 0.5, 1 on each row.
    const auto holder = NewImage(3, 2, 0);
    NImage<std::uint16_t>& image = *holder;
    for (int y = 0; y < 2; ++y)
    {
        image.At(1, y) = 50;
        image.At(2, y) = 100;
    }
    // The range is 100, so the vertical scale is 0.01 and the values 0, 50 and 100 become heights
    // 0, 0.5 and 1. Width 3 gives a column spacing of 0.5.
    Image3D field;
    BuildField(field, image);
    EXPECT_FLOAT_EQ(field.HeightAt(1, 0), 0.5f);
    EXPECT_FLOAT_EQ(field.HeightAt(3, 0), 1.0f); // border replicates the last column
    // Interior normal of a slope rising by 0.5 per sx = 0.5: perpendicular to (1, 1, 0).
    const Point3D n = field.NormalAt(1, 0);
    // The result is (1, -1, 0) divided by the root of 2. Its y component is negative, as in the
    // flat image, so normals point to the side of falling height.
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(n.y, -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(n.z, 0.0f, 1e-6);

    MappingImageToPixmap mapping(0, 254);
    float height = 0.0f;
    Point3D normal;
    // Halfway between heights 0 and 0.5 gives 0.25. The colour pointer may be null when only
    // height and normal are wanted.
    field.Sample(image, mapping, 0.5, 0.0, height, normal, nullptr);
    EXPECT_FLOAT_EQ(height, 0.25f);
    // Beyond the last pixel centre the surface is flat: x1 is clamped to the last column.
    field.Sample(image, mapping, 2.5, 0.5, height, normal, nullptr);
    EXPECT_FLOAT_EQ(height, 1.0f);
    EXPECT_EQ(normal, field.NormalAt(2, 0));

    // Pixels outside the image are clamped first: column 5 becomes 2 and row -1 becomes 0, which
    // gives x = 2 * 0.5 = 1, height 1 and z = 0.
    EXPECT_EQ(field.PixelToPoint(QPoint(5, -1)), Point3D(1.0f, 1.0f, 0.0f));
    // Rounds to the nearest pixel with halves going up: 0.74 / 0.5 = 1.48 gives column 1, and 0.75
    // / 0.5 = 1.5 gives column 2. With two rows the z scale is 1, so 0.5 gives row 1 and 0.4 row
    // 0.
    EXPECT_EQ(field.PointToPixel(Point3D(0.74f, 0.0f, 0.5f)), QPoint(1, 1));
    EXPECT_EQ(field.PointToPixel(Point3D(0.75f, 0.0f, 0.4f)), QPoint(2, 0));
    EXPECT_FLOAT_EQ(field.ValueAt(QPoint(1, 1)), 50.0f);
}

TEST(Image3D, SampledColoursBlendTheDisplayColoursOfTheRawValues)
{
    // The colour tables are shared through a single instance, so copies are kept and put back at
    // the end; otherwise the ramp set here would leak into other tests.
    std::vector<DisplayColorTables::Table> saved;
    DisplayColorTables& tables = DisplayColorTables::Get();
    for (int i = 0; i < tables.GetCount(); ++i)
        saved.push_back(*tables.GetTable(i));
    DisplayColorTables::Table table{};
    // Red rises with the index while green falls, so a swapped channel or a wrong index shows in
    // the result.
    for (int m = 0; m < 256; ++m)
        table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m), 51, 0};
    tables.SetTables({table});

    const auto holder = NewImage(2, 1, 0);
    NImage<std::uint16_t>& image = *holder;
    image.At(1, 0) = 200;
    Image3D field;
    BuildField(field, image);
    const MappingImageToPixmap mapping(0, 254);
    float height = 0.0f;
    Point3D normal;
    float colour[4] = {};
    field.Sample(image, mapping, 0.5, 0.0, height, normal, colour);
    // The two pixels show entries 0 and 200, that is (0, 255, 51) and (200, 55, 51). Their mean is
    // (100, 155, 51), divided by 255. Alpha is 1 although the fourth table byte is 0.
    EXPECT_FLOAT_EQ(colour[0], 100.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[1], 155.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.2f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    // Reached even after a failed check, because the EXPECT macros do not leave the test.
    tables.SetTables(std::move(saved));
}

TEST(Image3D, BoxOutlineSetsOutlineAndSectorBitsAndFillsTheInside)
{
    Image3D field;
    BuildField(field, *NewImage(5, 5, 0));
    field.ResetOverlays(QPoint(5, 5));
    const BaseSpotOverlay* peak = FakeOverlay(0);
    // In the outline mask bit 0 stands for a segment to the left, bit 2 up, bit 4 right and bit 6
    // down. The top left corner has segments right and down, 0x10 + 0x40 = 0x50. Its fill is the
    // two sectors between them, bits 4 and 5, which is 0x30.
    field.AddOutline(Identity(5, 5), peak, QPoint(2, 2), NChainCode(QRect(1, 1, 3, 3)));
    // outline/fill per pixel ("c": centre): the edge pixels keep the sectors on the inner
    // side, the corners the quarter between their two segments, the inside the whole pixel.
    EXPECT_EQ(Bits(field, peak), (std::vector<std::string>{
                                     ". . . . .",
                                     ". 50/30 11/f0 41/c0 .",
                                     ". 44/3c 00/ffc 44/c3 .",
                                     ". 14/0c 11/0f 05/03 .",
                                     ". . . . ."}));

    // The same peak again reuses its records; a second peak gets records of its own.
    field.AddOutline(Identity(5, 5), peak, QPoint(2, 2), NChainCode(QRect(1, 1, 3, 3)));
    const BaseSpotOverlay* other = FakeOverlay(1);
    field.AddOutline(Identity(5, 5), other, Image3D::kNoCentre, NChainCode(QRect(2, 2, 3, 3)));
    // Pixel (1, 1) belongs to the first box only and still has one record after two calls. Pixel
    // (2, 2) is inside the first box and a corner of the second, so it has two.
    EXPECT_EQ(field.GetOverlayList(1, 1)->size(), 1u);
    EXPECT_EQ(field.GetOverlayList(2, 2)->size(), 2u);
    EXPECT_EQ(Bits(field, peak)[2], ". 44/3c 00/ffc 44/c3 .");
    EXPECT_EQ(Bits(field, other), (std::vector<std::string>{
                                      ". . . . .",
                                      ". . . . .",
                                      ". . 50/30 41/c0 .",
                                      ". . 14/0c 05/03 .",
                                      ". . . . ."}));
}

TEST(Image3D, SinglePixelBoxSetsOnlyTheCentre)
{
    Image3D field;
    BuildField(field, *NewImage(3, 3, 0));
    field.ResetOverlays(QPoint(3, 3));
    // A box of one pixel has no segments, so outline and fill stay 0 and the record exists only
    // for the centre.
    field.AddOutline(Identity(3, 3), FakeOverlay(0), QPoint(1, 1), NChainCode(QRect(1, 1, 1, 1)));
    EXPECT_EQ(Bits(field, FakeOverlay(0)),
              (std::vector<std::string>{". . .", ". 00/00c .", ". . ."}));
    // Without a centre nothing at all.
    field.AddOutline(Identity(3, 3), FakeOverlay(1), Image3D::kNoCentre,
                     NChainCode(QRect(1, 1, 1, 1)));
    EXPECT_EQ(Bits(field, FakeOverlay(1)), (std::vector<std::string>{". . .", ". . .", ". . ."}));
}

TEST(Image3D, OutlineBeyondTheBorderCrossesThereWithoutRecords)
{
    Image3D field;
    BuildField(field, *NewImage(3, 3, 0));
    field.ResetOverlays(QPoint(3, 3));
    // Clamped to columns -1 and 3 and row -1: the inside row 0 is filled from those crossings.
    field.AddOutline(Identity(3, 3), FakeOverlay(0), QPoint(-7, -7),
                     NChainCode(QRect(-5, -5, 10, 1)));
    // Row 1 is the lower edge: segments left and right (0x11), filled on the upper side (0x0f). No
    // cell has a c, since the centre lies outside the grid.
    EXPECT_EQ(Bits(field, FakeOverlay(0)),
              (std::vector<std::string>{"00/ff 00/ff 00/ff", "11/0f 11/0f 11/0f", ". . ."}));
    EXPECT_EQ(field.GetOverlayPixel(QPoint(-1, 0), FakeOverlay(0)), nullptr);
    EXPECT_EQ(field.GetOverlayPixel(QPoint(3, 0), FakeOverlay(0)), nullptr);
}

TEST(RunPixelMap, RoundsHalvesAwayFromZeroAndCutsFractionsBack)
{
    const RunPixelMap map{QRect(0, 0, 4, 4), 3, 3}; // two run pixels per image pixel
    struct Case
    {
        int run, pixel;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{-1, -1}, Case{-3, -2},
                          Case{4, 2}, Case{9, 5}})
    {
        SCOPED_TRACE(c.run);
        EXPECT_EQ(map.RunToPixel(QPoint(c.run, c.run)), QPoint(c.pixel, c.pixel));
    }
    // The result is the middle of the pixel's span of two run pixels: 0 * 2 + 1 = 1 and 2 * 2 + 1
    // = 5.
    EXPECT_EQ(map.PixelToRun(QPoint(0, 2)), QPoint(1, 5));
    const RunPixelMap shifted{QRect(10, 20, 14, 24), 3, 3};
    EXPECT_EQ(shifted.PixelToRun(QPoint(1, -1)), QPoint(13, 19));
    // The two conversions are not exact inverses. Column 1 maps to run 13, but 13 is 3 beyond the
    // left side, and 3 / 2 = 1.5 rounds to column 2. Results are not clamped either, as row -1
    // shows.
    EXPECT_EQ(shifted.RunToPixel(QPoint(13, 19)), QPoint(2, -1));

    // A single row or column divides by nothing.
    const RunPixelMap line{QRect(10, 20, 10, 30), 1, 6};
    // The width spans nothing, so x always gives column 0 and maps back to 10. The height still
    // has a step of 10 / 5 = 2, so run 22 gives row 1.
    EXPECT_EQ(line.RunToPixel(QPoint(12, 22)), QPoint(0, 1));
    EXPECT_EQ(line.PixelToRun(QPoint(3, 0)), QPoint(10, 21));
}
