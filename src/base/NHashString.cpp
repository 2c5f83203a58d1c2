#include "base/NHashString.h"

#include <bit>
#include <cstring>

namespace
{
constexpr std::int32_t kHashModulus = 33554393;

std::int32_t HashOf(const NBaseString& text)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    // While the hash and the bytes are not negative, the remainder may be taken every four bytes
    // instead of after each: the same remainder, and below 2^25 * 32^4 + 2^22 the sum fits in 64
    // bits. Eight bytes at a time without one above 127, put in upper case together; the rest,
    // and everything from a byte above 127 on, byte by byte.
    std::uint64_t hash = 1;
    int i = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        for (; i + 8 <= length; i += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            if ((word & (0x80 * kOnes)) != 0)
                break;
            const std::uint64_t atLeastA = word + (0x80 - 'a') * kOnes;
            const std::uint64_t aboveZ = word + (0x80 - 'z' - 1) * kOnes;
            word -= (atLeastA & ~aboveZ & (0x80 * kOnes)) >> 2;
            for (int half = 0; half < 2; ++half, word >>= 32)
            {
                const std::uint64_t four = (((word & 0xFF) * 32 + ((word >> 8) & 0xFF)) * 32 +
                                            ((word >> 16) & 0xFF)) * 32 +
                                           ((word >> 24) & 0xFF);
                hash = (hash * (32 * 32 * 32 * 32) + four) % kHashModulus;
            }
        }
    }
    auto exact = std::int32_t(hash);
    for (; i < length; ++i)
    {
        // Bytes 128-255 count as -128..-1 and the remainder keeps the dividend's sign, so names
        // with such bytes may hash negative; |hash| < modulus keeps hash * 32 within 32 bits.
        const std::int32_t c = static_cast<signed char>(CharToUpper(bytes[i]));
        exact = (exact * 32 + c) % kHashModulus;
    }
    return exact;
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
