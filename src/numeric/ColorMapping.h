#pragma once

#include "numeric/GrayMapping.h"

#include <cstdint>

/// A grey mapping with the colour table it shows through and its invert flag.
class ColorMapping : public GrayMapping
{
public:
    /// The display's colour tables are numbered 0 to kTableCount - 1.
    static constexpr int kTableCount = 27;

    ColorMapping() = default;
    ColorMapping(std::int32_t minGray, std::int32_t maxGray, float bending, std::int32_t colorTable,
                 bool invert)
        : GrayMapping(minGray, maxGray, bending), colorTable(colorTable), invert(invert)
    {
    }

    /// number when it names a colour table, else 0 (the grey table).
    [[nodiscard]] static std::int32_t ValidTable(std::int32_t number)
    {
        return number >= 0 && number < kTableCount ? number : 0;
    }
    /// Copies the five values.
    void Assign(const ColorMapping& other) { *this = other; }
    [[nodiscard]] bool IsEqual(const ColorMapping& other) const
    {
        return colorTable == other.colorTable && invert == other.invert &&
               GrayMapping::IsEqual(other);
    }

    std::int32_t colorTable = 0; // index among the display's colour tables
    bool invert = false;
};
