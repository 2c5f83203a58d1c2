/*
 * Turns base64 text into binary numbers without a second buffer: four characters become three
 * bytes, so the write position never overtakes the read position. A lookup table sorts characters
 * into values, blanks, padding and errors. DecodeInPlace handles whole groups quickly and the
 * irregular rest one by one; Decode calls it, then turns the byte count into a value count. The
 * bytes keep the order of the text, and LoadValue applies the byte order when a value is read.
 */
#include "import/MimeEncodedData.h"

#include "import/Error.h"
#include "import/ParseWarning.h"
#include "import/StringBuffer.h"

#include <array>
#include <cstring>

namespace
{
// The three marks lie above 63, the highest alphabet value, so one comparison with 64 tells them
// from data.
constexpr std::uint8_t kBlank = 0xFE;
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kPad = 0xFD;

constexpr std::array<std::uint8_t, 256> MakeTable()
{
    std::array<std::uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kInvalid;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[std::uint8_t(alphabet[i])] = std::uint8_t(i);
    table[std::uint8_t(' ')] = kBlank;
    table[std::uint8_t('\t')] = kBlank;
    table[std::uint8_t('\n')] = kBlank;
    table[std::uint8_t('\r')] = kBlank;
    table[std::uint8_t('=')] = kPad;
    return table;
}

constexpr std::array<std::uint8_t, 256> kTable = MakeTable();

[[noreturn]] void ThrowInvalid(char c, std::size_t position)
{
    throw Error::Make("MimeEncodedData::Decode",
                      "Invalid character 0x%02X in base64 data at position %zu",
                      unsigned(std::uint8_t(c)), position);
}
} // namespace

std::size_t MimeEncodedData::DecodeInPlace(char* text, std::size_t length, std::size_t maxBytes)
{
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(text);
    std::size_t written = 0;
    std::uint32_t group = 0;
    int held = 0;   // characters of the current group
    int padding = 0;
    std::size_t i = 0;
    // Whole groups of four alphabet characters, the bulk of any text, four at a time; the first
    // group holding anything else is taken character by character below.
    while (i + 4 <= length && written + 3 <= maxBytes)
    {
        const std::uint32_t a = kTable[std::uint8_t(text[i])];
        const std::uint32_t b = kTable[std::uint8_t(text[i + 1])];
        const std::uint32_t c = kTable[std::uint8_t(text[i + 2])];
        const std::uint32_t d = kTable[std::uint8_t(text[i + 3])];
        // A mark has bits 6 and 7 set, and they survive the OR, so the result is below 64 only if
        // all four are alphabet characters.
        if ((a | b | c | d) >= 64)
            break;
        // All four characters are looked up before the writes, which may overwrite them. "TWFu"
        // has the values 19, 22, 5 and 46, giving 0x4D616E, the bytes of "Man".
        const std::uint32_t bits = a << 18 | b << 12 | c << 6 | d;
        out[written] = std::uint8_t(bits >> 16);
        out[written + 1] = std::uint8_t(bits >> 8);
        out[written + 2] = std::uint8_t(bits);
        written += 3;
        i += 4;
    }
    // Reached at a group boundary, so held and group start at 0. Characters after the byte limit
    // are not examined.
    for (; i < length && written < maxBytes; ++i)
    {
        const std::uint8_t value = kTable[std::uint8_t(text[i])];
        if (value == kBlank)
            continue;
        if (value == kInvalid)
            ThrowInvalid(text[i], i);
        // With held at 2 two signs pass, with held at 3 only one: in "TQ==" the sums tested are 2
        // and 3.
        if (value == kPad)
        {
            // Padding completes the last group of two or three characters.
            if (held < 2 || padding + held >= 4)
                throw Error::Make("MimeEncodedData::Decode",
                                  "Misplaced padding in base64 data at position %zu", i);
            ++padding;
            continue;
        }
        if (padding > 0)
            throw Error::Make("MimeEncodedData::Decode",
                              "Base64 data continues after its padding at position %zu", i);
        group = group << 6 | value;
        if (++held == 4)
        {
            const std::uint8_t bytes[3] = {std::uint8_t(group >> 16), std::uint8_t(group >> 8),
                                           std::uint8_t(group)};
            for (int k = 0; k < 3 && written < maxBytes; ++k)
                out[written++] = bytes[k];
            group = 0;
            held = 0;
        }
    }
    if (written < maxBytes && held > 0)
    {
        if (held == 1)
            throw Error("MimeEncodedData::Decode", "Base64 data ends inside a group");
        // Two characters carry one byte, three carry two.
        group <<= 6 * (4 - held);
        // "TQ" leaves 19 << 6 | 16, or 0x4D0; shifted by 12 it is 0x4D0000, whose top byte 0x4D is
        // the one written.
        const std::uint8_t bytes[2] = {std::uint8_t(group >> 16), std::uint8_t(group >> 8)};
        for (int k = 0; k < held - 1 && written < maxBytes; ++k)
            out[written++] = bytes[k];
    }
    return written;
}

const std::uint8_t* MimeEncodedData::Decode(StringBuffer& text, std::int64_t maxBytes,
                                            int precision, int& count, bool exact,
                                            ParseWarning& warning)
{
    // A negative limit would become a huge size_t, so it counts as 0.
    const std::size_t bound = maxBytes < 0 ? 0 : std::size_t(maxBytes);
    const std::size_t bytes = DecodeInPlace(text.GetBuffer(), text.GetLength(), bound);
    if (precision != 32 && precision != 64)
        throw Error::Make("MimeEncodedData::Decode",
                          "Precision should be 32 bits or 64 bits and not : %d", precision);
    // Left-over bytes are dropped: 10 bytes at 32 bits give 2 values.
    const std::size_t found = bytes / std::size_t(precision / 8);
    count = int(found);
    if (exact)
    {
        const std::int64_t expected = maxBytes * 8 / precision;
        if (expected != std::int64_t(found))
            warning.Report("nbData was defined as %lld and %d data were found.",
                           static_cast<long long>(expected), count);
    }
    // The answer points into text's own buffer and is good only while that buffer stays unchanged.
    return reinterpret_cast<const std::uint8_t*>(text.GetBuffer());
}
