/*
 * Sorts raw element arrays, and looks up many keys at once by sorting both the keys and the wanted
 * values, then binary-searching for the values in rising order.
 */
#include "base/NSort.h"

#include "base/NException.h"

#include <cstddef>
#include <cstdlib>

void SortElements(void* items, int count, int elementSize,
                  int (*compare)(const void* a, const void* b))
{
    if (items == nullptr || count < 2 || elementSize <= 0)
        return;
    std::qsort(items, std::size_t(count), std::size_t(elementSize), compare);
}

void FindIndicesOfKeys(const NDynamicArray<int>& keys, const NDynamicArray<int>& values,
                       NDynamicArray<int>& out)
{
    // Room for everything up front: a failed append must not give a short answer.
    NSortedArray<SortDataId> pairs;
    NSortedArray<int> wanted;
    if (!pairs.Reserve(keys.GetCount()) || !wanted.Reserve(values.GetCount()) ||
        !out.ClearAndReserve(values.GetCount()))
        throw QMemoryException();

    for (int i = 0; i < keys.GetCount(); ++i)
        pairs.Add(SortDataId{keys[i], i});
    pairs.Sort();

    for (int value : values)
        wanted.Add(value);
    wanted.MarkChanged();
    wanted.Sort();

    const int last = pairs.GetCount() - 1;
    // Since the values rise, low never moves back: entries before it have keys no larger than the
    // current value.
    int low = 0;
    // Keys 30, 10, 20 sort to 10, 20, 30 with indices 1, 2, 0; values 20 and 10 are looked up as
    // 10, 20, so out becomes 1, 2.
    for (int value : wanted)
    {
        if (low > last)
            break; // every remaining value is missing
        int high = last;
        while (low <= high)
        {
            const int middle = (low + high) / 2;
            const int key = pairs[middle].key;
            if (key == value)
            {
                out.Add(pairs[middle].index);
                // Staying on the match, not one past it, lets a repeated value be found again.
                low = middle;
                break;
            }
            if (key < value)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
}
