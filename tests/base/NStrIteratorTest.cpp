/*
 * Exercises a cursor that walks a text within a range whose first and last index are both
 * inclusive. The tests put an iterator on a text, take one or more steps, and compare the returned
 * flag, the reported range and the position, because a step that fails has to leave the cursor
 * where it was. The text stays a named local beside its iterator, so it lives as long as the
 * cursor that reads it. An empty range is written with its last index one below its first.
 */
#include "base/NStrIterator.h"

#include "base/NString.h"
#include "base/RegularExpression.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Copies by length because a view may end before the terminator of the text behind it. The max
// keeps a negative length from turning into a huge std::size_t.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(std::max(s.GetLength(), 0)));
}
} // namespace

TEST(NStrIterator, ClampsItsRange)
{
    const NStr text("abc");
    EXPECT_EQ(NStrIterator(text).GetRange(), TRange<int>(0, 2));
    // Both ends are pulled into the three characters: -5 rises to 0 and 100 drops to 2.
    EXPECT_EQ(NStrIterator(text, {-5, 100}).GetRange(), TRange<int>(0, 2));
    EXPECT_EQ(NStrIterator(text, {1, 1}).GetRange(), TRange<int>(1, 1));
}

TEST(NStrIterator, SkipsMoveOnlyOnSuccessAndStayInRange)
{
    struct Case
    {
        const char* name;
        const char* text;
        TRange<int> range;
        std::function<bool(NStrIterator&)> step;
        bool moved;
        // Compared only when moved is true; failing rows are checked against the start position
        // instead.
        int position;
    };
    // Each lambda fixes the arguments of one skip method, so that a single table can drive methods
    // with different signatures.
    auto whitespace = [](NStrIterator& it) { return it.SkipWhitespace(); };
    auto charsAB = [](NStrIterator& it) { return it.SkipChars("ab"); };
    auto whileDigit = [](NStrIterator& it) { return it.SkipWhile(CharIsDigit); };
    auto pastComma = [](NStrIterator& it) { return it.SkipPastChar(','); };
    auto pastSeparator = [](NStrIterator& it) { return it.SkipPastOneOf(",;"); };
    auto pastDigit = [](NStrIterator& it) { return it.SkipPastIf(CharIsDigit); };
    auto ifMatchAB = [](NStrIterator& it) { return it.SkipIfMatch("ab"); };
    const TRange<int> all = TRange<int>::All();
    // Skipping a run succeeds when a character ending the run lies in the range, even the very
    // first one: "\v x" gives true at 0, while three blanks give false. Steps past a hit land one
    // behind it, so the comma at 2 in "ab,c" leads to 3 although the range ends at 2. SkipIfMatch
    // reads on beyond the range end, so the range 0 to 0 still matches "ab" and moves to 2.
    const Case cases[] = {
        {"WhitespaceOnlyBlanks", "   ", all, whitespace, false, 0},
        {"WhitespaceAllFour", " \t\r\nx", all, whitespace, true, 4},
        {"WhitespaceNotVerticalTab", "\v x", all, whitespace, true, 0},
        {"WhitespaceNotFormFeed", " \fx", all, whitespace, true, 1},
        {"WhitespaceStopsAtEnd", "   x", {0, 2}, whitespace, false, 0},
        {"WhitespaceFromRangeStart", "xx  y", {2, 4}, whitespace, true, 4},
        {"WhitespaceOnEmptyText", "", all, whitespace, false, 0},
        {"CharsAllInSet", "abba", all, charsAB, false, 0},
        {"CharsToFirstOutside", "abca", all, charsAB, true, 2},
        {"WhileDigits", "123a", all, whileDigit, true, 3},
        {"WhileDigitsToTheEnd", "123", all, whileDigit, false, 0},
        {"PastChar", "ab,c", all, pastComma, true, 3},
        {"PastCharOutsideRange", "ab,c", {0, 1}, pastComma, false, 0},
        {"PastCharAtRangeEnd", "ab,c", {0, 2}, pastComma, true, 3},
        {"PastOneOf", "a;b,c", all, pastSeparator, true, 2},
        {"PastIf", "ab7c", all, pastDigit, true, 3},
        {"PastIfNone", "abc", all, pastDigit, false, 0},
        {"IfMatchPrefix", "abc", all, ifMatchAB, true, 2},
        {"IfMatchIsCaseSensitive", "aBc", all, ifMatchAB, false, 0},
        {"IfMatchTextTooShort", "a", all, ifMatchAB, false, 0},
        {"IfMatchReadsPastEnd", "abc", {0, 0}, ifMatchAB, true, 2},
        {"IfMatchFromRangeStart", "xxab", {2, 3}, ifMatchAB, true, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NStr text(c.text);
        NStrIterator it(text, c.range);
        // Taken after clamping, this is where a failed step must leave the cursor.
        const int start = it.GetPosition();
        EXPECT_EQ(c.step(it), c.moved);
        EXPECT_EQ(it.GetPosition(), c.moved ? c.position : start);
        // A step may move the front of the range but not its end, otherwise later steps would
        // search more or less text than was asked for.
        EXPECT_EQ(it.GetRange().last, text.ClampRange(c.range).last);
    }
}

TEST(NStrIterator, SkipPastStringGivesTheOccurrence)
{
    const NStr text("key=Value=x");
    NStrIterator it(text);
    TRange<int> found;
    ASSERT_TRUE(it.SkipPastString(NStr("="), found));
    EXPECT_EQ(found, TRange<int>(3, 3));
    EXPECT_EQ(it.GetPosition(), 4);

    // The failed case-sensitive search must not move the cursor, or the next search would miss
    // "Value", which starts exactly at position 4.
    EXPECT_FALSE(it.SkipPastString(NStr("VALUE"), found));
    EXPECT_EQ(it.GetPosition(), 4);
    ASSERT_TRUE(it.SkipPastString(NStr("VALUE"), found, false));
    EXPECT_EQ(found, TRange<int>(4, 8));
    EXPECT_EQ(it.GetPosition(), 9);
}

TEST(NStrIterator, SkipPastRegexSearchesFromThePosition)
{
    RegularExpression digits;
    ASSERT_TRUE(digits.Compile(NStr("[0-9]+")));
    const NStr text("a12b345c");
    NStrIterator it(text);
    TRange<int> found;
    ASSERT_TRUE(it.SkipPastRegex(digits, found));
    EXPECT_EQ(found, TRange<int>(1, 2));
    // The search resumes at 3, yet the result counts from the start of the text: "345" is 4 to 6.
    ASSERT_TRUE(it.SkipPastRegex(digits, found));
    EXPECT_EQ(found, TRange<int>(4, 6));
    EXPECT_EQ(it.GetPosition(), 7);
    EXPECT_FALSE(it.SkipPastRegex(digits, found));
    EXPECT_EQ(it.GetPosition(), 7);
}

TEST(NStrIterator, ReadIntStopsAfterTheNumber)
{
    const NStr text("  42,7");
    NStrIterator it(text);
    int value = 0;
    TRange<int> range;
    ASSERT_TRUE(it.ReadInt(value, &range));
    EXPECT_EQ(value, 42);
    // The leading blanks are skipped but not reported, so the range covers just the digits at 2
    // and 3.
    EXPECT_EQ(range, TRange<int>(2, 3));
    EXPECT_EQ(it.GetPosition(), 4);

    // The cursor stands on the comma, where no number starts. It has to stay there so that
    // SkipPastChar can consume the separator before the next read.
    EXPECT_FALSE(it.ReadInt(value));
    EXPECT_EQ(it.GetPosition(), 4);
    ASSERT_TRUE(it.SkipPastChar(','));
    ASSERT_TRUE(it.ReadInt(value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(it.GetPosition(), 6);
}

TEST(NStrIterator, ReadDoubleStopsAfterTheNumber)
{
    const NStr text(" -2.5e1 rest");
    NStrIterator it(text);
    double value = 0;
    TRange<int> range;
    ASSERT_TRUE(it.ReadDouble(value, &range));
    EXPECT_DOUBLE_EQ(value, -25.0);
    // Sign, fraction and exponent all belong to the number: '-' is at 1 and the exponent digit at
    // 6.
    EXPECT_EQ(range, TRange<int>(1, 6));
    EXPECT_EQ(it.GetPosition(), 7);

    // Blanks in front of "rest" do not count as progress when no number follows them.
    EXPECT_FALSE(it.ReadDouble(value));
    EXPECT_EQ(it.GetPosition(), 7);
}

TEST(NStrIterator, ReadLineSplitsAtNewLines)
{
    const NStr text("x\ny");
    NStrIterator it(text);
    TRange<int> line;
    ASSERT_TRUE(it.ReadLine(line));
    EXPECT_EQ(line, TRange<int>(0, 0));
    EXPECT_EQ(it.GetPosition(), 2);
    // False means that no new line ended the piece, not that it is empty: "y" is still reported as
    // 2 to 2. The cursor stays in front of it, so a loop over the return value has to handle the
    // last line itself.
    EXPECT_FALSE(it.ReadLine(line));
    EXPECT_EQ(line, TRange<int>(2, 2));
    EXPECT_EQ(it.GetPosition(), 2);

    const NStr lines("\nab\ncd\n");
    NStrIterator blank(lines, {0, 5});
    ASSERT_TRUE(blank.ReadLine(line));
    // A new line at the very start gives an empty line, and the cursor still moves past it.
    EXPECT_EQ(line, TRange<int>(0, -1));
    ASSERT_TRUE(blank.ReadLine(line));
    EXPECT_EQ(line, TRange<int>(1, 2));
    // The last new line lies beyond the cursor's end.
    EXPECT_FALSE(blank.ReadLine(line));
    EXPECT_EQ(blank.GetPosition(), 4);
}

TEST(NStrIterator, GetRestIgnoresTheEnd)
{
    const NStr text("hello world");
    NStrIterator it(text, {0, 4});
    NStr rest;
    it.GetRest(rest);
    EXPECT_EQ(Text(rest), "hello world");
    // The search is bound to 0 to 4 and finds the first 'l' at 2, so the rest starts at 3 and
    // again runs to the end of the text.
    ASSERT_TRUE(it.SkipPastChar('l'));
    it.GetRest(rest);
    EXPECT_EQ(Text(rest), "lo world");
}

TEST(NStrIterator, RangeBeyondTheTextReadsNothing)
{
    // Clamping keeps the first index, so the position lies past the terminator.
    const NString text("12ab");
    NStrIterator it(text, {10, 20});
    // Filled beforehand, so that the empty result shows GetRest replaced the old content.
    NStr rest("x");
    it.GetRest(rest);
    EXPECT_TRUE(rest.IsEmpty());
    int value = 0;
    double real = 0;
    EXPECT_FALSE(it.ReadInt(value));
    EXPECT_FALSE(it.ReadDouble(real));
    EXPECT_FALSE(it.SkipIfMatch("a"));
    EXPECT_FALSE(it.SkipWhitespace());
    EXPECT_EQ(it.GetPosition(), 10);
}
