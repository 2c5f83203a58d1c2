/*
 * Compares ParseNumber with the C library's strtod and checks where Utf8Prefix cuts. The texts go
 * hex-encoded to a Python script, which prints one line of results for each; the test then
 * switches its own process to a locale with a decimal comma and parses the same texts in the same
 * order. The two lists are matched by position alone, so both sides must keep their order.
 */
#include "prefs/ParseNumber.h"

#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// For each hex-encoded text: the C library's strtod, in the "C" locale, over the first run of at
// most 100 non-blanks after leading blanks; prints whether anything converted, the value's bits
// and whether only blanks follow the converted part in the whole text.
const char* const kReference = R"(
import ctypes, struct, sys
libc = ctypes.CDLL("libc.so.6")
libc.strtod.restype = ctypes.c_double
libc.strtod.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p)]
blanks = b" \t\n\v\f\r"
for line in open(sys.argv[1]):
    text = bytes.fromhex(line.strip())
    begin = 0
    while begin < len(text) and text[begin] in blanks:
        begin += 1
    end = begin
    while end < len(text) and end - begin < 100 and text[end] not in blanks:
        end += 1
    run = ctypes.create_string_buffer(text[begin:end])
    stop = ctypes.c_char_p()
    value = libc.strtod(run, ctypes.byref(stop))
    used = ctypes.cast(stop, ctypes.c_void_p).value - ctypes.addressof(run)
    if end == begin or used == 0:
        print("none")
        continue
    rest = text[begin + used:]
    only = all(c in blanks for c in rest)
    print(struct.pack("<d", value).hex(), int(only))
)";

// Hex keeps tabs, line breaks and non-ASCII bytes from disturbing the one-text-per-line file. The
// loop variable is unsigned because a negative char would widen to ffffffc2 and be cut to "ff".
std::string Hex(const std::string& text)
{
    std::string hex;
    char byte[3];
    for (unsigned char c : text)
    {
        std::snprintf(byte, sizeof byte, "%02x", c);
        hex += byte;
    }
    return hex;
}

std::string LittleEndianHex(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::string hex;
    char byte[3];
    for (int i = 0; i < 8; ++i, bits >>= 8)
    {
        std::snprintf(byte, sizeof byte, "%02x", unsigned(bits & 0xFF));
        hex += byte;
    }
    return hex;
}

/// Sets LC_NUMERIC for the scope and puts the previous one back.
class NumericLocale
{
public:
    explicit NumericLocale(const char* name)
        : m_previous(std::setlocale(LC_NUMERIC, nullptr)),
          m_set(std::setlocale(LC_NUMERIC, name) != nullptr)
    {
    }
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    [[nodiscard]] bool IsSet() const { return m_set; }

private:
    // Must stay declared before m_set: members are initialised in this order, and the old name has
    // to be fetched before the locale changes. It is a copy because a later setlocale call may
    // overwrite the returned string.
    std::string m_previous;
    bool m_set;
};
} // namespace

// Numbers read as the C library reads them in the "C" locale even while the process's locale
// writes a decimal comma.
TEST(ParseNumber, AgreesWithTheCLibraryUnderACommaLocale)
{
    // The long texts probe the limit of 100 characters. Of 101 ones the first 100 convert and the
    // last is left over, so the number is not whole; 100 leading blanks do not count, so 42 is
    // still read.
    const std::vector<std::string> texts = {
        "", "   ", "12", "  12  ", "\t-3.25\n", "+7", "-0", "1e3", "1E-3", "2.5e+2",
        "12abc", "12 34", "1e999", "-1e999", "1e-400", "nan", "-NaN", "inf", "Infinity",
        "0x1A", "0x1p-2", "3,5", "3.5", "3.5 mm", "mm", ".5", "5.", "e5", "--1",
        std::string(101, '1'), std::string(100, '1'), "1" + std::string(99, '0') + " ",
        std::string(100, ' ') + "42", "1\xC2\xA0", "\xC3\xA9" "1",
        // Decimal runs at the edges of the double range and of rounding.
        "0.1", "-.5", "00012", "1.e5", "1e", "1e+", "1.5e3x", "4.9e-324", "2e-324", "1e-310",
        "-1e-400", "2.2250738585072011e-308", "1.7976931348623157e308", "1.7976931348623159e308",
        "123456789012345678901234567890", "9007199254740993", "0.30000000000000004441",
        "NAN(123)", "-inf", "12\t", "7 x"};
    TempFolder folder;
    std::string inputs;
    for (const std::string& text : texts)
        inputs += Hex(text) + "\n";
    TempFolder::WriteBytes(folder / "texts", inputs);
    TempFolder::WriteBytes(folder / "reference.py", kReference);
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 " + folder / "reference.py" + " " + folder / "texts",
                       output),
              0)
        << output;

    const NumericLocale comma("de_DE.UTF-8");
    // Without the comma locale in force the comparison would pass without testing anything, so the
    // test stops here.
    ASSERT_TRUE(comma.IsSet()) << "the locale de_DE.UTF-8 is missing (scripts/setup.sh makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    std::istringstream lines(output);
    for (const std::string& text : texts)
    {
        SCOPED_TRACE("text '" + text + "'");
        std::string expectedValue;
        ASSERT_TRUE(lines >> expectedValue);
        double value = 0;
        const bool whole = ParseNumber(text, value);
        // A "none" line has no flag after it. Reading one here would take the next text's result
        // and shift all later comparisons.
        if (expectedValue == "none")
        {
            EXPECT_FALSE(whole);
            EXPECT_EQ(value, kNoNumber);
            continue;
        }
        int expectedWhole = 0;
        ASSERT_TRUE(lines >> expectedWhole);
        // Comparing bits tells -0 from 0 and lets a NaN match, which == on doubles would not.
        EXPECT_EQ(LittleEndianHex(value), expectedValue);
        EXPECT_EQ(whole, expectedWhole == 1);
    }
}

TEST(Utf8Prefix, CutsOnWholeCharacters)
{
    struct Case
    {
        std::string text;
        int characters;
        std::string expected;
    };
    // The count is in characters, not bytes: two characters of the third-last text's neighbour
    // "a\xC3\xA9z" are three bytes. A count beyond the end gives the whole text.
    const std::vector<Case> cases = {
        {"abc", 2, "ab"},
        {"abc", 5, "abc"},
        {"abc", 0, ""},
        {"a\xC3\xA9z", 2, "a\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Utf8Prefix(c.text, c.characters)), c.expected) << c.text;
}
