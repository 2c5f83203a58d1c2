#include "msrun/GlobalID.h"

#include "base/NException.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace
{
/// Byte positions of the text at which a '-' stands.
constexpr bool IsDashPosition(int i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

GlobalID::GlobalID()
{
    UpdateText();
}

GlobalID::GlobalID(const NBaseString& text)
{
    (void)FromString(text);
}

void GlobalID::Generate()
{
    std::size_t filled = 0;
    while (filled < m_bytes.size())
    {
        const ssize_t n = getrandom(m_bytes.data() + filled, m_bytes.size() - filled, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            const int error = errno;
            SetNil();
            throw NIOException(NStr("Cannot read"), NStr("the system's random source"),
                               NStr(std::strerror(error)));
        }
        filled += std::size_t(n);
    }
    // Version 4 (random), variant 10xx.
    m_bytes[6] = std::uint8_t((m_bytes[6] & 0x0F) | 0x40);
    m_bytes[8] = std::uint8_t((m_bytes[8] & 0x3F) | 0x80);
    UpdateText();
}

void GlobalID::SetNil()
{
    m_bytes.fill(0);
    UpdateText();
}

bool GlobalID::FromString(const NBaseString& text)
{
    std::array<std::uint8_t, kByteCount> bytes{};
    bool valid = text.GetLength() == kTextLength;
    int byte = 0;
    for (int i = 0; valid && i < kTextLength; ++i)
    {
        if (IsDashPosition(i))
        {
            valid = text[i] == '-';
            continue;
        }
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        valid = high >= 0 && low >= 0;
        bytes[std::size_t(byte++)] = std::uint8_t(high << 4 | low);
        ++i;
    }
    m_bytes = valid ? bytes : std::array<std::uint8_t, kByteCount>{};
    UpdateText();
    return valid;
}

bool GlobalID::IsNil() const
{
    for (const std::uint8_t b : m_bytes)
        if (b != 0)
            return false;
    return true;
}

void GlobalID::UpdateText()
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[kTextLength + 1];
    int byte = 0;
    for (int i = 0; i < kTextLength; ++i)
    {
        if (IsDashPosition(i))
        {
            text[i] = '-';
            continue;
        }
        text[i] = kDigits[m_bytes[std::size_t(byte)] >> 4];
        text[i + 1] = kDigits[m_bytes[std::size_t(byte)] & 0x0F];
        ++byte;
        ++i;
    }
    text[kTextLength] = 0;
    m_text.SetText(text, kTextLength);
}
