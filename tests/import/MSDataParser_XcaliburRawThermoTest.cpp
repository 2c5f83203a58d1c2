/*
 * Imports a raw file as type 41 with scans supplied by a fake reader component. Each test writes a
 * small run.raw, describes its controllers and scans in a RawFile, puts the fake in place through
 * an Installed object and calls RunPipeline. The result carries the error text, the images of the
 * temporary file, the precursors and whether a temporary file was left. The Installed object has
 * to exist before the pipeline or the detection runs, because without it the file is not
 * recognised and the import fails.
 */
#include "VendorFakes.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;
using fakes::RawFile;
using fakes::RunPipeline;
using fakes::ThermoController;
using fakes::ThermoScan;

// The Thermo raw-file reader driven through a fake raw-file reader component.
namespace
{
// The 1 in second place marks a scan whose points go into the image; MSMS puts a 2 there.
ThermoScan MS(long number, double minutes, Points points)
{
    return ThermoScan{number, 1, minutes, std::move(points)};
}

// Its single point never reaches the image; what counts is the precursor pair. A precursorScan of
// -1 stands for a scan without precursor information.
ThermoScan MSMS(long number, double minutes, int precursorScan, double precursorMass)
{
    ThermoScan scan{number, 2, minutes, {{200, 1}}};
    scan.precursorScan = precursorScan;
    scan.precursorMass = precursorMass;
    return scan;
}

// The member order matters: input is built from folder, and the constructor body writes the file
// once both exist. The three bytes only give the import a file to find, since the scans come from
// the RawFile handed to the fake.
struct RawFixture
{
    TempFolder folder;
    std::string input = folder / "run.raw";
    RawFixture() { TempFolder::WriteBytes(input, "raw"); }
};
} // namespace

TEST(ThermoReader, WritesTheScansOfEveryMSControllerIntoOneImage)
{
    RawFixture fixture;
    // The controller that begins with 4 sits between two that begin with 0, so the test shows that
    // it is skipped without ending the walk over the controllers.
    const RawFile file{fixture.input,
                       {ThermoController{0, {MS(1233, 10.5, {{400, 10}, {401, -2}}),
                                             MSMS(1234, 10.6, 1233, 445.25),
                                             MSMS(1235, 10.7, -1, 446)}},
                        ThermoController{4, {MS(1, 1, {{1, 1}})}}, // not an MS controller
                        ThermoController{0, {MS(7, 20.5, {{500, 5}})}}}};
    const fakes::Installed installed({}, fakes::Xcalibur(file), {});

    const auto run = RunPipeline(41, fixture.input, fixture.folder / "run.ims");
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_FALSE(run.tmpLeft);
    EXPECT_EQ(run.built, std::vector<std::string>{fixture.folder / "run.ims"});
    ASSERT_TRUE(run.tmp.complete);
    ASSERT_EQ(run.tmp.images.size(), 1u);
    const auto& scans = run.tmp.images[0].scans;
    // Scans 1233 and 7 come from different controllers and share one image in controller order.
    // The second controller restarts the scan numbers, so they need not rise within an image.
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0].number, 1233);
    EXPECT_EQ(scans[0].time, 10.5);
    // The intensity -2 is stored as 0, and its point is kept.
    EXPECT_EQ(scans[0].points, (Points{{400, 10}, {401, 0}}));
    EXPECT_EQ(scans[1].number, 7);
    EXPECT_EQ(scans[1].time, 20.5);
    EXPECT_EQ(scans[1].points, (Points{{500, 5}}));
    // The MS/MS scan without precursor information adds none.
    ASSERT_EQ(run.precursors.size(), 1u);
    // The label is the number of the MS/MS scan followed by that of its parent MS scan.
    EXPECT_STREQ(run.precursors[0].label.GetText(), "1234(ms 1233)");
    EXPECT_EQ(run.precursors[0].scanNumber, 1233);
    EXPECT_EQ(run.precursors[0].msmsScanNumber, 1234);
    EXPECT_EQ(run.precursors[0].precursorMass, 445.25);
    // This is the time of MS/MS scan 1234 itself, not the 10.5 of its parent.
    EXPECT_EQ(run.precursors[0].retentionTime, 10.6);
}

// The mass list is read only as far as the array holds pairs, and a precursor record only when
// it is whole.
TEST(ThermoReader, ReadsOnlyWhatTheArraysHold)
{
    RawFixture fixture;
    ThermoScan longer = MS(1, 1, {{400, 1}, {401, 2}});
    // The reported size claims a million points while the array still holds two pairs. The reader
    // has to take the smaller of the two, or it would run past the end of the array.
    longer.damage = [](VendorArray&, long& size) { size = 1000000; };
    ThermoScan negative = MS(2, 2, {{402, 3}});
    // A negative size counts as no points: the scan stays in the image with an empty list and the
    // import goes on.
    negative.damage = [](VendorArray&, long& size) { size = -5; };
    const RawFile file{fixture.input, {ThermoController{0, {longer, negative}}}};
    const fakes::Installed installed({}, fakes::Xcalibur(file), {});

    const auto run = RunPipeline(41, fixture.input, fixture.folder / "run.ims");
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_EQ(run.tmp.images.size(), 1u);
    ASSERT_EQ(run.tmp.images[0].scans.size(), 2u);
    EXPECT_EQ(run.tmp.images[0].scans[0].points, (Points{{400, 1}, {401, 2}}));
    EXPECT_TRUE(run.tmp.images[0].scans[1].points.empty());
}

TEST(ThermoReader, FailsWithTheCauseAndLeavesNoFile)
{
    RawFixture fixture;
    // Gives scan 3 with its mass list altered by the function passed in, so each case differs from
    // a good scan in one respect only.
    auto damaged = [](std::function<void(VendorArray&, long&)> damage) {
        ThermoScan scan = MS(3, 3, {{402, 3}});
        scan.damage = std::move(damage);
        return scan;
    };
    ThermoScan failing = MS(3, 3, {{402, 3}});
    failing.fail = true;
    struct Case
    {
        const char* name;
        ThermoScan third;
        std::string error;
        // Left empty, the fake serves the imported file; otherwise it knows only this other path
        // and cannot open the one imported.
        std::string path = {};
        ImportProgress* progress = nullptr;
    };
    // One object is enough because a single case points to it; a second case would need its own if
    // the object counts its calls.
    fakes::StopAfter stop(2);
    const Case cases[] = {
        {"one-dimensional mass list",
         damaged([](VendorArray& list, long&) { list = fakes::Column({402, 3}); }),
         "Bad data array in scan 3"},
        {"negative lower bound",
         damaged([](VendorArray& list, long&) {
             // The first dimension starts at -1 here, where the next case has 0.
             list = VendorArray::Doubles({{-1, 2}, {0, 1}}, {402, 3});
         }),
         "Bad data array in scan 3"},
        {"no doubles",
         damaged([](VendorArray& list, long&) {
             // The bounds are good in this case, which leaves the type set on the next line as the
             // only cause of the refusal.
             list = VendorArray::Doubles({{0, 2}, {0, 1}}, {402, 3});
             list.SetType(VendorArray::Type::kOther);
         }),
         "Bad data array in scan 3"},
        {"reader error in the loop", failing, "Error in XCalibur library in scan 3"},
        {"stop", MS(3, 3, {{402, 3}}), "Interrupt by user in scan 2", {}, &stop},
        {"file the reader cannot open", MS(3, 3, {{402, 3}}),
         "Error while initializing parser Xcalibur dll is missing or not registred",
         fixture.folder / "other.raw"},
    };
    for (const Case& c : cases)
    {
        // The changed scan stands third of four, so two good scans have already been read when the
        // failure comes and there is something to clean up.
        const RawFile file{c.path.empty() ? fixture.input : c.path,
                           {ThermoController{0, {MS(1, 1, {{400, 1}}), MS(2, 2, {{401, 2}}),
                                                 c.third, MS(4, 4, {{403, 4}})}}}};
        const fakes::Installed installed({}, fakes::Xcalibur(file), {});
        const auto run = RunPipeline(41, fixture.input, fixture.folder / "out.ims",
                                     ParsedTmpFileManager::Parameters(0.5), c.progress);
        EXPECT_FALSE(run.done) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
        EXPECT_FALSE(run.tmpLeft) << c.name;
        EXPECT_FALSE(std::filesystem::exists(fixture.folder / "out.ims")) << c.name;
    }
}

TEST(ThermoReader, IsDetectedOnlyWhenTheComponentOpensTheFile)
{
    RawFixture fixture;
    TempFolder::WriteBytes(fixture.folder / "other.raw", "raw");
    // With no component installed the raw file gets 52, the same code as any unrecognised file,
    // and only the description below tells the user why.
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.input)), 52);
    EXPECT_STREQ(VendorComponents::DescribeMissingReader(PathOf(fixture.input)).GetText(),
                 "The reader of Thermo Xcalibur raw files, the Xcalibur raw file reader "
                 "component, is not installed.");
    const auto run = RunPipeline(41, fixture.input, fixture.folder / "run.ims");
    EXPECT_EQ(run.error, "Error while initializing parser Xcalibur dll is missing or not "
                         "registred");
    EXPECT_FALSE(run.tmpLeft);

    // The fake knows run.raw alone. other.raw holds the same bytes and extension but stays at 52,
    // so detection depends on the component opening the file.
    const RawFile file{fixture.input, {ThermoController{0, {MS(1, 1, {{400, 1}})}}}};
    const fakes::Installed installed({}, fakes::Xcalibur(file), {});
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.input)), 41);
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.folder / "other.raw")), 52);
    EXPECT_STREQ(VendorComponents::DescribeMissingReader(PathOf(fixture.input)).GetText(), "");
}
