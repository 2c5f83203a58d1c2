/*
 * Builds long text in a growing heap buffer that has one byte more than its capacity, for the
 * terminator. Append sizes its buffer once for all four parts, while AppendChar and SetLength grow
 * through Reserve and SetCapacity. Memory is requested without throwing, and a failed request
 * returns false with the old text in place.
 */
#include "base/NBigString.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

NBigString::NBigString(int capacity)
{
    (void)SetCapacity(std::max(capacity, 0), false);
}

void NBigString::Clear()
{
    NString::SetLength(0);
}

bool NBigString::Append(const NBaseString& s1, const NBaseString& s2, const NBaseString& s3,
                        const NBaseString& s4)
{
    // Texts and lengths taken now stay right even when a part is this string itself.
    const char* texts[] = {s1.GetText(), s2.GetText(), s3.GetText(), s4.GetText()};
    const int lengths[] = {std::max(s1.GetLength(), 0), std::max(s2.GetLength(), 0),
                           std::max(s3.GetLength(), 0), std::max(s4.GetLength(), 0)};
    const std::int64_t total =
        std::int64_t(m_length) + lengths[0] + lengths[1] + lengths[2] + lengths[3];
    if (total > INT_MAX - 1)
        return false;
    char* oldText = m_text;
    const bool grows = total > m_capacity;
    if (grows)
    {
        // Parts may lie in the old buffer: it is freed only after they are copied.
        const int doubled = int(std::min<std::int64_t>(2 * std::int64_t(m_capacity), INT_MAX - 1));
        // The exact total wins only when doubling is not enough: from capacity 100, a total of 130
        // gives 200, but one of 500 gives 500.
        const int capacity = std::max(int(total), doubled);
        char* block = new (std::nothrow) char[std::size_t(capacity) + 1];
        if (block == nullptr)
            return false;
        if (m_length > 0)
            std::memcpy(block, oldText, std::size_t(m_length));
        m_text = block;
        m_capacity = capacity;
    }
    // The parts lie before the old end or outside this buffer, never in the appended area.
    char* at = m_text + m_length;
    for (int i = 0; i < 4; ++i)
    {
        if (lengths[i] > 0)
            std::memcpy(at, texts[i], std::size_t(lengths[i]));
        at += lengths[i];
    }
    m_length = int(total);
    m_text[m_length] = 0;
    // The shared zero byte was never allocated, so it must not be deleted.
    if (grows && oldText != SharedZero())
        delete[] oldText;
    return true;
}

bool NBigString::AppendChar(char c)
{
    if (!SetLength(m_length + 1, true))
        return false;
    // SetLength may have replaced the buffer and has already raised m_length, so the new place is
    // m_length - 1.
    m_text[m_length - 1] = c;
    return true;
}

bool NBigString::SetLength(int n, bool keep)
{
    n = std::max(n, 0);
    if (!Reserve(n, keep))
        return false;
    // The base class call needs its qualifier, or this method would call itself without end.
    NString::SetLength(n);
    return true;
}

bool NBigString::Reserve(int n, bool keep)
{
    if (m_capacity >= n)
        return true;
    const int doubled = int(std::min<std::int64_t>(2 * std::int64_t(m_capacity), INT_MAX - 1));
    return SetCapacity(std::max(n, doubled), keep);
}

bool NBigString::SetCapacity(int n, bool keep)
{
    n = std::max(n, 0);
    if (n >= INT_MAX)
        return false;
    char* block = new (std::nothrow) char[std::size_t(n) + 1];
    if (block == nullptr)
        return false;
    // A capacity below the length cuts the text: length 10 and capacity 4 keep 4 characters. With
    // keep false the string becomes empty.
    const int kept = keep ? std::min(n, m_length) : 0;
    if (kept > 0)
        std::memcpy(block, m_text, std::size_t(kept));
    block[kept] = 0;
    if (m_text != SharedZero())
        delete[] m_text;
    m_text = block;
    m_capacity = n;
    m_length = kept;
    return true;
}
