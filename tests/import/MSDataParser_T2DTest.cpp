/*
 * Checks the import of T2D files against samples that a Python script builds. WriteT2D hands the
 * script a list of files in one shell run and reads back the points it computed; ImportT2D then
 * feeds the bytes of one file to the import. The import tests call them in that order and compare
 * scans, bounds or error texts, while the last test asks for the detected type of the files on
 * disk. Samples and expectations are matched by index alone: entry i becomes i.t2d, so their
 * vectors must keep the same order.
 */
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
// The two literals are joined at compile time, so SPX_TEST_DATA_DIR must itself be a string
// literal, not a variable.
const std::string kScript = SPX_TEST_DATA_DIR "/import/t2d_samples.py";

struct T2DFile
{
    int format = 1;
    int compression = 1;
    int equation = 1;
    // Empty leaves the file as the script builds it.
    std::string damage; // the script's FIELD=VALUE arguments
};

/// Writes folder/0.t2d, folder/1.t2d ... through one run of the script; the points it expects
/// the import to keep from each.
std::vector<Points> WriteT2D(const TempFolder& folder, const std::vector<T2DFile>& files)
{
    std::string list;
    // One line a file: path, format, compression, equation, then the damage, which comes last so
    // that an empty one leaves the other arguments in place. The entry {3, 2, 3, "count=2"} at
    // index 1 ends in "1.t2d 3 2 3 count=2".
    for (std::size_t i = 0; i < files.size(); ++i)
        list += folder / (std::to_string(i) + ".t2d") + " " + std::to_string(files[i].format) +
                " " + std::to_string(files[i].compression) + " " +
                std::to_string(files[i].equation) + " " + files[i].damage + "\n";
    TempFolder::WriteBytes(folder / "list", list);
    std::string output;
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value. When the script fails, its output becomes the failure text and the code goes on to
    // read the points.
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
    // The bytes are passed on without the path, which is why the error texts below speak of
    // 'input.xml' and not of 0.t2d.
    return RunImport(TempFolder::ReadBytes(path), kT2D, ParsedTmpFileManager::Parameters(1.0e6),
                     progress);
}

std::string FileName(std::size_t i)
{
    return std::to_string(i) + ".t2d";
}
} // namespace

TEST(T2DFiles, GiveTheCalibratedMassesOfEveryFormatAndCompression)
{
    // 4 formats, 2 compressions and 4 equations give 32 files, written by one run of the script.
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
        // The script gives one flat list of points for a file, so the points of the three scans
        // are joined in scan order before the comparison, which allows no tolerance.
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
    // 65535 has all 16 bits set. Taken as a signed 16-bit number it would be -1, and clamping
    // would turn it into 0.
    EXPECT_EQ(unsignedRun.tmp.images.at(0).scans.at(0).points.at(2).second, 65535.0);
    const ImportRun signedRun = ImportT2D(folder / FileName(1));
    ASSERT_TRUE(signedRun.done) << signedRun.error;
    // -5 and -2^31 are stored as 0.
    EXPECT_EQ(signedRun.tmp.images.at(0).scans.at(0).points.at(0).second, 0.0);
    EXPECT_EQ(signedRun.tmp.images.at(0).scans.at(0).points.at(4).second, 0.0);
    EXPECT_EQ(signedRun.tmp.images.at(0).minIntensity, 0.0);
}

// Every refusal names the file and the field that shows the damage.
TEST(T2DFiles, DamagedFilesFailWithTheirMessage)
{
    struct Case
    {
        const char* damage;
        int compression;
        const char* message;
        bool prefix = false; // the message starts the error
    };
    // The numbers in the texts follow from the samples. Uncompressed, 1340 bytes less 164 for the
    // file header and 32 for the trailer leave 1144 for spectra, while four spectrum headers of
    // 320 bytes alone take 1280. A value has 8 bytes, so a valueCount of 7 asks for 56 of the 64
    // bytes present, and 2147483647 asks for 17179869176. With compression 2 the first block has
    // 44 bytes, and cut=4 leaves 40. A change to the script's samples changes these texts.
    const Case cases[] = {
        {"size=100", 1,
         "Unable to read data in 'input.xml': the file header (164 bytes at byte 0) runs past the "
         "end of the file (100 bytes)"},
        {"signature=0x1234A55A", 1,
         "FileHeader signature is not 0xA55A1234 in 'input.xml': the file header's signature is "
         "0x1234A55A"},
        {"headersize=100", 1,
         "FileHeader size is 100 and should be 164 in 'input.xml': the file header's header size"},
        {"spectrumheadersize=300", 1,
         "SpectrumHeader size is 300 and should be 320 in 'input.xml': the file header's spectrum "
         "header size"},
        {"trailersize=65535", 1,
         "Unable to read data in 'input.xml': the trailer size 65535 is more than the file's 1340 "
         "bytes"},
        {"trailersize=10", 1,
         "Unable to read data in 'input.xml': the trailer of trailer size 10 (20 bytes at byte "
         "1330) runs past the end of the file (1340 bytes)"},
        {"trailersignature=0", 1,
         "Trailer signature is not 0x5AA54321 in 'input.xml': the trailer's signature is 0x0"},
        {"count=4", 1,
         "Bad data format in 'input.xml': the trailer's spectrum count 4 needs more than the 1144 "
         "bytes the file holds for spectra"},
        {"count=2147483647", 2,
         "Bad data format in 'input.xml': the trailer's spectrum count 2147483647 needs more than "
         "the ",
         true},
        {"spectrumsignature=0x5A5A1244", 1,
         "SpectrumHeader signature is not 0x5A5A1243 in 'input.xml': spectrum 1's signature is "
         "0x5A5A1244"},
        {"blocklength=2147483647", 1,
         "Unable to read data in 'input.xml': spectrum 1's data block (blockLength 2147483647) "
         "runs past the end of the file (1340 bytes)"},
        {"blocklength=-1", 1,
         "Unable to read data in 'input.xml': spectrum 1's data block (blockLength -1) runs past "
         "the end of the file (1340 bytes)"},
        {"format=0", 1,
         "Unknown intensity encoded format in 'input.xml': spectrum 1's intensity format is 0"},
        {"format=5", 2,
         "Unknown intensity encoded format in 'input.xml': spectrum 1's intensity format is 5"},
        {"valuecount=7", 1,
         "Nb bytes does not correspond to sizeof * number of values in 'input.xml': spectrum 1's "
         "valueCount 7 and blockLength 64 disagree (8 bytes a value)"},
        {"valuecount=-8", 1,
         "Nb bytes does not correspond to sizeof * number of values in 'input.xml': spectrum 1's "
         "valueCount -8 and blockLength 64 disagree (8 bytes a value)"},
        {"valuecount=9", 2,
         "decompress error in 'input.xml': spectrum 1's data block (blockLength 44) inflates to "
         "64 bytes, not the 72 bytes of its valueCount 9"},
        {"valuecount=7", 2,
         "decompress error in 'input.xml': spectrum 1's data block (blockLength 44) inflates "
         "past the 56 bytes of its valueCount 7"},
        {"cut=4", 2,
         "decompress error in 'input.xml': spectrum 1's data block (blockLength 40) does not "
         "inflate: the stream is cut short"},
        {"valuecount=2147483647", 2,
         "decompress error in 'input.xml': spectrum 1's valueCount 2147483647 and blockLength "
         "44: no zlib block of that length inflates to 17179869176 bytes"},
        {"valuecount=-1", 2,
         "decompress error in 'input.xml': spectrum 1's valueCount -1 and blockLength 44: no zlib "
         "block of that length inflates to -8 bytes"},
        {"compression=3", 1,
         "Unknown compression type in 'input.xml': spectrum 1's compression is 3"},
        {"equation=0", 1, "Unknown equationType in 'input.xml': spectrum 1's equationType is 0"},
        {"equation=5", 2, "Unknown equationType in 'input.xml': spectrum 1's equationType is 5"},
    };
    std::vector<T2DFile> files;
    // Format 4 and equation 1 are the base of these files; a damage such as format=0 then replaces
    // the one field.
    for (const Case& c : cases)
        files.push_back({4, c.compression, 1, c.damage});
    TempFolder folder;
    (void)WriteT2D(folder, files);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(cases[i].damage);
        const ImportRun run = ImportT2D(folder / FileName(i));
        EXPECT_FALSE(run.done);
        // rfind from position 0 can match only at the start, so a result of 0 means that the error
        // begins with the message; the byte count after it is left open.
        if (cases[i].prefix)
            EXPECT_EQ(run.error.rfind(cases[i].message, 0), 0u) << run.error;
        else
            EXPECT_EQ(run.error, cases[i].message);
    }
}

TEST(T2DFiles, StopAtTheTrailersCountOrAtTheUsersRequest)
{
    // The first two files claim fewer spectra than the three the script writes. The trailer's
    // count decides, and the spectra beyond it are no error.
    TempFolder folder;
    (void)WriteT2D(folder, {{1, 1, 1, "count=0"}, {3, 2, 3, "count=2"}, {1, 2, 4, ""}});
    const ImportRun empty = ImportT2D(folder / FileName(0));
    ASSERT_TRUE(empty.done) << empty.error;
    ASSERT_TRUE(empty.tmp.complete);
    // A count of 0 still gives one complete image, without scans and with a largest mass of 0.
    ASSERT_EQ(empty.tmp.images.size(), 1u);
    EXPECT_TRUE(empty.tmp.images[0].scans.empty());
    EXPECT_EQ(empty.tmp.images[0].maxMass, 0.0);

    const ImportRun two = ImportT2D(folder / FileName(1));
    ASSERT_TRUE(two.done) << two.error;
    EXPECT_EQ(two.tmp.images.at(0).scans.size(), 2u);

    // Progress is the share of the spectra done: 1/3, then 2/3. The run ends there, so no report
    // of 3/3 follows.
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
    // The header alone decides. It is 164 bytes long, so size=164 is still recognised with no
    // spectrum or trailer behind it, while 163 is one byte short. A wrong signature or a wrong
    // header size gives 52, and the trailer's count plays no part.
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
