/*
 * Checks how chromatograms and mass spectra are cut from a run: levels merged across an object,
 * resampled to a number of points, then given positions and intensities. The extraction tests
 * write a file of known levels to a temporary folder, open it as a run and compare the result with
 * values worked out separately, by Python, by plain loops or by a second read in one piece. Axes
 * must be given to the run before a test looks at positions in axis units. The pyramid test needs
 * no run: it builds coarser levels from plain vectors and asks which of them suits a pixel width.
 */
#include "plots1d/ProfileExtraction.h"

#include "msrun/GelMS.h"
#include "msrun/MSImageAxes.h"
#include "msrun/TagParts.h"
#include "plots1d/MultiLevelDataExtractor.h"

#include "PaneWorld.h"
#include "ScansFiles.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int kColumns = 64;
constexpr int kScans = 1000;

/// Known values: mostly low noise, with wide bright stretches whose sums pass 16 bits.
std::vector<std::int32_t> KnownValues()
{
    // The fixed seed repeats the same levels from run to run, so a scan named in a failure message
    // can be looked at again.
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> noise(0, 300);
    std::uniform_int_distribution<int> bright(20000, 65535);
    std::vector<std::int32_t> values(std::size_t(kColumns * kScans));
    // Scans 50 to 99, 200 to 249 and so on are bright: y = 60 gives 60 / 50 = 1 and 1 % 3 = 1.
    // Four bright columns add up to at least 80000, so the limit of 65535 for a sum is really
    // reached.
    for (int y = 0; y < kScans; ++y)
        for (int x = 0; x < kColumns; ++x)
            values[std::size_t(y * kColumns + x)] =
                (y / 50) % 3 == 1 ? bright(random) : noise(random);
    return values;
}

/// Axes of m/z 400 + 0.5 x (unit 8) and retention time 60 + 2 y seconds (unit 7).
void GiveAxes(Gel& run, int width, int height)
{
    // Stores a position for each index instead of an origin and a step. With origin 400 and step
    // 0.5, column 10 lies at 405.
    auto axis = [](double origin, double step, int size, int unit)
    {
        auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
        for (int i = 0; i < size; ++i)
            (void)a->GetValues().Add(origin + step * i);
        a->SetUnit(unit);
        return a;
    };
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(axis(400.0, 0.5, width, 8));
    axes->SetYAxis(axis(60.0, 2.0, height, 7));
    run.SetAxes(std::move(axes));
}

// GoogleTest builds a new fixture for each test, so a test may change the run, for instance its
// intensity scale, without affecting the others. Members are destroyed in reverse order, so run
// goes before the folder that holds its file.
class ProfileExtractionTest : public ::testing::Test
{
protected:
    ProfileExtractionTest() : values(KnownValues())
    {
        // The initializer list has filled values before the lambda reads them. The file has to be
        // written before OpenRun, and the axes are set on the opened run afterwards.
        WriteIms(folder / "known.ims", kColumns, kScans,
                 [this](int x, int y) { return values[std::size_t(y * kColumns + x)]; });
        run = OpenRun(folder / "known.ims");
        GiveAxes(*run, kColumns, kScans);
    }

    // Uses EXPECT_TRUE because the fatal ASSERT macros cannot stand in a function that returns a
    // value. After a failure the caller still compares whatever levels holds. A small stripValues
    // forces the read into many pieces.
    std::vector<int> Levels(const QRect& object, int kind, int function, int first, int last,
                            int count, int stripValues)
    {
        std::vector<int> levels;
        EXPECT_TRUE(ProfileExtraction::ExtractLevels(*run, object, kind, function, first, last,
                                                     count, levels, stripValues));
        return levels;
    }

    TempFolder folder;
    std::vector<std::int32_t> values;
    Ptr<Gel> run;
};

} // namespace

// The chromatogram of a four-column object for each merge code against Python's reading of the
// same columns; the intensities then carry the MS-Run's intensity scale.
TEST_F(ProfileExtractionTest, ChromatogramMergesAgreeWithPython)
{
    // Both corners belong to the object: columns 10, 11, 12 and 13 over the full height.
    const QRect object(10, 0, 13, kScans - 1);
    std::ostringstream table;
    for (int y = 0; y < kScans; ++y)
        for (int x = 10; x <= 13; ++x)
            table << values[std::size_t(y * kColumns + x)] << (x < 13 ? '\t' : '\n');
    std::ofstream(folder / "columns.tsv") << table.str();
    std::ofstream(folder / "merge.py")
        << "import statistics, sys\n"
           "for line in open(sys.argv[1]):\n"
           "    v = [int(t) for t in line.split('\\t')]\n"
           "    print(max(0, max(v)), sum(v) // len(v), statistics.median_high(v),\n"
           "          min(sum(v), 65535), v[-1])\n";
    std::string output;
    // The / operator binds tighter than +, so both paths are complete before they are joined into
    // the command. A result other than 0 ends the test and shows the script's output.
    ASSERT_EQ(
        RunShell("/usr/bin/python3 " + folder / "merge.py" + " " + folder / "columns.tsv", output),
        0)
        << output;
    // Turns the output on its side: the script prints by scan, while expected[k] holds the whole
    // chromatogram for codes[k].
    std::vector<std::vector<int>> expected(5);
    std::istringstream lines(output);
    for (int y = 0; y < kScans; ++y)
        for (auto& column : expected)
        {
            int v = 0;
            ASSERT_TRUE(lines >> v);
            column.push_back(v);
        }

    // The Python values are unscaled levels, so the comparison applies the scale itself: level
    // 65535 becomes 65535 * 2.5 + 1 = 163838.5. Doubles hold these results exactly, which allows
    // ASSERT_EQ without a tolerance.
    run->SetIntensityScale(2.5f, 1.0f);
    // Must keep the order of the script's print, as k picks both the code and the expected column.
    const int codes[] = {0, 1, 2, 3, -1};
    for (int k = 0; k < 5; ++k)
    {
        std::vector<double> x;
        std::vector<double> y;
        // As many points as scans, so nothing is resampled and point i stands for scan i.
        ASSERT_TRUE(ProfileExtraction::Extract(*run, object, ProfileExtraction::kChromatogram,
                                               codes[k], 0, kScans - 1, kScans, x, y));
        ASSERT_EQ(y.size(), std::size_t(kScans));
        ASSERT_EQ(x.size(), std::size_t(kScans));
        for (int i = 0; i < kScans; ++i)
            ASSERT_EQ(y[std::size_t(i)], expected[std::size_t(k)][std::size_t(i)] * 2.5 + 1.0)
                << "code " << codes[k] << " scan " << i;
        // Positions come from the retention time axis: scan 999 lies at 60 + 2 * 999 = 2058
        // seconds.
        for (int i = 0; i < kScans; ++i)
            ASSERT_EQ(x[std::size_t(i)], 60.0 + 2.0 * i);
    }
}

// Strips of a hundred values (a few lines or points) give what one whole read gives, at full
// resolution and resampled, both ways.
TEST_F(ProfileExtractionTest, StripMergingEqualsWholeReading)
{
    struct Case
    {
        int kind;
        QRect object;
        int first;
        int last;
        int count;
    };
    // The first object has 36 columns by 1000 scans, or 36000 values, far more than a strip of
    // 100. The resampled cases use ratios that are not whole, 800 scans to 300 points and 58
    // columns to 20, so points and strips end at different places.
    const Case cases[] = {
        {ProfileExtraction::kChromatogram, QRect(5, 0, 40, kScans - 1), 0, kScans - 1, kScans},
        {ProfileExtraction::kChromatogram, QRect(5, 0, 40, kScans - 1), 100, 899, 300},
        {ProfileExtraction::kMassSpectrum, QRect(0, 40, kColumns - 1, 160), 0, kColumns - 1,
         kColumns},
        {ProfileExtraction::kMassSpectrum, QRect(0, 40, kColumns - 1, 160), 3, 60, 20},
    };
    // Runs through the four merge codes and -1. The limit 1 << 30 lies far above the 64000 values
    // of the image, so the second call can read in one piece.
    for (const Case& c : cases)
        for (int code = -1; code <= 3; ++code)
            EXPECT_EQ(Levels(c.object, c.kind, code, c.first, c.last, c.count, 100),
                      Levels(c.object, c.kind, code, c.first, c.last, c.count, 1 << 30))
                << "kind " << c.kind << " code " << code << " count " << c.count;
}

TEST_F(ProfileExtractionTest, OutsideTheImageOrUnreadableFails)
{
    // Marker values show that a refused extraction leaves the caller's vectors alone, neither
    // cleared nor resized.
    std::vector<double> x{7.0};
    std::vector<double> y{8.0};
    // Columns 100 to 120 lie beyond the last column, 63.
    EXPECT_FALSE(ProfileExtraction::Extract(*run, QRect(100, 0, 120, 5),
                                            ProfileExtraction::kChromatogram, 0, 0, 9, 10, x, y));
    // The object is inside the image, but the range runs backwards, from 9 to 0.
    EXPECT_FALSE(ProfileExtraction::Extract(*run, QRect(3, 0, 4, 5),
                                            ProfileExtraction::kChromatogram, 0, 9, 0, 10, x, y));
    EXPECT_EQ(x, std::vector<double>{7.0});
    EXPECT_EQ(y, std::vector<double>{8.0});
}

// 40,000 columns of 65535 over four scans: sums past 32 bits still give 65535 for Mean and Sum.
TEST(ProfileExtraction, WideObjectSumsDoNotWrap)
{
    TempFolder folder;
    // 40000 * 65535 = 2,621,400,000, above 2,147,483,647, the largest signed 32-bit value. A
    // wrapped sum would be negative and spoil both the mean and the limited sum.
    constexpr int kWide = 40000;
    WriteIms(folder / "wide.ims", kWide, 4, [](int, int) { return 65535; });
    Ptr<Gel> run = OpenRun(folder / "wide.ims");
    for (int code : {1, 3})
    {
        std::vector<int> levels;
        ASSERT_TRUE(ProfileExtraction::ExtractLevels(*run, QRect(0, 0, kWide - 1, 3),
                                                     ProfileExtraction::kChromatogram, code, 0, 3,
                                                     4, levels));
        EXPECT_EQ(levels, std::vector<int>(4, 65535)) << "code " << code;
    }
}

// A one-scan MS-Run: one point, at a finite position.
TEST(ProfileExtraction, OneScanRunGivesFinitePositions)
{
    TempFolder folder;
    WriteIms(folder / "one.ims", 8, 1, [](int x, int) { return x * 10; });
    Ptr<Gel> run = OpenRun(folder / "one.ims");
    GiveAxes(*run, 8, 1);
    std::vector<double> x;
    std::vector<double> y;
    // First and last are both scan 0, so a spacing computed as range / (count - 1) would be 0 / 0.
    // Code 3 adds columns 2 and 3, 20 + 30 = 50, and the single point sits at the axis origin, 60.
    ASSERT_TRUE(ProfileExtraction::Extract(*run, QRect(2, 0, 3, 0),
                                           ProfileExtraction::kChromatogram, 3, 0, 0, 1, x, y));
    EXPECT_EQ(x, std::vector<double>{60.0});
    EXPECT_EQ(y, std::vector<double>{50.0});
}

TEST(MultiLevelDataExtractor, PyramidLevelsAndTheirChoice)
{
    struct Case
    {
        int points;
        std::vector<int> counts;
    };
    // Halving rounds up and goes on while a level has more than 128 points: 129 becomes 65, while
    // 128 stays alone.
    for (const Case& c : {Case{1000, {1000, 500, 250, 125}}, Case{257, {257, 129, 65}},
                          Case{128, {128}}, Case{129, {129, 65}}})
    {
        // BuildLevels starts from the one full-resolution level and appends the coarser ones to
        // the same vector.
        MultiLevelDataExtractor::Levels levels(1, std::vector<double>(std::size_t(c.points)));
        MultiLevelDataExtractor::BuildLevels(levels);
        std::vector<int> counts;
        for (const auto& level : levels)
            counts.push_back(int(level.size()));
        EXPECT_EQ(counts, c.counts) << c.points << " points";
    }
    // Pairwise maxima, the odd last point alone.
    MultiLevelDataExtractor::Levels levels(1, std::vector<double>(129, 0.0));
    // Points 4 and 5 merge into point 2 of the next level. Point 128 has no partner and becomes
    // point 64.
    levels[0][5] = 9.0;
    levels[0][128] = 4.0;
    MultiLevelDataExtractor::BuildLevels(levels);
    EXPECT_EQ(levels[1][2], 9.0);
    EXPECT_EQ(levels[1][64], 4.0);
    EXPECT_EQ(levels[1][3], 0.0);

    // Whole-run requests over 1000 scans spanning 0 .. 999.
    const std::vector<int> counts = {1000, 500, 250, 125};
    // The coarsest level with at least one point per pixel is taken: for 400 pixels 500 points
    // suffice and 250 do not. For 5000 pixels no level is enough, so the finest serves. An empty
    // range, 10 to 10, gets the coarsest.
    EXPECT_EQ(MultiLevelDataExtractor::ChooseLevel(counts, 0, 999, 0, 999, 400), 1);
    EXPECT_EQ(MultiLevelDataExtractor::ChooseLevel(counts, 0, 999, 0, 999, 100), 3);
    EXPECT_EQ(MultiLevelDataExtractor::ChooseLevel(counts, 0, 999, 0, 999, 5000), 0);
    EXPECT_EQ(MultiLevelDataExtractor::ChooseLevel(counts, 0, 999, 10, 10, 400), 3);
    // A tenth of the run at 100 pixels needs 1000 points.
    EXPECT_EQ(MultiLevelDataExtractor::ChooseLevel(counts, 0, 999, 0, 99.9, 100), 0);
}

namespace
{
class FixedMassStep : public DisplayMassStep
{
public:
    explicit FixedMassStep(double step) : m_step(step) {}
    double GetActiveMassStep() const override { return m_step; }

private:
    double m_step;
};
} // namespace

// With the sheet's display mass step on a spectra file, a one-column chromatogram covers its
// whole display bin merged by Max, and each mass spectrum point takes its bin's largest value.
TEST(ProfileExtraction, DisplayMassStepWidensToWholeBins)
{
    using namespace spectra_test;
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra =
        WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 256, 3,
                         [](int i, int n)
                         {
                             std::vector<std::int32_t> s(static_cast<std::size_t>(n));
                             // Levels run from 1 to 50, for example 9 * 7 % 50 + 1 = 14 for bin 9
                             // of scan 0. Sums over three scans stay at or below 150, well under
                             // the 65535 limit.
                             for (int b = 0; b < n; ++b)
                                 s[std::size_t(b)] = (b * 7 + i * 3) % 50 + 1;
                             return s;
                         });
    Ptr<Gel> run = OpenRun(path);
    ASSERT_TRUE(run->HasSpectraFile());
    TagParts parts;
    // The literal is split because a hex escape takes in the hex digits that follow: "\x08"
    // written directly before 8 would be read as one escape, \x088.
    const std::string axes = std::string("\x08") + "8 1\x07\x08" + "6 1 3 1 2 3\x07";
    // A writable copy with its terminator, hence size + 1. The test does not touch or free it
    // after Set.
    char* text = new char[axes.size() + 1];
    std::copy(axes.c_str(), axes.c_str() + axes.size() + 1, text);
    parts.Set(GelMS::kAxesSlot, text);
    ASSERT_TRUE(run->ReadAxesText(parts));
    const int width = run->GetImageRect().right + 1;
    const double step = 2.0;
    auto value = [&](int x, int y) { return spectra[std::size_t(y)][std::size_t(x)]; };

    // Without a step, nothing is widened.
    std::vector<int> plain;
    ASSERT_TRUE(ProfileExtraction::ExtractLevels(
        *run, QRect(9, 0, 9, 2), ProfileExtraction::kChromatogram, -1, 0, 2, 3, plain));
    EXPECT_EQ(plain, (std::vector<int>{value(9, 0), value(9, 1), value(9, 2)}));

    // SetDisplayMassStep keeps the step outside the run, for later reads. The results are
    // therefore held in read and readSpectrum and asserted after the reset to nullptr: a fatal
    // assertion in between would leave the pointer aimed at a destroyed local.
    const FixedMassStep massStep(step);
    GelMS::SetDisplayMassStep(&massStep);
    std::vector<int> widened;
    const bool read = ProfileExtraction::ExtractLevels(
        *run, QRect(9, 0, 9, 2), ProfileExtraction::kChromatogram, -1, 0, 2, 3, widened);
    std::vector<int> binned;
    const bool readSpectrum = ProfileExtraction::ExtractLevels(*run, QRect(0, 0, width - 1, 2),
                                                               ProfileExtraction::kMassSpectrum, 3,
                                                               0, width - 1, width, binned);
    GelMS::SetDisplayMassStep(nullptr);
    ASSERT_TRUE(read);
    ASSERT_TRUE(readSpectrum);

    // The expected values come from trying every column, so they rely on GetMassStepColumn alone
    // and assume nothing about where a bin begins or ends.
    const int bin = run->GetMassStepColumn(9, step);
    std::vector<int> expected(3, 0);
    int columns = 0;
    for (int x = 0; x < width; ++x)
        if (run->GetMassStepColumn(x, step) == bin)
        {
            ++columns;
            for (int y = 0; y < 3; ++y)
                expected[std::size_t(y)] = std::max(expected[std::size_t(y)], value(x, y));
        }
    // With one column in the bin, widened and plain reads would agree and the next check would
    // show nothing.
    EXPECT_GT(columns, 1);
    EXPECT_EQ(widened, expected);

    ASSERT_EQ(binned.size(), std::size_t(width));
    for (int x = 0; x < width; ++x)
    {
        // Scans are summed per column before the maximum is taken. Columns with 1, 5, 1 and 4, 3,
        // 1 give sums 7 and 8, so 8; maxima per scan added up would give 10. The spectrum keeps
        // one point per column, and columns of one bin repeat its value.
        int top = 0;
        for (int c = 0; c < width; ++c)
            if (run->GetMassStepColumn(c, step) == run->GetMassStepColumn(x, step))
                top = std::max(top, value(c, 0) + value(c, 1) + value(c, 2));
        EXPECT_EQ(binned[std::size_t(x)], top) << "column " << x;
    }
}
