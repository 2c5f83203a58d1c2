/*
 * Checks SolveSymmetricEigen, which gives the ascending eigenvalues of a symmetric matrix and, on
 * request, its eigenvectors in columns. Solve runs it on a copy of the matrix and returns the
 * results with that copy, so the tests can also see what was overwritten. Results are compared
 * with GSL on random matrices and with known decompositions on small ones, and the defining
 * equations are tested directly. Eigenvalue tolerances grow with the largest eigenvalue, so the
 * same checks serve matrices scaled by 1e-20 and 1e20.
 */
#include "numeric/SolveSymmetricEigen.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
/// Square matrix in row-pointer form, as the solver takes it.
class Matrix
{
public:
    // The row pointers refer into m_data, which must not be resized afterwards. Row i starts at
    // element i x n.
    explicit Matrix(int n, double value = 0.0) : m_n(n), m_data(std::size_t(n * n), value)
    {
        for (int i = 0; i < n; ++i)
            m_rows.push_back(m_data.data() + std::size_t(i * n));
    }
    // Copied row pointers would leave the copy working on the other matrix, so the first
    // constructor builds new ones and only the values are copied. Assignment is deleted for the
    // same reason, and declaring this constructor keeps a move constructor from being generated.
    Matrix(const Matrix& other) : Matrix(other.m_n)
    {
        std::copy(other.m_data.begin(), other.m_data.end(), m_data.begin());
    }
    Matrix& operator=(const Matrix&) = delete;

    int Size() const { return m_n; }
    double** Rows() { return m_rows.data(); }
    double& operator()(int i, int j) { return m_rows[std::size_t(i)][j]; }
    double operator()(int i, int j) const { return m_rows[std::size_t(i)][j]; }

private:
    int m_n;
    std::vector<double> m_data;
    std::vector<double*> m_rows;
};

Matrix FromRows(const std::vector<std::vector<double>>& rows, double scale)
{
    Matrix a(int(rows.size()));
    for (int i = 0; i < a.Size(); ++i)
        for (int j = 0; j < a.Size(); ++j)
            a(i, j) = rows[std::size_t(i)][std::size_t(j)] * scale;
    return a;
}

// Each draw goes to both (i, j) and (j, i), so the matrix is exactly symmetric; size n takes n (n
// + 1) / 2 draws.
Matrix RandomSymmetric(int n, double scale, std::mt19937& random)
{
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    Matrix a(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            a(i, j) = a(j, i) = entry(random) * scale;
    return a;
}

// The upper triangle replaced by NaN: any read of it poisons the result.
Matrix WithPoisonedUpper(const Matrix& a)
{
    Matrix poisoned(a);
    for (int i = 0; i < a.Size(); ++i)
        for (int j = i + 1; j < a.Size(); ++j)
            poisoned(i, j) = std::numeric_limits<double>::quiet_NaN();
    return poisoned;
}

struct Reference
{
    std::vector<double> values; // ascending
    Matrix vectors;             // eigenvector j in column j
};

// gsl_eigen_symmv overwrites its input, so it works on a GSL copy and the caller's matrix stays
// intact. Values and vectors are then sorted together into ascending order, the order in which the
// solver's results are compared.
Reference GslEigen(const Matrix& a)
{
    const int n = a.Size();
    gsl_matrix* m = gsl_matrix_alloc(std::size_t(n), std::size_t(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            gsl_matrix_set(m, std::size_t(i), std::size_t(j), a(i, j));
    gsl_vector* values = gsl_vector_alloc(std::size_t(n));
    gsl_matrix* vectors = gsl_matrix_alloc(std::size_t(n), std::size_t(n));
    gsl_eigen_symmv_workspace* work = gsl_eigen_symmv_alloc(std::size_t(n));
    EXPECT_EQ(gsl_eigen_symmv(m, values, vectors, work), 0);
    EXPECT_EQ(gsl_eigen_symmv_sort(values, vectors, GSL_EIGEN_SORT_VAL_ASC), 0);
    Reference result{std::vector<double>(std::size_t(n)), Matrix(n)};
    for (int i = 0; i < n; ++i)
    {
        result.values[std::size_t(i)] = gsl_vector_get(values, std::size_t(i));
        for (int j = 0; j < n; ++j)
            result.vectors(i, j) = gsl_matrix_get(vectors, std::size_t(i), std::size_t(j));
    }
    // The results have been copied out above, so the GSL objects allocated here can go.
    gsl_eigen_symmv_free(work);
    gsl_matrix_free(vectors);
    gsl_vector_free(values);
    gsl_matrix_free(m);
    return result;
}

double MaxAbs(const std::vector<double>& values)
{
    double largest = 0.0;
    for (double v : values)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

void ExpectValuesNear(const std::vector<double>& actual, const std::vector<double>& expected,
                      double relative)
{
    // Measuring against the largest expected value keeps eigenvalues near 0 from being held to an
    // impossible precision. For 0, 0, 0, 4 and a relative 1e-14 each value may be off by 4e-14.
    const double tolerance = relative * MaxAbs(expected);
    for (std::size_t j = 0; j < expected.size(); ++j)
        EXPECT_NEAR(actual[j], expected[j], tolerance) << "eigenvalue " << j;
}

// Column j of actual equals column j of expected or its negative.
void ExpectColumnsUpToSign(const Matrix& actual, const Matrix& expected, double tolerance)
{
    const int n = actual.Size();
    for (int j = 0; j < n; ++j)
    {
        double dot = 0.0;
        for (int i = 0; i < n; ++i)
            dot += actual(i, j) * expected(i, j);
        // An eigenvector is fixed only up to its sign, so the dot product decides whether to flip
        // the column. This needs distinct eigenvalues, since a repeated one allows many bases.
        const double sign = dot < 0.0 ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(actual(i, j) * sign, expected(i, j), tolerance)
                << "vector " << j << " element " << i;
    }
}

// A v = lambda v and orthonormal columns, measured against the matrix's own scale.
void ExpectEigenDecomposition(const Matrix& a, const std::vector<double>& values,
                              const Matrix& vectors)
{
    const int n = a.Size();
    // The lower limit keeps a zero matrix from causing a division by 0.
    const double scale = std::max(MaxAbs(values), std::numeric_limits<double>::min());
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            // The whole of a is read here, so callers pass the matrix without NaN.
            double av = 0.0;
            for (int k = 0; k < n; ++k)
                av += a(i, k) * vectors(k, j);
            EXPECT_NEAR(av / scale, values[std::size_t(j)] * vectors(i, j) / scale, 1e-12)
                << "residual " << i << " of vector " << j;
        }
        for (int k = 0; k < n; ++k)
        {
            double dot = 0.0;
            for (int i = 0; i < n; ++i)
                dot += vectors(i, j) * vectors(i, k);
            EXPECT_NEAR(dot, j == k ? 1.0 : 0.0, 1e-12) << "columns " << j << ", " << k;
        }
    }
}

struct Solution
{
    bool converged;
    std::vector<double> values;
    Matrix vectors;
    Matrix input; // the matrix as the solver left it
};

Solution Solve(const Matrix& a, bool withVectors)
{
    // vectors starts out as -7, which no element of a unit vector can be, so untouched output can
    // be recognised. input is a copy with its own rows, so the solver does not write to a.
    Solution s{false, std::vector<double>(std::size_t(a.Size())), Matrix(a.Size(), -7.0), a};
    s.converged = SolveSymmetricEigen(s.input.Rows(), unsigned(a.Size()), s.values.data(),
                                      withVectors, s.vectors.Rows());
    return s;
}

// Bitwise equality, so that NaN elements compare equal to themselves.
bool SameBits(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

struct ScaleCase
{
    const char* name;
    double scale;
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the namespace
// of ScaleCase; test output then shows the name.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SolveSymmetricEigenRandom : public ::testing::TestWithParam<ScaleCase>
{
};

// Both modes against GSL for every size up to 40, reading only the lower triangle; tiny and
// huge scales catch tolerances that are not relative to the matrix.
TEST_P(SolveSymmetricEigenRandom, AgreesWithGsl)
{
    // The generator restarts for each scale, so the three runs see the same matrices up to that
    // factor.
    std::mt19937 random(20240611);
    for (int n = 1; n <= 40; ++n)
    {
        SCOPED_TRACE("n = " + std::to_string(n));
        const Matrix a = RandomSymmetric(n, GetParam().scale, random);
        const Reference reference = GslEigen(a);
        const Matrix poisoned = WithPoisonedUpper(a);

        const Solution full = Solve(poisoned, true);
        ASSERT_TRUE(full.converged);
        ExpectValuesNear(full.values, reference.values, 1e-10);
        ExpectColumnsUpToSign(full.vectors, reference.vectors, 1e-8);
        ExpectEigenDecomposition(a, full.values, full.vectors);
        // With vectors wanted the input must come back unchanged, NaN included, which a plain ==
        // could not confirm.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ASSERT_TRUE(SameBits(full.input(i, j), poisoned(i, j))) << i << ", " << j;

        const Solution values = Solve(poisoned, false);
        ASSERT_TRUE(values.converged);
        ExpectValuesNear(values.values, reference.values, 1e-10);
        ExpectValuesNear(values.values, full.values, 1e-12);
        // Without vectors the solver may change what lies below the diagonal, so only the diagonal
        // and the upper triangle are checked.
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(values.input(i, i), a(i, i)) << "diagonal " << i;
            for (int j = i + 1; j < n; ++j)
                ASSERT_TRUE(std::isnan(values.input(i, j))) << "upper " << i << ", " << j;
        }
        // The vector rows are passed in this mode too, but must be left alone.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(values.vectors(i, j), -7.0) << "vectors touched at " << i << ", " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, SolveSymmetricEigenRandom,
                         ::testing::Values(ScaleCase{"Unit", 1.0}, ScaleCase{"Tiny", 1e-20},
                                           ScaleCase{"Huge", 1e20}),
                         [](const auto& info) { return std::string(info.param.name); });

// A matrix with its exact result. vectors is written row by row while the eigenvectors are its
// columns: in Pair, value 1 belongs to the column (kR, -kR) and value 3 to (kR, kR).
struct ExampleCase
{
    const char* name;
    std::vector<std::vector<double>> matrix;
    double scale;
    std::vector<double> values;               // ascending, before scaling
    std::vector<std::vector<double>> vectors; // rows; empty when eigenvalues repeat
};

void PrintTo(const ExampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SolveSymmetricEigenExample : public ::testing::TestWithParam<ExampleCase>
{
};

TEST_P(SolveSymmetricEigenExample, GivesKnownDecomposition)
{
    const ExampleCase& c = GetParam();
    const Matrix a = FromRows(c.matrix, c.scale);
    // Scaling a matrix by a positive factor scales its eigenvalues alike and leaves the
    // eigenvectors as they are, so only the values are multiplied.
    std::vector<double> expected = c.values;
    for (double& v : expected)
        v *= c.scale;

    const Solution full = Solve(a, true);
    ASSERT_TRUE(full.converged);
    ExpectValuesNear(full.values, expected, 1e-14);
    ExpectEigenDecomposition(a, full.values, full.vectors);
    if (!c.vectors.empty())
        ExpectColumnsUpToSign(full.vectors, FromRows(c.vectors, 1.0), 1e-14);

    const Solution values = Solve(a, false);
    ASSERT_TRUE(values.converged);
    ExpectValuesNear(values.values, expected, 1e-14);
}

// kR equals 1 / sqrt(2). The column (0.5, kR, 0.5) thus has length 1, since 0.25 + 0.5 + 0.25 = 1.
const double kR = std::sqrt(0.5);
const double kS = std::sqrt(2.0);

// For SecondDifference and the value 2 - kS, the first row gives 2 x 0.5 - kR = 0.293, which is (2
// - kS) x 0.5. AllOnes has the eigenvalue 0 three times, so it lists no vectors and rests on the
// residual and orthonormality checks.
INSTANTIATE_TEST_SUITE_P(
    Matrices, SolveSymmetricEigenExample,
    ::testing::Values(ExampleCase{"Single", {{-2.5}}, 1.0, {-2.5}, {{1.0}}},
                      ExampleCase{"Pair", {{2, 1}, {1, 2}}, 1.0, {1, 3}, {{kR, kR}, {-kR, kR}}},
                      ExampleCase{
                          "TinyPair", {{2, 1}, {1, 2}}, 1e-20, {1, 3}, {{kR, kR}, {-kR, kR}}},
                      ExampleCase{"SecondDifference",
                                  {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
                                  1.0,
                                  {2 - kS, 2, 2 + kS},
                                  {{0.5, kR, 0.5}, {kR, 0, -kR}, {0.5, -kR, 0.5}}},
                      ExampleCase{"TinySecondDifference",
                                  {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
                                  1e-20,
                                  {2 - kS, 2, 2 + kS},
                                  {{0.5, kR, 0.5}, {kR, 0, -kR}, {0.5, -kR, 0.5}}},
                      ExampleCase{"AllOnes",
                                  {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}},
                                  1.0,
                                  {0, 0, 0, 4},
                                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// No reflection and no iteration: the diagonal comes back exactly, sorted, with the unit vectors.
TEST(SolveSymmetricEigen, DiagonalMatrixSortsExactly)
{
    // 1e-30 is far below the rounding step of 2 or 3, so arithmetic that added it to another entry
    // would lose it.
    const Matrix a = FromRows({{3, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1e-30, 0}, {0, 0, 0, 2}}, 1.0);
    const std::vector<double> expected = {-1, 1e-30, 2, 3};
    // Gives, for each sorted value, its place on the original diagonal: -1 stood at index 1, and
    // 3, now last, at index 0. Eigenvector j has its single 1 in that row.
    const std::vector<int> unitOf = {1, 2, 3, 0};

    const Solution full = Solve(a, true);
    ASSERT_TRUE(full.converged);
    EXPECT_EQ(full.values, expected);
    // The sign of a unit vector is left open, hence the absolute value; the zeros must be exact.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::fabs(full.vectors(i, j)), i == unitOf[std::size_t(j)] ? 1.0 : 0.0)
                << i << ", " << j;

    // The mode without vectors must give the same exact values.
    const Solution values = Solve(a, false);
    ASSERT_TRUE(values.converged);
    EXPECT_EQ(values.values, expected);
}
} // namespace
