#include "results/SuperHirnFeature.h"

#include "base/NFilePath.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

std::string Feature(int id, int run, const std::string& extra = "", const std::string& inner = "",
                    bool info = true)
{
    return "<MS1_FEATURE m_z=\"500.25\" m_z_Original=\"500.3\" charge_state=\"2\" Tr=\"12\" "
           "Tr_Apex=\"12.5\" Tr_Start=\"12\" Tr_End=\"13\" Feature_ID=\"" +
           std::to_string(id) + "\" LC_MS_ID=\"" + std::to_string(run) + "\"" + extra + ">" +
           (info ? "<LC_INFO apex=\"40\" start=\"35\" end=\"47\" AREA=\"1000.5\" "
                   "apex_intensity=\"77\"/>"
                 : "") +
           inner + "</MS1_FEATURE>";
}

const std::string kChildren = "<CHILD_LC_MS_RUNS><LC_MS_CHILD name=\"A1\" ID=\"0\"/>"
                              "<LC_MS_CHILD name=\"A2\" ID=\"1\"/></CHILD_LC_MS_RUNS>";

std::string Result(const std::string& features, const std::string& children = kChildren)
{
    return "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\" "
           "number_of_features=\"3\">" +
           children + "<LC_MS_FEATURES>" + features + "</LC_MS_FEATURES></LC_MS_RUN>"
                                                      "</MASTER_RUN_SUMMARY>\n";
}

struct Read
{
    bool ok = false;
    SuperHirn::ResultHead head;
    std::vector<std::unique_ptr<SuperHirn::Feature>> features;
    int unreadable = -1;
};

Read ReadText(const std::string& text, bool singleRun = false)
{
    TempFolder folder;
    const std::string path = folder / "result.xml";
    TempFolder::WriteBytes(path, text);
    Read read;
    read.ok = SuperHirn::ReadSuperHirnResult(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                            singleRun, read.head, read.features, read.unreadable);
    return read;
}
} // namespace

TEST(SuperHirnResult, FeaturesWithTheirMatchedFeatures)
{
    const std::string matched =
        "<MATCHED_FEATURES>" + Feature(8, 1) + Feature(9, 1, "", "", false) + "</MATCHED_FEATURES>";
    const std::string profile = "<LC_ELUTION_PROFILE mono_peak=\"1,2,3.5,4,5\"/>";
    const Read read = ReadText(Result(Feature(1, 0, "", profile + matched) + Feature(2, 0) +
                                      Feature(3, 0, "", "", false)));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(Std(read.head.name), "P");
    EXPECT_EQ(read.head.featureCount, 3);
    ASSERT_EQ(read.head.children.size(), 2u);
    EXPECT_EQ(Std(read.head.children[1].first), "A2");
    EXPECT_EQ(read.head.children[1].second, 1);
    EXPECT_EQ(read.unreadable, 1);
    ASSERT_EQ(read.features.size(), 2u);
    const SuperHirn::Feature& first = *read.features[0];
    EXPECT_FLOAT_EQ(first.mz, 500.25f);
    EXPECT_EQ(first.chargeState, 2);
    EXPECT_FLOAT_EQ(first.apexTime, 12.5f);
    EXPECT_EQ(first.featureNumber, 1);
    EXPECT_EQ(first.runNumber, 0);
    EXPECT_EQ(first.apexScan, 40);
    EXPECT_EQ(first.startScan, 35);
    EXPECT_EQ(first.endScan, 47);
    EXPECT_FLOAT_EQ(first.area, 1000.5f);
    EXPECT_FLOAT_EQ(first.apexIntensity, 77.0f);
    // Two complete pairs; the lone fifth number ends the reading.
    ASSERT_EQ(first.profileFirst.GetCount(), 2);
    EXPECT_FLOAT_EQ(first.profileSecond[1], 4.0f);
    // The matched feature without "LC_INFO" is left out silently.
    ASSERT_EQ(first.matched.GetCount(), 1);
    EXPECT_EQ(first.matched[0]->featureNumber, 8);
    EXPECT_EQ(first.matched[0]->runNumber, 1);

    const Read single = ReadText(Result(Feature(2, 0)), true);
    ASSERT_TRUE(single.ok);
    EXPECT_TRUE(single.head.children.empty());
}

TEST(SuperHirnResult, DamagedOrHostileFilesAreRefused)
{
    // Matched features inside matched features: two elements a level.
    const auto nested = [](int levels) {
        std::string open;
        std::string close;
        for (int i = 0; i < levels; ++i)
        {
            const std::string feature = Feature(i + 10, 1);
            open += "<MATCHED_FEATURES>" + feature.substr(0, feature.size() - 14);
            close += "</MS1_FEATURE></MATCHED_FEATURES>";
        }
        return open + close;
    };
    const std::string deep = nested(600);
    const Read bounded = ReadText(Result(Feature(1, 0, "", nested(400))));
    ASSERT_TRUE(bounded.ok);
    ASSERT_EQ(bounded.features.size(), 1u);
    const SuperHirn::Feature* last = bounded.features[0].get();
    int levels = 0;
    for (; last->matched.GetCount() == 1; last = last->matched[0])
        ++levels;
    EXPECT_EQ(levels, 400);
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"other root", "<SUMMARY><LC_MS_RUN/></SUMMARY>"},
        {"no run", "<MASTER_RUN_SUMMARY/>"},
        {"no child runs", Result(Feature(1, 0), "")},
        {"no feature list",
         "<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\">" + kChildren + "</LC_MS_RUN></MASTER_RUN_SUMMARY>"},
        {"cut off", Result(Feature(1, 0)).substr(0, 300)},
        {"entity declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE MASTER_RUN_SUMMARY [<!ENTITY e \"x\">]>" +
             Result(Feature(1, 0)).substr(22)},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE MASTER_RUN_SUMMARY [<!ENTITY e "
                            "SYSTEM \"/etc/passwd\">]>" +
                                Result(Feature(1, 0)).substr(22)},
        {"nesting beyond the bound", Result(Feature(1, 0, "", deep))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Read read = ReadText(c.text);
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.features.empty());
    }
}
