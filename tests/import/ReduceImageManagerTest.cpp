/*
 * Turns temporary parse files into MS images and reads them back. Build writes the file, runs
 * BuildImages and keeps its outcome, and ReadImage returns the stored rows. BuildImages bins each
 * scan into a row, scales the values if they do not fit, places the precursors and writes the
 * image. The MS run belonging to the image is either made at once or left for a later MakeMSRuns
 * call on the same builder, which must stay alive until then. The tests also check that failures
 * leave no partial file and keep an existing run.
 */
#include "FileSizeLimit.h"
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/ImportProgress.h"
#include "import/ParsedFileInformation.h"
#include "import/ReduceImageManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"
#include "numeric/MappingImageToPixmap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

using namespace fixtures;

namespace
{
using Rows = std::vector<std::vector<std::int32_t>>;

/// One BuildImages over a temporary parse file written from images, destination run.ims.
struct Build
{
    // All work is done in the constructor, so a test only looks at done, error and the folder. The
    // 8 and 7 passed on are the units of the x and y axes, as the axes test shows.
    Build(const std::vector<TmpImage>& images, double massStep,
          const std::vector<DataParser::Precursor>& precursors = {},
          ImportProgress* progress = nullptr)
        : builder(progress)
    {
        TempFolder::WriteBytes(folder / "parse.tmp", TmpFileBytes(images));
        record.m_destinationFolder = PathOf(folder.Path());
        record.m_destinationName = "run.ims";
        done = builder.BuildImages(record, PathOf(folder / "parse.tmp"), massStep, 8, 7,
                                   precursors);
        error = record.m_messages.GetImportError().GetText();
    }

    /// The names of the files in the folder but the temporary one.
    [[nodiscard]] std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().filename() != "parse.tmp")
                names.push_back(entry.path().filename().string());
        // Directory order is not specified, so the names are sorted before they are compared with
        // a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first and so destroyed last: the builder can still remove files of its own from the
    // folder when it goes.
    TempFolder folder;
    ParsedFileInformation record;
    ReduceImageManager builder;
    bool done = false;
    std::string error;
};

/// Every row of the MS image file at path, read back through the data access.
Rows ReadImage(const std::string& path, double* origin = nullptr, double* step = nullptr)
{
    MSDataAccess access;
    if (!access.Open(PathOf(path)))
    {
        // The failure is recorded and empty rows are returned, so the comparison in the caller
        // fails as well and the test goes on.
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    if (origin != nullptr)
        *origin = access.GetXOrigin();
    if (step != nullptr)
        *step = access.GetXStep();
    const int width = access.GetWidth();
    const int height = access.GetHeight();
    NImage<std::int32_t> image;
    // The region is given by its first and last pixel, both included, hence the minus one. The
    // target size equals the region's, so values come back one to one and not resampled.
    if (!access.ReadRegion(0, 0, width - 1, height - 1, QPoint(width, height), image, nullptr))
    {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    Rows rows;
    for (int y = 0; y < image.GetHeight(); ++y)
        rows.emplace_back(image[y], image[y] + image.GetWidth());
    return rows;
}

// The scans are put in place before WithBounds gets the image, which may also be empty, as the
// case of an image without scans needs.
TmpImage Image(std::vector<TmpScan> scans, int number = 0)
{
    TmpImage image;
    image.number = number;
    image.scans = std::move(scans);
    return WithBounds(image);
}

// The defaults suit a first scan. Tests with a second one pass another number and a later time.
TmpScan OneScan(Points points, int number = 1, double time = 1)
{
    return TmpScan{number, time, std::move(points)};
}
} // namespace

TEST(ReduceImageManager, BinsScalesAndNamesTheImages)
{
    struct Case
    {
        const char* name;
        std::vector<TmpImage> images;
        double step;
        // The map is ordered by name. With numbers padded to two digits that is also the order in
        // which the images are built, so the loop below can walk both together.
        std::map<std::string, Rows> files; // name, rows
        // Two limits are tested. From m/z 1 to 1000000 at step 0.001 takes 999999 / 0.001 + 1 =
        // 999999001 bins, far above 16777216. In the other case 8388609 bins are allowed, but
        // 8388609 x 1025 scans is 8598324225 pixels, above 8589934592.
        std::string error;
        // The origin is the lowest m/z moved down to a multiple of the step: 10.25 at step 1 gives
        // 10, and 100.25 at step 0.25 stays.
        double origin = 0;   // of the first file
        // A calibrated image holds scaled values, and value x factor + offset gives the intensity
        // back. For a span of 200000 the factor is 200000 / 65535, about 3.05, so 100000 is stored
        // as 32767.5 cut to 32767. For bins of 100000 and 100001 the offset is 100000, and they
        // are stored as 0 and 65535.
        bool calibrated = false;
        float factor = 1.0f;
        float offset = 0.0f;
    };
    // A point is shared between its two neighbouring bins by distance. In the first case 100.125
    // lies halfway between 100 and 100.25, so its 100 becomes 50 + 50 and the bins hold 10 + 50 =
    // 60, 50 + 20 = 70 and 40. In the third, 10.25 gives three quarters to bin 10 and one quarter
    // to bin 11, that is 75 and 25, while 3 at 10.5 gives 1.5 each, stored as 1.
    const Case cases[] = {
        {"a point between two bins is split linearly",
         {Image({OneScan({{100.0, 10}, {100.125, 100}, {100.25, 20}, {100.5, 40}})})},
         0.25,
         {{"run.ims", {{60, 70, 40}}}},
         "",
         100.0},
        {"a point on a bin goes whole into it",
         {Image({OneScan({{100.25, 8}, {100.5, 4}})})},
         0.25,
         {{"run.ims", {{8, 4}}}},
         "",
         100.25},
        {"a quarter and a cut toward zero",
         {Image({OneScan({{10.25, 100}, {12, 0}}), OneScan({{10.5, 3}}, 2, 2)})},
         1,
         {{"run.ims", {{75, 25, 0}, {1, 1, 0}}}},
         "",
         10},
        {"intensities up to 1000 are written unscaled",
         {Image({OneScan({{10, 1000}, {11, 0}}), OneScan({{11, 999}}, 2, 2)})},
         1,
         {{"run.ims", {{1000, 0}, {0, 999}}}},
         "",
         10},
        {"intensities spanning 200000 are scaled into 16 bits",
         {Image({OneScan({{10, 0}, {11, 200000}}), OneScan({{10, 100000}}, 2, 2)})},
         1,
         {{"run.ims", {{0, 65535}, {32767, 0}}}},
         "",
         10,
         true,
         float(200000.0 / 65535),
         0.0f},
        {"equal bins keep their value",
         {Image({OneScan({{10, 5}, {11, 5}})})},
         1,
         {{"run.ims", {{5, 5}}}},
         "",
         10},
        {"bins above 16 bits in a narrow range are mapped onto 0 to 65535",
         {Image({OneScan({{10, 100000}}), OneScan({{10, 100001}}, 2, 2)})},
         1,
         {{"run.ims", {{0}, {65535}}}},
         "",
         10,
         true,
         float(1.0 / 65535),
         100000.0f},
        {"a zero mass step",
         {Image({OneScan({{10, 5}})})},
         0,
         {},
         "MS mass step is not greater than 0"},
        {"a negative mass step",
         {Image({OneScan({{10, 5}})})},
         -0.05,
         {},
         "MS mass step is not greater than 0"},
        {"several images are numbered from 01",
         {Image({OneScan({{10, 1}})}, 0), Image({OneScan({{10, 2}})}, 1),
          Image({OneScan({{10, 3}})}, 2)},
         1,
         {{"run-01.ims", {{1}}}, {"run-02.ims", {{2}}}, {"run-03.ims", {{3}}}},
         "",
         10},
        {"an image without scans stops the building, earlier images stay",
         {Image({OneScan({{10, 1}})}, 0), Image({}, 1), Image({OneScan({{10, 3}})}, 2)},
         1,
         {{"run-01.ims", {{1}}}},
         "This file contains no MS scans.",
         10},
        {"an m/z range too wide for the step",
         {Image({OneScan({{1, 5}, {1e6, 5}})})},
         0.001,
         {},
         "MS image too wide: m/z 1.0000 to 1000000.0000 at mass step 0.001 needs 999999001 "
         "bins (at most 16777216); choose a larger mass step"},
        {"too many pixels",
         {Image(std::vector<TmpScan>(1025, OneScan({{0, 1}, {8388608, 1}})))},
         1,
         {},
         "MS image too large: 8388609 bins by 1025 scans (at most 8589934592 pixels); choose "
         "a larger mass step"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Build build(c.images, c.step);
        EXPECT_EQ(build.error, c.error);
        EXPECT_EQ(build.done, c.error.empty());
        std::vector<std::string> names;
        for (const auto& [name, rows] : c.files)
            names.push_back(name);
        // Compares the whole folder, so a leftover partial file would also fail the case. A single
        // image takes the plain name, several get numbers.
        EXPECT_EQ(build.Files(), names);
        // Must hold before the loop indexes the images. After a failure the list still has the
        // images finished earlier, such as run-01.ims.
        ASSERT_EQ(build.builder.GetImages().size(), c.files.size());
        std::size_t i = 0;
        for (const auto& [name, rows] : c.files)
        {
            SCOPED_TRACE(name);
            double origin = 0;
            double step = 0;
            EXPECT_EQ(ReadImage(build.folder / name, &origin, &step), rows);
            const ReduceImageManager::BuiltImage& image = build.builder.GetImages()[i++];
            EXPECT_EQ(std::string(image.path.GetText()), build.folder / name);
            EXPECT_EQ(origin, c.origin);
            EXPECT_EQ(step, c.step);
            EXPECT_EQ(image.calibrated, c.calibrated);
            EXPECT_FLOAT_EQ(image.factor, c.factor);
            EXPECT_FLOAT_EQ(image.offset, c.offset);
        }
    }
}

TEST(ReduceImageManager, GivesTheAxesOfTheImage)
{
    // The m/z range from 100 to 100.5 at step 0.25 makes three columns, and the scans at 12.5 and
    // 14 make two rows.
    const Build build({Image({OneScan({{100.0, 10}, {100.5, 40}}, 7, 12.5),
                              OneScan({{100.25, 10}}, 9, 14.0)})},
                      0.25);
    ASSERT_TRUE(build.done) << build.error;
    const MSImageAxes& axes = *build.builder.GetImages().at(0).axes;
    EXPECT_EQ(axes.GetXUnit(), 8);
    EXPECT_EQ(axes.GetYUnit(), 7);
    ASSERT_EQ(axes.GetXAxis()->GetSize(), 3);
    EXPECT_EQ(axes.GetXAxis()->GetValue(2), 100.5);
    ASSERT_EQ(axes.GetYAxis()->GetSize(), 2);
    EXPECT_EQ(axes.GetYAxis()->GetValue(0), 12.5);
    EXPECT_EQ(axes.GetYAxis()->GetValue(1), 14.0);
    NString label;
    axes.GetRowLabel(1, label);
    // A row is labelled with its scan number, 9, and not with its index.
    EXPECT_STREQ(label.GetText(), "9");
    EXPECT_EQ(build.builder.GetImages()[0].contrastMaximum, 0); // 40 x 0.01 cut
}

TEST(ReduceImageManager, PlacesThePrecursorsInsideTheImage)
{
    const std::vector<DataParser::Precursor> precursors = {
        {1, 2, 12.5, 100.25, NString("2(ms 1)")}, // inside
        {1, 3, 12.5, 250.0, NString("3(ms 1)")},  // beyond the m/z range
        {4, 5, 14.0, 100.5, NString("5(ms 4)")},  // inside
        {4, 6, 99.0, 100.5, NString("6(ms 4)")},  // after the last scan
    };
    const Build build({Image({OneScan({{100.0, 10}, {100.5, 40}}, 1, 12.5),
                              OneScan({{100.25, 10}}, 4, 14.0)})},
                      0.25, precursors);
    ASSERT_TRUE(build.done) << build.error;
    const std::vector<PrecursorPosition>& positions =
        build.builder.GetImages().at(0).precursors;
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].index, 0);
    EXPECT_STREQ(positions[0].label.GetText(), "2(ms 1)");
    // The column is the distance from the origin in steps: (100.25 - 100) / 0.25 = 1. The row is
    // that of the scan at 12.5.
    EXPECT_EQ(positions[0].x, 1);
    EXPECT_EQ(positions[0].y, 0);
    EXPECT_EQ(positions[1].index, 2); // numbered by the list, the gap kept
    // Likewise (100.5 - 100) / 0.25 = 2, in the row of the scan at 14.
    EXPECT_EQ(positions[1].x, 2);
    EXPECT_EQ(positions[1].y, 1);
}

TEST(ReduceImageManager, PlacesGrayLevelsAtThePixelShares)
{
    // Leaves value 3 empty, so a level that needs more than the pixels up to 2 has to jump to 4.
    std::vector<std::int32_t> histogram(ReduceImageManager::kHistogramSize, 0);
    histogram[0] = 1000; // empty bins are not counted
    histogram[1] = 10;
    histogram[2] = 10;
    histogram[4] = 20;
    const auto levels = ReduceImageManager::ComputeGrayLevels(histogram, 0, 4);
    ASSERT_EQ(levels.size(), 21u);
    for (const auto& [percent, value] : levels)
    {
        SCOPED_TRACE(percent);
        // Of the 10 + 10 + 20 = 40 counted pixels, value 1 covers the first 25 percent and value 2
        // reaches 50. Any larger share needs value 4, and a share of 0 gives the start of the
        // range.
        const int expected = percent == 0 ? 0 : percent <= 25 ? 1 : percent <= 50 ? 2 : 4;
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(levels.back().first, 100);
}

TEST(ReduceImageManager, RefusesADamagedTmpFileAndLeavesNoImage)
{
    // One image with one scan, to be cut at chosen places. The cuts below follow the layout: 268
    // bytes of file header, 48 of image header, then the scan header and its points.
    const std::string whole = TmpFileBytes({Image({OneScan({{10, 1}, {11, 2}})})});
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string error;
    };
    // The message depends on how far reading got. A cut 12 bytes into the image header, at 280,
    // reads like an image without scans, while a cut in the scan header or in the points has its
    // own message.
    const Case cases[] = {
        {"empty", "", "No data in tmp files"},
        {"cut in the file header", whole.substr(0, 100), "No data in tmp files"},
        {"no image", TmpFileBytes({}), "No image in tmp files"},
        {"cut in the image header", whole.substr(0, 280), "This file contains no MS scans."},
        {"cut in the scan header", whole.substr(0, 268 + 48 + 10),
         "Error while reading MS header in tmp file"},
        {"cut in the last point", whole.substr(0, whole.size() - 4),
         "Error while reading data in tmp file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder::WriteBytes(folder / "parse.tmp", c.bytes);
        ParsedFileInformation record;
        record.m_destinationFolder = PathOf(folder.Path());
        record.m_destinationName = "run.ims";
        ReduceImageManager builder(nullptr);
        EXPECT_FALSE(builder.BuildImages(record, PathOf(folder / "parse.tmp"), 1, 8, 7, {}));
        EXPECT_EQ(std::string(record.m_messages.GetImportError().GetText()), c.error);
        EXPECT_FALSE(std::filesystem::exists(folder / "run.ims"));
        // The image is written under the .part name until it is complete, so neither name may be
        // left behind.
        EXPECT_FALSE(std::filesystem::exists(folder / "run.ims.part"));
    }
}

TEST(ReduceImageManager, StopsWhenTheUserAsks)
{
    // Records every build report and accepts those below one half, including the -1 that marks a
    // failed image.
    struct StopAt : ImportProgress
    {
        bool ReportProgress(double) override { return true; }
        bool ReportBuildProgress(double fraction) override
        {
            fractions.push_back(fraction);
            return fraction < 0 || fraction < 0.5;
        }
        std::vector<double> fractions;
    } progress;
    // With two scans the first pass covers half of the progress, a quarter for each scan, so the
    // refusal comes at its second scan.
    const Build build({Image({OneScan({{10, 1}}), OneScan({{10, 2}}, 2, 2)})}, 1, {}, &progress);
    EXPECT_FALSE(build.done);
    EXPECT_EQ(build.error, "Interrupt by user");
    EXPECT_EQ(build.Files(), std::vector<std::string>{});
    // The start, the first pass at a quarter and at a half (refused), then the failed image.
    EXPECT_EQ(progress.fractions, (std::vector<double>{0, 0.25, 0.5, -1}));
}

TEST(ReduceImageManager, SavesTheMSRunOnTheFile)
{
    // Scaled: intensities span 200000.
    const Build build({Image({OneScan({{10, 0}, {11, 200000}}, 3, 1.5),
                              OneScan({{10, 100000}, {12, 50}}, 4, 2.5)})},
                      1);
    ASSERT_TRUE(build.done) << build.error;
    const ReduceImageManager::BuiltImage& image = build.builder.GetImages().at(0);
    ASSERT_NE(image.gelId, nullptr);
    ASSERT_NE(build.record.m_gelId, nullptr);
    // The record carries the identifier of the image just built, which is how a caller gets to the
    // new run.
    EXPECT_TRUE(build.record.m_gelId->GetIdentifier() == image.gelId->GetIdentifier());

    Ptr<Gel> gel;
    ASSERT_TRUE(OpenGel(*image.gelId, gel));
    // The rectangle's last two numbers are the last column and row, not a size: the bins 10, 11
    // and 12 and two scans give 2 and 1.
    EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 2, 1));
    EXPECT_FLOAT_EQ(gel->GetIntensityFactor(), float(200000.0 / 65535));
    EXPECT_FLOAT_EQ(gel->GetIntensityOffset(), 0.0f);
    EXPECT_EQ(gel->GetContrastMapping()->minGray, 0);
    // The upper contrast limit is one hundredth of the largest stored value: 65535 x 0.01 =
    // 655.35, cut to 655.
    EXPECT_EQ(gel->GetContrastMapping()->maxGray, 655);
    const MSImageAxes& axes = *gel->GetAxes();
    EXPECT_EQ(axes.GetXAxis()->GetSize(), 3);
    EXPECT_EQ(axes.GetXAxis()->GetValue(0), 10.0);
    ASSERT_EQ(axes.GetYAxis()->GetSize(), 2);
    EXPECT_EQ(axes.GetYAxis()->GetValue(1), 2.5);
    NString label;
    axes.GetRowLabel(0, label);
    EXPECT_STREQ(label.GetText(), "3");
    const std::vector<GrayLevel>& levels = gel->GetGrayLevels().GetLevels();
    ASSERT_EQ(levels.size(), 21u);
    EXPECT_EQ(levels.front().intensity, 0);
    // Gray levels are in stored values, so they end at 65535 and not at the intensity of 200000.
    EXPECT_EQ(levels.back().intensity, 65535);
}

TEST(ReduceImageManager, ReplacesAnExistingRunOnlyWithACompleteOne)
{
    const std::vector<TmpImage> images{
        Image({OneScan({{10, 1}, {12, 5}}), OneScan({{11, 2}, {14, 3}}, 2, 2)})};
    struct Case
    {
        const char* name;
        bool runsNow;    // the MS-Run made by BuildImages, as the console import does
        bool diskFull;   // no room behind the new image
        bool handedOver; // the import window's MakeMSRuns after the worker's BuildImages
        std::string error;
    };
    // The two ways of making a run are each tried with and without room on the disk. In the last
    // case the builder goes away with its image still waiting.
    const Case cases[] = {
        {"made at once", true, false, false, ""},
        {"made at once, its parts not written", true, true, false,
         "Error while saving MS image. run.ims: File too large"},
        {"made when handed over", false, false, true, ""},
        {"made when handed over, its parts not written", false, true, true,
         "Error while saving MS image. run.ims: File too large"},
        {"never handed over", false, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Makes the complete run that is at stake, and leaves parse.tmp in its folder for the
        // second builder.
        const Build old(images, 1);
        ASSERT_TRUE(old.done) << old.error;
        const std::string path = old.folder / "run.ims";
        const std::string previous = TempFolder::ReadBytes(path);
        MSImageFile::Header header;
        // Besides checking the file, this fills in the header, whose endOffset is needed for the
        // size limit.
        ASSERT_TRUE(MSImageFile::IsMSImageFile(PathOf(path), header));
        ParsedFileInformation record;
        record.m_destinationFolder = PathOf(old.folder.Path());
        record.m_destinationName = "run.ims";
        // Held by pointer so that the builder can be destroyed before the folder is examined.
        auto builder = std::make_unique<ReduceImageManager>(nullptr);
        builder->SetMakeMSRuns(c.runsNow);
        std::optional<FileSizeLimit> limit;
        if (c.diskFull)
            limit.emplace(header.endOffset);
        // Same images and step as the old run, so the new image ends at the same offset. Under the
        // limit the image itself still fits, and writing the parts behind it fails.
        bool done = builder->BuildImages(record, PathOf(old.folder / "parse.tmp"), 1, 8, 7, {});
        std::string error = record.m_messages.GetImportError().GetText();
        if (!c.runsNow)
        {
            // The worker's image waits beside the old run.
            EXPECT_TRUE(done);
            EXPECT_TRUE(TempFolder::ReadBytes(path) == previous);
            if (c.handedOver)
            {
                // A separate object, so the error compared below comes from MakeMSRuns and not
                // from the earlier build.
                ImportMessages messages;
                done = builder->MakeMSRuns(record, messages);
                error = messages.GetImportError().GetText();
            }
        }
        // The limit is lifted first, so that it no longer applies when the builder cleans up and
        // the files are read.
        limit.reset();
        // Destroying the builder removes an image that was not handed over; the folder check below
        // relies on it.
        builder.reset();
        EXPECT_EQ(done, c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(old.Files(), std::vector<std::string>{"run.ims"});
        const bool replaced = c.error.empty() && (c.runsNow || c.handedOver);
        if (!replaced)
        {
            EXPECT_TRUE(TempFolder::ReadBytes(path) == previous);
            // The result path is listed as soon as BuildImages succeeds, so it is present even
            // when the run was never handed over, and absent after a failure.
            EXPECT_EQ(record.m_resultPaths.empty(), !c.error.empty());
            continue;
        }
        EXPECT_FALSE(TempFolder::ReadBytes(path) == previous);
        TagParts parts;
        // Reading the parts back shows that the file is a whole run and not only an image.
        EXPECT_TRUE(ReadTagParts(parts, PathOf(path)));
        ASSERT_NE(record.m_gelId, nullptr);
        Ptr<Gel> gel;
        ASSERT_TRUE(OpenGel(*record.m_gelId, gel));
        // The m/z values run from 10 to 14 at step 1, so the last column is 4, and two scans make
        // the last row 1.
        EXPECT_EQ(gel->GetImageRect(), QRect(0, 0, 4, 1));
    }
}
