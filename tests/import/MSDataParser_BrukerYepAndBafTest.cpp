/*
 * Describes acquisitions as lists of spectra, installs a fake component that serves them, and runs
 * the import pipeline or the format detection on files in a temporary folder. The order of the
 * spectra matters, because an MS/MS spectrum is attached to the MS1 spectrum before it. The fake
 * counts as installed while its Installed object lives, so a test creates that object before the
 * run and keeps it until the run is over. The results compared are scans, precursors, error texts
 * and the files left on disk.
 */
#include "ShellRun.h"
#include "VendorFakes.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;
using fakes::BrukerAcquisition;
using fakes::BrukerSpectrum;
using fakes::RunPipeline;

// The Bruker reader driven through a fake "EDAL.MSAnalysis", and the real state of this platform
// where no such component exists.
namespace
{
// Fills in the points alone; a test that needs a mass array of another length sets masses
// afterwards.
BrukerSpectrum MS1(double time, Points points)
{
    return BrukerSpectrum{time, 1, std::move(points)};
}

// The default holds two points because a spectrum with a single point gives no precursor.
BrukerSpectrum MS2(double time, double precursor, Points points = {{300, 1}, {310, 2}})
{
    BrukerSpectrum spectrum{time, 2, std::move(points)};
    spectrum.precursorMass = precursor;
    return spectrum;
}

// Keeps the stored order, so one comparison checks the number, the order and the text of the
// labels.
std::vector<std::string> Labels(const std::vector<DataParser::Precursor>& precursors)
{
    std::vector<std::string> labels;
    for (const DataParser::Precursor& precursor : precursors)
        labels.emplace_back(precursor.label.GetText());
    return labels;
}

// Gives an empty list when there is no image, so a caller sees a failed comparison instead of an
// access past the end.
std::vector<int> ScanNumbers(const TmpFile& tmp)
{
    std::vector<int> numbers;
    if (!tmp.images.empty())
        for (const TmpScan& scan : tmp.images[0].scans)
            numbers.push_back(scan.number);
    return numbers;
}
} // namespace

TEST(BrukerReader, WritesTheMS1SpectraAsOneImageAndTheMSMSSpectraAsPrecursors)
{
    TempFolder folder;
    const std::string input = folder / "run/1/1SLin/fid";
    TempFolder::WriteBytes(input, "acquisition");
    std::filesystem::create_directory(folder / "out");
    // The acquisition is named by the folder that holds the input, not by the input file itself.
    BrukerAcquisition acquisition{folder / "run/1/1SLin"};
    acquisition.spectra = {MS1(1.5, {{400, 10}, {401, -3}}),
                           MS2(1.6, 445.5),
                           MS2(1.7, 446.5, {{300, 1}}), // one point: no precursor
                           MS1(2.5, {{402, 7}})};
    const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));

    const auto run = RunPipeline(44, input, folder / "out/run.ims");
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_FALSE(run.tmpLeft);
    EXPECT_EQ(run.built, std::vector<std::string>{folder / "out/run.ims"});
    ASSERT_TRUE(run.tmp.complete);
    ASSERT_EQ(run.tmp.images.size(), 1u);
    const TmpImage& image = run.tmp.images[0];
    ASSERT_EQ(image.scans.size(), 2u);
    EXPECT_EQ(image.scans[0].number, 0);
    EXPECT_EQ(image.scans[0].time, 1.5);
    // The intensity -3 is stored as 0, which also makes 0 the lowest intensity of the image below.
    EXPECT_EQ(image.scans[0].points, (Points{{400, 10}, {401, 0}}));
    // Numbers count the MS1 spectra from 0, so the fourth spectrum in the list is scan 1.
    EXPECT_EQ(image.scans[1].number, 1);
    EXPECT_EQ(image.scans[1].points, (Points{{402, 7}}));
    EXPECT_EQ(image.minIntensity, 0);
    EXPECT_EQ(image.maxMass, 402);
    ASSERT_EQ(run.precursors.size(), 1u);
    // The parent is the MS1 spectrum read last, here the one at 1.5 with number 0.
    EXPECT_EQ(run.precursors[0].scanNumber, 0);
    EXPECT_EQ(run.precursors[0].precursorMass, 445.5);
    EXPECT_EQ(run.precursors[0].retentionTime, 1.6);
    // The label gives the position among the precursors of one scan, then the scan number in
    // brackets.
    EXPECT_STREQ(run.precursors[0].label.GetText(), "1 (0)");
}

TEST(BrukerReader, NumbersTheMSMSSpectraOfOneScan)
{
    TempFolder folder;
    const std::string input = folder / "a/analysis.baf";
    TempFolder::WriteBytes(input, "");
    BrukerAcquisition acquisition{folder / "a"};
    // These thirteen spectra take the numbers 0 to 12, so the two MS/MS spectra added next both
    // belong to scan 12.
    for (int i = 0; i < 13; ++i)
        acquisition.spectra.push_back(MS1(i, {{400 + i, 5}}));
    acquisition.spectra.push_back(MS2(13.1, 450));
    acquisition.spectra.push_back(MS2(13.2, 460));
    acquisition.spectra.push_back(MS1(14, {{420, 5}}));
    acquisition.spectra.push_back(MS2(14.1, 470));
    const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));

    const auto run = RunPipeline(43, input, folder / "a.ims");
    ASSERT_TRUE(run.done) << run.error;
    // The position starts again at 1 once the MS1 spectrum at 14 has become scan 13.
    EXPECT_EQ(Labels(run.precursors), (std::vector<std::string>{"1 (12)", "2 (12)", "1 (13)"}));
}

// The window sees each MS1 spectrum's ordinal, whether or not the ones before were kept, and an
// MS/MS spectrum is kept with its parent.
TEST(BrukerReader, AScanWindowStartingAtTwoKeepsTheSecondMS1SpectrumOn)
{
    TempFolder folder;
    const std::string input = folder / "a/b.yep";
    TempFolder::WriteBytes(input, "");
    BrukerAcquisition acquisition{folder / "a"};
    acquisition.spectra = {MS1(1, {{400, 1}}), MS2(1.5, 450), MS1(2, {{401, 2}}), MS2(2.5, 451),
                           MS1(3, {{402, 3}}), MS2(3.5, 452)};
    const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));

    struct Case
    {
        double minScan, maxScan;
        std::vector<int> scans;
        std::vector<std::string> labels;
    };
    // The window counts from 1 while the stored numbers count from 0: a window of 2 to 1000 keeps
    // numbers 1 and 2, and a window of 2 to 2 keeps number 1. The MS/MS spectrum at 1.5 is left
    // out with its parent, number 0.
    for (const Case& c : {Case{2, 1000, {1, 2}, {"1 (1)", "1 (2)"}},
                          Case{2, 2, {1}, {"1 (1)"}}})
    {
        ParsedTmpFileManager::Parameters parameters(0.5);
        parameters.m_scanWindow = true;
        parameters.m_minScan = c.minScan;
        parameters.m_maxScan = c.maxScan;
        const auto run = RunPipeline(42, input, folder / "b.ims", parameters);
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_EQ(ScanNumbers(run.tmp), c.scans) << c.maxScan;
        EXPECT_EQ(Labels(run.precursors), c.labels) << c.maxScan;
    }
}

TEST(BrukerReader, ReadsOnlyThePointsBothArraysHoldAndSkipsOtherShapes)
{
    TempFolder folder;
    const std::string input = folder / "a/fid";
    TempFolder::WriteBytes(input, "");
    BrukerAcquisition acquisition{folder / "a"};
    // Three intensities but two masses: the third point has no mass and is expected to be dropped.
    BrukerSpectrum shortMasses = MS1(1, {{400, 1}, {401, 2}, {402, 3}});
    shortMasses.masses = {400, 401};
    // One intensity but three masses: the two masses left over must not become points.
    BrukerSpectrum longMasses = MS1(2, {{410, 4}});
    longMasses.masses = {410, 411, 412};
    BrukerSpectrum flat = MS1(3, {{420, 5}});
    flat.twoDimensional = true;
    acquisition.spectra = {shortMasses, longMasses, flat, MS1(4, {{430, 6}})};
    const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));

    const auto run = RunPipeline(44, input, folder / "a.ims");
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_EQ(run.tmp.images.size(), 1u);
    const auto& scans = run.tmp.images[0].scans;
    // Four spectra went in and the two-dimensional one is skipped. The size is asserted because
    // the lines below index up to 2.
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].points, (Points{{400, 1}, {401, 2}}));
    EXPECT_EQ(scans[1].points, (Points{{410, 4}}));
    // The two-dimensional spectrum wrote nothing and took no scan number.
    EXPECT_EQ(scans[2].number, 2);
    EXPECT_EQ(scans[2].points, (Points{{430, 6}}));
}

TEST(BrukerReader, FailsWithTheCauseAndLeavesNoFile)
{
    TempFolder folder;
    const std::string input = folder / "a/fid";
    TempFolder::WriteBytes(input, "");
    std::filesystem::create_directory(folder / "out");
    // This spectrum fails when its values are read, after the one before it has been read
    // normally.
    BrukerSpectrum failing = MS1(2, {{401, 1}});
    failing.failValues = true;
    struct Case
    {
        const char* name;
        std::vector<BrukerSpectrum> spectra;
        std::string folder;
        std::string error;
        ImportProgress* progress = nullptr;
    };
    // Lets the first spectrum pass and stops at the second. It is shared state, but a single case
    // uses it.
    fakes::StopAfter stop(1);
    // The spectrum numbers in the errors start at 1 and count MS1 and MS/MS spectra alike, so the
    // level 3 spectrum after one of each is number 3. In the third case the acquisition lies in
    // another folder than the input, which gives the same error as a failed call.
    const Case cases[] = {
        {"MS3 spectrum",
         {MS1(1, {{400, 1}}), MS2(2, 450), {3, 3, {{200, 1}, {201, 1}}}},
         folder / "a",
         "Unknown MS level 3 in spectrum 3"},
        {"failed call", {MS1(1, {{400, 1}}), failing}, folder / "a", "Error in EDAL lib"},
        {"folder not opened", {MS1(1, {{400, 1}})}, folder / "other", "Error in EDAL lib"},
        {"stop", {MS1(1, {{400, 1}}), MS1(2, {{401, 1}})}, folder / "a",
         "Interrupt by user in spectrum 2", &stop},
    };
    // Each case writes to the same output path, so a file left by one case would also fail the
    // cases after it.
    for (const Case& c : cases)
    {
        BrukerAcquisition acquisition{c.folder, c.spectra};
        const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));
        const auto run = RunPipeline(44, input, folder / "out/a.ims",
                                     ParsedTmpFileManager::Parameters(0.5), c.progress);
        EXPECT_FALSE(run.done) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
        // A failure part way through must remove the temporary file as well as leave no result,
        // even when some spectra had already been read.
        EXPECT_FALSE(run.tmpLeft) << c.name;
        EXPECT_FALSE(std::filesystem::exists(folder / "out/a.ims")) << c.name;
    }
}

TEST(BrukerReader, IsDetectedByTheComponentAndTheFileName)
{
    TempFolder folder;
    BrukerAcquisition acquisition{folder / "a"};
    acquisition.spectra = {MS1(1, {{400, 1}})};
    // Upper and lower case variants are both written so that the name check is shown to ignore
    // case.
    for (const char* name : {"fid", "FID", "x.baf", "x.BAF", "x.yep", "x.raw", "acqus"})
        TempFolder::WriteBytes(folder / ("a/" + std::string(name)), "");
    // The name fits, but the folder is not the one the fake acquisition covers.
    TempFolder::WriteBytes(folder / "b/fid", "");
    struct Case
    {
        std::string path;
        int type;
    };
    {
        // The inner block limits how long the component is installed; the checks after it need it
        // gone.
        const fakes::Installed installed({}, {}, fakes::Bruker(acquisition));
        // A type from 42 to 44 needs both a fitting name and a folder the component accepts:
        // "acqus" fails on the name and "b/fid" on the folder.
        for (const Case& c : {Case{folder / "a/fid", 44}, Case{folder / "a/FID", 44},
                              Case{folder / "a/x.baf", 43}, Case{folder / "a/x.BAF", 43},
                              Case{folder / "a/x.yep", 42}, Case{folder / "a/acqus", 52},
                              Case{folder / "b/fid", 52}})
            EXPECT_EQ(DetectMSDataFileType(PathOf(c.path)), c.type) << c.path;
        // No reader is reported missing while the component is installed, even for a file it does
        // not accept.
        EXPECT_STREQ(VendorComponents::DescribeMissingReader(PathOf(folder / "b/fid")).GetText(),
                     "");
    }
    // The same file gave 44 inside the block, so the result depends on the component and not on
    // the name alone.
    EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "a/fid")), 52);
    for (const char* name : {"fid", "x.BAF", "x.yep"})
        EXPECT_NE(std::string(VendorComponents::DescribeMissingReader(PathOf(folder / ("a/" + std::string(name))))
                                  .GetText())
                      .find("\"EDAL.MSAnalysis\", is not installed"),
                  std::string::npos)
            << name;
    // A name that does not belong to this reader gets no hint, even with the component absent.
    EXPECT_STREQ(VendorComponents::DescribeMissingReader(PathOf(folder / "a/acqus")).GetText(),
                 "");
}

// No component exists here: the public Bruker acquisition is refused when its format is to be
// detected, and fails with the reader's own text when it is imported as Bruker data.
TEST(BrukerReader, ThePublicAcquisitionNamesTheMissingComponent)
{
    const std::string fid = SPX_SAMPLES_DIR "/usr/lib/R/site-library/MALDIquantForeign/"
                                            "exampledata/brukerflex/0_A1/1/1SLin/fid";
    ASSERT_TRUE(std::filesystem::exists(fid)) << "missing sample file (run scripts/setup.sh)";
    EXPECT_EQ(DetectMSDataFileType(PathOf(fid)), 52);

    TempFolder folder;
    std::string output;
    // The / binds tighter than +, so the closing quote is part of the name given to the folder and
    // ends up after the output path. The quotes keep each path one argument for the shell.
    EXPECT_EQ(RunShell("'" + std::string(SPX_IMPORT_TOOL) + "' '" + fid + "' '" + folder / "a.ims'",
                       output),
              1);
    EXPECT_EQ(output, fid + ": no MS data format recognised: The reader of Bruker data, the "
                                 "component \"EDAL.MSAnalysis\", is not installed.\n");

    // Giving the type directly passes over detection, so the failure now comes from creating the
    // component.
    const auto run = RunPipeline(44, fid, folder / "1SLin.ims");
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.error, "CreateInstance failed for EDAL lib");
    EXPECT_FALSE(run.tmpLeft);
    // Covers both attempts, since the tool and the pipeline were each given an output path in this
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}
