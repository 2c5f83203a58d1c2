#include "numeric/AxisIndexMap.h"

#include "numeric/NVector.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

namespace
{
// Axis values closer than this are one sample position: no step to interpolate with.
constexpr double kMinStep = 1e-6;
// Bound on a returned index, so that every result converts to int.
constexpr double kIndexLimit = 1073741824.0;

bool IsStep(double a, double b)
{
    return std::fabs(a - b) >= kMinStep;
}

// Half away from zero.
float RoundIndex(double r)
{
    const double rounded = r >= 0.0 ? std::trunc(r + 0.5) : std::trunc(r - 0.5);
    // Adding 0.0 turns -0 into 0.
    return static_cast<float>(std::clamp(rounded, -kIndexLimit, kIndexLimit) + 0.0);
}

// A margin width from an index difference; NaN and non-positive give 0.
int ToMargin(double width)
{
    if (!(width > 0.0))
        return 0;
    return static_cast<int>(std::min(width, double(INT_MAX)));
}
} // namespace

float FindAxisIndex(double value, std::span<const double> targetAxis, int& hint)
{
    const double* y = targetAxis.data();
    const int n = static_cast<int>(targetAxis.size());
    int h = std::max(hint, 0);
    while (h < n && !(y[h] >= value))
        ++h;
    hint = h;

    if (h < n)
    {
        // The value lies at or before y[h]. A search that started past it may stand on a run of
        // repeated values: interpolate from the nearest sample below that differs.
        int i = h - 1;
        while (i >= 0 && !IsStep(y[h], y[i]))
            --i;
        if (i >= 0)
            return RoundIndex(h - (h - i) * (value - y[h]) / (y[i] - y[h]));
        // Nothing below differs: extrapolate from h with the first step above.
        i = h + 1;
        while (i < n && !IsStep(y[i], y[h]))
            ++i;
        if (i == n)
            return static_cast<float>(h);
        return RoundIndex(h + (value - y[h]) / (y[i] - y[h]));
    }

    if (n < 2)
        return 0.0f;
    const double last = y[n - 1];
    int i = n - 2;
    while (i >= 0 && !IsStep(last, y[i]))
        --i;
    if (i < 0)
        return static_cast<float>(n - 1);
    return RoundIndex((n - 1) + (value - last) / (last - y[i]));
}

bool BuildAxisIndexMap(std::span<const int> sourceIndices, std::span<const int> targetIndices,
                       std::span<const double> sourceAxis, std::span<const double> targetAxis,
                       NVector<float>& result)
{
    assert(sourceIndices.size() == targetIndices.size());
    const int pairs = static_cast<int>(std::min(sourceIndices.size(), targetIndices.size()));
    const int nX = static_cast<int>(sourceAxis.size());
    const int nY = static_cast<int>(targetAxis.size());
    const double* x = sourceAxis.data();
    const double* y = targetAxis.data();
    if (nX == 0)
        return result.SetCount(0, 0, 0);
    for (int k = 0; k < pairs; ++k)
        assert(sourceIndices[k] >= 0 && sourceIndices[k] < nX && targetIndices[k] >= 0 &&
               targetIndices[k] < nY);

    int a = 0;
    double xs = 0.0;
    double ys = 0.0;
    double xe = 0.0;
    double ye = 0.0;
    if (pairs > 0)
    {
        a = sourceIndices[0];
        xs = x[a];
        ys = y[targetIndices[0]];
        xe = x[sourceIndices[pairs - 1]];
        ye = y[targetIndices[pairs - 1]];
    }

    int leftHint = 0;
    const int left = ToMargin(FindAxisIndex(ys - xs + x[0], targetAxis, leftHint));
    // The target indices beyond the one the last source sample maps to.
    int rightHint = nY - 1;
    const int right =
        ToMargin((nY - 1) - double(FindAxisIndex(ye - xe + x[nX - 1], targetAxis, rightHint)));
    if (!result.SetCount(nX, left, right))
        return false;
    float* map = result.GetElements();

    int hint = 0;
    int j = 0;
    for (; j < a; ++j)
        map[j] = FindAxisIndex(x[j] - xs + ys, targetAxis, hint);
    int v = pairs > 0 ? targetIndices[0] : 0;
    for (int k = 1; k < pairs; ++k)
    {
        const int ak = sourceIndices[k];
        const int bk = targetIndices[k];
        if (ak <= a || bk <= v)
            continue;
        // Repeated source values: the samples in between all sit at xs, which maps to ys.
        const double dx = x[ak] - xs;
        const double slope = dx != 0.0 ? (y[bk] - ys) / dx : 0.0;
        for (; j < ak; ++j)
            map[j] = FindAxisIndex(ys + (x[j] - xs) * slope, targetAxis, hint);
        a = ak;
        v = bk;
        xs = x[ak];
        ys = y[bk];
    }
    for (; j < nX; ++j)
        map[j] = FindAxisIndex(x[j] - xs + ys, targetAxis, hint);

    for (int m = 1; m <= left; ++m)
        map[-m] = map[0] - float(m);
    for (int m = 1; m <= right; ++m)
        map[nX - 1 + m] = map[nX - 1] + float(m);
    return true;
}
