#include "msrun/MSImageRowIndex.h"

#include "CraftedImageFile.h"
#include "MSImageReference.h"
#include "SyntheticMSRun.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/MSImageFile.h"
#include "msrun/VectorCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace msimage_test;

namespace
{
std::uint32_t GetU32(const std::string& bytes, std::size_t at)
{
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = char(value >> (8 * i) & 0xFF);
}

/// The row table and layout of a written file, read from its bytes.
struct Layout
{
    int width = 0;
    int height = 0;
    int levels = 0;
    std::size_t tableOffset = 0;
    std::vector<MSImageFile::RowInfo> rows;
};

Layout ReadLayout(const std::string& bytes)
{
    Layout layout;
    const std::size_t info = GetU32(bytes, 8);
    layout.width = int(GetU32(bytes, info));
    layout.height = int(GetU32(bytes, info + 4));
    layout.levels = int(GetU32(bytes, info + 8));
    layout.tableOffset = info + MSImageFile::kInfoSize;
    for (int i = 0; i < layout.height; ++i)
    {
        const std::size_t at = layout.tableOffset + std::size_t(i) * 8;
        layout.rows.push_back({GetU32(bytes, at), GetU32(bytes, at + 4)});
    }
    return layout;
}

/// Keeps no decoded rows while it lives, so that every read decodes.
class NoRowCache
{
public:
    NoRowCache() { DecodedRowCache::Get().SetBudget(0); }
    ~NoRowCache() { DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget); }
    NoRowCache(const NoRowCache&) = delete;
    NoRowCache& operator=(const NoRowCache&) = delete;
};

/// Switches the index for the test's lifetime.
class IndexSwitch
{
public:
    explicit IndexSwitch(bool on) : m_was(MSImageFile::IsRowIndexEnabled())
    {
        MSImageFile::SetRowIndexEnabled(on);
    }
    ~IndexSwitch() { MSImageFile::SetRowIndexEnabled(m_was); }
    IndexSwitch(const IndexSwitch&) = delete;
    IndexSwitch& operator=(const IndexSwitch&) = delete;

private:
    bool m_was;
};

enum class Content
{
    Zeros,
    FirstColumn,
    LastColumn,
    Dense,
    Sparse,
    Synthetic,
};

struct FileCase
{
    const char* name;
    int width;
    int height;
    Content content;
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

/// Writes the case's image at path.
void WriteCase(const FileCase& c, const std::string& path)
{
    if (c.content == Content::Synthetic)
    {
        WriteSyntheticMSRun(path, c.width, c.height);
        return;
    }
    Image image;
    switch (c.content)
    {
    case Content::Dense:
    case Content::Sparse:
        image = RandomImage(c.width, c.height, 77, c.content == Content::Sparse);
        break;
    default:
        image.assign(std::size_t(c.height), Row(std::size_t(c.width), 0));
        for (std::size_t y = 0; y < image.size(); ++y)
        {
            if (c.content == Content::FirstColumn)
                image[y].front() = 1000 + int(y);
            else if (c.content == Content::LastColumn)
                image[y].back() = -7 - int(y);
        }
        break;
    }
    ASSERT_TRUE(WriteImage(path, image));
}

/// Column ranges at resolution r of a row: the ends, single columns around every checkpoint
/// of every level read at r (and of the coarse band), and random ranges.
std::vector<std::pair<int, int>> RangesAround(const VectorCoder::Reader& coder, int r,
                                              std::mt19937& random)
{
    const int length = coder.GetResolutionLength(r);
    std::vector<std::pair<int, int>> ranges = {{0, 0}, {length - 1, length - 1}, {0, length - 1}};
    const auto around = [&](std::int64_t x) {
        for (std::int64_t c = x - 3; c <= x + 2; ++c)
            if (c >= 0 && c < length)
                ranges.emplace_back(int(c), int(c));
    };
    for (int level = r; level < coder.GetLevelCount(); ++level)
        for (int pair = coder.GetIndexStep(level); pair < coder.GetHighLength(level);
             pair += coder.GetIndexStep(level))
            around(std::int64_t(2 * pair) << (level - r));
    const int coarse = coder.GetLevelCount() - r;
    for (int value = coder.GetCoarseIndexStep(); value < coder.GetFinalLowLength();
         value += coder.GetCoarseIndexStep())
        around(coarse >= 0 ? std::int64_t(value) << coarse : value >> -coarse);
    std::uniform_int_distribution<int> column(0, length - 1);
    for (int i = 0; i < 6; ++i)
    {
        const int a = column(random);
        const int b = column(random);
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    return ranges;
}

/// Rectangles and targets of region reads over a width x height image: whole, reduced, full
/// size at the edges and at random places.
struct Read
{
    QRect rect;
    QPoint target;
};

std::vector<Read> ReadsOver(int width, int height, std::uint32_t seed)
{
    std::vector<Read> reads = {
        {QRect(0, 0, width - 1, height - 1), QPoint(width, height)},
        {QRect(0, 0, width - 1, height - 1), QPoint(std::max(1, width / 5), height / 3 + 1)},
        {QRect(0, 0, width - 1, height - 1), QPoint(3, 2)},
        {QRect(0, 0, std::min(width, 40) - 1, height - 1), QPoint(40, height)},
        {QRect(std::max(0, width - 37), 0, width - 1, height - 1), QPoint(37, height)},
    };
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> x(0, width - 1);
    std::uniform_int_distribution<int> y(0, height - 1);
    std::uniform_int_distribution<int> shrink(0, 3);
    for (int i = 0; i < 12; ++i)
    {
        const int x0 = x(random);
        const int x1 = x(random);
        const int y0 = y(random);
        const int y1 = y(random);
        const QRect rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        const QPoint size = rect.GetSize();
        reads.push_back({rect, QPoint(std::max(1, size.x >> shrink(random)),
                                      std::max(1, size.y >> shrink(random)))});
    }
    return reads;
}

/// What a read gave: its pixels, or that it threw.
struct Outcome
{
    bool threw = false;
    bool result = false;
    Image pixels;
    int h = 0;
    int v = 0;
};

Outcome ReadOnce(MSImageFile::ReaderInfo& info, const Read& read)
{
    Outcome outcome;
    NImage<std::int32_t> image;
    try
    {
        outcome.result = info.ReadRegion(read.rect, read.target, image, outcome.h, outcome.v);
        outcome.pixels = ToImage(image);
    }
    catch (const NException&)
    {
        outcome.threw = true;
    }
    return outcome;
}

void ExpectSameOutcome(const Outcome& expected, const Outcome& got, const Read& read)
{
    SCOPED_TRACE("rect " + std::to_string(read.rect.left) + "," + std::to_string(read.rect.top) +
                 " - " + std::to_string(read.rect.right) + "," + std::to_string(read.rect.bottom) +
                 " to " + std::to_string(read.target.x) + " x " + std::to_string(read.target.y));
    EXPECT_EQ(got.threw, expected.threw);
    EXPECT_EQ(got.result, expected.result);
    EXPECT_EQ(got.h, expected.h);
    EXPECT_EQ(got.v, expected.v);
    EXPECT_TRUE(got.pixels == expected.pixels);
}

/// The reads of a file without the index: the reference.
std::vector<Outcome> ReadWithoutIndex(const std::string& path, const std::vector<Read>& reads)
{
    IndexSwitch off(false);
    MSImageFile::ReaderInfo info;
    EXPECT_TRUE(info.Open(PathOf(path)));
    std::vector<Outcome> outcomes;
    for (const Read& read : reads)
        outcomes.push_back(ReadOnce(info, read));
    return outcomes;
}

const FileCase kFiles[] = {
    {"Narrow100Dense", 100, 5, Content::Dense},
    {"Width129Sparse", 129, 7, Content::Sparse},
    {"Width257FirstColumn", 257, 3, Content::FirstColumn},
    {"Width257Dense", 257, 6, Content::Dense},
    {"Odd1001Zeros", 1001, 3, Content::Zeros},
    {"Odd1001SparseOddPairs", 1001, 133, Content::Sparse},
    {"Odd4097LastColumn", 4097, 3, Content::LastColumn},
    {"Odd4097Dense", 4097, 4, Content::Dense},
    {"Wide20000Synthetic", 20000, 37, Content::Synthetic},
    {"Wide20000Dense", 20000, 2, Content::Dense},
};
} // namespace

class MSImageRowIndexFiles : public ::testing::TestWithParam<FileCase>
{
};

// Every stored row at every resolution, for single columns around every checkpoint and random
// ranges: the decode through the row's index entry is the full decode cut to the range.
TEST_P(MSImageRowIndexFiles, RangesThroughTheIndexAreCutsOfTheFullRow)
{
    const FileCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    WriteCase(c, path);
    const Layout layout = ReadLayout(ReadBytes(path));
    VectorCoder::Reader coder;
    ASSERT_TRUE(coder.SetUp(layout.levels, layout.width));
    if (layout.levels == 0)
    {
        // Rows without levels are the coarse band alone: nothing to index.
        EXPECT_EQ(coder.GetIndexSlots(), 0);
        return;
    }
    ASSERT_GT(coder.GetIndexSlots(), 0);
    // The index of a row is at most 1/32 of its raw 16-bit pixels, with its state byte.
    EXPECT_LE(32 * (4 * coder.GetIndexSlots() + 1), 2 * layout.width);
    NFile file(PathOf(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    std::mt19937 random(99);
    std::vector<std::uint32_t> entry(std::size_t(coder.GetIndexSlots()));
    NVector<std::int32_t> whole;
    NVector<std::int32_t> reference;
    NVector<std::int32_t> got;
    for (std::size_t e = 0; e < layout.rows.size(); ++e)
    {
        const MSImageFile::RowInfo& row = layout.rows[e];
        SCOPED_TRACE("row entry " + std::to_string(e));
        coder.IndexRow(whole, file, row.offset, row.size, entry.data());
        coder.DecodeRange(reference, 0, file, row.offset, row.size, 0, INT_MAX);
        ASSERT_TRUE(std::equal(whole.GetElements(), whole.GetElements() + whole.GetCount(),
                               reference.GetElements()));
        for (int r = 0; r <= layout.levels + 1; ++r)
        {
            coder.DecodeRange(reference, r, file, row.offset, row.size, 0, INT_MAX);
            for (const auto& [first, last] : RangesAround(coder, r, random))
            {
                coder.DecodeRangeIndexed(got, r, file, row.offset, row.size, first, last,
                                         entry.data());
                ASSERT_EQ(got.GetCount(), reference.GetCount());
                for (int x = first; x <= last; ++x)
                    ASSERT_EQ(got[x], reference[x])
                        << "resolution " << r << " columns " << first << " - " << last
                        << " at " << x;
            }
        }
    }
}

// Region reads of the file with its index built equal those without it; the index stays
// within 1/32 of the raw image.
TEST_P(MSImageRowIndexFiles, ReadsWithTheIndexAreThoseWithout)
{
    const FileCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    WriteCase(c, path);
    NoRowCache noCache;
    const std::vector<Read> reads = ReadsOver(c.width, c.height, 5);
    const std::vector<Outcome> expected = ReadWithoutIndex(path, reads);

    IndexSwitch on(true);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_TRUE(info.IsRowIndexComplete());
    EXPECT_EQ(info.GetRowIndexDamagedRows(), 0);
    EXPECT_LE(32 * info.GetRowIndexBytes(), 2 * std::size_t(c.width) * std::size_t(c.height));
    for (std::size_t i = 0; i < reads.size(); ++i)
        ExpectSameOutcome(expected[i], ReadOnce(info, reads[i]), reads[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, MSImageRowIndexFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Full-size reads of many rows, whose stored rows lie over several of the pieces of the file a
// read takes at once (some rows read from a piece, coarse rows far ahead read alone): with the
// index off, half and fully built, one column at the first and last column, narrow and wide
// ranges at both ends and short runs of rows give the reference.
TEST(MSImageRowIndex, TallReadsOverManyFilePiecesGiveTheReference)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const int width = 12001;
    const int height = 1100;
    const Image image = RandomImage(width, height, 31, false);
    ASSERT_TRUE(WriteImage(path, image));
    // Many times the 1 MB piece; a block of top rows spans more than half of one.
    ASSERT_GT(ReadBytes(path).size(), std::size_t(16) << 20);
    NoRowCache noCache;
    MSImageFile::ReaderInfo::SetReadThreads(1);
    const std::pair<int, int> columns[] = {{0, 0},       {width - 1, width - 1}, {0, 40},
                                           {width - 37, width - 1}, {6144, 6144},
                                           {1500, 3419}, {0, width - 1}};
    const std::pair<int, int> rows[] = {{0, height - 1}, {1, 600}, {333, height - 1}, {100, 163},
                                        {37, 45}};
    Pyramid pyramid;
    Image level;
    for (const char* state : {"off", "half", "full"})
    {
        SCOPED_TRACE(std::string("index ") + state);
        MSImageFile::ReaderInfo info;
        {
            IndexSwitch off(false);
            ASSERT_TRUE(info.Open(PathOf(path)));
        }
        IndexSwitch on(std::string(state) != "off");
        if (std::string(state) == "half")
            info.BuildRowIndex(height / 2);
        else if (std::string(state) == "full")
            info.BuildRowIndex();
        EXPECT_EQ(info.IsRowIndexComplete(), std::string(state) == "full");
        if (level.empty())
        {
            pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
            level = ReferenceLevel(pyramid, 0, 0);
        }
        for (const auto& [x0, x1] : columns)
            for (const auto& [y0, y1] : rows)
            {
                const Read read{QRect(x0, y0, x1, y1), QPoint(x1 - x0 + 1, y1 - y0 + 1)};
                const Outcome got = ReadOnce(info, read);
                SCOPED_TRACE("columns " + std::to_string(x0) + " - " + std::to_string(x1) +
                             ", rows " + std::to_string(y0) + " - " + std::to_string(y1));
                ASSERT_FALSE(got.threw);
                ASSERT_TRUE(got.result);
                ASSERT_EQ(got.h, 0);
                ASSERT_EQ(got.v, 0);
                ASSERT_TRUE(got.pixels == Crop(level, x0, y0, x1, y1));
            }
    }
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

// Pans with the decoded rows kept: a read finding its rows kept over part of its columns
// decodes only the strip it lacks and keeps the rest beside it. Steps left and right by up to
// the read's width (the strip adjacent to what was kept, or apart from it), up and down, to
// the first and the last column, one column wide and at reduced levels, with the index full
// and half built, all give the reference.
TEST(MSImageRowIndex, PansOverKeptRowsGiveTheReference)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const int width = 4097;
    const int height = 150;
    const Image image = RandomImage(width, height, 57, true);
    ASSERT_TRUE(WriteImage(path, image));
    MSImageFile::ReaderInfo::SetReadThreads(1);
    struct Pan
    {
        int x;
        int y;
        int columns;
        int rows;
        int h; // halvings of the columns
    };
    std::vector<Pan> pans = {
        {1000, 10, 600, 80, 0}, {1200, 12, 600, 80, 0}, {1800, 12, 600, 80, 0},
        {1201, 12, 600, 80, 0}, {601, 20, 600, 80, 0},  {0, 20, 600, 80, 0},
        {0, 0, 1, 150, 0},      {1, 0, 1, 150, 0},      {0, 0, 2, 150, 0},
        {3496, 40, 601, 60, 0}, {3000, 40, 601, 60, 0}, {3496, 40, 601, 60, 0},
        {4096, 5, 1, 100, 0},   {4095, 5, 1, 100, 0},   {4090, 5, 7, 100, 0},
        {2000, 0, 800, 150, 1}, {2400, 0, 800, 150, 1}, {1600, 30, 800, 100, 1},
        {0, 0, 4097, 150, 2},    {0, 0, 400, 150, 2},   {3000, 9, 1097, 120, 2},
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<int> step(-700, 700);
    std::uniform_int_distribution<int> lift(-20, 20);
    Pan at{2000, 30, 500, 90, 0};
    for (int i = 0; i < 40; ++i)
    {
        at.x = std::clamp(at.x + step(random), 0, width - at.columns);
        at.y = std::clamp(at.y + lift(random), 0, height - at.rows);
        pans.push_back(at);
    }
    Pyramid pyramid;
    std::vector<Image> levels;
    for (const bool half : {false, true})
    {
        SCOPED_TRACE(half ? "index half built" : "index built");
        DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
        MSImageFile::ReaderInfo info;
        {
            IndexSwitch off(false);
            ASSERT_TRUE(info.Open(PathOf(path)));
        }
        IndexSwitch on(true);
        info.BuildRowIndex(half ? height / 2 : -1);
        if (levels.empty())
        {
            pyramid = BuildPyramid(image, info.GetVerticalLevelCount());
            for (int h = 0; h <= 2; ++h)
                levels.push_back(ReferenceLevel(pyramid, h, 0));
        }
        for (const Pan& pan : pans)
        {
            const int x1 = pan.x + pan.columns - 1;
            const int y1 = pan.y + pan.rows - 1;
            const Read read{QRect(pan.x, pan.y, x1, y1),
                            QPoint(((x1 >> pan.h) - (pan.x >> pan.h)) + 1, pan.rows)};
            const Outcome got = ReadOnce(info, read);
            SCOPED_TRACE("columns " + std::to_string(pan.x) + " - " + std::to_string(x1) +
                         " at level " + std::to_string(pan.h) + ", rows " +
                         std::to_string(pan.y) + " - " + std::to_string(y1));
            ASSERT_FALSE(got.threw);
            ASSERT_EQ(got.h, pan.h);
            ASSERT_EQ(got.v, 0);
            ASSERT_TRUE(got.pixels ==
                        Crop(levels[std::size_t(pan.h)], pan.x >> pan.h, pan.y, x1 >> pan.h, y1));
        }
    }
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

namespace
{
/// A file made by the test and damaged in its bytes.
struct DamageCase
{
    const char* name;
    /// Damages the bytes of the written file, given its layout and the entry damaged.
    std::function<void(std::string&, const Layout&, std::size_t)> apply;
    bool opens;
    int damagedRows; // rows whose whole decode fails
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

/// The row damaged: a difference row of level 0 (the last entries).
std::size_t DamagedEntry(const Layout& layout)
{
    return layout.rows.size() - 2;
}

const DamageCase kDamages[] = {
    {"RowCutShort",
     [](std::string& b, const Layout& l, std::size_t e)
     { PutU32(b, l.tableOffset + 8 * e + 4, l.rows[e].size / 2 & ~3u); },
     true, 1},
    // One word cannot hold the row's coarse band: refused at the open.
    {"RowCutToOneWord",
     [](std::string& b, const Layout& l, std::size_t e)
     { PutU32(b, l.tableOffset + 8 * e + 4, 4); },
     false, 0},
    {"ByteFlippedInTheFinestLevel",
     [](std::string& b, const Layout& l, std::size_t e)
     { b[l.rows[e].offset + l.rows[e].size * 3 / 4] ^= 0x5A; },
     true, -1},
    {"ByteFlippedInTheCoarseLevels",
     [](std::string& b, const Layout& l, std::size_t e)
     { b[l.rows[e].offset + l.rows[e].size / 8] ^= 0xFF; },
     true, -1},
    {"RowPointingPastTheEnd",
     [](std::string& b, const Layout& l, std::size_t e)
     { PutU32(b, l.tableOffset + 8 * e, std::uint32_t(b.size()) + 64); },
     false, 0},
    {"RowOfSizeZero",
     [](std::string& b, const Layout& l, std::size_t e)
     { PutU32(b, l.tableOffset + 8 * e + 4, 0); },
     true, 0},
    {"RowOfZeroBits",
     [](std::string& b, const Layout& l, std::size_t e)
     {
         std::fill(b.begin() + std::ptrdiff_t(l.rows[e].offset),
                   b.begin() + std::ptrdiff_t(l.rows[e].offset + l.rows[e].size), '\0');
     },
     true, 1},
};
} // namespace

class MSImageRowIndexDamage : public ::testing::TestWithParam<DamageCase>
{
};

// The index leaves damaged rows unindexed and says so once; every read fails or succeeds as
// without the index, with the same pixels.
TEST_P(MSImageRowIndexDamage, ReadsAsWithoutTheIndex)
{
    const DamageCase& damage = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "damaged.ims";
    const int width = 1501;
    const int height = 40;
    ASSERT_TRUE(WriteImage(path, RandomImage(width, height, 3, true)));
    std::string bytes = ReadBytes(path);
    const Layout layout = ReadLayout(bytes);
    damage.apply(bytes, layout, DamagedEntry(layout));
    WriteBytes(path, bytes);
    NoRowCache noCache;

    if (!damage.opens)
    {
        for (const bool on : {false, true})
        {
            IndexSwitch index(on);
            MSImageFile::ReaderInfo info;
            EXPECT_THROW((void)info.Open(PathOf(path)), NIOException);
        }
        return;
    }
    // Reads over the damaged row's pair at every level, at both edges and the whole width.
    std::vector<Read> reads = ReadsOver(width, height, 8);
    const int y = 2 * int(DamagedEntry(layout) - layout.rows.size() + height / 2);
    for (int shift = 0; shift <= 4; ++shift)
    {
        const QPoint target(std::max(1, width >> shift), 2);
        reads.push_back({QRect(0, y, width - 1, y + 1), target});
        reads.push_back({QRect(0, y, 30, y + 1), QPoint(std::max(1, 31 >> shift), 2)});
        reads.push_back(
            {QRect(width - 30, y, width - 1, y + 1), QPoint(std::max(1, 30 >> shift), 2)});
    }
    const std::vector<Outcome> expected = ReadWithoutIndex(path, reads);

    IndexSwitch on(true);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_TRUE(info.IsRowIndexComplete());
    if (damage.damagedRows >= 0)
    {
        EXPECT_EQ(info.GetRowIndexDamagedRows(), damage.damagedRows);
    }
    EXPECT_EQ(info.GetRowIndexDamage().empty(), info.GetRowIndexDamagedRows() == 0);
    for (std::size_t i = 0; i < reads.size(); ++i)
        ExpectSameOutcome(expected[i], ReadOnce(info, reads[i]), reads[i]);
}

INSTANTIATE_TEST_SUITE_P(Table, MSImageRowIndexDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A file replaced on disk and opened again is indexed anew: its new rows come back.
TEST(MSImageRowIndex, FileOpenedAgainIsIndexedAnew)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    NoRowCache noCache;
    IndexSwitch on(true);
    const Image before = RandomImage(700, 9, 1, false);
    const Image after = RandomImage(700, 9, 2, true);
    const Read whole{QRect(0, 0, 699, 8), QPoint(700, 9)};
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(WriteImage(path, before));
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_TRUE(ReadOnce(info, whole).pixels == before);
    ASSERT_TRUE(WriteImage(path, after));
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_TRUE(info.IsRowIndexComplete());
    EXPECT_TRUE(ReadOnce(info, whole).pixels == after);
    const Read part{QRect(100, 2, 350, 7), QPoint(251, 6)};
    Image cut;
    for (int y = 2; y <= 7; ++y)
        cut.emplace_back(after[std::size_t(y)].begin() + 100, after[std::size_t(y)].begin() + 351);
    EXPECT_TRUE(ReadOnce(info, part).pixels == cut);
}

// Off, no index is made: nothing is built and nothing is held.
TEST(MSImageRowIndex, OffBuildsNothing)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(600, 50, 4, true)));
    IndexSwitch off(false);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_FALSE(info.IsRowIndexComplete());
}

namespace
{
/// Counts the completions the listener hears for one path.
class CompletionCount
{
public:
    explicit CompletionCount(std::string path) : m_path(std::move(path))
    {
        MSImageFile::SetRowIndexCompleteListener([this](const NFilePath& completed) {
            if (std::string(completed.GetText()) == m_path)
            {
                std::scoped_lock lock(m_lock);
                m_count.fetch_add(1);
                m_heard.notify_all();
            }
        });
    }
    ~CompletionCount() { MSImageFile::SetRowIndexCompleteListener(nullptr); }
    CompletionCount(const CompletionCount&) = delete;
    CompletionCount& operator=(const CompletionCount&) = delete;
    [[nodiscard]] int Get() const { return m_count.load(); }
    /// Waits for the first completion; false when none came within timeout (by default a
    /// minute, a hang guard).
    bool WaitForOne(std::chrono::milliseconds timeout = std::chrono::minutes(1))
    {
        std::unique_lock lock(m_lock);
        return m_heard.wait_for(lock, timeout, [this] { return Get() > 0; });
    }

private:
    std::string m_path;
    std::atomic<int> m_count{0};
    std::mutex m_lock;
    std::condition_variable m_heard;
};
} // namespace

// Reads on 1, 3 and 8 band threads while the worker builds the index, and over an index built
// half, give the pixels of reads without it.
TEST(MSImageRowIndexThreads, ReadsWhileTheIndexIsHalfBuilt)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const int width = 2100;
    const int height = 300;
    WriteSyntheticMSRun(path, width, height);
    NoRowCache noCache;
    std::vector<Read> reads = ReadsOver(width, height, 11);
    reads.push_back({QRect(0, 0, width - 1, height - 1), QPoint(width, height)});
    const std::vector<Outcome> expected = ReadWithoutIndex(path, reads);
    IndexSwitch on(true);
    for (const int threads : {1, 3, 8})
    {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        MSImageFile::ReaderInfo::SetReadThreads(threads);
        for (const bool worker : {true, false})
        {
            MSImageFile::ReaderInfo info;
            if (worker)
            {
                ASSERT_TRUE(info.Open(PathOf(path)));
            }
            else
            {
                // Opened with the index off, no worker starts that could finish the index
                // before the half is built.
                {
                    IndexSwitch off(false);
                    ASSERT_TRUE(info.Open(PathOf(path)));
                }
                info.BuildRowIndex(height / 2);
                EXPECT_FALSE(info.IsRowIndexComplete());
            }
            for (std::size_t i = 0; i < reads.size(); ++i)
                ExpectSameOutcome(expected[i], ReadOnce(info, reads[i]), reads[i]);
        }
    }
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

// Closing a file, or opening another, while its index is built joins the worker at once: the
// index is never completed behind it. A file left open is completed and heard of once.
TEST(MSImageRowIndexThreads, CloseDuringTheBuildJoinsTheWorker)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    WriteSyntheticMSRun(path, 4000, 1500);
    const std::string other = folder / "other.ims";
    ASSERT_TRUE(WriteImage(other, RandomImage(300, 40, 6, true)));
    IndexSwitch on(true);
    CompletionCount completions(PathOf(path).GetText());
    {
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
    }
    {
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
        ASSERT_TRUE(info.Open(PathOf(other)));
    }
    EXPECT_EQ(completions.Get(), 0);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.BuildRowIndex();
    EXPECT_TRUE(info.IsRowIndexComplete());
    EXPECT_EQ(completions.Get(), 1);
}

// A file opened during a pause gets no worker, even when read; its first read after the pause
// ended starts the worker, which completes the index.
TEST(MSImageRowIndexThreads, FileOpenedDuringAPauseIsIndexedOnlyAfterIt)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    WriteSyntheticMSRun(path, 2100, 300);
    NoRowCache noCache;
    IndexSwitch on(true);
    CompletionCount completions(PathOf(path).GetText());
    const Read part{QRect(100, 10, 899, 209), QPoint(200, 50)};
    MSImageFile::ReaderInfo info;
    {
        const MSImageFile::RowIndexPause pause;
        ASSERT_TRUE(info.Open(PathOf(path)));
        (void)ReadOnce(info, part);
        EXPECT_FALSE(info.IsRowIndexComplete());
    }
    EXPECT_FALSE(info.IsRowIndexComplete());
    (void)ReadOnce(info, part);
    EXPECT_TRUE(completions.WaitForOne());
    EXPECT_TRUE(info.IsRowIndexComplete());
}

// A hold keeps the worker of a file opened and read under it from indexing; the end of the last
// hold lets it complete the index without another read. A file closed under a hold ends its
// held worker.
TEST(MSImageRowIndexThreads, HeldWorkersIndexOnlyAfterTheLastHold)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    WriteSyntheticMSRun(path, 2100, 300);
    NoRowCache noCache;
    IndexSwitch on(true);
    CompletionCount completions(PathOf(path).GetText());
    const Read part{QRect(100, 10, 899, 209), QPoint(200, 50)};
    MSImageFile::ReaderInfo info;
    {
        const MSImageFile::RowIndexHold outer;
        {
            const MSImageFile::RowIndexHold inner;
            {
                MSImageFile::ReaderInfo closed;
                ASSERT_TRUE(closed.Open(PathOf(path)));
            }
            ASSERT_TRUE(info.Open(PathOf(path)));
            (void)ReadOnce(info, part);
        }
        (void)ReadOnce(info, part);
        // Many times what the whole index takes without a hold.
        EXPECT_FALSE(completions.WaitForOne(std::chrono::seconds(3)));
        EXPECT_FALSE(info.IsRowIndexComplete());
    }
    EXPECT_TRUE(completions.WaitForOne());
    EXPECT_TRUE(info.IsRowIndexComplete());
}

// A read of whole rows at full size indexes them on the way: without the worker, reading the
// whole image completes the index, and later reads through it give the same pixels.
TEST(MSImageRowIndex, FullWidthReadsIndexTheirRows)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const Image image = RandomImage(900, 70, 12, true);
    ASSERT_TRUE(WriteImage(path, image));
    NoRowCache noCache;
    CompletionCount completions(PathOf(path).GetText());
    MSImageFile::ReaderInfo info;
    {
        // Opened with the index off, the file's worker never starts.
        IndexSwitch off(false);
        ASSERT_TRUE(info.Open(PathOf(path)));
    }
    IndexSwitch on(true);
    EXPECT_FALSE(info.IsRowIndexComplete());
    const Read whole{QRect(0, 0, 899, 69), QPoint(900, 70)};
    EXPECT_TRUE(ReadOnce(info, whole).pixels == image);
    EXPECT_TRUE(info.IsRowIndexComplete());
    EXPECT_EQ(completions.Get(), 1);
    const Read part{QRect(301, 5, 650, 60), QPoint(350, 56)};
    Image cut;
    for (int y = 5; y <= 60; ++y)
        cut.emplace_back(image[std::size_t(y)].begin() + 301, image[std::size_t(y)].begin() + 651);
    EXPECT_TRUE(ReadOnce(info, part).pixels == cut);
}

// The rows a read asks for are indexed before the others; rows of size 0 and rows kept decoded
// elsewhere are never indexed.
TEST(MSImageRowIndex, TakesTheRowsAskedForFirst)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(700, 120, 9, true)));
    std::string bytes = ReadBytes(path);
    Layout layout = ReadLayout(bytes);
    layout.rows[100].size = 0;
    int completions = 0;
    MSImageRowIndex index(PathOf(path), layout.width, layout.levels, layout.rows, 2,
                          [&completions] { ++completions; });
    index.Prioritize({{90, 95}, {30, 33}});
    index.Build(10);
    for (int entry = 0; entry < layout.height; ++entry)
    {
        const bool asked = (entry >= 30 && entry <= 33) || (entry >= 90 && entry <= 95);
        EXPECT_EQ(index.Find(entry) != nullptr, asked) << "entry " << entry;
    }
    EXPECT_FALSE(index.IsComplete());
    index.Build(-1);
    EXPECT_TRUE(index.IsComplete());
    EXPECT_EQ(completions, 1);
    for (int entry = 0; entry < layout.height; ++entry)
        EXPECT_EQ(index.Find(entry) != nullptr, entry >= 2 && entry != 100) << "entry " << entry;
}

// A wide file of many rows that holds few: the index takes room for the rows stored, not for
// every row the table lists. Stopping its worker returns while it works on the wide row.
TEST(MSImageRowIndex, TakesRoomForTheRowsTheFileHolds)
{
    constexpr int kWidth = MSImageFile::kMaxWidth;
    const int kLevels = MSImageFile::HorizontalLevelsFor(kWidth);
    std::vector<std::uint32_t> sizes(512, 0);
    sizes[40] = 20;
    ScratchFolder folder;
    const std::string path = folder / "wide.ims";
    WriteBytes(path, CraftedImageFile(kWidth, 512, kLevels, 4, sizes));
    const std::size_t entryBytes =
        std::size_t(VectorCoder::Reader::CountIndexSlots(kLevels, kWidth)) * 4;
    ASSERT_GT(entryBytes, std::size_t(512) * 8);
    {
        IndexSwitch off(false);
        MSImageFile::ReaderInfo info;
        ASSERT_TRUE(info.Open(PathOf(path)));
        EXPECT_GE(info.GetRowIndexBytes(), entryBytes);
        EXPECT_LT(info.GetRowIndexBytes(), 2 * entryBytes);
    }
    // The worker sets up a coder for rows 2^24 wide, which takes long the first time its
    // storage is touched; a stop ends that set-up or the row's decode. The row's zero bytes
    // are no row: it is either left to index or found damaged, never half done.
    IndexSwitch on(true);
    MSImageFile::ReaderInfo info;
    ASSERT_TRUE(info.Open(PathOf(path)));
    info.StopRowIndex();
    EXPECT_EQ(info.IsRowIndexComplete(), info.GetRowIndexDamagedRows() == 1);
}
