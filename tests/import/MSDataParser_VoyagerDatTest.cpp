/*
 * Drives the import of type 46 through a fake vendor component, so that no real one has to be
 * installed. Plate builds the spectra that the fake hands out under the input's path, Answer
 * replies to the question about the image range, and Import runs the pipeline with that question
 * put before the parse. The answer settles which images are taken and whether they are written
 * apart or summed, and with that the names of the destinations, so it must come before the paths
 * are read. The conversion of vendor arrays is tested on its own at the end.
 */
#include "VendorFakes.h"

#include "import/DataAccessWrapper.h"
#include "import/ImportFormats.h"
#include "import/ImportQuestions.h"
#include "import/MSDataParser_VoyagerDat.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace fixtures;
using fakes::RunPipeline;
using fakes::VoyagerFile;
using fakes::VoyagerSpectrum;

// The Voyager reader driven through a fake "Biospec Data Access", with the image range chosen
// before the parse as the import window does on its own thread.
namespace
{
/// Answers the range question as told and notes the proposal.
class Answer : public ImportQuestions
{
public:
    // A negative first or last accepts that end of the proposed range, so -1 and -1 take all the
    // images; given = false plays the user who cancels.
    Answer(int first, int last, bool summary, bool given = true)
        : m_first(first), m_last(last), m_summary(summary), m_given(given)
    {
    }
    bool AskImageRange(const NFilePath& path, int& first, int& last, bool& summary) override
    {
        asked.push_back({path.GetText(), first, last});
        first = m_first < 0 ? first : m_first;
        last = m_last < 0 ? last : m_last;
        summary = m_summary;
        return m_given;
    }
    struct Asked
    {
        std::string path;
        int first, last;
    };
    std::vector<Asked> asked;

private:
    int m_first, m_last;
    bool m_summary, m_given;
};

/// Spectrum i (from 1) holds the point (100 i, i).
VoyagerFile Plate(const std::string& path, const std::vector<std::string>& positions)
{
    VoyagerFile file{path, {}};
    // Numbers start at 1 and run on through the whole file, so a point tells its spectrum even
    // after the cut into images: (400, 4) can only come from the fourth.
    for (std::size_t i = 0; i < positions.size(); ++i)
        file.spectra.push_back({positions[i], {{100.0 * double(i + 1), double(i + 1)}}});
    return file;
}

struct VoyagerFixture
{
    // Must stay the first member: members are initialised in the order of their declaration, and
    // input and destination are built from folder.
    TempFolder folder;
    std::string input = folder / "plate.dat";
    std::string destination = folder / "run.ims";
    // The spectra come from the fake, not from these bytes. The file is the one entry in the
    // folder before an import, which the failure test counts on.
    VoyagerFixture() { TempFolder::WriteBytes(input, "dat"); }
};

fakes::PipelineRun Import(const VoyagerFixture& fixture, ImportQuestions* questions,
                          const ParsedTmpFileManager::Parameters& parameters =
                              ParsedTmpFileManager::Parameters(0.5),
                          ImportProgress* progress = nullptr,
                          std::vector<std::string>* destinations = nullptr)
{
    return RunPipeline(46, fixture.input, fixture.destination, parameters, progress,
                       [&](ParsedTmpFileManager& manager) {
                           // Without questions no range gets chosen and the run goes on to fail
                           // for that reason; with them, a refused answer gives up before the
                           // parse.
                           if (questions != nullptr && !manager.AskBeforeRun(*questions))
                               return false;
                           // Read after the answer, which decides the names: two images written
                           // apart give run-01.ims and run-02.ims, summary mode gives run.ims.
                           if (destinations != nullptr)
                           {
                               std::vector<NFilePath> paths;
                               manager.GetDestinationPaths(paths);
                               for (const NFilePath& path : paths)
                                   destinations->emplace_back(path.GetText());
                           }
                           return true;
                       });
}
} // namespace

TEST(VoyagerReader, CutsTheSpectraIntoImagesByTheirPlatePosition)
{
    struct Case
    {
        std::vector<std::string> positions;
        std::vector<int> counts;
        std::vector<int> starts;
    };
    // A position below the last readable one starts a new image: 2 follows 7, so the cut falls at
    // index 3 and the counts are 3 and 2. Equal positions do not cut. In the third case the empty
    // text and "x" stay in the image and leave 4 as the position to compare with; 3.5 is below it
    // and cuts, and " 9mm" reads as 9. A first position of -5 cuts nothing, and a file without
    // spectra gives one image of 0 spectra.
    for (const Case& c : {
             Case{{"5", "6", "7", "2", "3"}, {3, 2}, {0, 3}},
             Case{{"5", "5", "5"}, {3}, {0}},
             Case{{"4", "", "x", "3.5e0", " 9mm"}, {3, 2}, {0, 3}}, // unreadable: kept
             Case{{"-5", "-4", "-6"}, {2, 1}, {0, 2}},            // no empty first image
             Case{{}, {0}, {0}},
         })
    {
        const VoyagerFile file = Plate("/plate.dat", c.positions);
        const fakes::Installed installed(fakes::Voyager(file), {}, {});
        DataAccessWrapper access;
        ASSERT_TRUE(access.OpenFile(PathOf("/plate.dat")));
        MSDataParser_VoyagerDat::ImageCut cut;
        ASSERT_TRUE(MSDataParser_VoyagerDat::CutImages(access, cut, {}));
        EXPECT_EQ(cut.counts, c.counts) << c.positions.size();
        EXPECT_EQ(cut.starts, c.starts) << c.positions.size();
    }
}

TEST(VoyagerReader, WritesEachChosenImageIntoItsOwnNumberedFile)
{
    VoyagerFixture fixture;
    VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3"});
    file.spectra[1].failData = true; // its scan stays, without points
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    Answer answer(-1, -1, false);
    std::vector<std::string> destinations;

    const auto run = Import(fixture, &answer, ParsedTmpFileManager::Parameters(0.5), nullptr,
                            &destinations);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_EQ(answer.asked.size(), 1u);
    EXPECT_EQ(answer.asked[0].path, fixture.input);
    EXPECT_EQ(answer.asked[0].first, 0);
    EXPECT_EQ(answer.asked[0].last, 1);
    const std::vector<std::string> numbered = {fixture.folder / "run-01.ims",
                                               fixture.folder / "run-02.ims"};
    EXPECT_EQ(destinations, numbered);
    EXPECT_EQ(run.built, numbered);
    for (const std::string& path : numbered)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(std::filesystem::exists(fixture.destination));
    EXPECT_FALSE(run.tmpLeft);
    ASSERT_TRUE(run.tmp.complete);
    EXPECT_EQ(run.tmp.imageCount, 2);
    ASSERT_EQ(run.tmp.images.size(), 2u);
    EXPECT_EQ(run.tmp.images[0].number, 0);
    EXPECT_EQ(run.tmp.images[1].number, 1);
    ASSERT_EQ(run.tmp.images[0].scans.size(), 3u);
    EXPECT_EQ(run.tmp.images[0].scans[0].points, (Points{{100, 1}}));
    // The spectrum whose data could not be read keeps its place as an empty scan, so the one after
    // it is still number 2 and the rows do not shift.
    EXPECT_TRUE(run.tmp.images[0].scans[1].points.empty());
    EXPECT_EQ(run.tmp.images[0].scans[2].number, 2);
    EXPECT_EQ(run.tmp.images[0].scans[2].time, 2);
    ASSERT_EQ(run.tmp.images[1].scans.size(), 2u);
    EXPECT_EQ(run.tmp.images[1].scans[0].points, (Points{{400, 4}}));
    EXPECT_EQ(run.tmp.images[1].scans[1].points, (Points{{500, 5}}));
}

TEST(VoyagerReader, RecordsEveryNumberedFileItWrote)
{
    VoyagerFixture fixture;
    // The drops from 7 to 2 and from 3 to 1 make three images. The last two are chosen below, yet
    // their files are numbered 01 and 02: the number counts the files written, not the images in
    // the input.
    const VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3", "1"});
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    ParsedFileInformation information;
    information.m_inputPath = PathOf(fixture.input);
    information.m_destinationFolder = PathOf(fixture.folder.Path());
    information.m_destinationName = "run.ims";
    ParsedTmpFileManager manager;
    // The steps are called one by one here so that the manager's information can be read after the
    // run. The range must be answered before the destination files are created, as it decides how
    // many there are.
    manager.Init(ImportFormats::GetTypeIndex(46), information,
                 ParsedTmpFileManager::Parameters(0.5));
    Answer answer(1, 2, false);
    ASSERT_TRUE(manager.AskBeforeRun(answer));
    ASSERT_TRUE(manager.CreateDestinationFile() && manager.CreateTmpFiles());
    (void)manager.PrepareParser(nullptr);
    ASSERT_TRUE(manager.RunParser());
    manager.CreateImageBuilder(nullptr);
    ASSERT_TRUE(manager.BuildImages());
    ASSERT_TRUE(manager.DeleteTmpFiles());
    ParsedFileInformation copy;
    copy.Copy(manager.GetInformation(), true);
    std::vector<std::string> results;
    for (const NFilePath& path : copy.m_resultPaths)
        results.emplace_back(path.GetText());
    EXPECT_EQ(results, (std::vector<std::string>{fixture.folder / "run-01.ims",
                                                 fixture.folder / "run-02.ims"}));
    copy.Reset();
    EXPECT_TRUE(copy.m_resultPaths.empty());
}

TEST(VoyagerReader, AddsTheChosenImagesUpRowByRowInSummaryMode)
{
    VoyagerFixture fixture;
    const VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3"});
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    Answer answer(-1, -1, true);
    std::vector<std::string> destinations;

    const auto run = Import(fixture, &answer, ParsedTmpFileManager::Parameters(0.5), nullptr,
                            &destinations);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(destinations, std::vector<std::string>{fixture.destination});
    EXPECT_EQ(run.built, std::vector<std::string>{fixture.destination});
    ASSERT_EQ(run.tmp.images.size(), 1u);
    const auto& scans = run.tmp.images[0].scans;
    ASSERT_EQ(scans.size(), 3u);
    // Row 0 joins the first spectrum of both images, numbers 1 and 4, and row 1 joins numbers 2
    // and 5. Their masses differ, so the points stay side by side.
    EXPECT_EQ(scans[0].points, (Points{{100, 1}, {400, 4}}));
    EXPECT_EQ(scans[1].points, (Points{{200, 2}, {500, 5}}));
    // The shorter image gives nothing to the last row.
    EXPECT_EQ(scans[2].points, (Points{{300, 3}}));
    EXPECT_EQ(scans[2].number, 2);
    EXPECT_EQ(scans[2].time, 2);
}

TEST(VoyagerReader, TakesTheRangeAndWindowsChosen)
{
    VoyagerFixture fixture;
    const VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3"});
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    Answer second(1, 1, false);
    const auto one = Import(fixture, &second);
    ASSERT_TRUE(one.done) << one.error;
    // A single chosen image is saved under the destination itself.
    EXPECT_EQ(one.built, std::vector<std::string>{fixture.destination});
    ASSERT_EQ(one.tmp.images.size(), 1u);
    ASSERT_EQ(one.tmp.images[0].scans.size(), 2u);
    EXPECT_EQ(one.tmp.images[0].scans[0].points, (Points{{400, 4}}));

    // Rows are tested by their ordinal, whether or not the rows before were kept.
    ParsedTmpFileManager::Parameters window(0.5);
    // The window counts rows from 1 while scan numbers start at 0: 2 to 3 drops the first row and
    // keeps the scans numbered 1 and 2.
    window.m_timeWindow = true;
    window.m_minTime = 2;
    window.m_maxTime = 3;
    Answer summary(-1, -1, true);
    const auto windowed = Import(fixture, &summary, window);
    ASSERT_TRUE(windowed.done) << windowed.error;
    ASSERT_EQ(windowed.tmp.images.size(), 1u);
    ASSERT_EQ(windowed.tmp.images[0].scans.size(), 2u);
    EXPECT_EQ(windowed.tmp.images[0].scans[0].number, 1);
    EXPECT_EQ(windowed.tmp.images[0].scans[1].number, 2);
}

TEST(VoyagerReader, FailsWithTheCauseAndLeavesNoFile)
{
    VoyagerFixture fixture;
    const VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3"});
    // The fake that gets this file knows other.dat alone, so opening plate.dat fails although it
    // exists on disk.
    const VoyagerFile elsewhere = Plate(fixture.folder / "other.dat", {"1"});
    Answer all(-1, -1, false);
    Answer cancel(-1, -1, false, false);
    // The proposal is 0 to 1, so a last image of 2 lies outside it.
    Answer beyond(0, 2, false);
    Answer reversed(1, 0, false);
    fakes::StopAfter stop(3);
    struct Case
    {
        const char* name;
        const VoyagerFile* file;
        ImportQuestions* questions;
        std::string error;
        ImportProgress* progress = nullptr;
    };
    for (const Case& c : {
             Case{"cancelled", &file, &cancel, "Canceled in image ranges dialog"},
             Case{"beyond the proposal", &file, &beyond, "Please enter a valid range."},
             Case{"reversed", &file, &reversed, "Please enter a valid range."},
             Case{"never asked", &file, nullptr, "No image range was chosen for this file"},
             Case{"not opened", &elsewhere, &all, "Error while opening file"},
             Case{"no component", nullptr, &all, "Cannot connect to the Biospec Data Access!"},
             Case{"stop", &file, &all, "Interrupt by user", &stop},
         })
    {
        const fakes::Installed installed(
            c.file != nullptr ? fakes::Voyager(*c.file) : VendorComponents::VoyagerFactory(), {},
            {});
        const auto run =
            Import(fixture, c.questions, ParsedTmpFileManager::Parameters(0.5), c.progress);
        EXPECT_FALSE(run.done) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
        EXPECT_FALSE(run.tmpLeft) << c.name;
        EXPECT_TRUE(run.built.empty()) << c.name;
        // The one entry that may remain is the input itself: whatever step the run failed at, no
        // destination or temporary file is left.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.folder.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}

TEST(VoyagerReader, ChecksEveryNumberedDestination)
{
    VoyagerFixture fixture;
    const VoyagerFile file = Plate(fixture.input, {"5", "6", "7", "2", "3"});
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    // A link into a missing folder: nothing can be made there.
    std::filesystem::create_symlink(fixture.folder / "missing/run.ims",
                                    fixture.folder / "run-02.ims");
    Answer all(-1, -1, false);
    // The first destination can be made and the second cannot, so run-01.ims has to be gone again
    // when the run gives up. A check of the first path alone would miss this.
    const auto run = Import(fixture, &all);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.error, "Unable to create destination file");
    EXPECT_FALSE(std::filesystem::exists(fixture.folder / "run-01.ims"));
}

TEST(VoyagerReader, IsDetectedOnlyWhenTheComponentOpensTheFile)
{
    VoyagerFixture fixture;
    // No fake is installed at this point, so these two checks must stay above the one that is put
    // in below.
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.input)), 52);
    EXPECT_STREQ(VendorComponents::DescribeMissingReader(PathOf(fixture.input)).GetText(),
                 "The reader of Voyager files, the component \"Biospec Data Access\", is not "
                 "installed.");
    const VoyagerFile file = Plate(fixture.input, {"1"});
    const fakes::Installed installed(fakes::Voyager(file), {}, {});
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.input)), 46);
    // The component is present but does not know this path, so the extension alone is not enough
    // for 46.
    EXPECT_EQ(DetectMSDataFileType(PathOf(fixture.folder / "other.dat")), 52);
}

TEST(SafeArrayToDoubles, GivesTheColumnsOnlyOfAWholeArrayOfDoubles)
{
    const std::vector<double> values = {1, 2, 3, 10, 20, 30};
    // Each pair is a lower bound and a count, here 3 points by 2 columns. The values lie column by
    // column, so 1, 2, 3 is the first column whatever the lower bounds are.
    VendorArray shifted = VendorArray::Doubles({{5, 3}, {-1, 2}}, values);
    VendorArray byReference = VendorArray::Doubles({{0, 3}, {0, 2}}, values);
    byReference.SetByReference(true);
    VendorArray other = VendorArray::Doubles({{0, 3}, {0, 2}}, values);
    other.SetType(VendorArray::Type::kOther);
    struct Case
    {
        const char* name;
        VendorArray array;
        // The counts asked for; 0 leaves that count to the array. After a conversion points must
        // hold the real length of a column.
        int columns, points;
        bool converts;
        std::vector<std::vector<double>> out = {};
    };
    const std::vector<std::vector<double>> two = {{1, 2, 3}, {10, 20, 30}};
    // Some refusals are built to have one cause. The third dimension holds 1 element, so the total
    // is still 6 and only the number of dimensions is wrong. The huge array is asked for with 0
    // points, so no differing count explains its refusal: its bounds claim 2 times 4000000000
    // elements where 6 are present.
    const Case cases[] = {
        {"two columns", VendorArray::Doubles({{0, 3}, {0, 2}}, values), 2, 3, true, two},
        {"lower bounds not 0", shifted, 2, 3, true, two},
        {"by reference", byReference, 2, 3, true, two},
        {"counts taken from the array", VendorArray::Doubles({{0, 3}, {0, 2}}, values), 0, 0,
         true, two},
        {"one dimension, one column", fakes::Column({1, 2}), 0, 2, true, {{1, 2}}},
        {"one dimension, two columns asked", fakes::Column({1, 2}), 2, 2, false},
        {"point count differs", VendorArray::Doubles({{0, 3}, {0, 2}}, values), 2, 4, false},
        {"column count differs", VendorArray::Doubles({{0, 3}, {0, 2}}, values), 3, 3, false},
        {"three dimensions", VendorArray::Doubles({{0, 3}, {0, 2}, {0, 1}}, values), 0, 0, false},
        {"not doubles", other, 2, 3, false},
        {"fewer elements than the bounds", VendorArray::Doubles({{0, 3}, {0, 2}}, {1, 2, 3}), 2,
         3, false},
        {"huge bounds", VendorArray::Doubles({{0, 4000000000u}, {0, 2}}, values), 2, 0, false},
        {"empty", VendorArray(), 2, 3, false},
    };
    for (const Case& c : cases)
    {
        int columns = c.columns;
        int points = c.points;
        std::vector<std::vector<double>> out;
        EXPECT_EQ(SafeArrayToDoubles(c.array, columns, points, out), c.converts) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        if (c.converts)
        {
            EXPECT_EQ(points, int(c.out[0].size())) << c.name;
        }
    }
}
