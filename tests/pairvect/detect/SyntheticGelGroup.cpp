/*
 * Makes artificial gel images with known spots and scores a detector's result against them. Spots
 * are placed once on a jittered grid, and each image then draws the same spots over a sloping
 * background with its own brightness factor and noise. The returned truth holds positions, widths
 * and the amplitudes before that factor. Scoring pairs true and detected spots one to one and
 * takes recall and precision from the number of pairs.
 */
#include "SyntheticGelGroup.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <tuple>

SyntheticGelGroup MakeSyntheticGelGroup(int imageCount, int width, int height, int spotCount,
                                        std::uint32_t seed)
{
    constexpr int kCell = 42;
    // Neighbouring cell centres are 42 apart and each spot moves by at most 5, so two spots stay
    // at least 32 apart.
    constexpr double kJitter = 5.0;
    constexpr double kEdge = 40.0;
    SyntheticGelGroup group;
    group.width = width;
    group.height = height;
    const int cellsPerSide = int(std::ceil(std::sqrt(double(spotCount))));
    const double left = (width - cellsPerSide * kCell) / 2.0;
    const double top = (height - cellsPerSide * kCell) / 2.0;
    // The outermost spot may sit kJitter nearer the border than its cell centre. For 49 spots the
    // grid is 7 * 42 = 294 wide, so width and height must be at least 342, which gives left = 24
    // and 24 + 21 - 5 = 40.
    if (left + kCell / 2.0 - kJitter < kEdge || top + kCell / 2.0 - kJitter < kEdge)
        throw std::invalid_argument("too many spots for the image");

    // One generator feeds the placement, the factors and the noise, so adding or moving a draw
    // changes the values drawn after it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<int> cells(std::size_t(cellsPerSide) * cellsPerSide);
    std::iota(cells.begin(), cells.end(), 0);
    // Shuffling and cutting picks distinct cells at random; sorting them afterwards puts the spots
    // back in row order.
    std::shuffle(cells.begin(), cells.end(), random);
    cells.resize(std::size_t(spotCount));
    std::sort(cells.begin(), cells.end());

    struct Profile
    {
        double sigma;
        double amplitude;
    };
    std::vector<Profile> profiles;
    for (const int cell : cells)
    {
        double dx = 0;
        double dy = 0;
        do
        {
            dx = (unit(random) * 2 - 1) * kJitter;
            dy = (unit(random) * 2 - 1) * kJitter;
        } while (dx * dx + dy * dy > kJitter * kJitter);
        const double sigma = 2.5 + 2.0 * unit(random);
        // Spread evenly in the logarithm, from 2000 to 30000: a draw of 0.5 gives about 7746.
        const double amplitude = 2000.0 * std::exp(std::log(15.0) * unit(random));
        group.spots.push_back({left + (cell % cellsPerSide + 0.5) * kCell + dx,
                               top + (cell / cellsPerSide + 0.5) * kCell + dy, sigma, amplitude});
        profiles.push_back({sigma, amplitude});
    }

    std::normal_distribution<double> noise(0.0, 30.0);
    for (int image = 0; image < imageCount; ++image)
    {
        std::vector<double> values(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
                values[std::size_t(y) * width + x] = 1000.0 + 200.0 * x / width;
        }
        const double factor = std::exp(std::log(1.25) * (unit(random) * 2 - 1));
        for (std::size_t s = 0; s < group.spots.size(); ++s)
        {
            const double amplitude = profiles[s].amplitude * factor;
            const double sigma = profiles[s].sigma;
            const SyntheticSpot& spot = group.spots[s];
            // At 5 sigma the profile has fallen to about 0.000004 of its height, at most 0.14 for
            // the brightest spot.
            const int reach = int(std::ceil(5 * sigma));
            for (int y = std::max(0, int(spot.y) - reach);
                 y <= std::min(height - 1, int(spot.y) + reach); ++y)
            {
                for (int x = std::max(0, int(spot.x) - reach);
                     x <= std::min(width - 1, int(spot.x) + reach); ++x)
                {
                    const double r2 = (x - spot.x) * (x - spot.x) + (y - spot.y) * (y - spot.y);
                    values[std::size_t(y) * width + x] +=
                        amplitude * std::exp(-r2 / (2 * sigma * sigma));
                }
            }
        }
        std::vector<std::uint16_t> pixels(values.size());
        // Clamped before the conversion, because converting a double outside the 16-bit range has
        // no defined result.
        for (std::size_t i = 0; i < values.size(); ++i)
            pixels[i] = std::uint16_t(std::clamp(values[i] + noise(random), 0.0, 65535.0));
        group.images.push_back(std::move(pixels));
    }
    return group;
}

DetectionScore ScoreDetection(const std::vector<SyntheticSpot>& truth,
                              const std::vector<SyntheticSpot>& detected)
{
    constexpr double kReach = 2.5;
    std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
    for (std::size_t t = 0; t < truth.size(); ++t)
    {
        for (std::size_t d = 0; d < detected.size(); ++d)
        {
            const double dx = truth[t].x - detected[d].x;
            const double dy = truth[t].y - detected[d].y;
            if (std::abs(dx) <= kReach && std::abs(dy) <= kReach &&
                dx * dx + dy * dy <= kReach * kReach)
                pairs.emplace_back(dx * dx + dy * dy, t, d);
        }
    }
    // Ordering by squared distance makes the pass below pair the nearest spots first; equal
    // distances fall back to the indices, so the result is fixed.
    std::sort(pairs.begin(), pairs.end());
    std::vector<bool> truthUsed(truth.size());
    std::vector<bool> detectedUsed(detected.size());
    DetectionScore score;
    for (const auto& [distance, t, d] : pairs)
    {
        if (truthUsed[t] || detectedUsed[d])
            continue;
        truthUsed[t] = true;
        detectedUsed[d] = true;
        ++score.matched;
    }
    // An empty truth counts as fully recalled and an empty detection as precision 0, which avoids
    // dividing by zero. Two matches among 3 true and 4 detected spots give 2/3 and 0.5.
    score.recall = truth.empty() ? 1.0 : double(score.matched) / double(truth.size());
    score.precision = detected.empty() ? 0.0 : double(score.matched) / double(detected.size());
    return score;
}
