#pragma once

#include "base/NBaseString.h"
#include "base/TRange.h"

class NStr;
class RegularExpression;

/// Read cursor over a range of a string; a step that fails leaves the position unchanged.
class NStrIterator
{
public:
    /// The string is not owned and must outlive the cursor.
    explicit NStrIterator(const NBaseString& string, const TRange<int>& range = TRange<int>::All());
    virtual ~NStrIterator();

    [[nodiscard]] const NBaseString& GetString() const { return *m_string; }
    [[nodiscard]] int GetPosition() const { return m_range.first; }
    /// (position, end); exhausted when empty.
    [[nodiscard]] TRange<int> GetRange() const { return m_range; }
    /// The zero-terminated text from the position on, not limited by end.
    void GetRest(NStr& out) const;

    // Searches and skips look only at (position, end).
    /// Moves to the first character not in the zero-terminated set.
    bool SkipChars(const char* set);
    /// Skips blanks, new lines, tabs and carriage returns.
    bool SkipWhitespace();
    /// Moves to the first character for which predicate fails.
    bool SkipWhile(NCharPredicate predicate);
    bool SkipPastChar(char c);
    bool SkipPastOneOf(const char* set);
    bool SkipPastIf(NCharPredicate predicate);
    /// Moves just past the first occurrence of sub, whose range goes to out.
    bool SkipPastString(const NBaseString& sub, TRange<int>& out, bool caseSensitive = true);
    bool SkipPastRegex(const RegularExpression& expression, TRange<int>& out);

    // These start at the position but may read past end, up to the end of the string.
    /// Moves past literal when the text at the position equals it (case-sensitive).
    bool SkipIfMatch(const char* literal);
    /// Leading white space is skipped; out receives the number's range.
    bool ReadInt(int& value, TRange<int>* out = nullptr);
    bool ReadDouble(double& value, TRange<int>* out = nullptr);

    /// Moves past the next '\n' in (position, end); out is the line without it. On failure out
    /// is (position, position).
    bool ReadLine(TRange<int>& out);

private:
    /// Moves to position when found; returns found.
    bool MoveTo(bool found, int position);

    const NBaseString* m_string; // not owned
    TRange<int> m_range;         // (position, end)
};
