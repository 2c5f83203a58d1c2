/*
 * Combines lists of peaks as sets, matching peaks by identifier and not by address. The two-list
 * operations walk both lists side by side in one pass, so both must already be in ascending order
 * of identifier, as SortPeaksByIdentifier leaves them. The result is emptied before the inputs are
 * read and must therefore be a different list from either. Only pointers are copied, so the lists
 * share their peaks.
 */
#include "msrun/PeakLists.h"

#include "base/NException.h"
#include "msrun/BaseSpot.h"

#include <algorithm>

namespace
{
void Add(NDynamicArray<BaseSpot*>& list, BaseSpot* peak)
{
    if (!list.Add(peak))
        throw QMemoryException();
}

// The callers pass the largest count their result can reach, so the space is reserved once, before
// the merge starts.
void Reset(NDynamicArray<BaseSpot*>& result, int capacity)
{
    result.RemoveLast(result.GetCount());
    if (!result.Reserve(capacity))
        throw QMemoryException();
}

void AppendFrom(const NDynamicArray<BaseSpot*>& list, int from, NDynamicArray<BaseSpot*>& result)
{
    for (int i = from; i < list.GetCount(); ++i)
        Add(result, list[i]);
}

bool IdBelow(const BaseSpot* a, const BaseSpot* b)
{
    return a->GetId() < b->GetId();
}
} // namespace

// Compares instead of subtracting, so identifiers far apart cannot overflow into the wrong sign.
int ComparePeakIdentifiers(const BaseSpot* a, const BaseSpot* b)
{
    return a->GetId() < b->GetId() ? -1 : a->GetId() > b->GetId() ? 1 : 0;
}

void SortPeaksByIdentifier(NDynamicArray<BaseSpot*>& peaks)
{
    // A list already in order costs one pass and stays as it is; std::sort may reorder peaks of
    // equal identifier.
    if (!std::is_sorted(peaks.begin(), peaks.end(), IdBelow))
        std::sort(peaks.begin(), peaks.end(), IdBelow);
}

void UnitePeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                    NDynamicArray<BaseSpot*>& result)
{
    Reset(result, a.GetCount() + b.GetCount());
    int i = 0;
    int j = 0;
    while (i < a.GetCount() && j < b.GetCount())
    {
        const int order = ComparePeakIdentifiers(a[i], b[j]);
        if (order < 0)
            Add(result, a[i++]);
        else if (order > 0)
            Add(result, b[j++]);
        else
        {
            // On a match the peak of a stands for both: {1, 3} and {3, 4} give 1, 3, 4 with the 3
            // from a.
            Add(result, a[i++]);
            ++j;
        }
    }
    // At most one list has a rest here, and it lies above what was added, so the result stays
    // sorted.
    AppendFrom(a, i, result);
    AppendFrom(b, j, result);
}

void IntersectPeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                        NDynamicArray<BaseSpot*>& result)
{
    Reset(result, std::min(a.GetCount(), b.GetCount()));
    int i = 0;
    int j = 0;
    while (i < a.GetCount() && j < b.GetCount())
    {
        const int order = ComparePeakIdentifiers(a[i], b[j]);
        if (order < 0)
            ++i;
        else if (order > 0)
            ++j;
        else
        {
            Add(result, a[i++]);
            ++j;
        }
    }
}

void SymmetricDifferenceOfPeakLists(const NDynamicArray<BaseSpot*>& a,
                                    const NDynamicArray<BaseSpot*>& b,
                                    NDynamicArray<BaseSpot*>& result)
{
    Reset(result, a.GetCount() + b.GetCount());
    int i = 0;
    int j = 0;
    while (i < a.GetCount() && j < b.GetCount())
    {
        const int order = ComparePeakIdentifiers(a[i], b[j]);
        if (order < 0)
            Add(result, a[i++]);
        else if (order > 0)
            Add(result, b[j++]);
        else
        {
            // Matches cancel in pairs: {1, 3} and {3, 4} give 1, 4, while {3, 3} and {3} leave one
            // 3.
            ++i;
            ++j;
        }
    }
    AppendFrom(a, i, result);
    AppendFrom(b, j, result);
}

void SubtractPeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                       NDynamicArray<BaseSpot*>& result)
{
    Reset(result, a.GetCount());
    // The loop below reads b[j] unconditionally, which needs at least one peak in b.
    if (b.GetCount() == 0)
    {
        AppendFrom(a, 0, result);
        return;
    }
    int j = 0;
    for (BaseSpot* peak : a)
    {
        // The cursor never passes b's last peak.
        while (j < b.GetCount() - 1 && b[j]->GetId() < peak->GetId())
            ++j;
        // The cursor stays on a match, so repeated identifiers in a are all dropped. For a = {2,
        // 5, 9} and b = {5, 7} it ends on 7, and 2 and 9 are kept.
        if (b[j]->GetId() != peak->GetId())
            Add(result, peak);
    }
}

// Needs no sorted input and keeps the order of peaks; null entries are skipped.
void FilterPeaksOfMSRun(const NDynamicArray<BaseSpot*>& peaks, const Gel* gel,
                        NDynamicArray<BaseSpot*>& result)
{
    result.RemoveLast(result.GetCount());
    for (BaseSpot* peak : peaks)
        if (peak != nullptr && peak->GetGel() == gel)
            Add(result, peak);
}

void SetPeaksEnabled(const NDynamicArray<BaseSpot*>& peaks, bool enabled)
{
    for (BaseSpot* peak : peaks)
        peak->SetEnabled(enabled);
}
