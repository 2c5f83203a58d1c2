#pragma once

#include "base/NBaseString.h"

/// A view of text owned elsewhere.
class NStr : public NBaseString
{
public:
    NStr() = default;
    /// A null pointer gives the empty string.
    NStr(const char* text);
    /// A view of text that need not be zero-terminated.
    NStr(const char* text, int length);
    /// The clamped range of s (no copy).
    NStr(const NBaseString& s, const TRange<int>& range)
    {
        const TRange<int> r = s.ClampRange(range);
        m_text = const_cast<char*>(s.GetText()) + std::min(r.first, std::max(s.GetLength(), 0));
        m_length = std::max(r.GetCount(), 0);
    }
    /// The first min(length, n) characters of s.
    NStr(const NBaseString& s, int n);

    static const NStr& Empty();
};

/// One character as a string.
class NCharStr : public NStr
{
public:
    explicit NCharStr(char c);
    NCharStr(const NCharStr& other);
    NCharStr& operator=(const NCharStr& other);

private:
    char m_buffer[2];
};
