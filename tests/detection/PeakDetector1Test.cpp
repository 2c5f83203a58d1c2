/*
 * Checks peak detection in layers, from single rows up to whole MS-Run files. The row routines run
 * on seeded random rows and must agree with slow references written here or built on GSL, while
 * small tables pin the edge cases by hand. Above them come the memory and strip arithmetic, Detect
 * on images built in memory, and DetectOneMSRun on files opened through the fixture. The memory
 * tests replace the process-wide memory reader through ForceMemory, so the figure it holds decides
 * whether a region is handled at once or in strips. Found spots arrive as raw pointers and belong
 * to the Peaks object whose list received them.
 */
#include "detection/PeakDetector1.h"

#include "DetectionRuns.h"
#include "TempFolder.h"
#include "msrun/BaseSpot.h"
#include "prefs/MSDetectionParameters.h"

#include <gsl/gsl_movstat.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
using Ints = std::vector<std::int32_t>;

// ASSERT_TRUE needs a function returning void and, on failure, leaves only this function: the
// calling test goes on with the vector unfilled.
void Fill(NVector<std::int32_t>& v, const Ints& values)
{
    ASSERT_TRUE(v.SetCount(int(values.size())));
    std::copy(values.begin(), values.end(), v.GetElements());
}

Ints FromVector(const NVector<std::int32_t>& v)
{
    return Ints(v.GetElements(), v.GetElements() + v.GetCount());
}

/// One running extreme through GSL, window 2k + 1 cut at the ends.
void GslPass(Ints& values, int k, bool isMax)
{
    // Callers pass k of at least 1 and rows of at least two samples, because GslSmooth skips a
    // pass whose half width is cut to 0. The trip through double is exact for 32-bit integers.
    const std::size_t n = values.size();
    gsl_vector* x = gsl_vector_alloc(n);
    gsl_vector* low = gsl_vector_alloc(n);
    gsl_vector* high = gsl_vector_alloc(n);
    gsl_movstat_workspace* w = gsl_movstat_alloc(2 * std::size_t(k) + 1);
    for (std::size_t i = 0; i < n; ++i)
        gsl_vector_set(x, i, values[i]);
    // Truncating shortens the window at the row ends instead of padding it, so no invented sample
    // can become an extreme. GSL computes both extremes in one call and the copy below picks one.
    gsl_movstat_minmax(GSL_MOVSTAT_END_TRUNCATE, x, low, high, w);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = std::int32_t(gsl_vector_get(isMax ? high : low, i));
    gsl_movstat_free(w);
    gsl_vector_free(high);
    gsl_vector_free(low);
    gsl_vector_free(x);
}

// Closing with half width a followed by opening with b: the maximum over a, then the two minimum
// passes merged into one over a + b, then the maximum over b. With a = 0 and b = 1 the row 0 0 5 0
// 0 becomes all zeros, since the minimum pass removes the spike and the last maximum has nothing
// left to widen.
Ints GslSmooth(Ints values, int a, int b)
{
    const int n = int(values.size());
    // A half width whose double exceeds the row length drops to half that length: 5 samples and k
    // = 3 give 2, and a single sample gives 0. This changes results, as index 0 of 5 samples then
    // sees indices 0 to 2 and not 0 to 3.
    auto cut = [n](int k) { return n < 2 * k ? n / 2 : k; };
    if (cut(a) > 0)
        GslPass(values, cut(a), true);
    if (cut(a + b) > 0)
        GslPass(values, cut(a + b), false);
    if (cut(b) > 0)
        GslPass(values, cut(b), true);
    return values;
}

/// Reconstruction by dilation as written: at most k steps, stopping when nothing changes.
Ints PlainBackground(const Ints& v, std::int64_t range, int contrast, int k)
{
    // The quotient is rounded to float before it is widened again, and the product is truncated
    // toward zero. Range 65535 gives 3.27675, so contrast 50 yields c = 163; range 20000 yields
    // exactly 50.
    const float q = float(double(range) / 20000.0);
    const std::int64_t c = std::int64_t(std::trunc(double(100 - contrast) * double(q)));
    std::vector<std::int64_t> marker(v.size());
    // Samples lower than c start at 0 rather than below it. When c is negative the marker starts
    // above the row, and the first step pulls it down to the row.
    for (std::size_t j = 0; j < v.size(); ++j)
        marker[j] = v[j] < c ? 0 : v[j] - c;
    for (int it = 0; it < k; ++it)
    {
        // A separate buffer keeps the spread to one column per step. Updating in place would carry
        // a value along the whole row in one sweep, and k would no longer limit its reach.
        std::vector<std::int64_t> next(v.size());
        for (std::size_t j = 0; j < v.size(); ++j)
        {
            std::int64_t m = marker[j];
            if (j > 0)
                m = std::max(m, marker[j - 1]);
            if (j + 1 < v.size())
                m = std::max(m, marker[j + 1]);
            // The row itself is the ceiling, so a marker cannot pass through a valley at more than
            // the valley's height, and a zero sample stops it completely.
            next[j] = std::min<std::int64_t>(v[j], m);
        }
        if (next == marker)
            break;
        marker = next;
    }
    return Ints(marker.begin(), marker.end());
}

/// Marked: a plateau entered by a rise and left by a fall, inside the row.
std::vector<std::uint8_t> PlainMaxima(const Ints& v)
{
    const int n = int(v.size());
    std::vector<std::uint8_t> marks(v.size(), 0);
    int s = 0;
    while (s < n)
    {
        int e = s;
        while (e + 1 < n && v[std::size_t(e + 1)] == v[std::size_t(s)])
            ++e;
        // The index checks come first so that neither neighbour is read outside the row. They also
        // rule out plateaus touching either end, where one side has no sample to compare with.
        if (s >= 1 && e <= n - 2 && v[std::size_t(s - 1)] < v[std::size_t(s)] &&
            v[std::size_t(e + 1)] < v[std::size_t(e)])
            for (int k = s; k <= e; ++k)
                marks[std::size_t(k)] = 128;
        // Continuing after the plateau handles each run of equal samples once, and a row of equal
        // samples ends the loop after one turn.
        s = e + 1;
    }
    return marks;
}

// Keeps one mark per run of marks. For marks from PlainMaxima a run is a single plateau: of two
// touching plateaus the lower one has a higher neighbour and stays unmarked.
std::vector<std::uint8_t> PlainThin(std::vector<std::uint8_t> marks)
{
    std::vector<std::uint8_t> out(marks.size(), 0);
    for (std::size_t s = 0; s < marks.size();)
    {
        if (marks[s] == 0)
        {
            ++s;
            continue;
        }
        std::size_t e = s;
        while (e + 1 < marks.size() && marks[e + 1] != 0)
            ++e;
        // The added 1 makes an even run keep the right of its two middle samples: a run over 1 to
        // 4 keeps 3, and a run over 1 to 3 keeps 2. A single mark keeps its own place.
        out[(s + e + 1) / 2] = marks[(s + e + 1) / 2];
        s = e + 1;
    }
    return out;
}

// Samples run from 0 to top, both included, and n = 0 gives an empty row.
Ints RandomRow(std::mt19937& random, int n, int top)
{
    std::uniform_int_distribution<int> value(0, top);
    Ints row(std::size_t(n), 0);
    for (auto& v : row)
        v = value(random);
    return row;
}

/// Owns found peaks.
struct Peaks
{
    Peaks() = default;
    // The destructor deletes the spots, so a copy holding the same pointers would delete them a
    // second time.
    Peaks(const Peaks&) = delete;
    Peaks& operator=(const Peaks&) = delete;
    ~Peaks()
    {
        for (int i = 0; i < list.GetCount(); ++i)
            delete list[i];
    }
    // Gives the boxes as left,top-right,bottom in list order, for failure messages.
    [[nodiscard]] std::string Describe() const
    {
        std::ostringstream out;
        for (int i = 0; i < list.GetCount(); ++i)
        {
            const QRect& b = list[i]->GetBounds();
            out << "(" << list[i]->GetX() << "," << list[i]->GetY() << " box " << b.left << ","
                << b.top << "-" << b.right << "," << b.bottom << ") ";
        }
        return out.str();
    }
    NDynamicArray<BaseSpot*> list;
};

// Needs at least one row, and rows as wide as the first: the width is taken from the first row and
// the copy doesn't check it.
void ToImage(const Image& rows, NImage<std::int32_t>& image)
{
    ASSERT_TRUE(image.Allocate(QPoint(int(rows.front().size()), int(rows.size())), 0, false));
    for (std::size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), image[int(y)]);
}

// Runs the given values through Set, so the detection tests use derived window widths instead of
// widths filled in by hand. Values not passed here keep their defaults.
DetectionWorkingParameters Working(float massInDa, int timeMin, int contrast, double step,
                                   int height)
{
    MSDetectionValues values;
    values.massInDa = massInDa;
    values.timeMin = timeMin;
    values.contrast = contrast;
    DetectionWorkingParameters p;
    p.Set(values, step, 1.0, height);
    return p;
}

// The installed reader takes no arguments, so the figure it returns has to live outside any
// object. ForceMemory writes it in bytes.
std::int64_t s_memory = 0;
std::int64_t ForcedMemory()
{
    return s_memory;
}

/// Forces the available memory figure while it lives.
class ForceMemory
{
public:
    // The figure is stored before the reader is installed, so the reader can't return an earlier
    // one. Keep one object alive at a time: they share the figure, and the destructor restores the
    // previous reader but not a previous number.
    explicit ForceMemory(std::int64_t megabytes)
    {
        s_memory = megabytes * 1048576;
        m_previous = InstallAvailableMemoryReader(&ForcedMemory);
    }
    ForceMemory(const ForceMemory&) = delete;
    ForceMemory& operator=(const ForceMemory&) = delete;
    ~ForceMemory() { (void)InstallAvailableMemoryReader(m_previous); }
    void Set(std::int64_t megabytes) { s_memory = megabytes * 1048576; }

private:
    AvailableMemoryReader m_previous = nullptr;
};

/// Isolated traces well inside a strip, on a weak floor.
Image TracedImage(int width, int height, const std::vector<Trace>& traces)
{
    // AddTrace adds to the samples already there, so overlapping traces would sum and shift the
    // expected apexes. Callers must keep traces apart.
    Image image = Blank(width, height);
    for (const Trace& t : traces)
        AddTrace(image, t);
    return image;
}

// Turns each spot into text and sorts, so two detections compare equal whatever order they found
// the spots in. The sort is alphabetical, not by position, and the value is printed with the
// stream's default six significant digits, which hides smaller rounding differences.
std::vector<std::string> Positions(const Peaks& peaks)
{
    std::vector<std::string> out;
    for (int i = 0; i < peaks.list.GetCount(); ++i)
    {
        const BaseSpot& p = *peaks.list[i];
        const QRect& b = p.GetBounds();
        std::ostringstream text;
        text << p.GetX() << "," << p.GetY() << " " << b.left << "," << b.top << "-" << b.right
             << "," << b.bottom << " v" << p.GetValues().Get(0);
        out.push_back(text.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

TEST(PeakDetector1RowTest, SmoothRowMatchesGslRunningExtremes)
{
    // A fixed seed repeats the same rows on each run with a given standard library, so a failing
    // round can be reproduced.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> length(1, 60);
    std::uniform_int_distribution<int> half(0, 35);
    for (int round = 0; round < 400; ++round)
    {
        const Ints row = RandomRow(random, length(random), 1000);
        const int a = half(random) % 4;
        // Reaches 35 while rows have at most 60 samples, so many rounds go through the cut of the
        // half widths, including rows too short for any pass.
        const int b = half(random);
        NVector<std::int32_t> input;
        Fill(input, row);
        NVector<std::int32_t> result;
        SmoothRow(input, a, b, result);
        ASSERT_EQ(FromVector(result), GslSmooth(row, a, b))
            << "n " << row.size() << " a " << a << " b " << b;
        // In place as the detector smooths its profiles.
        NVector<std::int32_t> same;
        Fill(same, row);
        SmoothRow(same, a, b, same);
        ASSERT_EQ(FromVector(same), GslSmooth(row, a, b));
    }
}

TEST(PeakDetector1RowTest, SubtractRowBackgroundMatchesPlainReconstruction)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> length(1, 80);
    // The range goes past 0 to 100 on both sides. At -50 and range 20000, c is 150, above every
    // sample of the rows that stop at 100, and these must come out as zeros.
    std::uniform_int_distribution<int> contrast(-50, 150);
    std::uniform_int_distribution<int> steps(1, 12);
    for (int round = 0; round < 400; ++round)
    {
        const Ints row = RandomRow(random, length(random), round % 2 == 0 ? 100 : 60000);
        DetectionWorkingParameters p;
        p.contrast = round % 7 == 0 ? 10000 : contrast(random);
        p.contextLength = steps(random);
        // The range need not be the row's largest sample: round 1 pairs samples up to 60000 with a
        // range of 20000.
        const std::int64_t range = round % 3 == 0 ? 65535 : 20000;
        NVector<std::int32_t> input;
        Fill(input, row);
        NVector<std::int32_t> result;
        SubtractRowBackground(input, range, p, result);
        ASSERT_EQ(FromVector(result), PlainBackground(row, range, p.contrast, p.contextLength))
            << "contrast " << p.contrast << " K " << p.contextLength;
    }
}

TEST(PeakDetector1RowTest, MaximaAndThinningMatchPlainVersions)
{
    std::mt19937 random(13);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 2000; ++round)
    {
        // Few levels, so that plateaus and terraces are common.
        const Ints row = RandomRow(random, length(random), 3);
        const int n = int(row.size());
        // The starting 7 is neither of the two valid results, so an entry that MarkRowMaxima fails
        // to write shows up in the comparison.
        std::vector<std::uint8_t> marks(row.size(), 7);
        MarkRowMaxima(row.data(), marks.data(), n);
        ASSERT_EQ(marks, PlainMaxima(row));
        ThinMaximaRuns(marks.data(), n);
        ASSERT_EQ(marks, PlainThin(PlainMaxima(row)));
        // Checks the thinning rule without the reference: no two neighbouring samples may both
        // stay marked.
        for (int i = 0; i + 1 < n; ++i)
            ASSERT_FALSE(marks[std::size_t(i)] != 0 && marks[std::size_t(i + 1)] != 0);
    }
}

// Expected marks are written out by hand, so a mistake shared by the routines and their plain
// versions would still show.
TEST(PeakDetector1RowTest, RowCases)
{
    struct Case
    {
        const char* what;
        Ints row;
        std::vector<std::uint8_t> thinned;
    };
    const Case cases[] = {
        {"single maximum", {1, 3, 2}, {0, 128, 0}},
        {"even plateau keeps its right middle", {0, 5, 5, 5, 5, 0}, {0, 0, 0, 128, 0, 0}},
        {"odd plateau keeps its middle", {0, 5, 5, 5, 0}, {0, 0, 128, 0, 0}},
        {"terrace is no maximum", {1, 2, 2, 3, 1}, {0, 0, 0, 128, 0}},
        {"plateau up to the last sample", {0, 4, 4, 4}, {0, 0, 0, 0}},
        {"first sample never", {9, 1, 0}, {0, 0, 0}},
        {"two samples", {1, 2}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> marks(c.row.size(), 0);
        MarkRowMaxima(c.row.data(), marks.data(), int(c.row.size()));
        ThinMaximaRuns(marks.data(), int(marks.size()));
        EXPECT_EQ(marks, c.thinned) << c.what;
    }
}

TEST(PeakDetector1RowTest, WorkingParametersAndContrastCases)
{
    struct Case
    {
        const char* what;
        float massInDa;
        int timeMin;
        int contrast;
        double step;
        int height;
        // In these cases the row opening is half the mass window rounded down, 7 giving 3 and 1
        // giving 0. The context is twice timeMin plus 1, so 3 gives 7 and 1 gives 3; with timeMin
        // 0 it follows the height instead.
        int massWindow, rowOpen, profileHalf, k;
    };
    const Case cases[] = {
        {"plain", 0.3f, 3, 50, 0.05, 100, 7, 3, 3, 7},
        {"even window made odd", 0.2f, 1, 50, 0.05, 100, 5, 2, 1, 3},
        {"mass window below one step", 0.01f, 1, 50, 0.05, 100, 1, 0, 1, 3},
        {"time 0: context from the scans", 0.3f, 0, 50, 0.05, 1000, 7, 3, 0, 20},
        {"time 0, few scans", 0.3f, 0, 50, 0.05, 10, 7, 3, 0, 1},
    };
    for (const Case& c : cases)
    {
        const DetectionWorkingParameters p =
            Working(c.massInDa, c.timeMin, c.contrast, c.step, c.height);
        EXPECT_EQ(p.massWindow, c.massWindow) << c.what;
        EXPECT_EQ(p.rowOpenHalfWidth, c.rowOpen) << c.what;
        EXPECT_EQ(p.rowCloseHalfWidth, 1) << c.what;
        EXPECT_EQ(p.profileCloseHalfWidth, c.profileHalf) << c.what;
        EXPECT_EQ(p.profileOpenHalfWidth, c.profileHalf) << c.what;
        EXPECT_EQ(p.contextLength, c.k) << c.what;
    }

    // Contrast 100 and the plain 10000 leave a row as it is; 50 levels a small bump.
    const Ints row = {0, 10, 200, 10, 0, 0, 30, 40, 30, 0};
    NVector<std::int32_t> input;
    Fill(input, row);
    for (int contrast : {100, 10000})
    {
        // At 100, c is 0 and the marker is the row itself. At 10000, c is -9900 and the marker
        // starts far above the row, but is clipped to it in the first step.
        DetectionWorkingParameters p = Working(0.3f, 3, contrast, 0.05, 100);
        NVector<std::int32_t> out;
        SubtractRowBackground(input, 20000, p, out);
        EXPECT_EQ(FromVector(out), row) << contrast;
    }
    DetectionWorkingParameters p = Working(0.3f, 3, 50, 0.05, 100);
    NVector<std::int32_t> out;
    SubtractRowBackground(input, 20000, p, out); // c = 50
    // Only 200 exceeds c, leaving a marker of 150. It spreads to the two neighbours, capped at
    // their 10, and stops at the zeros. The bump of 40 starts at 0 and nothing reaches it, so it
    // vanishes.
    EXPECT_EQ(FromVector(out), (Ints{0, 10, 150, 10, 0, 0, 0, 0, 0, 0}));
}

TEST(PeakDetector1DriverTest, MemoryAndStripGeometry)
{
    ForceMemory memory(70);
    // Under 1,048,576 pixels a region counts 0 MB.
    EXPECT_TRUE(RegionFitsInMemory(QRect(0, 0, 1023, 1022)));
    // Rectangle bounds are inclusive, so this is 1024 x 1024 = 1,048,576 pixels, the first size to
    // count: 4 MB at four bytes a pixel. The one above is a row shorter, and with exactly 70 MB
    // only a region counted as 0 MB fits.
    EXPECT_FALSE(RegionFitsInMemory(QRect(0, 0, 1023, 1023)));
    EXPECT_TRUE(RegionFitsInMemory(QRect(0, 0, -1, -1)));
    memory.Set(69);
    EXPECT_FALSE(RegionFitsInMemory(QRect(0, 0, 9, 9)));
    // One megabyte short of the 70 MB reserve gives a negative count, which callers must take as
    // no room, like 0.
    EXPECT_EQ(StripColumns(100), -2621);
    memory.Set(71);
    // One megabyte above the reserve holds 262,144 pixels of four bytes; divided by 100 rows that
    // is 2621 whole columns. With 1,048,576 rows not even one column fits.
    EXPECT_EQ(StripColumns(100), 2621);
    EXPECT_EQ(StripColumns(1 << 20), 0);
    // A large figure is capped at 1 GB: 238 M pixels leave the reserve, 239 M do not.
    memory.Set(64 * 1024);
    EXPECT_EQ(GetAvailableMegabytes(), 1024);
    // The cap leaves 1024 - 70 = 954 MB. 238 M pixels take 952 MB and fit, 239 M take 956 MB.
    EXPECT_TRUE(RegionFitsInMemory(QRect(0, 0, 1023, 238 * 1024 - 1)));
    EXPECT_FALSE(RegionFitsInMemory(QRect(0, 0, 1023, 239 * 1024 - 1)));

    struct Case
    {
        const char* what;
        int first, last, width, sw, margin;
        std::vector<StripPlan> plans; // read first, read last, keep first, keep last
    };
    // The kept ranges must tile the region without gap or overlap, so a peak is reported by one
    // strip, while the read ranges add the margin on both sides and are cut only at the image
    // edges. For columns 200 to 459 and strips of 100, 2.6 rounds to 3; the last strip keeps 400
    // to 459 and reads 393 to 466, beyond the region.
    const Case cases[] = {
        {"3.5 strips give 3", 0, 349, 350, 100, 5,
         {{0, 104, 0, 99}, {95, 204, 100, 199}, {195, 349, 200, 349}}},
        {"3.6 strips give 4", 0, 359, 360, 100, 5,
         {{0, 104, 0, 99}, {95, 204, 100, 199}, {195, 304, 200, 299}, {295, 359, 300, 359}}},
        {"strips over the region's columns", 200, 459, 1000, 100, 7,
         {{193, 306, 200, 299}, {293, 406, 300, 399}, {393, 466, 400, 459}}},
        {"an exact half rounds down", 200, 449, 1000, 100, 7,
         {{193, 306, 200, 299}, {293, 456, 300, 449}}},
        {"region narrower than a strip", 100, 110, 1000, 500, 5, {{95, 115, 100, 110}}},
        {"region at the image's right edge", 900, 999, 1000, 70, 5,
         {{895, 999, 900, 999}}},
        {"region cut to the image", -5, 1200, 300, 100, 3,
         {{0, 102, 0, 99}, {97, 202, 100, 199}, {197, 299, 200, 299}}},
        {"no column fits", 0, 99, 100, 0, 3, {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<StripPlan> plans = PlanStrips(c.first, c.last, c.width, c.sw, c.margin);
        // Must stop the test on a mismatch, because the loop below indexes the expected plans by
        // the actual count.
        ASSERT_EQ(plans.size(), c.plans.size()) << c.what;
        for (std::size_t i = 0; i < plans.size(); ++i)
        {
            EXPECT_EQ(plans[i].readFirst, c.plans[i].readFirst) << c.what << " " << i;
            EXPECT_EQ(plans[i].readLast, c.plans[i].readLast) << c.what << " " << i;
            EXPECT_EQ(plans[i].keepFirst, c.plans[i].keepFirst) << c.what << " " << i;
            EXPECT_EQ(plans[i].keepLast, c.plans[i].keepLast) << c.what << " " << i;
        }
    }
}

TEST(PeakDetector1Test, TracesGiveOnePeakEachWithItsBox)
{
    const Image rows = TracedImage(60, 80, {{10, 20, 5000}, {30, 50, 8000, 3.0}, {50, 40, 3000}});
    NImage<std::int32_t> image;
    ToImage(rows, image);
    const DetectionWorkingParameters p = Working(0.15f, 1, 50, 0.05, 80);
    DetectionPeptides state;
    Peaks peaks;
    // The point is the image's origin in the run and is added to the results, so column 10, row 20
    // is reported as 110, 1020. The empty rectangle sets no limit on where peaks may lie.
    state.Detect(image, 8000, p, QPoint(100, 1000), QRect(0, 0, -1, -1), p.massWindow,
                 peaks.list);
    EXPECT_TRUE(state.chains.empty());
    ASSERT_EQ(peaks.list.GetCount(), 3) << peaks.Describe();
    const QPoint apex[] = {{110, 1020}, {130, 1050}, {150, 1040}};
    for (const QPoint& a : apex)
    {
        // Counts matches instead of stopping at the first, so two peaks on one apex fail even
        // though the total is 3.
        int hits = 0;
        for (int i = 0; i < peaks.list.GetCount(); ++i)
        {
            const BaseSpot& peak = *peaks.list[i];
            if (peak.GetX() != a.x || peak.GetY() != a.y)
                continue;
            ++hits;
            const QRect& box = peak.GetBounds();
            // The window is 3 columns; the elution range holds the apex.
            EXPECT_EQ(box.left, a.x - 1);
            EXPECT_EQ(box.right, a.x + 1);
            EXPECT_LT(box.top, a.y);
            EXPECT_GT(box.bottom, a.y);
            std::int64_t sum = 0;
            // Takes the origin off again to sum the input rows inside the box, both edges
            // included. The volume must therefore come from the original samples, not from
            // smoothed or background-reduced ones.
            for (int y = box.top - 1000; y <= box.bottom - 1000; ++y)
                for (int x = box.left - 100; x <= box.right - 100; ++x)
                    sum += rows[std::size_t(y)][std::size_t(x)];
            EXPECT_FLOAT_EQ(peak.GetValues().Get(_SpotValueType::kVol), float(sum));
        }
        EXPECT_EQ(hits, 1) << a.x << "," << a.y << ": " << peaks.Describe();
    }
}

TEST(PeakDetector1Test, LongChainKeepsItsIndicesAndVolume)
{
    // One ridge through 70,000 scans with an elution peak beyond index 65535, strong enough for
    // its volume to pass 32 bits.
    const int height = 70000;
    NImage<std::int32_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(7, height), 0, false));
    for (int y = 0; y < height; ++y)
    {
        const double d = (y - 68000) / 30.0;
        // The floor of 100 keeps the ridge above zero in every scan. Each row adds about 2v over
        // its three columns, so the whole peak sums to roughly 1.5e10, far past the 4.29e9 an
        // unsigned 32-bit sum can hold, while single samples still fit 32 bits.
        const auto v = std::int32_t(100 + 100000000.0 * std::exp(-0.5 * d * d));
        std::fill(image[y], image[y] + 7, 0);
        image[y][2] = v / 2;
        image[y][3] = v;
        image[y][4] = v / 2;
    }
    const DetectionWorkingParameters p = Working(0.15f, 1, 100, 0.05, height);
    DetectionPeptides state;
    Peaks peaks;
    state.Detect(image, 100000000, p, QPoint(0, 0), QRect(0, 0, -1, -1), p.massWindow,
                 peaks.list);
    ASSERT_EQ(peaks.list.GetCount(), 1) << peaks.Describe();
    EXPECT_EQ(peaks.list[0]->GetX(), 3);
    EXPECT_EQ(peaks.list[0]->GetY(), 68000);
    EXPECT_GT(peaks.list[0]->GetValues().Get(_SpotValueType::kVol), 4.0e9f);
}

TEST(PeakDetector1Test, PeakOutsideTheLimitStillBoundsTheNext)
{
    // A chain that drifts one column to the right per row between two elution peaks: the first
    // lies left of the limit, the second inside it.
    const int height = 60;
    Image rows = Blank(40, height);
    for (int y = 0; y < height; ++y)
    {
        // The ridge stays in column 5 up to row 20, moves one column per row, and stays in column
        // 25 from row 40. The peaks at rows 12 and 45 thus sit on the two straight ends.
        const int column = 5 + std::clamp(y - 20, 0, 20);
        const double d1 = (y - 12) / 3.0;
        const double d2 = (y - 45) / 3.0;
        rows[std::size_t(y)][std::size_t(column)] =
            std::int32_t(200 + 5000 * std::exp(-0.5 * d1 * d1) + 7000 * std::exp(-0.5 * d2 * d2));
    }
    NImage<std::int32_t> image;
    ToImage(rows, image);
    const DetectionWorkingParameters p = Working(0.05f, 1, 100, 0.05, height);
    Peaks all;
    {
        DetectionPeptides state;
        state.Detect(image, 7200, p, QPoint(0, 0), QRect(0, 0, -1, -1), p.massWindow, all.list);
    }
    ASSERT_EQ(all.list.GetCount(), 2) << all.Describe();
    Peaks limited;
    {
        DetectionPeptides state;
        // Columns 20 to 39 take in the second apex at column 25 and leave out the first at column
        // 5. A new state object keeps anything from the unlimited pass out of this one.
        state.Detect(image, 7200, p, QPoint(0, 0), QRect(20, 0, 39, height - 1), p.massWindow,
                     limited.list);
    }
    ASSERT_EQ(limited.list.GetCount(), 1) << limited.Describe();
    // Relies on the list giving the earlier elution peak first. The equal bounds show that the
    // excluded peak still took part in setting the second one's box.
    const BaseSpot& second = *all.list[1];
    EXPECT_EQ(limited.list[0]->GetY(), second.GetY());
    EXPECT_EQ(limited.list[0]->GetBounds(), second.GetBounds());
}

class PeakDetector1RunTest : public ::testing::Test
{
protected:
    Ptr<Gel> Open(const Image& image, double step = 0.05)
    {
        // The counter gives each run its own file, so a test that opens two doesn't overwrite the
        // first while its gel is in use.
        return OpenRun(m_temp / ("run" + std::to_string(++m_count) + ".ims"), image, step);
    }

    TestCommandHost m_commands;
    TempFolder m_temp;
    int m_count = 0;
};

TEST_F(PeakDetector1RunTest, StripsGiveTheWholeRegionsPeaks)
{
    // 512 x 2048 pixels count 4 MB: with 71 MB the region goes through strips of 128 columns.
    const int width = 512;
    const int height = 2048;
    std::vector<Trace> traces;
    // The traces step diagonally from column 12, row 60 to column 495, row 1900. Neighbours are 80
    // rows apart, while the strongest fades below 1 about 21 rows from its apex, so none overlap.
    for (int k = 0; k < 24; ++k)
        traces.push_back(Trace{12 + 21 * k, 60 + 80 * k, 4000.0 + 500 * (k % 5), 5.0});
    const Image rows = TracedImage(width, height, traces);
    Ptr<Gel> gel = Open(rows);
    MSDetectionValues values;
    values.massInDa = 0.15f;
    values.timeMin = 1;
    values.contrast = 50;

    ForceMemory memory(1024);
    Peaks whole;
    ASSERT_TRUE(DetectOneMSRun(*gel, values, gel->GetImageRect(), whole.list));
    memory.Set(71);
    // These two checks make sure the second pass really is split, into four strips of 128 columns.
    // Without them the test could compare the undivided path with itself.
    ASSERT_FALSE(RegionFitsInMemory(gel->GetImageRect()));
    ASSERT_EQ(StripColumns(height), 128);
    Peaks strips;
    ASSERT_TRUE(DetectOneMSRun(*gel, values, gel->GetImageRect(), strips.list));
    EXPECT_EQ(whole.list.GetCount(), 24) << whole.Describe();
    EXPECT_EQ(Positions(strips), Positions(whole));

    // A region narrower than one strip, away from column 0.
    Peaks narrowWhole;
    Peaks narrowStrips;
    // Holds the traces at columns 222 and 243; those at 201 and 264 lie four columns outside on
    // either side and must not be reported.
    const QRect narrow(205, 0, 260, height - 1);
    memory.Set(1024);
    ASSERT_TRUE(DetectOneMSRun(*gel, values, narrow, narrowWhole.list));
    memory.Set(71);
    ASSERT_TRUE(DetectOneMSRun(*gel, values, narrow, narrowStrips.list));
    EXPECT_EQ(narrowWhole.list.GetCount(), 2) << narrowWhole.Describe();
    const std::vector<std::string> a = Positions(narrowWhole);
    const std::vector<std::string> b = Positions(narrowStrips);
    EXPECT_EQ(b, a);
}

TEST_F(PeakDetector1RunTest, RunWithoutMzAxisOrMemoryGivesNothing)
{
    const Image rows = TracedImage(40, 30, {{20, 15, 3000}});
    // A step of 0 makes OpenRun label the columns as pixels, so there is no mass step to derive
    // and detection must return false with the list untouched.
    Ptr<Gel> noAxis = Open(rows, 0.0);
    Peaks peaks;
    double step = 1.0;
    EXPECT_FALSE(GetMassStep(*noAxis, step));
    EXPECT_FALSE(DetectOneMSRun(*noAxis, MSDetectionValues(), noAxis->GetImageRect(), peaks.list));
    EXPECT_EQ(peaks.list.GetCount(), 0);

    Ptr<Gel> gel = Open(rows);
    ASSERT_TRUE(GetMassStep(*gel, step));
    EXPECT_NEAR(step, 0.05, 1e-9);
    // 60 MB is less than the 70 MB reserve, so even this 40 x 30 image fits neither whole nor as a
    // strip one column wide.
    ForceMemory memory(60);
    EXPECT_FALSE(DetectOneMSRun(*gel, MSDetectionValues(), gel->GetImageRect(), peaks.list));
    EXPECT_EQ(peaks.list.GetCount(), 0);
}
