#pragma once

#include "base/NString.h"

#include <array>
#include <compare>
#include <cstdint>
#include <span>

/// A 16-byte universal identifier with its text form: 8-4-4-4-12 lower-case hexadecimal digits.
///
/// The bytes are kept in the order of the text (the first byte is the first two digits). The
/// text is rewritten whenever the bytes change. A new identifier is nil (all bytes 0).
class GlobalID
{
public:
    static constexpr int kByteCount = 16;
    /// Characters of the text form.
    static constexpr int kTextLength = 36;

    GlobalID();
    /// FromString(text).
    explicit GlobalID(const NBaseString& text);

    /// A new random identifier (version 4) from the system's random source; throws NIOException
    /// when the source cannot be read.
    void Generate();
    void SetNil();
    /// Reads exactly the 8-4-4-4-12 form (digits in either case, no braces or blanks); any other
    /// text makes the identifier nil and answers false.
    bool FromString(const NBaseString& text);

    [[nodiscard]] bool IsNil() const;
    [[nodiscard]] const NString& GetText() const { return m_text; }
    [[nodiscard]] std::span<const std::uint8_t, kByteCount> GetBytes() const { return m_bytes; }

    /// Compared over the 16 bytes, first byte first.
    friend std::strong_ordering operator<=>(const GlobalID& a, const GlobalID& b)
    {
        return a.m_bytes <=> b.m_bytes;
    }
    friend bool operator==(const GlobalID& a, const GlobalID& b) { return a.m_bytes == b.m_bytes; }

private:
    /// Rewrites the text from the bytes.
    void UpdateText();

    std::array<std::uint8_t, kByteCount> m_bytes{};
    NString m_text;
};
