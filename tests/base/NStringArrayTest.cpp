/*
 * Exercises an array that owns copies of the strings added to it, from adding and lookup to
 * sorting, prefix length, copying between arrays and emptying. Fill and Texts convert between the
 * array and plain vectors, so contents are compared by value. Where ownership matters, element
 * pointers are compared as well, because two equal texts must still be two objects.
 */
#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A failed ASSERT leaves only this helper, which is why it must return void. The calling test goes
// on with a shorter array and has to notice that in its own checks.
void Fill(NStringArray& a, const std::vector<std::string>& texts)
{
    for (const std::string& t : texts)
        ASSERT_TRUE(a.Add(NStr(t.c_str())));
}

std::vector<std::string> Texts(const NStringArray& a)
{
    std::vector<std::string> texts;
    // Iteration yields pointers to the stored strings, so the characters are copied out and the
    // result stays valid after the array changes.
    for (const NString* s : a)
        texts.emplace_back(s->GetText(), std::size_t(s->GetLength()));
    return texts;
}
} // namespace

TEST(NStringArray, AddStoresIndependentCopies)
{
    NString source("abc");
    NStringArray a;
    ASSERT_TRUE(a.Add(source));
    ASSERT_TRUE(a.Add(source));
    // Changing the source after both adds would show in the array if an element still shared its
    // characters.
    source.MakeUpper();
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"abc", "abc"}));
    EXPECT_NE(a[0], a[1]);
}

TEST(NStringArray, AddUniqueIgnoresCase)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool added;
    };
    const Case cases[] = {
        {"OtherCase", "abc", false},
        {"SameText", "ABC", false},
        {"Prefix", "AB", true},
        {"Longer", "ABCD", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh array for each case, since a successful add would change the count the next case
        // relies on.
        NStringArray a;
        Fill(a, {"x", "ABC"});
        EXPECT_EQ(a.AddUnique(NStr(c.text)), c.added);
        EXPECT_EQ(a.GetCount(), c.added ? 3 : 2);
    }
}

TEST(NStringArray, IndexOfMatchesWholeTextFromTheEnd)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool caseSensitive;
        int expected;
    };
    // Elements: 0 "ABC", 1 "x", 2 "abc", 3 "ABC".
    const Case cases[] = {
        {"SensitiveFindsLastExact", "ABC", true, 3},
        {"SensitiveLowerCase", "abc", true, 2},
        {"InsensitiveFindsLast", "abc", false, 3},
        {"SensitiveNoMatch", "Abc", true, -1},
        {"InsensitiveOtherCase", "Abc", false, 3},
        {"PrefixIsNoMatch", "ab", false, -1},
        {"LongerIsNoMatch", "abcd", false, -1},
        {"EmptyIsNoMatch", "", false, -1},
    };
    NStringArray a;
    Fill(a, {"ABC", "x", "abc", "ABC"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.IndexOf(NStr(c.text), c.caseSensitive), c.expected);
    }
}

TEST(NStringArray, IndexOfOnlyUpperCaseElement)
{
    NStringArray a;
    Fill(a, {"ABC"});
    EXPECT_EQ(a.IndexOf(NStr("abc"), true), -1);
    // The single element has no exact match for "abc", so index 0 can only come from ignoring
    // case.
    EXPECT_EQ(a.IndexOf(NStr("abc"), false), 0);
}

TEST(NStringArray, SortUsesNaturalOrderDigitsFirst)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> input;
        std::vector<std::string> sorted;
    };
    // Digit runs compare by value, so file9 comes before file10, where a plain character
    // comparison would put file10 first. A digit sorts before a letter at the same place: "x1"
    // precedes "xa".
    const std::vector<Case> cases = {
        {"NumbersByValueIgnoringCase", {"file10", "file9", "File2"}, {"File2", "file9", "file10"}},
        {"DigitBeforeLetter", {"xa", "ax", "x1", "1x"}, {"1x", "ax", "x1", "xa"}},
        {"NonAlnumStartFirst", {"b", "a10", "-x", "a2"}, {"-x", "a2", "a10", "b"}},
        {"LongerZeroRunFirst", {"file9b", "file09a"}, {"file09a", "file9b"}},
        {"Single", {"only"}, {"only"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NStringArray a;
        Fill(a, c.input);
        a.Sort();
        EXPECT_EQ(Texts(a), c.sorted);
    }
}

TEST(NStringArray, CommonPrefixLength)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> texts;
        bool caseSensitive;
        int expected;
    };
    // The result is the smallest prefix shared by all elements: "abcd" and "abce" share three
    // characters, then "abx" lowers that to 2. In the last row the first and last texts are equal,
    // so comparing just those two would wrongly give 3.
    const std::vector<Case> cases = {
        {"Empty", {}, true, 0},
        {"SingleIsItsLength", {"Peptide"}, true, 7},
        {"SmallestOverAll", {"abcd", "abce", "abx"}, true, 2},
        {"ShorterOtherLimits", {"abcdef", "abc"}, true, 3},
        {"CaseSensitive", {"abc", "ABD"}, true, 0},
        {"CaseInsensitive", {"abc", "ABD"}, false, 2},
        {"NothingSharedInMiddle", {"abc", "xyz", "abc"}, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NStringArray a;
        Fill(a, c.texts);
        EXPECT_EQ(a.GetCommonPrefixLength(c.caseSensitive), c.expected);
    }
}

TEST(NStringArray, AppendCopiesInOrderIncludingItself)
{
    NStringArray a;
    NStringArray b;
    Fill(a, {"a", "b"});
    Fill(b, {"c", "d", "e"});

    ASSERT_TRUE(a.Append(b));
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    // Both elements read "c" but are separate objects, so either array can drop its own without
    // touching the other.
    EXPECT_NE(a[2], b[0]);

    NStringArray self;
    Fill(self, {"x", "y"});
    // The count of elements to copy has to be settled before adding starts, since the source grows
    // along with the target. Two elements become four, and the copies are again new objects.
    ASSERT_TRUE(self.Append(self));
    EXPECT_EQ(Texts(self), (std::vector<std::string>{"x", "y", "x", "y"}));
    EXPECT_NE(self[0], self[2]);
}

TEST(NStringArray, AssignReplacesWithCopies)
{
    NStringArray a;
    NStringArray b;
    Fill(a, {"old1", "old2", "old3"});
    Fill(b, {"new"});

    ASSERT_TRUE(a.Assign(b));
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"new"}));
    // The source is emptied, so the second comparison holds only if the target owns its text.
    b.DeleteAll();
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"new"}));

    // Emptying before copying must not destroy the source when it is the target.
    ASSERT_TRUE(a.Assign(a));
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"new"}));
}

TEST(NStringArray, DeleteAllAndClearAndReserveKeepStorage)
{
    NStringArray a(4);
    Fill(a, {"a", "b", "c"});
    a.DeleteAll();
    EXPECT_EQ(a.GetCount(), 0);
    // Removing the elements leaves the room for four in place, ready for the next Add.
    EXPECT_EQ(a.GetCapacity(), 4);
    ASSERT_TRUE(a.Add(NStr("d")));
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"d"}));

    // Three elements fit into the present capacity of 4, so it is kept. Five do not, and the
    // capacity doubles to 8 instead of becoming exactly 5.
    ASSERT_TRUE(a.ClearAndReserve(3));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 4);
    ASSERT_TRUE(a.ClearAndReserve(5));
    EXPECT_EQ(a.GetCapacity(), 8);
}
