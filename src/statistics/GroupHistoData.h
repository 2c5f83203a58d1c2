#pragma once

#include "base/NString.h"
#include "base/QColor.h"

#include <memory>
#include <vector>

class Statistics;

/// The values of one analysis row as a histogram draws, labels and colours them: one value per
/// MS-Run (GroupData) or per class (ClassData), in a displayed form chosen by a value type.
class GroupHistoData
{
public:
    /// The undefined value of the displayed forms: a quotient by 0.
    static constexpr float kUndefined = 1000000.0f;

    GroupHistoData(int rowMatch, bool ratio);
    virtual ~GroupHistoData();
    GroupHistoData(const GroupHistoData&) = delete;
    GroupHistoData& operator=(const GroupHistoData&) = delete;

    /// Recomputes the displayed values for type; nothing when it is the current one.
    virtual void SetValueType(int type) = 0;
    /// The value range a histogram of the set needs.
    virtual void GetRange(float& low, float& high) const = 0;
    /// The text that describes bar index.
    virtual void GetLabel(int index, NString& text) const = 0;
    /// The colour of bar index among count bars.
    virtual void GetColor(int index, int count, QColor& colour) const = 0;
    /// The number of bars: here the number of displayed values.
    [[nodiscard]] virtual int GetCount() const;
    /// index itself, or with sorted the input index of the index-th smallest displayed value.
    [[nodiscard]] virtual int GetSortedIndex(int index, bool sorted) const;

    [[nodiscard]] int GetRowMatch() const { return m_rowMatch; }
    [[nodiscard]] int GetValueType() const { return m_valueType; }
    [[nodiscard]] const std::vector<float>& GetDisplayedValues() const { return m_displayed; }
    [[nodiscard]] const Statistics& GetStatistics() const { return *m_statistics; }
    [[nodiscard]] Statistics& GetStatistics() { return *m_statistics; }

    /// "a" to "z", then "A" to "Z", again from index 52.
    static void AppendLetter(int index, NString& text);
    /// The colour of bar n of count by rank: red 200, green from 200 down to 100, blue 50.
    [[nodiscard]] static QColor GetRankColor(int n, int count);

protected:
    /// The displayed values go into the statistics, sorted.
    void StoreDisplayed(std::vector<float> values);
    /// The same for values that follow order (input indexes by ascending value; reversed: by
    /// descending value); sorted anew when one was not a number.
    void StoreDisplayedInOrder(std::vector<float> values, const std::vector<int>& order,
                               bool reversed);

    int m_rowMatch;
    int m_valueType = -1;
    std::vector<float> m_displayed;
    std::unique_ptr<Statistics> m_statistics;
};
