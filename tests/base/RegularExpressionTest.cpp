/*
 * Checks compiling and searching with regular expressions, the character tables that make
 * characters equivalent, and the string methods that collect or replace matches. Many of the tests
 * walk a table of cases: each case compiles a pattern into a fresh expression, runs it over a text
 * within an index range whose ends are both included, and compares what was found. An empty range
 * ends one below its start, so {0, -1} can mean no match or an empty match at 0, and only the
 * boolean result tells them apart. The message of a failed compilation is read through a static
 * method, not from the expression.
 */
#include "base/RegularExpression.h"

#include "base/NRanges.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies by length and does not look for a terminator; a negative length counts as 0 and gives an
// empty string.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(std::max(s.GetLength(), 0)));
}

std::vector<TRange<int>> Ranges(const NRanges& ranges)
{
    return std::vector<TRange<int>>(ranges.begin(), ranges.end());
}

// Stands between the library's message and the pattern in the error text, so the spaces at both
// ends count.
const NString kSuffix(" on regular expression ");
} // namespace

TEST(RegularExpression, SearchFindsTheFirstMatchInTheRange)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool ignoreCase;
        const char* text;
        TRange<int> range;
        bool found;
        // Expected even when found is false: then it is an empty range at the start of the search,
        // such as {5, 4} for a search in {5, 9}.
        TRange<int> out;
    };
    const TRange<int> all = TRange<int>::All();
    // Positions count from the start of the text, not of the range: b+ on "bbabbb" within {3, 4}
    // gives {3, 4}, though the run of b goes on to 5. The anchors follow the range instead, so c$
    // matches at 2 of "abcd" when the range ends there. "[[:alpha:]]" is read as a list of the
    // characters [ : a l p h followed by a literal ], so it takes two characters, as at 1 to 2 of
    // "b:]".
    const Case cases[] = {
        {"IgnoringCase", "ab|cd", true, "xxCDyy", all, true, {2, 3}},
        {"CaseSensitive", "ab|cd", false, "xxCDyy", all, false, {0, -1}},
        {"GroupWithCount", "(ab){2}", false, "xababy", all, true, {1, 4}},
        {"CountRangeIsGreedy", "a{2,3}", false, "caaaab", all, true, {1, 3}},
        {"BackslashParenIsLiteral", "\\(a\\)", false, "x(a)", all, true, {1, 3}},
        {"NoClassNames", "[[:alpha:]]", false, "x", all, false, {0, -1}},
        {"ClassNameIsABracketList", "[[:alpha:]]", false, "b:]", all, true, {1, 2}},
        {"CaretAtRangeStart", "^b", false, "abc", {1, 2}, true, {1, 1}},
        {"CaretNotAtStringStart", "^b", false, "abc", all, false, {0, -1}},
        {"DollarAtRangeEnd", "c$", false, "abcd", {0, 2}, true, {2, 2}},
        {"MatchMustFitTheRange", "abc", false, "abcd", {0, 1}, false, {0, -1}},
        {"RangeIsClamped", "d", false, "abcd", {-10, 100}, true, {3, 3}},
        {"OffsetRange", "b+", false, "bbabbb", {3, 4}, true, {3, 4}},
        {"EmptyMatch", "x*", false, "abc", all, true, {0, -1}},
        {"EmptyRange", "x*", false, "abc", {2, 1}, false, {2, 1}},
        {"EmptyText", "x*", false, "", all, false, {0, -1}},
        {"RangeBeyondText", "a", false, "abc", {5, 9}, false, {5, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegularExpression e;
        ASSERT_TRUE(c.ignoreCase ? CompileIgnoringCase(NStr(c.pattern), e)
                                 : e.Compile(NStr(c.pattern)));
        // No case expects this range, so a search that leaves its output untouched is caught.
        TRange<int> out(-7, -7);
        EXPECT_EQ(e.Search(NStr(c.text), out, c.range), c.found);
        EXPECT_EQ(out, c.out);
        // FindRegex must agree with Search in both the answer and the range.
        TRange<int> viaString(-7, -7);
        EXPECT_EQ(NStr(c.text).FindRegex(e, viaString, c.range), c.found);
        EXPECT_EQ(viaString, c.out);
    }
}

TEST(RegularExpression, FailedCompilationReportsThePattern)
{
    struct Case
    {
        const char* name;
        const char* pattern;
    };
    const Case cases[] = {
        {"UnmatchedOpen", "a(b"},
        {"UnmatchedClose", "a)b"},
        {"UnclosedBracket", "[ab"},
        {"BadCount", "a{3,1}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegularExpression e;
        // A working program comes first, so the checks below show that a failed compilation
        // removes it.
        ASSERT_TRUE(e.Compile(NStr("a")));
        EXPECT_FALSE(e.Compile(NStr(c.pattern)));
        EXPECT_FALSE(e.IsCompiled());
        // The pattern kept is the one that failed, not the "a" compiled before it.
        EXPECT_EQ(Text(e.GetPattern()), c.pattern);

        const std::string error = Text(RegularExpression::GetLastError());
        const std::string tail = Text(kSuffix) + c.pattern;
        // Strictly longer, because some message must stand before the suffix; this also keeps the
        // unsigned subtraction below from wrapping around.
        ASSERT_GT(error.size(), tail.size());
        EXPECT_EQ(error.substr(error.size() - tail.size()), tail);

        // The previous program is gone: searches fail until a compilation succeeds.
        TRange<int> out;
        EXPECT_FALSE(e.Search(NStr("xa"), out));
        EXPECT_EQ(out, TRange<int>(0, -1));
        EXPECT_TRUE(e.Compile(NStr("a")));
        EXPECT_TRUE(e.Search(NStr("xa"), out));
        EXPECT_EQ(out, TRange<int>(1, 1));
    }
}

TEST(RegularExpression, UnmatchedParenthesisGivesTheLibraryMessage)
{
    RegularExpression e;
    EXPECT_FALSE(e.Compile(NStr("a(b")));
    EXPECT_EQ(Text(RegularExpression::GetLastError()),
              "Unmatched ( or \\( on regular expression a(b");
}

// An empty pattern fails and drops the program as a bad one does, but GetPattern keeps the earlier
// text instead of taking the new one.
TEST(RegularExpression, EmptyPatternKeepsThePreviousPattern)
{
    RegularExpression e;
    EXPECT_FALSE(e.Compile(NStr("")));
    EXPECT_FALSE(e.IsCompiled());
    EXPECT_TRUE(e.GetPattern().IsEmpty());

    ASSERT_TRUE(e.Compile(NStr("b+")));
    EXPECT_FALSE(e.Compile(NStr("")));
    EXPECT_FALSE(e.IsCompiled());
    EXPECT_EQ(Text(e.GetPattern()), "b+");
    TRange<int> out;
    // The pattern text is still "b+", yet nothing is found: whether a search can succeed depends
    // on the program, not on GetPattern.
    EXPECT_FALSE(e.Search(NStr("abb"), out));
}

TEST(RegularExpression, RecompilingReplacesTheProgramAndTable)
{
    RegularExpression e;
    TRange<int> out;
    ASSERT_TRUE(CompileIgnoringCase(NStr("a"), e));
    EXPECT_TRUE(e.Search(NStr("xA"), out));
    ASSERT_TRUE(e.Compile(NStr("b")));
    // Case counts again here. If the folding table of the first compilation were still in use, b
    // would match the B at 2.
    EXPECT_FALSE(e.Search(NStr("xaB"), out));
    EXPECT_TRUE(e.Search(NStr("xab"), out));
    EXPECT_EQ(out, TRange<int>(2, 2));
    // Two patterns take turns, so each compilation replaces the program of the other. (x|y)+ takes
    // 1 to 3 of "axyx"; z{2} takes only the first two of the three z, 1 to 2.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_TRUE(e.Compile(NStr(i % 2 == 0 ? "(x|y)+" : "z{2}")));
        ASSERT_TRUE(e.Search(NStr(i % 2 == 0 ? "axyx" : "azzz"), out));
        EXPECT_EQ(out, i % 2 == 0 ? TRange<int>(1, 3) : TRange<int>(1, 2));
    }
}

TEST(RegularExpression, CopiesCompileWithTheSameTable)
{
    TRange<int> out;
    auto original = std::make_unique<RegularExpression>();
    ASSERT_TRUE(CompileIgnoringCase(NStr("ab"), *original));
    RegularExpression copy(*original);
    RegularExpression assigned;
    // Gives the target a program of its own, which the assignment has to replace.
    ASSERT_TRUE(assigned.Compile(NStr("zz")));
    assigned = *original;
    // The original goes before the copies are searched, so they may not depend on anything that
    // ends with it.
    original.reset();

    for (RegularExpression* e : {&copy, &assigned})
    {
        EXPECT_TRUE(e->IsCompiled());
        EXPECT_EQ(Text(e->GetPattern()), "ab");
        EXPECT_TRUE(e->Search(NStr("xAb"), out));
        EXPECT_EQ(out, TRange<int>(1, 2));
    }

    const RegularExpression empty;
    RegularExpression emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.IsCompiled());
    // Assigning an expression that was never compiled clears the pattern too, unlike compiling an
    // empty pattern.
    assigned = empty;
    EXPECT_FALSE(assigned.IsCompiled());
    EXPECT_TRUE(assigned.GetPattern().IsEmpty());
    EXPECT_FALSE(assigned.Search(NStr("ab"), out));

    RegularExpression& self = copy;
    // Assigning an expression to itself must keep both the program and the case folding, or "AB"
    // would not match "ab".
    copy = self;
    EXPECT_TRUE(copy.Search(NStr("AB"), out));
}

TEST(CharTranslateTable, MapCharsMakesCharactersEquivalent)
{
    CharTranslateTable table;
    // Hyphen, underscore and space all become '-', so any of them in the text matches the hyphen
    // in the pattern. Other characters stay as they are, which is why "a+b" and "A-b" fail below.
    ASSERT_TRUE(table.MapChars("-_ ", '-'));
    RegularExpression e;
    ASSERT_TRUE(e.Compile(NStr("a-b"), &table));
    TRange<int> out;
    EXPECT_TRUE(e.Search(NStr("xa_b"), out));
    EXPECT_EQ(out, TRange<int>(1, 3));
    EXPECT_TRUE(e.Search(NStr("a b"), out));
    EXPECT_FALSE(e.Search(NStr("a+b"), out));
    EXPECT_FALSE(e.Search(NStr("A-b"), out));
}

TEST(CharTranslateTable, CopyFromIsIndependent)
{
    CharTranslateTable source;
    CharTranslateTable copy;
    ASSERT_TRUE(copy.FoldToUpper());
    // The copy has a table by now, and copying from a source without one must take it away again.
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_TRUE(copy.IsNull());

    ASSERT_TRUE(source.FoldToUpper());
    ASSERT_TRUE(copy.CopyFrom(source));
    // Changes the source after the copy: 'q' goes back to 'q' there and must stay 'Q' in the copy.
    ASSERT_TRUE(source.MakeIdentity());
    EXPECT_EQ(copy.GetTable()['q'], 'Q');
    EXPECT_EQ(source.GetTable()['q'], 'q');
}

TEST(NBaseStringRegex, FindAllRegexCollectsEveryMatch)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        const char* text;
        TRange<int> range;
        std::vector<TRange<int>> expected;
    };
    const TRange<int> all = TRange<int>::All();
    // With x* on "axxbx", the empty match at 0 is stepped over, 1 to 2 is collected, the empty
    // match at 3 is stepped over and 4 is collected. A range cuts a match short: within {2, 7} the
    // digits at 6 to 8 give {6, 7}.
    const Case cases[] = {
        {"Digits", "[0-9]+", "a1b22c333", all, {{1, 1}, {3, 4}, {6, 8}}},
        {"WithinRange", "[0-9]+", "a1b22c333", {2, 7}, {{3, 4}, {6, 7}}},
        {"Adjacent", "ab", "ababxab", all, {{0, 1}, {2, 3}, {5, 6}}},
        // Each search starts a new range, so the caret matches after every match.
        {"CaretAfterEachMatch", "^a", "aaba", all, {{0, 0}, {1, 1}}},
        {"NoMatch", "q", "abc", all, {}},
        // Empty matches are stepped over and not collected.
        {"EmptyMatchesSkipped", "x*", "axxbx", all, {{1, 2}, {4, 4}}},
        {"OnlyEmptyMatches", "x*", "abc", all, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegularExpression e;
        ASSERT_TRUE(e.Compile(NStr(c.pattern)));
        const NStr text(c.text);
        NRanges out(0, text.GetLength());
        // A leftover range: the search must clear it, or the cases without a match would still
        // hold {0, 0}.
        out.AddRange({0, 0});
        EXPECT_EQ(text.FindAllRegex(e, out, c.range), int(c.expected.size()));
        EXPECT_EQ(Ranges(out), c.expected);
    }
}

TEST(NBaseStringRegex, ReplaceRegexReplacesEveryMatch)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        bool ignoreCase;
        const char* text;
        const char* replacement;
        TRange<int> range;
        const char* expected;
    };
    const TRange<int> all = TRange<int>::All();
    // The text outside the range is copied unchanged: within {1, 3} of "1a1a1" only the 1 at index
    // 2 is replaced.
    const Case cases[] = {
        {"Digits", "[0-9]+", false, "a1b22c333", "#", all, "a#b#c#"},
        {"IgnoringCase", "cat", true, "Cat cAT dog", "pet", all, "pet pet dog"},
        {"ToEmpty", " +", false, " a  b ", "", all, "ab"},
        {"WithinRange", "1", false, "1a1a1", "#", {1, 3}, "1a#a1"},
        {"NoMatchCopies", "q", false, "abc", "#", all, "abc"},
        {"EmptyText", "a", false, "", "#", all, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RegularExpression e;
        ASSERT_TRUE(c.ignoreCase ? CompileIgnoringCase(NStr(c.pattern), e)
                                 : e.Compile(NStr(c.pattern)));
        // The old content must be replaced, also when nothing matches or the text is empty.
        NString out("old");
        NStr(c.text).ReplaceRegex(e, NStr(c.replacement), out, c.range);
        EXPECT_EQ(Text(out), c.expected);

        NString inPlace(c.text);
        // Source and result are the same string here, so building the result must not spoil text
        // that is still to be read.
        inPlace.ReplaceRegex(e, NStr(c.replacement), inPlace, c.range);
        EXPECT_EQ(Text(inPlace), c.expected);
    }
}

TEST(NBaseStringRegex, NotCompiledFindsNothing)
{
    RegularExpression e;
    EXPECT_FALSE(e.Compile(NStr("(")));
    const NStr text("a(b");
    NRanges ranges(0, text.GetLength());
    EXPECT_EQ(text.FindAllRegex(e, ranges), 0);
    NString out;
    // Without a program the whole text is copied, just as when nothing matches.
    text.ReplaceRegex(e, NStr("#"), out);
    EXPECT_EQ(Text(out), "a(b");
}
