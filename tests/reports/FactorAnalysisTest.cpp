#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"

#include "base/NStr.h"
#include "prefs/StatisticSettings.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include "GelWorld.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The factor analysis table against numpy, the projection table's cells and columns, the
// projection of matches over other MS-Runs than the analysed ones, and the projection plot's
// layout on a fixed-size pane.
namespace
{
using Rows = std::vector<std::vector<float>>;

/// Hand-built value sets: rows over as many MS-Runs as the first row has values.
class HandValues
{
public:
    explicit HandValues(const Rows& rows, int runs = -1)
    {
        const int p = runs >= 0 ? runs : (rows.empty() ? 0 : int(rows[0].size()));
        for (int j = 0; j < p; ++j)
        {
            m_runs.push_back(MakeGel("run" + std::to_string(j)));
            (void)m_gels.Add(&*m_runs.back());
        }
        datas.BuildFromValues(m_gels, rows, StatisticSettings(), false);
        for (int i = 0; i < int(rows.size()); ++i)
            (void)all.Add(i);
    }

    GroupDatas datas;
    NDynamicArray<int> all;
    std::vector<Ptr<Gel>> m_runs;
    NDynamicArray<Gel*> m_gels;

private:
    TestCommandHost m_commands;
};

/// n rows of p values from a fixed seed, with a few strong directions so that the axes stand
/// apart.
Rows MakeRows(int n, int p, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    Rows rows(std::size_t(n), std::vector<float>(std::size_t(p), 0.0f));
    for (auto& row : rows)
    {
        const float a = 10.0f * noise(random);
        const float b = 4.0f * noise(random);
        for (int j = 0; j < p; ++j)
            row[std::size_t(j)] = 50.0f + a * float(j + 1) / float(p) +
                                  b * (j % 2 == 0 ? 1.0f : -1.0f) + noise(random) * float(j + 1);
    }
    return rows;
}

/// numpy's answer for the centred rows: per line, 100 x the explained variance ratio of one
/// singular value, then that axis's right singular vector.
std::vector<std::vector<double>> NumpyAxes(const Rows& rows)
{
    TempFolder folder;
    std::string text;
    for (const auto& row : rows)
    {
        for (std::size_t j = 0; j < row.size(); ++j)
        {
            char number[32];
            std::snprintf(number, sizeof number, "%.9g", double(row[j]));
            text += (j > 0 ? " " : "") + std::string(number);
        }
        text += '\n';
    }
    TempFolder::WriteBytes(folder / "rows.txt", text);
    TempFolder::WriteBytes(folder / "svd.py",
                           "import sys, numpy\n"
                           "x = numpy.loadtxt(sys.argv[1], ndmin=2)\n"
                           "x = x - x.mean(axis=0)\n"
                           "u, s, vt = numpy.linalg.svd(x, full_matrices=False)\n"
                           "ratio = s**2 / (s**2).sum()\n"
                           "for k in range(len(s)):\n"
                           "    print(repr(100 * ratio[k]), *[repr(v) for v in vt[k]])\n");
    std::string output;
    const int status =
        RunShell("/usr/bin/python3 " + (folder / "svd.py") + " " + (folder / "rows.txt"), output);
    EXPECT_EQ(status, 0) << output;
    std::vector<std::vector<double>> axes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::vector<double> axis;
        for (double v; fields >> v;)
            axis.push_back(v);
        axes.push_back(axis);
    }
    return axes;
}

double Number(NTable& table, int row, int column)
{
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    return value.GetValue();
}

std::string Caption(const NTable& table, int column)
{
    return table.GetColumns()[std::size_t(column)].caption.GetText();
}

/// One reference, released at the end of a test.
FactorialStatisticals* Analyse(const HandValues& values, int axes = 10)
{
    auto* stats = new FactorialStatisticals();
    stats->Compute(axes, values.datas, values.all);
    return stats;
}
} // namespace

// "%Variance" is numpy's explained variance ratio, the loadings its right singular vectors (up
// to sign); the column sums to 100 only when every significant axis is kept.
TEST(FactorAnalysisTable, VarianceAndLoadingsAgreeWithNumpy)
{
    struct Case
    {
        const char* name;
        int n, p;
        unsigned seed;
        bool allKept;
    };
    const Case cases[] = {
        {"50 matches x 6 MS-Runs", 50, 6, 7, true},
        {"40 matches x 12 MS-Runs: 10 of 12 axes kept", 40, 12, 11, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Rows rows = MakeRows(c.n, c.p, c.seed);
        HandValues values(rows);
        FactorialAnalysisTable table;
        table.SetStatistics(Analyse(values));
        const std::vector<std::vector<double>> numpy = NumpyAxes(rows);
        ASSERT_EQ(int(numpy.size()), c.p);
        ASSERT_EQ(table.GetRowCount(), std::min(c.p, 10));
        ASSERT_EQ(int(table.GetColumns().size()), 2 + c.p);
        EXPECT_EQ(Caption(table, 0), "Axe");
        EXPECT_EQ(Caption(table, 1), "%Variance");
        EXPECT_NE(Caption(table, 2).find("run0"), std::string::npos) << Caption(table, 2);
        double sum = 0.0;
        for (int k = 0; k < table.GetRowCount(); ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_EQ(Number(table, k, 0), k + 1);
            const double variance = Number(table, k, 1);
            EXPECT_NEAR(variance, numpy[std::size_t(k)][0], 1e-7);
            sum += variance;
            // The sign of the component of largest size fixes the sign of the vector.
            int largest = 0;
            for (int j = 1; j < c.p; ++j)
                if (std::fabs(numpy[std::size_t(k)][std::size_t(1 + j)]) >
                    std::fabs(numpy[std::size_t(k)][std::size_t(1 + largest)]))
                    largest = j;
            const double sign =
                Number(table, k, 2 + largest) * numpy[std::size_t(k)][std::size_t(1 + largest)] > 0
                    ? 1.0
                    : -1.0;
            for (int j = 0; j < c.p; ++j)
                EXPECT_NEAR(sign * Number(table, k, 2 + j),
                            numpy[std::size_t(k)][std::size_t(1 + j)], 1e-7)
                    << "MS-Run " << j;
        }
        if (c.allKept)
            EXPECT_NEAR(sum, 100.0, 1e-9);
        else
            EXPECT_LT(sum, 100.0 - 1e-6);
    }
}

// An analysis without a kept axis gives a table without rows, and no row can be projected.
TEST(FactorAnalysisTable, AnalysisWithoutAxesHasNoRows)
{
    HandValues values({{3, 3, 3}, {3, 3, 3}});
    FactorialAnalysisTable table;
    table.SetStatistics(Analyse(values));
    EXPECT_EQ(table.GetRowCount(), 0);
    NTable::ItemValue value;
    table.GetItemValue(0, 1, value);
    EXPECT_TRUE(value.IsUndefined());
    table.SetStatistics(nullptr);
    EXPECT_EQ(table.GetRowCount(), 0);
}

// The projection's columns name the chosen axes; its cells are the analysis's contributions
// and qualities of the matches.
TEST(FactorProjectionTable, ColumnsNameTheAxesAndCellsHoldContributions)
{
    const Rows rows = MakeRows(50, 6, 3);
    HandValues values(rows);
    FactorialStatisticals* stats = Analyse(values);
    struct Case
    {
        int axisX, axisY;
        const char* captionX;
        const char* captionY;
    };
    for (const Case& c : {Case{0, 1, "Contrib. Axe1", "Contrib. Axe2"},
                          Case{2, 0, "Contrib. Axe3", "Contrib. Axe1"},
                          Case{3, 3, "Contrib. Axe4", "Contrib. Axe4"}})
    {
        SCOPED_TRACE(c.captionX);
        FactorialProjectionTable table;
        table.SetAnalysis(*stats, c.axisX, c.axisY);
        ASSERT_EQ(table.GetColumns().size(), 5u);
        EXPECT_EQ(Caption(table, 0), "Match ID");
        EXPECT_EQ(Caption(table, 1), "Max Contrib.");
        EXPECT_EQ(Caption(table, 2), c.captionX);
        EXPECT_EQ(Caption(table, 3), c.captionY);
        EXPECT_EQ(Caption(table, 4), "Quality");
        // The analysed matches until a rebuild brings the sheet's.
        ASSERT_EQ(table.GetRowCount(), 50);
        double sumX = 0.0;
        for (int i = 0; i < 50; ++i)
        {
            const double x = Number(table, i, 2);
            const double y = Number(table, i, 3);
            EXPECT_EQ(Number(table, i, 0), values.datas.GetRow(i).GetRowMatch());
            EXPECT_DOUBLE_EQ(x, stats->GetContribution(i, c.axisX));
            EXPECT_DOUBLE_EQ(Number(table, i, 1), std::max(x, y));
            EXPECT_DOUBLE_EQ(Number(table, i, 4), stats->GetQuality(i, c.axisX, c.axisY));
            EXPECT_LE(Number(table, i, 4), 1.0 + 1e-12);
            sumX += x;
        }
        EXPECT_NEAR(sumX, 1.0, 1e-9);
    }
    stats->Release();
}

// Matches over other MS-Runs than the analysed ones are not projected: the table is empty and
// its analysis says it is stale; the same MS-Runs again bring the rows back.
TEST(FactorProjectionTable, OtherMSRunsGiveAnEmptyStaleProjection)
{
    const Rows rows = MakeRows(50, 6, 5);
    HandValues analysed(rows);
    FactorialStatisticals* stats = Analyse(analysed);
    FactorialProjectionTable table;
    table.SetAnalysis(*stats, 0, 1);
    stats->Release();

    Rows wider = rows;
    for (auto& row : wider)
        row.push_back(1.0f);
    Rows narrower = rows;
    for (auto& row : narrower)
        row.pop_back();
    // The analysed MS-Runs with one more, and without the last.
    HandValues added(wider);
    for (int j = 0; j < 6; ++j)
        added.m_gels[j] = analysed.m_gels[j];
    added.datas.BuildFromValues(added.m_gels, wider, StatisticSettings(), false);
    HandValues removed(narrower);
    for (int j = 0; j < 5; ++j)
        removed.m_gels[j] = analysed.m_gels[j];
    removed.datas.BuildFromValues(removed.m_gels, narrower, StatisticSettings(), false);

    struct Step
    {
        const char* name;
        const GroupDatas* source;
        int rows;
        bool stale;
    };
    const Step steps[] = {
        {"an MS-Run added", &added.datas, 0, true},
        {"the analysed MS-Runs", &analysed.datas, 50, false},
        {"an MS-Run removed", &removed.datas, 0, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        table.SetItems(step.source);
        EXPECT_EQ(table.GetRowCount(), step.rows);
        EXPECT_EQ(table.GetStatistics()->IsStale(), step.stale);
        for (int column = 0; column < 5; ++column)
        {
            NTable::ItemValue value;
            table.GetItemValue(0, column, value);
            EXPECT_EQ(value.IsUndefined(), step.rows == 0);
        }
    }
}

namespace
{
/// A 300 x 200 pane with margins 20 and 15.
FactorProjectionLayout Pane(bool matches, bool runs)
{
    FactorProjectionLayout layout;
    layout.width = 300;
    layout.height = 200;
    layout.marginX = 20;
    layout.marginY = 15;
    layout.showMatches = matches;
    layout.showRuns = runs;
    return layout;
}

bool Inside(const FactorProjectionLayout& l, int x, int y)
{
    return x >= l.marginX && x <= l.width - l.marginX && y >= l.marginY &&
           y <= l.height - l.marginY;
}
} // namespace

// The layout of points, vectors, origin and ellipse on a fixed pane.
TEST(FactorProjectionLayout, PointsVectorsAndEllipseFitThePane)
{
    struct Case
    {
        const char* name;
        bool matches, runs;
        std::vector<double> px, py, lx, ly;
    };
    const Case cases[] = {
        {"matches on one side of both axes",
         true,
         true,
         {2, 5, 9},
         {1, 4, 3},
         {0.6, 0.8},
         {0.8, -0.6}},
        {"matches on both sides",
         true,
         true,
         {-40, 10, 25},
         {-3, 7, -1},
         {1.0, 0.0, -0.5},
         {0.0, 1.0, 0.5}},
        {"MS-Runs only",
         false,
         true,
         {-40, 10, 25},
         {-3, 7, -1},
         {1.0, 0.0, -0.5},
         {0.0, 1.0, 0.5}},
        {"every loading 0", true, true, {-4, 1, 3}, {2, -2, 0}, {0, 0, 0}, {0, 0, 0}},
        {"every loading 0 without matches", false, true, {}, {}, {0, 0}, {0, 0}},
        {"no match", true, true, {}, {}, {0.6, -0.8}, {0.8, 0.6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FactorProjectionLayout l = Pane(c.matches, c.runs);
        l.pointX = c.px;
        l.pointY = c.py;
        l.loadingX = c.lx;
        l.loadingY = c.ly;
        l.Compute();
        // The origin lies inside the drawing even when every match is on one side.
        EXPECT_TRUE(Inside(l, l.originX, l.originY)) << l.originX << "," << l.originY;
        ASSERT_EQ(l.points.size(), c.matches ? c.px.size() : 0u);
        for (const QPoint& point : l.points)
            EXPECT_TRUE(Inside(l, point.x, point.y)) << point.x << "," << point.y;
        ASSERT_EQ(l.vectorX.size(), c.lx.size());
        for (std::size_t j = 0; j < l.vectorX.size(); ++j)
            EXPECT_TRUE(Inside(l, l.originX + l.vectorX[j], l.originY + l.vectorY[j]))
                << "vector " << j;
        // Finite: no division by a zero loading or extent.
        EXPECT_GE(l.radiusX, 0);
        EXPECT_GE(l.radiusY, 0);
        EXPECT_LT(l.radiusX, 10 * l.width);
        EXPECT_LT(l.radiusY, 10 * l.height);
        if (c.matches && !c.px.empty() &&
            std::all_of(c.lx.begin(), c.lx.end(), [](double v) { return v == 0.0; }))
        {
            // Unscaled loadings: the ellipse of loading 1 has the points' own scale.
            EXPECT_NEAR(l.radiusX, (l.originX - l.points[0].x) / 4.0, 1.0);
            EXPECT_NEAR(l.radiusY, (l.originY - l.points[0].y) / 2.0, 1.0);
        }
        if (!c.matches)
        {
            // The largest ellipse that fits, loadings unscaled in [-1, 1].
            EXPECT_EQ(l.radiusX, (300 - 40) / 2);
            EXPECT_EQ(l.radiusY, (200 - 30) / 2);
            for (std::size_t j = 0; j < c.lx.size(); ++j)
            {
                EXPECT_EQ(l.vectorX[j], std::lround(c.lx[j] * 130));
                EXPECT_EQ(l.vectorY[j], -std::lround(c.ly[j] * 85));
            }
        }
        // The ellipse passes through the end of a loading of 1.
        for (std::size_t j = 0; j < c.lx.size(); ++j)
        {
            if (c.lx[j] == 1.0)
            {
                EXPECT_NEAR(l.vectorX[j], l.radiusX, 1);
            }
            if (c.ly[j] == 1.0)
            {
                EXPECT_NEAR(-l.vectorY[j], l.radiusY, 1);
            }
        }
    }
}

// "Matches Displayed" keeps the matches of largest contribution visible.
TEST(FactorProjectionPlot, VisibleCountKeepsTheTopContributors)
{
    const Rows rows = MakeRows(20, 4, 9);
    HandValues values(rows);
    FactorialStatisticals* stats = Analyse(values);
    NDynamicArray<int> order;
    stats->GetItemsByContribution(0, 1, order);
    ASSERT_EQ(order.GetCount(), 20);
    FactorialProjectionCellPane pane(nullptr, *stats, order, 0, 1);
    const auto visible = [&pane]
    {
        std::vector<int> shown;
        for (int i = 0; i < pane.GetPoints().GetCount(); ++i)
            if (pane.GetPoints().GetObject(i)->IsVisible())
                shown.push_back(i);
        return shown;
    };
    EXPECT_EQ(visible().size(), 20u);
    struct Case
    {
        int n;
        std::size_t shown;
    };
    for (const Case& c : {Case{0, 0}, Case{5, 5}, Case{20, 20}, Case{25, 20}, Case{-3, 0}})
    {
        SCOPED_TRACE(c.n);
        pane.SetVisibleCount(c.n);
        EXPECT_EQ(pane.GetVisibleCount(), c.n);
        std::vector<int> shown = visible();
        ASSERT_EQ(shown.size(), c.shown);
        std::vector<int> expected(order.begin(), order.begin() + std::ptrdiff_t(c.shown));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
    stats->Release();
}
