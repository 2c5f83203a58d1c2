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
    // Views taken now keep their lengths even when a part is this string itself.
    const NStr parts[] = {NStr(s1, TRange<int>::All()), NStr(s2, TRange<int>::All()),
                          NStr(s3, TRange<int>::All()), NStr(s4, TRange<int>::All())};
    std::int64_t total = m_length;
    for (const NStr& p : parts)
        total += p.GetLength();
    if (total > INT_MAX - 1)
        return false;
    const int oldLength = m_length;
    char* oldText = m_text;
    const bool grows = total > m_capacity;
    if (grows)
    {
        // Parts may lie in the old buffer: it is freed only after they are copied.
        const int doubled = int(std::min<std::int64_t>(2 * std::int64_t(m_capacity), INT_MAX - 1));
        const int capacity = std::max(int(total), doubled);
        char* block = new (std::nothrow) char[std::size_t(capacity) + 1];
        if (block == nullptr)
            return false;
        if (oldLength > 0)
            std::memcpy(block, oldText, std::size_t(oldLength));
        m_text = block;
        m_capacity = capacity;
    }
    NString::SetLength(int(total));
    int at = oldLength;
    for (const NStr& p : parts)
        at = WriteAt(at, p);
    if (grows && oldText != SharedZero())
        delete[] oldText;
    return true;
}

bool NBigString::AppendChar(char c)
{
    if (!SetLength(m_length + 1, true))
        return false;
    m_text[m_length - 1] = c;
    return true;
}

bool NBigString::SetLength(int n, bool keep)
{
    n = std::max(n, 0);
    if (!Reserve(n, keep))
        return false;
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
