#pragma once

#include "base/TRange.h"

#include <algorithm>
#include <cstdint>

class NRanges;
class NString;
class RegularExpression;

using NCharPredicate = bool (*)(char);

/// Character classes of the C locale.
bool CharIsControl(char c);
bool CharIsSpace(char c);
bool CharIsAlnum(char c);
bool CharIsAlpha(char c);
bool CharIsLower(char c);
bool CharIsUpper(char c);
bool CharIsDigit(char c);
/// C-locale case mapping: only A-Z and a-z change.
char CharToUpper(char c);
char CharToLower(char c);

/// Leading characters, at most n, where a[i] equals b[i]; stops at a zero character of b.
int StrMatchLength(const char* a, const char* b, int n, bool caseSensitive);
bool StrMatchesAll(const char* a, const char* b, int n, bool caseSensitive);

/// Natural order of two zero-terminated texts: -1, 0 or 1.
int CompareNatural(const char* a, const char* b, bool digitsFirst);

/// Text as a pointer and a length, not owned; every read-only string operation.
class NBaseString
{
public:
    NBaseString() : m_text(SharedZero()), m_length(0) {}
    /// A view of a C string (null gives the empty string), so literals pass wherever text is read.
    NBaseString(const char* text);
    NBaseString(const NBaseString&) = default;
    NBaseString& operator=(const NBaseString&) = default;

    [[nodiscard]] const char* GetText() const { return m_text; }
    [[nodiscard]] int GetLength() const { return m_length; }
    [[nodiscard]] bool IsEmpty() const { return m_length <= 0; }
    char operator[](int i) const { return m_text[i]; }

    /// (max(first, 0), min(last, length - 1)).
    [[nodiscard]] TRange<int> ClampRange(const TRange<int>& range) const
    {
        return TRange<int>(std::max(range.first, 0), std::min(range.last, m_length - 1));
    }
    [[nodiscard]] int ClampIndex(int index) const;

    [[nodiscard]] bool IsEqual(const NBaseString& other) const;
    [[nodiscard]] bool Matches(const NBaseString& other, bool caseSensitive = true,
                               const TRange<int>& range = TRange<int>::All()) const;
    [[nodiscard]] int CommonPrefixLength(const NBaseString& other, bool caseSensitive = true) const;
    [[nodiscard]] int CompareNatural(const NBaseString& other, bool digitsFirst = true) const;

    // Single searches: on failure the position is where the search began.
    bool FindChar(char c, int& position, const TRange<int>& range = TRange<int>::All(),
                  bool backward = false) const;
    bool FindOneOf(const char* set, int& position, const TRange<int>& range = TRange<int>::All(),
                   bool backward = false) const;
    bool FindNotOneOf(const char* set, int& position,
                      const TRange<int>& range = TRange<int>::All(), bool backward = false) const;
    bool FindIf(NCharPredicate predicate, int& position,
                const TRange<int>& range = TRange<int>::All(), bool backward = false) const;
    bool FindIfNot(NCharPredicate predicate, int& position,
                   const TRange<int>& range = TRange<int>::All(), bool backward = false) const;
    bool Find(const NBaseString& sub, TRange<int>& out, bool caseSensitive = true,
              const TRange<int>& range = TRange<int>::All(), bool backward = false) const;
    int FindAll(const NBaseString& sub, NRanges& out, bool caseSensitive = true,
                const TRange<int>& range = TRange<int>::All()) const;
    /// Pieces between separators; returns the count of out.
    int SplitAtChar(char separator, NRanges& out, const TRange<int>& range = TRange<int>::All(),
                    int maxCount = 2147483647) const;
    bool GetFirstWord(TRange<int>& out, const TRange<int>& range = TRange<int>::All()) const;
    /// (first, last) non-white-space index of the whole text; (0, -1) when there is none.
    [[nodiscard]] TRange<int> GetTrimmedRange() const;
    [[nodiscard]] int SkipWhitespace(int position, bool backward = false) const;

    // Number reading stays within the string's length and uses the C locale.
    bool ToInt(int position, int& value, TRange<int>* out = nullptr) const;
    bool ToDouble(int position, double& value, TRange<int>* out = nullptr) const;
    bool ToInt64(int position, std::int64_t& value) const;

    /// Changes case in place; only for text the caller owns.
    void MakeUpper(const TRange<int>& range = TRange<int>::All());
    void MakeLower(const TRange<int>& range = TRange<int>::All());

    /// New zero-terminated copy; the caller frees it with delete[].
    [[nodiscard]] char* Duplicate() const;

    void ReplaceAll(const NBaseString& sub, const NBaseString& replacement, NString& out,
                    bool caseSensitive = true, const TRange<int>& range = TRange<int>::All()) const;
    /// Ranges must be increasing and disjoint, as FindAll gives them.
    void ReplaceRanges(const NBaseString& replacement, const NRanges& ranges, NString& out) const;

    // Regular-expression searches.
    bool FindRegex(const RegularExpression& expression, TRange<int>& out,
                   const TRange<int>& range = TRange<int>::All()) const;
    int FindAllRegex(const RegularExpression& expression, NRanges& out,
                     const TRange<int>& range = TRange<int>::All()) const;
    void ReplaceRegex(const RegularExpression& expression, const NBaseString& replacement,
                      NString& out, const TRange<int>& range = TRange<int>::All()) const;

    void Swap(NBaseString& other);

protected:
    NBaseString(char* text, int length) : m_text(text), m_length(length) {}
    /// The one shared zero byte of every empty string; only ever holds 0.
    static char* SharedZero() { return &s_sharedZero; }

    char* m_text;
    int m_length;

private:
    static inline char s_sharedZero = 0;
};
