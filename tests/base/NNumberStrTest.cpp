/*
 * Compares the text made from integers and floating-point numbers with fixed strings, both plain
 * and with an apostrophe between groups of three digits. Tables feed value, digits or width, and
 * mode to the setters, and a helper copies the result out after checking its end. Further tests
 * cover very long texts, a thread locale with a decimal comma, and copies, whose text must lie in
 * the copy itself and not in the source. Grouping is tested through a reference to the base class.
 */
#include "base/NNumberStr.h"
#include "base/DigitGroupingStr.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <locale.h>
#include <string>

namespace
{
// Copies by the stated length and checks that the zero stands right behind it, so the length and
// the end of the C string agree.
std::string Text(const NBaseString& s)
{
    EXPECT_EQ(s.GetText()[s.GetLength()], '\0') << "text is not zero-terminated";
    return std::string(s.GetText(), size_t(s.GetLength()));
}

// Addresses are compared as integers, since ordering pointers into different objects has no
// defined result. The strict "less than" keeps the closing zero inside too: for an object of 64
// bytes at 1000, a text at 1008 of length 4 has its zero at 1012, below 1064.
template <class T> bool ViewsInto(const NBaseString& s, const T& object)
{
    const auto first = reinterpret_cast<std::uintptr_t>(&object);
    const auto text = reinterpret_cast<std::uintptr_t>(s.GetText());
    return text >= first && text + std::uintptr_t(s.GetLength()) < first + sizeof(T);
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// 2^1024 - 2^971, written out.
const std::string kDblMaxDigits =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

// In the rows, mode 1 writes plain digits, mode 2 an exponent unless it is zero, and mode 3
// chooses between the two. With mode 0 a negative digits value counts the decimals: -2 turns
// 3.14159 into "3.14".
struct DoubleCase
{
    const char* name;
    double value;
    int digits;
    int mode;
    std::string expected;
};

class SetDouble : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(SetDouble, Formats)
{
    const DoubleCase& c = GetParam();
    NNumberStr s;
    s.SetDouble(c.value, c.digits, c.mode);
    EXPECT_EQ(Text(s), c.expected);
    // The constructor must give the same text as the setter. The temporary lives until the whole
    // expression is done, and Text has copied it by then.
    EXPECT_EQ(Text(NNumberStr(c.value, c.digits, c.mode)), c.expected);
}

// Mode 3 decides on the rounded value: 999999.7 at six digits becomes 1000000 and is written
// "1e6", while 9.9999996 becomes plain "10". Integer digits are not rounded away in plain form, so
// 123456789 stays whole, but ten digits turn into "1.23457e9". 0.125 is exact in binary and thus a
// true tie, which goes to the even digit: "1.2e-1".
INSTANTIATE_TEST_SUITE_P(
    NNumberStr, SetDouble,
    ::testing::Values(DoubleCase{"AutoRoundsToSixDigits", 1234.5678, 6, 3, "1234.57"},
                      DoubleCase{"AutoPlainDownToThousandths", 0.001234, 6, 3, "0.001234"},
                      DoubleCase{"AutoExponentBelowThousandths", 0.0001234, 6, 3, "1.234e-4"},
                      DoubleCase{"AutoExponentFiveDigits", 0.000012345, 6, 3, "1.2345e-5"},
                      DoubleCase{"AutoNegativeExponent", -0.0001234, 6, 3, "-1.234e-4"},
                      DoubleCase{"AutoKeepsEightIntegerDigits", 12345678, 6, 3, "12345678"},
                      DoubleCase{"AutoNineIntegerDigitsPlain", 123456789, 6, 3, "123456789"},
                      DoubleCase{"AutoTenIntegerDigitsExponent", 1234567890, 6, 3, "1.23457e9"},
                      DoubleCase{"AutoRoundPowerTakesExponent", 10000000, 6, 3, "1e7"},
                      DoubleCase{"AutoCarryIntoSeventhDigit", 999999.7, 6, 3, "1e6"},
                      DoubleCase{"AutoCarryKeepsPlain", 9.9999996, 6, 3, "10"},
                      DoubleCase{"AutoLargeExponent", 1.5e10, 6, 3, "1.5e10"},
                      DoubleCase{"AutoZero", 0.0, 6, 3, "0"},
                      DoubleCase{"AutoNegativeHalf", -0.5, 6, 3, "-0.5"},
                      DoubleCase{"AutoDropsBinaryNoise", 0.1 + 0.2, 6, 3, "0.3"},
                      DoubleCase{"AutoSevenDigits", 0.1, 7, 3, "0.1"},
                      DoubleCase{"StopsAtSeventeenDigits", 0.1, 30, 3, "0.10000000000000001"},
                      DoubleCase{"AutoThreeDigitsKeepsIntegerDigits", 1234.5678, 3, 3, "1235"},
                      DoubleCase{"ExponentTwoDigits", 250, 2, 2, "2.5e2"},
                      DoubleCase{"ExactTieRoundsToEven", 0.125, 2, 2, "1.2e-1"},
                      DoubleCase{"ExponentZeroNotWritten", 2.5, 2, 2, "2.5"},
                      DoubleCase{"PlainZero", 0.0, 6, 1, "0"},
                      DoubleCase{"PlainLargeValue", 1.5e10, 6, 1, "15000000000"},
                      DoubleCase{"PlainSmallValue", 0.00001, 3, 1, "0.00001"},
                      DoubleCase{"ResolutionTwoDecimals", 3.14159, -2, 0, "3.14"},
                      DoubleCase{"ResolutionNoDecimals", -2.5e3, 0, 0, "-2500"},
                      DoubleCase{"ResolutionHundredths", 0.012345, 3, 0, "0.01"},
                      DoubleCase{"ResolutionWholeNumber", 1234.5678, 2, 0, "1235"},
                      DoubleCase{"InfinityWithoutCrash", kInfinity, 6, 3, "inf"},
                      DoubleCase{"NegativeInfinity", -kInfinity, 6, 1, "-inf"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows that are not wide are cast to int, so their value has to fit into one.
struct IntCase
{
    const char* name;
    std::int64_t value;
    int width;
    bool wide;
    std::string expected;
};

class SetInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(SetInt, PadsWithZerosToWidth)
{
    const IntCase& c = GetParam();
    NNumberStr s;
    const int length = c.wide ? s.SetInt64(c.value, c.width) : s.SetInt(int(c.value), c.width);
    EXPECT_EQ(Text(s), c.expected);
    // The returned length counts the sign and the padding zeros as well.
    EXPECT_EQ(length, int(c.expected.size()));
}

// The width is a minimum: -5 at width 3 gives "-05", with the sign taking one place, and -1234 at
// width 2 is not cut. A negative width acts as zero, and a huge one stops at kMaxLength
// characters. The smallest values have no positive counterpart in their type, so turning the sign
// first would overflow.
INSTANTIATE_TEST_SUITE_P(
    NNumberStr, SetInt,
    ::testing::Values(IntCase{"Padded", 5, 3, false, "005"},
                      IntCase{"SignCountsInWidth", -5, 3, false, "-05"},
                      IntCase{"NegativeWidthIsZero", 5, -3, false, "5"},
                      IntCase{"WidthBelowLength", -1234, 2, false, "-1234"},
                      IntCase{"WidthOneNegative", -3, 1, false, "-3"},
                      IntCase{"WideZero", 0, 0, true, "0"},
                      IntCase{"Smallest", INT32_MIN, 0, false, "-2147483648"},
                      IntCase{"Zero", 0, 0, false, "0"},
                      IntCase{"Largest", INT32_MAX, 1, false, "2147483647"},
                      IntCase{"Wide", 1234567890123LL, 0, true, "1234567890123"},
                      IntCase{"WidePadded", -7, 4, true, "-007"},
                      IntCase{"WideNegativeWidthIsZero", 42, -8, true, "42"},
                      IntCase{"WideSmallest", INT64_MIN, 0, true, "-9223372036854775808"},
                      IntCase{"WidthBeyondOldLimit", 7, 60, false, std::string(59, '0') + "7"},
                      IntCase{"WidthCappedToBuffer", 7, 100000, true,
                              std::string(NNumberStr::kMaxLength - 1, '0') + "7"}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts longer than 35 characters are written whole, never past the buffer.
TEST(NNumberStr, LongTextsAreWrittenWhole)
{
    struct Case
    {
        const char* name;
        double value;
        int digits;
        int mode;
        std::string expected;
    };
    // The second row is the longest: a sign, 309 digits, the point and 30 decimals make 341
    // characters, although 400 decimals are asked for. The smallest value is stored as about
    // 4.94066e-324, which is why 5e-324 ends in 494066. 1e25 has no exact double, and its stored
    // value is written out in full.
    const Case cases[] = {
        {"LargestWithDecimals", DBL_MAX, -2, 0, kDblMaxDigits + ".00"},
        {"DecimalsCappedAtThirty", -DBL_MAX, -400, 0,
         "-" + kDblMaxDigits + "." + std::string(30, '0')},
        {"PlainLargest", DBL_MAX, 6, 1, kDblMaxDigits},
        {"PlainSmallest", -5e-324, 6, 1, "-0." + std::string(323, '0') + "494066"},
        {"AutoManyDigits", 1e25, 30, 3, "10000000000000000905969664"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(NNumberStr(c.value, c.digits, c.mode)), c.expected);
    }
}

// The decimal point stays '.' when the thread's locale writes numbers with ','.
class NNumberStrInCommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same locale has different names on different systems; newlocale answers null for one
        // that is not installed.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        {
            m_locale = newlocale(LC_ALL_MASK, name, locale_t(0));
            if (m_locale != locale_t(0))
                break;
        }
        if (m_locale == locale_t(0))
            GTEST_SKIP() << "no locale with a decimal comma is installed";
        // Changes the locale of this thread only and returns the one used before.
        m_previous = uselocale(m_locale);
        char probe[8];
        // Makes sure that the C library really writes a comma now; otherwise the test would pass
        // without proving anything.
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        if (std::string(probe) != "1,5")
            GTEST_SKIP() << "the locale does not write a decimal comma";
    }

    void TearDown() override
    {
        // Runs after a skipped SetUp as well, so either locale may still be null. The thread has
        // to leave the locale before it is freed.
        if (m_previous != locale_t(0))
            uselocale(m_previous);
        if (m_locale != locale_t(0))
            freelocale(m_locale);
    }

    locale_t m_locale = locale_t(0);
    locale_t m_previous = locale_t(0);
};

TEST_F(NNumberStrInCommaLocale, WritesDecimalPoint)
{
    // A plain printf in this thread would give "3,14".
    EXPECT_EQ(Text(NNumberStr(3.14159, -2, 0)), "3.14");
    EXPECT_EQ(Text(NNumberStr(1234.5678, 6, 3)), "1234.57");
    EXPECT_EQ(Text(NNumberStr(0.0001234, 6, 3)), "1.234e-4");
    EXPECT_EQ(Text(DigitGroupingStr(1234567.5)), "1'234'568");
}

TEST(NNumberStr, CopyViewsItsOwnBuffer)
{
    NNumberStr original(3.14159, -2, 0);
    const NNumberStr copy(original);
    NNumberStr assigned(12, 4);
    assigned = original;
    // Braces, because with parentheses this line would declare a function.
    const NNumberStr emptyCopy{NNumberStr()};
    // Overwrites the source after copying, so a copy that still looked into its buffer would read
    // "99".
    original.SetInt(99, 0);

    EXPECT_TRUE(ViewsInto(copy, copy));
    EXPECT_EQ(Text(copy), "3.14");
    EXPECT_TRUE(ViewsInto(assigned, assigned));
    EXPECT_EQ(Text(assigned), "3.14");
    EXPECT_TRUE(emptyCopy.IsEmpty());
    EXPECT_TRUE(ViewsInto(emptyCopy, emptyCopy));
}

TEST(DigitGroupingStr, CopyViewsItsOwnGroupedText)
{
    DigitGroupingStr original(1234567);
    const DigitGroupingStr copy(original);
    DigitGroupingStr assigned(5);
    assigned = original;
    // The same check for grouped text: "42" would show through in a copy that shared the source's
    // characters.
    original.SetInt(42, 0);

    EXPECT_TRUE(ViewsInto(copy, copy));
    EXPECT_EQ(Text(copy), "1'234'567");
    EXPECT_TRUE(ViewsInto(assigned, assigned));
    EXPECT_EQ(Text(assigned), "1'234'567");
}

struct GroupingCase
{
    const char* name;
    std::function<void(NNumberStr&)> format;
    std::string expected;
};

class Grouping : public ::testing::TestWithParam<GroupingCase>
{
};

// Formatted through the base class, so each override must group.
TEST_P(Grouping, SeparatesLeadingDigitsInThrees)
{
    DigitGroupingStr s;
    // Through this reference only virtual setters reach the grouping; otherwise SetInt would leave
    // "1234567".
    NNumberStr& base = s;
    GetParam().format(base);
    EXPECT_EQ(Text(s), GetParam().expected);
}

// Only the digits at the very start are grouped, counted from their end: "1234.57" becomes
// "1'234.57". A minus sign means there are no leading digits, so negative numbers stay as they
// are, while padding zeros count as digits and give "001'234". The last row has 31 digits and ten
// separators, 41 characters in all.
INSTANTIATE_TEST_SUITE_P(
    DigitGroupingStr, Grouping,
    ::testing::Values(
        GroupingCase{"SevenDigits", [](NNumberStr& s) { s.SetInt(1234567, 0); }, "1'234'567"},
        GroupingCase{"FourDigits", [](NNumberStr& s) { s.SetInt(1234, 0); }, "1'234"},
        GroupingCase{"ThreeDigitsUnchanged", [](NNumberStr& s) { s.SetInt(123, 0); }, "123"},
        GroupingCase{"NegativeUnchanged", [](NNumberStr& s) { s.SetInt(-1234567, 0); }, "-1234567"},
        GroupingCase{"LeadingZerosGrouped", [](NNumberStr& s) { s.SetInt(1234, 6); }, "001'234"},
        GroupingCase{"TenDigitsWide", [](NNumberStr& s) { s.SetInt64(1234567890, 0); },
                     "1'234'567'890"},
        GroupingCase{"DecimalsNotGrouped", [](NNumberStr& s) { s.SetDouble(1234567.5, -1, 0); },
                     "1'234'567.5"},
        GroupingCase{"SixDigitsAuto", [](NNumberStr& s) { s.SetDouble(1234.5678, 6, 3); },
                     "1'234.57"},
        GroupingCase{"ExponentUnchanged", [](NNumberStr& s) { s.SetDouble(1.5e10, 6, 3); },
                     "1.5e10"},
        GroupingCase{"LongNumberNotCut", [](NNumberStr& s) { s.SetDouble(1e30, 6, 1); },
                     "1'000'000'000'000'000'019'884'624'838'656"}),
    [](const auto& info) { return std::string(info.param.name); });

// A virtual call made while the base class is being built does not reach the override, so the
// constructors need a check of their own. Without a digits argument 1234567.5 is rounded to a
// whole number, unlike in the row above that asks for one decimal.
TEST(DigitGroupingStr, ConstructorsGroup)
{
    EXPECT_EQ(Text(DigitGroupingStr(1234567)), "1'234'567");
    EXPECT_EQ(Text(DigitGroupingStr(1234567.5)), "1'234'568");
    EXPECT_EQ(Text(DigitGroupingStr(-0.0001234)), "-1.234e-4");
}
} // namespace
