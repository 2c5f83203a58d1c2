/*
 * Shows classes of values as bars: one bar per class, or one per run when the owner is in
 * all-values mode. The constructor fixes an order of the classes by location, and the gap and
 * ratio passes walk along it. SetValueType computes the displayed values that the
 * one-bar-per-class drawing and labels read. In all-values mode, runs are numbered through the
 * classes one after another, and counting, labels, colours and sorting have to agree on that
 * numbering. The sorted run positions sit in a single cache shared by the instances.
 */
#include "statistics/ClassData.h"

#include "base/NNumberStr.h"
#include "base/QPoint.h"
#include "msrun/Gel.h"
#include "statistics/ClassDatas.h"
#include "statistics/GroupData.h"
#include "statistics/Statistics.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Numbers start at 1, so a 0 in the cache means that its positions belong to no instance.
std::uint64_t s_nextGeneration = 1;

/// The sorted positions of the all-values mode, for the ClassData last asked.
struct SortedPositions
{
    std::uint64_t generation = 0;
    std::vector<int> positions;
};
SortedPositions s_sorted;

// Stretches a range on one side of zero to reach it: 3..8 becomes 0..8 and -5..-2 becomes -5..0. A
// range that straddles zero stays as it is.
void IncludeZero(float& low, float& high)
{
    if (low >= 0.0f && high >= 0.0f)
        low = 0.0f;
    else if (low <= 0.0f && high <= 0.0f)
        high = 0.0f;
}
} // namespace

ClassData::ClassData(ClassDatas* owner, int rowMatch, bool ratio,
                     std::vector<std::unique_ptr<GroupData>> classes)
    : GroupHistoData(rowMatch, ratio), m_owner(owner), m_classes(std::move(classes)),
      m_generation(s_nextGeneration++)
{
    // The locations have to be stored before m_order is read from the statistics, so that it ranks
    // the classes by location. Later value types reuse this order.
    SetValueType(0);
    for (int k = 0; k < m_statistics->GetCount(); ++k)
        m_order.push_back(m_statistics->GetSortedIndex(k));
}

ClassData::~ClassData()
{
    if (s_sorted.generation == m_generation)
        s_sorted.generation = 0;
}

// Finds how far each class's band, location plus or minus dispersion, stands clear of another one.
// This pass compares its lower edge with the lowest upper edge before it in the order. Bands 10±1,
// 20±2 and 40±3 give the second class 18 - 11 = 7 and the third 37 - 11 = 26.
void ClassData::ComputeGaps(std::vector<float>& gaps) const
{
    const std::size_t n = m_order.size();
    gaps.assign(m_classes.size(), -FLT_MAX);
    float q = FLT_MAX;
    for (std::size_t k = 0; k < n; ++k)
    {
        const GroupData& c = *m_classes[std::size_t(m_order[k])];
        if (k > 0)
            gaps[std::size_t(m_order[k])] = (c.GetLocation() - c.GetDispersion()) - q;
        q = std::min(q, c.GetLocation() + c.GetDispersion());
    }
    // The way back compares the upper edge with the highest lower edge after it, and the larger
    // gap stays. In the same example the second class rises to 37 - 22 = 15 and the first gets 37
    // - 11 = 26. Overlapping bands give negative gaps; a lone class keeps -FLT_MAX.
    q = -FLT_MAX;
    for (std::size_t k = n; k-- > 0;)
    {
        const GroupData& c = *m_classes[std::size_t(m_order[k])];
        float& gap = gaps[std::size_t(m_order[k])];
        if (k + 1 < n)
            gap = std::max(gap, q - (c.GetLocation() + c.GetDispersion()));
        q = std::max(q, c.GetLocation() - c.GetDispersion());
    }
}

// Works like ComputeGaps but divides the band edges instead of subtracting them. A result from the
// way back is stored negated, so the sign tells which side won.
void ClassData::ComputeRatios(std::vector<float>& ratios) const
{
    const std::size_t n = m_order.size();
    ratios.assign(m_classes.size(), -FLT_MAX);
    float q = FLT_MAX;
    for (std::size_t k = 0; k < n; ++k)
    {
        const GroupData& c = *m_classes[std::size_t(m_order[k])];
        if (k > 0)
        {
            const float o = c.GetLocation() - c.GetDispersion();
            float& value = ratios[std::size_t(m_order[k])];
            // A quotient needs a positive divisor; otherwise a lower edge below 1e-6 counts as 0
            // and a higher one as undefined.
            if (q > 0.0f)
                value = std::max(o / q, 0.0f);
            else
                value = o < 1e-6f ? 0.0f : kUndefined;
        }
        q = std::min(q, c.GetLocation() + c.GetDispersion());
    }
    q = -FLT_MAX;
    for (std::size_t k = n; k-- > 0;)
    {
        const GroupData& c = *m_classes[std::size_t(m_order[k])];
        float& value = ratios[std::size_t(m_order[k])];
        const float w = c.GetLocation() + c.GetDispersion();
        const float lower = c.GetLocation() - c.GetDispersion();
        if (k + 1 < n)
        {
            float d = 0.0f;
            bool compare = true;
            if (w > 0.0f)
                d = std::max(q / w, 0.0f);
            else if (q >= 1e-6f)
            {
                // The first class has no value from the forward pass to fall back on; the others
                // keep theirs.
                if (k == 0)
                    value = kUndefined;
                compare = false;
            }
            // With bands 10±1, 20±2 and 40±3 the second class holds 18 / 11 = 1.64 and now meets
            // 37 / 22 = 1.68, so it ends as -1.68.
            if (compare && d > value)
                value = -d;
        }
        q = std::max(q, lower);
    }
}

void ClassData::SetValueType(int type)
{
    if (type == m_valueType)
        return;
    m_valueType = type;
    std::vector<float> values(m_classes.size(), 0.0f);
    switch (type)
    {
    case 0:
    case 1:
        for (std::size_t c = 0; c < m_classes.size(); ++c)
            values[c] = type == 0 ? m_classes[c]->GetLocation() : m_classes[c]->GetDispersion();
        break;
    case 2:
        ComputeGaps(values);
        break;
    case 3:
        ComputeRatios(values);
        break;
    case 4:
        ComputeGaps(values);
        for (std::size_t c = 0; c < m_classes.size(); ++c)
        {
            // Relates the gap to the full width of the band: 20±2 with a gap of 15 gives (4 + 15)
            // / 4 = 4.75. An overlap as wide as the band or wider gives 0, and a band without
            // width has no such value.
            const float b = 2.0f * m_classes[c]->GetDispersion();
            values[c] = b > 0.0f ? std::max(b + values[c], 0.0f) / b : kUndefined;
        }
        break;
    default:
        // An unknown type keeps the values shown so far; they are copied because the store below
        // takes over the vector.
        values.assign(m_displayed.begin(), m_displayed.end());
        break;
    }
    StoreDisplayed(std::move(values));
}

void ClassData::GetRange(float& low, float& high) const
{
    low = high = 0.0f;
    if (m_valueType == 0)
    {
        // For locations the range spans the values inside the classes, not just the displayed
        // locations. Empty classes are skipped, so they cannot pull in a bound of their own; if
        // all are empty, the range stays 0..0.
        bool first = true;
        for (const auto& c : m_classes)
        {
            if (c->GetValues().empty())
                continue;
            float l;
            float h;
            c->GetRange(l, h);
            low = first ? l : std::min(low, l);
            high = first ? h : std::max(high, h);
            first = false;
        }
        return;
    }
    if (m_displayed.empty())
        return;
    const auto [smallest, largest] = std::minmax_element(m_displayed.begin(), m_displayed.end());
    low = *smallest;
    high = *largest;
    // Ratios keep their own extent, while dispersions and both kinds of gap are widened to reach
    // zero.
    if (m_valueType != 3)
        IncludeZero(low, high);
}

void ClassData::Draw(QDrawContext& context, const BarPlot& plot) const
{
    if (m_owner != nullptr && m_owner->IsAllValuesMode())
    {
        // Each class draws its own runs, starting where the one before it ended. Empty classes
        // take no position, and the sorted order follows m_order just as GetSortedIndex does.
        int next = plot.offset;
        int previousEnd = 0;
        for (std::size_t k = 0; k < m_classes.size(); ++k)
        {
            const int c = plot.sorted ? m_order[k] : int(k);
            const GroupData& group = *m_classes[std::size_t(c)];
            const int count = int(group.GetValues().size());
            if (count == 0)
                continue;
            BarPlot classPlot = plot;
            classPlot.offset = next;
            if (GetClassCount() > 1)
                classPlot.colour = m_owner->GetClassColor(c);
            classPlot.lineStart = plot.toPoint(next, 0).x;
            classPlot.lineEnd = plot.toPoint(next + count - 1, 0).x;
            if (next > plot.offset)
            {
                // The separator stands midway between the last run of the previous class and the
                // first of this one: ends at 40 and 50 put it at 45.
                const int x = (previousEnd + classPlot.lineStart) / 2;
                context.SetPenRGB(GlobalColorTable::Get(kSeparatorColour), 1);
                context.DrawLine(QPoint(x, plot.top), QPoint(x, plot.bottom));
            }
            group.Draw(context, classPlot);
            previousEnd = classPlot.lineEnd;
            next += count;
        }
        return;
    }
    const int count = GetClassCount();
    for (int n = 0; n < count; ++n)
    {
        const int c = GetSortedIndex(n, plot.sorted);
        const QColor colour = m_owner != nullptr ? m_owner->GetClassColor(c) : QColor();
        DrawBar(context, plot, plot.offset + n, 0.0f, m_displayed[std::size_t(c)], colour);
    }
    // Gaps and ratios can be negative, so a line marks the zero from which the bars start.
    if ((m_valueType == 2 || m_valueType == 3) && count > 0)
        DrawValueLine(context, plot, 0.0f, plot.toPoint(plot.offset, 0).x,
                      plot.toPoint(plot.offset + count - 1, 0).x, kZeroLineColour);
}

bool ClassData::FindRun(int index, int& cls, int& within) const
{
    // Takes off the runs of each class until the rest falls inside one. With classes of 3, 0 and 4
    // runs, index 5 becomes 2 and lands in the third class at position 2. A negative index stops
    // at the first class and is refused.
    for (int c = 0; c < GetClassCount(); ++c)
    {
        const int count = int(m_classes[std::size_t(c)]->GetValues().size());
        if (index < count)
        {
            cls = c;
            within = index;
            return index >= 0;
        }
        index -= count;
    }
    return false;
}

void ClassData::GetLabel(int index, NString& text) const
{
    if (m_owner == nullptr)
        return;
    if (m_owner->IsAllValuesMode())
    {
        int cls;
        int within;
        // The run index also picks the gel, so the owner's gels must follow the order of the
        // classes. An index out of range leaves the text as it was.
        if (!FindRun(index, cls, within) || index >= m_owner->GetGels().GetCount())
            return;
        text.Clear();
        AppendLetter(index, text);
        text.Append(NStr("  "), m_owner->GetGels()[index]->GetName());
        if (GetClassCount() > 1)
            text.Append(NStr("  "), m_owner->GetClassName(cls));
        const NNumberStr value(
            m_classes[std::size_t(cls)]->GetDisplayedValues()[std::size_t(within)], 6, 3);
        text.Append(NStr("  "), value);
        return;
    }
    if (index < 0 || index >= GetClassCount())
        return;
    text.Clear();
    AppendLetter(index, text);
    const NNumberStr value(m_displayed[std::size_t(index)], 6, 3);
    text.Append(NStr("  "), m_owner->GetClassName(index), NStr("  "), value);
}

void ClassData::GetColor(int index, int, QColor& colour) const
{
    if (m_owner == nullptr)
        return;
    // With one bar per class the index is the class itself; in all-values mode FindRun replaces
    // it. The colour stays unchanged when no class fits.
    int cls = index;
    int within;
    if (m_owner->IsAllValuesMode() && !FindRun(index, cls, within))
        return;
    if (cls >= 0 && cls < m_owner->GetClassCount())
        colour = m_owner->GetClassColor(cls);
}

int ClassData::GetCount() const
{
    if (m_owner != nullptr && m_owner->IsAllValuesMode())
    {
        int count = 0;
        for (const auto& c : m_classes)
            count += int(c->GetValues().size());
        return count;
    }
    return GetClassCount();
}

int ClassData::GetSortedIndex(int index, bool sorted) const
{
    if (m_owner == nullptr || !m_owner->IsAllValuesMode())
        return GroupHistoData::GetSortedIndex(index, sorted);
    if (!sorted)
        return index;
    // The cache serves one instance at a time and is rebuilt when another one asks.
    if (s_sorted.generation != m_generation)
    {
        s_sorted.generation = m_generation;
        s_sorted.positions.clear();
        for (int c : m_order)
        {
            // Positions are sorted within each class, not across classes. With classes of 2 and 3
            // runs and m_order 1, 0, the second class starts at 2; its inner order 2, 0, 1 gives
            // 4, 2, 3, and the first class then adds its positions 0 and 1.
            int start = 0;
            for (int before = 0; before < c; ++before)
                start += int(m_classes[std::size_t(before)]->GetValues().size());
            const Statistics& statistics = m_classes[std::size_t(c)]->GetStatistics();
            for (int i = 0; i < statistics.GetCount(); ++i)
                s_sorted.positions.push_back(start + statistics.GetSortedIndex(i));
        }
    }
    if (index < 0 || index >= int(s_sorted.positions.size()))
        return index;
    return s_sorted.positions[std::size_t(index)];
}
