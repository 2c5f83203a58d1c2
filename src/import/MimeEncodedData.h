#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

class ParseWarning;
class StringBuffer;

/// Base64 peak lists: decoded in place in their text buffer, then read value by value in the
/// byte order they were written in.
class MimeEncodedData
{
public:
    /// Decodes the base64 text in place, from its start, and answers the byte count. Blanks and
    /// line ends are skipped; a final group of two or three characters may lack its padding.
    /// Stops once maxBytes bytes are written. Error for a character outside the alphabet,
    /// padding anywhere but at the end, or a final group of one character.
    static std::size_t DecodeInPlace(char* text, std::size_t length, std::size_t maxBytes);

    /// Decodes text (DecodeInPlace) as values of precision bits (32 or 64, else Error after the
    /// decoding) and answers the start of the bytes, with the number of whole values in count.
    /// With exact, a count other than maxBytes * 8 / precision is reported to warning.
    static const std::uint8_t* Decode(StringBuffer& text, std::int64_t maxBytes, int precision,
                                      int& count, bool exact, ParseWarning& warning);

    /// Value index of bytes holding values of precision bits (32-bit values are widened), in
    /// big-endian order unless littleEndian.
    [[nodiscard]] static double LoadValue(const std::uint8_t* bytes, std::size_t index,
                                          int precision, bool littleEndian);
};

// Inline: it runs twice for every point of a file.
inline double MimeEncodedData::LoadValue(const std::uint8_t* bytes, std::size_t index,
                                         int precision, bool littleEndian)
{
    if (precision == 32)
    {
        const std::uint8_t* b = bytes + index * 4;
        const std::uint32_t word =
            littleEndian ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                               std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24
                         : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 |
                               std::uint32_t(b[1]) << 16 | std::uint32_t(b[0]) << 24;
        return double(std::bit_cast<float>(word));
    }
    const std::uint8_t* b = bytes + index * 8;
    std::uint64_t word = 0;
    for (int k = 0; k < 8; ++k)
        word |= std::uint64_t(b[littleEndian ? k : 7 - k]) << (8 * k);
    return std::bit_cast<double>(word);
}

