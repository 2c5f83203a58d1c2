/*
 * Keeps an owned, zero-terminated copy of text, or points at the shared zero byte, which is
 * neither freed nor written. Copying assignments build the new text in a temporary and swap it in,
 * so a source inside this string stays readable, a failed allocation leaves the old content, and
 * the temporary's destructor frees the old buffer. Resize is the one place that allocates;
 * insertions and removals shift bytes within the buffer around a call to it.
 */
#include "base/NString.h"

#include "base/NMemory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace
{
// Total length of parts, or -1 when it does not fit an int.
int TotalLength(std::initializer_list<const NBaseString*> parts)
{
    // Summed in 64 bits, so eight int lengths cannot overflow; the limit of INT_MAX - 1 leaves
    // room for the terminator.
    std::int64_t total = 0;
    for (const NBaseString* p : parts)
        total += std::max(p->GetLength(), 0);
    return total > INT_MAX - 1 ? -1 : int(total);
}
} // namespace

NString::NString(const NBaseString& s)
{
    Assign(s);
}

// The base starts from NStr(), not from s: a copied view would share the buffer of s, and both
// strings would free it.
NString::NString(const NString& s) : NStr()
{
    Assign(s);
}

NString::NString(NString&& s) noexcept : NStr()
{
    // Swapping with the fresh empty state leaves s a valid empty string.
    std::swap(m_text, s.m_text);
    std::swap(m_length, s.m_length);
    std::swap(m_capacity, s.m_capacity);
}

NString::NString(const NBaseString& s, const TRange<int>& range)
{
    AssignRange(s, range);
}

NString::NString(const NBaseString& s1, const NBaseString& s2, const NBaseString& s3,
                 const NBaseString& s4, const NBaseString& s5, const NBaseString& s6,
                 const NBaseString& s7, const NBaseString& s8)
{
    AssignConcat(s1, s2, s3, s4, s5, s6, s7, s8);
}

NString::~NString()
{
    Free();
}

void NString::Free()
{
    if (m_text != SharedZero())
        delete[] m_text;
    m_text = SharedZero();
    m_length = 0;
    m_capacity = 0;
}

NString& NString::operator=(const NString& other)
{
    Assign(other);
    return *this;
}

NString& NString::operator=(const NBaseString& other)
{
    Assign(other);
    return *this;
}

NString& NString::operator=(const char* text)
{
    Assign(NStr(text));
    return *this;
}

NString& NString::operator=(NString&& other) noexcept
{
    if (this != &other)
    {
        // Freed before the swaps, so that other receives the empty state and not the old text.
        Free();
        std::swap(m_text, other.m_text);
        std::swap(m_length, other.m_length);
        std::swap(m_capacity, other.m_capacity);
    }
    return *this;
}

const NString& NString::Empty()
{
    static const NString empty;
    return empty;
}

void NString::Assign(const NBaseString& other)
{
    if (static_cast<const NBaseString*>(this) == &other)
        return;
    AssignRange(other, TRange<int>::All());
}

void NString::AssignRange(const NBaseString& other, const TRange<int>& range)
{
    const NStr part(other, range);
    NString built;
    // An empty part succeeds too: built stays on the shared zero byte and the swap empties this
    // string.
    if (!built.Resize(part.GetLength(), false))
        return;
    built.WriteAt(0, part);
    std::swap(m_text, built.m_text);
    std::swap(m_length, built.m_length);
    std::swap(m_capacity, built.m_capacity);
}

void NString::SetText(const char* text, int n)
{
    if (text == nullptr || n <= 0)
    {
        Clear();
        return;
    }
    // n is an upper limit: for 'a', 'b', a zero and two more bytes, n = 5 gives length 2.
    const auto* end = static_cast<const char*>(std::memchr(text, 0, std::size_t(n)));
    AssignRange(NStr(text, end != nullptr ? int(end - text) : n), TRange<int>::All());
}

void NString::AssignConcat(const NBaseString& s1, const NBaseString& s2, const NBaseString& s3,
                           const NBaseString& s4, const NBaseString& s5, const NBaseString& s6,
                           const NBaseString& s7, const NBaseString& s8)
{
    const std::initializer_list<const NBaseString*> parts = {&s1, &s2, &s3, &s4,
                                                             &s5, &s6, &s7, &s8};
    const int total = TotalLength(parts);
    NString built;
    if (total < 0 || !built.Resize(total, false))
        return;
    int at = 0;
    // Parts of length 3, 2 and 0 move at from 0 to 3, 5 and 5.
    for (const NBaseString* p : parts)
        at = built.WriteAt(at, *p);
    std::swap(m_text, built.m_text);
    std::swap(m_length, built.m_length);
    std::swap(m_capacity, built.m_capacity);
}

void NString::Append(const NBaseString& s1, const NBaseString& s2, const NBaseString& s3,
                     const NBaseString& s4, const NBaseString& s5, const NBaseString& s6,
                     const NBaseString& s7)
{
    // This string can be its own first part because the result grows in a separate buffer.
    AssignConcat(*this, s1, s2, s3, s4, s5, s6, s7);
}

void NString::Clear()
{
    Free();
}

int NString::Insert(int position, const NBaseString& other, const TRange<int>& range)
{
    position = std::clamp(position, 0, m_length);
    // other may be this string: take the part before the buffer moves.
    const NString part(NStr(other, range));
    const int n = part.GetLength();
    const int old = m_length;
    // Getting the clamped position back means that nothing was inserted: the part was empty, the
    // total too long or memory lacking.
    if (n == 0 || old > INT_MAX - 1 - n || !Resize(old + n, true))
        return position;
    // Inserting "cd" at 2 in "abef" first moves "ef" from 2 to 4, then fills 2 and 3; the result
    // is 4.
    MoveBytes(m_text + position, m_text + position + n, old - position);
    std::memcpy(m_text + position, part.GetText(), std::size_t(n));
    return position + n;
}

void NString::RemoveRange(const TRange<int>& range)
{
    const TRange<int> r = ClampRange(range);
    const int n = r.GetCount();
    if (n <= 0)
        return;
    // Removing (1, 2) from "abcdef" moves "def" to index 1, and Resize then keeps the first 4
    // characters, "adef".
    MoveBytes(m_text + r.last + 1, m_text + r.first, m_length - r.last - 1);
    (void)Resize(m_length - n, true);
}

int NString::ReplaceRange(const TRange<int>& range, const NBaseString& other)
{
    // other may be this string.
    const NString replacement(other);
    const TRange<int> r = ClampRange(range);
    // Used when the range clamps to nothing: the call is then a plain insertion at this place.
    int first = std::clamp(range.first, 0, m_length);
    const int n = r.GetCount();
    if (n > 0)
    {
        first = r.first;
        MoveBytes(m_text + r.last + 1, m_text + r.first, m_length - r.last - 1);
        // Shrinks without allocating; Insert makes the final buffer when there is text to put in.
        SetLength(m_length - n);
    }
    return Insert(first, replacement);
}

void NString::Trim(bool atEnd)
{
    if (atEnd)
    {
        const int p = SkipWhitespace(m_length, true);
        // p is the last character to keep, since KeepTo includes its index.
        if (p >= 0)
            KeepTo(p);
        return;
    }
    KeepFrom(SkipWhitespace(0));
}

void NString::KeepTo(int index)
{
    AssignRange(*this, TRange<int>(0, index));
}

void NString::KeepFrom(int index)
{
    AssignRange(*this, TRange<int>(index, m_length));
}

bool NString::Resize(int n, bool keep)
{
    if (n <= 0)
    {
        Free();
        return true;
    }
    if (n == INT_MAX)
        return false;
    // A new block is made even for an unchanged size, so pointers from GetBuffer do not survive a
    // successful call.
    char* block = new (std::nothrow) char[std::size_t(n) + 1];
    if (block == nullptr)
        return false;
    if (keep && m_length > 0)
        std::memcpy(block, m_text, std::size_t(std::min(n, m_length)));
    if (m_text != SharedZero())
        delete[] m_text;
    m_text = block;
    m_capacity = n;
    // Must follow the change of m_text, through which it writes the terminator. Characters beyond
    // the copied ones are still unset here.
    SetLength(n);
    return true;
}

// The caller keeps n within m_capacity; the terminator goes at index n, for which Resize allocated
// the extra byte.
void NString::SetLength(int n)
{
    m_length = std::max(n, 0);
    // The shared zero byte is never written.
    if (m_text != SharedZero())
        m_text[m_length] = 0;
}

int NString::WriteAt(int position, const NBaseString& other, const TRange<int>& range)
{
    const NStr part(other, range);
    if (position < 0 || position >= m_length)
        return position;
    // With length 5 and position 3, a part of 4 characters is cut to 2 and the result is 5, so the
    // terminator is not overwritten.
    const int n = std::min(part.GetLength(), m_length - position);
    if (n <= 0)
        return position;
    MoveBytes(part.GetText(), m_text + position, n);
    return position + n;
}
