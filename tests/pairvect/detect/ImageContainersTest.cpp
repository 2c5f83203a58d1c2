/*
 * Checks how the pixel containers convert, copy and share pixels. Values go in and come back as
 * double, so one table of cases can serve four pixel types. Windows and borrowed buffers are
 * tested through the memory they share: a write on one side is looked up on the other. The segment
 * tests paint labels into a 16-bit image that a CSegImg uses as its store; a label has to be
 * painted and registered with AddSegment before CollectSegmentPixels can list its pixels.
 */
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct ConversionCase
{
    const char* name;
    double value;
    double u8;
    double u16;
    double i32;
    double f32;
};

class StoredPixel : public ::testing::TestWithParam<ConversionCase>
{
};

template <typename T> double StoreAndRead(double value)
{
    // Rows come first in the constructor, the column first in SetPixel, so this is one row of two
    // and the pixel is its second.
    CRawImg<T> image(1, 2);
    image.SetPixel(1, 0, value);
    return image.GetPixel(1, 0);
}

/// Each pixel of a row written whole with value (the row's pairs and its odd last pixel).
template <typename T> std::vector<double> WriteRowAndRead(double value)
{
    CRawImg<T> image(2, 7);
    const std::vector<double> values(7, value);
    image.WriteRow(1, 0, values.data(), 7);
    std::vector<double> read;
    for (int x = 0; x < 7; ++x)
        read.push_back(image.GetPixel(x, 1));
    return read;
}

TEST_P(StoredPixel, ConvertsAsThePixelTypeAsks)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(StoreAndRead<unsigned char>(c.value), c.u8);
    EXPECT_EQ(StoreAndRead<unsigned short>(c.value), c.u16);
    EXPECT_EQ(StoreAndRead<int>(c.value), c.i32);
    EXPECT_EQ(StoreAndRead<float>(c.value), c.f32);
    EXPECT_EQ(WriteRowAndRead<unsigned char>(c.value), std::vector<double>(7, c.u8));
    EXPECT_EQ(WriteRowAndRead<unsigned short>(c.value), std::vector<double>(7, c.u16));
    EXPECT_EQ(WriteRowAndRead<int>(c.value), std::vector<double>(7, c.i32));
    EXPECT_EQ(WriteRowAndRead<float>(c.value), std::vector<double>(7, c.f32));
}

// Integers drop the fraction first and then keep their low bits: 70000.7 becomes 70000, less 65536
// is 4464, and 4464 mod 256 is 112. A value whose truncation lies outside int reads as
// -2147483648, whose low 16 bits are 0, so both unsigned types give 0. Float rounds to its nearest
// step, which near 70000 is 1/128, hence 70000.703125.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredPixel,
    ::testing::Values(ConversionCase{"WrapsAbove16Bits", 70000.7, 112, 4464, 70000, 70000.703125},
                      ConversionCase{"NegativeTruncatesTowardsZero", -1.5, 255, 65535, -1, -1.5},
                      ConversionCase{"FractionDropped", 234.61, 234, 234, 234, 234.61000061035156},
                      ConversionCase{"OutOfIntRange", 3e9, 0, 0, -2147483648.0, 3e9},
                      ConversionCase{"LowestIntAfterTruncation", -2147483648.7, 0, 0,
                                     -2147483648.0, -2147483648.0},
                      ConversionCase{"JustBelowIntRange", -2147483649.0, 0, 0, -2147483648.0,
                                     -2147483648.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PasteCase
{
    const char* name;
    int targetSize;
    int sourceSize;
    int x;
    int y;
    int expected;
};

class PasteInto : public ::testing::TestWithParam<PasteCase>
{
};

TEST_P(PasteInto, RefusesASourceThatDoesNotFit)
{
    const PasteCase& c = GetParam();
    CRawImg<unsigned short> target(c.targetSize, c.targetSize);
    CRawImg<unsigned short> source(c.sourceSize, c.sourceSize);
    source.Fill(7);
    EXPECT_EQ(target.Paste(source, c.x, c.y), c.expected);
    // GetMax reports measured extremes, so they are refreshed first; a maximum of 0 then shows
    // that a refused paste wrote nothing.
    target.UpdateMinMax();
    EXPECT_EQ(target.GetMax(), c.expected ? 7.0 : 0.0);
    if (c.expected)
    {
        EXPECT_EQ(target.GetPixel(c.x, c.y), 7.0);
        EXPECT_EQ(target.GetPixel(c.x + c.sourceSize - 1, c.y + c.sourceSize - 1), 7.0);
    }
}

// A place fits when start plus size stays within the side: 7 + 3 = 10 is accepted and 8 + 3 = 11
// refused; 95 + 5 = 100 is accepted and 96 + 5 = 101 refused.
INSTANTIATE_TEST_SUITE_P(Places, PasteInto,
                         ::testing::Values(PasteCase{"ThreeAtEight", 10, 3, 8, 8, 0},
                                           PasteCase{"ThreeAtSeven", 10, 3, 7, 7, 1},
                                           PasteCase{"FiveAtNinetySix", 100, 5, 96, 0, 0},
                                           PasteCase{"FiveAtNinetyFive", 100, 5, 95, 0, 1},
                                           PasteCase{"NegativeColumn", 10, 3, -1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CBaseImg, WindowReadsAndWritesItsParentWithOffsets)
{
    CRawImg<unsigned short> parent(100, 100);
    parent.SetPixel(10, 20, 42);
    std::unique_ptr<CBaseImg> window = parent.CreateSubImage(10, 20, 5, 5);
    EXPECT_EQ(window->GetPixel(0, 0), 42.0);
    window->SetPixel(4, 4, 9);
    EXPECT_EQ(parent.GetPixel(14, 24), 9.0);

    CRawImg<unsigned short> source(2, 2);
    source.Fill(3);
    EXPECT_EQ(window->Paste(source, 3, 3), 1);
    EXPECT_EQ(parent.GetPixel(13, 23), 3.0);
    // 4 + 2 = 6 passes the window's 5 columns, so the paste is refused although the parent has
    // room there.
    EXPECT_EQ(window->Paste(source, 4, 0), 0);
}

TEST(CRawImg, BorrowedPixelsAreReadOnlyAndMeasuredAtOnce)
{
    std::vector<unsigned short> pixels = {5, 900, 17, 3};
    CRawImg<unsigned short> image(2, 2, pixels.data());
    // No UpdateMinMax call comes before this: the constructor that borrows a buffer has already
    // measured it.
    EXPECT_EQ(image.GetMin(), 3.0);
    EXPECT_EQ(image.GetMax(), 900.0);
    CRawImg<unsigned short> source(1, 1);
    EXPECT_EQ(image.Paste(source, 0, 0), 0);
    // A window of a read-only image is read-only as well, otherwise the 0 in source would replace
    // the 5 checked below.
    EXPECT_EQ(image.CreateSubImage(0, 0, 1, 1)->Paste(source, 0, 0), 0);
    EXPECT_EQ(pixels[0], 5);
}

TEST(CRawImg, ResizeOfABorrowedBufferAllocatesItsOwn)
{
    std::vector<unsigned short> pixels = {1, 2, 3, 4};
    CRawImg<unsigned short> image(2, 2, pixels.data());
    // Even a resize to the same size gives up the borrowed buffer, so the image becomes writable.
    image.Resize(2, 2);
    EXPECT_EQ(image.IsReadOnly(), 0);
    image.SetPixel(0, 0, 99);
    EXPECT_EQ(pixels[0], 1); // the caller's pixels are neither written nor freed
}

class SegmentImage : public ::testing::Test
{
protected:
    // Declared before m_segments, which is given its address: members are destroyed in reverse
    // order, so the store outlives its user.
    CRawImg<unsigned short> m_store{10, 10};
    CSegImg m_segments{10, 10, 0, 0, &m_store, 0};

    void Square(int x, int y, int size, unsigned short label)
    {
        for (int r = y; r < y + size; ++r)
            for (int c = x; c < x + size; ++c)
                m_store.SetPixel(c, r, label);
    }
};

TEST_F(SegmentImage, CollectsPixelsInRasterOrder)
{
    Square(5, 3, 2, 4);
    m_segments.AddSegment(4);
    ASSERT_EQ(m_segments.CollectSegmentPixels(), 1);
    EXPECT_EQ(*m_segments.GetSegmentXs(4), (std::vector<unsigned>{5, 6, 5, 6}));
    EXPECT_EQ(*m_segments.GetSegmentYs(4), (std::vector<unsigned>{3, 3, 4, 4}));
    EXPECT_EQ(m_segments.GetSegmentSize(4), 4);
    EXPECT_EQ(m_segments.GetSegmentXs(5), nullptr);
}

TEST_F(SegmentImage, NextLabelSkipsEmptySegmentsAndEndsWithZero)
{
    Square(0, 0, 1, 1);
    Square(4, 4, 1, 3);
    Square(8, 8, 1, 5); // a label without a segment is not collected
    m_segments.AddSegment(1);
    m_segments.AddSegment(2); // empty
    m_segments.AddSegment(3);
    m_segments.CollectSegmentPixels();
    m_segments.UpdateMinMax();
    // 0 starts the walk and also ends it, so it cannot serve as a segment's label.
    EXPECT_EQ(m_segments.NextSegmentLabel(0), 1);
    EXPECT_EQ(m_segments.NextSegmentLabel(1), 3);
    EXPECT_EQ(m_segments.NextSegmentLabel(3), 0);
    // Empty label 2 is still counted, while painted label 5 is not because it was never
    // registered.
    EXPECT_EQ(m_segments.GetSegmentCount(), 3);
}

TEST_F(SegmentImage, ClearEmptiesPixelsAndSegmentsUnlessReadOnly)
{
    Square(2, 2, 3, 6);
    m_segments.AddSegment(6);
    CSegImg readOnly(10, 10, 0, 0, &m_store, 1);
    EXPECT_EQ(readOnly.Clear(), 0);
    EXPECT_EQ(m_store.GetPixel(2, 2), 6.0);
    EXPECT_EQ(m_segments.Clear(), 1);
    m_store.UpdateMinMax();
    EXPECT_EQ(m_store.GetMax(), 0.0);
    EXPECT_EQ(m_segments.GetSegmentCount(), 0);
    EXPECT_EQ(m_segments.CollectSegmentPixels(), 0);
}

} // namespace
