/*
 * Imports mzXML documents built in memory and checks the stored scans, precursors, warnings and
 * error texts. A test fills MzXmlScan values, turns them into elements, wraps these with a scan
 * count and hands the text to RunImport; to break something, it replaces the peaks element or
 * edits the finished text. Scans may be decoded ahead and side by side, so several tests fix that
 * results, the first warning and the first error still follow document order. Level 1 scans become
 * stored scans, while level 2 scans become precursors.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/ImportProgress.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace fixtures;

namespace
{
constexpr int kMzXml = 37;

// All values here are sums of a few powers of two, so they survive a 32-bit float unchanged and
// one expected list serves both precisions.
const Points kFirst = {{100.5, 10.0}, {200.25, 20.0}, {300.125, 0.5}};
const Points kSecond = {{150.0, 1000.0}, {250.5, 3.0}};

std::string TwoScans(int precision, bool zlib)
{
    MzXmlScan first = Scan(1, "PT1.5S", kFirst);
    MzXmlScan second = Scan(2, "PT3S", kSecond);
    first.precision = second.precision = precision;
    first.zlib = second.zlib = zlib;
    return MzXml(ScanElement(first) + ScanElement(second), 2);
}
} // namespace

TEST(MSDataParser_MzXML, WritesScansAndPointsAtTheirOffsets)
{
    struct Case
    {
        const char* name;
        int precision;
        bool zlib;
    };
    for (const Case& c : {Case{"32-bit", 32, false}, Case{"64-bit", 64, false},
                          Case{"zlib 32-bit", 32, true}, Case{"zlib 64-bit", 64, true}})
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(TwoScans(c.precision, c.zlib), kMzXml);
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.warning, "");
        ASSERT_TRUE(run.tmp.complete);
        EXPECT_EQ(run.tmp.imageCount, 1);
        EXPECT_EQ(run.tmp.one, 1);
        EXPECT_NE(run.tmp.name.find("input.xml"), std::string::npos);
        ASSERT_EQ(run.tmp.images.size(), 1u);
        const TmpImage& image = run.tmp.images[0];
        EXPECT_EQ(image.number, 0);
        // Bounds cover both scans together: the mass limits and the lowest intensity come from the
        // first scan, the highest intensity from the second.
        EXPECT_DOUBLE_EQ(image.minMass, 100.5);
        EXPECT_DOUBLE_EQ(image.maxMass, 300.125);
        EXPECT_DOUBLE_EQ(image.minIntensity, 0.5);
        EXPECT_DOUBLE_EQ(image.maxIntensity, 1000.0);
        ASSERT_EQ(image.scans.size(), 2u);
        EXPECT_EQ(image.scans[0].number, 1);
        EXPECT_DOUBLE_EQ(image.scans[0].time, 1.5);
        EXPECT_EQ(image.scans[0].points, kFirst);
        EXPECT_EQ(image.scans[1].number, 2);
        EXPECT_DOUBLE_EQ(image.scans[1].time, 3.0);
        EXPECT_EQ(image.scans[1].points, kSecond);
    }
}

TEST(MSDataParser_MzXML, KeepsEveryFinitePointOfLongScans)
{
    // Thousands of points, with non-finite values and negative intensities spread over them.
    Points points;
    Points kept;
    // 2600 points give masses from 300 to 1599.5 in steps of 0.5, all exact as 32-bit floats.
    for (int i = 0; i < 2600; ++i)
    {
        double mass = 300 + 0.5 * i;
        double intensity = i % 7 == 3 ? -2.0 * i : 1.0 + i;
        // Six points get an infinite mass and eight others a not-a-number intensity, so 14 of the
        // 2600 must vanish.
        if (i % 500 == 17)
            mass = std::numeric_limits<double>::infinity();
        if (i % 333 == 5)
            intensity = std::numeric_limits<double>::quiet_NaN();
        points.emplace_back(mass, intensity);
        // States the reader's rule for the expected list: one non-finite value drops the whole
        // pair, and a negative intensity becomes 0. Point 3 has -6 and is kept as 0.
        if (std::isfinite(mass) && std::isfinite(intensity))
            kept.emplace_back(mass, intensity < 0 ? 0.0 : intensity);
    }
    for (const int precision : {32, 64})
    {
        SCOPED_TRACE(precision);
        MzXmlScan scan = Scan(1, "PT1S", points);
        scan.precision = precision;
        const ImportRun run = RunImport(MzXml(ScanElement(scan), 1), kMzXml);
        ASSERT_TRUE(run.done) << run.error;
        const TmpImage& image = run.tmp.images.at(0);
        ASSERT_EQ(image.scans.size(), 1u);
        EXPECT_EQ(image.scans[0].points, kept);
        EXPECT_EQ(image.minMass, 300.0);
        // Point 2599 is finite in both values, so it sets the upper bounds 1599.5 and 2600. An
        // infinite mass must not reach them.
        EXPECT_EQ(image.maxMass, 300 + 0.5 * 2599);
        EXPECT_EQ(image.minIntensity, 0.0);
        EXPECT_EQ(image.maxIntensity, 2600.0);
    }
}

TEST(MSDataParser_MzXML, DecodesWrappedAndUnpaddedBase64)
{
    const Bytes packed = Pack(Flatten(kFirst), 32, false);
    std::string wrapped = Base64(packed);
    // Breaks go in at 8, 17, 26 and 35, alternating between the two forms. The second one comes
    // after 14 real characters, inside a group of four, so the decoder has to carry a group across
    // white space. Each insertion is shorter than the step of 9, so the loop ends.
    for (std::size_t at = 8; at < wrapped.size(); at += 9)
        wrapped.insert(at, at % 2 ? "\r\n" : "\n  ");
    std::string unpadded = Base64(Pack(Flatten({{100.5, 10.0}, {7.0, 1.0}}), 32, false));
    // 16 bytes: two padding characters that a writer may leave out.
    ASSERT_EQ(unpadded.substr(unpadded.size() - 2), "==");
    // 24 characters become 22, and the last group keeps two characters, enough for its one byte.
    unpadded.resize(unpadded.size() - 2);
    struct Case
    {
        const char* name;
        std::string text;
        Points expected;
    };
    for (const Case& c : {Case{"wrapped", wrapped, kFirst},
                          Case{"unpadded", unpadded, {{100.5, 10.0}, {7.0, 1.0}}}})
    {
        SCOPED_TRACE(c.name);
        MzXmlScan scan = Scan(1, "PT1S", c.expected);
        // A peaks text set here takes the place of the generated element, while the points still
        // give the declared count.
        scan.peaks = "<peaks precision=\"32\" byteOrder=\"network\" pairOrder=\"m/z-int\">\n" +
                     c.text + "\n</peaks>";
        const ImportRun run = RunImport(MzXml(ScanElement(scan), 1), kMzXml);
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_EQ(run.warning, "");
        ASSERT_EQ(run.tmp.images.at(0).scans.size(), 1u);
        EXPECT_EQ(run.tmp.images[0].scans[0].points, c.expected);
    }
}

TEST(MSDataParser_MzXML, ReadsAnMzRulerList)
{
    // The ruler form stores no mass per point. After -1 come the start mass 400 and the step 0.5,
    // then the intensities 10 and 20, which sit at 400 and 400 + 0.5.
    const Bytes compressed = Compress(Pack({-1, 400, 0.5, 10, 20}, 32, false));
    // The two zero points only make the declared count 2, the number of points the ruler yields.
    MzXmlScan scan = Scan(1, "PT1S", {{0, 0}, {0, 0}});
    scan.peaks = "<peaks precision=\"32\" compressionType=\"zlib\" contentType=\"m/z ruler\" "
                 "compressedLen=\"" +
                 std::to_string(compressed.size()) + "\">" + Base64(compressed) + "</peaks>";
    const ImportRun run = RunImport(MzXml(ScanElement(scan), 1), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_EQ(run.tmp.images.at(0).scans.size(), 1u);
    EXPECT_EQ(run.tmp.images[0].scans[0].points, (Points{{400, 10}, {400.5, 20}}));
}

TEST(MSDataParser_MzXML, WritesEmptyScansWithoutPoints)
{
    MzXmlScan none = Scan(1, "PT1S", {});
    // Two points are declared and encoded here, but pairs of zero mass and zero intensity must
    // leave no point.
    MzXmlScan zeros = Scan(2, "PT2S", {{0, 0}, {0, 0}});
    const ImportRun run =
        RunImport(MzXml(ScanElement(none) + ScanElement(zeros), 2), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    const TmpImage& image = run.tmp.images.at(0);
    ASSERT_EQ(image.scans.size(), 2u);
    EXPECT_TRUE(image.scans[0].points.empty());
    EXPECT_TRUE(image.scans[1].points.empty());
    // No point widened the bounds: all four are written as 0.
    EXPECT_EQ(image.minMass, 0.0);
    EXPECT_EQ(image.maxMass, 0.0);
    EXPECT_EQ(image.minIntensity, 0.0);
    EXPECT_EQ(image.maxIntensity, 0.0);
}

TEST(MSDataParser_MzXML, NamesTheParentScanOfANestedMSMSScan)
{
    // The inner scan is built first because its text becomes part of the outer element. This
    // nesting is what makes scan 1 the parent.
    MzXmlScan ms2 = Scan(2, "PT10.5S", {{500, 5}}, 2);
    ms2.inner = "<precursorMz precursorIntensity=\"1200\">445.12</precursorMz>";
    MzXmlScan ms1 = Scan(1, "PT10S", kFirst);
    ms1.inner = ScanElement(ms2);
    const ImportRun run = RunImport(MzXml(ScanElement(ms1), 2), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_EQ(run.tmp.images.at(0).scans.size(), 1u);
    EXPECT_EQ(run.tmp.images[0].scans[0].points, kFirst);
    ASSERT_EQ(run.precursors.size(), 1u);
    EXPECT_EQ(run.precursors[0].scanNumber, 1);
    EXPECT_EQ(run.precursors[0].msmsScanNumber, 2);
    EXPECT_DOUBLE_EQ(run.precursors[0].retentionTime, 10.5);
    EXPECT_DOUBLE_EQ(run.precursors[0].precursorMass, 445.12);
    EXPECT_STREQ(run.precursors[0].label.GetText(), "2(ms 1)");
}

TEST(MSDataParser_MzXML, StopsAtTheEndOfTheWindows)
{
    std::string scans;
    // Scan i + 1 runs at 10 * (i + 1) seconds and has a single point at mass 100 + i.
    for (int i = 0; i < 6; ++i)
        scans += ScanElement(
            Scan(i + 1, "PT" + std::to_string(10 * (i + 1)) + "S", {{100.0 + i, 1.0}}));
    struct Case
    {
        const char* name;
        ParsedTmpFileManager::Parameters parameters;
        std::vector<int> scans;
    };
    ParsedTmpFileManager::Parameters time(0.05);
    time.m_timeWindow = true;
    time.m_minTime = 20;
    time.m_maxTime = 40;
    ParsedTmpFileManager::Parameters scan(0.05);
    scan.m_scanWindow = true;
    scan.m_minScan = 2;
    scan.m_maxScan = 3;
    ParsedTmpFileManager::Parameters mass(0.05);
    mass.m_massWindow = true;
    mass.m_minMass = 101.0002;
    mass.m_maxMass = 103.00005;
    // Both time limits are inclusive, so 20 to 40 keeps scans 2, 3 and 4. The scan window counts
    // from zero: 2 to 3 means the third and fourth scan. The mass window removes points only, so
    // all six scans stay.
    for (const Case& c : {Case{"time", time, {2, 3, 4}}, Case{"scan index", scan, {3, 4}},
                          Case{"mass", mass, {1, 2, 3, 4, 5, 6}}})
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(MzXml(scans, 6), kMzXml, c.parameters);
        ASSERT_TRUE(run.done) << run.error;
        ASSERT_TRUE(run.tmp.complete);
        std::vector<int> numbers;
        for (const TmpScan& s : run.tmp.images.at(0).scans)
            numbers.push_back(s.number);
        EXPECT_EQ(numbers, c.scans);
    }
    // Only 102 and 103 fall in the mass window (101 is 0.0002 below, 103 just inside).
    const ImportRun run = RunImport(MzXml(scans, 6), kMzXml, mass);
    EXPECT_DOUBLE_EQ(run.tmp.images.at(0).minMass, 102.0);
    EXPECT_DOUBLE_EQ(run.tmp.images.at(0).maxMass, 103.0);
    // The first scan has mass 100 only, outside the window, and stays as an empty scan.
    EXPECT_EQ(run.tmp.images[0].scans[0].points.size(), 0u);
}

TEST(MSDataParser_MzXML, EndsAtAScanGoingBackInTime)
{
    // Scan 2 at 4 s comes before scan 1 at 5 s and ends the reading without an error. Scan 3 is
    // dropped too, although its 6 s would fit again.
    const std::string scans = ScanElement(Scan(1, "PT5S", kFirst)) +
                              ScanElement(Scan(2, "PT4S", kFirst)) +
                              ScanElement(Scan(3, "PT6S", kFirst));
    const ImportRun run = RunImport(MzXml(scans, 3), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    ASSERT_EQ(run.tmp.images.at(0).scans.size(), 1u);
    EXPECT_EQ(run.tmp.images[0].scans[0].number, 1);
}

TEST(MSDataParser_MzXML, StopsWhenTheUserAsks)
{
    struct StopAtSecond : ImportProgress
    {
        bool ReportProgress(double fraction) override
        {
            fractions.push_back(fraction);
            // The first report sees size 1 and lets the run go on; the second sees size 2 and asks
            // for the stop. The second fraction is 0.5, one scan of two.
            return fractions.size() < 2;
        }
        bool ReportBuildProgress(double) override { return true; }
        std::vector<double> fractions;
    } progress;
    const ImportRun run =
        RunImport(TwoScans(32, false), kMzXml, ParsedTmpFileManager::Parameters(0.05), &progress);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.error, "Interrupt by user");
    EXPECT_EQ(progress.fractions, (std::vector<double>{0.0, 0.5}));
}

TEST(MSDataParser_MzXML, ReportsACountMismatchAsAWarning)
{
    std::string element = ScanElement(Scan(1, "PT1S", kFirst));
    // Each point counts as two values: the 4 announced make 8, the 3 present make 6. For
    // uncompressed data this is a warning and the points found are kept; with zlib-packed pairs
    // the same mismatch is an error, as tested further down.
    element.replace(element.find("peaksCount=\"3\""), 14, "peaksCount=\"4\"");
    const ImportRun run = RunImport(MzXml(element, 1), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.warning, "nbData was defined as 8 and 6 data were found.");
    EXPECT_EQ(run.tmp.images.at(0).scans.at(0).points, kFirst);
}

TEST(MSDataParser_MzXML, KeepsTheWarningOfTheFirstScanThatGivesOne)
{
    // Scans decoded side by side still report in document order.
    std::string scans;
    for (int i = 0; i < 24; ++i)
    {
        std::string element = ScanElement(Scan(i + 1, "PT" + std::to_string(i + 1) + "S", kFirst));
        // From the fourth scan on, the counts run from 4 to 24 and each is wrong. Only the fourth
        // gives the figure 8; the fifth would give 10, which tells the warnings apart.
        if (i >= 3)
            element.replace(element.find("peaksCount=\"3\""), 14,
                            "peaksCount=\"" + std::to_string(i + 1) + "\"");
        scans += element;
    }
    const ImportRun run = RunImport(MzXml(scans, 24), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.warning, "nbData was defined as 8 and 6 data were found.");
    EXPECT_EQ(run.tmp.images.at(0).scans.size(), 24u);
}

namespace
{
// Builds the expected error text: one line per pair, outer context first, cause last, each ended
// by a newline.
std::string Lines(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text;
    for (const auto& [function, message] : pairs)
        text += "In fct \"" + function + "\" : " + message + "\n";
    return text;
}

const std::string kScanContext = "ParseMzXml::ScanIsStored";
const std::string kBadScan = "Unable to extract scan data, bad format";
} // namespace

TEST(MSDataParser_MzXML, RefusesDamagedScansWithTheirCause)
{
    const std::string good = Base64(Pack(Flatten(kFirst), 32, false));
    const Bytes compressed = Compress(Pack(Flatten(kFirst), 32, false));
    Bytes damaged = compressed;
    // Flipping bits in two neighbouring bytes in the middle leaves the length as it was, so only
    // the content of the stream is wrong.
    damaged[damaged.size() / 2] ^= 0x5A;
    damaged[damaged.size() / 2 + 1] ^= 0xA5;
    // Attributes are added after a fixed precision of 32, so cases about the precision itself
    // write the whole element by hand.
    auto peaks = [](const std::string& attributes, const std::string& text) {
        return "<peaks precision=\"32\" " + attributes + ">" + text + "</peaks>";
    };
    struct Case
    {
        const char* name;
        MzXmlScan scan;
        std::string function;
        std::string message;
    };
    MzXmlScan base = Scan(1, "PT1S", kFirst);
    // Applies a change to a fresh copy of the good scan, so no case affects another.
    auto with = [&](auto change) {
        MzXmlScan scan = base;
        change(scan);
        return scan;
    };
    const Case cases[] = {
        {"msLevel 3", with([](MzXmlScan& s) { s.msLevel = 3; }), "ScanElt::SetStringsToType",
         "Unknown msLevel value 3"},
        {"MS2 without precursorIntensity", with([](MzXmlScan& s) {
             s.msLevel = 2;
             s.inner = "<precursorMz>445.1</precursorMz>";
         }),
         "Attribue::CheckValueDefined", "Attribue \"precursorIntensity\" is not defined"},
        {"no retentionTime", with([](MzXmlScan& s) { s.retentionTime = ""; }),
         "ScanElt::SetStringsToType", "Unable to extract time from string \"\" at position 2"},
        {"retention time in years", with([](MzXmlScan& s) { s.retentionTime = "P1Y"; }),
         "ScanElt::SetStringsToType",
         "Unable to extract time from string \"P1Y\" at position 2"},
        {"invalid base64 character", with([&](MzXmlScan& s) {
             // Eight correct characters come first, so the bad one has position 8, counted from
             // zero; 0x2A is the asterisk.
             s.peaks = peaks("pairOrder=\"m/z-int\"", good.substr(0, 8) + "*" + good.substr(9));
         }),
         "MimeEncodedData::Decode", "Invalid character 0x2A in base64 data at position 8"},
        {"group of one character", with([&](MzXmlScan& s) {
             // Nine characters are two full groups and one single character, whose 6 bits cannot
             // fill a byte.
             s.peaks = peaks("pairOrder=\"m/z-int\"", good.substr(0, 8) + "Q");
         }),
         "MimeEncodedData::Decode", "Base64 data ends inside a group"},
        {"text after padding", with([&](MzXmlScan& s) {
             // The first group ends with padding at positions 2 and 3, so position 4 is already
             // too much.
             s.peaks = peaks("pairOrder=\"m/z-int\"", "QQ==QQ==");
         }),
         "MimeEncodedData::Decode", "Base64 data continues after its padding at position 4"},
        {"gzip", with([&](MzXmlScan& s) {
             s.peaks = peaks("compressionType=\"gzip\" pairOrder=\"m/z-int\"", good);
         }),
         "ScanElt::SetStringsToType", "No data compression is allowed but compressionType is 'gzip'"},
        {"damaged zlib stream", with([&](MzXmlScan& s) {
             s.peaks = peaks("compressionType=\"zlib\" contentType=\"m/z-int\"", Base64(damaged));
         }),
         "ScanElt::Decode", "Unable to uncompress scan. Error: 'data error'"},
        {"zlib stream cut short", with([&](MzXmlScan& s) {
             // A zlib stream ends with a 4-byte checksum; cutting 6 bytes takes that and the last
             // 2 bytes before it.
             s.peaks = peaks("compressionType=\"zlib\" contentType=\"m/z-int\"",
                             Base64(Bytes(compressed.begin(), compressed.end() - 6)));
         }),
         "ScanElt::Decode", "Unable to uncompress scan. Error: 'data error'"},
        {"zlib count too small", with([&](MzXmlScan& s) {
             // Two points announced give room for 16 bytes, while the stream holds 24 for three
             // points.
             s.points.pop_back();
             s.peaks = peaks("compressionType=\"zlib\" contentType=\"m/z-int\"",
                             Base64(compressed));
         }),
         "ScanElt::Decode", "Unable to uncompress scan. Error: 'buffer error'"},
        {"zlib count too large", with([&](MzXmlScan& s) {
             // Four points would need 32 bytes, and the stream ends after 24.
             s.points.push_back({1, 1});
             s.peaks = peaks("compressionType=\"zlib\" contentType=\"m/z-int\"",
                             Base64(compressed));
         }),
         "ScanElt::Decode",
         "Unable to uncompress scan. Decoded size is not equal to expected size"},
        {"zlib without content type", with([&](MzXmlScan& s) {
             s.peaks = peaks("compressionType=\"zlib\"", Base64(compressed));
         }),
         "Attribue::CheckValueDefined", "Attribue \"contentType\" is not defined"},
        {"zlib with unknown content type", with([&](MzXmlScan& s) {
             s.peaks = peaks("compressionType=\"zlib\" contentType=\"int-m/z\"",
                             Base64(compressed));
         }),
         "ScanElt::SetStringsToType", "'contentType' tag has value 'int-m/z' which is not yet supported"},
        {"precision 16", with([&](MzXmlScan& s) {
             s.peaks = "<peaks precision=\"16\">" + good + "</peaks>";
         }),
         "ScanElt::SetStringsToType", "Only able to decode 32 bits or 64 bits, network data"},
        {"no precision", with([&](MzXmlScan& s) { s.peaks = "<peaks>" + good + "</peaks>"; }),
         "Attribue::CheckValueDefined", "Attribue \"precision\" is not defined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(MzXml(ScanElement(c.scan), 1), kMzXml);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, Lines({{kScanContext, kBadScan}, {c.function, c.message}}));
        EXPECT_EQ(run.warning, "");
    }
}

TEST(MSDataParser_MzXML, StoresManyScansInDocumentOrder)
{
    // More scans than the reader fills ahead of the one it decodes, MS/MS scans nested among
    // them.
    std::string scans;
    std::vector<int> expected;
    for (int i = 0; i < 40; ++i)
    {
        MzXmlScan scan = Scan(2 * i + 1, "PT" + std::to_string(i + 1) + "S",
                              {{100.0 + i, 1.0 + i}, {500.0 + i, 2.0}});
        // Even rounds are compressed and odd ones are not, so both kinds meet in the same run.
        scan.zlib = i % 2 == 0;
        // Times run 1, 1.5, 2, 2.5 and so on, because a step back would end the reading early.
        MzXmlScan ms2 = Scan(2 * i + 2, "PT" + std::to_string(i + 1) + ".5S", {{200.0, 1.0}}, 2);
        ms2.inner = "<precursorMz precursorIntensity=\"5\">" + std::to_string(300 + i) +
                    "</precursorMz>";
        scan.inner = ScanElement(ms2);
        scans += ScanElement(scan);
        expected.push_back(2 * i + 1);
    }
    const ImportRun run = RunImport(MzXml(scans, 80), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    std::vector<int> numbers;
    for (const TmpScan& s : run.tmp.images.at(0).scans)
        numbers.push_back(s.number);
    EXPECT_EQ(numbers, expected);
    const TmpScan& last = run.tmp.images[0].scans.back();
    // For the last round i is 39: masses 139 and 539, scan numbers 79 and 80, precursor mass 339.
    EXPECT_EQ(last.points, (Points{{139.0, 40.0}, {539.0, 2.0}}));
    ASSERT_EQ(run.precursors.size(), 40u);
    EXPECT_EQ(run.precursors[39].scanNumber, 79);
    EXPECT_EQ(run.precursors[39].msmsScanNumber, 80);
    EXPECT_DOUBLE_EQ(run.precursors[39].precursorMass, 339.0);
}

TEST(MSDataParser_MzXML, ReportsTheFirstDamagedScanBeforeALaterBreak)
{
    // The reader may parse past a scan before that scan is decoded: the damaged scan must still
    // be the failure, not the broken document behind it.
    const std::string good = Base64(Pack(Flatten(kFirst), 32, false));
    std::string scans;
    for (int i = 0; i < 12; ++i)
    {
        MzXmlScan scan = Scan(i + 1, "PT" + std::to_string(i + 1) + "S", kFirst);
        if (i == 5)
            scan.peaks = "<peaks precision=\"32\" pairOrder=\"m/z-int\">" + good.substr(0, 8) +
                         "*" + good.substr(9) + "</peaks>";
        scans += ScanElement(scan);
    }
    const std::string document = MzXml(scans, 12);
    // The second text lacks its last 200 characters, so its XML breaks behind the sixth scan, the
    // damaged one. Both texts must give the same error.
    for (const std::string& text : {document, document.substr(0, document.size() - 200)})
    {
        const ImportRun run = RunImport(text, kMzXml);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, Lines({{kScanContext, kBadScan},
                                    {"MimeEncodedData::Decode",
                                     "Invalid character 0x2A in base64 data at position 8"}}));
    }
}

TEST(MSDataParser_MzXML, RefusesWrongPeakCounts)
{
    struct Case
    {
        const char* name;
        std::string count;
        std::string function;
        std::string message;
    };
    // The first count is an integer but below zero, the other two are no int at all, hence the
    // different functions and messages.
    for (const Case& c :
         {Case{"negative", "-3", "ScanElt::SetStringsToType", "Negative peaksCount value -3"},
          Case{"beyond int", "99999999999", "Attribue::GetInt",
               "Attribue \"peaksCount\" is not an integer"},
          Case{"empty", "", "Attribue::GetInt", "Attribue \"peaksCount\" is not an integer"}})
    {
        SCOPED_TRACE(c.name);
        std::string element = ScanElement(Scan(1, "PT1S", kFirst));
        element.replace(element.find("peaksCount=\"3\""), 14, "peaksCount=\"" + c.count + "\"");
        const ImportRun run = RunImport(MzXml(element, 1), kMzXml);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, Lines({{kScanContext, kBadScan}, {c.function, c.message}}));
    }
    // A huge count over a short text decodes what is there and says so.
    std::string element = ScanElement(Scan(1, "PT1S", kFirst));
    // 2000000000 still fits a 32-bit int, but doubled for value pairs it does not, so the
    // 4000000000 in the message needs a wider type. Only the six values present are decoded.
    element.replace(element.find("peaksCount=\"3\""), 14, "peaksCount=\"2000000000\"");
    const ImportRun run = RunImport(MzXml(element, 1), kMzXml);
    ASSERT_TRUE(run.done) << run.error;
    EXPECT_EQ(run.warning, "nbData was defined as 4000000000 and 6 data were found.");
    EXPECT_EQ(run.tmp.images.at(0).scans.at(0).points, kFirst);
}

TEST(MSDataParser_MzXML, RefusesAHeaderWithoutScanCount)
{
    std::string document = TwoScans(32, false);
    // A bad header is reported under its own context line, not under that of a scan.
    document.replace(document.find("scanCount=\"2\""), 13, "scanCount=\"two\"");
    const ImportRun run = RunImport(document, kMzXml);
    EXPECT_FALSE(run.done);
    EXPECT_EQ(run.error, Lines({{"ParseMzXml::HeaderIsStored",
                                 "Unable to extract header data, bad format"},
                                {"Attribue::GetInt", "Attribue \"scanCount\" is not an integer"}}));
}

TEST(MSDataParser_MzXML, RefusesBrokenAndHostileXml)
{
    TempFolder folder;
    const std::string secret = folder / "secret.txt";
    TempFolder::WriteBytes(secret, "TOPSECRET");
    const std::string full = TwoScans(32, false);
    std::string deep = "<a>";
    // These 1100 open elements are never closed. The failure must come from the check on a new
    // element, before the end of the text is reached.
    for (int i = 0; i < 1100; ++i)
        deep += "<b>";
    struct Case
    {
        const char* name;
        std::string document;
        std::string function;
    };
    // An empty function means that the import has to succeed. Entities are refused where they are
    // declared: the external one is not even used in the body. Where a document type is put in
    // front, the text is cut at its root element, since a second XML declaration may not follow.
    const Case cases[] = {
        {"truncated", full.substr(0, full.size() / 2), "SAXCallback::fatalError"},
        {"not XML", "\x89PNG\r\n\x1a\n binary", "SAXCallback::fatalError"},
        {"external entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE mzXML [<!ENTITY x SYSTEM \"file://" + secret +
             "\">]>\n" + full.substr(full.find("<mzXML")),
         "SAXCallback::entityDecl"},
        {"entity expansion",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">]><r>&a;</r>",
         "SAXCallback::entityDecl"},
        {"external DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE mzXML SYSTEM \"file://" + secret +
                             "\">\n" + full.substr(full.find("<mzXML")),
         ""},
        {"too deep", MzXml(deep, 1), "SAXCallback::startElement"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(c.document, kMzXml);
        // Holds for each case, also those that fail: an error text could otherwise quote the
        // file's content.
        EXPECT_EQ(run.error.find("TOPSECRET"), std::string::npos);
        if (c.function.empty())
        {
            // The DTD is never read: the document reads as if it had none.
            ASSERT_TRUE(run.done) << run.error;
            EXPECT_EQ(run.tmp.images.at(0).scans.size(), 2u);
            continue;
        }
        EXPECT_FALSE(run.done);
        // Searching backwards from position 0 tests only the beginning, so the rest of the message
        // is left open.
        EXPECT_EQ(run.error.rfind("In fct \"" + c.function + "\" : ", 0), 0u) << run.error;
    }
}

TEST(MSDataParser_MzXML, ReadsEveryDurationForm)
{
    struct Case
    {
        const char* text;
        double seconds;
    };
    // PT1H2M3.5S is 3600 + 120 + 3.5 = 3723.5, and -P1DT1.5M is -(86400 + 90) = -86490. A minus
    // may stand before the P or before a number, and blanks may surround the text.
    for (const Case& c : {Case{"PT90S", 90}, Case{"PT1.5M", 90}, Case{"PT1H2M3.5S", 3723.5},
                          Case{"P1DT1S", 86401}, Case{" PT0.25S ", 0.25}, Case{"PT-1S", -1},
                          Case{"-PT1S", -1}, Case{"-P1DT1.5M", -86490}, Case{"PT-0.5M", -30}})
    {
        SCOPED_TRACE(c.text);
        const ImportRun run =
            RunImport(MzXml(ScanElement(Scan(1, c.text, kFirst)), 1), kMzXml);
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_DOUBLE_EQ(run.tmp.images.at(0).scans.at(0).time, c.seconds);
    }
    // Refused are a missing P, a missing number or unit, units out of order, M before the T and D
    // after it, a plus sign, a second minus, a minus before the T and a blank after the minus.
    for (const char* text : {"12.5", "PT", "P", "PTS", "PT5", "PT5S3M", "P1M", "PT1D", "-PT-1S",
                             "--PT1S", "-", "P-T1S", "PT-S", "PT+1S", "- PT1S", "-12.5"})
    {
        SCOPED_TRACE(text);
        const ImportRun run =
            RunImport(MzXml(ScanElement(Scan(1, text, kFirst)), 1), kMzXml);
        EXPECT_FALSE(run.done);
    }
}
