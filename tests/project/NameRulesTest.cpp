/*
 * Checks the rules for names of projects, match sets and runs: which are accepted, how unusable
 * ones are repaired, and how a free name is found among taken ones. Lengths are counted in bytes
 * with a limit of 250, cuts never split a UTF-8 character, and names that differ only in letter
 * case count as equal. Each test runs a table of cases, with SCOPED_TRACE naming the one that
 * fails. Several functions change their arguments, so the tables also hold the values expected
 * afterwards.
 */
#include "project/NameRules.h"

#include "MessageRecorder.h"
#include "base/NString.h"
#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string kCharactersMessage =
    "The MatchSet name cannot contain any of the following characters:\n\\/:*?\"<>|";

/// count copies of text.
std::string Times(int count, const std::string& text)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}
} // namespace

// The name is trimmed in place when something is left of it; a name of blanks alone is refused and
// keeps its blanks. An empty kind word refuses an empty name without setting a message.
TEST(CheckName, Cases)
{
    struct Case
    {
        const char* name;
        std::string input;
        const char* kindWord;
        // Switches off the length test along with the characters: 300 letters pass when it is
        // false. An empty name is refused either way.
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
        {"LongestThatFits", std::string(250, 'a'), "MatchSet", true, true, std::string(250, 'a'),
         "<untouched>"},
        {"TooLong", std::string(251, 'a'), "MatchSet", true, false, std::string(251, 'a'),
         "The MatchSet name is too long."},
        {"CountedInBytes", Times(126, "\xc3\xa9"), "MS-Run", true, false, Times(126, "\xc3\xa9"),
         "The MS-Run name is too long."},
        {"LengthWithoutTest", std::string(300, 'a'), "class", false, true, std::string(300, 'a'),
         "<untouched>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NString name(NStr(c.input.c_str(), int(c.input.size())));
        // A marker instead of an empty text, so that a message never set can be told from one set
        // to nothing.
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
    // Dots are refused only when they are the whole name, and bytes above 0x7f pass, so "...a" and
    // "é" are fine.
    for (const char* good : {"run", "run 1", "...a", "a.b", "é"})
        EXPECT_TRUE(IsValidFileName(NStr(good))) << good;
}

TEST(FolderNameOf, GivesAFolderSafeNameCutOnACharacterBoundary)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string folder;
    };
    // Forbidden characters become underscores one for one, and a blank name becomes "Project". In
    // the last case the first 250 bytes are 249 letters and a blank, and the blank goes too,
    // leaving 249.
    const Case cases[] = {
        {"KeptAsItIs", "Zwei \xc3\x9f", "Zwei \xc3\x9f"},
        {"ForbiddenCharacters", "Zwei \xc3\x9f & <x>", "Zwei \xc3\x9f & _x_"},
        {"Blank", "   ", "Project"},
        // 1 + 2 x 126 bytes: the limit falls inside the 125th "ß", which goes whole.
        {"CutBeforeASplitCharacter", "a" + Times(126, "\xc3\x9f"), "a" + Times(124, "\xc3\x9f")},
        {"NoBlankLeftAtTheCut", Times(249, "x") + " <y>", Times(249, "x")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NString folder = FolderNameOf(NStr(c.input.c_str(), int(c.input.size())));
        EXPECT_EQ(std::string(folder.GetText(), std::size_t(folder.GetLength())), c.folder);
        // Whatever the input, the result must itself pass the rule for file names.
        EXPECT_TRUE(IsValidFileName(folder));
    }
}

TEST(MakeUniqueName, AddsTheFirstFreeNumberIgnoringCase)
{
    NStringArray names;
    ASSERT_TRUE(AddUniqueName(names, NStr("Run")));
    ASSERT_TRUE(AddUniqueName(names, NStr("run_1")));
    // "RUN" equals "Run" when case is ignored, so nothing is added and the count stays at 2.
    EXPECT_FALSE(AddUniqueName(names, NStr("RUN")));
    EXPECT_EQ(names.GetCount(), 2);
    NString unique;
    // "RUN" is taken by "Run" and "RUN_1" by "run_1", so 2 is the first free number. The spelling
    // asked for is kept.
    MakeUniqueName(names, NStr("RUN"), unique);
    EXPECT_STREQ(unique.GetText(), "RUN_2");
    // A free name comes back without a number, replacing the earlier result.
    MakeUniqueName(names, NStr("other"), unique);
    EXPECT_STREQ(unique.GetText(), "other");
    EXPECT_TRUE(ContainsName(names, NStr("RUN_1")));
    EXPECT_FALSE(ContainsName(names, NStr("Run_2")));
}

TEST(RepairReadName, GivesANameThatFitsAndTellsIt)
{
    struct Case
    {
        const char* name;
        std::string read;
        std::vector<std::string> taken;
        bool repaired;
        std::string after;
    };
    // A forbidden character is replaced, but ".." gives way to the fallback name as a whole. In
    // the last case 1 + 2 x 124 = 249 bytes fit, and a further character would end at 251.
    const Case cases[] = {
        {"Valid", "run 1", {}, false, "run 1"},
        {"Characters", "a:b", {}, true, "a_b"},
        {"ParentFolder", "..", {}, true, "MatchSet"},
        {"Overlong", std::string(300, 'x'), {}, true, std::string(250, 'x')},
        {"OverlongAndTaken", std::string(300, 'x'), {std::string(250, 'x')}, true,
         std::string(248, 'x')},
        {"CutBetweenCharacters", "a" + Times(200, "\xc3\xa9"), {}, true,
         "a" + Times(124, "\xc3\xa9")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MessageRecorder boxes;
        NStringArray taken;
        for (const std::string& name : c.taken)
            (void)taken.Add(NStr(name.c_str()));
        NString name(NStr(c.read.c_str(), int(c.read.size())));
        EXPECT_EQ(RepairReadName(name, taken, NStr("MatchSet"), NStr("/p/M.mda")), c.repaired);
        EXPECT_EQ(std::string(name.GetText(), std::size_t(name.GetLength())), c.after);
        EXPECT_TRUE(IsValidFileName(name));
        // A valid name must pass silently and a repaired one be told exactly once. ASSERT stops
        // here because the first message is read next.
        ASSERT_EQ(boxes.Messages().size(), c.repaired ? 1u : 0u);
        if (c.repaired)
        {
            EXPECT_EQ(boxes.Messages()[0].title, "Read MatchSet");
            // The message quotes the name as it was read, so the user can recognise it after the
            // repair.
            EXPECT_NE(boxes.Messages()[0].text.find(c.read), std::string::npos);
        }
    }
}

namespace
{
// Adds without looking for equal names, so a list may hold both "b" and "B" as a test below needs.
void Fill(NStringArray& names, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        (void)names.Add(NStr(text.c_str()));
}

std::vector<std::string> Texts(const NStringArray& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.GetCount(); ++i)
        out.emplace_back(names[i]->GetText());
    return out;
}
} // namespace

// One number has to be free for the base and all extra names together. With "Set_copy" and
// "Sub_copy_1" taken and "Sub" as an extra, "_copy" fails on Set and "_copy_1" on Sub, so both get
// "_copy_2".
TEST(MakeUniqueNameWithSuffix, NumbersBaseAndExtraNamesAlike)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> list;
        std::vector<std::string> extras; // none when empty
        std::string full;
        std::string suffix;
    };
    const Case cases[] = {
        {"FreeWithoutNumber", {"Set"}, {}, "Set_copy", "_copy"},
        {"TakenGetsOne", {"Set", "Set_copy"}, {}, "Set_copy_1", "_copy_1"},
        {"TakenIgnoringCase", {"SET_COPY", "set_copy_1"}, {}, "Set_copy_2", "_copy_2"},
        {"ExtraNameTaken", {"Sub_copy"}, {"Sub"}, "Set_copy_1", "_copy_1"},
        {"ExtraNameTakenFurther", {"Set_copy", "Sub_copy_1"}, {"Other", "Sub"}, "Set_copy_2",
         "_copy_2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NStringArray list;
        Fill(list, c.list);
        NStringArray extras;
        Fill(extras, c.extras);
        NString full;
        // Goes in as the wished suffix and comes back with the number, so the caller can apply the
        // same one to the extra names.
        NString suffix("_copy");
        MakeUniqueNameWithSuffix(list, NStr("Set"), full, suffix,
                                 c.extras.empty() ? nullptr : &extras);
        EXPECT_EQ(std::string(full.GetText()), c.full);
        EXPECT_EQ(std::string(suffix.GetText()), c.suffix);
    }
}

// The search runs from the end and ignores case: removing "b" from A, b, B, c takes "B" and leaves
// the exact "b" before it. Whole names are compared, so "Sets" does not touch "Set", and an absent
// name changes nothing.
TEST(NStringArrayRemoveString, RemovesTheLastEqualIgnoringCase)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> list;
        const char* removed;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"LastOfTwo", {"A", "b", "B", "c"}, "b", {"A", "b", "c"}},
        {"OtherCase", {"Set", "Run"}, "SET", {"Run"}},
        {"Absent", {"Set", "Run"}, "Sets", {"Set", "Run"}},
        {"Empty", {}, "Set", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NStringArray list;
        Fill(list, c.list);
        list.RemoveString(NStr(c.removed));
        EXPECT_EQ(Texts(list), c.after);
    }
}
