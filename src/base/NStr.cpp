/*
 * Builds non-owning views from the caller's pointer and a length, copying nothing; the
 * one-character string instead points into its own buffer.
 */
#include "base/NStr.h"

#include <algorithm>
#include <cstring>

NStr::NStr(const char* text) : NBaseString(text)
{
}

NStr::NStr(const char* text, int length)
{
    if (text != nullptr && length > 0)
    {
        m_text = const_cast<char*>(text);
        m_length = length;
    }
}

NStr::NStr(const NBaseString& s, int n)
{
    m_text = const_cast<char*>(s.GetText());
    m_length = std::max(std::min(s.GetLength(), n), 0);
}

const NStr& NStr::Empty()
{
    static const NStr empty;
    return empty;
}

NCharStr::NCharStr(char c) : m_buffer{c, 0}
{
    m_text = m_buffer;
    m_length = 1;
}

// Delegates so that m_text points at this object's buffer, not at the other's.
NCharStr::NCharStr(const NCharStr& other) : NCharStr(other.m_buffer[0])
{
}

NCharStr& NCharStr::operator=(const NCharStr& other)
{
    // m_text and m_length already describe this buffer, so the character is all that changes.
    m_buffer[0] = other.m_buffer[0];
    return *this;
}
