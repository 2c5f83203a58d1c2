/*
 * Builds tab-separated text exports in memory, imports them with the format number kAnalyst and
 * compares the scans, warnings and errors that come back. Header and ScanHeader write the lines
 * that announce how many scans and points follow, so a test can announce more than it supplies. A
 * fault in a scan leaves the import done with a warning, while a bad first line or a stop request
 * ends it with an error. Detection is checked by writing such documents to a temporary file.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/ImportFormats.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace
{
constexpr int kAnalyst = 39;

// Gives a first line of six fields. The count is what the document announces and need not match
// the scans a test appends.
std::string Header(int scans)
{
    return "Sample\tA\t1\t2\tScans\t" + std::to_string(scans) + "\n";
}

std::string ScanHeader(int number, const char* minutes, int points)
{
    return "Scan\t" + std::to_string(number) + "\tTime\t" + minutes + "\tPoints\t" +
           std::to_string(points) + "\n";
}

// A negative minScan leaves the scan window off. Windows(10, 1) turns it on and, in the table
// below, drops the first scan and keeps the second.
ParsedTmpFileManager::Parameters Windows(double maxTime, double minScan = -1)
{
    ParsedTmpFileManager::Parameters parameters(0.05);
    parameters.m_timeWindow = true;
    parameters.m_minTime = 0;
    parameters.m_maxTime = maxTime;
    if (minScan >= 0)
    {
        parameters.m_scanWindow = true;
        parameters.m_minScan = minScan;
        parameters.m_maxScan = 1000;
    }
    return parameters;
}

struct Expected
{
    std::vector<TmpScan> scans;
    std::string warning;
};
} // namespace

TEST(AnalystTxt, ReadsScansWithExactFieldCounts)
{
    // The first scan announces 3 points, and the two empty lines among them use up none of that
    // count. The intensity -4 is expected back as 0.
    const std::string twoScans = Header(2) + ScanHeader(11, "0.5", 3) + "100.5\t10\n\n" +
                                 "200.25\t-4\n\n300\t7.5\n" + ScanHeader(12, "1.25", 1) +
                                 "150\t2\n";
    struct Case
    {
        const char* name;
        std::string document;
        ParsedTmpFileManager::Parameters parameters;
        Expected expected;
    };
    const ParsedTmpFileManager::Parameters all(0.05);
    // A malformed point line uses up one announced point, so of two lines only "8 9" is kept.
    // Counts of 2147483647 must end with the document, keeping what was read; the warning then
    // names the position reached, scan 3 after two scans. In a scan outside the windows the empty
    // line is one of the 2 announced lines, which leaves the header of scan 2 as the next line.
    const Case cases[] = {
        {"two scans, empty lines between points, a negative intensity",
         twoScans,
         all,
         {{{11, 0.5, {{100.5, 10}, {200.25, 0}, {300, 7.5}}}, {12, 1.25, {{150, 2}}}}, ""}},
        {"a tab at the end of a line adds no field",
         "S\tA\t1\t2\tScans\t1\t\n"
         "Scan\t3\tTime\t2\tPoints\t1\t\n"
         "5\t6\t\n",
         all,
         {{{3, 2, {{5, 6}}}}, ""}},
        {"a scan header of 7 fields: its lines are read as the next scans'",
         Header(2) + "Scan\t1\tTime\t1\tPoints\t1\tx\n" + ScanHeader(2, "2", 1) + "5\t6\n",
         all,
         {{{2, 2, {{5, 6}}}}, "Error while parsing scan header line in scan 1"}},
        {"a point line of 3 fields counts as read",
         Header(1) + ScanHeader(1, "1", 2) + "5\t6\t7\n8\t9\n",
         all,
         {{{1, 1, {{8, 9}}}}, "Error while parsing point value line in scan 1"}},
        {"a point line of 1 field",
         Header(1) + ScanHeader(1, "1", 2) + "5\n8\t9\n",
         all,
         {{{1, 1, {{8, 9}}}}, "Error while parsing point value line in scan 1"}},
        {"a scan announcing 0 points is not written",
         Header(2) + ScanHeader(1, "1", 0) + ScanHeader(2, "2", 1) + "5\t6\n",
         all,
         {{{2, 2, {{5, 6}}}}, ""}},
        {"more scans announced than the file holds",
         Header(2147483647) + ScanHeader(1, "1", 1) + "5\t6\n" + ScanHeader(2, "2", 1) + "7\t8\n",
         all,
         {{{1, 1, {{5, 6}}}, {2, 2, {{7, 8}}}}, "Error while getting scan header line in scan 3"}},
        {"more points announced than the file holds",
         Header(1) + ScanHeader(1, "1", 2147483647) + "5\t6\n7\t8\n",
         all,
         {{{1, 1, {{5, 6}, {7, 8}}}}, "Error while getting point value line in scan 1"}},
        {"the first scan after the time window ends the read",
         twoScans + ScanHeader(13, "9", 1),
         Windows(1),
         {{{11, 0.5, {{100.5, 10}, {200.25, 0}, {300, 7.5}}}}, ""}},
        {"empty lines count as point lines outside the windows",
         Header(2) + ScanHeader(1, "1", 2) + "5\t6\n\n" + ScanHeader(2, "2", 1) + "7\t8\n",
         Windows(10, 1),
         {{{2, 2, {{7, 8}}}}, ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(c.document, kAnalyst, c.parameters);
        ASSERT_TRUE(run.done) << run.error;
        // A fault that gives a warning is not an error, so this stays empty for each case.
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.warning, c.expected.warning);
        ASSERT_TRUE(run.tmp.complete);
        ASSERT_EQ(run.tmp.images.size(), 1u);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(run.tmp.images[0].scans.size(), c.expected.scans.size());
        for (std::size_t s = 0; s < c.expected.scans.size(); ++s)
        {
            EXPECT_EQ(run.tmp.images[0].scans[s].number, c.expected.scans[s].number);
            EXPECT_EQ(run.tmp.images[0].scans[s].time, c.expected.scans[s].time);
            EXPECT_EQ(run.tmp.images[0].scans[s].points, c.expected.scans[s].points);
        }
        // The bounds stored with the image must agree with those WithBounds gives for the same
        // image.
        const TmpImage bounds = WithBounds(run.tmp.images[0]);
        EXPECT_EQ(run.tmp.images[0].minIntensity, bounds.minIntensity);
        EXPECT_EQ(run.tmp.images[0].maxMass, bounds.maxMass);
    }
}

TEST(AnalystTxt, RefusesOtherFirstLines)
{
    // In order: seven fields, five fields, and a count that is not a number. The lines that follow
    // are well formed, so the first line alone causes the refusal.
    for (const std::string first :
         {"S\tA\t1\t2\tScans\t1\tx\n", "S\tA\t1\t2\t1\n", "S\tA\t1\t2\tScans\tmany\n"})
    {
        SCOPED_TRACE(first);
        const std::string document = first + ScanHeader(1, "1", 1) + "5\t6\n";
        const ImportRun run = RunImport(document, kAnalyst);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, "Bad file format");
        TempFolder folder;
        TempFolder::WriteBytes(folder / "export.txt", document);
        EXPECT_NE(DetectMSDataFileType(PathOf(folder / "export.txt")), kAnalyst);
    }
    // The same file name and scan lines with a good first line are detected, which ties the
    // results above to the first line.
    TempFolder folder;
    TempFolder::WriteBytes(folder / "export.txt", Header(1) + ScanHeader(1, "1", 1) + "5\t6\n");
    EXPECT_EQ(DetectMSDataFileType(PathOf(folder / "export.txt")), kAnalyst);
    // With no line to fetch, the import fails before the format check and reports a different
    // error.
    const ImportRun empty = RunImport("", kAnalyst);
    EXPECT_FALSE(empty.done);
    EXPECT_EQ(empty.error, "Error while getting file header line");
}

TEST(AnalystTxt, StopsAtTheUsersRequest)
{
    StopAfterReports progress(1);
    const std::string document =
        Header(4) + ScanHeader(1, "1", 1) + "5\t6\n" + ScanHeader(2, "2", 1) + "7\t8\n";
    const ImportRun run =
        RunImport(document, kAnalyst, ParsedTmpFileManager::Parameters(0.05), &progress);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.error, "Interrupt by user in scan 2");
    // Each fraction is the scan's position over the announced count, 1/4 and 2/4, although the
    // document holds two scans. The second report is still recorded, and the stop is reported for
    // scan 2.
    EXPECT_EQ(progress.fractions, (std::vector<double>{0.25, 0.5}));
}
