/*
 * Binary searches over sorted arrays. FindNearestIndex compares the two end values to tell the
 * direction, runs the search for that direction and then compares the two neighbours of x.
 */
#include "numeric/SortedSearch.h"

#include <cmath>

namespace
{
constexpr int kNotFound = -32000;
constexpr double kEndTolerance = 1e-6;
} // namespace

int FindInsertPosition(const double* values, int count, double x)
{
    int low = 0;
    int high = count;
    // Values before low are below x and values from high on are at least x; the search ends when
    // the two bounds meet.
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (values[middle] < x)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int FindLastNotBelow(const double* values, int count, double x)
{
    // The first index whose value is below x, less one.
    int low = 0;
    int high = count;
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        if (values[middle] >= x)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

int FindNearestIndex(const double* values, int count, double x)
{
    if (count < 1)
        return kNotFound;
    const double first = values[0];
    const double last = values[count - 1];
    if (std::fabs(first - x) < kEndTolerance)
        return 0;
    if (std::fabs(last - x) < kEndTolerance)
        return count - 1;
    if (first <= last)
    {
        if (x < first || x > last)
            return kNotFound;
        // x lies within the span here, so i stays below count. For 1, 3, 7 and x = 4, i is 2; 3 is
        // nearer than 7, so the result is 1.
        const int i = FindInsertPosition(values, count, x);
        if (i > 0 && x - values[i - 1] < values[i] - x)
            return i - 1;
        return i;
    }
    if (x > first || x < last)
        return kNotFound;
    const int i = FindLastNotBelow(values, count, x);
    if (i < count - 1 && x - values[i + 1] < values[i] - x)
        return i + 1;
    return i;
}
