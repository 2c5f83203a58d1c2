#include "ImportFixtures.h"
#include "ImportRun.h"
#include "ShellRun.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace fixtures;

// T2D files written by Python's struct and zlib; the expected points are the calibration that
// the script computes.
namespace
{
constexpr int kT2D = 45;
const std::string kScript = SPX_TEST_DATA_DIR "/import/t2d_samples.py";

struct T2DFile
{
    int format = 1;
    int compression = 1;
    int equation = 1;
    std::string damage; // the script's FIELD=VALUE arguments
};

/// Writes folder/0.t2d, folder/1.t2d ... through one run of the script; the points it expects
/// the import to keep from each.
std::vector<Points> WriteT2D(const TempFolder& folder, const std::vector<T2DFile>& files)
{
    std::string list;
    for (std::size_t i = 0; i < files.size(); ++i)
        list += folder / (std::to_string(i) + ".t2d") + " " + std::to_string(files[i].format) +
                " " + std::to_string(files[i].compression) + " " +
                std::to_string(files[i].equation) + " " + files[i].damage + "\n";
    TempFolder::WriteBytes(folder / "list", list);
    std::string output;
    EXPECT_EQ(
        RunShell("/usr/bin/python3 '" + kScript + "' batch < '" + (folder / "list") + "'", output),
        0)
        << output;
    std::vector<Points> expected;
    for (std::size_t i = 0; i < files.size(); ++i)
        expected.push_back(
            ParsePoints(TempFolder::ReadBytes(folder / (std::to_string(i) + ".t2d.points"))));
    return expected;
}

ImportRun ImportT2D(const std::string& path, ImportProgress* progress = nullptr)
{
    return RunImport(TempFolder::ReadBytes(path), kT2D, ParsedTmpFileManager::Parameters(0.05),
                     progress);
}

std::string FileName(std::size_t i)
{
    return std::to_string(i) + ".t2d";
}
} // namespace

TEST(T2DFiles, GiveTheCalibratedMassesOfEveryFormatAndCompression)
{
    std::vector<T2DFile> files;
    for (int format = 1; format <= 4; ++format)
        for (int compression = 1; compression <= 2; ++compression)
            for (int equation = 1; equation <= 4; ++equation)
                files.push_back({format, compression, equation, ""});
    TempFolder folder;
    const std::vector<Points> expected = WriteT2D(folder, files);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE("format " + std::to_string(files[i].format) + ", compression " +
                     std::to_string(files[i].compression) + ", equation " +
                     std::to_string(files[i].equation));
        const ImportRun run = ImportT2D(folder / FileName(i));
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.warning, "");
        ASSERT_TRUE(run.tmp.complete);
        ASSERT_EQ(run.tmp.images.size(), 1u);
        const TmpImage& image = run.tmp.images[0];
        ASSERT_EQ(image.scans.size(), 3u);
        Points points;
        for (std::size_t s = 0; s < image.scans.size(); ++s)
        {
            EXPECT_EQ(image.scans[s].number, int(s));
            EXPECT_EQ(image.scans[s].time, 0.0);
            points.insert(points.end(), image.scans[s].points.begin(), image.scans[s].points.end());
        }
        // Channels outside the calibration's domain have no mass and are left out.
        ASSERT_FALSE(expected[i].empty());
        EXPECT_EQ(points, expected[i]);
        const TmpImage bounds = WithBounds(image);
        EXPECT_EQ(image.minMass, bounds.minMass);
        EXPECT_EQ(image.maxMass, bounds.maxMass);
        EXPECT_EQ(image.minIntensity, bounds.minIntensity);
        EXPECT_EQ(image.maxIntensity, bounds.maxIntensity);
    }
}

TEST(T2DFiles, KeepTheUnsignedAndClampTheNegativeIntensities)
{
    TempFolder folder;
    (void)WriteT2D(folder, {{1, 1, 2, ""}, {2, 2, 2, ""}});
    const ImportRun unsignedRun = ImportT2D(folder / FileName(0));
    ASSERT_TRUE(unsignedRun.done) << unsignedRun.error;
    EXPECT_EQ(unsignedRun.tmp.images.at(0).scans.at(0).points.at(2).second, 65535.0);
    const ImportRun signedRun = ImportT2D(folder / FileName(1));
    ASSERT_TRUE(signedRun.done) << signedRun.error;
    // -5 and -2^31 are stored as 0.
    EXPECT_EQ(signedRun.tmp.images.at(0).scans.at(0).points.at(0).second, 0.0);
    EXPECT_EQ(signedRun.tmp.images.at(0).scans.at(0).points.at(4).second, 0.0);
    EXPECT_EQ(signedRun.tmp.images.at(0).minIntensity, 0.0);
}

TEST(T2DFiles, DamagedFilesFailWithTheirMessage)
{
    struct Case
    {
        const char* damage;
        int compression;
        const char* message;
        bool prefix = false; // the message starts the error
    };
    const Case cases[] = {
        {"size=100", 1, "Unable to read data"},
        {"signature=0x1234A55A", 1, "FileHeader signature is not 0xA55A1234"},
        {"headersize=100", 1, "FileHeader size is 100 and should be 164"},
        {"spectrumheadersize=300", 1, "SpectrumHeader size is 300 and should be 320"},
        {"trailersize=65535", 1, "Unable to read data"},
        {"trailersize=10", 1, "Unable to read data"},
        {"trailersignature=0", 1, "Trailer signature is not 0x5AA54321"},
        {"count=4", 1,
         "Bad data format in 'input.xml': the trailer's spectrum count 4 needs more than the 1144 "
         "bytes the file holds for spectra"},
        {"count=2147483647", 2,
         "Bad data format in 'input.xml': the trailer's spectrum count 2147483647 needs more than "
         "the ",
         true},
        {"spectrumsignature=0x5A5A1244", 1, "SpectrumHeader signature is not 0x5A5A1243"},
        {"blocklength=2147483647", 1, "Unable to read data"},
        {"blocklength=-1", 1, "Unable to read data"},
        {"format=0", 1, "Unknown intensity encoded format"},
        {"format=5", 2, "Unknown intensity encoded format"},
        {"valuecount=7", 1, "Nb bytes does not correspond to sizeof * number of values"},
        {"valuecount=-8", 1, "Nb bytes does not correspond to sizeof * number of values"},
        {"valuecount=9", 2, "decompress error"},
        {"valuecount=7", 2, "decompress error"},
        {"cut=4", 2, "decompress error"},
        {"valuecount=2147483647", 2, "decompress error"},
        {"valuecount=-1", 2, "decompress error"},
        {"compression=3", 1, "Unknown compression type"},
        {"equation=0", 1, "Unknown equationType"},
        {"equation=5", 2, "Unknown equationType"},
    };
    std::vector<T2DFile> files;
    for (const Case& c : cases)
        files.push_back({4, c.compression, 1, c.damage});
    TempFolder folder;
    (void)WriteT2D(folder, files);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].damage);
        const ImportRun run = ImportT2D(folder / FileName(i));
        EXPECT_FALSE(run.done);
        if (cases[i].prefix)
            EXPECT_EQ(run.error.rfind(cases[i].message, 0), 0u) << run.error;
        else
            EXPECT_EQ(run.error, cases[i].message);
    }
}

TEST(T2DFiles, StopAtTheTrailersCountOrAtTheUsersRequest)
{
    TempFolder folder;
    (void)WriteT2D(folder, {{1, 1, 1, "count=0"}, {3, 2, 3, "count=2"}, {1, 2, 4, ""}});
    const ImportRun empty = ImportT2D(folder / FileName(0));
    ASSERT_TRUE(empty.done) << empty.error;
    ASSERT_TRUE(empty.tmp.complete);
    ASSERT_EQ(empty.tmp.images.size(), 1u);
    EXPECT_TRUE(empty.tmp.images[0].scans.empty());
    EXPECT_EQ(empty.tmp.images[0].maxMass, 0.0);

    const ImportRun two = ImportT2D(folder / FileName(1));
    ASSERT_TRUE(two.done) << two.error;
    EXPECT_EQ(two.tmp.images.at(0).scans.size(), 2u);

    StopAfterReports progress(1);
    const ImportRun stopped = ImportT2D(folder / FileName(2), &progress);
    EXPECT_FALSE(stopped.done);
    EXPECT_EQ(stopped.error, "Interrupt by user");
    EXPECT_EQ(progress.fractions, (std::vector<double>{1.0 / 3, 2.0 / 3}));
}

TEST(T2DFiles, AreRecognisedByTheirHeader)
{
    struct Case
    {
        const char* damage;
        int type;
    };
    const Case cases[] = {
        {"", kT2D},
        {"count=0", kT2D},
        {"spectrumheadersize=300", 52},
        {"headersize=165", 52},
        {"signature=0", 52},
        {"size=163", 52},
        {"size=164", kT2D},
    };
    std::vector<T2DFile> files;
    for (const Case& c : cases)
        files.push_back({2, 1, 1, c.damage});
    TempFolder folder;
    (void)WriteT2D(folder, files);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].damage);
        EXPECT_EQ(DetectMSDataFileType(PathOf(folder / FileName(i))), cases[i].type);
    }
}
