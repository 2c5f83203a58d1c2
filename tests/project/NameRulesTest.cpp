#include "project/NameRules.h"

#include "base/NString.h"
#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kCharactersMessage =
    "The MatchSet name cannot contain any of the following characters:\n\\/:*?\"<>|";
} // namespace

TEST(CheckName, Cases)
{
    struct Case
    {
        const char* name;
        std::string input;
        const char* kindWord;
        bool testCharacters;
        bool accepted;
        std::string after;   // the name afterwards
        std::string message; // "<untouched>" when no message is set
    };
    const Case cases[] = {
        {"BlanksAroundAreTrimmed", "  run 1  ", "MS-Run", true, true, "run 1", "<untouched>"},
        {"BlankOnlyIsEmpty", "   ", "MS-Run", true, false, "   ",
         "The MS-Run name cannot be empty."},
        {"Empty", "", "class", false, false, "", "The class name cannot be empty."},
        {"EmptyWithoutKindWord", "", "", true, false, "", "<untouched>"},
        {"Colon", "a:b", "MatchSet", true, false, "a:b", kCharactersMessage},
        {"ColonWithoutTest", "a:b", "MatchSet", false, true, "a:b", "<untouched>"},
        {"Slash", "a/b", "MatchSet", true, false, "a/b", kCharactersMessage},
        {"ParentFolder", "..", "MatchSet", true, false, "..", kCharactersMessage},
        {"Dot", ".", "MatchSet", true, false, ".", kCharactersMessage},
        {"ControlCharacter", "a\tb\x01", "MatchSet", true, false, "a\tb\x01", kCharactersMessage},
        {"DotsInsideAreFine", "run..2.ims", "MatchSet", true, true, "run..2.ims", "<untouched>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NString name(NStr(c.input.c_str(), int(c.input.size())));
        NString message(NStr("<untouched>"));
        EXPECT_EQ(CheckName(name, NStr(c.kindWord), c.testCharacters, message), c.accepted);
        EXPECT_EQ(std::string(name.GetText(), std::size_t(name.GetLength())), c.after);
        EXPECT_STREQ(message.GetText(), c.message.c_str());
    }
}

TEST(IsValidFileName, RefusesWhatCannotBeAFolderName)
{
    for (const char* bad : {"", " ", ".", "..", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b",
                            "a>b", "a|b", "a\nb", "a\x7f"})
        EXPECT_FALSE(IsValidFileName(NStr(bad))) << bad;
    for (const char* good : {"run", "run 1", "...a", "a.b", "é"})
        EXPECT_TRUE(IsValidFileName(NStr(good))) << good;
}

TEST(MakeUniqueName, AddsTheFirstFreeNumberIgnoringCase)
{
    NStringArray names;
    ASSERT_TRUE(AddUniqueName(names, NStr("Run")));
    ASSERT_TRUE(AddUniqueName(names, NStr("run_1")));
    EXPECT_FALSE(AddUniqueName(names, NStr("RUN")));
    EXPECT_EQ(names.GetCount(), 2);
    NString unique;
    MakeUniqueName(names, NStr("RUN"), unique);
    EXPECT_STREQ(unique.GetText(), "RUN_2");
    MakeUniqueName(names, NStr("other"), unique);
    EXPECT_STREQ(unique.GetText(), "other");
    EXPECT_TRUE(ContainsName(names, NStr("RUN_1")));
    EXPECT_FALSE(ContainsName(names, NStr("Run_2")));
}
