#include "statistics/GroupData.h"

#include "base/NNumberStr.h"
#include "base/QPoint.h"
#include "msrun/Gel.h"
#include "prefs/StatisticSettings.h"
#include "statistics/GroupDatas.h"
#include "statistics/Statistics.h"

#include <algorithm>
#include <cmath>

GroupData::GroupData(GroupDatas* owner, int rowMatch, bool ratio, std::vector<float> values,
                     const StatisticSettings& settings, int referencePosition)
    : GroupHistoData(rowMatch, ratio), m_owner(owner), m_values(std::move(values))
{
    ComputeStatistics(settings, referencePosition);
}

GroupData::GroupData(GroupDatas* owner, const GroupData& source)
    : GroupHistoData(source.GetRowMatch(), source.GetStatistics().IsRatio()), m_owner(owner),
      m_location(source.m_location), m_displayedLocation(source.m_location),
      m_dispersion(source.m_dispersion), m_values(source.m_values), m_ratio(source.m_ratio)
{
    SetValueType(source.GetValueType());
}

void GroupData::ComputeStatistics(const StatisticSettings& settings, int referencePosition)
{
    ApplyType(0);
    if (referencePosition >= 0 && referencePosition < int(m_values.size()))
        m_statistics->SetReferenceValue(m_values[std::size_t(referencePosition)]);
    m_statistics->Compute(settings, m_location, m_dispersion);
    m_ratio = m_statistics->GetRatio(settings);
    m_displayedLocation = m_location;
}

void GroupData::SetValueType(int type)
{
    if (type != m_valueType)
        ApplyType(type);
}

void GroupData::ApplyType(int type)
{
    m_valueType = type;
    std::vector<float> shown;
    shown.reserve(m_values.size());
    // Every form is a monotonic map of the values: the order of the values serves them all.
    bool reversed = false;
    switch (type)
    {
    case 0:
        shown = m_values;
        m_displayedLocation = m_location;
        if (m_order.size() != m_values.size())
        {
            StoreDisplayed(std::move(shown));
            m_order.resize(m_values.size());
            for (int k = 0; k < m_statistics->GetCount(); ++k)
                m_order[std::size_t(k)] = m_statistics->GetSortedIndex(k);
            return;
        }
        break;
    case 1:
        for (float v : m_values)
            shown.push_back(v - m_location);
        m_displayedLocation = 0.0f;
        break;
    case 2:
    {
        const float divisor = m_location == 0.0f ? 1.0f : m_location;
        for (float v : m_values)
            shown.push_back(v / divisor);
        reversed = divisor < 0.0f;
        m_displayedLocation = 1.0f;
        break;
    }
    case 3:
    {
        const float divisor = m_dispersion == 0.0f ? 1.0f : m_dispersion;
        for (float v : m_values)
            shown.push_back((v - m_location) / divisor);
        reversed = divisor < 0.0f;
        m_displayedLocation = 0.0f;
        break;
    }
    default:
        // Other types keep the displayed values; the statistics sort them again.
        StoreDisplayed(m_displayed);
        return;
    }
    StoreDisplayedInOrder(std::move(shown), m_order, reversed);
}

float GroupData::GetDisplayedDispersion() const
{
    if (m_valueType == 2 && m_location > 0.0f)
        return m_dispersion / m_location;
    if (m_valueType == 3)
        return 1.0f;
    return m_dispersion;
}

void GroupData::GetRange(float& low, float& high) const
{
    if (m_displayed.empty())
    {
        low = high = 0.0f;
        return;
    }
    const float d = GetDisplayedDispersion();
    const auto [smallest, largest] = std::minmax_element(m_displayed.begin(), m_displayed.end());
    low = std::min(*smallest, m_displayedLocation - d);
    high = std::max(*largest, m_displayedLocation + d);
    if (m_valueType == 0)
    {
        if (low >= 0.0f && high >= 0.0f)
            low = 0.0f;
        else if (low <= 0.0f && high <= 0.0f)
            high = 0.0f;
    }
}

void GroupData::Draw(QDrawContext& context, const BarPlot& plot) const
{
    const int count = GetCount();
    const float base = m_valueType == 0 ? 0.0f : m_displayedLocation;
    for (int n = 0; n < count; ++n)
    {
        const int index = GetSortedIndex(n, plot.sorted);
        const QColor colour = plot.colour ? *plot.colour : GetRankColor(n, count);
        DrawBar(context, plot, plot.offset + n, base, m_displayed[std::size_t(index)], colour);
    }
    const float d = GetDisplayedDispersion();
    DrawValueLine(context, plot, m_displayedLocation - d, plot.lineStart, plot.lineEnd,
                  kDispersionLineColour);
    DrawValueLine(context, plot, m_displayedLocation + d, plot.lineStart, plot.lineEnd,
                  kDispersionLineColour);
    DrawValueLine(context, plot, m_displayedLocation, plot.lineStart, plot.lineEnd,
                  kLocationLineColour);
}

void GroupData::GetLabel(int index, NString& text) const
{
    if (m_owner == nullptr || index < 0 || index >= m_owner->GetGels().GetCount() ||
        index >= int(m_displayed.size()))
        return;
    text.Clear();
    AppendLetter(index, text);
    const NNumberStr value(m_displayed[std::size_t(index)], 6, 3);
    text.Append(NStr("  "), m_owner->GetGels()[index]->GetName(), NStr("  "), value);
}

void GroupData::GetColor(int index, int count, QColor& colour) const
{
    colour = GetRankColor(index, count);
}

float GroupData::GetRelativeDispersion() const
{
    if (m_location == 0.0f)
        return kUndefined;
    const float relative = m_dispersion / m_location;
    return std::isfinite(relative) ? relative : kUndefined;
}

int GroupData::CountPresentValues() const
{
    return int(std::count_if(m_values.begin(), m_values.end(),
                             [](float v) { return std::fabs(v) > 1e-8f; }));
}
