/*
 * Times SolveSymmetricEigen with and without eigenvectors on random symmetric matrices of order 40
 * and 200, against a plain matrix product of the same order. Solve carries both solver variants
 * and MatrixProduct both baselines, while the small BM_ functions give each its own name in the
 * report. Matrices are flat row-major vectors, and the solver receives them as arrays of row
 * pointers.
 */
#include "numeric/SolveSymmetricEigen.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Fixed-seed symmetric matrix, rows of n doubles.
std::vector<double> MakeMatrix(int n)
{
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n * n));
    // Only the lower triangle is drawn, 820 values for n = 40, and each is stored at both places,
    // so the symmetry is exact.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            a[std::size_t(i * n + j)] = a[std::size_t(j * n + i)] = entry(random);
    return a;
}

// The pointers lead into data's own buffer, so data must outlive them and must not be reallocated
// while they are in use.
std::vector<double*> RowsOf(std::vector<double>& data, int n)
{
    std::vector<double*> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(data.data() + std::size_t(i * n));
    return rows;
}

void Solve(benchmark::State& state, bool withVectors)
{
    const int n = int(state.range(0));
    const std::vector<double> source = MakeMatrix(n);
    std::vector<double> work(source.size());
    std::vector<double> vectors(source.size());
    std::vector<double> values(static_cast<std::size_t>(n));
    std::vector<double*> workRows = RowsOf(work, n);
    std::vector<double*> vectorRows = RowsOf(vectors, n);
    for (auto _ : state)
    {
        // Source and work have equal sizes, so the assignment reuses the buffer and workRows stays
        // valid. The copy is timed too, but grows only with n squared.
        work = source; // the values-only mode overwrites its input
        const bool converged = SolveSymmetricEigen(workRows.data(), unsigned(n), values.data(),
                                                   withVectors, vectorRows.data());
        benchmark::DoNotOptimize(converged);
        benchmark::DoNotOptimize(values.data());
    }
    // Counts the matrix once per iteration, 320000 bytes for n = 200, as MatrixProduct does, so
    // the byte rates compare.
    state.SetBytesProcessed(state.iterations() * std::int64_t(source.size() * sizeof(double)));
}

// Yardstick for O(n^3) work: one plain product of two n x n matrices.
void MatrixProduct(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<double> a = MakeMatrix(n);
    std::vector<double> c(a.size());
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
        {
            double* row = c.data() + std::size_t(i * n);
            for (int j = 0; j < n; ++j)
                row[j] = 0.0;
            // With k outside j, the inner loop walks along rows of both matrices in contiguous
            // memory. The target row must be zeroed first because the products accumulate in it.
            for (int k = 0; k < n; ++k)
            {
                const double aik = a[std::size_t(i * n + k)];
                const double* bk = a.data() + std::size_t(k * n);
                for (int j = 0; j < n; ++j)
                    row[j] += aik * bk[j];
            }
        }
        benchmark::DoNotOptimize(c.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(a.size() * sizeof(double)));
}

void BM_SolveSymmetricEigen_Vectors(benchmark::State& state)
{
    Solve(state, true);
}
void BM_SolveSymmetricEigen_Vectors_Baseline(benchmark::State& state)
{
    MatrixProduct(state);
}
void BM_SolveSymmetricEigen_Values(benchmark::State& state)
{
    Solve(state, false);
}
void BM_SolveSymmetricEigen_Values_Baseline(benchmark::State& state)
{
    MatrixProduct(state);
}
BENCHMARK(BM_SolveSymmetricEigen_Vectors)->Arg(40)->Arg(200);
BENCHMARK(BM_SolveSymmetricEigen_Vectors_Baseline)->Arg(40)->Arg(200);
BENCHMARK(BM_SolveSymmetricEigen_Values)->Arg(40)->Arg(200);
BENCHMARK(BM_SolveSymmetricEigen_Values_Baseline)->Arg(40)->Arg(200);
} // namespace
