/*
 * Builds one scatter plot for each run compared with a reference run, and gives the plots common
 * axis ranges. The Build functions feed into one another, from sheet to groups manager to
 * analysis, and end in BuildFromAnalysis, which makes the cells and then the ranges. Each cell
 * gets the values for its fit and, separately, the coordinates for the display mode. Display mode
 * and value source are read while the cells are built, so they must be set before that.
 */
#include "statistics/ScatterDatas.h"

#include "base/QBusyState.h"
#include "display/GelPane.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "project/Dige.h"
#include "sheets/Sheet.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/ScatterData.h"

#include <algorithm>
#include <cmath>

namespace
{
/// log2 as log10 of the value rounded to float over log10 2 held as a float.
float Log2(float value)
{
    // A value of 0 gives minus infinity and a negative one NaN; BuildCells relies on this to drop
    // such rows by its finite test.
    static const float kLog10Of2 = float(std::log10(2.0));
    return float(std::log10(value)) / kLog10Of2;
}

int FindGel(const NDynamicArray<Gel*>& gels, const Gel* gel)
{
    for (int i = 0; i < gels.GetCount(); ++i)
        if (gels[i] == gel)
            return i;
    return -1;
}

NString Quoted(const NBaseString& name)
{
    NString text;
    text.AssignConcat(NStr("'"), name, NStr("'"));
    return text;
}
} // namespace

ScatterDatas::ScatterDatas() = default;

ScatterDatas::~ScatterDatas() = default;

void ScatterDatas::Build(Sheet* sheet)
{
    NDynamicArray<Gel*> gels;
    Gel* reference = nullptr;
    if (sheet != nullptr)
    {
        sheet->GetAllGels(gels);
        if (sheet->GetReference() != nullptr)
            reference = &sheet->GetReference()->GetGel();
    }
    GroupsManager manager;
    manager.Init(sheet);
    BuildFromManager(manager, gels, reference);
}

void ScatterDatas::BuildFromManager(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                                    Gel* reference)
{
    auto analysis = std::make_unique<GroupDatas>();
    analysis->BuildFromManager(manager, gels, StatisticSettings());
    BuildFromAnalysis(std::move(analysis), reference);
}

void ScatterDatas::BuildFromAnalysis(std::unique_ptr<GroupDatas> analysis, Gel* reference)
{
    // BuildCells reads the analysis and the reference, so both are stored first. ComputeRanges
    // comes last because it needs the plotted values of all cells.
    m_cells.clear();
    m_analysis = std::move(analysis);
    m_reference = reference;
    BuildCells();
    ComputeRanges();
}

float ScatterDatas::ReadPeakValue(int match, Gel* gel) const
{
    MatchSetTables* tables = MatchSetTables::Of(m_analysis->GetManager().GetMatchSet());
    if (tables == nullptr)
        return 0.0f;
    std::vector<BaseSpot*> peaks;
    tables->GetTable().GetMatchesInGel(match, gel, peaks);
    if (peaks.empty())
        return 0.0f;
    // Only the first peak of the match counts. The 0 returned above for a missing peak has no
    // logarithm, so the log modes drop the row, whereas the plain value mode keeps it as a
    // coordinate of 0.
    return peaks.front()->GetNormalizedValue(m_analysis->GetManager().GetValueKind().kind);
}

void ScatterDatas::BuildCells()
{
    QBusyState busy;
    const NDynamicArray<Gel*>& gels = m_analysis->GetGels();
    // Ratio values leave out the internal standard of every DIGE group.
    std::vector<bool> excluded(std::size_t(gels.GetCount()), false);
    if (m_analysis->IsRatio())
        for (int e = 0; e < gels.GetCount(); ++e)
            excluded[std::size_t(e)] = Dige::IsReferenceMSRun(gels[e]);
    int referenceIndex = FindGel(gels, m_reference);
    if (referenceIndex >= 0 && excluded[std::size_t(referenceIndex)])
    {
        // The next MS-Run that is kept, or the previous one from the end of the list.
        const int standard = referenceIndex;
        referenceIndex = -1;
        // The test for a negative index ends the search at the first hit and skips the second loop
        // once the first has found one. With four runs and runs 1 and 2 excluded, a reference of 1
        // moves on to 3; if run 3 is the excluded reference, the search goes back to 2.
        for (int e = standard + 1; e < gels.GetCount() && referenceIndex < 0; ++e)
            if (!excluded[std::size_t(e)])
                referenceIndex = e;
        for (int e = standard - 1; e >= 0 && referenceIndex < 0; --e)
            if (!excluded[std::size_t(e)])
                referenceIndex = e;
        // The member itself is replaced, so the values, the titles and the cells all refer to the
        // run that was really used. It becomes null when every run is excluded.
        m_reference = referenceIndex >= 0 ? gels[referenceIndex] : nullptr;
    }
    // Reached with a negative index when the reference is not in the list or no run is kept; there
    // are then no cells.
    if (referenceIndex < 0)
        return;
    const NString& referenceName = m_reference->GetName();
    for (int e = 0; e < gels.GetCount(); ++e)
    {
        if (e == referenceIndex || excluded[std::size_t(e)])
            continue;
        Gel* gel = gels[e];
        std::vector<int> rows;
        std::vector<float> xs;
        std::vector<float> ys;
        std::vector<float> plotX;
        std::vector<float> plotY;
        for (int r = 0; r < m_analysis->GetRowCount(); ++r)
        {
            const GroupData& row = m_analysis->GetRow(r);
            float i = row.GetValues()[std::size_t(e)];
            float k = row.GetValues()[std::size_t(referenceIndex)];
            // The test applies to the analysis values, even if peak values replace them below. It
            // also keeps near-zero divisors out of k / i when they are not replaced.
            if (std::fabs(i) <= 1e-8f || std::fabs(k) <= 1e-8f)
                continue;
            if (m_valueSource == 0)
            {
                i = ReadPeakValue(row.GetRowMatch(), gel);
                k = ReadPeakValue(row.GetRowMatch(), m_reference);
            }
            float px = i;
            float py = k;
            if (m_displayMode == kLogRatios)
            {
                // With i = 4 and k = 16 this plots x = 2 and y = 2, while the next mode plots x =
                // 3, the mean of 2 and 4, and the same y.
                px = Log2(i);
                py = Log2(k / i);
            }
            else if (m_displayMode == kMA)
            {
                // The sum of the logarithms: the product of two large values would overflow.
                static const float kLog10Of2 = float(std::log10(2.0));
                px = (float(std::log10(i)) + float(std::log10(k))) / kLog10Of2 / 2.0f;
                py = Log2(k / i);
            }
            // A peak value of 0 (or below) has no logarithm: the row is left out.
            if (!std::isfinite(px) || !std::isfinite(py))
                continue;
            // The five lists grow together, and only after the last test, so a position means the
            // same point in each. The stored match is what SelectObjects later looks up.
            rows.push_back(row.GetRowMatch());
            xs.push_back(i);
            ys.push_back(k);
            plotX.push_back(px);
            plotY.push_back(py);
        }
        const NString& name = gel->GetName();
        NString xTitle;
        NString yTitle;
        switch (m_displayMode)
        {
        case kLogRatios:
            xTitle.AssignConcat(NStr("Log( "), Quoted(name), NStr(" )"));
            yTitle.AssignConcat(NStr("Log( "), Quoted(referenceName), NStr(" / "), Quoted(name),
                                NStr(" )"));
            break;
        case kMA:
            // Half the logarithm of the product equals the mean of the two logarithms computed
            // above.
            xTitle.AssignConcat(NStr("0.5*Log( "), Quoted(referenceName), NStr(" * "), Quoted(name),
                                NStr(" )"));
            yTitle.AssignConcat(NStr("Log( "), Quoted(referenceName), NStr(" / "), Quoted(name),
                                NStr(" )"));
            break;
        default:
            xTitle = name;
            yTitle = referenceName;
            break;
        }
        auto cell = std::make_unique<ScatterData>();
        // The fit gets the values before any logarithm, in every display mode; only SetPlotValues
        // receives the transformed ones. A run without usable rows still gets its cell, with no
        // points.
        cell->Set(gel, m_reference, rows, xs, ys, xTitle, yTitle);
        cell->SetPlotValues(plotX, plotY);
        m_cells.push_back(std::move(cell));
    }
}

void ScatterDatas::ComputeRanges()
{
    float xMin = 1e9f;
    float xMax = -1e9f;
    float yMin = 1e9f;
    float yMax = -1e9f;
    for (const auto& cell : m_cells)
    {
        const NDynamicArray<float>& px = cell->GetPlotX();
        const NDynamicArray<float>& py = cell->GetPlotY();
        if (px.GetCount() == 0)
        {
            // An empty cell has no smallest or largest element to read, so it counts as a single
            // point at 0. If the other cells span 2 to 5, the common range becomes 0 to 5.
            xMin = std::min(xMin, 0.0f);
            xMax = std::max(xMax, 0.0f);
            yMin = std::min(yMin, 0.0f);
            yMax = std::max(yMax, 0.0f);
            continue;
        }
        xMin = std::min(xMin, *std::min_element(px.begin(), px.end()));
        xMax = std::max(xMax, *std::max_element(px.begin(), px.end()));
        yMin = std::min(yMin, *std::min_element(py.begin(), py.end()));
        yMax = std::max(yMax, *std::max_element(py.begin(), py.end()));
    }
    if (m_displayMode == kValues)
    {
        // Plain values share one scale on both axes: x from 1 to 50 and y from 3 to 80 both become
        // 1 to 80. The log modes keep separate ranges because their axes show different
        // quantities.
        xMin = yMin = std::min(xMin, yMin);
        xMax = yMax = std::max(xMax, yMax);
    }
    for (const auto& cell : m_cells)
    {
        // This needs a second pass, since the common limits are known only after the last cell has
        // been looked at.
        cell->SetRange(xMin, xMax, true);
        cell->SetRange(yMin, yMax, false);
    }
}
