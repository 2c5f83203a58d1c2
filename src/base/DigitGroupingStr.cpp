/*
 * Lets the base class format a number, then copies the text with separators into a second buffer
 * and points the inherited m_text at it. Since that pointer may lead into the object itself,
 * copying has to aim it again.
 */
#include "base/DigitGroupingStr.h"

#include <cstring>

DigitGroupingStr::DigitGroupingStr()
{
    // Copying measures this buffer with strlen, so it must be terminated before any number is set.
    m_grouped[0] = 0;
}

DigitGroupingStr::DigitGroupingStr(int value)
{
    m_grouped[0] = 0;
    SetInt(value, 0);
}

DigitGroupingStr::DigitGroupingStr(double value)
{
    m_grouped[0] = 0;
    SetDouble(value, 6, 3);
}

DigitGroupingStr::DigitGroupingStr(const DigitGroupingStr& other) : NNumberStr(other)
{
    std::memcpy(m_grouped, other.m_grouped, std::strlen(other.m_grouped) + 1);
    // A view of the other object's grouped buffer must become a view of this one's copy, or it
    // would dangle once the other is destroyed.
    if (other.m_text == other.m_grouped)
    {
        m_text = m_grouped;
        m_length = other.m_length;
    }
}

DigitGroupingStr& DigitGroupingStr::operator=(const DigitGroupingStr& other)
{
    if (this != &other)
    {
        NNumberStr::operator=(other);
        std::memcpy(m_grouped, other.m_grouped, std::strlen(other.m_grouped) + 1);
        if (other.m_text == other.m_grouped)
        {
            m_text = m_grouped;
            m_length = other.m_length;
        }
    }
    return *this;
}

int DigitGroupingStr::SetInt(int value, int width)
{
    NNumberStr::SetInt(value, width);
    InsertGroupSeparators();
    return m_length;
}

int DigitGroupingStr::SetInt64(std::int64_t value, int width)
{
    NNumberStr::SetInt64(value, width);
    InsertGroupSeparators();
    return m_length;
}

void DigitGroupingStr::SetDouble(double value, int digits, int mode)
{
    NNumberStr::SetDouble(value, digits, mode);
    InsertGroupSeparators();
}

void DigitGroupingStr::InsertGroupSeparators()
{
    // Only a text that starts with digits is grouped: a sign or exponent notation gets none.
    int digitCount = 0;
    while (digitCount < m_length && m_text[digitCount] >= '0' && m_text[digitCount] <= '9')
        ++digitCount;
    // The first group takes what is left over from threes: "1234567" has lead 1 and gets
    // separators before indexes 1 and 4, giving 1'234'567. With "123456" lead is 0, and the test j
    // > 0 prevents a leading apostrophe. In "1234.5678" digitCount is 4, so the fraction stays
    // ungrouped.
    const int lead = digitCount % 3;

    int written = 0;
    for (int j = 0; j < m_length; ++j)
    {
        if (j > 0 && j < digitCount && (j - lead) % 3 == 0)
            m_grouped[written++] = '\'';
        m_grouped[written++] = m_text[j];
    }
    m_grouped[written] = 0;
    m_text = m_grouped;
    m_length = written;
}
