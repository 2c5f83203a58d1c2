#pragma once

#include "base/NStr.h"

/// Owning, zero-terminated 8-bit string without spare capacity.
class NString : public NStr
{
public:
    NString() = default;
    NString(const char* text) : NString(NStr(text)) {}
    NString(const NBaseString& s);
    NString(const NString& s);
    NString(NString&& s) noexcept;
    NString(const NBaseString& s, const TRange<int>& range);
    /// Concatenation; pass NString::Empty() for unused parts.
    NString(const NBaseString& s1, const NBaseString& s2, const NBaseString& s3 = Empty(),
            const NBaseString& s4 = Empty(), const NBaseString& s5 = Empty(),
            const NBaseString& s6 = Empty(), const NBaseString& s7 = Empty(),
            const NBaseString& s8 = Empty());
    ~NString();

    NString& operator=(const NString& other);
    NString& operator=(const NBaseString& other);
    NString& operator=(const char* text);
    NString& operator=(NString&& other) noexcept;

    static const NString& Empty();

    void Assign(const NBaseString& other);
    void AssignRange(const NBaseString& other, const TRange<int>& range);
    /// First n characters of text, fewer when it ends earlier; null gives the empty string.
    void SetText(const char* text, int n);
    void AssignConcat(const NBaseString& s1, const NBaseString& s2 = Empty(),
                      const NBaseString& s3 = Empty(), const NBaseString& s4 = Empty(),
                      const NBaseString& s5 = Empty(), const NBaseString& s6 = Empty(),
                      const NBaseString& s7 = Empty(), const NBaseString& s8 = Empty());
    void Append(const NBaseString& s1, const NBaseString& s2 = Empty(),
                const NBaseString& s3 = Empty(), const NBaseString& s4 = Empty(),
                const NBaseString& s5 = Empty(), const NBaseString& s6 = Empty(),
                const NBaseString& s7 = Empty());
    void Clear();
    /// Returns the index after the inserted text.
    int Insert(int position, const NBaseString& other,
               const TRange<int>& range = TRange<int>::All());
    void RemoveRange(const TRange<int>& range);
    /// Returns the index after the inserted text.
    int ReplaceRange(const TRange<int>& range, const NBaseString& other);
    /// atEnd removes trailing white space, else leading white space.
    void Trim(bool atEnd);
    void KeepTo(int index);
    void KeepFrom(int index);
    /// Buffer of exactly n characters; false (string unchanged) when no memory is available.
    [[nodiscard]] bool Resize(int n, bool keep);
    /// Length max(n, 0) within the current buffer; never allocates.
    void SetLength(int n);
    /// Copies into this from position, never beyond the length; returns position + copied.
    int WriteAt(int position, const NBaseString& other,
                const TRange<int>& range = TRange<int>::All());

    char* GetBuffer() { return m_text; }

protected:
    void Free();

    int m_capacity = 0; // characters the buffer holds besides the terminator
};
