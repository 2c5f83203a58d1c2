/*
 * Checks that RegexSearchField finds the first matching word of a label, using GNU grep as the
 * reference. For each case grep is asked about the words one by one, and the index of its first
 * match is compared with the word that the returned range covers. A plain text may lie anywhere in
 * a word, while an expression must match all of it; case is ignored in both.
 */
#include "base/RegexSearchField.h"

#include "ShellRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
struct SearchCase
{
    const char* name;
    // Placed between single quotes in a shell command, as are the words of label, so neither may
    // contain one.
    const char* pattern;
    bool isRegex;
    const char* label;
};

/// The index of the first blank-separated word of label that GNU grep matches as a whole
/// (expressions: grep -Eix) or that contains the text (plain: grep -Fi); -1 when none.
int FirstWordGrepMatches(const SearchCase& c)
{
    std::istringstream words(c.label);
    std::string word;
    for (int index = 0; words >> word; ++index)
    {
        std::string output;
        const std::string options = c.isRegex ? "-Eix" : "-Fi";
        // The C locale keeps the result independent of the user's settings, and -e lets a pattern
        // begin with a dash. grep returns 0 for a match, 1 for none and a higher value for an
        // error, which would otherwise pass for "no match".
        const int status = RunShell("printf '%s\\n' '" + word + "' | LC_ALL=C grep -q " + options +
                                        " -e '" + c.pattern + "'",
                                    output);
        EXPECT_TRUE(status == 0 || status == 1) << "grep failed: " << output;
        if (status == 0)
            return index;
    }
    return -1;
}

/// The index of the word of label that range covers; -1 when it covers none exactly.
int WordIndexOf(const std::string& label, const TRange<int>& range)
{
    int index = 0;
    for (std::size_t at = 0; at < label.size();)
    {
        const std::size_t first = label.find_first_not_of(" \t", at);
        if (first == std::string::npos)
            break;
        std::size_t last = label.find_first_of(" \t", first);
        // Ranges include their last character. In "  Peptide    12  " the words cover 2 to 8 and
        // 13 to 14, so the range (13, 14) gives index 1.
        last = (last == std::string::npos ? label.size() : last) - 1;
        // Both ends must agree, so a range over part of a word gives -1 and fails the comparison.
        if (int(first) == range.first && int(last) == range.last)
            return index;
        ++index;
        at = last + 1;
    }
    return -1;
}

class FindIn : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(FindIn, AgreesWithGrepOnEachWord)
{
    const SearchCase& c = GetParam();
    RegexSearchField field;
    ASSERT_TRUE(field.Set(NStr(c.pattern), c.isRegex));
    // A value no match can produce, so the test can tell whether a failed search left the range
    // alone.
    TRange<int> found(-5, -5);
    const bool matched = field.FindIn(NStr(c.label), found);
    const int expected = FirstWordGrepMatches(c);
    EXPECT_EQ(matched, expected >= 0);
    if (matched)
    {
        // The range covers the whole word even when the text is just part of it, as with "pep" in
        // "Peptide".
        EXPECT_EQ(WordIndexOf(c.label, found), expected);
    }
    else
    {
        EXPECT_EQ(found, TRange<int>(-5, -5)) << "out unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, FindIn,
    ::testing::Values(SearchCase{"PlainInsideAWord", "pep", false, "Peptide 12"},
                      SearchCase{"ExpressionMustCoverTheWord", "pep", true, "Peptide 12"},
                      SearchCase{"ExpressionCoveringTheWord", "pep.*", true, "Peptide 12"},
                      SearchCase{"DigitsAreTheSecondWord", "[0-9]+", true, "Peptide 12"},
                      SearchCase{"PlainIgnoresCase", "IDE", false, "spot side 12"},
                      SearchCase{"PlainNowhere", "xyz", false, "Peptide 12"},
                      SearchCase{"AlternativesTakeTheLongest", "a|ab", true, "x ab"},
                      SearchCase{"OptionalLetter", "x?y", true, "zz xy y"},
                      SearchCase{"RepeatCount", "s{2}t", true, "st sst"},
                      SearchCase{"AnchorsInsideTheWord", "^ser[0-9]$", true, "Thr Ser3"},
                      SearchCase{"ManyBlanks", "12", false, "  Peptide    12  "},
                      SearchCase{"DotMatchesAnyLetter", "p.p", true, "PEP pip"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegexSearchField, SearchesOnlyInsideTheRange)
{
    RegexSearchField field;
    ASSERT_TRUE(field.Set(NStr("spot"), false));
    const NString label("spot 1 of spot 2");
    TRange<int> found;
    // The range runs from the t of the first "spot" to the last character. The positions found
    // count from the start of the label, not of the range, so the second "spot" is 10 to 13.
    ASSERT_TRUE(field.FindIn(label, found, TRange<int>(3, 15)));
    EXPECT_EQ(found, TRange<int>(10, 13)) << "the word cut by the range start is only 't'";
}

TEST(RegexSearchField, InvalidExpressionDoesNotPrepare)
{
    RegexSearchField field;
    // The open parenthesis is never closed, which is an error in an expression but an ordinary
    // character in a plain text.
    EXPECT_FALSE(field.Set(NStr("pep("), true));
    EXPECT_TRUE(field.Set(NStr("pep("), false)) << "a plain text always prepares";
}
} // namespace
