#include "display/GelPane.h"

#include "msrun/DecodedRowCache.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"

#include "GelPaneWorld.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "ShellRun.h"
#include "SyntheticMSRun.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Panes of an imported public run and of the benchmarks' synthetic run, exported as PNG once
// read through the row index and once without it: ImageMagick finds no differing pixel.
namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// Turns the row index on or off for its life; on again after.
class RowIndexSwitch
{
public:
    explicit RowIndexSwitch(bool enabled) { MSImageFile::SetRowIndexEnabled(enabled); }
    RowIndexSwitch(const RowIndexSwitch&) = delete;
    RowIndexSwitch& operator=(const RowIndexSwitch&) = delete;
    ~RowIndexSwitch() { MSImageFile::SetRowIndexEnabled(true); }
};

/// One view of a run: the pane's size, zoom and offset.
struct View
{
    const char* name;
    QPoint size;
    ZoomScale zoom;
    QPoint offset;
};

/// The run at ims opened anew with the index on (built whole before the read) or off, the
/// decoded-row cache emptied, its pane shown at view and written as PNG at png.
void ExportView(const std::string& ims, bool index, const View& view, int maxGray,
                const std::string& png)
{
    const RowIndexSwitch indexing(index);
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    ProgramPalettes palettes;
    IdlePump pump;
    Ptr<Gel> gel = OpenRun(ims);
    ASSERT_NE(gel->GetDataAccess(), nullptr);
    MSDataAccess& access = *gel->GetDataAccess();
    if (index)
    {
        access.BuildRowIndex();
        ASSERT_TRUE(access.IsRowIndexComplete());
        EXPECT_GT(access.GetRowIndexBytes(), 0u);
    }
    else
    {
        EXPECT_FALSE(access.IsRowIndexComplete());
    }
    SetContrast(*gel, 0, maxGray, 2.0f, 0);
    ClipView clip(view.size);
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, pump, view.zoom, view.offset);
    ASSERT_GE(pane->GetSize().x, view.size.x);
    ASSERT_GE(pane->GetSize().y, view.size.y);
    ASSERT_TRUE(WritePNG(ViewOf(DrawPane(*pane)), png.c_str()));
}

/// Exports every view of ims with and without the index under OutputFolder(), named by stem;
/// each pair counts 0 differing pixels, and each picture shows more than a few colours.
void ExpectSamePixels(const std::string& ims, const std::string& stem,
                      const std::vector<View>& views, int maxGray)
{
    for (const View& view : views)
    {
        SCOPED_TRACE(view.name);
        const std::string base = (OutputFolder() / (stem + "-" + view.name)).string();
        const std::string without = base + "-no-index.png";
        const std::string with = base + "-index.png";
        std::filesystem::remove(without);
        std::filesystem::remove(with);
        ExportView(ims, false, view, maxGray, without);
        ExportView(ims, true, view, maxGray, with);
        ASSERT_TRUE(std::filesystem::exists(without));
        ASSERT_TRUE(std::filesystem::exists(with));

        std::string count;
        EXPECT_EQ(RunShell("/usr/bin/compare -metric AE '" + without + "' '" + with + "' null:",
                           count),
                  0)
            << count;
        EXPECT_EQ(std::atol(count.c_str()), 0) << count;
        EXPECT_EQ(count.find_first_not_of("0 ()\n"), std::string::npos) << count;

        // Not blank: the run's values show in many colours.
        std::string colours;
        ASSERT_EQ(RunShell("/usr/bin/identify -format %k '" + with + "'", colours), 0) << colours;
        EXPECT_GT(std::atoi(colours.c_str()), 8) << colours;
    }
}
} // namespace

// The public sample is one scan of 180 042 m/z bins: its one row, with every horizontal level,
// is a top row of the pyramid, read from the decoded top rows, which the index leaves alone.
TEST(RowIndexExport, AnImportedPublicRunShowsTheSamePixelsWithAndWithoutTheIndex)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder folder;
    const std::string ims = folder / "A1-0_A1.ims";
    std::string output;
    ASSERT_EQ(RunShell("'" SPX_IMPORT_TOOL "' '" + kSample + "' '" + ims + "'", output), 0)
        << output;
    const int width = 180042;
    const float fitted = 1920.0f / float(width);
    ExpectSamePixels(ims, "row-index-A1-0_A1",
                     {{"fitted", QPoint(1920, 64), ZoomScale{fitted, 64.0f}, QPoint(0, 0)},
                      {"start", QPoint(1920, 64), ZoomScale{1.0f, 64.0f}, QPoint(0, 0)},
                      {"middle", QPoint(1920, 64), ZoomScale{1.0f, 64.0f}, QPoint(-77777, 0)},
                      {"end", QPoint(1920, 64), ZoomScale{1.0f, 64.0f},
                       QPoint(-(width - 1920), 0)},
                      {"double", QPoint(1000, 64), ZoomScale{2.0f, 64.0f}, QPoint(-200001, 0)}},
                     200);
}

// The benchmarks' 20 000 x 4 000 run at 1:1, inside and at its last row and column.
TEST(RowIndexExport, ASyntheticRunAtOneToOneShowsTheSamePixelsWithAndWithoutTheIndex)
{
    TempFolder folder;
    const std::string ims = folder / "synthetic.ims";
    WriteSyntheticMSRun(ims, 20000, 4000);
    ExpectSamePixels(ims, "row-index-synthetic",
                     {{"inside", QPoint(1920, 1080), ZoomScale{1.0f, 1.0f}, QPoint(-9311, -1517)},
                      {"corner", QPoint(1920, 1080), ZoomScale{1.0f, 1.0f},
                       QPoint(-(20000 - 1920), -(4000 - 1080))}},
                     4000);
}
