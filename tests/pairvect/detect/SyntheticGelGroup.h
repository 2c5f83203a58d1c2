#pragma once
// Synthetic gel groups with known spots, for the detection's tests and benchmark.

#include <cstdint>
#include <vector>

struct SyntheticSpot
{
    double x = 0; // centre column
    double y = 0; // centre row
    double sigma = 0;
    double amplitude = 0; // before the factor per image
};

struct SyntheticGelGroup
{
    int width = 0;
    int height = 0;
    std::vector<std::vector<std::uint16_t>> images; // row 0 first
    std::vector<SyntheticSpot> spots;
};

/// Spots on a jittered grid of 42-pixel cells, each at most 5 pixels from its cell's centre and
/// at least 40 pixels from every edge (so centres lie at least 32 pixels apart); Gaussian
/// profiles of sigma 2.5 to 4.5 pixels and amplitude 2000 to 30000 (log-uniform), times a factor
/// per image (0.8 to 1.25, log-uniform); background 1000 + 200 x column / width plus Gaussian noise
/// of sigma 30; truncated to 16 bits. The same seed gives the same group.
SyntheticGelGroup MakeSyntheticGelGroup(int imageCount, int width, int height, int spotCount,
                                        std::uint32_t seed = 20261213);

struct DetectionScore
{
    int matched = 0;
    double recall = 0;
    double precision = 0;
};

/// Matches detected positions one-to-one to the true spots, nearest pairs first, within 2.5
/// pixels.
DetectionScore ScoreDetection(const std::vector<SyntheticSpot>& truth,
                              const std::vector<SyntheticSpot>& detected);
