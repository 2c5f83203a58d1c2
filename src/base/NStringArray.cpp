/*
 * Manages an array of pointers to heap strings that it owns. Additions go through CopyOf, which
 * yields either a complete copy or null, so a truncated string does not enter the array. Appending
 * reserves room first and undoes its work on failure; assigning is emptying followed by appending.
 * Lookups scan from the end, which is why the last of several equal strings is the one found or
 * removed.
 */
#include "base/NStringArray.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace
{
int CompareElements(const void* a, const void* b)
{
    // qsort passes the address of an element, and the element is itself a pointer, hence the
    // double indirection.
    const NString* first = *static_cast<NString* const*>(a);
    const NString* second = *static_cast<NString* const*>(b);
    return CompareNatural(first->GetText(), second->GetText(), true);
}

/// A new copy of s; null when storage cannot be had.
NString* CopyOf(const NBaseString& s)
{
    NString* copy = new (std::nothrow) NString(s);
    // NString leaves itself empty when its buffer cannot be had.
    if (copy != nullptr && copy->GetLength() != std::max(s.GetLength(), 0))
    {
        delete copy;
        copy = nullptr;
    }
    return copy;
}
} // namespace

NStringArray::NStringArray(int initialCapacity) : NDynamicArray<NString*>(initialCapacity) {}

NStringArray::~NStringArray()
{
    DeleteAll();
}

bool NStringArray::Add(const NBaseString& s)
{
    NString* copy = CopyOf(s);
    if (copy == nullptr)
        return false;
    if (!NDynamicArray<NString*>::Add(copy))
    {
        delete copy;
        return false;
    }
    return true;
}

bool NStringArray::AddUnique(const NBaseString& s)
{
    // False therefore means either already present or out of memory; the caller cannot tell which.
    if (IndexOf(s, false) >= 0)
        return false;
    return Add(s);
}

bool NStringArray::Append(const NStringArray& other)
{
    const int oldCount = m_count;
    // other may be this array: its count is taken before anything is added.
    const int otherCount = other.m_count;
    // With all the room reserved here, the loop can store pointers directly and only the string
    // copies can still fail.
    if (oldCount > INT_MAX - otherCount || !Reserve(oldCount + otherCount, true))
        return false;
    for (int i = 0; i < otherCount; ++i)
    {
        // other.m_items is read anew each turn, because Reserve may have moved it when other is
        // this array.
        NString* copy = CopyOf(*other.m_items[i]);
        if (copy == nullptr)
        {
            // All or nothing: drop the copies made so far.
            for (int j = m_count - 1; j >= oldCount; --j)
            {
                delete m_items[j];
                m_items[j] = nullptr;
            }
            m_count = oldCount;
            return false;
        }
        m_items[m_count++] = copy;
    }
    return true;
}

bool NStringArray::Assign(const NStringArray& other)
{
    // Emptying first would destroy the source.
    if (&other == this)
        return true;
    // From here the old content is gone: if Append fails, the array stays empty.
    DeleteAll();
    return Append(other);
}

void NStringArray::RemoveString(const NBaseString& s)
{
    const int at = IndexOf(s, false);
    if (at < 0)
        return;
    // The search has finished with s, so s may be the very element freed here.
    delete m_items[at];
    (void)RemoveAt(at);
}

int NStringArray::IndexOf(const NBaseString& s, bool caseSensitive) const
{
    for (int i = m_count - 1; i >= 0; --i)
        if (m_items[i]->Matches(s, caseSensitive))
            return i;
    return -1;
}

void NStringArray::DeleteAll()
{
    NDynamicArray<NString*>::DeleteAll();
}

bool NStringArray::ClearAndReserve(int n)
{
    // Brings the count to 0 first, so the base call has no owned pointers left to drop.
    DeleteAll();
    return NDynamicArray<NString*>::ClearAndReserve(n);
}

void NStringArray::Sort()
{
    // Only the pointers are reordered; the strings keep their addresses.
    if (m_count > 1)
        std::qsort(m_items, std::size_t(m_count), sizeof(NString*), CompareElements);
}

int NStringArray::GetCommonPrefixLength(bool caseSensitive) const
{
    if (m_count <= 0)
        return 0;
    const NString& first = *m_items[0];
    int length = first.GetLength();
    // For "abcd", "abxy", "abc" length goes 4, 2, 2; a single element gives its full length.
    for (int i = 1; i < m_count && length > 0; ++i)
        length = std::min(length, first.CommonPrefixLength(*m_items[i], caseSensitive));
    return length;
}
