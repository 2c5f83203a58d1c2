/*
 * Checks how whole number, real, text and path parameters are written, read, converted, validated
 * and copied. The fixture holds one definition of each kind, and the values made from a definition
 * start at its default and refer back to it. Most tests walk a table of named cases, with the name
 * traced so that a failure shows its row. An undefined value runs through them all: for numbers it
 * is a reserved extreme value, for texts and paths it is the empty one.
 */
#include "command/NParameter.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "command/FilePathValue.h"
#include "command/FloatValue.h"
#include "command/IntValue.h"
#include "command/StrValue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
std::string TextOf(const NParameter& p)
{
    NBigString out;
    p.ToText(out);
    return out.GetText();
}

NFilePath PathOf(const char* text)
{
    return NFilePath(NFilePath::Empty(), NStr(text));
}

/// One definition of each scalar kind, as a list declares them.
class ScalarParameters : public ::testing::Test
{
protected:
    // The range 0 to 10 binds only validation: a value object can hold 42 or -7, as the tests
    // below do. The default 5 also shows up wherever a refused text leaves the value alone.
    IntValue::Def m_count{NStr("Count"), 5, 0, 10};
    FloatValue::Def m_scale{NStr("Image X"), 0.25, 0.0f, 1.0f};
    StrValue::Def m_title{NStr("Title"), NStr("untitled"), false};
    FilePathValue::Def m_file{NStr("Data File"), PathOf("/data/a.raw"), false};
};

TEST(NUndefined, SentinelsAreTheExtremeValues)
{
    EXPECT_EQ(NUndefinedInt, 2147483647);
    // The bits are compared so that the match is exact: 0xFF7FFFFF is the lowest finite float.
    // Printed with six digits, it could not be told from its neighbours.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(NUndefinedFloat), 0xFF7FFFFFu);
}

TEST_F(ScalarParameters, WritesEachKindsTextForm)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<NParameter>()> make;
        const char* text;
    };
    // These helpers return a maker and not a value, so each row builds its parameter only when the
    // loop reaches it.
    const auto intOf = [this](int v)
    { return [this, v] { return std::make_unique<IntValue>(m_count, v); }; };
    const auto floatOf = [this](float v)
    { return [this, v] { return std::make_unique<FloatValue>(m_scale, v); }; };
    // Reals are written with six significant digits, so 1234.5678 gives 1234.57, and the exponent
    // has no leading zero: 1.234e-4. Undefined numbers have no special word but are written as
    // their reserved value.
    const Case cases[] = {
        {"IntPlain", intOf(42), "42"},
        {"IntNegative", intOf(-7), "-7"},
        {"IntUndefined", intOf(NUndefinedInt), "2147483647"},
        {"FloatHalf", floatOf(1.5f), "1.5"},
        {"FloatSixDigits", floatOf(1234.5678f), "1234.57"},
        {"FloatSmall", floatOf(0.0001234f), "1.234e-4"},
        {"FloatZero", floatOf(0.0f), "0"},
        {"FloatUndefined", floatOf(NUndefinedFloat), "-3.40282e38"},
        {"StrEmpty", [this] { return std::make_unique<StrValue>(m_title, NStr("")); }, ""},
        {"StrText", [this] { return std::make_unique<StrValue>(m_title, NStr("a <b>")); }, "a <b>"},
        {"Path", [this] { return std::make_unique<FilePathValue>(m_file, PathOf("/d/x y.raw")); },
         "/d/x y.raw"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(*c.make()), c.text);
    }
}

TEST_F(ScalarParameters, ReadsTextFormsAndRefusesWhatIsNoNumber)
{
    struct Case
    {
        const char* name;
        bool isFloat;
        const char* text;
        bool accepted;
        const char* valueText; // what the parameter holds afterwards, as text
    };
    // Reading takes the number at the start and ignores what follows, so "12abc" gives 12, while a
    // text with no number at its start is refused. A real beyond the float range, such as 1e39, is
    // refused too and does not become infinite.
    const Case cases[] = {
        {"IntTrailingLetters", false, "12abc", true, "12"},
        {"IntLeadingBlank", false, " 12", true, "12"},
        {"IntSigned", false, "-3", true, "-3"},
        {"IntLetters", false, "abc", false, "5"},
        {"IntEmpty", false, "", false, "5"},
        {"IntOnlySign", false, "-", false, "5"},
        {"FloatLeadingBlank", true, " 1.5", true, "1.5"},
        {"FloatTrailingLetter", true, "1.5x", true, "1.5"},
        {"FloatLeadingLetter", true, "x1.5", false, "0.25"},
        {"FloatNotANumber", true, "nan", false, "0.25"},
        {"FloatBeyondFloatRange", true, "1e39", false, "0.25"},
        {"FloatBeyondDoubleRange", true, "-1e400", false, "0.25"},
        {"FloatLargestFloat", true, "3.40282e38", true, "3.40282e38"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh parameter holds its default, 5 or 0.25, so a refused text that changed the value
        // all the same would show in the comparison below.
        std::unique_ptr<NParameter> p = c.isFloat ? m_scale.NewValue() : m_count.NewValue();
        EXPECT_EQ(p->FromText(NStr(c.text)), c.accepted);
        EXPECT_EQ(TextOf(*p), c.valueText);
    }
}

TEST_F(ScalarParameters, UndefinedValuesReadBackUndefined)
{
    // The undefined real is written as -3.40282e38, which is not exactly the reserved value any
    // more, yet it must read back as undefined. The neighbour -3.4e38 must stay an ordinary
    // number, which limits how widely the reader may match.
    for (float undefinedOrNot : {NUndefinedFloat, -3.4e38f})
    {
        SCOPED_TRACE(undefinedOrNot);
        FloatValue written(m_scale, undefinedOrNot);
        std::unique_ptr<NParameter> read = m_scale.NewValue();
        ASSERT_TRUE(read->FromText(NStr(TextOf(written).c_str())));
        EXPECT_EQ(read->IsUndefined(), written.IsUndefined());
    }
    // The reserved integer is written with all its digits, so its text gives back exactly the same
    // value.
    IntValue writtenInt(m_count, NUndefinedInt);
    std::unique_ptr<NParameter> readInt = m_count.NewValue();
    ASSERT_TRUE(readInt->FromText(NStr(TextOf(writtenInt).c_str())));
    EXPECT_TRUE(readInt->IsUndefined());
}

TEST_F(ScalarParameters, TakesStoredPathsWithEitherSeparator)
{
    std::unique_ptr<NParameter> p = m_file.NewValue();
    ASSERT_TRUE(p->FromText(NStr("C:\\runs\\day 1\\a.raw")));
    // Only the separators change: the drive letter and the blank in "day 1" are kept.
    EXPECT_EQ(TextOf(*p), "C:/runs/day 1/a.raw");
}

TEST_F(ScalarParameters, RoundsRealsHalfAwayFromZero)
{
    struct Case
    {
        const char* name;
        float real;
        int whole;
    };
    // Halves round away from zero on both sides, so -0.5 becomes -1 and not 0. What no int can
    // hold, such as 3e9 or a NaN, becomes the undefined int, since converting it directly would be
    // undefined behaviour in C++.
    const Case cases[] = {
        {"HalfUp", 2.5f, 3},
        {"HalfDown", -2.5f, -3},
        {"BelowHalf", 2.49f, 2},
        {"NegativeHalfOfOne", -0.5f, -1},
        {"Undefined", NUndefinedFloat, NUndefinedInt},
        {"BeyondIntRange", 3e9f, NUndefinedInt},
        {"BelowIntRange", -3e9f, NUndefinedInt},
        {"NotANumber", std::numeric_limits<float>::quiet_NaN(), NUndefinedInt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        IntValue whole(m_count, 0);
        whole.SetFloat(c.real);
        EXPECT_EQ(whole.GetInt(), c.whole);
        // The same case runs both ways, rounding when a real is set into an int and when an int is
        // read from a real, so the two paths must agree.
        FloatValue real(m_scale, 0.0f);
        real.SetFloat(c.real);
        EXPECT_EQ(real.GetInt(), c.whole);
    }
}

TEST_F(ScalarParameters, SettersOfAnotherKindMakeTheValueUndefined)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<NParameter>()> make;
        std::function<void(NParameter&)> set;
    };
    // A setter does not parse or format: SetString with "5" leaves an int undefined, while
    // FromText would read it as 5.
    const Case cases[] = {
        {"StringIntoInt", [this] { return m_count.NewValue(); },
         [](NParameter& p) { p.SetString(NStr("5")); }},
        {"IntIntoString", [this] { return m_title.NewValue(); },
         [](NParameter& p) { p.SetInt(5); }},
        {"FloatIntoPath", [this] { return m_file.NewValue(); },
         [](NParameter& p) { p.SetFloat(1.0f); }},
        {"StringIntoFloat", [this] { return m_scale.NewValue(); },
         [](NParameter& p) { p.SetString(NStr("0.5")); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NParameter> p = c.make();
        // The defaults must be defined, or the check after the setter would pass without the
        // setter doing anything.
        ASSERT_FALSE(p->IsUndefined());
        c.set(*p);
        EXPECT_TRUE(p->IsUndefined());
    }
    IntValue whole(m_count, 1);
    whole.SetString(NStr("5"));
    EXPECT_EQ(whole.GetInt(), 2147483647);
}

TEST_F(ScalarParameters, AssignConvertsThroughTheOthersGetters)
{
    IntValue seven(m_count, 7);
    FloatValue real(m_scale, 0.5f);
    real.Assign(seven);
    EXPECT_EQ(real.GetFloat(), 7.0f);

    StrValue text(m_title, NStr("abc"));
    // The text is not searched for a number, so the 7 assigned before is replaced by the undefined
    // value.
    real.Assign(text);
    EXPECT_TRUE(real.IsUndefined());

    FloatValue twoAndHalf(m_scale, 2.5f);
    IntValue whole(m_count, 0);
    whole.Assign(twoAndHalf);
    // The 2.5 becomes 3 by the same rounding as in SetFloat.
    EXPECT_EQ(whole.GetInt(), 3);

    // Undefined stays undefined across kinds instead of becoming 2147483647.0 or a huge int.
    IntValue undefinedInt(m_count, NUndefinedInt);
    real.Assign(undefinedInt);
    EXPECT_TRUE(real.IsUndefined());
    FloatValue undefinedReal(m_scale, NUndefinedFloat);
    whole.Assign(undefinedReal);
    EXPECT_TRUE(whole.IsUndefined());

    FilePathValue path(m_file, PathOf("/a/b"));
    StrValue fromPath(m_title, NStr("x"));
    // A path gives no text to a text parameter, so the earlier "x" is lost. The other direction
    // differs: SetString on a path is accepted, as the validation cases show.
    fromPath.Assign(path);
    EXPECT_TRUE(fromPath.IsUndefined());
}

TEST_F(ScalarParameters, ValidatesAndWordsItsErrors)
{
    // The upper limit here equals the reserved undefined value, so an undefined int lies inside
    // the range and counts as valid.
    IntValue::Def fullRange(NStr("Id"), 0, 0, 2147483647);
    StrValue::Def anyText(NStr("Note"), NStr(""), true);
    struct Case
    {
        const char* name;
        const NParameter::Def& def;
        std::function<void(NParameter&)> set;
        bool valid;
        const char* message;
    };
    // Both ends of a range belong to it. An undefined number gets no message of its own: it fails
    // because its reserved value lies outside the range, and the message prints that value. The
    // messages use the key, so "Image X" appears as Image_X.
    const Case cases[] = {
        {"IntLowest", m_count, [](NParameter& p) { p.SetInt(0); }, true, ""},
        {"IntHighest", m_count, [](NParameter& p) { p.SetInt(10); }, true, ""},
        {"IntAbove", m_count, [](NParameter& p) { p.SetInt(11); }, false,
         "The parameter 'Count' : 11\nis not in the range [0,10]."},
        {"IntUndefined", m_count, [](NParameter& p) { p.SetUndefined(); }, false,
         "The parameter 'Count' : 2147483647\nis not in the range [0,10]."},
        {"IntUndefinedInFullRange", fullRange, [](NParameter& p) { p.SetUndefined(); }, true, ""},
        {"FloatAboveKeyHasUnderscore", m_scale, [](NParameter& p) { p.SetFloat(1.5f); }, false,
         "The parameter 'Image_X' : 1.5\nis not in the range [0,1]."},
        {"FloatUndefined", m_scale, [](NParameter& p) { p.SetUndefined(); }, false,
         "The parameter 'Image_X' : -3.40282e38\nis not in the range [0,1]."},
        {"StringEmpty", m_title, [](NParameter& p) { p.SetUndefined(); }, false,
         "The parameter 'Title'\nshould not be an empty string"},
        {"StringText", m_title, [](NParameter& p) { p.SetString(NStr("x")); }, true, ""},
        {"StringEmptyAllowed", anyText, [](NParameter& p) { p.SetUndefined(); }, true, ""},
        {"PathEmpty", m_file, [](NParameter& p) { p.SetUndefined(); }, false,
         "The parameter 'Data_File'\nshould not be an empty path"},
        {"PathSet", m_file, [](NParameter& p) { p.SetString(NStr("b")); }, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NParameter> p = c.def.NewValue();
        c.set(*p);
        EXPECT_EQ(c.def.IsValid(*p), c.valid);
        if (!c.valid)
        {
            // The string starts out filled to prove that GetError replaces the text and does not
            // append to it.
            NString message("previous text is replaced");
            c.def.GetError(*p, message);
            EXPECT_STREQ(message.GetText(), c.message);
        }
    }
}

TEST_F(ScalarParameters, WordsRefusedTexts)
{
    struct Case
    {
        const char* name;
        const NParameter::Def& def;
        const char* text;
        const char* message;
    };
    // The wording is compared exactly, with its line breaks and quotes, so a changed message needs
    // a changed row here.
    const Case cases[] = {
        {"Int", m_count, "abc",
         "The value for the parameter 'Count' :\n'abc'\nis not a integer number."},
        {"Float", m_scale, "x1",
         "The value for the parameter 'Image_X' :\n'x1'\nis not a real number."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<NParameter> p = c.def.NewValue();
        ASSERT_FALSE(p->FromText(NStr(c.text)));
        NString message;
        // The refused text is passed in again because the parameter does not hold it: a refusal
        // leaves the old value in place.
        p->GetTextError(NStr(c.text), message);
        EXPECT_STREQ(message.GetText(), c.message);
    }
}

TEST_F(ScalarParameters, CloneAndResetKeepTheirDefinition)
{
    std::unique_ptr<NParameter> p = m_title.NewValue();
    p->SetString(NStr("changed"));
    std::unique_ptr<NParameter> copy = p->Clone();
    // The copy must point to the same definition object, not to a copy of it. Its Reset takes
    // "untitled" from there, and the original keeps "changed" because only the definition is
    // shared.
    EXPECT_EQ(&copy->GetDefinition(), &m_title);
    EXPECT_STREQ(copy->GetString().GetText(), "changed");
    copy->Reset();
    EXPECT_STREQ(copy->GetString().GetText(), "untitled");
    EXPECT_STREQ(p->GetString().GetText(), "changed");
}
} // namespace
