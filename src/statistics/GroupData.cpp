/*
 * Holds one analysis row: raw values per MS-Run, the measures computed from them, and a displayed
 * form that can be switched without touching the raw values. The constructors first point the
 * spans at storage, either the row's own vectors or slices of its set, and then compute the
 * measures or take them over from another row. ApplyType rewrites the displayed values from the
 * raw ones and keeps them sorted. Range, drawing and labels read only that displayed form.
 */
#include "statistics/GroupData.h"

#include "base/NNumberStr.h"
#include "base/QPoint.h"
#include "msrun/Gel.h"
#include "prefs/StatisticSettings.h"
#include "statistics/GroupDatas.h"
#include "statistics/Statistics.h"

#include <algorithm>
#include <cmath>

// The values must be in m_ownValues before OwnArrays runs, because the spans are set on that
// vector and the statistics then read through them.
GroupData::GroupData(GroupDatas* owner, int rowMatch, bool ratio, std::vector<float> values,
                     const StatisticSettings& settings, int referencePosition)
    : GroupHistoData(rowMatch, ratio), m_owner(owner), m_ownValues(std::move(values))
{
    OwnArrays();
    ComputeStatistics(settings, referencePosition);
}

GroupData::GroupData(GroupDatas* owner, int rowMatch, bool ratio, const Slices& slices,
                     const StatisticSettings& settings, int referencePosition)
    : GroupHistoData(rowMatch, ratio), m_owner(owner)
{
    UseSlices(slices);
    ComputeStatistics(settings, referencePosition);
}

// The measures are taken over, not computed again, so no settings are needed. The ascending order
// is not taken over: m_ordered stays false until type 0 is applied to the copy.
GroupData::GroupData(GroupDatas* owner, const GroupData& source)
    : GroupHistoData(source.GetRowMatch(), source.GetStatistics().IsRatio()), m_owner(owner),
      m_location(source.m_location), m_displayedLocation(source.m_location),
      m_dispersion(source.m_dispersion), m_ratio(source.m_ratio),
      m_ownValues(source.m_values.begin(), source.m_values.end())
{
    OwnArrays();
    SetValueType(source.GetValueType());
}

GroupData::GroupData(GroupDatas* owner, const GroupData& source, const Slices& slices)
    : GroupHistoData(source.GetRowMatch(), source.GetStatistics().IsRatio()), m_owner(owner),
      m_location(source.m_location), m_displayedLocation(source.m_location),
      m_dispersion(source.m_dispersion), m_ratio(source.m_ratio)
{
    UseSlices(slices);
    SetValueType(source.GetValueType());
}

// The spans point into these vectors, so resizing one later would leave its span dangling.
void GroupData::OwnArrays()
{
    const std::size_t n = m_ownValues.size();
    m_values = m_ownValues;
    m_ownDisplayed.resize(n);
    m_displayed = m_ownDisplayed;
    m_ownOrder.resize(n);
    m_order = m_ownOrder;
}

// The statistics get their entry storage here too, so this must run before anything is sorted or
// computed.
void GroupData::UseSlices(const Slices& slices)
{
    m_values = slices.values;
    m_displayed = slices.displayed;
    m_order = slices.order;
    m_statistics->UseStorage(slices.entries);
}

void GroupData::ComputeStatistics(const StatisticSettings& settings, int referencePosition)
{
    // The raw values are put in the displayed array and sorted before the measures are computed,
    // whatever form was shown before.
    ApplyType(0);
    if (referencePosition >= 0 && referencePosition < int(m_values.size()))
        m_statistics->SetReferenceValue(m_values[std::size_t(referencePosition)]);
    m_statistics->Compute(settings, m_location, m_dispersion);
    m_ratio = m_statistics->GetRatio(settings);
    // ApplyType(0) ran while m_location still had its earlier value, so the displayed location has
    // to be set again.
    m_displayedLocation = m_location;
}

void GroupData::SetValueType(int type)
{
    if (type != m_valueType)
        ApplyType(type);
}

// With values 2, 4, 6, location 4 and dispersion 2, type 1 shows -2, 0, 2, type 2 shows 0.5, 1,
// 1.5 and type 3 shows -1, 0, 1.
void GroupData::ApplyType(int type)
{
    m_valueType = type;
    const std::size_t n = m_values.size();
    float* shown = m_displayed.data();
    // Every form is a monotonic map of the values: the order of the values serves them all.
    bool reversed = false;
    switch (type)
    {
    case 0:
        std::copy(m_values.begin(), m_values.end(), shown);
        m_displayedLocation = m_location;
        // The first pass over the raw values does a full sort and records its order. Later changes
        // of type reuse that order instead of sorting again.
        if (!m_ordered)
        {
            SortDisplayed();
            for (int k = 0; k < m_statistics->GetCount(); ++k)
                m_order[std::size_t(k)] = m_statistics->GetSortedIndex(k);
            m_ordered = true;
            return;
        }
        break;
    case 1:
        for (std::size_t i = 0; i < n; ++i)
            shown[i] = m_values[i] - m_location;
        m_displayedLocation = 0.0f;
        break;
    case 2:
    {
        // A location of 0 would divide by zero, so the values are then shown unchanged. A negative
        // one turns the order round: 2 and 4 over -2 become -1 and -2, hence reversed.
        const float divisor = m_location == 0.0f ? 1.0f : m_location;
        for (std::size_t i = 0; i < n; ++i)
            shown[i] = m_values[i] / divisor;
        reversed = divisor < 0.0f;
        m_displayedLocation = 1.0f;
        break;
    }
    case 3:
    {
        const float divisor = m_dispersion == 0.0f ? 1.0f : m_dispersion;
        for (std::size_t i = 0; i < n; ++i)
            shown[i] = (m_values[i] - m_location) / divisor;
        reversed = divisor < 0.0f;
        m_displayedLocation = 0.0f;
        break;
    }
    default:
        // Other types keep the displayed values; the statistics sort them again.
        SortDisplayed();
        return;
    }
    // A row whose order has not been recorded yet, such as a fresh copy shown in type 1 to 3,
    // passes an empty order.
    SortDisplayedInOrder(m_ordered ? std::span<const int>(m_order) : std::span<const int>(),
                         reversed);
}

float GroupData::GetDisplayedDispersion() const
{
    // Scaled like the values themselves: location 4 and dispersion 2 give 0.5 around a displayed
    // location of 1.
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
    // The range covers the dispersion lines as well as the bars, so a row of equal values still
    // gets some height when its dispersion is above 0.
    low = std::min(*smallest, m_displayedLocation - d);
    high = std::max(*largest, m_displayedLocation + d);
    // Raw bars start at 0, so the range is stretched to include it: 2 to 6 becomes 0 to 6, and -6
    // to -2 becomes -6 to 0.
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
        // n is the place along the plot and index the value drawn there. Without a fixed colour
        // the bar is coloured by its place, not by its MS-Run.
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
    // On a bad index the caller's text is left as it was, not cleared. The index is an input
    // position, which pairs the value with the MS-Run at the same place in the owner's list.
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
    // A location close to 0 can overflow the quotient, which then also counts as undefined. The
    // sign follows the location.
    const float relative = m_dispersion / m_location;
    return std::isfinite(relative) ? relative : kUndefined;
}

// Counts raw values, so the result does not depend on the displayed form. A NaN fails the
// comparison and is not counted.
int GroupData::CountPresentValues() const
{
    return int(std::count_if(m_values.begin(), m_values.end(),
                             [](float v) { return std::fabs(v) > 1e-8f; }));
}
