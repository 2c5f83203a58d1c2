#include "base/NHashString.h"

#include <algorithm>

namespace
{
constexpr std::int32_t kHashModulus = 33554393;

std::int32_t HashOf(const NBaseString& text)
{
    const char* bytes = text.GetText();
    const int length = text.GetLength();
    // While the hash and the bytes are not negative, the remainder may be taken every few bytes
    // instead of after each: below 2^25 times 32^7 plus the bytes' share, the sum fits in 64 bits
    // and leaves the same remainder. A byte above 127 takes the exact steps from there.
    std::int64_t hash = 1;
    int i = 0;
    while (i < length)
    {
        const int stop = std::min(length, i + 7);
        std::int64_t sum = hash;
        int k = i;
        for (; k < stop; ++k)
        {
            const auto c = static_cast<signed char>(bytes[k]);
            if (c < 0)
                break;
            sum = sum * 32 + (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        if (k > i)
            hash = sum % kHashModulus;
        i = k;
        if (k == stop)
            continue;
        // Exact steps for the rest, as the hash may turn negative.
        std::int32_t exact = std::int32_t(hash);
        for (; i < length; ++i)
        {
            // Bytes 128-255 count as -128..-1 and the remainder keeps the dividend's sign, so
            // names with such bytes may hash negative; |hash| < modulus keeps hash * 32 within
            // 32 bits.
            const std::int32_t c = static_cast<signed char>(CharToUpper(bytes[i]));
            exact = (exact * 32 + c) % kHashModulus;
        }
        return exact;
    }
    return std::int32_t(hash);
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
