/*
 * Checks the text helpers against independent references: GUIDs against Python's uuid module and
 * UTF conversions against iconv. Further tests fix the memory layout of a BSTR, the treatment of
 * malformed input and the texts given for result codes. Most of them convert in both directions,
 * so an error in one direction cannot be hidden by the other.
 */
#include "PairvectTestSupport.h"
#include "pairvect/mcom/Mcom.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <sstream>

namespace {

TEST(McomGuid, TextAndMemoryFormsAgreeWithPythonUuid)
{
    // Each line: the text form, then bytes_le (the memory layout) in hex.
    const std::string lines = RunPython(
        "import uuid\n"
        "for u in [uuid.UUID('00020400-0000-0000-c000-000000000046'),\n"
        "          uuid.UUID('b196b284-bab4-101a-b69c-00aa00341d07')] + \\\n"
        "         [uuid.uuid4() for _ in range(4)]:\n"
        "    print(str(u), u.bytes_le.hex())\n");
    std::istringstream in(lines);
    std::string text;
    std::string memoryHex;
    int count = 0;
    while (in >> text >> memoryHex)
    {
        SCOPED_TRACE(text);
        ++count;
        const std::optional<GUID> parsed = GuidFromString("{" + text + "}");
        ASSERT_TRUE(parsed);
        const std::vector<std::uint8_t> memory = HexToBytes(memoryHex);
        ASSERT_EQ(memory.size(), sizeof(GUID));
        // In memory the first three fields are little-endian: 00020400 is stored as 00 04 02 00,
        // while the last eight bytes keep their text order.
        EXPECT_EQ(std::memcmp(&*parsed, memory.data(), sizeof(GUID)), 0);
        std::string upper = "{" + text + "}";
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(GuidToString(*parsed), upper);

        OLECHAR wide[39];
        // 32 digits, 4 dashes and 2 braces make 38 characters. The buffer and the returned count
        // both include the terminating zero.
        ASSERT_EQ(StringFromGUID2(*parsed, wide, 39), 39);
        CLSID back{};
        ASSERT_EQ(CLSIDFromString(wide, &back), S_OK);
        EXPECT_EQ(back, *parsed);
    }
    // If Python printed nothing, the loop would not run at all and the test would pass without
    // checking anything.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(GuidToString(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
}

TEST(McomGuid, RefusesMalformedText)
{
    // The variants include missing braces, one digit too few, one too many, a plus sign in place
    // of a dash, and a letter that is not a hex digit.
    for (const char* text : {"", "00020400-0000-0000-C000-000000000046",
                             "{00020400-0000-0000-C000-00000000004}",
                             "{00020400-0000-0000-C000-0000000000467}",
                             "{00020400-0000-0000-C000+000000000046}",
                             "{0002040G-0000-0000-C000-000000000046}"})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(GuidFromString(text));
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"{nonsense}", &clsid), CO_E_CLASSSTRING);
}

std::u16string IconvUtf16(const std::string& text)
{
    // Naming the byte order makes iconv leave out a byte order mark, which would otherwise appear
    // as an extra first character.
    iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(converter, iconv_t(-1));
    std::string input = text;
    // One byte of UTF-8 becomes at most two bytes of UTF-16, so this is ample. The extra 4 keep
    // the buffer non-empty for empty text.
    std::string output(text.size() * 4 + 4, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    EXPECT_NE(iconv(converter, &in, &inLeft, &out, &outLeft), std::size_t(-1));
    iconv_close(converter);
    // iconv lowers outLeft by what it wrote, so the difference is the length of the result in
    // bytes.
    const std::size_t bytes = output.size() - outLeft;
    std::u16string result(bytes / 2, u'\0');
    for (std::size_t i = 0; i < result.size(); ++i)
        result[i] = char16_t(std::uint8_t(output[2 * i]) | std::uint8_t(output[2 * i + 1]) << 8);
    return result;
}

TEST(McomUtf, ConvertsLikeIconvBothWays)
{
    // The texts cover sequences of one to four bytes; the four-byte one becomes the surrogate pair
    // D83E DDEA. One literal is split before its e, which would otherwise be read as another hex
    // digit of the escape.
    for (const std::string text : {"", "Cy2\tCy3\tCy5\tUnassigned", "Gr\xC3\xBC\xC3\x9F" "e",
                                   "\xE2\x82\xAC 12", "\xF0\x9F\xA7\xAA tube", "\x7F\xC2\x80"})
    {
        SCOPED_TRACE(text);
        const std::u16string wide = Utf8ToUtf16(text);
        EXPECT_EQ(wide, IconvUtf16(text));
        EXPECT_EQ(Utf16ToUtf8(wide), text);
    }
}

TEST(McomUtf, BrokenSequencesBecomeReplacementCharacters)
{
    EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // A sequence cut off at the end gives one replacement for both of its bytes, whereas each byte
    // of the overlong form below gives its own.
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong forms are refused
    // A high surrogate with no partner is replaced, and the x after it must survive.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(McomBstr, LayoutIsByteCountDataAndZero)
{
    BSTR text = SysAllocString(u"Gel");
    ASSERT_NE(text, nullptr);
    // A BSTR points at its first character; the byte count sits in the four bytes before it.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text) - 4;
    // 6 bytes of data, little-endian count, then 'G' 'e' 'l' in UTF-16LE and a zero character.
    const std::uint8_t expected[] = {6, 0, 0, 0, 'G', 0, 'e', 0, 'l', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    SysFreeString(text);

    // The explicit length carries the text past its inner zero, where SysAllocString would stop
    // after the first character.
    BSTR withZero = SysAllocStringLen(u"a\0b", 3);
    EXPECT_EQ(SysStringLen(withZero), 3u);
    EXPECT_EQ(BstrToUtf8(withZero), std::string("a\0b", 3));
    SysFreeString(withZero);

    // A null BSTR counts as empty text.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrToUtf8(nullptr), "");
    BSTR converted = SysAllocStringUtf8("\xC3\xBC");
    EXPECT_EQ(SysStringLen(converted), 1u);
    EXPECT_EQ(converted[0], u'\u00FC');
    SysFreeString(converted);
}

TEST(McomErrors, ResultTextsFollowTheTable)
{
    EXPECT_EQ(HResultText(E_NOINTERFACE), "No such interface supported.");
    EXPECT_EQ(HResultText(CONNECT_E_NOCONNECTION), "No connection for this connection ID.");
    // Codes in this range are numbered from 0x200 in their low 16 bits: 0x0205 gives 5, and 0xFFFF
    // gives 65535 - 512 = 65023.
    EXPECT_EQ(HResultText(MakeHResult(0x80040205u)), "IDispatch error #5");
    EXPECT_EQ(HResultText(MakeHResult(0x8004FFFFu)), "IDispatch error #65023");
    // A code that has no text and lies outside that range is shown in hexadecimal.
    EXPECT_EQ(HResultText(MakeHResult(0x80050000u)), "Unknown error 0x80050000");
    EXPECT_EQ(HResultText(HRESULT_FROM_WIN32(ERROR_BADDB)),
              "The configuration registry database is corrupt.");
    EXPECT_EQ(SystemErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
    EXPECT_EQ(SystemErrorText(12345), "");
}

} // namespace
