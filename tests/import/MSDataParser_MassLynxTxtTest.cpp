/*
 * Feeds small MassLynx text exports, built from the helpers below, to the importer and checks what
 * comes back. Each document goes through RunImport, whose result carries the stored scans, the
 * precursors, the warning and the error. The tests fix three rules: function 1 gives the scans,
 * function 2 gives the precursors, and scan numbers are stored one lower than in the text. One
 * test calls the file type detection directly, on files in a temporary folder.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace
{
constexpr int kMassLynx = 40;

const std::string kHeader = "$$ Export\n$$ Sample: A\n\n";

// Each point line carries its own line end, so the newline added here becomes the empty line that
// closes the block.
std::string Ms1(const std::string& scanNumber, const char* minutes, const std::string& points)
{
    return "Scan\t\t" + scanNumber + "\nRetention Time\t" + minutes + "\n\n" + points + "\n";
}

// Two empty lines must stand between the time and Set Mass: with one, the import fails on the
// parent mass line, as a case further down shows.
std::string Ms2(const std::string& scanNumber, const char* minutes, const char* mass)
{
    return "Scan\t\t" + scanNumber + "\nRetention Time\t" + minutes + "\n\n\nSet Mass\t\t" + mass +
           "\nProduct\tlines\n140\t3\n\n";
}

// Functions 1 and 2 hold two scans each; the scan of function 3 must leave no trace in the
// results.
const std::string kExport =
    kHeader + "FUNCTION 1\n\n" + Ms1("1", "0.5", "100.5\t10\n200.25\t-3\n") +
    Ms1("2", "0.75", "150\t5\n") + "FUNCTION 2\n\n" + Ms2("3", "0.6", "445.1") +
    Ms2("4", "0.7", "900") + "FUNCTION 3\n\n" + Ms2("5", "0.8", "500");

// ASSERT macros need a void function and leave only this helper, so the calling test goes on after
// a failure here. Doubles are compared exactly.
void ExpectScans(const ImportRun& run, const std::vector<TmpScan>& scans)
{
    ASSERT_TRUE(run.tmp.complete);
    ASSERT_EQ(run.tmp.images.size(), 1u);
    ASSERT_EQ(run.tmp.images[0].scans.size(), scans.size());
    for (std::size_t s = 0; s < scans.size(); ++s)
    {
        EXPECT_EQ(run.tmp.images[0].scans[s].number, scans[s].number);
        EXPECT_EQ(run.tmp.images[0].scans[s].time, scans[s].time);
        EXPECT_EQ(run.tmp.images[0].scans[s].points, scans[s].points);
    }
}
} // namespace

TEST(MassLynxTxt, ReadsFunction1AndThePrecursorsOfFunction2)
{
    const ImportRun run = RunImport(kExport, kMassLynx);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.warning, "");
    // Scan 1 of the text is stored as number 0, and the intensity -3 as 0, which is also the
    // minimum checked next.
    ExpectScans(run, {{0, 0.5, {{100.5, 10}, {200.25, 0}}}, {1, 0.75, {{150, 5}}}});
    EXPECT_EQ(run.tmp.images[0].minIntensity, 0.0);
    ASSERT_EQ(run.precursors.size(), 2u);
    // Text number 3 less one gives 2 for both fields and for the label.
    EXPECT_EQ(run.precursors[0].scanNumber, 2);
    EXPECT_EQ(run.precursors[0].msmsScanNumber, 2);
    EXPECT_EQ(run.precursors[0].retentionTime, 0.6);
    EXPECT_EQ(run.precursors[0].precursorMass, 445.1);
    EXPECT_STREQ(run.precursors[0].label.GetText(), "2");
    EXPECT_EQ(run.precursors[1].precursorMass, 900);

    // The mass window keeps the precursors inside it only.
    ParsedTmpFileManager::Parameters window(0.05);
    window.m_massWindow = true;
    window.m_minMass = 100;
    window.m_maxMass = 500;
    const ImportRun windowed = RunImport(kExport, kMassLynx, window);
    ASSERT_TRUE(windowed.done) << windowed.error;
    ASSERT_EQ(windowed.precursors.size(), 1u);
    EXPECT_EQ(windowed.precursors[0].precursorMass, 445.1);

    // After the time window ends function 1, the reader looks ahead for function 2.
    ParsedTmpFileManager::Parameters time(0.05);
    time.m_timeWindow = true;
    // The second scan at 0.75 lies past 0.6 and ends function 1. In function 2 the precursor at
    // 0.6 sits on the limit and stays, the one at 0.7 goes.
    time.m_maxTime = 0.6;
    const ImportRun early = RunImport(kExport, kMassLynx, time);
    ASSERT_TRUE(early.done) << early.error;
    ExpectScans(early, {{0, 0.5, {{100.5, 10}, {200.25, 0}}}});
    ASSERT_EQ(early.precursors.size(), 1u);
    EXPECT_EQ(early.precursors[0].retentionTime, 0.6);
}

TEST(MassLynxTxt, KeepsTheExactLineForms)
{
    struct Case
    {
        const char* name;
        std::string document;
        std::vector<TmpScan> scans;
    };
    // A scan line has three tab-separated fields, with the number last. Four or two fields make
    // the reader pass on to the next scan line without an error. The last case still yields one
    // image, only without scans.
    const Case cases[] = {
        {"only function 1, ending at the end of the file",
         kHeader + "FUNCTION 1\n\n" + Ms1("5", "1.5", "100\t1\n"),
         {{4, 1.5, {{100, 1}}}}},
        {"a scan line of 4 fields is skipped with its block",
         kHeader + "FUNCTION 1\n" + "Scan\t\t1\tx\nRetention Time\t1\n\n" + Ms1("2", "2", "7\t8\n"),
         {{1, 2, {{7, 8}}}}},
        {"a scan line without its last tab-separated number is skipped",
         kHeader + "FUNCTION 1\n" + "Scan\t1\n" + Ms1("2", "2", "7\t8"),
         {{1, 2, {{7, 8}}}}},
        {"the first function is 2: no scan",
         kHeader + "FUNCTION 2\n\n" + Ms2("1", "0.5", "300"),
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(c.document, kMassLynx);
        ASSERT_TRUE(run.done) << run.error;
        ExpectScans(run, c.scans);
    }
}

TEST(MassLynxTxt, FailsOnDamagedBlocksWithTheirMessage)
{
    struct Case
    {
        const char* name;
        std::string document;
        const char* message;
    };
    // The scan number in a message is the stored one, so Scan 3 is reported as scan 2 and Scan 8
    // as MSMS scan 7. The function line is matched exactly, in capitals and with one blank.
    const Case cases[] = {
        {"no function line", kHeader, "Error while getting file header line"},
        {"a scan before any function", kHeader + Ms1("1", "1", "5\t6\n"), "Bad file format"},
        {"a function line in lower case", kHeader + "function 1\n" + Ms1("1", "1", "5\t6\n"),
         "Bad file format"},
        {"two blanks in the function line", kHeader + "FUNCTION  1\n", "Bad file format"},
        {"no retention time line", kHeader + "FUNCTION 1\nScan\t\t3\n\n100\t1\n",
         "Error while parsing time line in scan 2"},
        {"no empty line after the retention time",
         kHeader + "FUNCTION 1\nScan\t\t3\nRetention Time\t1\n100\t1\n",
         "Error while parsing time line in scan 2"},
        {"the file ends after the scan line", kHeader + "FUNCTION 1\nScan\t\t3\n",
         "Error while parsing time line in scan 2"},
        {"a point line of 3 fields", kHeader + "FUNCTION 1\n" + Ms1("1", "1", "5\t6\t7\n"),
         "Error while parsing point value line in scan 0"},
        {"a point line of 1 field", kHeader + "FUNCTION 1\n" + Ms1("1", "1", "5\n"),
         "Error while parsing point value line in scan 0"},
        {"an MS/MS scan without its time line",
         kHeader + "FUNCTION 2\nScan\t\t8\nSet Mass\t\t300\n",
         "Error while parsing time line in MSMS scan 7"},
        {"an MS/MS scan without its parent mass",
         kHeader + "FUNCTION 2\nScan\t\t8\nRetention Time\t1\n\n\nProduct\t1\t2\n",
         "Error while parsing parent mass line in MSMS scan 7"},
        {"an MS/MS scan with one empty line before the parent mass",
         kHeader + "FUNCTION 2\nScan\t\t8\nRetention Time\t1\n\nSet Mass\t\t300\n",
         "Error while parsing parent mass line in MSMS scan 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(c.document, kMassLynx);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, c.message);
    }
}

TEST(MassLynxTxt, IsRecognisedByItsFirstScanLine)
{
    struct Case
    {
        const char* name;
        std::string document;
        int type;
    };
    // The first line beginning with Scan decides alone: after a Scans line, a correct scan line no
    // longer helps. The zero byte needs the explicit length 13, because a string built from a
    // plain literal would end at that byte.
    const Case cases[] = {
        {"an export", kExport, kMassLynx},
        {"a scan line first (refused later, on import)", Ms1("1", "1", "5\t6\n"), kMassLynx},
        {"the first Scan line is no scan line", kHeader + "Scans\t\t1\n" + Ms1("1", "1", ""), 52},
        {"no Scan line", kHeader + "FUNCTION 1\n", 52},
        {"a zero byte before the first scan line",
         std::string("FUNCTION 1\n\0\n", 13) + Ms1("1", "1", "5\t6\n"), 52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TempFolder::WriteBytes(folder / "export.txt", c.document);
        EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "export.txt")), c.type);
    }
    // Detection looks for no function line, but the import needs one before the first scan.
    const ImportRun refused = RunImport(Ms1("1", "1", "5\t6\n"), kMassLynx);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.error, "Bad file format");
}

TEST(MassLynxTxt, StopsAtTheUsersRequest)
{
    // The empty line, the first scan line and the second scan line each give a report, and the
    // third report stops the run. The message still names scan 0, the last scan read.
    StopAfterReports progress(2);
    const ImportRun run =
        RunImport(kExport, kMassLynx, ParsedTmpFileManager::Parameters(0.05), &progress);
    EXPECT_FALSE(run.done);
    // The third line of function 1 is the second scan's line.
    EXPECT_EQ(run.error, "Interrupt by user in scan 0");
    ASSERT_EQ(progress.fractions.size(), 3u);
    EXPECT_LT(progress.fractions[0], progress.fractions[2]);
}
