/*
 * Keeps a row's displayed values ranked in its statistics and gives derived rows the helpers that
 * place and colour bars. A derived row fills the displayed span, then calls a store or sort
 * method, which replaces non-finite values before the statistics read them. Sorted lookups rely on
 * that call.
 */
#include "statistics/GroupHistoData.h"

#include "base/QPoint.h"
#include "base/QRect.h"
#include "statistics/RatioStatistics.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>

GroupHistoData::GroupHistoData(int rowMatch, bool ratio) : m_rowMatch(rowMatch)
{
    // m_statistics points into m_measures, so the variant must keep the alternative chosen here
    // for the object's whole life.
    if (ratio)
        m_statistics = &m_measures.emplace<RatioStatistics>();
    else
        m_statistics = &std::get<Statistics>(m_measures);
}

GroupHistoData::~GroupHistoData() = default;

int GroupHistoData::GetCount() const
{
    return int(m_displayed.size());
}

int GroupHistoData::GetSortedIndex(int index, bool sorted) const
{
    if (!sorted || index < 0 || index >= m_statistics->GetCount())
        return index;
    return m_statistics->GetSortedIndex(index);
}

void GroupHistoData::StoreDisplayed(std::vector<float> values)
{
    // The move comes first, as the span has to view the buffer the vector holds afterwards.
    m_ownDisplayed = std::move(values);
    m_displayed = m_ownDisplayed;
    SortDisplayed();
}

void GroupHistoData::SortDisplayed()
{
    for (float& v : m_displayed)
        if (!std::isfinite(v))
            v = kUndefined;
    m_statistics->SetValues(m_displayed);
}

void GroupHistoData::SortDisplayedInOrder(std::span<const int> order, bool reversed)
{
    bool replaced = false;
    for (float& v : m_displayed)
        if (!std::isfinite(v))
        {
            v = kUndefined;
            replaced = true;
        }
    // A replaced value no longer ranks where order puts it, so the given order serves only
    // untouched values.
    if (replaced || order.size() != m_displayed.size())
        m_statistics->SetValues(m_displayed);
    else
        m_statistics->SetValuesInOrder(m_displayed, order, reversed);
}

void GroupHistoData::AppendLetter(int index, NString& text)
{
    // Adding 52 brings negative indexes into range: -1 gives 51, which is 'Z'.
    const int n = ((index % 52) + 52) % 52;
    const char letter[2] = {char(n < 26 ? 'a' + n : 'A' + n - 26), 0};
    text.Append(NStr(letter));
}

QColor GroupHistoData::GetRankColor(int n, int count)
{
    // Bar 2 of 5 gets 2 * 100 / 4 + 100 = 150; a single bar gets 100.
    const int green = (count - 1 - n) * 100 / std::max(count - 1, 1) + 100;
    return QColor(200, std::uint8_t(std::clamp(green, 0, 255)), 50);
}

void GroupHistoData::DrawBar(QDrawContext& context, const BarPlot& plot, int bar, float base,
                             float value, const QColor& colour)
{
    const QPoint from = plot.toPoint(bar, base);
    const QPoint to = plot.toPoint(bar, value);
    context.FillRectRGB(
        QRect(from.x - 3, std::min(from.y, to.y), from.x + 3, std::max(from.y, to.y)), colour);
}

void GroupHistoData::DrawValueLine(QDrawContext& context, const BarPlot& plot, float value,
                                   int start, int end, int colour)
{
    const int y = plot.toPoint(0, value).y;
    context.SetPenRGB(GlobalColorTable::Get(colour), 1);
    context.DrawLine(QPoint(start - 3, y), QPoint(end + 4, y));
}
