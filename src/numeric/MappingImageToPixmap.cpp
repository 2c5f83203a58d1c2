#include "numeric/MappingImageToPixmap.h"

#include "numeric/DisplayColorTables.h"
#include "numeric/QLevelColorTable.h"

#include <algorithm>
#include <cmath>

void BuildLevelTable(const GrayMapping& mapping, int count, NDynamicArray<std::int32_t>& table)
{
    (void)table.SetCount(0, false);
    if (count < 1 || !table.SetCapacity(count, false))
        return;
    const std::int32_t minGray = mapping.minGray;
    const double p = 1.0 / double(mapping.bending);
    const double range = double(mapping.maxGray) - double(minGray);
    // Without a window (or a flat curve, or a NaN bending) every threshold is the min grey.
    if (mapping.maxGray < minGray || !(p > 0.001))
    {
        for (int i = 0; i < count; ++i)
            (void)table.Add(minGray);
        return;
    }
    if (count >= 2)
        (void)table.Add(minGray);
    const double step = count > 2 ? range / double(count - 2) : 0.0;
    // An empty window would make the curve's scale 0 / 0.
    const bool linear = (p > 0.999 && p < 1.001) || range == 0.0;
    const double power = linear ? 1.0 : std::pow(range, p);
    const double scale = range / power;
    // A bending near 0 overflows range^p (at 0 p is infinite, and the curve inf * 0); the same
    // curve written with the ratio i / (count - 2) stays finite.
    const bool ratioForm = !std::isfinite(power);
    for (int i = 1; i <= count - 2; ++i)
    {
        double offset = step * i;
        if (ratioForm)
            offset = range * std::pow(double(i) / double(count - 2), p);
        else if (!linear)
            offset = std::pow(offset, p) * scale;
        (void)table.Add(std::int32_t(double(minGray) + std::round(offset)));
    }
    (void)table.Add(65535);
}

MappingImageToPixmap::MappingImageToPixmap(std::int32_t minGray, std::int32_t maxGray)
    : ColorMapping(minGray, maxGray, 1.0f, 0, false)
{
    BuildLevels();
}

MappingImageToPixmap::MappingImageToPixmap(const MappingImageToPixmap& other)
    : ColorMapping(other), m_levels(other.m_levels)
{
}

MappingImageToPixmap& MappingImageToPixmap::operator=(const MappingImageToPixmap& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

MappingImageToPixmap::MappingImageToPixmap() = default;

MappingImageToPixmap::~MappingImageToPixmap() = default;

void MappingImageToPixmap::SetMapping(const ColorMapping& mapping)
{
    ColorMapping::Assign(mapping);
    BuildLevels();
}

void MappingImageToPixmap::Assign(const MappingImageToPixmap& other)
{
    ColorMapping::Assign(other);
    (void)m_levels.CopyFrom(other.m_levels);
    m_displayValid = false;
}

void MappingImageToPixmap::BuildLevels()
{
    BuildLevelTable(*this, kLevelCount, m_levels);
    m_displayValid = false;
}

int MappingImageToPixmap::FindLevel(int value) const
{
    // A value above every threshold (a window whose thresholds all equal the min grey) shows
    // at the last level, not one past it.
    const int count = m_levels.GetCount();
    if (count == 0)
        return 0;
    const int level =
        int(std::lower_bound(m_levels.begin(), m_levels.end(), value) - m_levels.begin());
    return std::min(level, count - 1);
}

bool MappingImageToPixmap::IsEqual(const MappingImageToPixmap& other) const
{
    if (!ColorMapping::IsEqual(other) || m_levels.GetCount() != other.m_levels.GetCount())
        return false;
    for (int i = 0; i < m_levels.GetCount(); ++i)
    {
        if (m_levels[i] != other.m_levels[i])
            return false;
    }
    return true;
}

std::uint32_t MappingImageToPixmap::GetDisplayRGB(int value) const
{
    const int index = std::clamp(value, 0, QLevelColorTable::kSize - 1);
    if (!m_displayValid || m_displayTable != colorTable || m_displayInvert != invert)
    {
        if (!m_display)
            m_display = std::make_unique<QLevelColorTable>();
        m_displayValid = m_display->Update(*this);
        m_displayTable = colorTable;
        m_displayInvert = invert;
    }
    if (m_displayValid)
        return m_display->GetColors()[index];
    // No levels or no such colour table: level 0 of the table, or black.
    const DisplayColorTables::Table* table = DisplayColorTables::Get().GetTable(colorTable);
    if (table == nullptr)
        return 0;
    const DisplayColorTables::Entry& entry = (*table)[std::size_t(invert ? 255 : 0)];
    return std::uint32_t(entry.red) << 16 | std::uint32_t(entry.green) << 8 | entry.blue;
}
