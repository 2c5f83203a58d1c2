#include "import/ImageTools.h"

#include "base/QRect.h"
#include "ui/ShowProgress.h"

#include "ImageToolRuns.h"
#include "MessageRecorder.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace
{

/// 300 x 60 values of a noisy baseline with peaks, every seventh scan dipping; no result of the
/// three tools leaves 0 .. 65535.
RunValues KnownRun()
{
    RunValues run{300, 60, {}};
    std::mt19937 random(77);
    std::uniform_int_distribution<int> noise(0, 120);
    std::uniform_int_distribution<int> peak(500, 3000);
    for (int y = 0; y < run.height; ++y)
        for (int x = 0; x < run.width; ++x)
        {
            int value = 40 + noise(random) + (x % 37 == 5 ? peak(random) : 0);
            if (y % 7 == 3)
                value = value * 2 / 5;
            run.values.push_back(value);
        }
    return run;
}

NDynamicArray<Gel*> ListOf(std::initializer_list<Gel*> gels)
{
    NDynamicArray<Gel*> list;
    for (Gel* gel : gels)
        (void)list.Add(gel);
    return list;
}

std::vector<std::int32_t> Column(const NImage<std::int32_t>& image)
{
    std::vector<std::int32_t> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        out.push_back(image[y][0]);
    return out;
}

} // namespace

// The three tools on a run written from a known array, read back through the data access, equal
// what numpy and scipy compute from the same array (minimum then maximum filter over 21 samples,
// edges "nearest", which is the window cut to the row).
TEST(ImageTools, ResultsAgreeWithNumpy)
{
    TempFolder folder;
    const RunValues known = KnownRun();
    Ptr<Gel> run = MakeToolRun(folder / "known.ims", known);
    {
        std::ofstream table(folder / "known.tsv");
        for (int y = 0; y < known.height; ++y)
            for (int x = 0; x < known.width; ++x)
                table << known.At(x, y) << (x + 1 < known.width ? '\t' : '\n');
    }
    std::ofstream(folder / "tools.py")
        << "import sys\n"
           "import numpy as np\n"
           "from scipy.ndimage import minimum_filter1d, maximum_filter1d\n"
           "a = np.loadtxt(sys.argv[1], dtype=np.int64, delimiter='\\t')\n"
           "tic = a.sum(axis=1)\n"
           "norm = a.copy()\n"
           "for j in range(1, len(tic) - 1):\n"
           "    if 0 < tic[j] < tic[j - 1] and tic[j] < tic[j + 1]:\n"
           "        f = (float(tic[j - 1]) + float(tic[j + 1])) * 0.5 / float(tic[j])\n"
           "        norm[j] = np.trunc(a[j].astype(np.float64) * f).astype(np.int64)\n"
           "bg = maximum_filter1d(minimum_filter1d(a, 21, axis=1, mode='nearest'), 21, axis=1,\n"
           "                      mode='nearest')\n"
           "for m in (tic.reshape(-1, 1), norm, bg, a - bg):\n"
           "    print(' '.join(str(v) for v in m.ravel()))\n";
    std::string output;
    ASSERT_EQ(
        RunShell("/usr/bin/python3 " + folder / "tools.py" + " " + folder / "known.tsv", output), 0)
        << output;
    std::istringstream lines(output);
    std::vector<std::vector<std::int32_t>> expected(4);
    for (auto& values : expected)
    {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream numbers(line);
        for (std::int64_t v = 0; numbers >> v;)
            values.push_back(std::int32_t(v));
    }

    const NDynamicArray<Gel*> gels = ListOf({run.Get()});
    ASSERT_TRUE(ComputeTIC(gels));
    const std::vector<NFilePath> normalised{ToolPath(folder / "out/normalised.ims")};
    ASSERT_TRUE(NormaliseImagesUsingTIC(gels, &normalised));
    const std::vector<NFilePath> clean{ToolPath(folder / "out/clean.ims")};
    ASSERT_TRUE(RemoveBackground(gels, &clean, 0, 10, true));

    const RunValues tic = ReadToolRun(folder / "known_TIC.ims");
    EXPECT_EQ(tic.width, 1);
    EXPECT_EQ(tic.values, expected[0]);
    EXPECT_EQ(ReadToolRun(folder / "out/normalised.ims").values, expected[1]);
    EXPECT_NE(expected[1], known.values); // the dips were repaired
    EXPECT_EQ(ReadToolRun(folder / "known_Background.ims").values, expected[2]);
    EXPECT_EQ(ReadToolRun(folder / "out/clean.ims").values, expected[3]);
    EXPECT_FALSE(std::filesystem::exists(folder / "known_noBackground.ims"));
}

// The dip test is strict on both sides and uses the sums as computed; the first and last rows
// and a row without ions are never scaled.
TEST(ImageTools, NormalisationScalesOnlyStrictDips)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> tic;
        std::vector<double> factors; // per row
    };
    const Case cases[] = {
        {"one row", {5}, {1}},
        {"two rows", {9, 3}, {1, 1}},
        {"dip", {10, 4, 6}, {1, 2, 1}},
        {"equal to a neighbour", {10, 4, 4, 10}, {1, 1, 1, 1}},
        {"no ions between ions", {10, 0, 6}, {1, 1, 1}},
        {"unnormalised neighbours", {8, 2, 5, 9}, {1, 3.25, 1, 1}},
        {"first and last low", {1, 9, 1}, {1, 1, 1}},
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int height = int(c.tic.size());
        RunValues values{3, height, {}};
        for (int y = 0; y < height; ++y)
            values.values.insert(values.values.end(), {100, 7, 33});
        Ptr<Gel> run = MakeToolRun(folder / (std::string(c.name) + ".ims"), values);
        NImage<std::int32_t> tic;
        ASSERT_TRUE(tic.Allocate(QPoint(1, height), 0, false));
        for (int y = 0; y < height; ++y)
            tic[y][0] = c.tic[std::size_t(y)];
        NImage<std::int32_t> out;
        int counter = 0;
        ASSERT_TRUE(NormaliseRowsByTIC(*run, run->GetImageRect(), tic, out, nullptr, counter));
        EXPECT_EQ(counter, height);
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(out[y][0], std::int32_t(100 * c.factors[std::size_t(y)])) << "row " << y;
    }
}

// Sums pass 32 bits only by saturating, and so do scaled values (never wrapping to negative).
TEST(ImageTools, SumsAndFactorsSaturate)
{
    TempFolder folder;
    RunValues wide{40000, 2, std::vector<std::int32_t>(80000, 65535)};
    std::fill(wide.values.begin() + 40000, wide.values.end(), 0);
    Ptr<Gel> run = MakeToolRun(folder / "wide.ims", wide);
    NImage<std::int32_t> tic;
    int counter = 0;
    ASSERT_TRUE(ComputeTICColumn(*run, run->GetImageRect(), tic, nullptr, counter));
    EXPECT_EQ(Column(tic), (std::vector<std::int32_t>{INT32_MAX, 0}));

    RunValues three{1, 3, {65535, 65535, 65535}};
    Ptr<Gel> small = MakeToolRun(folder / "three.ims", three);
    NImage<std::int32_t> dips;
    ASSERT_TRUE(dips.Allocate(QPoint(1, 3), 0, false));
    dips[0][0] = 2000000000;
    dips[1][0] = 1;
    dips[2][0] = 2000000000;
    NImage<std::int32_t> out;
    ASSERT_TRUE(NormaliseRowsByTIC(*small, small->GetImageRect(), dips, out, nullptr, counter));
    EXPECT_EQ(Column(out), (std::vector<std::int32_t>{65535, INT32_MAX, 65535}));

    EXPECT_EQ(SaturateToInt32(std::int64_t(2000000000) + 2000000000), INT32_MAX);
    EXPECT_EQ(SaturateToInt32(-std::int64_t(3000000000)), INT32_MIN);
}

// Closing then opening with windows cut to the row, whatever its length.
TEST(ImageTools, RowBackgroundUsesWindowsCutToTheRow)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> row;
        int a, b;
        std::vector<std::int32_t> background;
    };
    const Case cases[] = {
        {"flat", {7, 7, 7, 7}, 0, 10, {7, 7, 7, 7}},
        {"shorter than the window", {5, 1, 9, 3, 8}, 0, 10, {1, 1, 1, 1, 1}},
        {"narrow peak", {2, 2, 9, 2, 2, 2, 2}, 0, 1, {2, 2, 2, 2, 2, 2, 2}},
        {"wide plateau", {1, 6, 6, 6, 1, 1}, 0, 1, {1, 6, 6, 6, 1, 1}},
        {"closing fills a gap", {5, 5, 0, 5, 5}, 1, 0, {5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NVector<std::int32_t> row;
        ASSERT_TRUE(row.CopyFrom(c.row.data(), int(c.row.size())));
        NVector<std::int32_t> background;
        EstimateRowBackground(row, c.a, c.b, background);
        EXPECT_EQ(std::vector<std::int32_t>(background.GetElements(),
                                            background.GetElements() + background.GetCount()),
                  c.background);
    }
}

// The TIC run: one pixel wide, its m/z axis emptied to "XPixels", the retention times kept;
// shown through the host with the progress of the command.
TEST(ImageTools, TicRunIsOneColumnOfTheSourceRows)
{
    TempFolder folder;
    RecordingToolsHost host;
    RunValues values{4, 3, {1, 2, 3, 4, 0, 0, 0, 0, 9, 9, 9, 9}};
    Ptr<Gel> run = MakeToolRun(folder / "run.ims", values);
    ASSERT_TRUE(ComputeTIC(ListOf({run.Get()})));
    ASSERT_EQ(host.shown, (std::vector<std::string>{folder / "run_TIC.ims"}));
    EXPECT_EQ(ReadToolRun(folder / "run_TIC.ims").values, (std::vector<std::int32_t>{10, 0, 36}));

    GelID id;
    ASSERT_TRUE(id.Register(ToolPath(folder / "run_TIC.ims")));
    Ptr<Gel> tic;
    ASSERT_TRUE(OpenGel(id, tic));
    ASSERT_NE(tic->GetAxes(), nullptr);
    EXPECT_EQ(tic->GetAxes()->GetXAxis()->GetSize(), 0);
    EXPECT_EQ(tic->GetAxes()->GetXAxis()->GetUnit(), int(kAxisXPixels));
    ASSERT_EQ(tic->GetAxes()->GetYAxis()->GetSize(), 3);
    EXPECT_EQ(tic->GetAxes()->GetYAxis()->GetValue(2), 11.0);
    EXPECT_EQ(tic->GetAxes()->GetYAxis()->GetUnit(), int(kAxisMinutes));
}

// A result aimed at the file of an MS-Run open in the program is refused in one message naming
// the file, which stays as it was; the tool goes on.
TEST(ImageTools, ResultOverAnOpenMSRunIsRefused)
{
    TempFolder folder;
    RecordingToolsHost host;
    MessageRecorder messages;
    RunValues values{2, 2, {1, 2, 3, 4}};
    Ptr<Gel> run = MakeToolRun(folder / "run.ims", values);
    Ptr<Gel> shown = MakeToolRun(folder / "run_TIC.ims", RunValues{1, 1, {42}});
    const std::string before = TempFolder::ReadBytes(folder / "run_TIC.ims");
    EXPECT_TRUE(ComputeTIC(ListOf({run.Get()})));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].text.find(folder / "run_TIC.ims"), std::string::npos);
    EXPECT_EQ(messages.Messages()[0].title, "Compute TIC");
    EXPECT_EQ(TempFolder::ReadBytes(folder / "run_TIC.ims"), before);
    EXPECT_TRUE(host.shown.empty());

    // Once that MS-Run is closed, the file is replaced.
    shown.Release();
    EXPECT_TRUE(ComputeTIC(ListOf({run.Get()})));
    EXPECT_EQ(ReadToolRun(folder / "run_TIC.ims").values, (std::vector<std::int32_t>{3, 7}));
}
