/*
 * Steps a cursor through a string by moving the front of one range and leaving its end alone.
 * Searches run on the string with that range as their limit and hand the result to MoveTo, which
 * commits the new position only on success. Matching a literal and reading numbers start at the
 * same position but check it against the string's length instead. Ranges include their last index,
 * so stepping past a hit continues at last + 1.
 */
#include "base/NStrIterator.h"

#include "base/NStr.h"
#include "base/RegularExpression.h"

#include <cstring>

NStrIterator::NStrIterator(const NBaseString& string, const TRange<int>& range)
    : m_string(&string), m_range(string.ClampRange(range))
{
}

NStrIterator::~NStrIterator() = default;

// Callers compute a position even after a failed search; it is ignored then, so the cursor stays
// put.
bool NStrIterator::MoveTo(bool found, int position)
{
    if (found)
        m_range.first = position;
    return found;
}

void NStrIterator::GetRest(NStr& out) const
{
    // A range beyond the text clamps to a position past its terminator.
    if (m_range.first > m_string->GetLength())
        out = NStr::Empty();
    else
        out = NStr(m_string->GetText() + m_range.first);
}

bool NStrIterator::SkipChars(const char* set)
{
    int position = m_range.first;
    const bool found = m_string->FindNotOneOf(set, position, m_range);
    return MoveTo(found, position);
}

bool NStrIterator::SkipWhitespace()
{
    // When nothing but white space remains there is no character to stop at: the result is false
    // and the position stays before the blanks.
    return SkipChars(" \n\t\r");
}

bool NStrIterator::SkipWhile(NCharPredicate predicate)
{
    int position = m_range.first;
    const bool found = m_string->FindIfNot(predicate, position, m_range);
    return MoveTo(found, position);
}

bool NStrIterator::SkipPastChar(char c)
{
    int position = m_range.first;
    const bool found = m_string->FindChar(c, position, m_range);
    return MoveTo(found, position + 1);
}

bool NStrIterator::SkipPastOneOf(const char* set)
{
    int position = m_range.first;
    const bool found = m_string->FindOneOf(set, position, m_range);
    return MoveTo(found, position + 1);
}

bool NStrIterator::SkipPastIf(NCharPredicate predicate)
{
    int position = m_range.first;
    const bool found = m_string->FindIf(predicate, position, m_range);
    return MoveTo(found, position + 1);
}

bool NStrIterator::SkipPastString(const NBaseString& sub, TRange<int>& out, bool caseSensitive)
{
    const bool found = m_string->Find(sub, out, caseSensitive, m_range);
    return MoveTo(found, out.last + 1);
}

bool NStrIterator::SkipPastRegex(const RegularExpression& expression, TRange<int>& out)
{
    const bool found = m_string->FindRegex(expression, out, m_range);
    return MoveTo(found, out.last + 1);
}

bool NStrIterator::SkipIfMatch(const char* literal)
{
    const int position = m_range.first;
    const int available = m_string->GetLength() - position;
    const std::size_t length = literal != nullptr ? std::strlen(literal) : 0;
    // Checked before memcmp so that the comparison stays inside the text. A null literal counts as
    // empty and matches without moving.
    if (available < 0 || length > std::size_t(available))
        return false;
    const int n = int(length);
    if (std::memcmp(m_string->GetText() + position, literal, length) != 0)
        return false;
    return MoveTo(true, position + n);
}

bool NStrIterator::ReadInt(int& value, TRange<int>* out)
{
    // A position equal to the length passes: it is the end of the text, not beyond it.
    if (m_range.first > m_string->GetLength())
        return false;
    TRange<int> number;
    if (!m_string->ToInt(m_range.first, value, &number))
        return false;
    if (out != nullptr)
        *out = number;
    return MoveTo(true, number.last + 1);
}

bool NStrIterator::ReadDouble(double& value, TRange<int>* out)
{
    if (m_range.first > m_string->GetLength())
        return false;
    TRange<int> number;
    if (!m_string->ToDouble(m_range.first, value, &number))
        return false;
    if (out != nullptr)
        *out = number;
    return MoveTo(true, number.last + 1);
}

bool NStrIterator::ReadLine(TRange<int>& out)
{
    int newline = m_range.first;
    // A last line without '\n' counts as a failure and stays unread in the range.
    if (!m_string->FindChar('\n', newline, m_range))
    {
        out = TRange<int>(m_range.first, m_range.first);
        return false;
    }
    // In "ab\ncd" from 0, newline is 2, out is (0, 1) and the position becomes 3. An empty line
    // gives last = first - 1.
    out = TRange<int>(m_range.first, newline - 1);
    return MoveTo(true, newline + 1);
}
