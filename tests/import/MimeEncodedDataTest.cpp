/*
 * Checks the pieces that turn XML text into numbers and report what went wrong. Decode works on
 * the base64 text held in a StringBuffer, returns the bytes and sets the count of values, and
 * LoadValue then reads one value from those bytes in the given precision and byte order. Attribue
 * converts its text on request and throws an Error when it cannot. An Error collects function and
 * message pairs as it passes up through callers, and Format joins them into the text shown.
 */
#include "ImportFixtures.h"

#include "import/Attribue.h"
#include "import/Error.h"
#include "import/MimeEncodedData.h"
#include "import/ParseWarning.h"
#include "import/StringBuffer.h"

#include <gtest/gtest.h>

using namespace fixtures;

TEST(MimeEncodedData, ChecksTheExactSize)
{
    // Twelve characters ending in one pad character hold eight bytes: one 64-bit value.
    const std::string text = Base64(Pack({1234.5}, 64, false));
    // Three bytes come from every four characters: 12 / 4 x 3 = 9, less one for the pad character,
    // gives 8.
    ASSERT_EQ(text.size(), 12u);
    ASSERT_EQ(text.back(), '=');
    struct Case
    {
        std::int64_t maxBytes;
        int count;
        std::string warning;
    };
    // At 64 bits a limit of 16 bytes announces 16 / 8 = 2 values, but the text holds one. That is
    // a warning and not an error: count tells what was found, and the value can still be read.
    for (const Case& c : {Case{8, 1, ""},
                          Case{16, 1, "nbData was defined as 2 and 1 data were found."}})
    {
        SCOPED_TRACE(c.maxBytes);
        StringBuffer buffer;
        buffer.Store(text);
        ParseWarning warning;
        // Starts at a value Decode would not give, so the check below shows that it was set.
        int count = -1;
        const std::uint8_t* bytes =
            MimeEncodedData::Decode(buffer, c.maxBytes, 64, count, true, warning);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(warning.GetText(), c.warning);
        EXPECT_EQ(MimeEncodedData::LoadValue(bytes, 0, 64, false), 1234.5);
    }
}

TEST(MimeEncodedData, ReadsValuesInTheirByteOrder)
{
    // These values are exact in 32 bits as well as in 64: 1048576.5 is 2^20 + 0.5 and needs 22
    // significant bits of the 24 a float has. A value such as 0.1 would fail the exact comparison
    // at 32 bits.
    const std::vector<double> values = {-1.5, 1048576.5, 0.0};
    for (int precision : {32, 64})
        for (bool little : {false, true})
        {
            const Bytes bytes = Pack(values, precision, little);
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_EQ(MimeEncodedData::LoadValue(bytes.data(), i, precision, little),
                          values[i]);
        }
    // Hand-worked: 1.0f is 3F 80 00 00 in network order.
    const std::uint8_t network[] = {0x3F, 0x80, 0x00, 0x00};
    EXPECT_EQ(MimeEncodedData::LoadValue(network, 0, 32, false), 1.0);
}

TEST(MimeEncodedData, RefusesAWrongPrecision)
{
    StringBuffer buffer;
    buffer.Store("AAAA");
    ParseWarning warning;
    int count = 0;
    try
    {
        // AAAA holds three bytes, matching the limit of 3, so the precision of 16 is what gets
        // refused. FAIL is reached only if nothing is thrown.
        MimeEncodedData::Decode(buffer, 3, 16, count, false, warning);
        FAIL();
    }
    catch (const Error& error)
    {
        EXPECT_EQ(error.Format(), "In fct \"MimeEncodedData::Decode\" : Precision should be 32 "
                                  "bits or 64 bits and not : 16\n");
    }
}

TEST(Attribue, ReadsNumbersAsTheirTextBegins)
{
    struct Case
    {
        const char* value;
        const char* integer;  // expected GetInt, or the error
        const char* real;     // expected GetDouble printed with %g, or the error
    };
    // Conversion skips a leading space and stops at the first character that does not fit, so +4e1
    // is 4 as an integer and 40 as a real number. Text with no number at its start is an error.
    // 2147483648 is one above the largest 32-bit integer and fails only as an integer.
    const Case cases[] = {
        {"7.5", "7", "7.5"},
        {"12abc", "12", "12"},
        {" -3", "-3", "-3"},
        {"+4e1", "4", "40"},
        {"", "Attribue \"peaksCount\" is not an integer",
         "Attribue \"peaksCount\" is not a floating value"},
        {"abc", "Attribue \"peaksCount\" is not an integer",
         "Attribue \"peaksCount\" is not a floating value"},
        {"2147483648", "Attribue \"peaksCount\" is not an integer", "2.14748e+09"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Attribue attribute("peaksCount");
        attribute.SetValue(c.value);
        try
        {
            EXPECT_EQ(std::to_string(attribute.GetInt()), c.integer);
        }
        catch (const Error& error)
        {
            EXPECT_EQ(error.GetMessage(0), c.integer);
        }
        // Has its own try block so that GetDouble is still checked after GetInt has thrown.
        try
        {
            EXPECT_EQ(FormatText("%g", attribute.GetDouble()), c.real);
        }
        catch (const Error& error)
        {
            EXPECT_EQ(error.GetMessage(0), c.real);
        }
    }
    // An attribute never set differs from one set to empty text: the check for a value throws
    // before any conversion starts.
    Attribue unset("num");
    try
    {
        (void)unset.GetInt();
        FAIL();
    }
    catch (const Error& error)
    {
        EXPECT_EQ(error.GetFunction(0), "Attribue::CheckValueDefined");
        EXPECT_EQ(error.GetMessage(0), "Attribue \"num\" is not defined");
    }
}

TEST(Error, FormatsTheOutermostContextFirst)
{
    Error error("Attribue::GetInt", "Attribue \"num\" is not an integer");
    // The pair added last comes from the outermost caller and is printed first; the pair given to
    // the constructor stays at index 0.
    error.Add("ParseMzXml::ScanIsStored", "Unable to extract scan data, bad format");
    EXPECT_EQ(error.Format(),
              "In fct \"ParseMzXml::ScanIsStored\" : Unable to extract scan data, bad format\n"
              "In fct \"Attribue::GetInt\" : Attribue \"num\" is not an integer\n");

    // A user's interrupt prints as its bare message, without function names or the context added
    // later.
    Error interrupted("ScanIsStored", "Interrupt by user");
    interrupted.Add("ParseMzXml::ScanIsStored", "Unable to extract scan data, bad format");
    EXPECT_EQ(interrupted.Format(), "Interrupt by user");

    // At most ten pairs, and lines that do not fit in 1024 bytes are left out.
    Error full("f0", std::string(600, 'a'));
    // Pairs f0 to f9 fill the ten places, and f10 and f11 are dropped. Printing starts at f9: the
    // eight short lines take 25 characters each, 200 in all, and f1 adds 515 to make 715. The 615
    // of f0 would pass 1024, so that line is left out whole.
    for (int i = 1; i < 12; ++i)
        full.Add("f" + std::to_string(i), std::string(i == 1 ? 500 : 10, 'b'));
    EXPECT_EQ(full.GetCount(), 10);
    const std::string text = full.Format();
    EXPECT_LT(text.size(), 1024u);
    // Searching backwards from position 0 can match only at the start, so this says that the text
    // begins with f9.
    EXPECT_EQ(text.rfind("In fct \"f9\"", 0), 0u);
    EXPECT_NE(text.find("In fct \"f1\""), std::string::npos);
    EXPECT_EQ(text.find("In fct \"f0\""), std::string::npos);
}
