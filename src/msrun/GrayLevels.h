#pragma once

#include <memory>
#include <vector>

/// A percentage of an image's values and the stored value below which that share lies.
struct GrayLevel
{
    int level = 0; // 0 .. 100
    double intensity = 0.0;
};

/// The grey levels of an MS-Run, kept sorted by level.
class GrayLevels
{
public:
    /// Inserts a level after those not above it.
    void Add(int level, double intensity);
    [[nodiscard]] const std::vector<GrayLevel>& GetLevels() const { return m_levels; }
    void Clear() { m_levels.clear(); }

private:
    std::vector<GrayLevel> m_levels;
};
