/*
 * Compares, searches, splits and converts text held as a pointer and a length, and changes its
 * case in place. Ranges are clamped to the text before use, so an empty string yields an empty
 * range. The single-character searches share one loop, Scan, and differ in the test they hand it;
 * the word and trimming methods build on them. Number reading skips white space first and then
 * parses a bounded run of characters. ReplaceAll collects matches with FindAll and passes them to
 * ReplaceRanges, which fills the output string.
 */
#include "base/NBaseString.h"

#include "base/NRanges.h"
#include "base/NString.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string_view>

bool CharIsControl(char c)
{
    // Without the cast, bytes 128 to 255 would be negative where char is signed and would count as
    // below 0x20.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}
bool CharIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool CharIsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
bool CharIsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
bool CharIsAlpha(char c)
{
    return CharIsLower(c) || CharIsUpper(c);
}
bool CharIsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool CharIsAlnum(char c)
{
    return CharIsAlpha(c) || CharIsDigit(c);
}
char CharToUpper(char c)
{
    return CharIsLower(c) ? char(c - 'a' + 'A') : c;
}
char CharToLower(char c)
{
    return CharIsUpper(c) ? char(c - 'A' + 'a') : c;
}

int StrMatchLength(const char* a, const char* b, int n, bool caseSensitive)
{
    int i = 0;
    // Only b is tested for its end: a zero in a differs from the non-zero b[i], so it stops the
    // loop as a mismatch.
    for (; i < n && b[i] != 0; ++i)
    {
        const bool same = caseSensitive ? a[i] == b[i] : CharToUpper(a[i]) == CharToUpper(b[i]);
        if (!same)
            break;
    }
    return i;
}

bool StrMatchesAll(const char* a, const char* b, int n, bool caseSensitive)
{
    return StrMatchLength(a, b, n, caseSensitive) == n;
}

namespace
{
// Natural order over texts with known lengths; the end of a text acts as its terminator.
struct Cursor
{
    const char* text;
    int length;
    [[nodiscard]] char At(int i) const { return i < length ? text[i] : 0; }
};

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Compares the digit runs starting at i and j; on equality leaves i and j on their last digits.
int CompareDigitRuns(const Cursor& a, int& i, const Cursor& b, int& j)
{
    int endA = i;
    while (CharIsDigit(a.At(endA)))
        ++endA;
    int endB = j;
    while (CharIsDigit(b.At(endB)))
        ++endB;
    int sigA = i;
    while (sigA < endA && a.At(sigA) == '0')
        ++sigA;
    int sigB = j;
    while (sigB < endB && b.At(sigB) == '0')
        ++sigB;
    const int countA = endA - sigA;
    const int countB = endB - sigB;
    // Without leading zeros the run with more digits is the larger number: 10 beats 9 by 2 digits
    // to 1. Nothing is converted, so long runs cannot overflow.
    if (countA != countB)
        return countA < countB ? -1 : 1;
    for (int k = 0; k < countA; ++k)
    {
        if (a.At(sigA + k) != b.At(sigB + k))
            return a.At(sigA + k) < b.At(sigB + k) ? -1 : 1;
    }
    const int runA = endA - i;
    const int runB = endB - j;
    // The values are equal here, and the run with more leading zeros goes first: 007, then 07,
    // then 7.
    if (runA != runB)
        return runA > runB ? -1 : 1;
    // The caller's loop steps both indexes once more, which takes them past the runs.
    i = endA - 1;
    j = endB - 1;
    return 0;
}

int CompareNaturalTexts(const Cursor& a, const Cursor& b, bool digitsFirst)
{
    const bool emptyA = a.At(0) == 0;
    const bool emptyB = b.At(0) == 0;
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyB ? 1 : -1);
    // The first characters decide ahead of digitsFirst: a text starting with punctuation or a byte
    // above 127 comes before one starting with a letter or digit.
    const bool alnumA = CharIsAlnum(a.At(0));
    const bool alnumB = CharIsAlnum(b.At(0));
    if (alnumA != alnumB)
        return alnumA ? 1 : -1;
    int i = 0;
    int j = 0;
    // Both texts have a character left at the start of each pass. Comparing a10 with a9, the
    // letters tie, then the digit runs 10 and 9 give 1.
    for (;;)
    {
        const char ca = a.At(i);
        const char cb = b.At(j);
        const bool digitA = CharIsDigit(ca);
        const bool digitB = CharIsDigit(cb);
        if (digitA && digitB)
        {
            if (const int r = CompareDigitRuns(a, i, b, j))
                return r;
        }
        else if (digitA)
            return digitsFirst ? -1 : 1;
        else if (digitB)
            return digitsFirst ? 1 : -1;
        else
        {
            const bool letterA = CharIsAlpha(ca);
            const bool letterB = CharIsAlpha(cb);
            if (letterA && letterB)
            {
                // Letters compare without case, so ABC and abc give 0, and a caller cannot take 0
                // to mean the same bytes.
                if (const int r = Sign(int(CharToLower(ca)) - int(CharToLower(cb))))
                    return r;
            }
            else if (!letterA && !letterB)
            {
                // Signed bytes: 128..255 sort below ASCII.
                if (const int r = Sign(int(static_cast<signed char>(ca)) -
                                       int(static_cast<signed char>(cb))))
                    return r;
            }
            else
                return letterA ? 1 : -1;
        }
        ++i;
        ++j;
        // A text that ends first sorts first: ab before abc. A zero byte inside a text also counts
        // as its end here.
        const bool endA = a.At(i) == 0;
        const bool endB = b.At(j) == 0;
        if (endA || endB)
            return endA == endB ? 0 : (endB ? 1 : -1);
    }
}

// Characters a real number may use: sign, digits, point, exponent (no hex, inf or nan).
bool IsRealChar(char c)
{
    return CharIsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

locale_t CLocale()
{
    // Created on the first call and kept, so that strtod_l reads a point as the decimal sign
    // whatever locale the process has set.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}
} // namespace

NBaseString::NBaseString(const char* text) : NBaseString()
{
    if (text != nullptr)
    {
        // The cast only suits the field's type. The characters still belong to the caller and must
        // outlive this view; MakeUpper or MakeLower on a literal would write to constant memory.
        m_text = const_cast<char*>(text);
        m_length = int(std::strlen(text));
    }
}

int CompareNatural(const char* a, const char* b, bool digitsFirst)
{
    return CompareNaturalTexts(Cursor{a, INT_MAX}, Cursor{b, INT_MAX}, digitsFirst);
}

int NBaseString::ClampIndex(int index) const
{
    if (index <= 0)
        return 0;
    return index < m_length ? index : m_length - 1;
}

bool NBaseString::IsEqual(const NBaseString& other) const
{
    return m_length == other.m_length &&
           (m_length <= 0 || std::memcmp(m_text, other.m_text, std::size_t(m_length)) == 0);
}

bool NBaseString::Matches(const NBaseString& other, bool caseSensitive,
                          const TRange<int>& range) const
{
    const TRange<int> r = ClampRange(range);
    // The clamped range must be as long as the whole of other: range (2, 4) of abcdef matches cde
    // but not cd. Zero bytes compare like other characters here.
    const int n = std::max(r.GetCount(), 0);
    if (n != std::max(other.m_length, 0))
        return false;
    for (int k = 0; k < n; ++k)
    {
        const char a = m_text[r.first + k];
        const char b = other.m_text[k];
        if (caseSensitive ? a != b : CharToUpper(a) != CharToUpper(b))
            return false;
    }
    return true;
}

int NBaseString::CommonPrefixLength(const NBaseString& other, bool caseSensitive) const
{
    const int n = std::max(std::min(m_length, other.m_length), 0);
    return StrMatchLength(m_text, other.m_text, n, caseSensitive);
}

int NBaseString::CompareNatural(const NBaseString& other, bool digitsFirst) const
{
    return CompareNaturalTexts(Cursor{m_text, std::max(m_length, 0)},
                               Cursor{other.m_text, std::max(other.m_length, 0)}, digitsFirst);
}

namespace
{
template <class Test>
bool Scan(const NBaseString& s, int& position, const TRange<int>& range, bool backward, Test test)
{
    const TRange<int> r = s.ClampRange(range);
    // Set before searching because GetFirstWord still uses the position after a failure, to place
    // its empty range.
    position = backward ? r.last : r.first;
    if (backward)
    {
        for (int i = r.last; i >= r.first; --i)
            if (test(s[i]))
            {
                position = i;
                return true;
            }
    }
    else
    {
        for (int i = r.first; i <= r.last; ++i)
            if (test(s[i]))
            {
                position = i;
                return true;
            }
    }
    return false;
}

bool InSet(const char* set, char c)
{
    // strchr also finds the set's terminator, so a zero character would count as a member without
    // the first test. As it is, FindNotOneOf stops at a zero character.
    return c != 0 && std::strchr(set, c) != nullptr;
}
} // namespace

bool NBaseString::FindChar(char c, int& position, const TRange<int>& range, bool backward) const
{
    return Scan(*this, position, range, backward, [c](char x) { return x == c; });
}

bool NBaseString::FindOneOf(const char* set, int& position, const TRange<int>& range,
                            bool backward) const
{
    return Scan(*this, position, range, backward, [set](char x) { return InSet(set, x); });
}

bool NBaseString::FindNotOneOf(const char* set, int& position, const TRange<int>& range,
                               bool backward) const
{
    return Scan(*this, position, range, backward, [set](char x) { return !InSet(set, x); });
}

bool NBaseString::FindIf(NCharPredicate predicate, int& position, const TRange<int>& range,
                         bool backward) const
{
    return Scan(*this, position, range, backward, predicate);
}

bool NBaseString::FindIfNot(NCharPredicate predicate, int& position, const TRange<int>& range,
                            bool backward) const
{
    return Scan(*this, position, range, backward, [predicate](char x) { return !predicate(x); });
}

bool NBaseString::Find(const NBaseString& sub, TRange<int>& out, bool caseSensitive,
                       const TRange<int>& range, bool backward) const
{
    const TRange<int> r = ClampRange(range);
    const int m = std::max(sub.m_length, 0);
    // Last place where sub still fits: range (0, 9) and 3 characters give 7. In a non-empty range
    // an empty sub is found at once, as an empty range at r.first or, going backward, just after
    // r.last.
    const int lastStart = r.last - m + 1;
    // A zero byte in sub never matches (the match stops there), so only plain texts go fast.
    if (caseSensitive && m > 0 && lastStart >= r.first &&
        std::memchr(sub.m_text, 0, std::size_t(m)) == nullptr)
    {
        const std::string_view hay(m_text + r.first, std::size_t(r.GetCount()));
        const std::string_view needle(sub.m_text, std::size_t(m));
        const std::size_t at = backward ? hay.rfind(needle) : hay.find(needle);
        if (at != std::string_view::npos)
        {
            out = TRange<int>(r.first + int(at), r.first + int(at) + m - 1);
            return true;
        }
        out = backward ? TRange<int>(lastStart, lastStart - 1) : TRange<int>(r.first, r.first - 1);
        return false;
    }
    if (backward)
    {
        for (int s = lastStart; s >= r.first; --s)
            if (StrMatchesAll(m_text + s, sub.m_text, m, caseSensitive))
            {
                out = TRange<int>(s, s + m - 1);
                return true;
            }
        out = TRange<int>(lastStart, lastStart - 1);
        return false;
    }
    for (int s = r.first; s <= lastStart; ++s)
        if (StrMatchesAll(m_text + s, sub.m_text, m, caseSensitive))
        {
            out = TRange<int>(s, s + m - 1);
            return true;
        }
    out = TRange<int>(r.first, r.first - 1);
    return false;
}

int NBaseString::FindAll(const NBaseString& sub, NRanges& out, bool caseSensitive,
                         const TRange<int>& range) const
{
    out.RemoveLast(out.GetCount());
    const TRange<int> r = ClampRange(range);
    // An empty substring would match forever at one place.
    if (sub.IsEmpty())
        return 0;
    TRange<int> found;
    int start = r.first;
    while (start <= r.last && Find(sub, found, caseSensitive, TRange<int>(start, r.last)))
    {
        out.AddRange(found);
        // The search resumes after the match, so matches never overlap: aa in aaaaa gives (0, 1)
        // and (2, 3). ReplaceRanges depends on that.
        start = found.last + 1;
    }
    return out.GetCount();
}

int NBaseString::SplitAtChar(char separator, NRanges& out, const TRange<int>& range,
                             int maxCount) const
{
    out.RemoveLast(out.GetCount());
    TRange<int> r = ClampRange(range);
    while (r.first <= r.last && out.GetCount() < maxCount)
    {
        int at = 0;
        const int end = FindChar(separator, at, r) ? at : m_length;
        // With the whole text a,,b the middle piece is the empty range (2, 1). With a,b, the loop
        // ends after two pieces, since nothing follows the last separator.
        out.AddRange(TRange<int>(r.first, end - 1));
        r.first = end + 1;
    }
    return out.GetCount();
}

bool NBaseString::GetFirstWord(TRange<int>& out, const TRange<int>& range) const
{
    const TRange<int> r = ClampRange(range);
    int first = 0;
    if (!FindIfNot(CharIsSpace, first, r))
    {
        out = TRange<int>(first, first - 1);
        return false;
    }
    // Stays in use when no space follows the word, which then runs to the end of the range. For
    // two spaces and then ab cd, first is 2 and the next space is at 4, giving (2, 3).
    int last = r.last;
    int space = 0;
    if (FindIf(CharIsSpace, space, TRange<int>(first, r.last)))
        last = space - 1;
    out = TRange<int>(first, last);
    return true;
}

TRange<int> NBaseString::GetTrimmedRange() const
{
    int first = 0;
    if (!FindIfNot(CharIsSpace, first))
        return TRange<int>(0, -1);
    // The backward search cannot fail, because it reaches first at the latest and that character
    // is not a space; its result is therefore ignored.
    int last = first;
    (void)FindIfNot(CharIsSpace, last, TRange<int>(first, m_length - 1), true);
    return TRange<int>(first, last);
}

int NBaseString::SkipWhitespace(int position, bool backward) const
{
    if (backward)
    {
        // Going backward, the result is -1 when only white space, or nothing, lies at or before
        // the position.
        int i = std::min(position, m_length - 1);
        while (i >= 0 && CharIsSpace(m_text[i]))
            --i;
        return i;
    }
    int i = std::max(position, 0);
    while (i < m_length && CharIsSpace(m_text[i]))
        ++i;
    return std::min(i, std::max(m_length, 0));
}

namespace
{
// Reads an optionally signed decimal integer from [start, length), saturating at the bounds.
// Returns the count of characters read (0 when no digit follows).
int ReadDecimal(const char* text, int start, int length, std::int64_t low, std::int64_t high,
                std::int64_t& value)
{
    int i = start;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= length || !CharIsDigit(text[i]))
    {
        value = 0;
        return 0;
    }
    // Accumulate towards the bound of the sign so that the lowest value is reachable.
    std::int64_t v = 0;
    bool saturated = false;
    for (; i < length && CharIsDigit(text[i]); ++i)
    {
        const int d = text[i] - '0';
        // Digits beyond the bound are still consumed, so the returned count covers the whole
        // number and not just the part that fitted.
        if (saturated)
            continue;
        if (negative)
        {
            // The test comes before the multiplication so that v never overflows. With low
            // -2147483648 and v -214748364, a digit 8 gives exactly low, while a 9 makes the limit
            // -214748363 and saturates.
            if (v < (low + d) / 10)
                saturated = true;
            else
                v = v * 10 - d;
        }
        else if (v > (high - d) / 10)
            saturated = true;
        else
            v = v * 10 + d;
    }
    value = saturated ? (negative ? low : high) : v;
    return i - start;
}
} // namespace

bool NBaseString::ToInt(int position, int& value, TRange<int>* out) const
{
    const int start = SkipWhitespace(position);
    std::int64_t v = 0;
    const int read = ReadDecimal(m_text, start, m_length, INT_MIN, INT_MAX, v);
    value = int(v);
    if (out != nullptr)
        *out = TRange<int>(start, start + read - 1);
    return read > 0;
}

bool NBaseString::ToDouble(int position, double& value, TRange<int>* out) const
{
    constexpr int kMaxToken = 100;
    const int start = SkipWhitespace(position);
    char token[kMaxToken + 1];
    int n = 0;
    while (n < kMaxToken && start + n < m_length && m_text[start + n] != 0 &&
           !CharIsSpace(m_text[start + n]))
    {
        token[n] = m_text[start + n];
        ++n;
    }
    token[n] = 0;
    if (n == 0)
        return false;
    char number[kMaxToken + 1];
    int usable = 0;
    // Cutting at the first other character keeps strtod_l from its wider forms: 0x1F is passed as
    // 0 and reads 0, and inf is passed as an empty text and fails.
    while (usable < n && IsRealChar(token[usable]))
    {
        number[usable] = token[usable];
        ++usable;
    }
    number[usable] = 0;
    char* end = nullptr;
    const double v = strtod_l(number, &end, CLocale());
    // strtod_l may stop earlier than the filter did: 12-3 passes whole, yet only 12 is read and
    // the count is 2.
    const int read = int(end - number);
    value = read > 0 ? v : 0;
    if (out != nullptr)
        *out = TRange<int>(start, start + read - 1);
    return read > 0;
}

bool NBaseString::ToInt64(int position, std::int64_t& value) const
{
    const int start = SkipWhitespace(position);
    (void)ReadDecimal(m_text, start, m_length, INT64_MIN, INT64_MAX, value);
    return true;
}

void NBaseString::MakeUpper(const TRange<int>& range)
{
    const TRange<int> r = ClampRange(range);
    // An empty string clamps to a range ending at -1, so the loop does not run and the shared zero
    // byte is not written.
    for (int i = r.first; i <= r.last; ++i)
        m_text[i] = CharToUpper(m_text[i]);
}

void NBaseString::MakeLower(const TRange<int>& range)
{
    const TRange<int> r = ClampRange(range);
    for (int i = r.first; i <= r.last; ++i)
        m_text[i] = CharToLower(m_text[i]);
}

char* NBaseString::Duplicate() const
{
    const int n = std::max(m_length, 0);
    char* copy = new char[std::size_t(n) + 1];
    if (n > 0)
        std::memcpy(copy, m_text, std::size_t(n));
    copy[n] = 0;
    return copy;
}

void NBaseString::ReplaceAll(const NBaseString& sub, const NBaseString& replacement, NString& out,
                             bool caseSensitive, const TRange<int>& range) const
{
    NRanges ranges(0, m_length);
    FindAll(sub, ranges, caseSensitive, range);
    ReplaceRanges(replacement, ranges, out);
}

void NBaseString::ReplaceRanges(const NBaseString& replacement, const NRanges& ranges,
                                NString& out) const
{
    const int count = ranges.GetCount();
    if (count == 0)
    {
        if (static_cast<const NBaseString*>(&out) != this)
            out.Assign(*this);
        return;
    }
    // Resizing out would change the text still being read, so the work is done from a copy. The
    // second call sees two different objects and does not come back here.
    if (static_cast<const NBaseString*>(&out) == this)
    {
        const NString source(*this);
        source.ReplaceRanges(replacement, ranges, out);
        return;
    }
    // Each range trades its own count for the replacement's length: a-b-c with both dashes
    // replaced by two characters is 5 + 1 + 1 = 7. The sum is 64-bit because many replacements
    // could pass int.
    std::int64_t total = m_length;
    for (const TRange<int>& r : ranges)
        total += std::int64_t(replacement.m_length) - r.GetCount();
    if (total > INT_MAX - 1 || !out.Resize(int(total), false))
        return;
    int at = 0;
    TRange<int> gap;
    for (int k = 0; k < count; ++k)
    {
        // Each pass adds the kept text before range k and then the replacement, with at carrying
        // the write position on.
        ranges.GetGap(k - 1, k, gap);
        at = out.WriteAt(at, *this, gap);
        at = out.WriteAt(at, replacement);
    }
    out.WriteAt(at, *this, TRange<int>(ranges[count - 1].last + 1, m_length - 1));
}

void NBaseString::Swap(NBaseString& other)
{
    std::swap(m_text, other.m_text);
    std::swap(m_length, other.m_length);
}
