/*
 * Tests how MSDataAccess opens MS-Run files, reads regions of them at reduced size, notices that a
 * file was replaced on disk, and how WriteImageAsNewMSRun stores an image. Reads are compared
 * exactly with a slow reference: the image's pyramid gives the halved level and ReferenceResample
 * does the rest. Files live in scratch folders that go away with each test. The read thread count
 * and the disk watch are shared by the whole program, so the tests that change them set them back.
 * New files are handed to a RecordingFactory, which keeps what it is given for the checks.
 */
#include "msrun/MSDataAccess.h"

#include "MSImageReference.h"
#include "NoticeRecorder.h"
#include "base/NException.h"
#include "BoundGelID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/NewMSRunFactory.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace msimage_test;

namespace
{
// The width is taken from the first row, so rows must not be empty, and no row may be longer than
// the first.
void ToNImage(const Image& rows, NImage<std::int32_t>& image)
{
    EXPECT_TRUE(image.Allocate(QPoint(int(rows[0].size()), int(rows.size())), 1, false));
    for (int y = 0; y < image.GetHeight(); ++y)
        std::copy(rows[std::size_t(y)].begin(), rows[std::size_t(y)].end(), image[y]);
}

/// Linear interpolation down to the target, each dimension on its own (columns first), values
/// truncated toward zero: the resampling as described, for comparison.
Image ReferenceResample(Image rows, int columns, int count)
{
    // Resamples one line to n values. A line that already fits is returned as it is, so nothing is
    // ever enlarged.
    const auto along = [](const Row& v, int n)
    {
        if (int(v.size()) <= n)
            return v;
        Row out(static_cast<std::size_t>(n));
        // Dividing by n and not by n - 1 keeps every position below the last sample, so v[i + 1]
        // stays in range. For 5 values to 3 the step is 4/3 and the last position 2.67; the final
        // value itself is not reached.
        const double step = double(v.size() - 1) / n;
        // The position is a running sum. Results are compared exactly, and j * step could round
        // differently and tip a truncated value by one.
        double p = 0;
        for (int j = 0; j < n; ++j, p += step)
        {
            const std::size_t i = std::size_t(p);
            // At position 1.33 in 0, 10, 20 this is 10 + 10 x 0.33 = 13.33, stored as 13; with
            // negative values -13.33 becomes -13, not -14. One operand is widened to double first,
            // so the difference of two far-apart values cannot overflow.
            out[std::size_t(j)] =
                std::int32_t(std::trunc(v[i] + (double(v[i + 1]) - v[i]) * (p - double(i))));
        }
        return out;
    };
    // Values are truncated after each direction, so swapping the two passes could change results.
    // In the BothWays case the row 100, 110, 120 first becomes 100, 110; the row pass then takes
    // positions 0 and 1.5, and halfway between 100 and 200 gives 150.
    for (Row& row : rows)
        row = along(row, columns);
    // Mirrors the early return of along: with no more rows than count, the columns keep their
    // length and the output must too.
    Image out(std::min<std::size_t>(rows.size(), std::size_t(count)), Row(rows[0].size()));
    for (std::size_t x = 0; x < rows[0].size(); ++x)
    {
        Row column;
        for (const Row& row : rows)
            column.push_back(row[x]);
        const Row resampled = along(column, count);
        for (std::size_t y = 0; y < resampled.size(); ++y)
            out[y][x] = resampled[y];
    }
    return out;
}

/// Stores identifier among the saved parts of the MS-Run file at path.
void StoreIdentifier(const std::string& path, const GlobalID& identifier)
{
    StoreIdentifierRecord(PathOf(path), identifier);
}

/// Sets the file's last-write time some seconds away from now.
void TouchFile(const std::string& path, int seconds)
{
    // The time is set outright, so the change shows even if the file system keeps times too
    // coarsely to tell two quick writes apart.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(seconds));
}

// The watch is a plain function pointer and can carry no state, so the count has to be global. It
// is atomic so that calls from several threads are all counted.
std::atomic<int> s_watchCalls{0};

void CountWatch()
{
    ++s_watchCalls;
}

/// Installs the counting disk watch while it lives.
class WatchCounter
{
public:
    // The member is set before the body runs, so the watch is installed first and the count then
    // starts at 0. The count is shared, so a second counter alive at the same time would reset the
    // first.
    WatchCounter() : m_previous(MSDataAccess::InstallDiskWatch(&CountWatch)) { s_watchCalls = 0; }
    ~WatchCounter() { MSDataAccess::InstallDiskWatch(m_previous); }
    WatchCounter(const WatchCounter&) = delete;
    WatchCounter& operator=(const WatchCounter&) = delete;

    [[nodiscard]] int Calls() const { return s_watchCalls; }

private:
    MSDataAccess::DiskWatch m_previous;
};
} // namespace

// ---- Resampling ----

struct ResampleCase
{
    const char* name;
    Image image;
    // Columns in x and rows in y, each an upper limit: FiveColumnsToThree allows 9 rows, and its
    // single row stays single.
    QPoint target;
    Image expected;
};

class MSDataAccessResample : public ::testing::TestWithParam<ResampleCase>
{
};

TEST_P(MSDataAccessResample, InterpolatesDownToTheTarget)
{
    const ResampleCase& c = GetParam();
    NImage<std::int32_t> image;
    ToNImage(c.image, image);
    // Works in place: image changes both its size and its contents.
    MSDataAccess::Resample(image, c.target);
    EXPECT_EQ(ToImage(image), c.expected);
}

// Hand-worked: 5 columns to 3 step by 4/3, positions 0, 1.33, 2.67; 5 to 2 by 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MSDataAccessResample,
    ::testing::Values(
        ResampleCase{"FiveColumnsToThree", {{0, 10, 20, 30, 40}}, QPoint(3, 9), {{0, 13, 26}}},
        ResampleCase{"NegativeTruncatesTowardZero",
                     {{0, -10, -20, -30, -40}},
                     QPoint(3, 1),
                     {{0, -13, -26}}},
        ResampleCase{"FiveColumnsToTwo", {{0, 10, 20, 30, 40}}, QPoint(2, 1), {{0, 20}}},
        ResampleCase{
            "FiveRowsToThree", {{0}, {30}, {60}, {90}, {120}}, QPoint(1, 3), {{0}, {40}, {80}}},
        ResampleCase{"BothWays",
                     {{0, 10, 20}, {100, 110, 120}, {200, 210, 220}, {300, 310, 320}},
                     QPoint(2, 2),
                     {{0, 10}, {150, 160}}},
        ResampleCase{"WithinTheTarget", {{1, 2}, {3, 4}}, QPoint(5, 5), {{1, 2}, {3, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Region reads ----

class MSDataAccessRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 1000 columns by 517 rows. The odd row count makes halving meet a last row without a
        // partner: 517 gives 259, not 258.
        m_image = RandomImage(1000, 517, 31, true);
        m_path = m_folder / "run.ims";
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an
        // open file.
        ASSERT_TRUE(WriteImage(m_path, m_image));
        ASSERT_TRUE(m_access.Open(PathOf(m_path)));
    }

    // Declared first and so destroyed last: the access is gone before the folder is removed.
    ScratchFolder m_folder;
    std::string m_path;
    Image m_image;
    MSDataAccess m_access;
};

TEST_F(MSDataAccessRead, RectangleWithinTheTargetIsExact)
{
    NImage<std::int32_t> out;
    float merge = 0;
    // Columns 101 to 140 and rows 33 to 52 are 40 x 20 pixels, well within 400 x 400. The image is
    // not enlarged to the target, and a merge factor of 1 means one data point for each pixel.
    ASSERT_TRUE(m_access.ReadRegion(101, 33, 140, 52, QPoint(400, 400), out, &merge));
    EXPECT_EQ(ToImage(out), Crop(m_image, 101, 33, 140, 52));
    EXPECT_EQ(merge, 1.0f);
}

TEST_F(MSDataAccessRead, ReducesByHalvingsThenResamples)
{
    // 1000 columns halve once for 300 (500 >= 300 > 250), 517 rows once for 200 (259 >= 200).
    NImage<std::int32_t> out;
    float merge = 0;
    ASSERT_TRUE(m_access.ReadRegion(0, 0, 999, 516, QPoint(300, 200), out, &merge));
    // One halving in each direction merges 2 x 2 points. The resampling that follows does not
    // count towards the factor.
    EXPECT_EQ(merge, 4.0f);
    const Pyramid pyramid = BuildPyramid(m_image, MSImageFile::VerticalLevelsFor(517));
    // Level (1, 1) is 500 x 259. The read has to equal that level resampled to 300 x 200, pixel by
    // pixel.
    EXPECT_EQ(ToImage(out), ReferenceResample(ReferenceLevel(pyramid, 1, 1), 300, 200));
}

// Rows wider than the target are resampled across by the threads that read them: on one
// thread or several, for reads reduced across, down or both, over all or part of the run, the
// image is the reduced level resampled, and a row visitor sees its final rows; with rows only,
// as they are made from the rows read in order, or after the read when the rows came in bands.
// The size the access announces is the image's.
TEST_F(MSDataAccessRead, ResampledReadsOnEveryThreadCountMatchTheReference)
{
    struct ReadCase
    {
        QRect rect;
        QPoint target;
    };
    const Pyramid pyramid = BuildPyramid(m_image, MSImageFile::VerticalLevelsFor(517));
    for (const int threads : {1, 3, 8})
    {
        // Set for all readers and not for this access alone, hence the reset at the end of the
        // test.
        MSImageFile::ReaderInfo::SetReadThreads(threads);
        // The second rectangle has 914 columns and 496 rows: at 333 x 600 it is reduced across
        // only, and at 1000 x 301 down only. The fourth is just 8 rows high, the same as its
        // target. Several start at odd columns or rows, so they do not line up with the halved
        // pixels.
        for (const ReadCase& c : {ReadCase{QRect(0, 0, 999, 516), QPoint(300, 200)},
                                  ReadCase{QRect(37, 5, 950, 500), QPoint(333, 600)},
                                  ReadCase{QRect(37, 5, 950, 500), QPoint(1000, 301)},
                                  ReadCase{QRect(3, 40, 802, 47), QPoint(301, 8)},
                                  ReadCase{QRect(0, 0, 999, 516), QPoint(40, 3)}})
        {
            // Working copies, because CountHalvings turns the edges into coordinates of the halved
            // level, which Crop needs, while the read itself still takes the original rectangle.
            int x0 = c.rect.left;
            int x1 = c.rect.right;
            int y0 = c.rect.top;
            int y1 = c.rect.bottom;
            // Counts across and down are separate, so a level may be halved in one direction and
            // left whole in the other.
            const int h = MSImageFile::Reader::CountHalvings(x0, x1, c.target.x);
            const int v = MSImageFile::Reader::CountHalvings(y0, y1, c.target.y);
            const Image level = Crop(ReferenceLevel(pyramid, h, v), x0, y0, x1, y1);
            const Image expected = ReferenceResample(level, c.target.x, c.target.y);
            for (const bool rowsOnly : {false, true})
            {
                SCOPED_TRACE(::testing::Message()
                             << threads << " threads, target " << c.target.x << " x "
                             << c.target.y << (rowsOnly ? ", rows only" : ""));
                // One place for each expected row, indexed by y, so the rows may arrive in any
                // order. The visitor takes no lock and counts in a plain int, so it relies on
                // being called by one thread at a time.
                Image visited(expected.size());
                int visits = 0;
                const MSImageFile::RowVisitor rows = [&](int y, std::int32_t* values, int count)
                {
                    ++visits;
                    // The values are copied, so the comparison after the read does not depend on
                    // how long the buffer lives.
                    visited[std::size_t(y)].assign(values, values + count);
                };
                NImage<std::int32_t> out;
                ASSERT_TRUE(m_access.ReadRegion(c.rect.left, c.rect.top, c.rect.right,
                                                c.rect.bottom, c.target, out, nullptr, &rows,
                                                rowsOnly));
                // With rows only, the visitor is the sole source of the result, so the image is
                // not looked at.
                if (!rowsOnly)
                {
                    EXPECT_EQ(ToImage(out), expected);
                    EXPECT_EQ(m_access.GetRegionSize(c.rect.left, c.rect.top, c.rect.right,
                                                     c.rect.bottom, c.target),
                              QPoint(out.GetWidth(), out.GetHeight()));
                }
                EXPECT_EQ(visited, expected);
                // Together with the equality above this shows that each row was visited once: a
                // repeated row would raise the count even if its values were right.
                EXPECT_EQ(visits, int(expected.size()));
            }
        }
    }
    // Without this the tests that follow would keep reading on 8 threads.
    MSImageFile::ReaderInfo::SetReadThreads(0);
}

TEST_F(MSDataAccessRead, RefusesEmptyRequests)
{
    NImage<std::int32_t> out;
    // First a right edge left of the left edge, then a target with no rows: each alone is enough
    // for a refusal.
    EXPECT_FALSE(m_access.ReadRegion(10, 0, 9, 5, QPoint(10, 10), out, nullptr));
    EXPECT_FALSE(m_access.ReadRegion(0, 0, 9, 5, QPoint(10, 0), out, nullptr));
}

TEST_F(MSDataAccessRead, ThreadsReadTheSameRunAtOnce)
{
    // A fresh access: the first reads of both threads race to fill the cache of top rows.
    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(m_path)));
    const Pyramid pyramid = BuildPyramid(m_image, MSImageFile::VerticalLevelsFor(517));
    // Three halvings of 1000 give 125 and four of 517 give 33, which is the target exactly. The
    // read is then the plain level, with no resampling.
    const Image expected = ReferenceLevel(pyramid, 3, 4);
    // The threads only count mismatches; the one check is made after both have been joined.
    std::atomic<int> wrong{0};
    const auto work = [&]
    {
        for (int i = 0; i < 20; ++i)
        {
            // Each read has its own image, so the threads share the access and nothing else that
            // is written, apart from the atomic count.
            NImage<std::int32_t> out;
            if (!access.ReadRegion(0, 0, 999, 516, QPoint(125, 33), out, nullptr) ||
                ToImage(out) != expected)
                ++wrong;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}

// ---- Open and the file on disk ----

TEST(MSDataAccess, MissingFileIsReported)
{
    ScratchFolder folder;
    NoticeRecorder notices;
    MSDataAccess access;
    // A missing file gives false and one notice to the user; a damaged one throws instead, as the
    // next test shows.
    EXPECT_FALSE(access.Open(PathOf(folder / "gone.ims")));
    ASSERT_EQ(notices.notices.size(), 1u);
    EXPECT_EQ(notices.notices[0].title, "File error");
    // Names the file without its folder.
    EXPECT_EQ(notices.notices[0].text, "File path error for file gone.ims.");
}

TEST(MSDataAccess, DamagedFileThrowsOnOpen)
{
    ScratchFolder folder;
    const std::string path = folder / "bad.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(50, 40, 2, true)));
    std::string bytes = ReadBytes(path);
    // One changed byte near the start is enough; the pixels behind it stay as written.
    bytes[2] = 7; // version
    WriteBytes(path, bytes);
    MSDataAccess access;
    EXPECT_THROW((void)access.Open(PathOf(path)), NException);
}

TEST(MSDataAccess, NoticesAFileReplacedOnDisk)
{
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    const std::string other = folder / "other.ims";
    const Image image = RandomImage(60, 40, 5, true);
    GlobalID own;
    own.Generate();
    GlobalID foreign;
    foreign.Generate();
    ASSERT_TRUE(WriteImage(path, image));
    // The identifier is in the file before it is opened, so the access has one to compare with
    // later.
    StoreIdentifier(path, own);
    WatchCounter watch;
    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(path)));
    NImage<std::int32_t> out;

    // Rewritten in place: the same MS-Run, a new time.
    StoreIdentifier(path, own);
    // The write time has changed but the identifier has not: a new time alone must not make the
    // file count as replaced.
    TouchFile(path, 5);
    EXPECT_TRUE(access.IsCurrent());
    EXPECT_TRUE(access.ReadRegion(0, 0, 59, 39, QPoint(60, 40), out, nullptr));
    EXPECT_EQ(watch.Calls(), 0);

    // Replaced by another MS-Run's file.
    ASSERT_TRUE(WriteImage(other, image));
    StoreIdentifier(other, foreign);
    // Renaming puts the other file in place of the first under the same path, while the access was
    // opened on the old one.
    std::filesystem::rename(other, path);
    // 10 seconds ahead, not 5 as before, so the time differs from the one the last check saw.
    TouchFile(path, 10);
    EXPECT_FALSE(access.IsCurrent());
    EXPECT_FALSE(access.ReadRegion(0, 0, 59, 39, QPoint(60, 40), out, nullptr));
    // One call from IsCurrent and one from ReadRegion: a read checks the file as well and refuses
    // to return pixels of a replaced one.
    EXPECT_EQ(watch.Calls(), 2);

    std::filesystem::remove(path);
    // A deleted file counts as no longer current and is reported to the watch in the same way.
    EXPECT_FALSE(access.IsCurrent());
    EXPECT_EQ(watch.Calls(), 3);
}

TEST(MSDataAccess, ChecksADamagedIdentifierRecordWithoutANotice)
{
    // The display refresh thread asks whether the file is current: no box may open there.
    ScratchFolder folder;
    const std::string path = folder / "run.ims";
    ASSERT_TRUE(WriteImage(path, RandomImage(30, 20, 5, true)));
    GlobalID own;
    own.Generate();
    StoreIdentifier(path, own);
    MSDataAccess access;
    ASSERT_TRUE(access.Open(PathOf(path)));
    TagParts parts;
    char* damaged = new char[32];
    // The text ends right after the opening Id tag, so there is no identifier to read. With its
    // final zero it takes 18 of the 32 bytes.
    std::strcpy(damaged, "<Gel History><Id>");
    parts.Set(kIdentifiersSlot, damaged);
    ASSERT_TRUE(WriteTagParts(parts, PathOf(path)));
    // Moves the write time, so that the check sees a changed file and turns to its identifier
    // record.
    TouchFile(path, 5);
    const WatchCounter watch;
    // Starts recording only now, so that it holds nothing but what IsCurrent causes.
    const NoticeRecorder notices;
    // An identifier that cannot be read does not confirm the same MS-Run, so the file counts as
    // replaced.
    EXPECT_FALSE(access.IsCurrent());
    EXPECT_TRUE(notices.notices.empty()) << notices.Describe();
}

// ---- Writing an image as a new MS-Run ----

namespace
{
// Reads the whole image with a target of its own size, so the pixels come back as stored, without
// halving or resampling.
Image StoredPixels(MSDataAccess& access)
{
    NImage<std::int32_t> out;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), out, nullptr));
    return ToImage(out);
}

/// Records what the MS-Run side is given.
class RecordingFactory : public NewMSRunFactory
{
public:
    // The two answers given to WriteImageAsNewMSRun, which decide the axis values it leaves in the
    // new file's access.
    RecordingFactory(bool axes, bool table) : m_axes(axes), m_table(table) {}

    bool HasAxes() const override { return m_axes; }
    bool HasRowValueTable() const override { return m_table; }
    bool Create(const NFilePath& path, NewMSRunImage image, int partMask) override
    {
        created = true;
        createdPath = path.GetText();
        // The image has been moved from after this, so the code below has to go through made.
        made = std::move(image);
        mask = partMask;
        // The file is read where it was written, before it takes its place.
        stored = StoredPixels(*made.access);
        return true;
    }

    bool created = false;
    std::string createdPath;
    NewMSRunImage made;
    Image stored;
    int mask = 0;

private:
    bool m_axes;
    bool m_table;
};

} // namespace

struct NewRunCase
{
    const char* name;
    Image image;
    float factor;
    float offset;
    // The pixel values expected in the file, each within 0 to 65535.
    Image stored;
    // When false, the expected factor and offset are not checked.
    bool scaled;
    // Original value = stored x factor + offset. In AboveSixteenBitsIsShifted 70000 is stored as
    // 10000, and 10000 x 1 + 60000 gives it back.
    float scaleFactor;
    float scaleOffset;
    // A tenth of the largest stored value, rounded down: 65535 gives 6553 and 1000 gives 100.
    std::int32_t mappingHigh;
};

class WriteImageAsNewMSRunScale : public ::testing::TestWithParam<NewRunCase>
{
};

TEST_P(WriteImageAsNewMSRunScale, StoresSixteenBitValuesAndTheScaleBack)
{
    const NewRunCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder / "new.ims";
    // No axes and no row table: these cases are about pixel values, and the axis values have a
    // test of their own.
    RecordingFactory factory(false, false);
    NImage<std::int32_t> image;
    ToNImage(c.image, image);
    ASSERT_TRUE(
        WriteImageAsNewMSRun(image, PathOf(path), factory, nullptr, nullptr, c.factor, c.offset));
    ASSERT_TRUE(factory.created);
    EXPECT_EQ(factory.createdPath, path);
    EXPECT_EQ(factory.mask, 0x3BC);
    ASSERT_NE(factory.made.access, nullptr);
    // In the full-range cases 0 lies about 32767.5 steps of 65537 above the minimum and is
    // expected as 32767, so the fraction is dropped and not rounded up.
    EXPECT_EQ(factory.stored, c.stored);
    EXPECT_EQ(factory.made.scaled, c.scaled);
    if (c.scaled)
    {
        EXPECT_FLOAT_EQ(factory.made.factor, c.scaleFactor);
        // Compared as floats with a small tolerance. In the composed case the offset is about
        // -4.29e9, where neighbouring floats are 256 or more apart, so the added 5 disappears in
        // rounding.
        EXPECT_FLOAT_EQ(factory.made.offset, c.scaleOffset);
    }
    EXPECT_EQ(factory.made.mappingLow, 0);
    EXPECT_EQ(factory.made.mappingHigh, c.mappingHigh);
}

// The full int range spans 2^32 - 1 = 65535 x 65537: it maps with s = 1 / 65537, so that
// v - min = 65537 x k stores k, and the scale is (65537, min).
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteImageAsNewMSRunScale,
    ::testing::Values(
        NewRunCase{"InRange",
                   {{0, 7, 65535}},
                   kIntensityNotGiven,
                   kIntensityNotGiven,
                   {{0, 7, 65535}},
                   false,
                   1,
                   0,
                   6553},
        NewRunCase{
            "InRangeWithGivenScale", {{0, 7, 1000}}, 2.0f, 5.0f, {{0, 7, 1000}}, true, 2, 5, 100},
        NewRunCase{"NegativeWithSmallSpanIsShifted",
                   {{-100, 0, 900}},
                   kIntensityNotGiven,
                   kIntensityNotGiven,
                   {{0, 100, 1000}},
                   true,
                   1,
                   -100,
                   100},
        NewRunCase{"AboveSixteenBitsIsShifted",
                   {{60000, 70000}},
                   kIntensityNotGiven,
                   kIntensityNotGiven,
                   {{0, 10000}},
                   true,
                   1,
                   60000,
                   1000},
        NewRunCase{"FullIntRangeIsRescaled",
                   {{INT32_MIN, INT32_MIN + 65537 * 3, 0, INT32_MAX}},
                   kIntensityNotGiven,
                   kIntensityNotGiven,
                   {{0, 3, 32767, 65535}},
                   true,
                   65537.0f,
                   float(INT32_MIN),
                   6553},
        NewRunCase{"RescaleComposesWithTheGivenScale",
                   {{INT32_MIN, INT32_MIN + 65537 * 3, 0, INT32_MAX}},
                   2.0f,
                   5.0f,
                   {{0, 3, 32767, 65535}},
                   true,
                   2.0f * 65537.0f,
                   2.0f * float(INT32_MIN) + 5.0f,
                   6553}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteImageAsNewMSRun, ChoosesTheAxisValues)
{
    // Across, the outcome depends on axes: without them the values 0 and 1 are set, with them
    // origin and step stay at -1, unless x values are given, which win. Down, it depends on table:
    // AxesWithoutTable still gets 0 and 1, and only with a table does y stay at -1.
    const struct
    {
        const char* name;
        bool axes;
        bool table;
        bool givenX;
        // Expected origin and step, in that order; y is laid out the same way.
        double x[2];
        double y[2];
    } cases[] = {
        {"NoAxes", false, false, false, {0, 1}, {0, 1}},
        {"AxesWithoutTable", true, false, false, {-1, -1}, {0, 1}},
        {"AxesWithTable", true, true, false, {-1, -1}, {-1, -1}},
        {"GivenX", true, true, true, {300, 0.5}, {-1, -1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder / "new.ims";
        RecordingFactory factory(c.axes, c.table);
        const AxisValues x{300, 0.5};
        NImage<std::int32_t> image;
        ToNImage({{1, 2}, {3, 4}}, image);
        // The y values are null in every case, so only x shows what given values do.
        ASSERT_TRUE(WriteImageAsNewMSRun(image, PathOf(path), factory, c.givenX ? &x : nullptr,
                                         nullptr, kIntensityNotGiven, kIntensityNotGiven));
        // Refers to the access held in factory.made, so the factory has to outlive these checks.
        const MSDataAccess& access = *factory.made.access;
        EXPECT_EQ(access.GetXOrigin(), c.x[0]);
        EXPECT_EQ(access.GetXStep(), c.x[1]);
        EXPECT_EQ(access.GetYOrigin(), c.y[0]);
        EXPECT_EQ(access.GetYStep(), c.y[1]);
    }
}
