/*
 * Exercises views, owning strings, a growable text buffer and lists of ranges. A view shares the
 * characters of the text it was made from and carries its own length, and the searching, comparing
 * and number reading checked on views is available to owning strings through the common base.
 * Owning strings are also edited with themselves as the source, where the old content must survive
 * until it has been copied. Ranges include both ends, and an empty one has its last index one
 * below its first.
 */
#include "base/NBigString.h"
#include "base/NRanges.h"
#include "base/NString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Goes by length, since a piece cut from a longer text has no terminator of its own. Negative
// lengths count as 0.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(std::max(s.GetLength(), 0)));
}

// The ranges are indices into s, so s has to be the text they were found in. An empty range gives
// an empty piece instead of being dropped.
std::vector<std::string> Pieces(const NBaseString& s, const NRanges& ranges)
{
    std::vector<std::string> out;
    for (const TRange<int>& r : ranges)
        out.push_back(Text(NStr(s, r)));
    return out;
}
} // namespace

TEST(NStr, ViewsClampAndNeverCopy)
{
    const NString s("hello");
    EXPECT_TRUE(NStr(nullptr).IsEmpty());
    // A length beyond the terminator is cut to the five characters that exist.
    EXPECT_EQ(NStr(s, 99).GetLength(), 5);
    EXPECT_EQ(Text(NStr(s, TRange<int>(-3, 1))), "he");
    // The pointer lies inside the source, so no characters were copied and the view depends on s
    // staying alive and unchanged.
    EXPECT_EQ(NStr(s, TRange<int>(1, 3)).GetText(), s.GetText() + 1);
    // A reversed range and one beyond the text both give an empty view.
    EXPECT_TRUE(NStr(s, TRange<int>(4, 2)).IsEmpty());
    EXPECT_TRUE(NStr(s, TRange<int>(10, 20)).IsEmpty());
}

TEST(NBaseString, ComparisonsDistinguishPrefixes)
{
    EXPECT_FALSE(NStr("abc").IsEqual(NStr("ab")));
    EXPECT_FALSE(NStr("ab").Matches(NStr("abc")));
    // The range 2 to 9 is clamped to 2 to 4, leaving "ABc", which must match "abc" as a whole.
    EXPECT_TRUE(NStr("xxABc").Matches(NStr("abc"), false, TRange<int>(2, 9)));
    EXPECT_FALSE(NStr("xxABc").Matches(NStr("abc"), true, TRange<int>(2, 9)));
    // Ignoring case, six characters agree before '1' meets '2'. With case, 'r' against 'R' already
    // ends the prefix after one.
    EXPECT_EQ(NStr("Prefix1").CommonPrefixLength(NStr("PREfix2"), false), 6);
    EXPECT_EQ(NStr("Prefix1").CommonPrefixLength(NStr("PREfix2"), true), 1);
}

struct NaturalCase
{
    const char* a;
    const char* b;
    bool digitsFirst;
    // Compared for equality, so the result has to be exactly -1, 0 or 1 and not just carry the
    // right sign.
    int expected;
};

TEST(CompareNatural, OrdersAsPeopleRead)
{
    // Digit runs compare by value, so "a2" precedes "a10" whichever way digitsFirst is set; the
    // flag matters only when a digit meets a letter, as in "1x" against "ax". With equal values
    // the run with more leading zeros comes first, so "007" precedes "7" and "a05b" precedes
    // "a5b". A text that ends early precedes its longer form.
    const NaturalCase cases[] = {
        {"", "", true, 0},          {"", "a", true, -1},        {"a", "", true, 1},
        {"-x", "a", true, -1},      {"a", "-x", true, 1},       {"007", "7", true, -1},
        {"ab", "abc", true, -1},    {"a2", "a10", false, -1},   {"a10", "a2", true, 1},
        {"file09a", "file9b", true, -1},                        {"abc", "ABD", true, -1},
        {"ABC", "abc", true, 0},    {"1x", "ax", true, -1},     {"x1", "xa", true, -1},
        {"1x", "ax", false, 1},     {"x1", "xa", false, 1},     {"a_b", "a-b", true, 1},
        {"a\xE9", "a!", true, -1}, // bytes above 127 sort below ASCII
        {"x!", "xa", true, -1},    // a non-letter sorts before a letter
        {"a00", "a0", true, -1},   {"a5b", "a05b", true, 1},
    };
    for (const NaturalCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareNatural(c.a, c.b, c.digitsFirst), c.expected);
        // The free function and the member must agree on every row.
        EXPECT_EQ(NStr(c.a).CompareNatural(NStr(c.b), c.digitsFirst), c.expected);
    }
    // A view stops at its own length, not at the terminator of the text behind it.
    EXPECT_EQ(NStr("a2x", 2).CompareNatural(NStr("a2")), 0);
}

TEST(NBaseString, SingleSearchesAndNotFoundPositions)
{
    const NStr s("abcabc");
    int pos = -9;
    EXPECT_TRUE(s.FindChar('c', pos));
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(s.FindChar('a', pos, TRange<int>::All(), true));
    EXPECT_EQ(pos, 3);
    // On failure pos is still written: a forward search gives the start of the range, 1, and a
    // backward one its end, 4. Both look like valid indices, so the flag has to be checked first.
    EXPECT_FALSE(s.FindChar('z', pos, TRange<int>(1, 4)));
    EXPECT_EQ(pos, 1);
    EXPECT_FALSE(s.FindChar('z', pos, TRange<int>(1, 4), true));
    EXPECT_EQ(pos, 4);
    EXPECT_TRUE(s.FindOneOf("xc", pos));
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(s.FindNotOneOf("ab", pos));
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(NStr("  x").FindIfNot(CharIsSpace, pos));
    EXPECT_EQ(pos, 2);
    EXPECT_FALSE(NStr().FindChar('a', pos));
}

TEST(NBaseString, FindSubstring)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* sub;
        bool caseSensitive;
        TRange<int> range;
        bool backward;
        bool found;
        TRange<int> out;
    };
    const TRange<int> all = TRange<int>::All();
    // A match must lie wholly inside the range: 2 to 4 of "xabyab" cuts both hits, at 1 to 2 and
    // at 4 to 5. A failed forward search gives an empty range at its start, such as 2 to 1. The
    // failed backward search gives -1 to -2, where -1 equals the last possible start, 2 - 4 + 1.
    const Case cases[] = {
        {"Forward", "xabyab", "ab", true, all, false, true, {1, 2}},
        {"Backward", "xabyab", "ab", true, all, true, true, {4, 5}},
        {"IgnoringCase", "xABy", "ab", false, all, false, true, {1, 2}},
        {"CaseMismatch", "xABy", "ab", true, all, false, false, {0, -1}},
        {"MustLieInRange", "xabyab", "ab", true, {2, 4}, false, false, {2, 1}},
        {"LongerThanRangeForward", "abc", "abcd", true, all, false, false, {0, -1}},
        {"LongerThanRangeBackward", "abc", "abcd", true, all, true, false, {-1, -2}},
        {"EmptyText", "", "a", true, all, false, false, {0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An impossible result, so that the failing rows also show that Find writes out.
        TRange<int> out(99, 99);
        EXPECT_EQ(NStr(c.text).Find(NStr(c.sub), out, c.caseSensitive, c.range, c.backward),
                  c.found);
        EXPECT_EQ(out, c.out);
    }
}

TEST(NBaseString, SplitAtChar)
{
    struct Case
    {
        const char* text;
        int maxCount;
        std::vector<std::string> pieces;
    };
    // A separator at the very start or end makes no empty piece, but two in a row make one between
    // them, so ",," gives a single empty piece. Reaching maxCount stops the split: "a,b,c" with 2
    // yields "a" and "b", and "c" is not joined to the last piece.
    const Case cases[] = {
        {"a,,b", 100, {"a", "", "b"}}, {",a", 100, {"a"}},         {"a,", 100, {"a"}},
        {"a,b,c", 2, {"a", "b"}},      {"", 100, {}},              {"abc", 100, {"abc"}},
        {",,", 100, {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const NStr s(c.text);
        // The list is created with bounds, and its AddRange refuses what lies outside them, so the
        // bounds have to cover the text being split.
        NRanges out(0, s.GetLength());
        EXPECT_EQ(s.SplitAtChar(',', out, TRange<int>::All(), c.maxCount), int(c.pieces.size()));
        EXPECT_EQ(Pieces(s, out), c.pieces);
    }
}

TEST(NBaseString, FindAllAndReplace)
{
    const NStr s("one two one two one");
    NRanges found(0, s.GetLength());
    EXPECT_EQ(s.FindAll(NStr("ONE"), found, false), 3);
    NString out;
    s.ReplaceAll(NStr("one"), NStr("1"), out);
    EXPECT_STREQ(out.GetText(), "1 two 1 two 1");
    // The range 0 to 8 holds the first "two" at 4 to 6 but not the second. Text behind the range
    // is still copied, unchanged.
    s.ReplaceAll(NStr("two"), NStr("three"), out, true, TRange<int>(0, 8));
    EXPECT_STREQ(out.GetText(), "one three one two one");
    // Without a hit the output is a full copy of the source, not an empty string or the earlier
    // result.
    s.ReplaceAll(NStr("absent"), NStr("x"), out);
    EXPECT_STREQ(out.GetText(), s.GetText());
    // Matches do not overlap: 0 to 1 and 2 to 3 are counted, but not 1 to 2.
    EXPECT_EQ(NStr("aaaa").FindAll(NStr("aa"), found), 2);
    EXPECT_EQ(NStr("abc").FindAll(NStr(""), found), 0);

    NString self("a-b-c");
    NRanges dashes(0, self.GetLength());
    self.FindAll(NStr("-"), dashes);
    // Source and target are the same string, and each replacement is longer than the dash it
    // replaces. Writing forward in place would overwrite characters not yet read, so the old text
    // must be kept until the seven new characters are built.
    self.ReplaceRanges(NStr("--"), dashes, self);
    EXPECT_STREQ(self.GetText(), "a--b--c");
}

TEST(NBaseString, WordsTrimmedRangeAndWhitespace)
{
    TRange<int> word;
    EXPECT_TRUE(NStr("  ab cd").GetFirstWord(word));
    EXPECT_EQ(word, TRange<int>(2, 3));
    EXPECT_FALSE(NStr("   ").GetFirstWord(word));
    // The blank inside at 4 stays; only the outer whitespace is cut.
    EXPECT_EQ(NStr(" \tab c\r\n").GetTrimmedRange(), TRange<int>(2, 5));
    EXPECT_EQ(NStr(" \n ").GetTrimmedRange(), TRange<int>(0, -1));
    // The result can lie outside the text: going forward it may equal the length, 4, and going
    // backward it may be -1. It needs a check before it is used as an index.
    EXPECT_EQ(NStr("ab  ").SkipWhitespace(2), 4);
    EXPECT_EQ(NStr("  ab").SkipWhitespace(1, true), -1);

    // Trailing text far beyond a million characters is still looked at.
    std::string longText(1500000, ' ');
    longText[3] = 'x';
    longText[1400000] = 'y';
    EXPECT_EQ(NStr(longText.c_str()).GetTrimmedRange(), TRange<int>(3, 1400000));
}

TEST(NBaseString, ToInt)
{
    struct Case
    {
        const char* text;
        int length; // -1: the whole text
        int position;
        bool ok;
        int value;
        TRange<int> range;
    };
    // The reported range includes the sign but not the blanks in front, so "  -12x" gives 2 to 4.
    // A sign without digits is no number. A value too large is not a failure: all its digits are
    // consumed and the result stops at the limit.
    const Case cases[] = {
        {"  -12x", -1, 0, true, -12, {2, 4}},
        {"abc", -1, 0, false, 0, {0, -1}},
        {"+7", -1, 0, true, 7, {0, 1}},
        {"-", -1, 0, false, 0, {0, -1}},
        {"x 42", -1, 1, true, 42, {2, 3}},
        {"123", 2, 0, true, 12, {0, 1}},               // a view reads only its own characters
        {"99999999999", -1, 0, true, 2147483647, {0, 10}}, // saturates at the int range
        {"-99999999999", -1, 0, true, -2147483647 - 1, {0, 11}},
        {"-2147483648", -1, 0, true, -2147483647 - 1, {0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const NStr s = c.length < 0 ? NStr(c.text) : NStr(c.text, c.length);
        // A start value that no row expects, so a failed read is seen to store 0.
        int value = -5;
        TRange<int> range;
        EXPECT_EQ(s.ToInt(c.position, value, &range), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(range, c.range);
    }
}

TEST(NBaseString, ToDouble)
{
    struct Case
    {
        const char* text;
        int length;
        bool ok;
        double value;
        int last;
    };
    // Reading stops at the first character that cannot belong to the number, such as the comma
    // behind "1.5e3". Unlike the C function strtod, it rejects "nan" and "inf" and does not read
    // hexadecimal: "0x10" gives the 0 at index 0 and leaves the x.
    const Case cases[] = {
        {" 1.5e3,", -1, true, 1500.0, 5},
        {"-.25", -1, true, -0.25, 3},
        {"1.5", 2, true, 1.0, 1}, // "1." inside "1.5"
        {"x1", -1, false, 0.0, -1},
        {"nan", -1, false, 0.0, -1},
        {"inf", -1, false, 0.0, -1},
        {"0x10", -1, true, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const NStr s = c.length < 0 ? NStr(c.text) : NStr(c.text, c.length);
        double value = -7;
        TRange<int> range;
        EXPECT_EQ(s.ToDouble(0, value, &range), c.ok);
        // Exact comparison works because each expected value can be represented exactly in binary.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(range.last, c.last);
    }
    double untouched = 3.0;
    // With nothing but blanks the value is left alone, while a token that is not a number, such as
    // "x1" above, sets it to 0.
    EXPECT_FALSE(NStr("   ").ToDouble(0, untouched));
    EXPECT_EQ(untouched, 3.0);

    // Only the first 100 characters of a token are read.
    const std::string token = std::string(150, '1');
    double big = 0;
    TRange<int> range;
    ASSERT_TRUE(NStr(token.c_str()).ToDouble(0, big, &range));
    EXPECT_EQ(range, TRange<int>(0, 99));
    // A hundred ones are about 1.11e99; reading all 150 would give about 1.11e149.
    EXPECT_DOUBLE_EQ(big, 1.1111111111111111e99);
}

TEST(NBaseString, ToInt64)
{
    std::int64_t v = 1;
    // The value does not fit in 32 bits, so a step through int on the way would show.
    EXPECT_TRUE(NStr(" -9000000000000").ToInt64(0, v));
    EXPECT_EQ(v, -9000000000000LL);
    // Unlike ToInt, this returns true with the value 0 when there are no digits, so the flag does
    // not tell whether a number was read.
    EXPECT_TRUE(NStr("zz").ToInt64(0, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(NStr("123456", 3).ToInt64(0, v));
    EXPECT_EQ(v, 123);
}

TEST(NBaseString, CaseChangesOnlyAsciiLettersInRange)
{
    NString s("abc\xE9xyz");
    // The range covers b, c, the byte 0xE9 and x. The byte is no ASCII letter and stays, and the
    // letters outside the range keep their case.
    s.MakeUpper(TRange<int>(1, 4));
    EXPECT_STREQ(s.GetText(), "aBC\xE9Xyz");
    s.MakeLower();
    EXPECT_STREQ(s.GetText(), "abc\xE9xyz");
}

TEST(NString, BuildingFromPartsAndItself)
{
    NString s("ab");
    // The string is both target and source, so both uses of s must see the old "ab": "ab", then
    // "ab", "-" and "ab".
    s.Append(s, NStr("-"), s);
    EXPECT_STREQ(s.GetText(), "abab-ab");
    s.AssignConcat(NStr("<"), s, NStr(">"));
    EXPECT_STREQ(s.GetText(), "<abab-ab>");
    s.AssignRange(s, TRange<int>(1, 2));
    EXPECT_STREQ(s.GetText(), "ab");
    s = s;
    EXPECT_STREQ(s.GetText(), "ab");
    // The old text goes between its own two characters: "a", "ab", "b". The return value is the
    // index just behind the inserted part, 1 + 2 = 3.
    EXPECT_EQ(s.Insert(1, s), 3);
    EXPECT_STREQ(s.GetText(), "aabb");
    // Position 99 is lowered to the length 4, and the range 1 to 5 is cut to "yz", so the inserted
    // part ends before index 6.
    EXPECT_EQ(s.Insert(99, NStr("xyz"), TRange<int>(1, 5)), 6);
    EXPECT_STREQ(s.GetText(), "aabbyz");
    const NString eight(NStr("1"), NStr("2"), NStr("3"), NStr("4"), NStr("5"), NStr("6"),
                        NStr("7"), NStr("8"));
    EXPECT_STREQ(eight.GetText(), "12345678");
}

TEST(NString, EditingRanges)
{
    NString s("0123456789");
    s.RemoveRange(TRange<int>(2, 4));
    EXPECT_STREQ(s.GetText(), "0156789");
    // Returns the index behind the new text: it starts at 1 and is three characters long, so 4.
    EXPECT_EQ(s.ReplaceRange(TRange<int>(1, 2), NStr("ABC")), 4);
    EXPECT_STREQ(s.GetText(), "0ABC6789");
    // An empty range removes nothing, which turns the replacement into an insertion in front of
    // index 0.
    EXPECT_EQ(s.ReplaceRange(TRange<int>(0, -1), NStr("<")), 1);
    EXPECT_STREQ(s.GetText(), "<0ABC6789");
    // The index given is itself kept: KeepTo(3) leaves the four characters 0 to 3, and KeepFrom(2)
    // then starts with the one at 2.
    s.KeepTo(3);
    EXPECT_STREQ(s.GetText(), "<0AB");
    s.KeepFrom(2);
    EXPECT_STREQ(s.GetText(), "AB");
    // Writing overwrites and never lengthens the string: of "xyz" only x fits at index 1 of "AB".
    // A start behind the end writes nothing and returns the position unchanged.
    EXPECT_EQ(s.WriteAt(1, NStr("xyz")), 2);
    EXPECT_STREQ(s.GetText(), "Ax");
    EXPECT_EQ(s.WriteAt(5, NStr("q")), 5);
    s.SetText("hello", 3);
    EXPECT_STREQ(s.GetText(), "hel");
    // The length is an upper limit; copying stops at the terminator, so the ten characters need
    // not exist.
    s.SetText("hi", 10);
    EXPECT_STREQ(s.GetText(), "hi");
    s.SetText(nullptr, 3);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(NString, Trim)
{
    struct Case
    {
        const char* text;
        bool atEnd;
        const char* expected;
    };
    // With atEnd only trailing whitespace goes, otherwise only leading whitespace. The two differ
    // on a text of nothing but blanks: trimming the end leaves it as it is, while trimming the
    // start empties it.
    const Case cases[] = {
        {"   ", true, "   "}, {"   ", false, ""},  {" a b \t", true, " a b"},
        {" \na b ", false, "a b "}, {"", true, ""}, {"x", false, "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        NString s(c.text);
        s.Trim(c.atEnd);
        EXPECT_STREQ(s.GetText(), c.expected);
    }
}

TEST(NString, EmptyStringsShareOneTerminator)
{
    NString a;
    NString b("x");
    b.Clear();
    // Empty strings point to a common terminator, so their text can be read without a null check.
    // As it is shared, it must not be written to or freed through one of them.
    EXPECT_EQ(a.GetText(), b.GetText());
    EXPECT_EQ(*a.GetText(), 0);
    NString moved(std::move(b));
    EXPECT_TRUE(moved.IsEmpty());
}

TEST(NString, DuplicateIsIndependent)
{
    const NString s("dup");
    char* copy = s.Duplicate();
    EXPECT_STREQ(copy, "dup");
    EXPECT_NE(copy, s.GetText());
    // The copy is a separate array that belongs to the caller, who has to release it with
    // delete[].
    delete[] copy;
}

TEST(NBigString, CapacityDoubles)
{
    NBigString s(4);
    EXPECT_EQ(s.GetCapacity(), 4);
    ASSERT_TRUE(s.Append(NStr("abcde")));
    // Five characters exceed 4, so the capacity doubles to 8. For a length of 20 doubling to 16 is
    // not enough, and the needed size is taken instead.
    EXPECT_EQ(s.GetCapacity(), 8);
    ASSERT_TRUE(s.SetLength(20));
    EXPECT_EQ(s.GetCapacity(), 20);
    s.Clear();
    EXPECT_EQ(s.GetLength(), 0);
    // Clearing drops the text but keeps the room; it takes the explicit SetCapacity below to bring
    // it down from 20 to 2.
    EXPECT_EQ(s.GetCapacity(), 20);
    ASSERT_TRUE(s.SetCapacity(2, true));
    EXPECT_EQ(s.GetCapacity(), 2);
}

TEST(NBigString, AppendsItselfAcrossGrowth)
{
    NBigString s;
    std::string expected = "ab";
    ASSERT_TRUE(s.Append(NStr("ab")));
    for (int i = 0; i < 4; ++i)
    {
        // Each round appends the old text and a bar, so the length goes 2, 5, 11, 23, 47. Growth
        // can move the buffer while it is also the source, so the old characters must remain
        // readable until they are copied.
        ASSERT_TRUE(s.Append(s, NStr("|")));
        expected += expected + "|";
    }
    EXPECT_EQ(std::string(s.GetText()), expected);
    ASSERT_TRUE(s.AppendChar('!'));
    EXPECT_EQ(s.GetText()[s.GetLength() - 1], '!');
    // Growing by one character has to move the terminator along.
    EXPECT_EQ(s.GetText()[s.GetLength()], 0);
    ASSERT_TRUE(s.SetCapacity(3, true));
    // Shrinking cuts the text to the new capacity. All three characters remain, so the terminator
    // is not counted in it.
    EXPECT_STREQ(s.GetText(), "aba");
}

TEST(NRanges, AddRangeAndGaps)
{
    NRanges r(0, 10);
    EXPECT_FALSE(r.AddRange(TRange<int>(0, -1)));
    // The bounds are inclusive, so 10 is the last index allowed and 11 is refused. Empty ranges
    // are refused as well.
    EXPECT_FALSE(r.AddRange(TRange<int>(5, 11)));
    ASSERT_TRUE(r.AddRange(TRange<int>(2, 3)));
    ASSERT_TRUE(r.AddRange(TRange<int>(6, 7)));
    TRange<int> gap;
    // Index -1 stands for the place before the first range, so this gap runs from the lower bound
    // 0 up to 1, just before the range at 2.
    r.GetGap(-1, 0, gap);
    EXPECT_EQ(gap, TRange<int>(0, 1));
    r.GetGap(0, 1, gap);
    EXPECT_EQ(gap, TRange<int>(4, 5));
    r.GetGap(2, 1, gap); // swapped: between the last range and the upper bound
    EXPECT_EQ(gap, TRange<int>(8, 10));
    // The same index twice has nothing in between and gives an empty range.
    r.GetGap(-1, -1, gap);
    EXPECT_EQ(gap, TRange<int>(0, -1));
}
