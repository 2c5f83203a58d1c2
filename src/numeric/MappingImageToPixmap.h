#pragma once

#include "base/NDynamicArray.h"
#include "numeric/ColorMapping.h"

#include <cstdint>

/// Fills table with count ascending thresholds for the mapping: entry 0 is the min grey, entry
/// count - 2 the max grey, the last entry 65535. Empty for a count below 1.
void BuildLevelTable(const GrayMapping& mapping, int count, NDynamicArray<std::int32_t>& table);

/// The display mapping of 16-bit intensities: a colour mapping with its table of level
/// thresholds, searched once per displayed pixel.
class MappingImageToPixmap : public ColorMapping
{
public:
    static constexpr int kLevelCount = 256;

    /// 0 to 65535, bending 1, colour table 0, not inverted; no level table until built.
    MappingImageToPixmap() = default;
    /// The window min to max, bending 1, colour table 0, not inverted; levels built.
    MappingImageToPixmap(std::int32_t minGray, std::int32_t maxGray);

    /// Takes the five values and rebuilds the levels.
    void SetMapping(const ColorMapping& mapping);
    /// Takes the five values and the other's level table as it is.
    void Assign(const MappingImageToPixmap& other);
    /// Rebuilds the table with kLevelCount levels from the five values.
    void BuildLevels();
    /// The level of an intensity: the index of the first threshold not below it, the last level
    /// when none is (0 without a table).
    [[nodiscard]] int FindLevel(int value) const;
    [[nodiscard]] bool IsEqual(const MappingImageToPixmap& other) const;

    /// The thresholds; their count is the number of levels.
    [[nodiscard]] const NDynamicArray<std::int32_t>& GetLevels() const { return m_levels; }
    /// For a mapping whose values are set one by one.
    [[nodiscard]] NDynamicArray<std::int32_t>& GetLevels() { return m_levels; }

private:
    NDynamicArray<std::int32_t> m_levels;
};
