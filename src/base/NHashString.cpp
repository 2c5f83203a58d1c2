#include "base/NHashString.h"

#include <bit>
#include <cstring>

namespace
{
constexpr std::int32_t kHashModulus = 33554393;

/// The bytes of word (no byte above 127) with a-z in upper case.
std::uint64_t UpperWord(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t atLeastA = word + (0x80 - 'a') * kOnes;
    const std::uint64_t aboveZ = word + (0x80 - 'z' - 1) * kOnes;
    return word - ((atLeastA & ~aboveZ & (0x80 * kOnes)) >> 2);
}

/// The first four bytes of word as digits of base 32, the first the highest.
std::uint64_t Pack4(std::uint64_t word)
{
    return (((word & 0xFF) * 32 + ((word >> 8) & 0xFF)) * 32 + ((word >> 16) & 0xFF)) * 32 +
           ((word >> 24) & 0xFF);
}

std::int32_t HashOf(const NBaseString& text)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    // The rule, byte by byte: hash = (hash * 32 + byte in upper case) % modulus. While the hash
    // and the bytes are not negative the remainder may be taken once per eight bytes: the same
    // remainder, with hash * 32^8 as hash * (2^40 % modulus), and every sum below 2^52. Eight
    // bytes at a time without one above 127, put in upper case together; an ASCII rest of fewer
    // than eight in one step (hash * 32^7 < 2^60); everything from a byte above 127 on byte by
    // byte.
    std::uint64_t hash = 1;
    int i = 0;
    if constexpr (std::endian::native == std::endian::little)
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        constexpr std::uint64_t kTimes32To8 = (std::uint64_t(1) << 40) % kHashModulus;
        for (; i + 8 <= length; i += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            if ((word & (0x80 * kOnes)) != 0)
                break;
            word = UpperWord(word);
            hash = (hash * kTimes32To8 + (Pack4(word) << 20) + Pack4(word >> 32)) % kHashModulus;
        }
        if (i < length && i + 8 > length)
        {
            const int rest = length - i;
            std::uint64_t word = 0;
            if (length >= 8)
            {
                // One load of the last eight bytes, those before i shifted out: a copy of a few
                // bytes into a word that is then read whole stalls on the store.
                std::memcpy(&word, bytes + length - 8, 8);
                word >>= 8 * (8 - rest);
            }
            else
                std::memcpy(&word, bytes + i, std::size_t(rest));
            if ((word & (0x80 * kOnes)) == 0)
            {
                word = UpperWord(word);
                std::uint64_t packed = 0;
                for (int k = 0; k < rest; ++k, word >>= 8)
                    packed = packed * 32 + (word & 0xFF);
                hash = ((hash << (5 * rest)) + packed) % kHashModulus;
                i = length;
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
