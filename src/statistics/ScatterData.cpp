/*
 * Keeps the points of one scatter plot in two forms, the values that are fitted and the
 * coordinates that are plotted, and leads chosen points back to their peaks. Point index, plotted
 * coordinates and row list must share one order.
 */
#include "statistics/ScatterData.h"

#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/GelObjects.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

void ScatterData::GetPoint(int index, float& x, float& y) const
{
    x = m_plotX[index];
    y = m_plotY[index];
}

void ScatterData::Set(Gel* xRun, Gel* yRun, const std::vector<int>& rows, std::span<const float> x,
                      std::span<const float> y, const NBaseString& xTitle,
                      const NBaseString& yTitle)
{
    Fit(x, y);
    m_xRun = xRun;
    m_yRun = yRun;
    m_rows = rows;
    SetTitles(xTitle, yTitle);
}

void ScatterData::SetPlotValues(std::span<const float> x, std::span<const float> y)
{
    // GetPoint reads both arrays with one index, so x and y need the same length.
    m_plotX.CopyFrom(x.data(), int(x.size()));
    m_plotY.CopyFrom(y.data(), int(y.size()));
}

void ScatterData::SelectObjects(const std::vector<int>& points, GelObjects& selection) const
{
    selection.RemoveAll();
    Sheet* sheet = GetCurrentSheet();
    MatchSetTables* tables = sheet != nullptr ? MatchSetTables::Of(sheet->GetMatchSet()) : nullptr;
    if (tables == nullptr)
        return;
    std::vector<BaseSpot*> peaks;
    for (int point : points)
    {
        if (point < 0 || point >= int(m_rows.size()))
            continue;
        for (Gel* gel : {m_xRun, m_yRun})
        {
            if (gel == nullptr)
                continue;
            // The point is a position in m_rows, and the row stored there is the match to look up.
            // If m_rows[3] is 17, point 3 finds the peaks of match 17 but tags them with 3.
            tables->GetTable().GetMatchesInGel(m_rows[std::size_t(point)], gel, peaks);
            if (peaks.empty())
                continue;
            GelObjects::GelObject& entry = selection.FindOrAddGel(*gel, -1);
            for (BaseSpot* peak : peaks)
                (void)entry.AddObject(*peak, point);
        }
    }
}
