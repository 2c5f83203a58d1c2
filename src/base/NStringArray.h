#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

/// Owning list of strings: every string put in is a new copy, freed with the array.
class NStringArray : public NDynamicArray<NString*>
{
public:
    explicit NStringArray(int initialCapacity = 0);
    // A copy would have to duplicate every string; use Assign.
    NStringArray(const NStringArray&) = delete;
    NStringArray& operator=(const NStringArray&) = delete;
    ~NStringArray() override;

    /// Appends a copy of s; false (array unchanged) when storage cannot be had.
    bool Add(const NBaseString& s);
    /// Appends a copy unless an element equal to s ignoring case is present; true when appended.
    bool AddUnique(const NBaseString& s);
    /// Appends copies of the other's strings; false (array unchanged) when storage cannot be had.
    bool Append(const NStringArray& other);
    /// Replaces the content by copies of the other's strings.
    bool Assign(const NStringArray& other);

    /// Index of the last element whose whole text equals s; -1 when absent.
    [[nodiscard]] int IndexOf(const NBaseString& s, bool caseSensitive) const;
    using NDynamicArray<NString*>::IndexOf;

    /// Removes and frees the last element equal to s ignoring case; nothing when there is none.
    void RemoveString(const NBaseString& s);

    /// Count 0 (storage kept); every string freed, last first.
    void DeleteAll();
    bool ClearAndReserve(int n);
    // A raw copy of the pointers would free every string twice.
    bool CopyFrom(const NDynamicArray<NString*>&) = delete;
    bool CopyFrom(NString* const*, int) = delete;

    /// Natural order, digits before other characters.
    void Sort();
    /// Length of the prefix the first element shares with every other; 0 when empty.
    [[nodiscard]] int GetCommonPrefixLength(bool caseSensitive) const;
};
