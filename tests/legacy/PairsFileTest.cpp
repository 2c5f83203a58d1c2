/*
 * Checks how PairsFileExists and ReadPairsFile find the pairs file of two runs and turn its Id1
 * and Id2 values into two lists of peaks. Each test makes a TwoRuns, writes pairs files at paths
 * built from the identity texts of the runs, and then asks about the runs. Either run's folder can
 * hold the file, in pairs, then a folder with the run's own text, then a file with the other's. So
 * the tests cover where it is looked for, which run an id belongs to and which files are refused.
 */
#include "LegacyFixtures.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "legacy/PairsFile.h"
#include "msrun/GelID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

/// Two MS-Runs registered in folders of their own, a and b.
struct TwoRuns
{
    // Stands first, so the folder exists before the paths are built from it and goes away after
    // the other members.
    TempFolder temp;
    GlobalID idX;
    GlobalID idY;
    GelID x;
    GelID y;

    // Identities are generated anew for each instance, so a path or Gel1 value made from one
    // TwoRuns fits that instance alone. The .gel files are only named here, not written.
    TwoRuns()
    {
        idX.Generate();
        idY.Generate();
        x.Bind(idX, PathOf(temp / "a/x.gel"), 0);
        y.Bind(idY, PathOf(temp / "b/y.gel"), 0);
    }
    [[nodiscard]] std::string X() const { return idX.GetText().GetText(); }
    [[nodiscard]] std::string Y() const { return idY.GetText().GetText(); }
};

// The unsigned char parameter matters: std::toupper is undefined for the negative values that a
// signed char can give.
std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The arguments go into the XML without escaping, so pairs can carry whole elements, while gel1
// and gel2 must not hold a quote.
std::string Pairs(const std::string& gel1, const std::string& gel2, const std::string& pairs)
{
    return "<?xml version=\"1.0\"?>\n<Gels Gel1=\"" + gel1 + "\" Gel2=\"" + gel2 + "\">" + pairs +
           "</Gels>\n";
}

} // namespace

TEST(PairsFile, LocationAndOrientation)
{
    const std::string three = "<Pair Id1=\"1\" Id2=\"10\"/><Pair Id1=\"2\" Id2=\"20\"/>"
                              "<Pair Id1=\"3\" Id2=\"30\"/>";
    // Path and gel values are functions because the identities exist only once the loop has made
    // its TwoRuns. The lambdas capture nothing and so convert to plain function pointers.
    struct Case
    {
        const char* name;
        // Relative file path, from x's and y's texts; the Gel1 and Gel2 values.
        std::string (*where)(const TwoRuns&);
        std::string (*gel1)(const TwoRuns&);
        std::string (*gel2)(const TwoRuns&);
        std::string pairs;
        bool read;
        // Holds the Id1 values if Gel1 names x, and the Id2 values if Gel2 does.
        std::vector<std::int32_t> xPeaks;
        std::vector<std::int32_t> yPeaks;
    };
    // Gel1 and Gel2 decide the orientation, not the folder. In Gel1NamesTheSecondRun the file lies
    // under x's folder, yet Gel1 is y, so 1, 2, 3 go to y and 10, 20, 30 to x.
    // PairWithoutASideIsSkipped has five elements and keeps one, 2 with 20: the others lack an id,
    // have one that is no number, or are not called Pair.
    const std::vector<Case> cases = {
        {"UnderYsFolderOnly", [](const TwoRuns& r) { return "b/pairs/" + r.Y() + "/" + r.X(); },
         [](const TwoRuns& r) { return r.Y(); }, [](const TwoRuns& r) { return r.X(); }, three,
         true, {10, 20, 30}, {1, 2, 3}},
        {"UnderXsFolderOnly", [](const TwoRuns& r) { return "a/pairs/" + r.X() + "/" + r.Y(); },
         [](const TwoRuns& r) { return r.X(); }, [](const TwoRuns& r) { return r.Y(); }, three,
         true, {1, 2, 3}, {10, 20, 30}},
        {"Gel1NamesTheSecondRun", [](const TwoRuns& r) { return "a/pairs/" + r.X() + "/" + r.Y(); },
         [](const TwoRuns& r) { return r.Y(); }, [](const TwoRuns& r) { return r.X(); }, three,
         true, {10, 20, 30}, {1, 2, 3}},
        {"UpperCaseGel1", [](const TwoRuns& r) { return "a/pairs/" + r.X() + "/" + r.Y(); },
         [](const TwoRuns& r) { return Upper(r.X()); }, [](const TwoRuns& r) { return r.Y(); },
         three, true, {1, 2, 3}, {10, 20, 30}},
        {"FoldersInAnotherCase",
         [](const TwoRuns& r) { return "b/Pairs/" + Upper(r.Y()) + "/" + Upper(r.X()); },
         [](const TwoRuns& r) { return r.Y(); }, [](const TwoRuns& r) { return r.X(); }, three,
         true, {10, 20, 30}, {1, 2, 3}},
        {"PairWithoutASideIsSkipped",
         [](const TwoRuns& r) { return "a/pairs/" + r.X() + "/" + r.Y(); },
         [](const TwoRuns& r) { return r.X(); }, [](const TwoRuns& r) { return r.Y(); },
         "<Pair Id1=\"1\"/><Pair Id1=\"2\" Id2=\"20\"/><Pair Id2=\"30\"/><Pair Id1=\"x\" "
         "Id2=\"40\"/><Other Id1=\"5\" Id2=\"50\"/>",
         true, {2}, {20}},
        {"NoFile", [](const TwoRuns& r) { return "a/pairs/" + r.X() + "/other"; },
         [](const TwoRuns& r) { return r.X(); }, [](const TwoRuns& r) { return r.Y(); }, three,
         false, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoRuns runs;
        TempFolder::WriteBytes(runs.temp / c.where(runs), Pairs(c.gel1(runs), c.gel2(runs), c.pairs));
        MessageRecorder boxes;
        // The 99 shows that old content is dropped, even by a read that finds nothing: NoFile
        // expects both lists to be empty.
        std::vector<std::int32_t> xPeaks = {99};
        std::vector<std::int32_t> yPeaks = {99};
        // Asked in both orders, since the order of the runs must not matter.
        EXPECT_EQ(PairsFileExists(runs.x, runs.y), c.read);
        EXPECT_EQ(PairsFileExists(runs.y, runs.x), c.read);
        EXPECT_EQ(ReadPairsFile(runs.x, runs.y, xPeaks, yPeaks), c.read);
        EXPECT_EQ(xPeaks, c.xPeaks);
        EXPECT_EQ(yPeaks, c.yPeaks);
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(PairsFile, FilesThatGiveNoPairs)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The first three are well-formed but have another root or lack one of the two gel attributes.
    // The last two are not well-formed.
    const Case cases[] = {
        {"OtherRoot", "<?xml version=\"1.0\"?><Pairs Gel1=\"G1\" Gel2=\"G2\"><Pair Id1=\"1\" "
                      "Id2=\"2\"/></Pairs>"},
        {"NoGel2", "<?xml version=\"1.0\"?><Gels Gel1=\"G1\"><Pair Id1=\"1\" Id2=\"2\"/></Gels>"},
        {"NoGel1", "<?xml version=\"1.0\"?><Gels Gel2=\"G2\"><Pair Id1=\"1\" Id2=\"2\"/></Gels>"},
        {"Cut", "<?xml version=\"1.0\"?><Gels Gel1=\"G1\" Gel2=\"G2\"><Pair Id1=\"1\" Id2="},
        {"Empty", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TwoRuns runs;
        TempFolder::WriteBytes(runs.temp / ("a/pairs/" + runs.X() + "/" + runs.Y()), c.text);
        MessageRecorder boxes;
        std::vector<std::int32_t> xPeaks = {99};
        std::vector<std::int32_t> yPeaks = {99};
        // Existence does not depend on the content, so even the file of zero bytes counts.
        EXPECT_TRUE(PairsFileExists(runs.x, runs.y));
        EXPECT_FALSE(ReadPairsFile(runs.x, runs.y, xPeaks, yPeaks));
        EXPECT_TRUE(xPeaks.empty());
        EXPECT_TRUE(yPeaks.empty());
        EXPECT_TRUE(boxes.Messages().empty());
    }
}

TEST(PairsFile, ExactNameIsTakenBeforeOneInAnotherCase)
{
    TwoRuns runs;
    const std::string folder = "a/pairs/" + runs.X() + "/";
    // The two names differ in letter case only, so the file system has to keep them apart. A 7 in
    // x's list would tell that this file was taken.
    TempFolder::WriteBytes(runs.temp / (folder + Upper(runs.Y())),
                           Pairs(runs.X(), runs.Y(), "<Pair Id1=\"7\" Id2=\"70\"/>"));
    TempFolder::WriteBytes(runs.temp / (folder + runs.Y()),
                           Pairs(runs.X(), runs.Y(), "<Pair Id1=\"1\" Id2=\"10\"/>"));
    std::vector<std::int32_t> xPeaks;
    std::vector<std::int32_t> yPeaks;
    ASSERT_TRUE(ReadPairsFile(runs.x, runs.y, xPeaks, yPeaks));
    EXPECT_EQ(xPeaks, std::vector<std::int32_t>{1});
    // The file under y's folder comes first, whatever the case of its names.
    TempFolder::WriteBytes(runs.temp / ("b/PAIRS/" + Upper(runs.Y()) + "/" + runs.X()),
                           Pairs(runs.Y(), runs.X(), "<Pair Id1=\"5\" Id2=\"50\"/>"));
    // Both folders now hold a file. Gel1 is y in the new one, so 5 goes to y and 50 to x. The
    // lists still hold the result of the first read, which must be replaced and not added to.
    ASSERT_TRUE(ReadPairsFile(runs.x, runs.y, xPeaks, yPeaks));
    EXPECT_EQ(xPeaks, std::vector<std::int32_t>{50});
    EXPECT_EQ(yPeaks, std::vector<std::int32_t>{5});
}
