/*
 * Builds mzData documents in memory, imports them and compares the stored scans, precursors,
 * warnings and errors with exact values. The mass and intensity arrays are encoded separately, so
 * the tests vary precision and byte order for each of them on its own. A spectrum whose arrays do
 * not fit together is kept without points and gives a warning, while a version too old or a
 * missing level stops the import. Where a scan's time is checked, it is the position among the
 * accepted spectra, counted from zero.
 */
#include "ImportFixtures.h"
#include "ImportRun.h"

#include <gtest/gtest.h>

using namespace fixtures;

namespace
{
constexpr int kMzData = 38;

// The endian text is passed on as given, which lets a test declare a value the reader does not
// know.
MzDataArray Array(std::vector<double> values, int precision, const char* endian)
{
    MzDataArray array;
    array.values = std::move(values);
    array.precision = precision;
    array.endian = endian;
    return array;
}

const std::vector<double> kMasses = {1, 2, 3, 4, 5};
const std::vector<double> kIntensities = {6, 7, 8, 9, 10};
// Pairs the two lists above by index, so the three must change together. Small whole numbers are
// exact in 32 and 64 bits, which allows exact comparison after either encoding.
const Points kPoints = {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {5, 10}};
} // namespace

TEST(MSDataParser_MzData, DecodesEveryPrecisionAndByteOrder)
{
    struct Case
    {
        const char* name;
        int massPrecision;
        const char* massEndian;
        int intensityPrecision;
        const char* intensityEndian;
    };
    // The two precisions differ in every row, so a decoder that used one array's settings for both
    // would fail.
    for (const Case& c : {Case{"64-bit little, 32-bit little", 64, "little", 32, "little"},
                          Case{"64-bit little, 32-bit big", 64, "little", 32, "big"},
                          Case{"32-bit big, 64-bit big", 32, "big", 64, "big"}})
    {
        SCOPED_TRACE(c.name);
        const std::string spectrum =
            Spectrum(7, 1, Array(kMasses, c.massPrecision, c.massEndian),
                     Array(kIntensities, c.intensityPrecision, c.intensityEndian));
        // 1.05 is the lowest version accepted here; 1.04 is refused further down.
        for (const char* version : {"1.05", "1.1"})
        {
            const ImportRun run = RunImport(MzData(spectrum, 1, version), kMzData);
            ASSERT_TRUE(run.done) << run.error;
            EXPECT_EQ(run.warning, "");
            ASSERT_TRUE(run.tmp.complete);
            const TmpImage& image = run.tmp.images.at(0);
            ASSERT_EQ(image.scans.size(), 1u);
            EXPECT_EQ(image.scans[0].number, 7);
            EXPECT_EQ(image.scans[0].time, 0.0);
            EXPECT_EQ(image.scans[0].points, kPoints);
            EXPECT_EQ(image.minMass, 1.0);
            EXPECT_EQ(image.maxMass, 5.0);
            EXPECT_EQ(image.minIntensity, 6.0);
            EXPECT_EQ(image.maxIntensity, 10.0);
        }
    }
}

TEST(MSDataParser_MzData, NumbersAcceptedSpectraInOrder)
{
    const MzDataArray masses = Array(kMasses, 64, "little");
    const MzDataArray intensities = Array(kIntensities, 32, "little");
    // Levels 1 and 2 are accepted and level 3 is not, and a spectrum left out takes no position:
    // ids 11, 12 and 14 get the times 0, 1 and 2.
    const std::string spectra = Spectrum(11, 1, masses, intensities) +
                                Spectrum(12, 2, masses, intensities) +
                                Spectrum(13, 3, masses, intensities) +
                                Spectrum(14, 1, masses, intensities);
    const ImportRun run = RunImport(MzData(spectra, 4), kMzData);
    ASSERT_TRUE(run.done) << run.error;
    const TmpImage& image = run.tmp.images.at(0);
    ASSERT_EQ(image.scans.size(), 2u);
    EXPECT_EQ(image.scans[0].number, 11);
    EXPECT_EQ(image.scans[0].time, 0.0);
    EXPECT_EQ(image.scans[1].number, 14);
    EXPECT_EQ(image.scans[1].time, 2.0);
    ASSERT_EQ(run.precursors.size(), 1u);
    EXPECT_EQ(run.precursors[0].scanNumber, 11);
    EXPECT_EQ(run.precursors[0].msmsScanNumber, 12);
    EXPECT_EQ(run.precursors[0].retentionTime, 1.0);
    EXPECT_STREQ(run.precursors[0].label.GetText(), "12(ms 11)");
}

TEST(MSDataParser_MzData, KeepsInconsistentSpectraWithoutPointsAndWarns)
{
    MzDataArray shortIntensities = Array({6, 7, 8}, 32, "little");
    struct Case
    {
        const char* name;
        MzDataArray masses;
        MzDataArray intensities;
        std::string warning;
    };
    const Case cases[] = {
        {"different lengths", Array(kMasses, 64, "little"), shortIntensities,
         "Spectrum id=3 : Mass and Intensity array have different lenght : 5 and 3"},
        {"precision 16", Array(kMasses, 16, "little"), Array(kIntensities, 32, "little"),
         "Spectrum id=3 : precision should be 32 or 64 bits"},
        {"mass endian in capitals", Array(kMasses, 64, "LITTLE"),
         Array(kIntensities, 32, "little"),
         "Spectrum id=3 : Mass should be encoded little ou big endian but not LITTLE"},
        {"intensity endian unknown", Array(kMasses, 64, "little"),
         Array(kIntensities, 32, "network"),
         "Spectrum id=3 : Intensity should be encoded little ou big endian but not network"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MzDataArray masses = c.masses;
        if (masses.precision == 16)
            masses.precision = 64; // packed as 64-bit, declared as 16 below
        std::string spectrum = Spectrum(3, 1, masses, c.intensities);
        // The mass array is the only one declared as 64 in this case, since the intensities use
        // 32, so the search can hit nothing else. The 14 replaced characters are the whole
        // attribute, quotes included.
        if (c.masses.precision == 16)
            spectrum.replace(spectrum.find("precision=\"64\""), 14, "precision=\"16\"");
        // A correct second spectrum shows that reading goes on after the faulty one and adds no
        // warning.
        const ImportRun run = RunImport(
            MzData(spectrum + Spectrum(4, 1, Array(kMasses, 64, "big"),
                                       Array(kIntensities, 64, "big")),
                   2),
            kMzData);
        ASSERT_TRUE(run.done) << run.error;
        EXPECT_EQ(run.warning, c.warning);
        const TmpImage& image = run.tmp.images.at(0);
        ASSERT_EQ(image.scans.size(), 2u);
        EXPECT_TRUE(image.scans[0].points.empty());
        EXPECT_EQ(image.scans[1].points, kPoints);
    }
}

TEST(MSDataParser_MzData, RefusesOldVersionsAndMissingValues)
{
    const std::string spectrum =
        Spectrum(3, 1, Array(kMasses, 64, "little"), Array(kIntensities, 32, "little"));
    std::string noLevel = spectrum;
    // Should the fixture stop writing this text, find gives npos and replace throws, so the case
    // cannot pass unnoticed with the attribute still there.
    noLevel.replace(noLevel.find("msLevel=\"1\""), 11, "");
    struct Case
    {
        const char* name;
        std::string document;
        std::string error;
    };
    // Errors come as one line per level, the outer function first and the cause last.
    const Case cases[] = {
        {"version 1.04", MzData(spectrum, 1, "1.04"),
         "In fct \"ParseMzData::HeaderIsStored\" : Unable to extract header data, bad format\n"
         "In fct \"MSDataParser_MzData::HeaderIsStored\" : mzData file version lower than "
         "1.05\n"},
        {"no msLevel", MzData(noLevel, 1),
         "In fct \"ParseMzData::SpectrumIsStored\" : Unable to extract Spectrum data, bad "
         "format\nIn fct \"Attribue::CheckValueDefined\" : Attribue \"msLevel\" is not "
         "defined\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ImportRun run = RunImport(c.document, kMzData);
        EXPECT_FALSE(run.done);
        EXPECT_EQ(run.error, c.error);
    }
}

TEST(MSDataParser_MzData, AcceptsSpectraInsideTheIndexWindow)
{
    std::string spectra;
    for (int id = 1; id <= 12; ++id)
        spectra += Spectrum(id, 1, Array({100.0 + id}, 64, "little"), Array({1}, 32, "little"));
    ParsedTmpFileManager::Parameters window(0.05);
    window.m_timeWindow = true;
    window.m_minTime = 1;
    window.m_maxTime = 10;
    const ImportRun run = RunImport(MzData(spectra, 12), kMzData, window);
    ASSERT_TRUE(run.done) << run.error;
    ASSERT_TRUE(run.tmp.complete);
    // Ten scans ending with id 10 can only be ids 1 to 10, so the limits apply to a position
    // counted from one, whereas the time written for a first spectrum is 0. Ids 11 and 12 fall
    // outside.
    EXPECT_EQ(run.tmp.images.at(0).scans.size(), 10u);
    EXPECT_EQ(run.tmp.images[0].scans.back().number, 10);
}
