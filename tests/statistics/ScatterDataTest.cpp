/*
 * Tests the straight-line fit of FittingData and the cells that ScatterDatas builds from an
 * analysis. The fit is held against hand-worked lines, against rescaled copies of the same points,
 * and against GSL, where PrincipalSlope reaches the slope by a separate route. The ScatterDatas
 * tests pass small tables, one column per MS-Run, through GroupDatas, then read back each cell's
 * points, titles, ranges and runs. BuildFromAnalysis takes over the analysis it is given, so every
 * case builds a new one.
 */
#include "statistics/ScatterData.h"

#include "GelWorld.h"
#include "ReferenceScript.h"
#include "prefs/StatisticSettings.h"
#include "project/Dige.h"
#include "project/NPopulationLeaf.h"
#include "statistics/GroupDatas.h"
#include "statistics/ScatterDatas.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_statistics_double.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Values = std::vector<float>;

// Points to fit and the line expected from them; count is the number of points used, 0 when there
// are none.
struct FitCase
{
    const char* name;
    Values x;
    Values y;
    float slope;
    float intercept;
    float correlation;
    int count;
};

/// The slope of the principal axis of the centred points, by GSL's symmetric eigen solver.
double PrincipalSlope(const Values& x, const Values& y)
{
    const std::vector<double> dx(x.begin(), x.end());
    const std::vector<double> dy(y.begin(), y.end());
    const double mx = gsl_stats_mean(dx.data(), 1, dx.size());
    const double my = gsl_stats_mean(dy.data(), 1, dy.size());
    // Zeroed on allocation, because the loop adds to the elements in place.
    gsl_matrix* scatter = gsl_matrix_calloc(2, 2);
    for (std::size_t i = 0; i < dx.size(); ++i)
    {
        const double a = dx[i] - mx;
        const double b = dy[i] - my;
        gsl_matrix_set(scatter, 0, 0, gsl_matrix_get(scatter, 0, 0) + a * a);
        gsl_matrix_set(scatter, 1, 1, gsl_matrix_get(scatter, 1, 1) + b * b);
        gsl_matrix_set(scatter, 0, 1, gsl_matrix_get(scatter, 0, 1) + a * b);
    }
    // The loop summed only the upper off-diagonal element; the solver needs the full symmetric
    // matrix.
    gsl_matrix_set(scatter, 1, 0, gsl_matrix_get(scatter, 0, 1));
    gsl_vector* values = gsl_vector_alloc(2);
    gsl_matrix* vectors = gsl_matrix_alloc(2, 2);
    gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(2);
    gsl_eigen_symmv(scatter, values, vectors, work);
    // Descending order puts the axis of largest spread in column 0. Without the sort, column 0
    // could be the perpendicular axis.
    gsl_eigen_symmv_sort(values, vectors, GSL_EIGEN_SORT_VAL_DESC);
    // Each eigenvector is a column, x in row 0 and y in row 1. Its sign is arbitrary but cancels
    // in the quotient. For x 1, 2, 3 and y 1, 3, 2 the matrix is {2, 1; 1, 2}, the first axis is
    // along (1, 1) and the slope is 1. A vertical axis would divide by zero.
    const double slope = gsl_matrix_get(vectors, 1, 0) / gsl_matrix_get(vectors, 0, 0);
    gsl_eigen_symmv_free(work);
    gsl_matrix_free(vectors);
    gsl_vector_free(values);
    gsl_matrix_free(scatter);
    return slope;
}
} // namespace

TEST(FittingData, GivenFits)
{
    // The degenerate rows fix conventions: one point is joined to the origin (5 / 4 = 1.25), no
    // point gives the diagonal, and a constant y counts as correlation 1 although the usual
    // formula would be 0 / 0.
    const FitCase cases[] = {
        {"Proportional", {1, 2, 3}, {2, 4, 6}, 2, 0, 1, 3},
        {"Horizontal", {1, 2, 3}, {1, 1, 1}, 0, 1, 1, 3},
        {"OnePointWithTheOrigin", {4}, {5}, 1.25f, 0, 1, 1},
        {"NoPoint", {}, {}, 1, 0, 1, 0},
        {"Diagonal", {-3, 0.5f, 7, 9}, {-3, 0.5f, 7, 9}, 1, 0, 1, 4},
        // Least squares would give slope 0.5: the orthogonal line is the diagonal.
        {"OrthogonalNotLeastSquares", {1, 2, 3}, {1, 3, 2}, 1, 0, 0.5f, 3},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FittingData fit;
        fit.Fit(c.x, c.y);
        EXPECT_NEAR(fit.GetSlope(), c.slope, 1e-6);
        EXPECT_NEAR(fit.GetIntercept(), c.intercept, 1e-6);
        EXPECT_NEAR(fit.GetCorrelation(), c.correlation, 1e-6);
        EXPECT_EQ(fit.GetCount(), c.count);
    }
    // Inputs of different lengths are not fitted: the new object keeps slope 1 and count 0.
    FittingData unchanged;
    unchanged.Fit(Values{1, 2}, Values{1});
    EXPECT_EQ(unchanged.GetSlope(), 1.0f);
    EXPECT_EQ(unchanged.GetCount(), 0);
}

// The fit does not depend on the unit of the values.
TEST(FittingData, ScalingThePointsKeepsTheSlope)
{
    const Values x{1, 2, 3, 4};
    const Values y{2.1f, 3.9f, 6.2f, 7.8f};
    FittingData plain;
    plain.Fit(x, y);
    // At 1e-6 the squared deviations sum to about 5e-12, so a fixed threshold for "no spread"
    // inside the fit would show up here.
    for (float scale : {1e-6f, 1e-3f, 1e3f, 1e6f})
    {
        SCOPED_TRACE(scale);
        Values sx;
        Values sy;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            sx.push_back(x[i] * scale);
            sy.push_back(y[i] * scale);
        }
        FittingData fit;
        fit.Fit(sx, sy);
        EXPECT_NEAR(fit.GetSlope(), plain.GetSlope(), 1e-5);
        EXPECT_NEAR(fit.GetCorrelation(), plain.GetCorrelation(), 1e-5);
        // Slope and correlation have no unit, but the intercept grows with the scale and is
        // divided back before comparing.
        EXPECT_NEAR(fit.GetIntercept() / scale, plain.GetIntercept(), 1e-4);
    }
}

TEST(FittingData, AgreesWithGslOnRandomPoints)
{
    SampleMaker maker(2024);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    int compared = 0;
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE(i);
        const Values x = maker.Make(i % 2 == 0);
        Values y;
        // Two rounds in four follow a line of slope 1.5 with noise; the other two are noise alone,
        // so weak correlations are covered too.
        for (float v : x)
            y.push_back(i % 4 < 2 ? 1.5f * v + noise(maker.Engine()) : noise(maker.Engine()));
        FittingData fit;
        fit.Fit(x, y);
        const std::vector<double> dx(x.begin(), x.end());
        const std::vector<double> dy(y.begin(), y.end());
        const double sx = gsl_stats_sd(dx.data(), 1, dx.size());
        const double sy = gsl_stats_sd(dy.data(), 1, dy.size());
        // Skips samples without a definite axis or correlation. A single point has a NaN
        // deviation, which the negated comparisons also catch.
        if (x.size() < 2 || !(sx > 1e-3) || !(sy > 1e-3))
            continue;
        const double slope = PrincipalSlope(x, y);
        // The tolerance is absolute up to a slope of 1 and relative above it, since steep lines
        // magnify rounding.
        EXPECT_NEAR(fit.GetSlope(), slope, 1e-4 * std::max(1.0, std::fabs(slope)));
        EXPECT_NEAR(fit.GetCorrelation(),
                    gsl_stats_correlation(dx.data(), 1, dy.data(), 1, dx.size()), 1e-5);
        // The orthogonal line passes through the point of means, which gives the intercept.
        const double intercept = gsl_stats_mean(dy.data(), 1, dy.size()) -
                                 slope * gsl_stats_mean(dx.data(), 1, dx.size());
        EXPECT_NEAR(fit.GetIntercept(), intercept, 1e-3 * std::max(1.0, std::fabs(intercept)));
        ++compared;
    }
    // Keeps the skip above from quietly emptying the test: more than 150 of the 200 rounds must be
    // compared.
    EXPECT_GT(compared, 150);
}

TEST(FittingData, FormulaTexts)
{
    FittingData fit;
    // The slope is 3 / 2 = 1.5 and the intercept -3.14159, printed as a subtraction with two
    // decimals.
    fit.Fit(Values{0, 2}, Values{-3.14159f, -0.14159f});
    NString text;
    fit.AppendFormula(true, true, false, text);
    EXPECT_STREQ(text.GetText(), "1.5 *X - 3.14, Corr: 1, Count: 2");
    // The text already present must survive, as the formula is appended.
    NString lines("Fit: ");
    fit.AppendFormula(false, true, true, lines);
    EXPECT_STREQ(lines.GetText(), "Fit: 1.5 *X - 3.14\nCount: 2");
}

TEST(ScatterDatas, CellsTitlesAndRangesOfTheModes)
{
    TestCommandHost commands;
    Ptr<Gel> run = MakeGel("E");
    Ptr<Gel> reference = MakeGel("R");
    NDynamicArray<Gel*> gels;
    gels.Add(&*run);
    gels.Add(&*reference);
    // Rows: a point, a missing peak in E (left out), a negative value (no logarithm).
    const std::vector<std::vector<float>> rows{{2, 8}, {0, 5}, {-2, 4}, {4, 4}};
    struct Case
    {
        int mode;
        int points;
        Values plotX;
        Values plotY;
        std::string xTitle;
    };
    const std::string e = run->GetName().GetText();
    const std::string r = reference->GetName().GetText();
    // Logarithms are to base 2. Row {2, 8} gives log ratio point (1, log2(8 / 2)) = (1, 2) and MA
    // point (0.5 * log2(16), 2) = (2, 2); row {4, 4} gives (2, 0) in both modes.
    const Case cases[] = {
        {ScatterDatas::kValues, 3, {2, -2, 4}, {8, 4, 4}, e},
        {ScatterDatas::kLogRatios, 2, {1, 2}, {2, 0}, "Log( '" + e + "' )"},
        {ScatterDatas::kMA, 2, {2, 2}, {2, 0}, "0.5*Log( '" + r + "' * '" + e + "' )"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        auto analysis = std::make_unique<GroupDatas>();
        analysis->BuildFromValues(gels, rows, StatisticSettings(), false);
        ScatterDatas datas;
        datas.SetDisplayMode(c.mode);
        datas.SetValueSource(1);
        datas.BuildFromAnalysis(std::move(analysis), &*reference);
        // Two runs, one of them the reference, leave one cell.
        ASSERT_EQ(datas.GetCellCount(), 1);
        const ScatterData& cell = datas.GetCell(0);
        ASSERT_EQ(cell.GetCount(), c.points);
        ASSERT_EQ(cell.GetPlotX().GetCount(), c.points);
        for (int i = 0; i < c.points; ++i)
        {
            float x;
            float y;
            cell.GetPoint(i, x, y);
            EXPECT_NEAR(x, c.plotX[std::size_t(i)], 1e-6);
            EXPECT_NEAR(y, c.plotY[std::size_t(i)], 1e-6);
        }
        EXPECT_EQ(std::string(cell.GetXTitle().GetText()), c.xTitle);
        // x spans -2 to 4 and y 4 to 8, so the shared range is -2 to 8. The other modes keep a
        // range per axis.
        if (c.mode == ScatterDatas::kValues)
        {
            // One square range over both axes.
            EXPECT_EQ(cell.GetXMin(), -2.0f);
            EXPECT_EQ(cell.GetYMin(), -2.0f);
            EXPECT_EQ(cell.GetXMax(), 8.0f);
            EXPECT_EQ(cell.GetYMax(), 8.0f);
        }
        else
        {
            EXPECT_EQ(cell.GetXMin(), c.plotX[0] < c.plotX[1] ? c.plotX[0] : c.plotX[1]);
            EXPECT_EQ(cell.GetYMax(), 2.0f);
        }
    }
    auto analysis = std::make_unique<GroupDatas>();
    analysis->BuildFromValues(gels, rows, StatisticSettings(), false);
    // With no reference there is nothing to plot against, so no cell is made.
    ScatterDatas without;
    without.BuildFromAnalysis(std::move(analysis), nullptr);
    EXPECT_EQ(without.GetCellCount(), 0);
}

// Ratio values leave out the internal standard of every DIGE group; a standard reference gives
// way to the next MS-Run kept, or to the previous one at the end of the list.
TEST(ScatterDatas, RatioValuesLeaveOutTheStandardsOfTheDigeGroups)
{
    TestCommandHost commands;
    // The list s a b u t: group D of s (its standard, the first child) and a; b in a plain sub
    // match set; group E of u and t, t chosen as its standard.
    auto* root = new NPopulation(nullptr);
    root->CreateRootData();
    auto group = [root](const char* name, std::uint32_t kind)
    {
        NPopulation* node = NPopulation::NewNode(nullptr, NStr(name), kind, NStr(""), false);
        (void)root->AddChild(node, Tree<NPopulation>::kLast);
        return node;
    };
    NPopulation* d = group("D", NPopulation::kDige);
    NPopulation* plain = group("P", NPopulation::kNode);
    NPopulation* e = group("E", NPopulation::kDige);
    std::map<std::string, Ptr<Gel>> runs;
    std::map<std::string, NPopulationLeaf*> leaves;
    NDynamicArray<Gel*> gels;
    // This order is the column order of the rows below and decides which run is next or previous;
    // the map itself sorts by name.
    for (const auto& [name, parent] : std::vector<std::pair<std::string, NPopulation*>>{
             {"s", d}, {"a", d}, {"b", plain}, {"u", e}, {"t", e}})
    {
        Ptr<Gel>& gel = runs[name];
        gel = MakeGel(name);
        auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
        leaf->SetName(NStr(name.c_str()));
        gel->SetLeaf(leaf);
        (void)parent->AddChild(leaf, Tree<NPopulation>::kLast);
        leaves[name] = leaf;
        gels.Add(&*gel);
    }
    // Overrides the first-child rule, under which u would be the standard of E.
    e->SetReference(leaves["t"]);
    for (const char* name : {"s", "t"})
        EXPECT_TRUE(Dige::IsReferenceMSRun(&*runs[name])) << name;
    for (const char* name : {"a", "b", "u"})
        EXPECT_FALSE(Dige::IsReferenceMSRun(&*runs[name])) << name;
    EXPECT_FALSE(Dige::IsReferenceMSRun(nullptr));

    const std::vector<std::vector<float>> rows{{1, 2, 3, 4, 5}, {2, 3, 4, 5, 6}};
    // With ratios s and t drop out, leaving a, b, u. Reference s moves on to a; t has no run after
    // it and falls back to u. Plain values keep all five runs and the chosen reference.
    const struct
    {
        bool ratio;
        const char* reference;
        const char* used;
        std::vector<std::string> compared;
    } cases[] = {
        {false, "a", "a", {"s", "b", "u", "t"}},
        {true, "a", "a", {"b", "u"}},
        {true, "s", "a", {"b", "u"}},
        {true, "t", "u", {"a", "b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.ratio ? "ratio " : "values ") + c.reference);
        auto analysis = std::make_unique<GroupDatas>();
        analysis->BuildFromValues(gels, rows, StatisticSettings(), c.ratio);
        ScatterDatas datas;
        datas.SetValueSource(1);
        datas.BuildFromAnalysis(std::move(analysis), &*runs[c.reference]);
        EXPECT_EQ(datas.GetReference(), &*runs[c.used]);
        std::vector<Gel*> expected;
        for (const std::string& name : c.compared)
            expected.push_back(&*runs[name]);
        std::vector<Gel*> compared;
        for (int i = 0; i < datas.GetCellCount(); ++i)
        {
            compared.push_back(datas.GetCell(i).GetXRun());
            EXPECT_EQ(datas.GetCell(i).GetYRun(), &*runs[c.used]);
            EXPECT_EQ(datas.GetCell(i).GetCount(), 2);
        }
        EXPECT_EQ(compared, expected);
    }
    // The gels in runs outlive the tree, so their leaf pointers are cleared before the root is
    // deleted.
    for (auto& [name, gel] : runs)
        gel->SetLeaf(nullptr);
    delete root;
}
