#include "base/NHashString.h"

namespace
{
constexpr std::int32_t kHashModulus = 33554393;

std::int32_t HashOf(const NBaseString& text)
{
    std::int32_t hash = 1;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // Bytes 128-255 count as -128..-1 and the remainder keeps the dividend's sign, so names
        // with such bytes may hash negative; |hash| < modulus keeps hash * 32 within 32 bits.
        const std::int32_t c = static_cast<signed char>(CharToUpper(text[i]));
        hash = (hash * 32 + c) % kHashModulus;
    }
    return hash;
}
} // namespace

NHashString::NHashString() = default;

NHashString::NHashString(const NBaseString& text) : m_hash(HashOf(text)), m_text(text) {}

void NHashString::Set(const NBaseString& text)
{
    m_text = text;
    m_hash = HashOf(m_text);
}

bool NHashString::IsEqual(const NHashString& other) const
{
    return m_hash == other.m_hash && m_text.Matches(other.m_text, false);
}
