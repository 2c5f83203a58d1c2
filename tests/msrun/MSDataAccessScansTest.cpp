/*
 * Checks that MSDataAccess opens a file of spectra as an image with one row per spectrum and one
 * column per point. Each test writes its own file in a scratch folder from a generator function
 * and compares what ReadRegion returns with the spectra that were written. Reduced views are
 * checked for keeping maxima, and changed header bytes for the two ways in which opening can fail.
 */
#include "msrun/MSDataAccess.h"

#include "ScansFiles.h"
#include "ScanSamples.h"
#include "base/NException.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace spectra_test;
using SpectrumSamples::Kind;

TEST(MSDataAccessSpectra, OpensASpectraFileAsAnImageOfItsSpectra)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra =
        WriteSpectraFile(path, {300.0, 900.0}, {0.0, 1e-4}, 256, 9,
                         [](int i, int n)
                         {
                             // The spectrum number serves as the seed, so rows differ and a row
                             // read from the wrong place would show. Raising the values to at
                             // least 2 gives the file a known minimum that differs from 0.
                             auto s = SpectrumSamples::Make(Kind::Peaks, n, unsigned(i));
                             for (auto& v : s)
                                 v = std::max(v, 2); // a floor above 0
                             return s;
                         });
    // The expected maximum comes from the written spectra themselves, independent of what the
    // access reports.
    std::int32_t high = 0;
    for (const auto& s : spectra)
        high = std::max(high, *std::max_element(s.begin(), s.end()));

    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(path)));
    EXPECT_TRUE(access.IsSpectraFile());
    EXPECT_EQ(access.GetWidth(), int(spectra[0].size()));
    EXPECT_EQ(access.GetHeight(), 9);
    EXPECT_EQ(access.GetMinimum(), 2);
    EXPECT_EQ(access.GetMaximum(), high);
    EXPECT_EQ(access.GetXOrigin(), 0.0);
    EXPECT_EQ(access.GetXStep(), 1.0);
    EXPECT_EQ(access.GetYOrigin(), -1.0); // left as it was
    EXPECT_EQ(access.GetYStep(), -1.0);

    NImage<std::int32_t> image;
    // An arbitrary start value: if the read wrote any merge factor, it would no longer be -7.
    float merge = -7.0f;
    // The target is at least as large as the data in both directions, so nothing is reduced and
    // rows can be compared point by point.
    ASSERT_TRUE(
        access.ReadRegion(0, 0, access.GetWidth() - 1, 8, QPoint(100000, 9), image, &merge));
    EXPECT_EQ(merge, -7.0f); // no merge factor: pixels are maxima, not means
    ASSERT_EQ(image.GetHeight(), 9);
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(std::vector<std::int32_t>(image[y], image[y] + image.GetWidth()),
                  spectra[std::size_t(y)])
            << y;
    // The right edge 9 lies left of the left edge 10, so the region is empty and the read is
    // refused.
    EXPECT_FALSE(access.ReadRegion(10, 0, 9, 8, QPoint(10, 10), image, nullptr));
}

// A narrow peak stays at its full height in a view far smaller than the data.
TEST(MSDataAccessSpectra, ReducedViewsKeepPeakHeights)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    WriteSpectraFile(path, {300.0, 900.0}, {0.0, 1e-4}, 256, 30,
                     [](int i, int n)
                     {
                         std::vector<std::int32_t> s(static_cast<std::size_t>(n), 0);
                         // One point of one spectrum holds the only nonzero value. Averaging it
                         // with its neighbours, or skipping rows or columns, would lose the 5000.
                         if (i == 17)
                             s[std::size_t(n / 3)] = 5000;
                         return s;
                     });
    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(path)));
    NImage<std::int32_t> image;
    ASSERT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, 29, QPoint(40, 5), image, nullptr));
    // The target is an upper limit, so the image may come out smaller than 40 x 5.
    EXPECT_LE(image.GetWidth(), 40);
    EXPECT_LE(image.GetHeight(), 5);
    int highest = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        highest = std::max(highest, *std::max_element(image[y], image[y] + image.GetWidth()));
    EXPECT_EQ(highest, 5000);
}

// The tag store behind the spectra leaves the file readable; one without spectra does not open,
// and a damaged one throws.
TEST(MSDataAccessSpectra, ReadsWithItsTagStoreAndRefusesDamage)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra = WriteSpectraFile(
        path, kSmallMasses, kSmallResolutions, 8, 4,
        [](int i, int n) { return SpectrumSamples::Make(Kind::Sparse, n, unsigned(i)); });
    TagParts parts;
    const char text[] = "a saved part";
    char* copy = new char[sizeof text];
    std::memcpy(copy, text, sizeof text);
    (void)parts.Set(7, copy);
    // Written before the access opens the file, so that Open meets the spectra and the tag store
    // together.
    ASSERT_TRUE(WriteTagParts(parts, PathOf(path)));

    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(path)));
    NImage<std::int32_t> image;
    // Columns 0 to 16 and rows 0 to 3 are 17 x 4 points, the same as the target, so the pixels
    // come back unreduced.
    ASSERT_TRUE(access.ReadRegion(0, 0, 16, 3, QPoint(17, 4), image, nullptr));
    EXPECT_EQ(std::vector<std::int32_t>(image[3], image[3] + 17), spectra[3]);

    std::vector<std::uint8_t> bytes = ReadBytes(path);
    // Bytes 24 to 27 hold the number of spectra, lowest byte first. All four are cleared to make
    // it 0.
    bytes[24] = 0; // no spectrum
    bytes[25] = bytes[26] = bytes[27] = 0;
    WriteBytes(path, bytes);
    MSDataAccess empty;
    EXPECT_FALSE(empty.Open(PathOf(path)));
    // FF FF FF 7F, lowest byte first, is 2147483647, the largest positive 32-bit count.
    bytes[24] = bytes[25] = bytes[26] = 0xFF;
    bytes[27] = 0x7F; // more spectra than the file holds
    WriteBytes(path, bytes);
    MSDataAccess damaged;
    // An impossible count is damage and throws, unlike the count of 0 above, for which Open just
    // returns false.
    EXPECT_THROW((void)damaged.Open(PathOf(path)), NIOException);
}
