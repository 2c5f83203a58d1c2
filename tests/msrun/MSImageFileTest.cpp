/*
 * Checks MSImageFile by writing images to scratch files, opening them again and comparing what
 * comes back with a separately built reference. A typical test makes an image with RandomImage,
 * stores it with WriteImage or a Writer, opens it through a ReaderInfo and compares a region with
 * a Crop of ReferenceLevel at the levels the read reports. Golden files pin the exact bytes, and
 * edited copies of one sample file check that broken input ends in a refusal or an exception. The
 * read thread count, the decoded-row cache budget and the row index switch are shared by the whole
 * process, so tests that change them set them again at their end.
 */
#include "msrun/MSImageFile.h"

#include "CraftedImageFile.h"
#include "MSImageReference.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "msrun/DecodedRowCache.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sys/resource.h>

using namespace msimage_test;

namespace
{
std::string DataPath(const char* name)
{
    return std::string(SPX_TEST_DATA_DIR) + "/msrun/" + name;
}

/// Reads rect of the file at target; the levels go to h and v.
Image Read(MSImageFile::ReaderInfo& info, const QRect& rect, const QPoint& target, int& h, int& v)
{
    // Each call makes its own Reader, so nothing a Reader holds carries over between two calls.
    // The check below is an EXPECT because the ASSERT macros return without a value and do not
    // compile in a function that returns an Image; after a failed read the caller still gets
    // whatever out holds.
    MSImageFile::Reader reader(info);
    NImage<std::int32_t> out;
    EXPECT_TRUE(reader.ReadRegion(rect, target, out, h, v));
    return ToImage(out);
}

/// A rectangle with random corners inside width x height.
QRect RandomRect(std::mt19937& random, int width, int height)
{
    // Both ends of the distributions are included, so the last column and row can be drawn.
    // Corners are inclusive, and equal draws give a region one pixel wide or high, which is a
    // valid read.
    std::uniform_int_distribution<int> column(0, width - 1);
    std::uniform_int_distribution<int> row(0, height - 1);
    int x0 = column(random);
    int x1 = column(random);
    int y0 = row(random);
    int y1 = row(random);
    // ReadRegion takes left > right as an empty region and refuses it, so the corners are put in
    // order first.
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    return QRect(x0, y0, x1, y1);
}

std::string Describe(const QRect& rect, const QPoint& target)
{
    return "rect " + std::to_string(rect.left) + "," + std::to_string(rect.top) + " - " +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " to " +
           std::to_string(target.x) + " x " + std::to_string(target.y);
}

// Asks for as many columns and rows as the image has, which is served at level 0 both ways. The
// reported levels are dropped, so callers compare the pixels with the original image.
Image ReadWhole(MSImageFile::ReaderInfo& info)
{
    int h = 0;
    int v = 0;
    return Read(info, QRect(0, 0, info.GetWidth() - 1, info.GetHeight() - 1),
                QPoint(info.GetWidth(), info.GetHeight()), h, v);
}

// Reads four bytes stored low byte first, independent of the byte order of the machine: 14 01 00
// 00 gives 0x114 = 276. The caller must make sure that at + 3 lies inside bytes.
std::uint32_t GetU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Goes from the high byte down, so each shift makes room for the next lower one. The cast to
    // uint8_t comes before the OR because a signed char of 0x80 or more would otherwise extend its
    // sign over the bytes already gathered.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

// Counterpart of GetU32: overwrites four bytes in place, low byte first, and leaves the length of
// the string as it is. Negative header fields are written through it as their two's complement, so
// 0xFFFFFFFF stands for -1.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(value >> (8 * i));
}

/// Count of columns (rows) of a range of n at level: n halved level times, rounding up.
int LevelCount(int n, int level)
{
    // Subtracting 1 before the shift and adding it after rounds up: 129 columns at level 1 are
    // (128 >> 1) + 1 = 65, and 33 rows are 17. From level 31 on an int range is down to one
    // element, so the answer is given without a shift.
    return level >= 31 ? 1 : int(((std::int64_t(n) - 1) >> level) + 1);
}

/// Levels until a range of n is down to one element.
int LastLevel(int n)
{
    // For 129 the counts run 129, 65, 33, 17, 9, 5, 3, 2, 1, so the answer is 8; for a single
    // element it is 0. The loop ends because rounding up still makes each count above 1 smaller.
    int level = 0;
    while (LevelCount(n, level) > 1)
        ++level;
    return level;
}
} // namespace

// ---- Hand-derived files ----

struct GoldenCase
{
    // Becomes the suffix of the test name through the generator at the instantiation, so it has to
    // be unique among the cases and made of letters, digits or underscores.
    const char* name;
    const char* file;
    Image image;
    // X origin, x step, y origin, y step, in the order in which Writer::Open takes them and the
    // reading test checks them.
    double axes[4];
};

class MSImageFileGolden : public ::testing::TestWithParam<GoldenCase>
{
};

// golden_2x33.ims: rows 0 = (5, 0), 1 = (7, 2), 32 = (1, 0), the others 0. One pyramid level:
// the first pair gives the difference (2, 2) and the mean (6, 1); row 32 is unpaired and goes to
// the top. Width 2 has no row coder level, so a row is its two values as differences, each coded
// with its best k: (2, 2) -> k 0, codes 2 and 0 -> 0x00000480; (6, 1) -> k 2, codes 6 and -5 ->
// 0x00005942; (1, 0) -> k 0, codes 1 and -1 -> 0x00000640; a zero row -> 0x00000060. Rows are
// coded as they complete (difference 0, top 0, difference 1, top 1, ..., top 16 at Close), one
// word each from byte 16; info block at 148; the table lists top rows 0 .. 16, then the 16
// difference rows; end offset 468.
//
// golden_129x1.ims: one row of 129, zero but for x 10 .. 17 = 3 1 0 1 4 8 0 20 and x 128 = 2. One
// coder level: pairs 5 .. 8 give the means 2 0 6 10 and the differences -2 1 4 20, the unpaired
// last value 2 is carried. Predictions (next mean - previous mean) >> 2 are 0, 1, 2 and -2, so
// the details are -2, 0, 2 and 22; pair 6 has mean 0 and is flagged (a 0 bit before its value);
// the other pairs are zero trees (one 1 bit each). The coarse band as differences: 2 -2 6 4 -10
// at 5 .. 9, 2 at 64. k 0; 185 bits: 428A13E0 FFFFFD40 FFFFFFFF FFFFFFC9 1FFFFFFF 01FA4434.
TEST_P(MSImageFileGolden, WritesTheHandDerivedBytes)
{
    const GoldenCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "out.ims";
    MSImageFile::Writer writer;
    // The size comes from the image itself: columns from its first row, rows from its length. The
    // image must therefore have at least one row.
    ASSERT_TRUE(writer.Open(PathOf(path), QPoint(int(c.image[0].size()), int(c.image.size())),
                            c.axes[0], c.axes[1], c.axes[2], c.axes[3]));
    for (const Row& row : c.image)
        ASSERT_TRUE(writer.AddRow(row));
    ASSERT_TRUE(writer.Close());
    const std::string expected = ReadBytes(DataPath(c.file));
    // Stops when the data file yields no bytes, so that the comparison below is made against real
    // content.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadBytes(path), expected);
}

// The other direction of the golden check: the reader is held to the stored bytes without the
// writer taking part, so an error made alike in writer and reader cannot cancel out here.
TEST_P(MSImageFileGolden, ReadsTheHandDerivedFile)
{
    const GoldenCase& c = GetParam();
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(DataPath(c.file))));
    // Exact comparison of doubles is right here: the axes are stored and read back without
    // arithmetic, so a difference of one bit is a difference in the file format.
    EXPECT_EQ(info.GetXOrigin(), c.axes[0]);
    EXPECT_EQ(info.GetXStep(), c.axes[1]);
    EXPECT_EQ(info.GetYOrigin(), c.axes[2]);
    EXPECT_EQ(info.GetYStep(), c.axes[3]);
    EXPECT_EQ(ReadWhole(info), c.image);
}

namespace
{
Image SparseGolden2x33()
{
    Image image(33, Row(2, 0));
    image[0] = {5, 0};
    image[1] = {7, 2};
    image[32] = {1, 0};
    return image;
}

// Places the eight values at columns 10 to 17 and a 2 in the last column, 128. With 129 columns
// that last one has no partner when the row is halved, which brings the carried value into play.
Image SparseGolden129x1()
{
    Image image(1, Row(129, 0));
    const int values[] = {3, 1, 0, 1, 4, 8, 0, 20};
    std::copy(std::begin(values), std::end(values), image[0].begin() + 10);
    image[0][128] = 2;
    return image;
}
} // namespace

// The lambda at the end names each test after its case. Without it the tests would be numbered,
// and a failure would not show which file it belongs to.
INSTANTIATE_TEST_SUITE_P(Files, MSImageFileGolden,
                         ::testing::Values(GoldenCase{"PyramidOf2x33",
                                                      "golden_2x33.ims",
                                                      SparseGolden2x33(),
                                                      {100.0, 0.5, 2.0, 1.5}},
                                           GoldenCase{"CoderLevelOf129x1",
                                                      "golden_129x1.ims",
                                                      SparseGolden129x1(),
                                                      {-1.0, -1.0, -1.0, -1.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Round trips against the reference ----

struct SizeCase
{
    const char* name;
    int width;
    int height;
};

class MSImageFileRoundTrip : public ::testing::TestWithParam<SizeCase>
{
};

// Walks the full grid of levels, from full size down to one pixel each way. For 1000 x 517 both
// last levels are 10, which makes 121 reads; for one pixel it is a single read.
TEST_P(MSImageFileRoundTrip, EveryLevelMatchesTheReference)
{
    const SizeCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    // The seed depends on the width, so sizes get different images while a rerun of one size gets
    // the same image.
    const Image image = RandomImage(c.width, c.height, 1234u + std::uint32_t(c.width), false);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    ASSERT_EQ(info.GetWidth(), c.width);
    ASSERT_EQ(info.GetHeight(), c.height);
    EXPECT_EQ(ReadWhole(info), image);

    // The reference gets its number of vertical levels from the opened file, because the values of
    // a reduced row depend on how many levels were stored as a pyramid.
    const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
    for (int h = 0; h <= LastLevel(c.width); ++h)
    {
        for (int v = 0; v <= LastLevel(c.height); ++v)
        {
            SCOPED_TRACE("level " + std::to_string(h) + ", " + std::to_string(v));
            // Starts at -1, which is no level, so a read that leaves the outputs untouched fails
            // the comparisons below. Asking for exactly LevelCount columns and rows names one
            // level, since the counts differ from level to level: 3 columns go 3, 2, 1.
            int hRead = -1;
            int vRead = -1;
            const Image read =
                Read(info, QRect(0, 0, c.width - 1, c.height - 1),
                     QPoint(LevelCount(c.width, h), LevelCount(c.height, v)), hRead, vRead);
            ASSERT_EQ(hRead, h);
            ASSERT_EQ(vRead, v);
            ASSERT_EQ(read, ReferenceLevel(pyramid, h, v));
        }
    }
}

// Reads random regions at random target sizes and lets the reader choose the levels. The test then
// cuts the same region out of the reference at the reported levels, so it checks that pixels and
// reported levels agree without fixing the choice itself.
TEST_P(MSImageFileRoundTrip, RegionsAreCutsOfTheirLevel)
{
    const SizeCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(c.width, c.height, 99u + std::uint32_t(c.height), true);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(1, 300);
    for (int i = 0; i < 40; ++i)
    {
        const QRect rect = RandomRect(random, c.width, c.height);
        const int x0 = rect.left;
        const int x1 = rect.right;
        const int y0 = rect.top;
        const int y1 = rect.bottom;
        const QPoint target(size(random), size(random));
        SCOPED_TRACE(Describe(rect, target));
        int h = 0;
        int v = 0;
        const Image read = Read(info, QRect(x0, y0, x1, y1), target, h, v);
        const Image level = ReferenceLevel(pyramid, h, v);
        // Inclusive corners map to a level by shifting each corner, not by dividing the size.
        // Columns 5 to 12 at level 1 become 2 to 6, five columns from eight, because the pairs at
        // both ends are only partly covered.
        ASSERT_EQ(read, Crop(level, x0 >> h, y0 >> v, x1 >> h, y1 >> v));
        ASSERT_LE(int(read[0].size()), std::max(target.x, x1 - x0 + 1));
    }
}

// Compares threaded reads with the reference in three ways: the image returned, the rows handed to
// the visitor, and the rows handed over when no image is kept. The thread counts include 1, so the
// path without sharing goes through the same checks.
TEST_P(MSImageFileRoundTrip, ReadsInBandsOnSeveralThreadsAsOnOne)
{
    const SizeCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(c.width, c.height, 5u + std::uint32_t(c.width), true);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
    std::mt19937 random(11);
    std::uniform_int_distribution<int> size(1, 700);
    for (const int threads : {3, 8, 1})
    {
        MSImageFile::ReaderInfo::SetReadThreads(threads);
        for (int i = 0; i < 30; ++i)
        {
            const QRect rect = i == 0 ? QRect(0, 0, c.width - 1, c.height - 1)
                                      : RandomRect(random, c.width, c.height);
            // Every third read asks for the full height of the image. No region has more rows than
            // that, so those reads need no vertical reduction and leave as many rows as possible
            // to share among the threads.
            const QPoint target(size(random), i % 3 == 0 ? c.height : size(random));
            SCOPED_TRACE(std::to_string(threads) + " threads, " + Describe(rect, target));
            int h = 0;
            int v = 0;
            NImage<std::int32_t> out;
            // The visitor sees each row of the result once, as it ends up.
            std::mutex lock;
            // Keyed by row within the result, not within the image. Each entry is a list so that a
            // row delivered twice shows up as two items instead of overwriting itself.
            std::map<int, std::vector<Row>> visited;
            const MSImageFile::RowVisitor visitor =
                [&](int row, std::int32_t* values, int count)
            {
                // Rows may arrive from several reading threads at once, and the map must not be
                // changed by two of them together. The values are copied while the lock is held,
                // so the comparison does not depend on the buffer after the call.
                const std::scoped_lock held(lock);
                visited[row].emplace_back(values, values + count);
            };
            ASSERT_TRUE(info.ReadRegion(rect, target, out, h, v, &visitor));
            const Image level = ReferenceLevel(pyramid, h, v);
            const Image read = ToImage(out);
            ASSERT_EQ(read, Crop(level, rect.left >> h, rect.top >> v, rect.right >> h,
                                 rect.bottom >> v));
            // Rows only: the same rows reach the visitor, the image holds none of them.
            for (const bool rowsOnly : {false, true})
            {
                SCOPED_TRACE(rowsOnly ? "rows only" : "kept");
                if (rowsOnly)
                {
                    // The first pass checks the rows gathered by the read above; the second starts
                    // from an empty map and repeats that read into a scratch image, so its rows
                    // must all come from the new read.
                    visited.clear();
                    NImage<std::int32_t> scratch;
                    ASSERT_TRUE(info.ReadRegion(rect, target, scratch, h, v, &visitor, true));
                }
                // As many entries as result rows, together with exactly one delivery each, rules
                // out missing and repeated rows. The map does not show the order of arrival, and
                // the test makes no demand on it.
                ASSERT_EQ(visited.size(), read.size());
                for (const auto& [row, seen] : visited)
                {
                    ASSERT_EQ(seen.size(), 1u) << "row " << row;
                    ASSERT_EQ(seen[0], read[std::size_t(row)]) << "row " << row;
                }
            }
        }
    }
    // The setting is static, so without this the last count of the loop, 1, would stay in force
    // for the tests that follow in the same process.
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

// Sizes that take different paths: nothing to halve, lengths just over a power of two that leave
// an unpaired last element, a large image, many rows with hardly any columns, and very wide rows.
INSTANTIATE_TEST_SUITE_P(Sizes, MSImageFileRoundTrip,
                         ::testing::Values(SizeCase{"OnePixel", 1, 1}, SizeCase{"NoLevels", 32, 33},
                                           SizeCase{"OneLevelEachWay", 129, 33},
                                           SizeCase{"Large", 1000, 517},
                                           SizeCase{"TallAndNarrow", 3, 4096},
                                           SizeCase{"WideRowsCodedOnWorkers", 5000, 37}),
                         [](const auto& info) { return std::string(info.param.name); });

/// Sets the decoded-row cache's budget for one test, then gives back the default.
class RowCacheBudget
{
public:
    explicit RowCacheBudget(std::size_t bytes) { DecodedRowCache::Get().SetBudget(bytes); }
    // Runs on every way out of the test, including the early return of a failed ASSERT. It sets
    // the default and not the budget found at construction, so two nested guards would not restore
    // the outer one's value.
    ~RowCacheBudget() { DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget); }
    // A copy would have a destructor of its own and set the default budget while the first object
    // still relies on its limit.
    RowCacheBudget(const RowCacheBudget&) = delete;
    RowCacheBudget& operator=(const RowCacheBudget&) = delete;
};

// Reads of a few rows at once take the bytes around their rows and keep them for the next
// read; a file far larger than those bytes, read in turn at random places and now and then
// whole, gives the reference every time.
TEST(MSImageFile, FewRowReadsInTurnGiveTheReference)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(700, 600, 77u, false);
    ASSERT_TRUE(WriteImage(path, image));
    // A small file could fit into the bytes kept from one read, and later reads would then not
    // need the file again. Checking the size first keeps the test meaningful if the coding gets
    // denser.
    ASSERT_GT(std::filesystem::file_size(path), 200000u);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
    // Rows from the file, not from the decoded-row cache.
    const RowCacheBudget budget(0);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> column(0, 699);
    std::uniform_int_distribution<int> row(0, 599);
    std::uniform_int_distribution<int> height(1, 7);
    for (int i = 0; i < 300; ++i)
    {
        QRect rect(0, 0, 699, 599);
        QPoint target(700, 600);
        // Reads 59, 119, 179, 239 and 299 keep the whole image set above, five in 300; the others
        // take at most seven rows.
        if (i % 60 != 59)
        {
            const int x0 = column(random);
            // A quarter of a random column is added, at most 699 / 4 = 174, so a region has up to
            // 175 columns before it is cut at the image's last column.
            const int x1 = std::min(699, x0 + column(random) / 4);
            const int y0 = row(random);
            const int y1 = std::min(599, y0 + height(random) - 1);
            rect = QRect(x0, y0, x1, y1);
            // Every third read one level down each way.
            const int shift = i % 3 == 0 ? 1 : 0;
            // The halved size is held at 1 or more, because a single row or column would otherwise
            // give 1 >> 1 = 0 and a target of 0 is refused.
            target = QPoint(std::max(1, (x1 - x0 + 1) >> shift), std::max(1, (y1 - y0 + 1) >> shift));
        }
        SCOPED_TRACE(Describe(rect, target));
        int h = 0;
        int v = 0;
        NImage<std::int32_t> out;
        ASSERT_TRUE(info.ReadRegion(rect, target, out, h, v));
        const Image level = ReferenceLevel(pyramid, h, v);
        ASSERT_EQ(ToImage(out), Crop(level, rect.left >> h, rect.top >> v, rect.right >> h,
                                     rect.bottom >> v));
    }
}

// Reads that find their rows kept, partly kept (further left) or dropped under a small budget
// all give the reference, and a file opened again never shows the rows of the one before.
TEST(MSImageFileRowCache, KeptRowsReadAsTheFile)
{
    const int width = 700;
    const int height = 300;
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(width, height, 31u, true);
    ASSERT_TRUE(WriteImage(path, image));
    struct Case
    {
        std::size_t budget;
        QRect rect;
        QPoint target;
    };
    // Room for about twenty full rows of 700 values, counted with 128 bytes more for each: 20 *
    // (2800 + 128) = 58560 bytes. The reads made with it cover 300 rows, so most of their rows
    // cannot stay.
    const std::size_t tiny = 20 * (width * sizeof(std::int32_t) + 128);
    // The order matters, as each read meets what the ones before it left behind. The second starts
    // right of the first one's left edge, the third starts further left at column 0, and two more
    // repeat the idea at a reduced size before the budget shrinks to tiny and then to nothing.
    const Case cases[] = {
        {DecodedRowCache::kDefaultBudget, QRect(300, 10, 500, 200), QPoint(1000, 1000)},
        {DecodedRowCache::kDefaultBudget, QRect(350, 10, 690, 200), QPoint(1000, 1000)},
        {DecodedRowCache::kDefaultBudget, QRect(0, 0, 320, 299), QPoint(1000, 1000)},
        {DecodedRowCache::kDefaultBudget, QRect(301, 10, 699, 200), QPoint(1000, 1000)},
        {DecodedRowCache::kDefaultBudget, QRect(0, 0, 699, 299), QPoint(90, 40)},
        {DecodedRowCache::kDefaultBudget, QRect(100, 50, 699, 299), QPoint(90, 40)},
        {tiny, QRect(200, 0, 699, 299), QPoint(1000, 1000)},
        {tiny, QRect(100, 0, 699, 299), QPoint(1000, 1000)},
        {0, QRect(5, 7, 600, 250), QPoint(1000, 1000)},
    };
    RowCacheBudget guard(DecodedRowCache::kDefaultBudget);
    for (const int threads : {1, 4})
    {
        MSImageFile::ReaderInfo::SetReadThreads(threads);
        // Opened anew for each thread count, so the second round does not find rows kept by the
        // first and has to decode them on four threads.
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
        const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
        std::size_t budget = DecodedRowCache::kDefaultBudget;
        DecodedRowCache::Get().SetBudget(budget);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(threads) + " threads, budget " +
                         std::to_string(c.budget) + ", rect " + std::to_string(c.rect.left) +
                         "," + std::to_string(c.rect.top) + " - " +
                         std::to_string(c.rect.right) + "," + std::to_string(c.rect.bottom));
            // The budget is set only when it changes, so that cases sharing one budget follow each
            // other with nothing done to the cache in between.
            if (c.budget != budget)
            {
                budget = c.budget;
                DecodedRowCache::Get().SetBudget(budget);
            }
            int h = 0;
            int v = 0;
            NImage<std::int32_t> out;
            ASSERT_TRUE(info.ReadRegion(c.rect, c.target, out, h, v));
            ASSERT_EQ(ToImage(out), Crop(ReferenceLevel(pyramid, h, v), c.rect.left >> h,
                                         c.rect.top >> v, c.rect.right >> h,
                                         c.rect.bottom >> v));
            // Checked after every read, not just at the end, so going over the limit shows at the
            // case that causes it. With a budget of 0 this means that nothing at all is kept.
            EXPECT_LE(DecodedRowCache::Get().GetBytes(), budget);
        }
    }
    MSImageFile::ReaderInfo::SetReadThreads(0);

    // The file replaced by another under the same path and opened again.
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    EXPECT_EQ(ReadWhole(info), image);
    EXPECT_GT(DecodedRowCache::Get().GetBytes(), 0u);
    // Same size but another seed: rows left from the first file would fit the new one in number
    // and width, so only the pixel values can reveal them. The byte count checked above proves
    // that there were kept rows to confuse.
    const Image other = RandomImage(width, height, 32u, true);
    ASSERT_TRUE(WriteImage(path, other));
    ASSERT_TRUE(info.Open(PathOf(path)));
    EXPECT_EQ(ReadWhole(info), other);
}

// Many reads one after the other through the same opened file, as the peptide refinement and the
// panes make them: peak-sized regions at full size, regions at every level, the image's edges.
// Readers and rows kept from one read must never change the next: every read is the reference,
// through the row index or without it, with rows kept or none, and after the file is written
// again (same size, then another size) and opened again.
TEST(MSImageFileRepeatedReads, EveryReadIsTheReference)
{
    // One file description with its image kind, whether the row index is used, and how many bytes
    // of decoded rows may be kept. The cases combine these so that a failure's trace tells which
    // mechanism was active.
    struct Case
    {
        const char* name;
        int width;
        int height;
        bool sparse;
        bool index;
        std::size_t budget;
        int thinning = 1; // of the sparse image's values, one in this many is kept
    };
    const Case cases[] = {
        {"wide peaks only, no index", 2000, 160, true, false, DecodedRowCache::kDefaultBudget,
         15},
        {"odd sizes, peaks only, no index", 1023, 317, true, false, 0, 10},
        {"wide sparse, indexed", 2000, 160, true, true, DecodedRowCache::kDefaultBudget},
        {"wide sparse, no index", 2000, 160, true, false, DecodedRowCache::kDefaultBudget},
        {"wide dense, indexed, no rows kept", 2000, 160, false, true, 0},
        {"wide dense, no index, no rows kept", 2000, 160, false, false, 0},
        {"tall sparse, indexed", 200, 1100, true, true, DecodedRowCache::kDefaultBudget},
        {"tall dense, no index", 200, 1100, false, false, DecodedRowCache::kDefaultBudget},
        {"odd sizes, no rows kept", 1023, 317, true, true, 0},
        {"odd sizes, no index", 1023, 317, true, false, DecodedRowCache::kDefaultBudget},
    };
    RowCacheBudget guard(DecodedRowCache::kDefaultBudget);
    // The switch is static like the cache and outlives the test, so its value is remembered here
    // and set again after the last case.
    const bool indexWas = MSImageFile::IsRowIndexEnabled();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Switch and budget are set before the file is opened, so opening and reading both happen
        // under the settings of the case.
        MSImageFile::SetRowIndexEnabled(c.index);
        DecodedRowCache::Get().SetBudget(c.budget);
        ScratchFolder folder;
        const std::string path = folder / "run.ims";
        MSImageFile::ReaderInfo info;
        std::mt19937 random(std::uint32_t(c.width + c.height));
        // The first image, then another of the same size, then one of another size, each
        // written over the file and opened again by the same description.
        const QPoint sizes[] = {QPoint(c.width, c.height), QPoint(c.width, c.height),
                                QPoint(c.width / 2 + 3, c.height + 7)};
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE("image " + std::to_string(round));
            const int width = sizes[round].x;
            const int height = sizes[round].y;
            // The seed changes with the round, so the second image has the size of the first but
            // other values. The third has another size too: after 2000 x 160 it is 1003 x 167.
            Image image = RandomImage(width, height, std::uint32_t(77 + 13 * round), c.sparse);
            for (Row& pixels : image)
                for (std::int32_t& pixel : pixels)
                    if (pixel != 0 && random() % std::uint32_t(c.thinning) != 0)
                        pixel = 0;
            ASSERT_TRUE(WriteImage(path, image));
            ASSERT_TRUE(info.Open(PathOf(path)));
            // Needs the file to be open already. Stopping halfway makes the reads below meet
            // indexed rows, rows without an index, and regions that contain both.
            if (c.index)
                info.BuildRowIndex(height / 2); // half the rows indexed, half not
            const Pyramid pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
            // Keeps each reference level once computed, since many of the reads land on the same
            // few. It belongs to one round: the next round has another image, for which these
            // levels would be wrong.
            std::map<std::pair<int, int>, Image> levels;
            // Centres lie at most 5 outside the image, while a region reaches 10 columns and 17
            // rows to each side. Every such region therefore still overlaps the image and must be
            // read, not refused.
            std::uniform_int_distribution<int> column(-5, width + 5);
            std::uniform_int_distribution<int> row(-5, height + 5);
            std::uniform_int_distribution<int> size(1, 400);
            std::vector<std::pair<QRect, QPoint>> reads;
            for (int i = 0; i < 60; ++i)
            {
                // Peak-sized at full size, partly outside the image near its edges.
                const int x = i % 6 == 0 ? width - 9 : column(random);
                // The fixed positions make sure that the edges are met: x = width - 9 reaches to
                // width + 1, two columns past the last, and y = height - 20 ends at height - 3,
                // just inside the last row.
                const int y = i % 6 == 1 ? height - 20 : row(random);
                reads.emplace_back(QRect(x - 10, y - 17, x + 10, y + 17), QPoint(21, 35));
            }
            for (int i = 0; i < 12; ++i)
                reads.emplace_back(RandomRect(random, width, height),
                                   QPoint(size(random), size(random)));
            // Every level of the whole image, and its corners one pixel each.
            for (int h = 0; h <= LastLevel(width); h += 2)
                for (int v = 0; v <= LastLevel(height); v += 3)
                    reads.emplace_back(QRect(0, 0, width - 1, height - 1),
                                       QPoint(LevelCount(width, h), LevelCount(height, v)));
            reads.emplace_back(QRect(0, 0, 0, 0), QPoint(1, 1));
            reads.emplace_back(QRect(width - 1, height - 1, width - 1, height - 1), QPoint(1, 1));
            // A single column over the full height, the last one, where an odd width leaves a
            // value without a partner.
            reads.emplace_back(QRect(width - 1, 0, width - 1, height - 1), QPoint(1, 1000));
            for (const auto& [rect, target] : reads)
            {
                SCOPED_TRACE(Describe(rect, target));
                int h = 0;
                int v = 0;
                NImage<std::int32_t> out;
                ASSERT_TRUE(info.ReadRegion(rect, target, out, h, v));
                // Regions may stick out of the image, so the expected corners are first cut to it
                // and then shifted to the level, the order the reader has to match. Shifting first
                // would turn a left edge of -7 into -4 at level 1.
                const int x0 = std::clamp(rect.left, 0, width - 1) >> h;
                const int x1 = std::clamp(rect.right, 0, width - 1) >> h;
                const int y0 = std::clamp(rect.top, 0, height - 1) >> v;
                const int y1 = std::clamp(rect.bottom, 0, height - 1) >> v;
                auto found = levels.find({h, v});
                if (found == levels.end())
                    found = levels.emplace(std::make_pair(h, v), ReferenceLevel(pyramid, h, v))
                                .first;
                const Image& level = found->second;
                const Image expected =
                    Crop(level, x0, y0, std::min(x1, int(level[0].size()) - 1),
                         std::min(y1, int(level.size()) - 1));
                ASSERT_EQ(ToImage(out), expected);
            }
        }
    }
    MSImageFile::SetRowIndexEnabled(indexWas);
}

// Ties kept rows to the life of the opened file: once the ReaderInfo is gone, nothing more can ask
// for them and they would only use up the budget.
TEST(MSImageFileRowCache, AClosedFileLeavesNoRows)
{
    RowCacheBudget limit(DecodedRowCache::kDefaultBudget);
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(400, 90, 8u, true)));
    {
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
        (void)ReadWhole(info);
        EXPECT_GT(DecodedRowCache::Get().GetBytes(), 0u);
    }
    // GetBytes counts the whole shared cache, not the rows of one file, so the 0 also relies on no
    // other opened file having rows in it at this point.
    EXPECT_EQ(DecodedRowCache::Get().GetBytes(), 0u);
}

// Values are coded through differences and means. Neighbours drawn from the full range often
// differ by more than an int32 can hold, so this shows that the arithmetic still comes back to the
// exact value.
TEST(MSImageFile, KeepsEveryInt32ValueExactly)
{
    ScratchFolder folder;
    const std::string path = folder / "extremes.ims";
    Image image = RandomImage(150, 70, 5, false);
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    for (Row& row : image)
        for (std::int32_t& pixel : row)
            pixel = any(random);
    // Random draws would hardly hit the two limits, so they are planted at row 3 and row 4 of
    // column 4. That makes the expected minimum and maximum below certain.
    image[3][4] = INT32_MIN;
    image[4][4] = INT32_MAX;
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    EXPECT_EQ(info.GetMinimum(), INT32_MIN);
    EXPECT_EQ(info.GetMaximum(), INT32_MAX);
    EXPECT_EQ(ReadWhole(info), image);
}

// Columns 5 and 6 belong to different pairs, so level 1 would give two columns as well: 5 >> 1 = 2
// and 6 >> 1 = 3. The same holds for rows 7 and 8. A choice by the count of resulting pixels alone
// could take the reduced level; the test demands level 0 because the target is as large as the
// region.
TEST(MSImageFile, ReadsTwoColumnsAtAnOddStartAtFullSize)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(40, 40, 3, false);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    int h = -1;
    int v = -1;
    EXPECT_EQ(Read(info, QRect(5, 7, 6, 8), QPoint(2, 2), h, v), Crop(image, 5, 7, 6, 8));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
}

TEST(MSImageFile, ClampsTheRectangleAndRefusesEmptyReads)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(20, 10, 4, false);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    int h = 0;
    int v = 0;
    EXPECT_EQ(Read(info, QRect(-5, -5, 100, 100), QPoint(1000, 1000), h, v), image);

    MSImageFile::Reader reader(info);
    NImage<std::int32_t> out;
    // Left 5 and right 4 make an empty rectangle, which is refused and not put in order. The
    // result must be empty then, so that a caller who overlooks the answer finds no pixels of an
    // earlier read. A target without columns is treated the same way.
    EXPECT_FALSE(reader.ReadRegion(QRect(5, 5, 4, 6), QPoint(10, 10), out, h, v));
    EXPECT_EQ(out.GetWidth(), 0);
    EXPECT_FALSE(reader.ReadRegion(QRect(0, 0, 5, 5), QPoint(0, 10), out, h, v));
    EXPECT_EQ(out.GetHeight(), 0);
}

// A writer is told a height at Open but may be closed earlier; the file must then describe the
// rows it really got, with a pyramid made for that number.
TEST(MSImageFile, CloseAfterFewerRowsKeepsThoseRows)
{
    ScratchFolder folder;
    const std::string path = folder / "short.ims";
    const Image all = RandomImage(37, 300, 21, false);
    // Odd counts such as 3, 5 and 65 leave a last row without a partner when rows are paired, 64
    // halves evenly down to one, and 1 has nothing to pair with at all.
    for (const int rows : {1, 2, 3, 5, 37, 64, 65, 150})
    {
        SCOPED_TRACE(std::to_string(rows) + " rows of 300");
        const Image image(all.begin(), all.begin() + rows);
        // The last argument is the height announced to the writer, while the image holds only the
        // first rows of it.
        ASSERT_TRUE(WriteImage(path, image, 300));
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
        EXPECT_EQ(info.GetHeight(), rows);
        EXPECT_EQ(ReadWhole(info), image);
        int h = 0;
        int v = 0;
        // A target of one row makes the reader go through the vertical levels of the shortened
        // file down to the last one, which needs the row pairs finished at Close to be right.
        const Image reduced = Read(info, QRect(0, 0, 36, rows - 1), QPoint(37, 1), h, v);
        EXPECT_EQ(reduced.size(), 1u);
    }
}

TEST(MSImageFile, ConstantImageKeepsItsValueAsMinimumAndMaximum)
{
    ScratchFolder folder;
    const std::string path = folder / "flat.ims";
    // The value 417 is neither 0 nor a limit of int32, so a bound left at a starting value would
    // be noticed. Rows of equal values also have nothing but zero differences to code.
    const Image image(50, Row(200, 417));
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    EXPECT_EQ(info.GetMinimum(), 417);
    EXPECT_EQ(info.GetMaximum(), 417);
    EXPECT_EQ(ReadWhole(info), image);
}

// ---- Writer failures ----

TEST(MSImageFileWriter, FailedRowWriteFailsCloseAndKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder / "full.ims";
    // Stands for a good file from before. It must survive a failed write unchanged, so new data
    // may not go into this path until it is complete.
    WriteBytes(path, "previous run");
    const Image image = RandomImage(300, 60, 8, false);
    // A file size limit stands in for a full disk: the placeholder fits, the rows do not.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default the signal sent on passing the file size limit ends the process. Ignored, it lets
    // the write fail with an error that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // later without special rights. At 4096 bytes the 60 rows of 300 random values do not fit.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool closed = true;
    {
        MSImageFile::Writer writer;
        const bool opened = writer.Open(PathOf(path), QPoint(300, 60), 0, 1, 0, 1);
        // The answers of AddRow are dropped on purpose: a failure on the way must still be
        // remembered and reported by Close.
        for (const Row& row : image)
            writer.AddRow(row);
        closed = opened && writer.Close();
    }
    // Nothing between the lowered limit and this line can leave the test early, as no ASSERT is
    // used there. The limit applies to the whole process and would otherwise make unrelated writes
    // fail.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadBytes(path), "previous run");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(MSImageFileWriter, StopsBeforeTheOffsetLimit)
{
    ScratchFolder folder;
    const std::string path = folder / "big.ims";
    const Image image = RandomImage(300, 60, 9, false);
    MSImageFile::Writer writer;
    // Set before Open, so the limit holds from the first byte. The 18000 values take 72000 bytes
    // uncoded, and being random they do not shrink below 20000.
    writer.SetSizeLimit(20000);
    ASSERT_TRUE(writer.Open(PathOf(path), QPoint(300, 60), 0, 1, 0, 1));
    bool accepted = true;
    // AddRow stands left of the && so that it is called for the remaining rows too after one was
    // refused; the other way round the loop would stop writing at the first refusal and not test
    // what follows it.
    for (const Row& row : image)
        accepted = writer.AddRow(row) && accepted;
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(writer.Close());
    // After the failed Close the path must not hold an image that opens, and whatever is found
    // there has to stay within the limit.
    const std::string bytes = ReadBytes(path);
    EXPECT_LE(bytes.size(), 20000u);
    MSImageFile::ReaderInfo info;
    EXPECT_FALSE(info.Open(PathOf(path)));
}

TEST(MSImageFileWriter, WideRowsStopBeforeTheOffsetLimitAndLeaveNoFile)
{
    ScratchFolder folder;
    const std::string path = folder / "wide.ims";
    // Rows of 6000 values are wide enough to be coded on workers. The image takes 960000 bytes
    // uncoded, well over the limit of 200000.
    const Image image = RandomImage(6000, 40, 10, false);
    MSImageFile::Writer writer;
    writer.SetSizeLimit(200000);
    ASSERT_TRUE(writer.Open(PathOf(path), QPoint(6000, 40), 0, 1, 0, 1));
    // Rows coded on workers report the limit some rows late, but Close always does.
    for (const Row& row : image)
        (void)writer.AddRow(row);
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// A size without columns or without rows is refused at Open. Close then answers true, because no
// file was begun and nothing is left to fail.
TEST(MSImageFileWriter, RefusesAnEmptySize)
{
    ScratchFolder folder;
    MSImageFile::Writer writer;
    EXPECT_FALSE(writer.Open(PathOf(folder / "a.ims"), QPoint(0, 5), 0, 1, 0, 1));
    EXPECT_FALSE(writer.Open(PathOf(folder / "b.ims"), QPoint(5, 0), 0, 1, 0, 1));
    EXPECT_TRUE(writer.Close());
}

// ---- Export ----

TEST(MSImageFileExport, WritesTheRectangleWithMovedAxes)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(150, 90, 12, true);
    {
        MSImageFile::Writer writer;
        // The steps 0.25 and 2.0 and both origins are exact in binary. The moved origins below can
        // therefore be compared without a tolerance.
        ASSERT_TRUE(writer.Open(PathOf(path), QPoint(150, 90), 400.0, 0.25, 10.0, 2.0));
        for (const Row& row : image)
            writer.AddRow(row);
        ASSERT_TRUE(writer.Close());
    }
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    // Each case gives the rectangle asked for and the part of it that lies in the image. The
    // second begins at column 31, the second half of the pair 30 and 31, so the exported rows
    // cannot reuse the pairing of the source.
    const struct
    {
        const char* name;
        QRect rect;
        QRect expected;
    } cases[] = {
        {"Inside", QRect(13, 7, 101, 60), QRect(13, 7, 101, 60)},
        {"TwoColumnsAtOddStart", QRect(31, 0, 32, 89), QRect(31, 0, 32, 89)},
        {"CutToTheImage", QRect(-10, 80, 20, 200), QRect(0, 80, 20, 89)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string target = folder / (std::string(c.name) + ".ims");
        ASSERT_TRUE(info.ExportRegion(c.rect, PathOf(target)));
        MSImageFile::ReaderInfo part;
        ASSERT_TRUE(part.Open(PathOf(target)));
        // The origin moves by whole steps to the first column and row written, counted after the
        // cut to the image. For the first case that is 400 + 0.25 * 13 = 403.25 and 10 + 2 * 7 =
        // 24; for the last one the column stays 0, so the x origin does not move.
        EXPECT_EQ(part.GetXOrigin(), 400.0 + 0.25 * c.expected.left);
        EXPECT_EQ(part.GetYOrigin(), 10.0 + 2.0 * c.expected.top);
        EXPECT_EQ(part.GetXStep(), 0.25);
        EXPECT_EQ(ReadWhole(part), Crop(image, c.expected.left, c.expected.top, c.expected.right,
                                        c.expected.bottom));
    }
}

// An export of everything must be the file byte for byte, including what follows the image data,
// while a smaller export is coded anew.
TEST(MSImageFileExport, WholeImageCopiesTheFileAndOverItselfReplacesIt)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(60, 50, 13, true);
    ASSERT_TRUE(WriteImage(path, image));
    // Bytes after the end offset (a tag store) travel with a whole copy.
    WriteBytes(path, ReadBytes(path) + "tag store");
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    const std::string copy = folder / "copy.ims";
    // The rectangle reaches past the image on each side, and after the cut it covers all of the 60
    // x 50 pixels. That is what makes it a whole copy.
    ASSERT_TRUE(info.ExportRegion(QRect(-1, -1, 100, 100), PathOf(copy)));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(path));

    // The target is the very file info has open for reading, so the result has to be finished
    // elsewhere before it takes the place of the source; writing in place would destroy rows still
    // to be read.
    ASSERT_TRUE(info.ExportRegion(QRect(10, 5, 29, 44), PathOf(path)));
    EXPECT_FALSE(std::filesystem::exists(folder / "run.tmp"));
    MSImageFile::ReaderInfo replaced;
    ASSERT_TRUE(replaced.Open(PathOf(path)));
    EXPECT_EQ(ReadWhole(replaced), Crop(image, 10, 5, 29, 44));
}

// ---- Probes ----

TEST(MSImageFile, FindsTheTagDirectoryOfBothFileKinds)
{
    ScratchFolder folder;
    const std::string ims = folder / "run.ims";
    ASSERT_TRUE(WriteImage(ims, RandomImage(10, 10, 1, true)));
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(ims)));

    // A spectra header: magic 27994, index offset, 64-bit tag-directory offset at 16.
    std::string spectra(24, '\0');
    // The two bytes are the magic stored low byte first: 0x6D5A = 27994.
    spectra[0] = char(0x5A);
    spectra[1] = char(0x6D);
    // Needs 33 bits. A reader that took only the low 32 would give 0x23456789 and fail the
    // comparison below.
    const std::uint64_t directory = 0x123456789ull;
    for (int i = 0; i < 8; ++i)
        spectra[std::size_t(16 + i)] = char(directory >> (8 * i));
    const std::string spectraPath = folder / "run.spc";
    WriteBytes(spectraPath, spectra);
    const std::string otherPath = folder / "other.bin";
    WriteBytes(otherPath, std::string(40, 'x'));

    const struct
    {
        const char* name;
        std::string path;
        bool found;
        std::int64_t offset;
    } cases[] = {
        {"MSImage", ims, true, std::int64_t(info.GetEndOffset())},
        {"Spectra", spectraPath, true, std::int64_t(directory)},
        {"Other", otherPath, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NFile file(PathOf(c.path));
        ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
        // Starts at -1 to show that the offset is set in each case: a file of neither kind must
        // answer false and give 0, not leave the variable alone.
        std::int64_t offset = -1;
        EXPECT_EQ(MSImageFile::GetTagDirectoryOffset(file, offset), c.found);
        EXPECT_EQ(offset, c.offset);
    }
    int version = 0;
    EXPECT_TRUE(MSImageFile::IsMSImageFile(PathOf(ims), version));
    EXPECT_EQ(version, 1);
    EXPECT_FALSE(MSImageFile::IsMSImageFile(PathOf(spectraPath), version));
    // Nothing follows the image data in a freshly written file, so its end offset equals its
    // length, which is also where a tag directory would begin.
    EXPECT_EQ(info.GetEndOffset(), std::uint32_t(ReadBytes(ims).size()));
}

// ---- Damaged files ----

namespace
{
/// A real file to damage: 300 x 100 with sparse peaks, two levels each way.
struct Sample
{
    std::string bytes;
    std::size_t infoOffset = 0;
    std::size_t tableOffset = 0;
    std::size_t rowOffset = 0; // of a row in the middle of the table
    std::size_t rowEntry = 0;  // of that row
};

// Built once, on first use, and shared read-only by the damage tests. Each test copies the bytes
// before changing them, so the order of the tests does not matter.
const Sample& GetSample()
{
    static const Sample sample = []
    {
        ScratchFolder folder;
        const std::string path = folder / "sample.ims";
        const bool written = WriteImage(path, RandomImage(300, 100, 77, true));
        EXPECT_TRUE(written);
        Sample s;
        s.bytes = ReadBytes(path);
        // Byte 8 of the header holds the offset of the info block.
        s.infoOffset = GetU32(s.bytes, 8);
        // The info block takes 56 bytes and the table follows it with eight bytes for each row,
        // offset first and size second. The golden file of 33 rows shows the same layout: 148 + 56
        // = 204, and 204 + 33 * 8 = 468 is its end offset.
        s.tableOffset = s.infoOffset + 56;
        // Entry 60 of 100. Two halvings leave 25 top rows (100, 50, 25), which the table lists
        // first, so this is a row of differences and not a top row.
        s.rowEntry = s.tableOffset + 8 * 60;
        s.rowOffset = GetU32(s.bytes, s.rowEntry);
        return s;
    }();
    return sample;
}

// Separates the two ways to fail: a file that does not start like an image is answered with false,
// while one that does but contradicts itself throws.
enum class Outcome
{
    NotAnImage, // Open answers false
    Damaged,    // Open or a read throws
};

/// Opens bytes as a file and reads them at full size and reduced: false when Open refused,
/// true when everything read; NException escapes.
bool OpenAndReadAll(const std::string& path)
{
    MSImageFile::ReaderInfo info;
    if (!info.Open(PathOf(path)))
        return false;
    const QRect whole(0, 0, info.GetWidth() - 1, info.GetHeight() - 1);
    // Full size needs every row, 40 x 9 stops at a reduced level and 1 x 1 goes to the far end of
    // the levels, so damage in different rows and bands is reached.
    for (const QPoint target :
         {QPoint(info.GetWidth(), info.GetHeight()), QPoint(40, 9), QPoint(1, 1)})
    {
        // The answers of the reads are not looked at, since damage has to show as an exception.
        // The second read takes a few columns of two rows, which goes a different way than
        // decoding whole rows.
        MSImageFile::Reader reader(info);
        NImage<std::int32_t> out;
        int h = 0;
        int v = 0;
        (void)reader.ReadRegion(whole, target, out, h, v);
        (void)reader.ReadRegion(QRect(3, 51, 7, 52), QPoint(5, 2), out, h, v);
    }
    return true;
}

struct Damage
{
    const char* name;
    std::function<void(std::string&, const Sample&)> apply;
    Outcome outcome;
};
} // namespace

class MSImageFileDamage : public ::testing::TestWithParam<Damage>
{
};

TEST_P(MSImageFileDamage, FailsCleanly)
{
    const Damage& damage = GetParam();
    const Sample& sample = GetSample();
    std::string bytes = sample.bytes;
    damage.apply(bytes, sample);
    ScratchFolder folder;
    const std::string path = folder / "damaged.ims";
    WriteBytes(path, bytes);
    // Nothing is caught on this branch, so an exception from a file that should simply be refused
    // fails the test.
    if (damage.outcome == Outcome::NotAnImage)
    {
        EXPECT_FALSE(OpenAndReadAll(path));
        return;
    }
    try
    {
        (void)OpenAndReadAll(path);
        ADD_FAILURE() << "no exception";
    }
    catch (const NException& e)
    {
        // The message has to name the file. An exception that is not an NException is not caught
        // above and fails the test, so standard library errors may not get out of the reader in
        // its place.
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// The edits aim at fixed fields: in the header byte 0 is the magic, byte 2 the version, 8 the info
// offset and 12 the end offset; in the info block +0 is the width, +4 the height, +8 and +12 the
// level counts. Ten horizontal levels are one too many, as 300 columns are down to one after nine.
// RowCodeParameter31 fills the low five bits of a row, which hold k: the golden word 0x00005942
// ends in 00010 for k 2.
INSTANTIATE_TEST_SUITE_P(
    Table, MSImageFileDamage,
    ::testing::Values(
        Damage{"Empty", [](std::string& b, const Sample&) { b.clear(); }, Outcome::NotAnImage},
        Damage{"CutInHeader", [](std::string& b, const Sample&) { b.resize(10); },
               Outcome::NotAnImage},
        Damage{"BadMagic", [](std::string& b, const Sample&) { b[0] ^= 1; }, Outcome::NotAnImage},
        Damage{"CutAfterHeader", [](std::string& b, const Sample&) { b.resize(16); },
               Outcome::Damaged},
        Damage{"CutInRows", [](std::string& b, const Sample& s) { b.resize(s.infoOffset / 2); },
               Outcome::Damaged},
        Damage{"CutInInfo", [](std::string& b, const Sample& s) { b.resize(s.infoOffset + 30); },
               Outcome::Damaged},
        Damage{"CutInTable", [](std::string& b, const Sample& s) { b.resize(s.tableOffset + 100); },
               Outcome::Damaged},
        Damage{"CutLastByte", [](std::string& b, const Sample&) { b.pop_back(); },
               Outcome::Damaged},
        Damage{"UnknownVersion", [](std::string& b, const Sample&) { b[2] = 2; }, Outcome::Damaged},
        Damage{"InfoInHeader", [](std::string& b, const Sample&) { PutU32(b, 8, 4); },
               Outcome::Damaged},
        Damage{"InfoPastEnd",
               [](std::string& b, const Sample&) { PutU32(b, 8, std::uint32_t(b.size())); },
               Outcome::Damaged},
        Damage{"InfoAtLargestOffset",
               [](std::string& b, const Sample&) { PutU32(b, 8, 0xFFFFFFF0u); }, Outcome::Damaged},
        Damage{"EndOffsetMoved",
               [](std::string& b, const Sample&) { PutU32(b, 12, GetU32(b, 12) + 8); },
               Outcome::Damaged},
        Damage{"ZeroWidth", [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset, 0); },
               Outcome::Damaged},
        Damage{"HugeWidth",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset, 0x7FFFFFFF); },
               Outcome::Damaged},
        Damage{"NegativeHeight",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 4, 0xFFFFFFFF); },
               Outcome::Damaged},
        Damage{"HeightPastTheTable",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 4, 0x10000000); },
               Outcome::Damaged},
        Damage{"HorizontalLevels32",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 8, 32); },
               Outcome::Damaged},
        Damage{"HorizontalLevelsBeyondWidth",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 8, 10); },
               Outcome::Damaged},
        Damage{"VerticalLevels32",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 12, 32); },
               Outcome::Damaged},
        Damage{"VerticalLevelsNegative",
               [](std::string& b, const Sample& s) { PutU32(b, s.infoOffset + 12, 0xFFFFFFFF); },
               Outcome::Damaged},
        Damage{"RowInHeader", [](std::string& b, const Sample& s) { PutU32(b, s.rowEntry, 4); },
               Outcome::Damaged},
        Damage{"RowOverTheInfo",
               [](std::string& b, const Sample& s)
               { PutU32(b, s.rowEntry + 4, std::uint32_t(s.infoOffset)); },
               Outcome::Damaged},
        Damage{"RowSizeNotWords",
               [](std::string& b, const Sample& s) { PutU32(b, s.rowEntry + 4, 6); },
               Outcome::Damaged},
        Damage{"RowCutShort", [](std::string& b, const Sample& s) { PutU32(b, s.rowEntry + 4, 4); },
               Outcome::Damaged},
        Damage{"RowCodeParameter31",
               [](std::string& b, const Sample& s) { b[s.rowOffset] |= 0x1F; }, Outcome::Damaged},
        Damage{"RowOfZeroBits",
               [](std::string& b, const Sample& s)
               {
                   // The size is taken from the row's own table entry, so exactly its bytes are
                   // cleared and the table stays valid. Even a row of zeros is coded with some
                   // bits set, 0x00000060 in the golden file, so a row without a single set bit
                   // cannot be decoded.
                   const std::uint32_t size = GetU32(b, s.rowEntry + 4);
                   std::fill(b.begin() + std::ptrdiff_t(s.rowOffset),
                             b.begin() + std::ptrdiff_t(s.rowOffset + size), '\0');
               },
               Outcome::Damaged},
        Damage{"TopRowOfZeroBits",
               [](std::string& b, const Sample& s)
               {
                   // Entry 0 of the table is the first top row. Damage here reaches reduced reads
                   // as well, because the top rows are where rebuilding starts.
                   const std::uint32_t offset = GetU32(b, s.tableOffset);
                   const std::uint32_t size = GetU32(b, s.tableOffset + 4);
                   std::fill(b.begin() + offset, b.begin() + offset + size, '\0');
               },
               Outcome::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

// Headers announcing more than an import makes, or than the file's rows can hold, are refused
// at the open, before anything is sized by them: the three small files first found by fuzzing,
// then sizes at the limits.
TEST(MSImageFileCraftedHeaders, AreRefusedBeforeAnythingIsSizedByThem)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* fault;
    };
    const std::uint32_t kWide = MSImageFile::kMaxWidth;
    // The least sizes follow from five bits for k and one bit for each coarse value, in whole
    // words. Width 16777216 at 16 levels has 256 coarse values: 261 bits need nine words, 36
    // bytes. Width 1000 without levels needs 1005 bits, 32 words or 128 bytes. For the pixel
    // limit, 16777216 x 512 is exactly 8589934592, so row 513 is the first one too many.
    const Case cases[] = {
        {"wide_117440515x70.ims", ReadBytes(DataPath("wide_117440515x70.ims")),
         "its width 117440515 is out of range"},
        {"wide_33554561x1.ims", ReadBytes(DataPath("wide_33554561x1.ims")),
         "its width 33554561 is out of range"},
        {"wide_16777345x1.ims", ReadBytes(DataPath("wide_16777345x1.ims")),
         "its width 16777345 is out of range"},
        {"PixelsPastTheLimit",
         CraftedImageFile(std::int32_t(kWide), 513, 24, 5, std::vector<std::uint32_t>(513, 0)),
         "its size 16777216 x 513 has more than 8589934592 pixels"},
        {"RowShorterThanTheCoarseBand", CraftedImageFile(std::int32_t(kWide), 1, 16, 0, {32}),
         "row entry 0 (32 bytes) cannot hold a row 16777216 wide at 16 horizontal levels (at "
         "least 36 bytes)"},
        {"RowWithoutLevels", CraftedImageFile(1000, 1, 0, 0, {124}),
         "row entry 0 (124 bytes) cannot hold a row 1000 wide at 0 horizontal levels (at least "
         "128 bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder / c.name;
        WriteBytes(path, c.bytes);
        MSImageFile::ReaderInfo info;
        // Only an NIOException is accepted. A failed allocation would be of another type, escape
        // from here and fail the test, which is how sizing something by the header would show.
        try
        {
            (void)info.Open(PathOf(path));
            ADD_FAILURE() << "opened as " << info.GetWidth() << " x " << info.GetHeight();
        }
        catch (const NIOException& e)
        {
            const std::string text = e.what();
            EXPECT_NE(text.find(path), std::string::npos) << text;
            EXPECT_NE(text.find(c.fault), std::string::npos) << text;
        }
        // After the exception the description must be as empty as before the open, with neither a
        // width nor memory for a row index taken over from the refused header.
        EXPECT_EQ(info.GetWidth(), 0);
        EXPECT_EQ(info.GetRowIndexBytes(), 0u);
    }
    // The limits themselves open: a row of 36 bytes holds the coarse band above, and the widest
    // image may have as many rows as the pixels allow.
    for (const std::string& bytes :
         {CraftedImageFile(std::int32_t(kWide), 1, 16, 0, {36}),
          CraftedImageFile(std::int32_t(kWide), 512, 24, 4, std::vector<std::uint32_t>(512, 0))})
    {
        ScratchFolder folder;
        WriteBytes(folder / "limit.ims", bytes);
        MSImageFile::ReaderInfo info;
        EXPECT_TRUE(info.Open(PathOf(folder / "limit.ims")));
        EXPECT_EQ(info.GetWidth(), std::int32_t(kWide));
        info.StopRowIndex();
    }
}

// The writer keeps to the limits of the reader, one column or one row beyond them being refused,
// so it cannot produce a file that does not open again. The refusal comes before the .part file is
// created.
TEST(MSImageFileWriter, RefusesSizesPastTheReadersLimits)
{
    ScratchFolder folder;
    MSImageFile::Writer writer;
    EXPECT_FALSE(
        writer.Open(PathOf(folder / "a.ims"), QPoint(MSImageFile::kMaxWidth + 1, 1), 0, 1, 0, 1));
    EXPECT_FALSE(
        writer.Open(PathOf(folder / "b.ims"), QPoint(MSImageFile::kMaxWidth, 513), 0, 1, 0, 1));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(std::filesystem::exists(folder / "a.ims.part"));
    EXPECT_FALSE(std::filesystem::exists(folder / "b.ims.part"));
}

TEST(MSImageFileDamage, RandomBitFlipsNeverCrash)
{
    const Sample& sample = GetSample();
    ScratchFolder folder;
    const std::string path = folder / "flipped.ims";
    // The fixed seed lets a failing run be repeated with the same flips.
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::size_t> byte(0, sample.bytes.size() - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    std::uniform_int_distribution<int> flips(1, 4);
    int refused = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Starts from the undamaged bytes each time, so flips do not pile up from one round to the
        // next. One to four bits change in a round.
        std::string bytes = sample.bytes;
        for (int n = flips(random); n > 0; --n)
            bytes[byte(random)] ^= char(1 << bit(random));
        WriteBytes(path, bytes);
        try
        {
            (void)OpenAndReadAll(path);
        }
        catch (const NException&)
        {
            // Counts exceptions only; a file that Open answers with false is not included. Other
            // exception types are not caught and end the test as a failure.
            ++refused;
        }
    }
    // Most flips land in coded rows, where a wrong code is often still a code; some must fail.
    EXPECT_GT(refused, 0);
}
