#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "statistics/RatioStatistics.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

class QDrawContext;
class QPoint;

/// Read access to the values of one row, which may lie in its set's flat arrays; converts to
/// a vector.
class ValueRow : public std::span<const float>
{
public:
    using const_iterator = iterator;
    using std::span<const float>::span;
    ValueRow(std::span<const float> values) : std::span<const float>(values) {}

    operator std::vector<float>() const { return {begin(), end()}; }
    friend bool operator==(const ValueRow& a, const ValueRow& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const ValueRow& a, const std::vector<float>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
};

/// Where bars go: the plot maps (bar number, value) to a pixel and tells how to draw.
struct BarPlot
{
    std::function<QPoint(double bar, double value)> toPoint;
    bool sorted = false;          // the plot's sort option
    int offset = 0;               // number of the first bar
    std::optional<QColor> colour; // one colour for every bar, else colours by rank
    int lineStart = 0;            // pixels spanned by the location lines
    int lineEnd = 0;
    int top = 0; // pixels spanned by the class separators
    int bottom = 0;
};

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
    /// Draws the set as bars of 7 pixels with its location lines.
    virtual void Draw(QDrawContext& context, const BarPlot& plot) const = 0;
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
    [[nodiscard]] ValueRow GetDisplayedValues() const { return m_displayed; }
    [[nodiscard]] const Statistics& GetStatistics() const { return *m_statistics; }
    [[nodiscard]] Statistics& GetStatistics() { return *m_statistics; }

    /// Colour-table entries of the drawing.
    static constexpr int kDispersionLineColour = 7;
    static constexpr int kLocationLineColour = 9;
    static constexpr int kSeparatorColour = 16;
    static constexpr int kZeroLineColour = 1;

    /// "a" to "z", then "A" to "Z", again from index 52.
    static void AppendLetter(int index, NString& text);
    /// The colour of bar n of count by rank: red 200, green from 200 down to 100, blue 50.
    [[nodiscard]] static QColor GetRankColor(int n, int count);

protected:
    /// A bar 7 pixels wide centred on bar from base to value.
    static void DrawBar(QDrawContext& context, const BarPlot& plot, int bar, float base,
                        float value, const QColor& colour);
    /// A horizontal line at value from 3 pixels left of start to 4 right of end.
    static void DrawValueLine(QDrawContext& context, const BarPlot& plot, float value, int start,
                              int end, int colour);

    /// The displayed values become values, kept in the row's own array, and go into the
    /// statistics, sorted.
    void StoreDisplayed(std::vector<float> values);
    /// The displayed values, written in place, go into the statistics, sorted.
    void SortDisplayed();
    /// The same for displayed values that follow order (input indexes by ascending value;
    /// reversed: by descending value); sorted anew when one was not a number or order does not
    /// fit.
    void SortDisplayedInOrder(std::span<const int> order, bool reversed);

    int m_rowMatch;
    int m_valueType = -1;
    /// The row's own array or a slice of its set's flat arrays.
    std::span<float> m_displayed;
    std::vector<float> m_ownDisplayed;
    std::variant<Statistics, RatioStatistics> m_measures;
    Statistics* m_statistics; // the kind in m_measures
};
