#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

/// Spectra for the coder and file tests, made from a seed.
namespace SpectrumSamples
{

enum class Kind
{
    AllZero,
    SingleBin,   // one non-zero bin at a random place
    Sparse,      // isolated non-zero bins, about one in twenty
    Peaks,       // a few smooth peaks over sparse noise, as a centroided scan looks
    Dense,       // every bin random over the whole non-negative range
    Alternating, // 0 and the largest intensity in turn
};

inline std::vector<std::int32_t> Make(Kind kind, int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::int32_t> s(std::size_t(n), 0);
    const auto position = [&]() { return int(random() % unsigned(n)); };
    switch (kind)
    {
    case Kind::AllZero:
        break;
    case Kind::SingleBin:
        s[std::size_t(position())] = 1 + int(random() % 100000);
        break;
    case Kind::Sparse:
        for (int i = 0; i < n; ++i)
        {
            if (random() % 20 == 0)
                s[std::size_t(i)] = 1 + int(random() % (1u << 20));
        }
        break;
    case Kind::Peaks:
    {
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < n; ++i)
        {
            if (random() % 50 == 0)
                s[std::size_t(i)] = int(random() % 40);
        }
        const int peaks = 1 + n / 400;
        for (int p = 0; p < peaks; ++p)
        {
            const double centre = unit(random) * n;
            const double width = 1.0 + unit(random) * 6.0;
            const double height = std::exp(unit(random) * 12.0);
            const int from = std::max(0, int(centre - 4 * width));
            const int to = std::min(n - 1, int(centre + 4 * width));
            for (int i = from; i <= to; ++i)
            {
                const double z = (i - centre) / width;
                s[std::size_t(i)] += int(height * std::exp(-z * z / 2));
            }
        }
        break;
    }
    case Kind::Dense:
        for (auto& v : s)
            v = std::int32_t(random() & 0x7FFFFFFFu);
        break;
    case Kind::Alternating:
        for (int i = 0; i < n; ++i)
            s[std::size_t(i)] = (i & 1) != 0 ? std::numeric_limits<std::int32_t>::max() : 0;
        break;
    }
    return s;
}

/// The maximum of each run of 2^level bins, the last run cut at the end.
inline std::vector<std::int32_t> MaxPool(const std::vector<std::int32_t>& s, int level)
{
    const std::size_t width = std::size_t(1) << level;
    std::vector<std::int32_t> out;
    for (std::size_t start = 0; start < s.size(); start += width)
    {
        const std::size_t end = std::min(start + width, s.size());
        std::int32_t m = s[start];
        for (std::size_t i = start; i < end; ++i)
            m = std::max(m, s[i]);
        out.push_back(m);
    }
    return out;
}

} // namespace SpectrumSamples
