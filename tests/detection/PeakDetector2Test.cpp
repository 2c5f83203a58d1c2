/*
 * Draws small synthetic runs, feeds them to DetectPeaksByRowExtrema and compares the peaks with
 * positions and boxes known from the drawing. Several tests go through the fixture's Detect, which
 * opens a newly numbered run file, detects over the whole image and copies the peaks out before
 * their owner deletes them. Others open the run themselves to choose the region, cancel between
 * rows or supply a reader that limits the rows per read. The last test stands apart and checks how
 * the columns of a box are scaled.
 */
#include "detection/PeakDetector2.h"

#include "ManualClock.h"
#include "DetectionRuns.h"
#include "TempFolder.h"
#include "detection/RowExtractManager.h"
#include "detection/SegmentationProgress.h"
#include "prefs/MSDetectionParameters.h"
#include "ui/QClock.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
struct Found
{
    int x;
    int y;
    float value;
    QRect box;
};

/// Owns the peaks of a run.
class PeakList
{
public:
    PeakList() = default;
    // Two lists holding the same pointers would each delete the peaks, so copying is ruled out.
    PeakList(const PeakList&) = delete;
    PeakList& operator=(const PeakList&) = delete;
    ~PeakList() { Clear(); }

    void Clear()
    {
        for (int i = 0; i < peaks.GetCount(); ++i)
            delete peaks[i];
        // Dropping the pointers after the deletes leaves an empty array, so a later Clear, such as
        // the destructor's, deletes nothing twice.
        peaks.RemoveLast(peaks.GetCount());
    }
    // Copies plain values out of the peaks, so the result outlives the list; Detect depends on
    // this when it returns.
    [[nodiscard]] std::vector<Found> Get() const
    {
        std::vector<Found> found;
        for (int i = 0; i < peaks.GetCount(); ++i)
        {
            const BaseSpot& peak = *peaks[i];
            found.push_back(Found{peak.GetX(), peak.GetY(), peak.GetValues().Get(0),
                                  peak.GetBounds()});
        }
        return found;
    }

    NDynamicArray<BaseSpot*> peaks;
};

// Keeps the order of the list. The band test compares these texts, so there a changed order counts
// as a difference too.
std::string Describe(const std::vector<Found>& found)
{
    std::ostringstream out;
    for (const Found& f : found)
        out << "(" << f.x << "," << f.y << " v" << f.value << " box " << f.box.left << ","
            << f.box.top << "-" << f.box.right << "," << f.box.bottom << ") ";
    return out.str();
}

class PeakDetector2Test : public ::testing::Test
{
protected:
    // The counter gives each call its own file, so one test can detect several images. A failed
    // expectation is recorded but does not stop the call.
    std::vector<Found> Detect(const Image& image, const MSDetectionValues2& values,
                              double step = 0.05)
    {
        Ptr<Gel> gel = OpenRun(m_temp / ("run" + std::to_string(++m_count) + ".ims"), image, step);
        PeakList list;
        EXPECT_TRUE(DetectPeaksByRowExtrema(*gel, values, gel->GetImageRect(), list.peaks));
        return list.Get();
    }

    TestCommandHost m_commands;
    TempFolder m_temp;
    int m_count = 0;
};

/// The number of peaks within the box around (x, y).
int CountNear(const std::vector<Found>& found, int x, int y, int dx, int dy)
{
    // Both distances are inclusive, so 0 and 0 count only peaks exactly on (x, y).
    return int(std::count_if(found.begin(), found.end(), [&](const Found& f)
                             { return std::abs(f.x - x) <= dx && std::abs(f.y - y) <= dy; }));
}
} // namespace

TEST_F(PeakDetector2Test, TracesOverNoiseGiveOnePeakEachAtTheirApex)
{
    Image image = Blank(160, 100);
    const Trace traces[] = {{20, 30, 8000}, {23, 70, 5000, 6.0}, {60, 50, 20000, 3.0},
                            {100, 20, 6000}, {101, 60, 9000}, {140, 80, 50000, 8.0}};
    for (const Trace& t : traces)
        AddTrace(image, t);
    // Noise on columns away from the traces.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(0, 30);
    // These columns are at least 15 away from the traces, beyond the 3 columns that the checks
    // below look at, so peaks found in the noise are not counted.
    for (int y = 0; y < 100; ++y)
        for (int x : {4, 40, 41, 80, 120, 155})
            image[std::size_t(y)][std::size_t(x)] += noise(random);

    const std::vector<Found> found = Detect(image, MSDetectionValues2());
    // The wide window shows that a trace is not split into several peaks, the zero window that its
    // one peak is on the apex. For the trace at (23, 70) with sigma 6 the wide window is columns
    // 20 to 26 and rows 52 to 88, which leaves out the neighbour at (20, 30).
    for (const Trace& t : traces)
    {
        EXPECT_EQ(CountNear(found, t.column, t.row, 3, int(3 * t.sigma)), 1)
            << t.column << "," << t.row << ": " << Describe(found);
        EXPECT_EQ(CountNear(found, t.column, t.row, 0, 0), 1)
            << t.column << "," << t.row << ": " << Describe(found);
    }
}

TEST_F(PeakDetector2Test, RowAndChainCases)
{
    struct Case
    {
        const char* what;
        Image image;
        MSDetectionValues2 values;
        std::vector<QPoint> expected; // peak positions, in any order
    };
    // Starts from the default values, so a case names only what it changes.
    auto values = [](auto change)
    {
        MSDetectionValues2 v;
        change(v);
        return v;
    };
    auto traced = [](int width, int height, std::vector<Trace> traces)
    {
        Image image = Blank(width, height);
        for (const Trace& t : traces)
            AddTrace(image, t);
        return image;
    };
    std::vector<Case> cases;
    cases.push_back({"constant rows", Image(40, Row(30, 500)), MSDetectionValues2(), {}});
    {
        // Every row rises to its last column; the rows rise and fall over time.
        Image image = Blank(30, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x)
                image[std::size_t(y)][std::size_t(x)] =
                    std::int32_t((x + 1) * 100 * std::exp(-0.5 * (y - 20) * (y - 20) / 16.0));
        // Row 20 of the last column holds 30 * 100 = 3000, the largest value of the image, so a
        // maximum on the edge column has to count.
        cases.push_back({"rising rows", image, MSDetectionValues2(), {QPoint(29, 20)}});
    }
    {
        // A trace one column wide: the smoothing removes it, unless the row is too short to
        // be smoothed.
        auto narrow = [](int width)
        {
            Image image = Blank(width, 40);
            for (int y = 0; y < 40; ++y)
                image[std::size_t(y)][std::size_t(width / 2)] =
                    std::int32_t(5000 * std::exp(-0.5 * (y - 20) * (y - 20) / 16.0));
            return image;
        };
        // The sum 2 + 2 equals the row width 4, so this case sits right on the boundary. The trace
        // is in column 4 / 2 = 2.
        cases.push_back({"dilate + erode >= W", narrow(4),
                         values([](MSDetectionValues2& v) { v.dilateValue = v.erodeValue = 2; }),
                         {QPoint(2, 20)}});
        cases.push_back({"narrow trace smoothed away", narrow(12), MSDetectionValues2(), {}});
    }
    const Image one = traced(30, 40, {{15, 20, 5000}});
    cases.push_back({"y max dist 0 continues no chain", one,
                     values([](MSDetectionValues2& v) { v.yMaxDist = 0; }), {}});
    {
        // One row missing just before the apex.
        Image gap = one;
        std::fill(gap[19].begin(), gap[19].end(), 0);
        cases.push_back({"gap of yMaxDist - 1 rows filled", gap, MSDetectionValues2(),
                         {QPoint(15, 20)}});
        // Rows 18 and 20 stand on either side of the one empty row. With yMaxDist 1 the chain
        // breaks there and each part gives its own strongest row.
        cases.push_back({"gap of yMaxDist rows splits", gap,
                         values([](MSDetectionValues2& v) { v.yMaxDist = 1; }),
                         {QPoint(15, 18), QPoint(15, 20)}});
    }
    {
        // Two elution maxima 2 rows apart give one peak at the higher; 4 rows apart two.
        auto twin = [](int apart)
        {
            Image image = Blank(30, 40);
            for (int y = 0; y < 40; ++y)
            {
                // Dividing by 0.5 makes this exp(-d * d) at a distance of d rows. With apart 2 the
                // middle column holds about 4350, 2875 and 3368 in rows 20, 21 and 22: a real dip
                // that must still give one peak.
                const double a = std::exp(-0.5 * (y - 20) * (y - 20) / 0.5);
                const double b = std::exp(-0.5 * (y - 20 - apart) * (y - 20 - apart) / 0.5);
                // The broad third term keeps the rows between the maxima filled: with apart 4, row
                // 22 still holds about 423.
                const double v = 4000 * a + 3000 * b + 300 * std::exp(-0.5 * (y - 21) * (y - 21) / 30.0);
                // Three columns wide, because the default smoothing removes a trace of one column.
                for (int k = -1; k <= 1; ++k)
                    image[std::size_t(y)][std::size_t(15 + k)] = std::int32_t(k == 0 ? v : v / 2);
            }
            return image;
        };
        cases.push_back({"two maxima within yMaxDist", twin(2), MSDetectionValues2(),
                         {QPoint(15, 20)}});
        cases.push_back({"two maxima beyond yMaxDist", twin(4), MSDetectionValues2(),
                         {QPoint(15, 20), QPoint(15, 24)}});
    }
    for (const Case& c : cases)
    {
        const std::vector<Found> found = Detect(c.image, c.values);
        std::vector<QPoint> positions;
        for (const Found& f : found)
            positions.push_back(QPoint(f.x, f.y));
        auto less = [](const QPoint& a, const QPoint& b)
        { return a.x != b.x ? a.x < b.x : a.y < b.y; };
        std::vector<QPoint> expected = c.expected;
        std::sort(positions.begin(), positions.end(), less);
        std::sort(expected.begin(), expected.end(), less);
        // Comparing whole lists makes a surplus peak fail as well as a missing one.
        EXPECT_EQ(positions, expected) << c.what << ": " << Describe(found);
    }
}

TEST_F(PeakDetector2Test, ElutionDurationAndBoxWidth)
{
    // On a blank row the stretch runs to the row's end: the half-width is capped by the
    // peak width, 1 Da over steps of 0.05.
    Image image = Blank(40, 60);
    AddTrace(image, {20, 30, 8000});
    const std::vector<Found> wide = Detect(image, MSDetectionValues2());
    ASSERT_EQ(wide.size(), 1u) << Describe(wide);
    // The cap is 1 / 0.05 = 20 columns, 10 on each side of column 20.
    EXPECT_EQ(wide[0].box.left, 10);
    EXPECT_EQ(wide[0].box.right, 30);
    const int rows = wide[0].box.bottom - wide[0].box.top + 1;

    // A limit equal to the row count rejects the peak and half a row more accepts it, so the
    // duration has to stay strictly below the limit.
    MSDetectionValues2 exact;
    exact.maxElutionDuration = float(rows);
    EXPECT_TRUE(Detect(image, exact).empty()) << rows;
    exact.maxElutionDuration = float(rows) + 0.5f;
    EXPECT_EQ(Detect(image, exact).size(), 1u);

    // Spikes on both sides end the stretch of the trace after 3 columns: the half-width is
    // raised to 3, and a peak width of 2 mass steps caps it at 1.
    Image bounded = Blank(20, 60);
    AddTrace(bounded, {10, 30, 8000});
    for (Row& row : bounded)
        row[3] = row[17] = 1;
    MSDetectionValues2 raw;
    // Smoothing is off because it could remove the one-column spikes, and then nothing would bound
    // the stretch.
    raw.dilateValue = raw.erodeValue = 0;
    const std::vector<Found> raised = Detect(bounded, raw);
    ASSERT_EQ(raised.size(), 1u) << Describe(raised);
    EXPECT_EQ(raised[0].box.left, 7);
    EXPECT_EQ(raised[0].box.right, 13);
    // 0.1 / 0.05 gives 2 mass steps, 1 on each side of column 10, so the cap wins over the raised
    // half-width.
    raw.maxPeakWidth = 0.1f;
    const std::vector<Found> capped = Detect(bounded, raw);
    ASSERT_EQ(capped.size(), 1u) << Describe(capped);
    EXPECT_EQ(capped[0].box.left, 9);
    EXPECT_EQ(capped[0].box.right, 11);
}

// The threshold follows the whole run's range, not the region's.
TEST_F(PeakDetector2Test, ThresholdTakenFromTheWholeRun)
{
    Image image = Blank(60, 40);
    AddTrace(image, {15, 20, 5000});
    MSDetectionValues2 values;
    values.intensityThresholdPercent = 1.0f;
    const QRect region(0, 0, 29, 39);
    auto detect = [&](const Image& run)
    {
        Ptr<Gel> gel = OpenRun(m_temp / ("t" + std::to_string(++m_count) + ".ims"), run);
        PeakList list;
        // Finding no peak is still a success: true is expected for both runs.
        EXPECT_TRUE(DetectPeaksByRowExtrema(*gel, values, region, list.peaks));
        return list.Get().size();
    };
    EXPECT_EQ(detect(image), 1u);
    // One percent of a range of 10000000 is 100000, far above the trace's 5000; before this it was
    // about 50.
    image[5][55] = 10000000; // outside the region
    EXPECT_EQ(detect(image), 0u);
}

TEST_F(PeakDetector2Test, RunWithoutMzAxisFindsNothing)
{
    Image image = Blank(30, 40);
    AddTrace(image, {15, 20, 5000});
    Ptr<Gel> gel = OpenRun(m_temp / "nomz.ims", image, 0.0);
    EXPECT_EQ(gel->GetMzStepPerPixel(), 0.0);
    PeakList list;
    // The false return tells a run that cannot be searched from one that merely has no peaks.
    EXPECT_FALSE(DetectPeaksByRowExtrema(*gel, MSDetectionValues2(), gel->GetImageRect(),
                                         list.peaks));
    EXPECT_EQ(list.peaks.GetCount(), 0);
}

namespace
{
/// Esc at the given poll.
class EscAt : public ShowProgress::Input
{
public:
    // Installs itself and puts the former input back in the destructor, so instances have to end
    // in reverse order. The two counters are declared before m_previous and are therefore set
    // before the object is installed.
    explicit EscAt(int poll) : m_poll(poll), m_previous(ShowProgress::InstallInput(this)) {}
    ~EscAt() override { ShowProgress::InstallInput(m_previous); }
    // True at a single poll, as the count keeps growing. The count starts at 1, so -1 makes an
    // input that only counts.
    bool TakeEscape() override { return ++polls == m_poll; }
    void DropMouseClicks() override {}

    int polls = 0;

private:
    int m_poll;
    ShowProgress::Input* m_previous;
};
} // namespace

TEST_F(PeakDetector2Test, EscBetweenRowsEmptiesTheList)
{
    Image image = Blank(40, 100);
    // Row 50 lies 20 sigmas past this apex and 15 before the next, so Esc falls when one trace is
    // complete and the other has not begun.
    AddTrace(image, {10, 10, 5000, 2.0});
    AddTrace(image, {30, 80, 5000, 2.0});
    Ptr<Gel> gel = OpenRun(m_temp / "esc.ims", image);
    RunningClock clock;
    {
        // Without Esc both traces are found and the progress runs through the rows.
        EscAt never(-1);
        // Progress and input end with this block, so the cancelled pass below starts from a fresh
        // position and poll count.
        SegmentationProgress progress(NStr("Peaks detection"), 1, true);
        progress.BeginRun(NStr("esc"), 1);
        PeakList list;
        EXPECT_TRUE(DetectPeaksByRowExtrema(*gel, MSDetectionValues2(), gel->GetImageRect(),
                                            list.peaks));
        EXPECT_EQ(list.peaks.GetCount(), 2);
        EXPECT_EQ(progress.GetPosition(), 100);
        EXPECT_STREQ(progress.GetScope().GetMessage().GetText(), "'esc': Detecting...");
    }
    // Esc after row 50: the first trace's peak was made, then dropped.
    EscAt esc(50);
    SegmentationProgress progress(NStr("Peaks detection"), 1, true);
    PeakList list;
    EXPECT_FALSE(DetectPeaksByRowExtrema(*gel, MSDetectionValues2(), gel->GetImageRect(),
                                         list.peaks));
    EXPECT_EQ(list.peaks.GetCount(), 0);
    // No poll follows the one that answered Esc.
    EXPECT_EQ(esc.polls, 50);
}

namespace
{
/// Fails every read of more than maxRows rows; counts the reads.
class ShortReads : public RowExtractManager
{
public:
    ShortReads(Gel& gel, int maxRows) : RowExtractManager(gel), m_maxRows(maxRows) {}

    int reads = 0;

protected:
    bool ReadBand(const QRect& rect, const QPoint& target, NImage<std::int32_t>& image) override
    {
        ++reads;
        // Refusing before any pixel is read makes the manager ask again with fewer rows; a small
        // enough band goes to the real reader.
        if (rect.bottom - rect.top + 1 > m_maxRows)
            return false;
        return RowExtractManager::ReadBand(rect, target, image);
    }

private:
    int m_maxRows;
};
} // namespace

TEST_F(PeakDetector2Test, BandsGiveTheSamePeaksAsOneRead)
{
    Image image = Blank(50, 300);
    std::mt19937 random(3);
    // Gives columns 2 to 47, rows 10 to 289, heights 1000 to 20999 and sigmas 2 to 5. Braces
    // evaluate from left to right, so the seed fixes which number goes to which field.
    for (int i = 0; i < 25; ++i)
        AddTrace(image, {int(random() % 46) + 2, int(random() % 280) + 10,
                         double(1000 + random() % 20000), 2.0 + random() % 4});
    Ptr<Gel> gel = OpenRun(m_temp / "bands.ims", image);
    const QRect region = gel->GetImageRect();
    MSDetectionValues2 values;

    PeakList whole;
    RowExtractManager one(*gel);
    ASSERT_TRUE(DetectPeaksByRowExtrema(*gel, values, region, one, whole.peaks));
    EXPECT_TRUE(one.HoldsWholeRegion());
    // Keeps the comparisons below from passing on a nearly empty result.
    ASSERT_GT(whole.peaks.GetCount(), 10);
    const std::string expected = Describe(whole.Get());

    ShortReads failing(*gel, 64);
    PeakList banded;
    ASSERT_TRUE(DetectPeaksByRowExtrema(*gel, values, region, failing, banded.peaks));
    EXPECT_FALSE(failing.HoldsWholeRegion());
    // The halving goes 300, 150, 75, 37; 75 is still too many.
    EXPECT_EQ(failing.GetBandRows(), 37); // 300 halved down to 64 rows or fewer
    EXPECT_EQ(Describe(banded.Get()), expected);

    RowExtractManager capped(*gel);
    // Room for 20 rows of 50 four-byte pixels, 4000 bytes; the manager is expected to settle on 18
    // rows, within that limit.
    capped.SetBandByteLimit(50 * 4 * 20);
    PeakList cappedPeaks;
    ASSERT_TRUE(DetectPeaksByRowExtrema(*gel, values, region, capped, cappedPeaks.peaks));
    EXPECT_EQ(capped.GetBandRows(), 18);
    EXPECT_EQ(Describe(cappedPeaks.Get()), expected);

    // Even a band of one row is refused, so detection has to give up with false instead of halving
    // without end.
    ShortReads never(*gel, 0);
    PeakList none;
    EXPECT_FALSE(DetectPeaksByRowExtrema(*gel, values, region, never, none.peaks));
    EXPECT_EQ(none.peaks.GetCount(), 0);
}

TEST(CoordinatesManager, ScalesColumnsRoundingHalfAwayFromZero)
{
    struct Case
    {
        float scale;
        QRect box;
        QRect expected;
    };
    // The right edge follows from the scaled left edge and the scaled width, not from scaling it
    // directly. Columns 3 to 9 are 7 wide; at scale 2 they start at 6, are 14 wide and end at 6 +
    // 14 - 1 = 19, where 9 * 2 would give 18. Rows stay as they are.
    const Case cases[] = {
        {1.0f, QRect(3, 4, 9, 8), QRect(3, 4, 9, 8)},
        {2.0f, QRect(3, 4, 9, 8), QRect(6, 4, 19, 8)},
        {0.5f, QRect(3, 4, 9, 8), QRect(2, 4, 5, 8)},   // 1.5 -> 2, width 3.5 -> 4
        {0.25f, QRect(-2, 0, 1, 0), QRect(-1, 0, -1, 0)}, // -0.5 -> -1, width 1
        {3.0f, QRect(5, 7, 4, 6), QRect(15, 7, 14, 6)},  // inverted: no width, bottom top - 1
    };
    for (const Case& c : cases)
    {
        const QRect box = CoordinatesManager(c.scale).ToImageBox(c.box);
        EXPECT_EQ(box, c.expected) << c.scale << " " << c.box.left << "," << c.box.right << " -> "
                                   << box.left << "," << box.top << "," << box.right << ","
                                   << box.bottom;
    }
}
