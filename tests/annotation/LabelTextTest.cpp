/*
 * Runs tables of inputs through the text functions for labels: shortening for display, choosing
 * the next automatic number and trimming blanks. The functions get all they need as arguments, so
 * the cases are independent and their order does not matter.
 */
#include "annotation/LabelText.h"

#include "prefs/ParseNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

// A link cuts the text before it and adds "...", while a cut for length adds nothing. Lengths
// count characters, not bytes, and a long text without blanks keeps one more than the maximum: 5
// turns "abcdefgh" into "abcdef". Web links are looked for before file links, in either case, so
// "see file:a.txt or HTTP:b" is cut at "HTTP:" although "file:" comes earlier.
TEST(LabelDisplayText, CutsBeforeLinksAndAtBlanks)
{
    struct Case
    {
        const char* name;
        std::string text;
        int maximum;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Plain", "Albumin", 128, "Albumin"},
        {"TrailingBlanks", "Albumin  \t", 128, "Albumin"},
        {"WebLinkAfterName", "Albumin http://example.org/p", 128, "Albumin..."},
        {"OnlyALink", "http://example.org", 128, "..."},
        {"WebBeforeFile", "see file:a.txt or HTTP:b", 128, "see file:a.txt or..."},
        {"FileLink", "Spectrum FILE:notes/run1.txt", 128, "Spectrum..."},
        {"TextLink", "Notes text:long notes", 128, "Notes..."},
        // Blanks at 4, 9, ... 124 among the first 129 characters: the cut is at 124.
        {"LongWithBlanks", Repeat("word ", 40), 128, Repeat("word ", 24) + "word"},
        {"LongWithoutBlanks", std::string(200, 'x'), 128, std::string(129, 'x')},
        {"LongTwoByteCharacters", Repeat("\xC3\xA9", 200), 128, Repeat("\xC3\xA9", 129)},
        {"LongThreeByteCharacters", Repeat("\xE2\x82\xAC", 10), 4, Repeat("\xE2\x82\xAC", 5)},
        {"ExactlyMaximum", std::string(128, 'y'), 128, std::string(128, 'y')},
        {"SmallMaximum", "abcdefgh", 5, "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeLabelDisplayText(c.text, c.maximum), c.expected) << c.name;
}

// Values are truncated before use: 3.7 occupies 3, so the text "3" gives 4. Values that are not
// numbers are skipped, and with no positive value the count starts at 1. A text beyond the int
// range is no valid request, yet the result itself may exceed it, as 2147483648 does.
TEST(AutoNumber, TakesAFreePositiveNumberElseOneMoreThanTheLargest)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"EmptyText", {1, 2, 5}, "", "6"},
        {"FreeNumber", {1, 2, 5}, "3", "3"},
        {"TakenNumber", {1, 2, 5}, "2", "6"},
        {"Negative", {1, 2, 5}, "-4", "6"},
        {"Zero", {1, 2, 5}, "0", "6"},
        {"NoNumber", {1, 2, 5}, "abc", "6"},
        {"LeadingBlanksSignAndTail", {1, 2, 5}, " +7x", "7"},
        {"NoValues", {}, "", "1"},
        {"NegativeValuesOnly", {-5}, "", "1"},
        {"ValueWithoutNumberIgnored", {kNoNumber, 3.7}, "", "4"},
        {"TruncatedValueTakesNumber", {3.7}, "3", "4"},
        {"HugeValuesStayDefined", {1e300, -1e300, 2147483647.0}, "", "2147483648"},
        {"NotANumberIgnored", {std::numeric_limits<double>::quiet_NaN(), 2}, "", "3"},
        {"TextBeyondIntRange", {1}, "99999999999", "2"},
        {"LargestInt", {1}, "2147483647", "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextAutoNumber(c.text, c.values), c.expected) << c.name;
}

// Blanks inside the text stay, and a text of blanks alone becomes empty.
TEST(LabelText, TrimsBlanks)
{
    EXPECT_EQ(TrimLabelText("  Albumin \t\n"), "Albumin");
    EXPECT_EQ(TrimLabelText("two words "), "two words");
    EXPECT_EQ(TrimLabelText(" \t "), "");
}
