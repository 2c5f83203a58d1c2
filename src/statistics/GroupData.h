#pragma once

#include "statistics/GroupHistoData.h"

#include <vector>

class GroupDatas;
struct StatisticSettings;

/// One analysis row over a list of MS-Runs: a value per MS-Run, their location, dispersion and
/// ratio, and the displayed form of the values: 0 "Value", 1 "Relative", 2 "Ratio",
/// 3 "Normalized".
class GroupData : public GroupHistoData
{
public:
    /// values holds one value per MS-Run; referencePosition is the place of the reference
    /// MS-Run among them (-1 when absent).
    GroupData(GroupDatas* owner, int rowMatch, bool ratio, std::vector<float> values,
              const StatisticSettings& settings, int referencePosition);
    /// A copy of source's values and measures for owner, shown as source shows them.
    GroupData(GroupDatas* owner, const GroupData& source);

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
    [[nodiscard]] const std::vector<float>& GetValues() const { return m_values; }
    /// dispersion / location; kUndefined when the location is 0.
    [[nodiscard]] float GetRelativeDispersion() const;
    /// The number of values whose magnitude is above 1e-8.
    [[nodiscard]] int CountPresentValues() const;

private:
    void ApplyType(int type);

    GroupDatas* m_owner; // not owned; null inside a ClassData
    float m_location = 0.0f;
    float m_displayedLocation = 0.0f;
    float m_dispersion = 0.0f;
    std::vector<float> m_values;
    float m_ratio = 0.0f;
    /// Input indexes of the values by ascending value: the displayed forms keep or reverse it.
    std::vector<int> m_order;
};
