/*
 * Checks the path of one imported file from parser to built image. A scripted DataParser writes
 * file, image and scan headers with their points, and ReadTmpFile reads the result back, so that
 * bounds, dropped points and error texts can be compared. A ParsedTmpFileManager test then takes a
 * small mzXML file through the steps in order: Init, destination, tmp file, parser, run, image
 * builder, images. Steps called too early must fail with their own message, which the test clears
 * before going on. The last tests cover the file types that have a parser and the naming of
 * several images.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "base/NException.h"
#include "import/DataParser.h"
#include "import/ImportMessages.h"
#include "import/ReduceImageManager.h"
#include "msrun/MSImageAxes.h"
#include "prefs/NLCMSPreferences.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <new>

using namespace fixtures;

namespace
{
/// Writes two images through the record operations, as a reader does.
class ScriptedParser : public DataParser
{
public:
    int pointCount = 3;

    // Each header is written twice: with false before its contents, to take its place in the file,
    // and with true after them, when counts and bounds are known. The nesting matters: a scan is
    // closed before the next scan or its image, and the file header comes last.
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override
    {
        SetFileHeader(inputPath.GetString(), 0);
        if (!WriteFileHeader(false))
            return false;
        for (int image = 0; image < 2; ++image)
        {
            // The bounds start inverted, so the first stored point sets both minimum and maximum.
            // An image that stores no point is expected to end with zeros instead.
            SetImageHeader(image, DBL_MAX, -DBL_MAX, 0, DBL_MAX, -DBL_MAX);
            WriteImageHeader(false);
            for (int scan = 0; scan < 2; ++scan)
            {
                ++GetImageHeaderRecord().scanCount;
                SetScanHeader(10 * image + scan, 0.5 * scan, 0);
                WriteScanHeader(false);
                for (int i = 0; i < pointCount; ++i)
                {
                    // Image 1 lies wholly below the mass window.
                    const double mass = (image == 0 ? 500.0 : 100.0) + i;
                    // Three points give 10, -5 and 30; the negative one needs a pointCount of at
                    // least 2.
                    const double intensity = i == 1 ? -5.0 : 10.0 * (i + 1);
                    StorePoint(mass, intensity, parameters);
                }
                // A NaN mass and an infinite intensity must both be dropped. Mass 502 lies inside
                // the window, so the second point can only fall to its intensity, and image 1
                // stays empty only if it does.
                StorePoint(NAN, 1.0, parameters);
                StorePoint(502.0, INFINITY, parameters);
                if (!WriteScanHeader(true))
                    return false;
            }
            WriteImageHeader(true);
        }
        // Set again because the first header went out with 0 images; the final one must carry 2.
        SetFileHeader(inputPath.GetString(), 2);
        return WriteFileHeader(true);
    }
};

struct ScriptedRun
{
    bool done = false;
    std::string error;
    TmpFile tmp;
};

// A relative tmpName lands in a temporary folder and an absolute one is used as it is, which lets
// a test name a device. The tmp file is read into the result here, because the folder object ends
// with this function.
ScriptedRun RunScripted(const std::string& inputName, int pointCount,
                        const std::string& tmpName = "parse.tmp")
{
    TempFolder folder;
    ScriptedParser parser;
    parser.pointCount = pointCount;
    ParsedTmpFileManager::Parameters parameters(0.05);
    // The window from 400 up keeps masses 500 to 502 of image 0 and drops 100 to 102 of image 1
    // when pointCount is 3.
    parameters.m_massWindow = true;
    parameters.m_minMass = 400;
    parameters.m_maxMass = 1e9;
    ImportMessages messages;
    ScriptedRun run;
    const std::string tmp = tmpName.front() == '/' ? tmpName : folder / tmpName;
    run.done = parser.Run(PathOf(inputName), PathOf(tmp), parameters, messages);
    run.error = messages.GetImportError().GetText();
    if (tmp != "/dev/full") // reads as endless zeros
        run.tmp = ReadTmpFile(tmp);
    return run;
}
} // namespace

TEST(DataParser, WritesAndRewritesItsRecordsInPlace)
{
    const ScriptedRun run = RunScripted("/data/run.mzXML", 3);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    EXPECT_EQ(run.tmp.name, "/data/run.mzXML");
    EXPECT_EQ(run.tmp.imageCount, 2);
    EXPECT_EQ(run.tmp.one, 1);
    ASSERT_EQ(run.tmp.images.size(), 2u);

    const TmpImage& first = run.tmp.images[0];
    EXPECT_EQ(first.number, 0);
    EXPECT_EQ(first.minMass, 500.0);
    EXPECT_EQ(first.maxMass, 502.0);
    // The negative intensity is stored as 0 and widens the bounds down to 0 only.
    EXPECT_EQ(first.minIntensity, 0.0);
    EXPECT_EQ(first.maxIntensity, 30.0);
    ASSERT_EQ(first.scans.size(), 2u);
    EXPECT_EQ(first.scans[1].number, 1);
    EXPECT_EQ(first.scans[1].time, 0.5);
    EXPECT_EQ(first.scans[1].points, (Points{{500, 10}, {501, 0}, {502, 30}}));

    const TmpImage& second = run.tmp.images[1];
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(second.minMass, 0.0);
    EXPECT_EQ(second.maxMass, 0.0);
    EXPECT_EQ(second.minIntensity, 0.0);
    EXPECT_EQ(second.maxIntensity, 0.0);
    ASSERT_EQ(second.scans.size(), 2u);
    EXPECT_EQ(second.scans[0].number, 10);
    EXPECT_TRUE(second.scans[0].points.empty());
}

TEST(DataParser, RewritesHeadersAlreadyOnDisk)
{
    // Each scan's points are far more than the write buffer holds.
    const ScriptedRun run = RunScripted("in", 150000);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    ASSERT_EQ(run.tmp.images.at(0).scans.size(), 2u);
    EXPECT_EQ(run.tmp.images[0].scans[0].points.size(), 150000u);
    // The last of 150000 points has mass 500 + 149999 and intensity 10 x 150000. Image 1 is not
    // checked here: its masses climb from 100 to 150099 and so reach the window.
    EXPECT_EQ(run.tmp.images[0].scans[0].points.back(), (std::pair<double, double>(150499, 1500000)));
    EXPECT_EQ(run.tmp.images[0].maxMass, 150499.0);
}

TEST(DataParser, KeepsTheLast256BytesOfTheName)
{
    // The path grows to at least 300 bytes before the file name is added, so the 256 bytes kept
    // start in the middle of the folders.
    std::string longName = "/";
    for (int i = 0; longName.size() < 300; ++i)
        longName += "folder" + std::to_string(i) + "/";
    longName += "run.mzXML";
    const ScriptedRun run = RunScripted(longName, 1);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.tmp.name, longName.substr(longName.size() - 256));
}

// The two cases fail at different steps: the missing folder when the file is opened, /dev/full
// when data is written, as that device opens normally but reports a full disk for each write.
TEST(DataParser, FailsWhenTheTmpFileCannotBeWritten)
{
    struct Case
    {
        const char* name;
        std::string tmp;
        std::string text;   // the message's beginning
        std::string reason; // the file, then the system's reason
    };
    for (const Case& c :
         {Case{"missing folder", "no/such/folder/parse.tmp", "Cannot open tmp files to write /",
               "/no/such/folder/parse.tmp: No such file or directory"},
          Case{"full disk", "/dev/full", "Error while writing data in tmp file ",
               "/dev/full: The disk is full"}})
    {
        SCOPED_TRACE(c.name);
        // Only the absolute path must exist beforehand; the missing folder is missing on purpose.
        if (c.tmp.front() == '/' && !std::filesystem::exists(c.tmp))
            GTEST_FAIL() << c.tmp << " is missing";
        const ScriptedRun run = RunScripted("in", 3, c.tmp);
        EXPECT_FALSE(run.done);
        // The path of the temporary folder stands in the middle of the message, so only beginning
        // and end are compared.
        EXPECT_TRUE(run.error.starts_with(c.text)) << run.error;
        EXPECT_TRUE(run.error.ends_with(c.reason)) << run.error;
    }
}

TEST(DataParser, SaysWhenTheMemoryRanOut)
{
    // The failures of an allocation, as the library and as the program's own arrays throw them.
    struct Case
    {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"std::bad_alloc", [] { throw std::bad_alloc(); }},
        {"QMemoryException", [] { throw QMemoryException(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Throws from inside Parse, so Run itself must turn the exception into false and a
        // message. The message names the file without its folder.
        struct FailingParser : DataParser
        {
            explicit FailingParser(std::function<void()> fail) : fail(std::move(fail)) {}
            bool Parse(const NFilePath&, const ParsedTmpFileManager::Parameters&) override
            {
                fail();
                return true;
            }
            std::function<void()> fail;
        } parser(c.fail);
        TempFolder folder;
        ImportMessages messages;
        EXPECT_FALSE(parser.Run(PathOf("/data/run.t2d"), PathOf(folder / "parse.tmp"),
                                ParsedTmpFileManager::Parameters(0.05), messages));
        EXPECT_STREQ(messages.GetImportError().GetText(), "Not enough memory to read 'run.t2d'");
    }
}

TEST(ParsedTmpFileManager, RunsTheStepsOfOneFile)
{
    TempFolder folder;
    TempFolder::WriteBytes(folder / "in.mzXML",
                           MzXml(ScanElement(Scan(5, "PT2S", {{300, 4}})), 1));
    ParsedFileInformation information;
    information.m_inputPath = PathOf(folder / "in.mzXML");
    information.m_destinationFolder = PathOf(folder / "out");
    information.m_destinationName = "in.ims";
    // Stands for a status left from an earlier run; Init must set it back to kNotParsed.
    information.m_status = ParsedFileInformation::kFinished;

    ParsedTmpFileManager manager;
    manager.Init(ImportFormats::GetTypeIndex(37), information, ParsedTmpFileManager::Parameters(0.05));
    EXPECT_EQ(manager.GetInformation().m_status, ParsedFileInformation::kNotParsed);
    EXPECT_STREQ(manager.GetInformation().m_message.GetText(), "-");

    EXPECT_FALSE(manager.RunParser());
    EXPECT_STREQ(manager.GetInformation().m_messages.GetImportError().GetText(),
                 "Parser is empty.");
    manager.GetInformation().m_messages.ClearImportMessages();

    // The destination's folder does not exist.
    EXPECT_FALSE(manager.CreateDestinationFile());
    EXPECT_STREQ(manager.GetInformation().m_messages.GetImportError().GetText(),
                 "Unable to create destination file");
    manager.GetInformation().m_messages.ClearImportMessages();
    std::filesystem::create_directory(folder / "out");
    // Success means that the file could be created, not that it is there: no file is left behind,
    // and one that exists keeps its bytes.
    EXPECT_TRUE(manager.CreateDestinationFile());
    EXPECT_FALSE(std::filesystem::exists(folder / "out/in.ims"));
    TempFolder::WriteBytes(folder / "out/in.ims", "kept");
    EXPECT_TRUE(manager.CreateDestinationFile());
    EXPECT_EQ(TempFolder::ReadBytes(folder / "out/in.ims"), "kept");

    ASSERT_TRUE(manager.CreateTmpFiles());
    const std::string tmp = manager.GetTmpPath().GetText();
    EXPECT_TRUE(std::filesystem::exists(tmp));
    EXPECT_EQ(std::filesystem::path(tmp).extension(), ".tmp");
    ASSERT_TRUE(manager.PrepareParser(nullptr));
    DataParser* parser = manager.GetParser();
    // A second parser is refused, and the one from PrepareParser stays in place, so the pointer
    // held here remains the manager's.
    EXPECT_FALSE(manager.CreateParser());
    EXPECT_EQ(manager.GetParser(), parser);
    // Each run takes the mass step of the preferences.
    NLCMSPreferences preferences;
    preferences.importMassStep = 0.5f;
    manager.SetPreferences(&preferences);
    ASSERT_TRUE(manager.RunParser()) << manager.GetInformation().m_messages.GetImportError().GetText();
    // The parse fits in memory: the file stays empty, and a copy gives its bytes.
    EXPECT_EQ(std::filesystem::file_size(tmp), 0u);
    std::error_code copyError;
    ASSERT_TRUE(manager.CopyTmpFile(PathOf(folder / "kept.tmp"), copyError)) << copyError;
    const TmpFile file = ReadTmpFile(folder / "kept.tmp");
    ASSERT_TRUE(file.complete);
    EXPECT_EQ(file.images.at(0).scans.at(0).points, (Points{{300, 4}}));
    EXPECT_FALSE(manager.BuildImages());
    EXPECT_STREQ(manager.GetInformation().m_messages.GetImportError().GetText(),
                 "ReduceImageManager is empty.");
    manager.GetInformation().m_messages.ClearImportMessages();
    manager.CreateImageBuilder(nullptr);
    ASSERT_TRUE(manager.BuildImages()) << manager.GetInformation().m_messages.GetImportError().GetText();
    const ReduceImageManager::BuiltImage& image = manager.GetImageBuilder()->GetImages().at(0);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.axes->GetXAxis()->GetValue(0), 300.0);
    EXPECT_EQ(image.axes->GetYUnit(), 7); // seconds, as mzXML gives them
    // The file that held "kept" now starts with the image's bytes, so building replaces an
    // existing destination, which CreateDestinationFile left alone.
    EXPECT_EQ(TempFolder::ReadBytes(folder / "out/in.ims").substr(0, 2), "\xBA\xDC");
    EXPECT_TRUE(manager.DeleteTmpFiles());
    EXPECT_FALSE(std::filesystem::exists(tmp));
}

TEST(ParsedTmpFileManager, MakesParsersOnlyForReadFormats)
{
    struct Case
    {
        int fileType;
        bool parser;
    };
    // Type 49 yields no parser, and type 52 below has no index at all, shown by -1.
    for (const Case& c : {Case{37, true}, Case{38, true}, Case{39, true}, Case{40, true},
                          Case{45, true}, Case{49, false}})
    {
        SCOPED_TRACE(c.fileType);
        ParsedTmpFileManager manager;
        manager.Init(ImportFormats::GetTypeIndex(c.fileType), ParsedFileInformation(),
                     ParsedTmpFileManager::Parameters(0.05));
        EXPECT_EQ(manager.CreateParser(), c.parser);
    }
    int mass = 0;
    int scan = 0;
    ASSERT_TRUE(ImportFormats::GetAxisUnits(38, mass, scan));
    EXPECT_EQ(mass, 8);
    EXPECT_EQ(scan, 4);
    EXPECT_EQ(ImportFormats::GetTypeIndex(52), -1);
}

TEST(ParsedTmpFileManager, NumbersTheFilesOfSeveralImages)
{
    ParsedFileInformation information;
    information.m_destinationFolder = PathOf("/data/out");
    information.m_destinationName = "run.ims";
    ParsedTmpFileManager manager;
    manager.Init(1, information, ParsedTmpFileManager::Parameters(0.05));
    struct Case
    {
        int number;
        int count;
        const char* path;
    };
    // Numbers count from 0 but names from 1, padded to two digits: number 2 of 3 gives -03 and
    // number 99 gives -100. A single image gets no suffix.
    for (const Case& c : {Case{0, 1, "/data/out/run.ims"}, Case{0, 3, "/data/out/run-01.ims"},
                          Case{2, 3, "/data/out/run-03.ims"},
                          Case{99, 120, "/data/out/run-100.ims"}})
    {
        NFilePath path;
        manager.GetImageFilePath(c.number, c.count, path);
        EXPECT_STREQ(path.GetText(), c.path);
    }
}
