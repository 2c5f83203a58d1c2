#include "numeric/SolveSymmetricEigen.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int kMaxIterations = 30;
// Relative size below which a squared subdiagonal element counts as zero in the rational QL.
constexpr double kRationalTolerance = 1e-15;

// Householder vector from the scaled row d[0 .. l] whose squared length is h; returns g, the
// new subdiagonal element divided by scale, and leaves h - f * g in h.
double FormReflection(double* d, int l, double& h)
{
    const double f = d[l];
    const double g = f < 0.0 ? std::sqrt(h) : -std::sqrt(h);
    h -= f * g;
    d[l] = f - g;
    return g;
}

// Two-sided update of the leading (l + 1) x (l + 1) lower triangle a by the reflection with
// vector d and h; e (l + 1 elements) is work space.
void ReduceLeadingBlock(double* const* a, double* d, double* e, int l, double h)
{
    for (int j = 0; j <= l; ++j)
        e[j] = 0.0;
    for (int j = 0; j <= l; ++j)
    {
        const double f = d[j];
        double g = e[j] + a[j][j] * f;
        for (int k = j + 1; k <= l; ++k)
        {
            g += a[k][j] * d[k];
            e[k] += a[k][j] * f;
        }
        e[j] = g;
    }
    double f = 0.0;
    for (int j = 0; j <= l; ++j)
    {
        e[j] /= h;
        f += e[j] * d[j];
    }
    const double hh = f / (h + h);
    for (int j = 0; j <= l; ++j)
        e[j] -= hh * d[j];
    for (int j = 0; j <= l; ++j)
    {
        const double fj = d[j];
        const double gj = e[j];
        for (int k = j; k <= l; ++k)
            a[k][j] -= fj * e[k] + gj * d[k];
    }
}

// Shift root of the leading 2 x 2 block: the sign convention keeps the root away from zero.
double ShiftRoot(double p)
{
    const double r = std::hypot(p, 1.0);
    return p > 0.0 ? p + r : p - r;
}
} // namespace

bool SolveSymmetricEigen(double** matrix, unsigned n, double* eigenvalues, bool withVectors,
                         double** eigenvectors)
{
    if (n == 0)
        return true;
    std::vector<double> subdiagonal(n);
    int failedIndex = -1;
    if (withVectors)
    {
        TridiagonalizeWithVectors(matrix, n, eigenvalues, subdiagonal.data(), eigenvectors);
        TridiagonalQLWithVectors(eigenvalues, subdiagonal.data(), eigenvectors, n, failedIndex);
    }
    else
    {
        std::vector<double> squares(n);
        TridiagonalizeValues(matrix, n, eigenvalues, subdiagonal.data(), squares.data());
        TridiagonalQLValues(eigenvalues, squares.data(), n, failedIndex);
    }
    return failedIndex < 0;
}

void TridiagonalizeWithVectors(const double* const* matrix, unsigned n, double* diagonal,
                               double* subdiagonal, double** transformation)
{
    const int size = static_cast<int>(n);
    if (size == 0)
        return;
    double* d = diagonal;
    double* e = subdiagonal;
    double** z = transformation;
    const int last = size - 1;
    for (int i = 0; i < size; ++i)
    {
        for (int j = i; j < size; ++j)
            z[j][i] = matrix[j][i];
        d[i] = matrix[last][i];
    }

    // d holds row i of the reduced matrix; the reduced block above it lives in z.
    for (int i = last; i >= 1; --i)
    {
        const int l = i - 1;
        double h = 0.0;
        double scale = 0.0;
        if (l >= 1)
        {
            for (int k = 0; k <= l; ++k)
                scale += std::fabs(d[k]);
        }
        // An exact test: scaling the row first makes the reflection safe for any nonzero row.
        if (scale == 0.0)
        {
            e[i] = d[l];
            for (int j = 0; j <= l; ++j)
            {
                d[j] = z[l][j];
                z[i][j] = 0.0;
                z[j][i] = 0.0;
            }
        }
        else
        {
            for (int k = 0; k <= l; ++k)
            {
                d[k] /= scale;
                h += d[k] * d[k];
            }
            e[i] = scale * FormReflection(d, l, h);
            // The vector is kept in column i for the accumulation below.
            for (int j = 0; j <= l; ++j)
                z[j][i] = d[j];
            ReduceLeadingBlock(z, d, e, l, h);
            for (int j = 0; j <= l; ++j)
            {
                d[j] = z[l][j];
                z[i][j] = 0.0;
            }
        }
        d[i] = h;
    }

    // Accumulate the reflections; the diagonal is parked in the last row meanwhile.
    for (int i = 1; i < size; ++i)
    {
        const int l = i - 1;
        z[last][l] = z[l][l];
        z[l][l] = 1.0;
        const double h = d[i];
        if (h != 0.0)
        {
            for (int k = 0; k <= l; ++k)
                d[k] = z[k][i] / h;
            for (int j = 0; j <= l; ++j)
            {
                double g = 0.0;
                for (int k = 0; k <= l; ++k)
                    g += z[k][i] * z[k][j];
                for (int k = 0; k <= l; ++k)
                    z[k][j] -= g * d[k];
            }
        }
        for (int k = 0; k <= l; ++k)
            z[k][i] = 0.0;
    }
    for (int i = 0; i < size; ++i)
    {
        d[i] = z[last][i];
        z[last][i] = 0.0;
    }
    z[last][last] = 1.0;
    e[0] = 0.0;
}

void TridiagonalizeValues(double** matrix, unsigned n, double* diagonal, double* subdiagonal,
                          double* squaredSubdiagonal)
{
    const int size = static_cast<int>(n);
    if (size == 0)
        return;
    double** a = matrix;
    double* d = diagonal;
    double* e = subdiagonal;
    double* e2 = squaredSubdiagonal;
    const int last = size - 1;
    // The original diagonal travels up the rows below the reduced block and ends on the
    // diagonal again; d holds row i of the reduced matrix.
    for (int i = 0; i < size; ++i)
    {
        d[i] = a[last][i];
        a[last][i] = a[i][i];
    }

    for (int i = last; i >= 0; --i)
    {
        const int l = i - 1;
        double h = 0.0;
        double scale = 0.0;
        for (int k = 0; k <= l; ++k)
            scale += std::fabs(d[k]);
        if (scale == 0.0)
        {
            for (int j = 0; j <= l; ++j)
            {
                d[j] = a[l][j];
                a[l][j] = a[i][j];
                a[i][j] = 0.0;
            }
            e[i] = 0.0;
            e2[i] = 0.0;
            continue;
        }

        for (int k = 0; k <= l; ++k)
        {
            d[k] /= scale;
            h += d[k] * d[k];
        }
        e2[i] = scale * scale * h;
        e[i] = scale * FormReflection(d, l, h);
        // A 1 x 1 block is unchanged by the reflection.
        if (l > 0)
            ReduceLeadingBlock(a, d, e, l, h);
        for (int j = 0; j <= l; ++j)
        {
            const double f = d[j];
            d[j] = a[l][j];
            a[l][j] = a[i][j];
            a[i][j] = f * scale;
        }
    }
}

void TridiagonalQLWithVectors(double* diagonal, double* subdiagonal, double** vectors, unsigned n,
                              int& failedIndex)
{
    failedIndex = -1;
    const int size = static_cast<int>(n);
    if (size <= 1)
        return;
    double* d = diagonal;
    double* e = subdiagonal;
    double** z = vectors;
    for (int i = 1; i < size; ++i)
        e[i - 1] = e[i];
    e[size - 1] = 0.0;

    double f = 0.0;
    double tst1 = 0.0;
    for (int l = 0; l < size; ++l)
    {
        int iterations = 0;
        const double h = std::fabs(d[l]) + std::fabs(e[l]);
        if (tst1 < h)
            tst1 = h;
        // Negligible means lost when added to the running norm, so the test scales with the
        // matrix; e[size - 1] is zero and ends the search.
        int m = l;
        while (m < size - 1 && tst1 + std::fabs(e[m]) != tst1)
            ++m;

        if (m > l)
        {
            do
            {
                if (iterations == kMaxIterations)
                {
                    failedIndex = l;
                    return;
                }
                ++iterations;

                const int l1 = l + 1;
                const double g = d[l];
                const double root = ShiftRoot((d[l1] - g) / (2.0 * e[l]));
                d[l] = e[l] / root;
                d[l1] = e[l] * root;
                const double dl1 = d[l1];
                const double shift = g - d[l];
                for (int i = l + 2; i < size; ++i)
                    d[i] -= shift;
                f += shift;

                double p = d[m];
                double c = 1.0;
                double c2 = c;
                double c3 = c;
                const double el1 = e[l1];
                double s = 0.0;
                double s2 = 0.0;
                for (int i = m - 1; i >= l; --i)
                {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    const double gi = c * e[i];
                    const double hi = c * p;
                    const double r = std::hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * gi;
                    d[i + 1] = hi + s * (c * gi + s * d[i]);
                    for (int k = 0; k < size; ++k)
                    {
                        const double zk = z[k][i + 1];
                        z[k][i + 1] = s * z[k][i] + c * zk;
                        z[k][i] = c * z[k][i] - s * zk;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (tst1 + std::fabs(e[l]) > tst1);
        }
        d[l] += f;
    }

    for (int i = 0; i < size - 1; ++i)
    {
        int k = i;
        double p = d[i];
        for (int j = i + 1; j < size; ++j)
        {
            if (d[j] < p)
            {
                k = j;
                p = d[j];
            }
        }
        if (k == i)
            continue;
        d[k] = d[i];
        d[i] = p;
        for (int j = 0; j < size; ++j)
        {
            const double t = z[j][i];
            z[j][i] = z[j][k];
            z[j][k] = t;
        }
    }
}

void TridiagonalQLValues(double* diagonal, double* squaredSubdiagonal, unsigned n, int& failedIndex)
{
    failedIndex = -1;
    const int size = static_cast<int>(n);
    if (size <= 1)
        return;
    double* d = diagonal;
    double* e2 = squaredSubdiagonal;
    for (int i = 1; i < size; ++i)
        e2[i - 1] = e2[i];
    e2[size - 1] = 0.0;

    double f = 0.0;
    double t = 0.0;
    double b = 0.0;
    double c = 0.0;
    for (int l = 0; l < size; ++l)
    {
        int iterations = 0;
        double h = std::fabs(d[l]) + std::sqrt(e2[l]);
        if (h >= t)
        {
            t = h;
            b = kRationalTolerance * t;
            c = b * b;
        }
        int m = l;
        while (e2[m] > c)
            ++m;

        if (m > l)
        {
            for (;;)
            {
                if (iterations == kMaxIterations)
                {
                    failedIndex = l;
                    return;
                }
                ++iterations;

                const int l1 = l + 1;
                double s = std::sqrt(e2[l]);
                double g = d[l];
                d[l] = s / ShiftRoot((d[l1] - g) / (2.0 * s));
                h = g - d[l];
                for (int i = l1; i < size; ++i)
                    d[i] -= h;
                f += h;

                // b stands in for an exact zero divisor: it is negligible at the matrix's scale.
                g = d[m];
                if (g == 0.0)
                    g = b;
                h = g;
                s = 0.0;
                for (int i = m - 1; i >= l; --i)
                {
                    const double p = g * h;
                    const double r = p + e2[i];
                    e2[i + 1] = s * r;
                    s = e2[i] / r;
                    d[i + 1] = h + s * (h + d[i]);
                    g = d[i] - e2[i] / g;
                    if (g == 0.0)
                        g = b;
                    h = g * p / r;
                }
                e2[l] = s * g;
                d[l] = h;
                // Tested this way round so that a tiny h cannot underflow the product.
                if (h == 0.0 || std::fabs(e2[l]) <= std::fabs(c / h))
                    break;
                e2[l] *= h;
                if (e2[l] == 0.0)
                    break;
            }
        }

        const double p = d[l] + f;
        int i = l;
        while (i > 0 && p < d[i - 1])
        {
            d[i] = d[i - 1];
            --i;
        }
        d[i] = p;
    }
}
