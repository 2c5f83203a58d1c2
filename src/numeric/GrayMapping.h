#pragma once

#include <cstdint>

/// The intensity window of a contrast mapping and the bending of its ramp.
class GrayMapping
{
public:
    GrayMapping() = default;
    GrayMapping(std::int32_t minGray, std::int32_t maxGray, float bending)
        : minGray(minGray), maxGray(maxGray), bending(bending)
    {
    }

    /// The three values equal, the bendings compared exactly.
    [[nodiscard]] bool IsEqual(const GrayMapping& other) const
    {
        return minGray == other.minGray && maxGray == other.maxGray && bending == other.bending;
    }

    std::int32_t minGray = 0;     // highest intensity still shown at the lowest level
    std::int32_t maxGray = 65535; // intensity at which the ramp reaches its last inner level
    float bending = 1.0f;         // exponent control of the ramp; 1 is linear
};
