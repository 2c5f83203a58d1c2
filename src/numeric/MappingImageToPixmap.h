#pragma once

#include "base/NDynamicArray.h"
#include "numeric/ColorMapping.h"

#include <cstdint>
#include <memory>

class QLevelColorTable;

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
    MappingImageToPixmap();
    /// The window min to max, bending 1, colour table 0, not inverted; levels built.
    MappingImageToPixmap(std::int32_t minGray, std::int32_t maxGray);
    /// Copies the mapping and its levels, not the colour cache of GetDisplayRGB.
    MappingImageToPixmap(const MappingImageToPixmap& other);
    MappingImageToPixmap& operator=(const MappingImageToPixmap& other);
    ~MappingImageToPixmap();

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
    /// The display colour of a raw intensity as 0x00RRGGBB: the entry of its level (255 - level
    /// when inverted) in the colour table the mapping names; black without that table. One
    /// look-up in a table of all intensities, made on the first call after the levels, the
    /// table number or the invert flag changed.
    [[nodiscard]] std::uint32_t GetDisplayRGB(int value) const;

    /// The thresholds; their count is the number of levels.
    [[nodiscard]] const NDynamicArray<std::int32_t>& GetLevels() const { return m_levels; }
    /// For a mapping whose values are set one by one.
    [[nodiscard]] NDynamicArray<std::int32_t>& GetLevels()
    {
        m_displayValid = false;
        return m_levels;
    }

private:
    NDynamicArray<std::int32_t> m_levels;
    // The cache of GetDisplayRGB and what it was built from.
    mutable std::unique_ptr<QLevelColorTable> m_display;
    mutable bool m_displayValid = false;
    mutable std::int32_t m_displayTable = -1;
    mutable bool m_displayInvert = false;
};
