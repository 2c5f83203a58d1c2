/*
 * Times the statistics classes on random intensity tables and pairs each benchmark with a
 * _Baseline doing plain reference work on a table of the same size. MakeRows supplies the tables
 * outside the timed loops. The group and class benchmarks build their object afresh in each
 * iteration, so construction and teardown count. The factorial one builds its GroupDatas once
 * beforehand and times only the analysis on top of it. A benchmark's time means most as a ratio to
 * its baseline's, so the table sizes of a pair must change together.
 */
#include "prefs/StatisticSettings.h"
#include "statistics/ClassDatas.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticalTests.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int kRows = 10000;

/// Fixed-seed values with a tenth of missing peaks (0).
std::vector<std::vector<float>> MakeRows(int rows, int columns, unsigned seed)
{
    // The generator is local, so a given size and seed yields the same table on each call; a
    // benchmark and its baseline can therefore work on equal data without sharing it.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(1.0f, 1e5f);
    std::uniform_int_distribution<int> missing(0, 9);
    std::vector<std::vector<float>> out(std::size_t(rows),
                                        std::vector<float>(std::size_t(columns), 0.0f));
    // Present values start at 1, so a 0 in the table can only be a missing peak. The value is
    // drawn only when the peak is present.
    for (auto& row : out)
        for (float& v : row)
            v = missing(random) == 0 ? 0.0f : value(random);
    return out;
}

// The MS-Run analysis of 10,000 rows over 50 MS-Runs (rows given as the manager would gather
// them), shown in each of its four displayed forms.
void BM_GroupDatas_BuildAndSetValueTypes(benchmark::State& state)
{
    const auto rows = MakeRows(kRows, 50, 1);
    // The list holds one null entry for each column of rows, so its length and the row width agree
    // at 50.
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < 50; ++j)
        gels.Add(nullptr);
    for (auto _ : state)
    {
        GroupDatas datas;
        datas.BuildFromValues(gels, rows, StatisticSettings(), false);
        for (int type = 1; type <= 3; ++type)
            (void)datas.SetValueType(type);
        (void)datas.SetValueType(0);
        benchmark::DoNotOptimize(datas.GetRowCount());
    }
}
BENCHMARK(BM_GroupDatas_BuildAndSetValueTypes)->Unit(benchmark::kMillisecond);

// Sorting the same 10,000 rows of 50 floats.
void BM_GroupDatas_BuildAndSetValueTypes_Baseline(benchmark::State& state)
{
    const auto rows = MakeRows(kRows, 50, 1);
    for (auto _ : state)
    {
        // std::sort works in place, so each iteration needs its own unsorted copy; otherwise the
        // second iteration would sort data already in order. The copying is part of the measured
        // time.
        auto copy = rows;
        for (auto& row : copy)
            std::sort(row.begin(), row.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_GroupDatas_BuildAndSetValueTypes_Baseline)->Unit(benchmark::kMillisecond);

// The MS-Run analysis of 5,000 matches over 6 MS-Runs: the per-row work against the values'.
void BM_GroupDatas_BuildSixRuns(benchmark::State& state)
{
    // This table has 30,000 values against 500,000 in the 50-run case, but half as many rows, so
    // costs paid once per row weigh far more here.
    const auto rows = MakeRows(5000, 6, 3);
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < 6; ++j)
        gels.Add(nullptr);
    for (auto _ : state)
    {
        GroupDatas datas;
        datas.BuildFromValues(gels, rows, StatisticSettings(), false);
        benchmark::DoNotOptimize(datas.GetRowCount());
    }
}
BENCHMARK(BM_GroupDatas_BuildSixRuns)->Unit(benchmark::kMillisecond);

// Sorting the same 5,000 rows of 6 floats.
void BM_GroupDatas_BuildSixRuns_Baseline(benchmark::State& state)
{
    const auto rows = MakeRows(5000, 6, 3);
    for (auto _ : state)
    {
        auto copy = rows;
        for (auto& row : copy)
            std::sort(row.begin(), row.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_GroupDatas_BuildSixRuns_Baseline)->Unit(benchmark::kMillisecond);

// The class analysis of 10,000 rows over 5 classes of 10 MS-Runs, then the three tests.
void BM_ClassDatas_BuildAndTests(benchmark::State& state)
{
    const auto flat = MakeRows(kRows, 50, 2);
    std::vector<std::vector<std::vector<float>>> rows(flat.size());
    // Cuts each flat row into five slices of ten, giving rows[row][class][run]. Class 2, for
    // instance, takes columns 20 to 29.
    for (std::size_t r = 0; r < flat.size(); ++r)
        for (int c = 0; c < 5; ++c)
            rows[r].emplace_back(flat[r].begin() + c * 10, flat[r].begin() + (c + 1) * 10);
    std::vector<ClassDatas::ClassInput> classes(5);
    for (auto& input : classes)
        for (int j = 0; j < 10; ++j)
            input.gels.Add(nullptr);
    std::vector<float> values;
    for (auto _ : state)
    {
        ClassDatas datas;
        datas.BuildFromValues(classes, rows, StatisticSettings(), false);
        // The three tests run on the one ClassDatas built above, so an iteration measures one
        // build plus three tests.
        for (int kind : {kTestAnova, kTestMannWhitney, kTestKolmogorov})
        {
            ComputeGroupTest(kind, datas, 0, 1, values);
            benchmark::DoNotOptimize(values.data());
        }
    }
}
BENCHMARK(BM_ClassDatas_BuildAndTests)->Unit(benchmark::kMillisecond);

// Reuses the sort of 10,000 rows of 50 floats. The amount of data matches the class benchmark,
// though the values differ (seed 1 there, seed 2 here).
void BM_ClassDatas_BuildAndTests_Baseline(benchmark::State& state)
{
    BM_GroupDatas_BuildAndSetValueTypes_Baseline(state);
}
BENCHMARK(BM_ClassDatas_BuildAndTests_Baseline)->Unit(benchmark::kMillisecond);

constexpr int kItems = 100000;
constexpr int kRuns = 100;

// The factorial analysis of 100,000 matches over 100 MS-Runs.
void BM_FactorialStatisticals_Compute(benchmark::State& state)
{
    const auto rows = MakeRows(kItems, kRuns, 3);
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < kRuns; ++j)
        gels.Add(nullptr);
    // Built before the loop, so its cost stays out of the measured time.
    GroupDatas datas;
    datas.BuildFromValues(gels, rows, StatisticSettings(), false);
    // Lists every row index from 0 to 99,999, so the analysis is given all the matches.
    NDynamicArray<int> all;
    for (int i = 0; i < kItems; ++i)
        all.Add(i);
    for (auto _ : state)
    {
        auto* analysis = new FactorialStatisticals();
        analysis->Compute(10, datas, all);
        benchmark::DoNotOptimize(analysis->GetTotalInertia());
        // The object is given up through Release, not delete, and only after its inertia has been
        // read.
        analysis->Release();
    }
}
BENCHMARK(BM_FactorialStatisticals_Compute)->Unit(benchmark::kMillisecond);

// GSL's cross product of the centred matrix (dsyrk) and its symmetric eigen solver.
void BM_FactorialStatisticals_Compute_Baseline(benchmark::State& state)
{
    const auto rows = MakeRows(kItems, kRuns, 3);
    for (auto _ : state)
    {
        // The matrix comes uninitialised and takes 80 MB (10 million doubles); the centring loop
        // below writes every cell before it is read.
        gsl_matrix* x = gsl_matrix_alloc(kItems, kRuns);
        std::vector<double> means(kRuns, 0.0);
        for (int i = 0; i < kItems; ++i)
            for (int j = 0; j < kRuns; ++j)
                means[std::size_t(j)] += rows[std::size_t(i)][std::size_t(j)];
        for (double& m : means)
            m /= kItems;
        for (int i = 0; i < kItems; ++i)
            for (int j = 0; j < kRuns; ++j)
                gsl_matrix_set(x, std::size_t(i), std::size_t(j),
                               rows[std::size_t(i)][std::size_t(j)] - means[std::size_t(j)]);
        gsl_matrix* c = gsl_matrix_calloc(kRuns, kRuns);
        // CblasTrans gives the product of the transpose with x, so c is 100 x 100, one row per
        // run. Only its upper triangle is written.
        gsl_blas_dsyrk(CblasUpper, CblasTrans, 1.0, x, 0.0, c);
        // Copies the upper triangle into the lower one, because gsl_eigen_symmv reads the diagonal
        // and the lower part. Without this it would see the zeros left by calloc.
        for (int r = 0; r < kRuns; ++r)
            for (int s = r + 1; s < kRuns; ++s)
                gsl_matrix_set(c, std::size_t(s), std::size_t(r),
                               gsl_matrix_get(c, std::size_t(r), std::size_t(s)));
        gsl_vector* values = gsl_vector_alloc(kRuns);
        gsl_matrix* vectors = gsl_matrix_alloc(kRuns, kRuns);
        gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(kRuns);
        // The solver overwrites c, which is why c is rebuilt in each iteration. It leaves the
        // eigenvalues unordered, so element 0 read below is not necessarily the largest.
        gsl_eigen_symmv(c, values, vectors, work);
        benchmark::DoNotOptimize(gsl_vector_get(values, 0));
        gsl_eigen_symmv_free(work);
        gsl_matrix_free(vectors);
        gsl_vector_free(values);
        gsl_matrix_free(c);
        gsl_matrix_free(x);
    }
}
BENCHMARK(BM_FactorialStatisticals_Compute_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
