/*
 * Checks the hash and comparison rules of NHashString, and of NTagName, which derives a hashed key
 * from a display name. The hash is tested first against values worked out by hand, then against a
 * second implementation of the rule on long and random texts. Equality needs both the same hash
 * and the same text ignoring case, so a pair with colliding hashes is included. The tag tests
 * build on this: two names count as the same when their keys are equal.
 */
#include "base/NHashString.h"
#include "base/NTagName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
std::string Text(const NBaseString& s)
{
    // The length is passed explicitly, so a zero byte inside the text would not cut it short.
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

struct HashCase
{
    const char* name;
    std::string text;
    std::int32_t expected;
};

// The test framework finds this function through the type's namespace, so it must stay beside
// HashCase. Without it, failures would print the raw bytes of the struct.
void PrintTo(const HashCase& c, std::ostream* os)
{
    *os << c.name;
}

class NHashStringHash : public ::testing::TestWithParam<HashCase>
{
};
} // namespace

// h = 1, then h = (h * 32 + toupper(c)) mod 33554393 per character, c as a signed byte and the
// remainder taking the sign of the dividend.
TEST_P(NHashStringHash, FollowsCaseInsensitiveSignedRule)
{
    const HashCase& c = GetParam();
    const NStr text(c.text.data(), int(c.text.size()));
    EXPECT_EQ(NHashString(text).GetHash(), c.expected);

    // Starting from another text shows that Set begins again at 1 instead of continuing from the
    // old hash.
    NHashString set(NStr("previous"));
    set.Set(text);
    EXPECT_EQ(set.GetHash(), c.expected);
}

// The function at the end turns the case name into part of the test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, NHashStringHash,
    ::testing::Values(
        HashCase{"Empty", "", 1},
        // 1*32+65 = 97; 97*32+66 = 3170; 3170*32+67 = 101507.
        HashCase{"Lower", "abc", 101507}, HashCase{"Upper", "ABC", 101507},
        // 101507*32+68 = 3248292; 3248292*32+69 = 103945413 = 3*33554393 + 3282234.
        HashCase{"WrapsModulus", "abcde", 3282234},
        // C 67, A 65, F 70, then 0xE9 = -23: 99; 3233; 103526; 3312832-23 = 3312809
        // (read unsigned, 0xE9 would give 3313065).
        HashCase{"HighByte", "caf\xE9", 3312809},
        // 0x80 = -128: 32-128 = -96; -3200; -102528; -3281024; -3281024*32-128 = -104992896,
        // truncated: -104992896 + 3*33554393 = -4329717 (a floored remainder gives 29224676).
        HashCase{"NegativeRemainder", "\x80\x80\x80\x80\x80", -4329717}),
    [](const auto& info) { return std::string(info.param.name); });

// Long texts too, of the largest bytes, and texts where bytes above 127 come late or early.
TEST(NHashString, LongAndMixedTextsFollowTheRuleByteForByte)
{
    const auto rule = [](const std::string& text) {
        std::int32_t h = 1;
        for (const char byte : text)
        {
            // Only the ASCII letters a to z are raised. The cast fixes the sign of the byte,
            // because plain char is unsigned on some platforms and 0xE9 would then count as 233
            // instead of -23.
            const auto c = static_cast<signed char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
            // This cannot overflow 32 bits: the remainder is at most 33554392 in size, and
            // 33554392 * 32 + 127 = 1073740671.
            h = (h * 32 + c) % 33554393;
        }
        return h;
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> texts = {std::string(300, '\x7f'), std::string(64, 'z'),
                                      std::string(29, 'a') + "\xff" + std::string(20, '~')};
    for (int i = 0; i < 2000; ++i)
    {
        // Lengths run from 0 to 47, so empty texts occur too.
        std::string text(random() % 48, ' ');
        // Printable, every ASCII byte (line feeds and other controls too), any byte.
        const int kind = int(random() % 3);
        for (char& c : text)
            c = char(kind == 0 ? 32 + random() % 96 : random() % (kind == 1 ? 128 : 256));
        texts.push_back(text);
    }
    for (const std::string& text : texts)
        EXPECT_EQ(NHashString(NStr(text.data(), int(text.size()))).GetHash(), rule(text)) << text;
}

TEST(NHashString, SetKeepsLetterCase)
{
    NHashString h(NStr("abc"));
    h.Set(NStr("PePtide"));
    EXPECT_EQ(Text(h.GetText()), "PePtide");
    EXPECT_FALSE(h.IsEmpty());
    // An empty text brings the hash back to its starting value, 1.
    h.Set(NStr(""));
    EXPECT_TRUE(h.IsEmpty());
    EXPECT_EQ(h.GetHash(), 1);
}

TEST(NHashString, IsEqualComparesHashAndTextIgnoringCase)
{
    struct Case
    {
        const char* name;
        const char* a;
        const char* b;
        bool equal;
    };
    // "AB" and "B\"" share the hash 3170: 1024 + 65*32 + 66 = 1024 + 66*32 + 34.
    const Case cases[] = {
        {"OtherCase", "Peptide", "PEPTIDE", true},
        {"BothEmpty", "", "", true},
        {"DifferentText", "abc", "abd", false},
        {"Prefix", "abc", "abcd", false},
        {"SameHashDifferentText", "AB", "B\"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NHashString a{NStr(c.a)};
        const NHashString b{NStr(c.b)};
        EXPECT_EQ(a.IsEqual(b), c.equal);
        // Comparing in both directions shows that the order of the operands does not matter,
        // notably for a prefix and its longer text.
        EXPECT_EQ(b.IsEqual(a), c.equal);
    }
    // This confirms that the last case really collides. Otherwise it would pass on the hashes
    // alone and never test the text comparison.
    EXPECT_EQ(NHashString(NStr("AB")).GetHash(), NHashString(NStr("B\"")).GetHash());
}

TEST(NTagName, KeyReplacesBlanksAndColons)
{
    struct Case
    {
        const char* name;
        const char* display;
        const char* key;
    };
    // Each blank, colon or slash becomes one underscore, with no trimming or merging: " ::x  " has
    // two blanks at the end and gives "___x__".
    const Case cases[] = {
        {"Blanks", "Move Images Up", "Move_Images_Up"},
        {"ColonAndBlank", "a:b c", "a_b_c"},
        {"Digits", "Zoom Images 1:2", "Zoom_Images_1_2"},
        {"EdgesAndRuns", " ::x  ", "___x__"},
        {"Slash", "Show/Hide Grid Lines", "Show_Hide_Grid_Lines"},
        {"Unchanged", "Peptide", "Peptide"},
        {"Empty", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NTagName tag(NStr("previous name"));
        tag.Set(NStr(c.display));
        // The display name keeps its original characters, and only the key is changed.
        EXPECT_EQ(Text(tag.GetName()), c.display);
        EXPECT_EQ(Text(tag.GetKey().GetText()), c.key);
        EXPECT_TRUE(tag.GetKey().IsEqual(NHashString(NStr(c.key))));
    }
}

TEST(NTagName, NamesCompareThroughTheKey)
{
    struct Case
    {
        const char* name;
        const char* a;
        const char* b;
        bool same;
    };
    // Different names can share a key: "a:b" becomes "a_b", "A B" becomes "A_B", and the
    // comparison ignores case. A hyphen is not replaced, so "1-2" stays apart from "1:2".
    const Case cases[] = {
        {"BlankColonAndCase", "Zoom Images 1:2", "zoom_images_1_2", true},
        {"ColonAsBlank", "a:b", "A B", true},
        {"DifferentDigit", "Zoom Images 1:2", "Zoom Images 1:3", false},
        {"HyphenStays", "Zoom Images 1:2", "Zoom Images 1-2", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NTagName a{NStr(c.a)};
        const NTagName b{NStr(c.b)};
        EXPECT_EQ(a.GetKey().IsEqual(b.GetKey()), c.same);
    }
    // A tag built without a name has the same key as one with an empty name.
    EXPECT_TRUE(NTagName().GetKey().IsEqual(NHashString(NStr(""))));
}
