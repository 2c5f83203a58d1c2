/*
 * Checks that a GlobalID turns into text and back without loss, and how it orders and generates
 * identifiers. Text and Made are the two directions of that conversion and carry nearly all the
 * tests. Refused texts have to leave the nil identifier, and generated ones must have the version
 * and variant digits of a random UUID.
 */
#include "msrun/GlobalID.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace
{
constexpr char kNilText[] = "00000000-0000-0000-0000-000000000000";

std::string Text(const GlobalID& id)
{
    return id.GetText().GetText();
}

GlobalID Made(const char* text)
{
    // A text that cannot be read marks the test as failed and shows the text, but the function
    // still returns, so the caller goes on with the identifier that FromString left.
    GlobalID id;
    EXPECT_TRUE(id.FromString(NStr(text))) << text;
    return id;
}
} // namespace

TEST(GlobalID, BytesFollowTheTextInOrder)
{
    const GlobalID id = Made("00112233-4455-6677-8899-aabbccddeeff");
    const std::array<std::uint8_t, 16> expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                   0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), id.GetBytes().begin()));
    EXPECT_EQ(Text(id), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(GlobalID, UpperCaseDigitsReadAndWriteInLowerCase)
{
    const GlobalID id = Made("0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Text(id), "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(id, Made("0f8fad5b-d9cb-469f-a165-70867728950e"));
}

TEST(GlobalID, NewAndNilIdentifiersShowTheNilText)
{
    GlobalID id = Made("0f8fad5b-d9cb-469f-a165-70867728950e");
    // The identifier holds a real value first, so SetNil has something to clear.
    id.SetNil();
    EXPECT_TRUE(id.IsNil());
    EXPECT_EQ(Text(id), kNilText);
    EXPECT_EQ(Text(GlobalID()), kNilText);
    EXPECT_EQ(GlobalID(), Made(kNilText));
}

TEST(GlobalID, TextsThatAreNoIdentifierGiveNil)
{
    const char* const texts[] = {
        "",
        "0f8fad5b-d9cb-469f-a165-70867728950",   // one digit short
        "0f8fad5b-d9cb-469f-a165-70867728950e0", // one digit over
        "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "0f8fad5bd-9cb-469f-a165-70867728950e", // dash one place late
        "0f8fad5b_d9cb_469f_a165_70867728950e",
        "0f8fad5b-d9cb-469f-a165-70867728950g",
        " 0f8fad5b-d9cb-469f-a165-70867728950e",
        "0f8fad5b-d9cb-469f-a165-7086772895 e",
        "0f8fad5b-d9cb-469f-a165+70867728950e",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // Starting from a valid identifier shows that a refused text clears the old value instead
        // of leaving it in place.
        GlobalID id = Made("0f8fad5b-d9cb-469f-a165-70867728950e");
        EXPECT_FALSE(id.FromString(NStr(text)));
        EXPECT_TRUE(id.IsNil());
        EXPECT_EQ(Text(id), kNilText);
    }
}

TEST(GlobalID, OrdersByTheFirstDifferingByte)
{
    // The first byte decides, 00 before 01, although every later byte of the smaller identifier is
    // larger.
    EXPECT_LT(Made("00ffffff-ffff-ffff-ffff-ffffffffffff"),
              Made("01000000-0000-0000-0000-000000000000"));
    // Only the last byte differs here, so the comparison has to reach all sixteen.
    EXPECT_LT(Made("00000000-0000-0000-0000-0000000000fe"),
              Made("00000000-0000-0000-0000-0000000000ff"));
    EXPECT_NE(Made("00000000-0000-0000-0000-000000000001"), GlobalID());
}

TEST(GlobalID, GeneratesDistinctRandomIdentifiersThatReadBack)
{
    GlobalID a;
    GlobalID b;
    a.Generate();
    b.Generate();
    EXPECT_NE(a, b);
    for (const GlobalID* id : {&a, &b})
    {
        const std::string text = Text(*id);
        ASSERT_EQ(text.size(), 36u);
        // Positions count the dashes: the third group starts at 8 + 1 + 4 + 1 = 14, and the fourth
        // at 14 + 4 + 1 = 19.
        EXPECT_EQ(text[14], '4');                                         // version 4
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos); // variant 10xx
        EXPECT_EQ(Made(text.c_str()), *id);
    }
}
