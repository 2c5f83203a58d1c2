/*
 * Checks a list of paths: searching, merging with or without duplicates, sorting numbers by value,
 * and listing base names. Helpers fill a list from texts and turn it back into strings, so the
 * expectations read as plain text.
 */
#include "base/NFilePathArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
NFilePath P(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

void Fill(NFilePathArray& a, const std::vector<const char*>& texts)
{
    for (const char* t : texts)
        ASSERT_TRUE(a.Add(P(t)));
}

std::vector<std::string> Texts(const NFilePathArray& a)
{
    std::vector<std::string> texts;
    // Iterating gives pointers to the elements, not the paths themselves.
    for (const NFilePath* p : a)
        texts.emplace_back(p->GetText());
    return texts;
}
} // namespace

TEST(NFilePathArray, IndexOfFindsTheLastByteExactCopy)
{
    struct Case
    {
        const char* name;
        const char* path;
        int expected;
    };
    // Elements: 0 "/d/a.txt", 1 "/d/b", 2 "/d/a.txt", 3 "/d/A.txt".
    const Case cases[] = {
        {"LaterOfTwo", "/d/a.txt", 2},
        {"OtherCaseIsOtherFile", "/d/A.txt", 3},
        {"FinalSeparatorDiffers", "/d/b/", -1},
        {"Absent", "/d/c", -1},
    };
    // "/d/a.txt" stands at 0 and 2, and the later one is answered; -1 means not found.
    NFilePathArray a;
    Fill(a, {"/d/a.txt", "/d/b", "/d/a.txt", "/d/A.txt"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(a.IndexOf(P(c.path)), c.expected);
    }
}

TEST(NFilePathArray, AddAllKeepsOrderAndSkipsKnownPathsWhenUnique)
{
    NFilePathArray a;
    Fill(a, {"/x", "/y"});
    NFilePathArray b;
    Fill(b, {"/y", "/Y", "/z", "/z"});

    NFilePathArray all;
    ASSERT_TRUE(all.Assign(a));
    all.AddAll(b, false);
    EXPECT_EQ(Texts(all), (std::vector<std::string>{"/x", "/y", "/y", "/Y", "/z", "/z"}));

    NFilePathArray unique;
    ASSERT_TRUE(unique.Assign(a));
    // Skips "/y", known from the first list, and the second "/z", a repeat within the added list.
    // "/Y" differs in case and stays.
    unique.AddAll(b, true);
    EXPECT_EQ(Texts(unique), (std::vector<std::string>{"/x", "/y", "/Y", "/z"}));

    // Copies: the source array may go away.
    EXPECT_NE(unique[1], a[1]);
    // Assigning a list to itself must not clear the elements before they are copied.
    ASSERT_TRUE(unique.Assign(unique));
    EXPECT_EQ(unique.GetCount(), 4);
}

TEST(NFilePathArray, SortsInNaturalOrder)
{
    NFilePathArray a;
    // A plain byte sort would put run10 before run9.
    Fill(a, {"/d/run10.ims", "/d/run9.ims", "/d/run1.ims", "/c/z"});
    a.Sort();
    EXPECT_EQ(Texts(a),
              (std::vector<std::string>{"/c/z", "/d/run1.ims", "/d/run9.ims", "/d/run10.ims"}));
}

TEST(NFilePathArray, AppendBaseNamesListsNamesWithoutExtension)
{
    NFilePathArray a;
    // "/e/" has an empty name but still gets its line, and "run.1.ims" loses only its last
    // extension.
    Fill(a, {"/d/run.1.ims", "notes", "/e/"});
    NBigString out;
    ASSERT_TRUE(out.Append(NStr("Runs:\n")));
    NFilePathArray::AppendBaseNames(a, out);
    EXPECT_STREQ(out.GetText(), "Runs:\n   - run.1\n   - notes\n   - \n");
}
