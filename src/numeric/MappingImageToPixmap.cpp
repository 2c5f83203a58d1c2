#include "numeric/MappingImageToPixmap.h"

#include <cmath>

void BuildLevelTable(const GrayMapping& mapping, int count, NDynamicArray<std::int32_t>& table)
{
    (void)table.SetCount(0, false);
    if (count < 1 || !table.SetCapacity(count, false))
        return;
    const std::int32_t minGray = mapping.minGray;
    const double p = 1.0 / double(mapping.bending);
    const double range = double(mapping.maxGray) - double(minGray);
    // Without a window (or a flat curve) every threshold is the min grey.
    if (mapping.maxGray < minGray || p <= 0.001)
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
    const double scale = linear ? 1.0 : range / std::pow(range, p);
    for (int i = 1; i <= count - 2; ++i)
    {
        const double offset = linear ? step * i : std::pow(step * i, p) * scale;
        (void)table.Add(std::int32_t(double(minGray) + std::round(offset)));
    }
    (void)table.Add(65535);
}

MappingImageToPixmap::MappingImageToPixmap(std::int32_t minGray, std::int32_t maxGray)
    : ColorMapping(minGray, maxGray, 1.0f, 0, false)
{
    BuildLevels();
}

void MappingImageToPixmap::SetMapping(const ColorMapping& mapping)
{
    ColorMapping::Assign(mapping);
    BuildLevels();
}

void MappingImageToPixmap::Assign(const MappingImageToPixmap& other)
{
    ColorMapping::Assign(other);
    (void)m_levels.CopyFrom(other.m_levels);
}

void MappingImageToPixmap::BuildLevels()
{
    BuildLevelTable(*this, kLevelCount, m_levels);
}

int MappingImageToPixmap::FindLevel(int value) const
{
    const int count = m_levels.GetCount();
    if (count == 0 || value == m_levels[0])
        return 0;
    int lo = 0;
    int hi = count - 1;
    while (hi >= lo)
    {
        const int mid = (lo + hi) / 2;
        if (m_levels[mid] < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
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
