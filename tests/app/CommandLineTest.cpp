/*
 * Checks how the text of a command line becomes a list of file paths, and how an argument array
 * becomes such text. The table's cases go through Split, which runs SplitCommandLine and turns the
 * result into strings that gtest can compare. The last test chains both directions, feeding the
 * text of QuoteArguments back through Split.
 */
#include "app/CommandLine.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::string& text)
{
    NFilePathArray paths;
    SplitCommandLine(NString(text.c_str()), paths);
    std::vector<std::string> out;
    for (int i = 0; i < paths.GetCount(); ++i)
        out.emplace_back(paths[i]->GetText());
    return out;
}

struct SplitCase
{
    // Used as the suffix of the test's name, so gtest needs it unique and free of spaces and
    // punctuation.
    const char* name;
    std::string text;
    std::vector<std::string> paths;
};

class SplitCommandLineTable : public ::testing::TestWithParam<SplitCase>
{
};
} // namespace

TEST_P(SplitCommandLineTable, TakesOnlyQuotedPathsEachOnce)
{
    EXPECT_EQ(Split(GetParam().text), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommandLineTable,
    ::testing::Values(
        SplitCase{"Empty", "", {}},
        SplitCase{"TwoPaths", "\"/d/a b.ims\" \"/d/c.ims\"", {"/d/a b.ims", "/d/c.ims"}},
        SplitCase{"SeparatorsOfEveryKind", " \t\r\n\"/a\"\n\"/b\"", {"/a", "/b"}},
        SplitCase{"SamePathTwiceOpensOnce", "\"/d/run.ims\" \"/d/run.ims\"", {"/d/run.ims"}},
        // Linux file names differ by case: two spellings are two files.
        SplitCase{
            "CaseMakesTwoFiles", "\"/d/RUN.ims\" \"/d/run.ims\"", {"/d/RUN.ims", "/d/run.ims"}},
        SplitCase{"UnquotedOpensNothing", "/d/run.ims", {}},
        SplitCase{"UnquotedStopsTheSplitting", "\"/a\" word \"/b\"", {"/a"}},
        SplitCase{"MissingClosingQuoteDropsThePath", "\"/a\" \"/b", {"/a"}},
        SplitCase{"QuotesTouching", "\"/a\"\"/b\"", {"/a", "/b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuoteArguments, QuotesEachArgumentAndSplitsBackToThem)
{
    // Four arguments give three quoted ones, since the argument holding a quote is left out; the
    // repeated path stays in the text and only the split drops it, leaving two.
    const char* const arguments[] = {"/d/a b.ims", "/d/c.ims", "bad\"name", "/d/a b.ims"};
    NString text;
    QuoteArguments(4, arguments, text);
    EXPECT_STREQ(text.GetText(), "\"/d/a b.ims\" \"/d/c.ims\" \"/d/a b.ims\"");
    EXPECT_EQ(Split(text.GetText()), (std::vector<std::string>{"/d/a b.ims", "/d/c.ims"}));
}
