#pragma once

#include "statistics/GroupHistoData.h"

#include <span>
#include <vector>

class GroupDatas;
struct StatisticSettings;

/// One analysis row over a list of MS-Runs: a value per MS-Run, their location, dispersion and
/// ratio, and the displayed form of the values: 0 "Value", 1 "Relative", 2 "Ratio",
/// 3 "Normalized".
class GroupData : public GroupHistoData
{
public:
    /// The row's arrays, slices of its set's flat arrays of the same length; values is filled.
    struct Slices
    {
        std::span<float> values;
        std::span<float> displayed;
        std::span<int> order;
        std::span<OutlierManager::Entry> entries;
    };

    /// values holds one value per MS-Run; referencePosition is the place of the reference
    /// MS-Run among them (-1 when absent).
    GroupData(GroupDatas* owner, int rowMatch, bool ratio, std::vector<float> values,
              const StatisticSettings& settings, int referencePosition);
    /// The same over values already in slices, which must outlive the row.
    GroupData(GroupDatas* owner, int rowMatch, bool ratio, const Slices& slices,
              const StatisticSettings& settings, int referencePosition);
    /// A copy of source's values and measures for owner, shown as source shows them.
    GroupData(GroupDatas* owner, const GroupData& source);
    /// The same in slices whose values hold a copy of source's.
    GroupData(GroupDatas* owner, const GroupData& source, const Slices& slices);

    void SetValueType(int type) override;
    void GetRange(float& low, float& high) const override;
    /// Bars from 0 ("Value") or the displayed location, then the location and dispersion
    /// lines over the plot's line span.
    void Draw(QDrawContext& context, const BarPlot& plot) const override;
    /// Letter, MS-Run name and displayed value; nothing without an owner or out of range.
    void GetLabel(int index, NString& text) const override;
    void GetColor(int index, int count, QColor& colour) const override;

    /// Location and dispersion of the raw values; with a position, the reference value is the
    /// value there (else the statistics keep theirs).
    virtual void ComputeStatistics(const StatisticSettings& settings, int referencePosition);

    [[nodiscard]] float GetLocation() const { return m_location; }
    [[nodiscard]] float GetDisplayedLocation() const { return m_displayedLocation; }
    [[nodiscard]] float GetDispersion() const { return m_dispersion; }
    /// The dispersion as the displayed form shows it.
    [[nodiscard]] float GetDisplayedDispersion() const;
    [[nodiscard]] float GetRatio() const { return m_ratio; }
    [[nodiscard]] ValueRow GetValues() const { return m_values; }
    /// dispersion / location; kUndefined when the location is 0.
    [[nodiscard]] float GetRelativeDispersion() const;
    /// The number of values whose magnitude is above 1e-8.
    [[nodiscard]] int CountPresentValues() const;

private:
    void ApplyType(int type);
    /// Arrays of the row's own for the values in m_ownValues.
    void OwnArrays();
    void UseSlices(const Slices& slices);

    GroupDatas* m_owner; // not owned; null inside a ClassData
    float m_location = 0.0f;
    float m_displayedLocation = 0.0f;
    float m_dispersion = 0.0f;
    /// The row's own array or a slice of its set's flat arrays, as the order.
    std::span<float> m_values;
    float m_ratio = 0.0f;
    /// Input indexes of the values by ascending value once m_ordered: the displayed forms keep
    /// or reverse it.
    std::span<int> m_order;
    bool m_ordered = false;
    std::vector<float> m_ownValues;
    std::vector<int> m_ownOrder;
};
