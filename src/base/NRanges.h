#pragma once

#include "base/NDynamicArray.h"
#include "base/TRange.h"

/// Ranges found in a text, kept only when both ends lie within [low, high].
class NRanges : public NDynamicArray<TRange<int>>
{
public:
    NRanges(int low, int high);

    /// Appends range when both ends lie in [low, high]; true when added.
    bool AddRange(const TRange<int>& range);
    /// The text between ranges i and j; i < 0 is the low bound, i >= count the high one.
    void GetGap(int i, int j, TRange<int>& out) const;
    void SetBounds(int low, int high);
    [[nodiscard]] int GetLow() const { return m_low; }
    [[nodiscard]] int GetHigh() const { return m_high; }

private:
    int m_low;
    int m_high;
};
