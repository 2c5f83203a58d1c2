#pragma once

// The peaks of the display benchmarks' run: random isotope shapes, two thirds of them in charge
// groups.

#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"

#include "BenchRun.h"

#include <algorithm>
#include <random>
#include <vector>

namespace benchrun
{
/// An isotope at (x, y) made of 1 to 4 random rectangles around it.
inline Isotope* RandomIsotope(std::mt19937& random, int x, int y)
{
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> half(1, 6);
    std::uniform_int_distribution<int> shift(-3, 3);
    std::vector<QRect> rects;
    const int n = count(random);
    for (int i = 0; i < n; ++i)
    {
        const int cx = x + shift(random);
        const int cy = y + shift(random);
        const int hx = half(random);
        const int hy = half(random);
        rects.push_back(QRect(std::max(cx - hx, 0), std::max(cy - hy, 0),
                              std::min(cx + hx, kColumns - 1), std::min(cy + hy, kRows - 1)));
    }
    auto* isotope = new Isotope();
    isotope->SetPosition(x, y);
    isotope->SetRects(rects);
    return isotope;
}

/// count peaks into gel: two thirds isotopes in charge groups of 2 to 5, the rest alone.
inline void AddPeaks(Gel& gel, int count)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> xs(10, kColumns - 40);
    std::uniform_int_distribution<int> ys(10, kRows - 10);
    std::uniform_int_distribution<int> members(2, 5);
    NDynamicArray<BaseSpot*> peaks;
    int isotopes = 0;
    while (isotopes < count * 2 / 3)
    {
        const int n = members(random);
        const int x = xs(random);
        const int y = ys(random);
        auto* group = new Charge();
        group->SetCharge(2);
        for (int k = 0; k < n; ++k)
        {
            Isotope* isotope = RandomIsotope(random, x + 6 * k, y);
            group->AddChild(isotope);
            (void)peaks.Add(isotope);
        }
        (void)peaks.Add(group);
        isotopes += n;
    }
    while (peaks.GetCount() < count)
        (void)peaks.Add(RandomIsotope(random, xs(random), ys(random)));
    (void)gel.AddSpots(nullptr, peaks, true, false);
}
} // namespace benchrun
