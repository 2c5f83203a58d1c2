#pragma once

#include "base/NSortedArray.h"

/// The key of one entry of a key array and that entry's position.
struct SortDataId
{
    int key;
    int index;
};

template <>
struct TSortOrder<SortDataId>
{
    static int Compare(const SortDataId& a, const SortDataId& b)
    {
        return TSortOrder<int>::Compare(a.key, b.key);
    }
};

/// Sorts count elements of elementSize bytes in place with the C library's quick sort (not
/// stable); compare answers negative, 0 or positive.
void SortElements(void* items, int count, int elementSize,
                  int (*compare)(const void* a, const void* b));

/// out := the positions in keys of the entries whose key is one of values, in ascending order of
/// their keys; a value given twice yields its position twice, a value absent from keys nothing.
/// When several entries share a key, one of them is found. Throws QMemoryException.
void FindIndicesOfKeys(const NDynamicArray<int>& keys, const NDynamicArray<int>& values,
                       NDynamicArray<int>& out);
