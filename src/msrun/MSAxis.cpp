/*
 * Provides axes that either store a value per index or compute it from a mass scale, where
 * cropping shifts the scale's bin offset instead of moving data.
 */
#include "msrun/MSAxis.h"

#include <algorithm>

void MSAxis::Reset(int unit)
{
    m_unit = unit;
    m_values.SetCount(0);
}

void MSAxis::SetRegular(int unit, int count, double origin, double step)
{
    m_unit = unit;
    // The unit is already changed when a bad count or failed allocation ends the call here.
    if (count < 0 || !m_values.SetCount(count, false))
        return;
    double value = origin;
    for (int i = 0; i < count; ++i)
    {
        m_values[i] = value;
        value += step;
    }
}

std::unique_ptr<ImageAxes::Axis> MSAxis::Clone() const
{
    auto copy = std::make_unique<MSAxis>();
    copy->m_unit = m_unit;
    copy->m_values = m_values;
    return copy;
}

MzAxis::MzAxis(const MSFile::MassScaleParams& params, std::int32_t count, int unit)
    : m_count(std::max<std::int32_t>(count, 0))
{
    m_unit = unit;
    (void)m_scale.SetUpFromParams(params);
}

double MzAxis::GetValue(int index) const
{
    return m_scale.FromBin(index);
}

int MzAxis::GetIndex(double value) const
{
    const std::int32_t bin = m_scale.ToBin(value);
    return bin >= 0 && bin < m_count ? int(bin) : kNoPixel;
}

void MzAxis::Crop(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, m_count - 1);
    if (first > last)
    {
        m_count = 0;
        return;
    }
    // The scale moves with the cut, so that index 0 keeps meaning the first bin kept.
    m_scale.SetBinOffset(m_scale.GetBinOffset() + first);
    // Offsets add up over repeated cuts: Crop(10, 19) and then Crop(2, 5) move the offset by 12
    // and leave 4 bins.
    m_count = last - first + 1;
}

std::unique_ptr<ImageAxes::Axis> MzAxis::Clone() const
{
    // Rebuilt from the scale's parameters, so these must carry the offset set by Crop.
    return std::make_unique<MzAxis>(m_scale.GetParams(), m_count, m_unit);
}
