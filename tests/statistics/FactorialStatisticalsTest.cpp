/*
 * Checks the factorial analysis, which centres the values per MS-Run, takes the eigenvectors of
 * their cross products as axes and projects the items on them. One case is worked by hand, one
 * sits at the smallest eigenvalue kept, and 200 random ones are compared with GSL's eigen solver.
 * The last test puts other items on axes already computed, which works as long as the MS-Runs are
 * the same and in the same order. Eigenvectors are defined up to sign, so the comparisons settle
 * the sign first or use absolute values.
 */
#include "statistics/FactorialStatisticals.h"

#include "GelWorld.h"
#include "ReferenceScript.h"
#include "prefs/StatisticSettings.h"
#include "statistics/GroupData.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Rows = std::vector<std::vector<float>>;

/// An analysis of rows over as many MS-Runs as the first row has values.
class Analysis
{
public:
    explicit Analysis(const Rows& rows, int runs = -1)
    {
        // An explicit run count is needed when there are no rows or when their length should not
        // decide; -1 means to take it from the first row.
        const int p = runs >= 0 ? runs : (rows.empty() ? 0 : int(rows[0].size()));
        for (int j = 0; j < p; ++j)
        {
            m_runs.push_back(MakeGel("run" + std::to_string(j)));
            m_gels.Add(&*m_runs.back());
        }
        datas.BuildFromValues(m_gels, rows, StatisticSettings(), false);
        // Selects all rows for the analysis, as Compute takes the indices of the items to use.
        for (int i = 0; i < int(rows.size()); ++i)
            all.Add(i);
    }

    GroupDatas datas;
    NDynamicArray<int> all;

private:
    TestCommandHost m_commands;
    std::vector<Ptr<Gel>> m_runs;
    NDynamicArray<Gel*> m_gels;
};

/// Releases the analysis at the end of a test.
struct Held
{
    // Starts with the reference that new gives and hands it back through Release, also when an
    // ASSERT leaves the test early.
    Held() : f(new FactorialStatisticals()) {}
    ~Held() { f->Release(); }
    FactorialStatisticals* operator->() const { return f; }
    FactorialStatisticals* f;
};
} // namespace

TEST(FactorialStatisticals, HandWorkedDiagonal)
{
    // The means are (2, 2), so the centred items are (-1, -1), (0, 0) and (1, 1). All four cross
    // products are 2, a matrix with eigenvalues 4 and 0. The axis is (1, 1) / sqrt(2), the outer
    // items score -sqrt(2) and sqrt(2), and each contributes 2 / 4 = 0.5.
    Analysis analysis({{1, 1}, {2, 2}, {3, 3}});
    Held f;
    f->Compute(10, analysis.datas, analysis.all);
    ASSERT_EQ(f->GetSignificantAxisCount(), 1);
    ASSERT_EQ(f->GetAxisCount(), 1);
    EXPECT_NEAR(f->GetEigenvalue(0), 4.0, 1e-12);
    EXPECT_NEAR(f->GetEigenvalue(1), 0.0, 1e-12);
    EXPECT_NEAR(f->GetTotalInertia(), 4.0, 1e-12);
    // Flips the results to the axis whose first component is positive, since the solver may return
    // either direction.
    const double sign = f->GetEigenvector(0, 0) > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(sign * f->GetEigenvector(0, 0), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(sign * f->GetEigenvector(1, 0), std::sqrt(0.5), 1e-12);
    const double scores[] = {-std::sqrt(2.0), 0.0, std::sqrt(2.0)};
    const double contributions[] = {0.5, 0.0, 0.5};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(sign * f->GetProjection(i, 0), scores[i], 1e-12);
        EXPECT_NEAR(f->GetContribution(i, 0), contributions[i], 1e-12);
    }
    // The scores are symmetric about 0, so minimum and maximum need no sign.
    EXPECT_NEAR(f->GetProjectionMin(0), -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(f->GetProjectionMax(0), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(f->GetQuality(0, 0, 0), 1.0, 1e-12);
    // This item has distance 0 to the centroid, and its quality is set to 0 instead of dividing 0
    // by 0.
    EXPECT_EQ(f->GetQuality(1, 0, 0), 0.0); // at the centroid
}

// The smallest eigenvalue kept is 1e-8: just above it an axis remains, just below none. (Float
// values cannot make a cross product of exactly 1e-8.)
TEST(FactorialStatisticals, SmallestEigenvalueIsKept)
{
    for (double factor : {1.001, 0.999})
    {
        SCOPED_TRACE(factor);
        // a and -a in the first MS-Run: the cross product is 2 a^2.
        const float a = float(std::sqrt(factor * 1e-8 / 2.0));
        Analysis analysis({{a, 0}, {-a, 0}});
        Held f;
        f->Compute(10, analysis.datas, analysis.all);
        // Computed from the rounded float a rather than from factor, because rounding shifts the
        // product by more than the tolerance of 1e-20.
        const double expected = 2.0 * double(a) * double(a);
        // The eigenvalue can be read even when it is too small to be kept as an axis; the total
        // inertia below counts the kept ones, so it drops to 0.
        EXPECT_NEAR(f->GetEigenvalue(0), expected, 1e-20);
        EXPECT_EQ(f->GetSignificantAxisCount(), factor > 1.0 ? 1 : 0);
        EXPECT_EQ(f->GetAxisCount(), factor > 1.0 ? 1 : 0);
        EXPECT_NEAR(f->GetTotalInertia(), factor > 1.0 ? expected : 0.0, 1e-20);
    }
}

TEST(FactorialStatisticals, KeptAxesAtMostTheRequestedCount)
{
    // A fixed seed gives the same rows on each run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-10, 10);
    Rows rows(30, std::vector<float>(14));
    for (auto& row : rows)
        for (float& v : row)
            v = value(random);
    Analysis analysis(rows);
    Held f;
    f->Compute(10, analysis.datas, analysis.all);
    // 30 random items over 14 MS-Runs fill all 14 directions, but only the 10 requested axes are
    // kept.
    EXPECT_EQ(f->GetSignificantAxisCount(), 14);
    EXPECT_EQ(f->GetAxisCount(), 10);
    // A second Compute on the same object replaces the first. Asking for 20 gives 14, as there are
    // no more axes to keep.
    f->Compute(20, analysis.datas, analysis.all);
    EXPECT_EQ(f->GetAxisCount(), 14);
    // Quality against the distance to the centroid: all axes of one item add up to 1.
    double quality = 0.0;
    // The sum reaches 1 because all 14 axes are kept now; with the 10 of the first call a part
    // would be left over.
    for (int k = 0; k < 14; ++k)
        quality += f->GetQuality(3, k, k);
    EXPECT_NEAR(quality, 1.0, 1e-9);
    NDynamicArray<int> order;
    // Items are ordered by the larger of their contributions to axes 0 and 1, from high to low.
    f->GetItemsByContribution(0, 1, order);
    ASSERT_EQ(order.GetCount(), 30);
    for (int i = 1; i < 30; ++i)
        EXPECT_GE(
            std::max(f->GetContribution(order[i - 1], 0), f->GetContribution(order[i - 1], 1)),
            std::max(f->GetContribution(order[i], 0), f->GetContribution(order[i], 1)));
}

// Eigenvalues and scores against GSL's symmetric eigen solver on the cross products of the
// centred values.
TEST(FactorialStatisticals, AgreesWithGslOnRandomAnalyses)
{
    SampleMaker maker(8);
    std::uniform_int_distribution<int> runCount(2, 6);
    int axesCompared = 0;
    for (int t = 0; t < 200; ++t)
    {
        SCOPED_TRACE(t);
        const int p = runCount(maker.Engine());
        // Only the length of this sample is used, as the number of items; the values are drawn
        // below.
        const std::vector<float> first = maker.Make(t % 2 == 0);
        Rows rows(first.size(), std::vector<float>(std::size_t(p)));
        std::uniform_int_distribution<int> small(0, 5);
        std::uniform_real_distribution<float> real(-100, 100);
        // Even rounds use whole numbers from 0 to 5, which easily give equal rows and dependent
        // columns, and odd rounds use real numbers.
        for (auto& row : rows)
            for (float& v : row)
                v = t % 2 == 0 ? float(small(maker.Engine())) : real(maker.Engine());
        Analysis analysis(rows);
        Held f;
        f->Compute(10, analysis.datas, analysis.all);

        const std::size_t n = rows.size();
        std::vector<double> means(std::size_t(p), 0.0);
        for (const auto& row : rows)
            for (int j = 0; j < p; ++j)
                means[std::size_t(j)] += row[std::size_t(j)] / double(n);
        gsl_matrix* x = gsl_matrix_alloc(n, std::size_t(p));
        for (std::size_t i = 0; i < n; ++i)
            for (int j = 0; j < p; ++j)
                gsl_matrix_set(x, i, std::size_t(j),
                               rows[i][std::size_t(j)] - means[std::size_t(j)]);
        // Plain sums of products, not divided by n, to match the eigenvalues of the analysis.
        gsl_matrix* c = gsl_matrix_calloc(std::size_t(p), std::size_t(p));
        for (int r = 0; r < p; ++r)
            for (int s = 0; s < p; ++s)
            {
                double sum = 0.0;
                for (std::size_t i = 0; i < n; ++i)
                    sum +=
                        gsl_matrix_get(x, i, std::size_t(r)) * gsl_matrix_get(x, i, std::size_t(s));
                gsl_matrix_set(c, std::size_t(r), std::size_t(s), sum);
            }
        gsl_vector* values = gsl_vector_alloc(std::size_t(p));
        gsl_matrix* vectors = gsl_matrix_alloc(std::size_t(p), std::size_t(p));
        gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(std::size_t(p));
        // The solver overwrites c, which is not read again, and returns the eigenvalues unordered,
        // so the sort brings values and vectors together into descending order.
        gsl_eigen_symmv(c, values, vectors, work);
        gsl_eigen_symmv_sort(values, vectors, GSL_EIGEN_SORT_VAL_DESC);
        // At least 1, so that the tolerances below do not shrink to nothing for small eigenvalues.
        double scale = 1.0;
        for (int k = 0; k < p; ++k)
            scale = std::max(scale, gsl_vector_get(values, std::size_t(k)));
        int significant = 0;
        for (int k = 0; k < p; ++k)
        {
            const double expected = gsl_vector_get(values, std::size_t(k));
            EXPECT_NEAR(f->GetEigenvalue(k), expected, 1e-9 * scale);
            significant += expected >= 1e-8 ? 1 : 0;
        }
        // Eigenvalues that are 0 in exact arithmetic come out near 0 either side of 1e-8.
        if (std::fabs(gsl_vector_get(values, std::size_t(p - 1))) > 1e-6 * scale)
        {
            EXPECT_EQ(f->GetSignificantAxisCount(), significant);
        }
        for (int k = 0; k < f->GetAxisCount(); ++k)
        {
            // Scores up to sign, where the eigenvalue stands apart from its neighbours.
            const double lambda = gsl_vector_get(values, std::size_t(k));
            // For equal eigenvalues the axes may be turned freely within their common plane, so
            // single scores can be compared only where there is a clear distance to both
            // neighbours.
            const bool apart =
                (k == 0 || gsl_vector_get(values, std::size_t(k - 1)) - lambda > 1e-6 * scale) &&
                (k + 1 >= p || lambda - gsl_vector_get(values, std::size_t(k + 1)) > 1e-6 * scale);
            // The contributions to an axis add up to 1 whichever way it is turned, so this is
            // checked before axes with close neighbours are skipped.
            double contributions = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                contributions += f->GetContribution(int(i), k);
            EXPECT_NEAR(contributions, 1.0, 1e-9);
            if (!apart)
                continue;
            // The sign is taken from the first item with a score clearly away from 0. Until one is
            // found it stays 0, and the comparison then expects 0.
            double sign = 0.0;
            for (std::size_t i = 0; i < n; ++i)
            {
                double score = 0.0;
                for (int j = 0; j < p; ++j)
                    score += gsl_matrix_get(x, i, std::size_t(j)) *
                             gsl_matrix_get(vectors, std::size_t(j), std::size_t(k));
                if (sign == 0.0 && std::fabs(score) > 1e-6)
                    sign = score * f->GetProjection(int(i), k) > 0 ? 1.0 : -1.0;
                EXPECT_NEAR(sign * f->GetProjection(int(i), k), sign == 0.0 ? 0.0 : score,
                            1e-6 * std::sqrt(scale));
            }
            ++axesCompared;
        }
        gsl_eigen_symmv_free(work);
        gsl_matrix_free(vectors);
        gsl_vector_free(values);
        gsl_matrix_free(c);
        gsl_matrix_free(x);
    }
    // Makes sure that enough axes passed the distance condition for the comparison to mean
    // something.
    EXPECT_GT(axesCompared, 300);
}

TEST(FactorialStatisticals, ReprojectsOnlyTheAnalysedMSRuns)
{
    Analysis analysis({{1, 1}, {2, 2}, {3, 3}});
    Held f;
    f->Compute(10, analysis.datas, analysis.all);

    // The same MS-Runs: other items on the stored axes.
    GroupDatas later;
    // The new item is centred with the stored means: (4, 4) - (2, 2) = (2, 2), which projects to 2
    // sqrt(2) on the axis (1, 1) / sqrt(2).
    later.BuildFromValues(analysis.datas.GetGels(), {{4, 4}}, StatisticSettings(), false);
    EXPECT_TRUE(f->SetItems(later));
    EXPECT_FALSE(f->IsStale());
    ASSERT_EQ(f->GetItemCount(), 1);
    EXPECT_NEAR(std::fabs(f->GetProjection(0, 0)), 2.0 * std::sqrt(2.0), 1e-12);

    // An MS-Run more, or the MS-Runs in another order: no items, stale.
    TestCommandHost commands;
    Ptr<Gel> extra = MakeGel("extra");
    NDynamicArray<Gel*> more = analysis.datas.GetGels();
    more.Add(&*extra);
    NDynamicArray<Gel*> swapped;
    swapped.Add(analysis.datas.GetGels()[1]);
    swapped.Add(analysis.datas.GetGels()[0]);
    // Coordinates on the axes belong to MS-Runs by position, so one more run or two swapped ones
    // make the stored axes unusable for these rows.
    for (const NDynamicArray<Gel*>* gels : {&more, &swapped})
    {
        GroupDatas other;
        other.BuildFromValues(*gels, {{4, 4, 4}, {1, 2, 3}}, StatisticSettings(), false);
        EXPECT_FALSE(f->SetItems(other));
        EXPECT_TRUE(f->IsStale());
        EXPECT_EQ(f->GetItemCount(), 0);
        // With no items left, asking for item 0 gives 0 instead of reading past the end.
        EXPECT_EQ(f->GetContribution(0, 0), 0.0);
    }

    Held copy;
    // AddRef and Release around the copy balance each other, leaving the one reference that Held
    // gives back. The source is stale and has no items by now, yet its axis and its eigenvalue 4
    // are still there to copy.
    f->AddRef();
    EXPECT_TRUE(copy->CopyFrom(*f.f));
    f->Release();
    EXPECT_EQ(copy->GetAxisCount(), 1);
    EXPECT_NEAR(copy->GetEigenvalue(0), 4.0, 1e-12);
}
