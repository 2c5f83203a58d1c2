#pragma once

#include "base/NDynamicArray.h"

class BaseSpot;
class Gel;

// Lists of peaks ordered and combined by peak identifier. The set operations take two lists
// sorted ascending by identifier and give a list that stays ascending; result is replaced.

/// Negative, zero or positive as a's identifier is below, equal to or above b's.
[[nodiscard]] int ComparePeakIdentifiers(const BaseSpot* a, const BaseSpot* b);
/// Sorts in place by ascending identifier; a sorted list is left as it is.
void SortPeaksByIdentifier(NDynamicArray<BaseSpot*>& peaks);
/// The peaks of either list; on equal identifiers the peak of a, once.
void UnitePeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                    NDynamicArray<BaseSpot*>& result);
/// The peaks of a whose identifier b also holds.
void IntersectPeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                        NDynamicArray<BaseSpot*>& result);
/// The peaks whose identifier only one of the lists holds.
void SymmetricDifferenceOfPeakLists(const NDynamicArray<BaseSpot*>& a,
                                    const NDynamicArray<BaseSpot*>& b,
                                    NDynamicArray<BaseSpot*>& result);
/// The peaks of a whose identifier b does not hold.
void SubtractPeakLists(const NDynamicArray<BaseSpot*>& a, const NDynamicArray<BaseSpot*>& b,
                       NDynamicArray<BaseSpot*>& result);
/// Replaces result by the peaks of peaks that belong to gel, order kept.
void FilterPeaksOfMSRun(const NDynamicArray<BaseSpot*>& peaks, const Gel* gel,
                        NDynamicArray<BaseSpot*>& result);
/// BaseSpot::SetEnabled on each peak.
void SetPeaksEnabled(const NDynamicArray<BaseSpot*>& peaks, bool enabled);
