/*
 * Computes binomial isotope abundances and uses them to find where in a charge's member list the
 * isotope series most likely starts. Charge and m/z become a carbon count, which selects a row of
 * a table built on first use; counts or terms beyond the table are computed directly with the same
 * formula. FindMainIsotopes tries each member as the start and weights the intensities from there
 * on with the model.
 */
#include "msrun/IsotopeModel.h"

#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"

#include <climits>
#include <cmath>

namespace
{
constexpr double kCarbonsPerMass = 0.04503367003367003;
// kHeavy and kLight add up to 1, which makes the terms for k = 0 .. N sum to 1; change them
// together.
constexpr double kHeavy = 0.0111;
constexpr double kLight = 0.9889;

double Binomial(long long n, long long k)
{
    if (k < 0 || k > n)
        return 0.0;
    if (k > n - k)
        k = n - k;
    double c = 1.0;
    // After step i, c is C(n - k + i, i), a whole number, because the product is taken before the
    // division. C(5, 3) runs as C(5, 2): 4, then 4 x 5 / 2 = 10.
    for (long long i = 1; i <= k; ++i)
        c = c * double(n - k + i) / double(i);
    return c;
}

long long CarbonCount(int z, double mz)
{
    // The conversion truncates as trunc does; the bounds hold for the value and for its
    // truncation alike (beyond 2^52 a double has no fraction).
    const double n = double(z) * mz * kCarbonsPerMass;
    // The negated comparisons also catch NaN, which ends at the negative bound. A negative count
    // gives abundance 0 for every k. In the normal case, z = 2 at m/z 500 gives 45.03, so 45
    // atoms.
    if (!(n > double(LLONG_MIN) / 2) || !(n < double(LLONG_MAX) / 2))
        return n > 0 ? LLONG_MAX / 2 : LLONG_MIN / 2;
    return (long long)n;
}
} // namespace

double PowerBySquaring(double base, long long exponent)
{
    const bool negative = exponent < 0;
    // Negating in unsigned arithmetic also works for LLONG_MIN, which has no positive counterpart
    // in long long.
    unsigned long long e =
        negative ? 0ull - (unsigned long long)exponent : (unsigned long long)exponent;
    double result = 1.0;
    double b = base;
    while (e != 0)
    {
        if ((e & 1ull) != 0)
            result *= b;
        b *= b;
        e >>= 1;
    }
    return negative ? 1.0 / result : result;
}

namespace
{
/// P(k) for n carbon atoms.
double ComputeAbundance(long long n, int k)
{
    // For 45 atoms, P(0) is about 0.605 and P(1) about 0.306.
    if (k < 0 || k > n)
        return 0.0;
    return Binomial(n, k) * PowerBySquaring(kHeavy, k) * PowerBySquaring(kLight, n - k);
}

/// ComputeAbundance's values for the carbon counts and first terms of peptide ions, made once.
class AbundanceTable
{
public:
    static constexpr long long kCarbons = 1024;
    static constexpr int kTerms = 8;

    AbundanceTable()
    {
        for (long long n = 0; n < kCarbons; ++n)
            for (int k = 0; k < kTerms; ++k)
                m_values[std::size_t(n * kTerms + k)] = ComputeAbundance(n, k);
    }

    // Does no range check: callers must test n and k against kCarbons and kTerms first.
    [[nodiscard]] double Get(long long n, int k) const
    {
        return m_values[std::size_t(n * kTerms + k)];
    }

private:
    std::vector<double> m_values = std::vector<double>(std::size_t(kCarbons * kTerms));
};

const AbundanceTable& Table()
{
    static const AbundanceTable table;
    return table;
}

/// P(k) for n carbon atoms: ComputeAbundance, from the table where it holds the value.
double AbundanceOfCarbons(long long n, int k)
{
    if (n >= 0 && n < AbundanceTable::kCarbons && k >= 0 && k < AbundanceTable::kTerms)
        return Table().Get(n, k);
    return ComputeAbundance(n, k);
}

/// The m/z of pixels of an MS-Run, as Gel::PixelToValue gives it, with the axis looked up once.
class MzOfPixels
{
public:
    explicit MzOfPixels(const Gel* gel)
    {
        if (gel == nullptr)
            return;
        m_known = true;
        const MSImageAxes* axes = gel->GetAxes();
        if (axes == nullptr || axes->GetXAxis() == nullptr || axes->GetYAxis() == nullptr)
            return;
        // The pointer is borrowed from the MS-Run's axes, so this object must not outlive them.
        m_axis = axes->GetXAxis();
        m_size = m_axis->GetSize();
        m_transposed = axes->IsTransposed();
    }

    [[nodiscard]] double Get(const QPoint& pixel) const
    {
        if (!m_known)
            return 0.0;
        if (m_axis == nullptr)
            return kNoValue;
        // The m/z axis is the first one, and y runs along it when the image is transposed.
        const int index = m_transposed ? pixel.y : pixel.x;
        return index >= 0 && index < m_size ? m_axis->GetValue(index) : kNoValue;
    }

private:
    bool m_known = false; // false without an MS-Run: m/z 0
    const ImageAxes::Axis* m_axis = nullptr;
    int m_size = 0;
    bool m_transposed = false;
};
} // namespace

double IsotopeAbundance(int z, double mz, int k)
{
    return AbundanceOfCarbons(CarbonCount(z, mz), k);
}

double IsotopeAbundanceComputed(int z, double mz, int k)
{
    return ComputeAbundance(CarbonCount(z, mz), k);
}

void ComputeIsotopeModel(int z, double mz, int count, std::vector<double>& out)
{
    out.resize(std::size_t(count > 0 ? count : 0));
    for (int k = 0; k < count; ++k)
        out[std::size_t(k)] = IsotopeAbundance(z, mz, k);
}

MainIsotopes FindMainIsotopes(const Charge& group)
{
    MainIsotopes best;
    const NDynamicArray<BaseSpot*>& members = group.GetChildren();
    const int n = members.GetCount();
    if (n == 0)
        return best;
    const MzOfPixels mzOf(group.GetGel());
    static const AbundanceTable& table = Table();
    const int charge = group.GetCharge();
    for (int j = 0; j < n; ++j)
    {
        // The start member's m/z sets the carbon count for its whole series.
        const double mz = mzOf.Get(members[j]->GetPosition());
        // The model's terms one by one, as ComputeIsotopeModel gives them.
        const long long carbons = CarbonCount(charge, mz);
        const bool tabled = carbons >= 0 && carbons < AbundanceTable::kCarbons;
        double score = 0.0;
        int apex = 0;
        double apexP = 0.0;
        for (int k = j; k < n; ++k)
        {
            const double p = tabled && k - j < AbundanceTable::kTerms
                                 ? table.Get(carbons, k - j)
                                 : AbundanceOfCarbons(carbons, k - j);
            score += p * members[k]->GetValues().Get(SpotValue::kIntensity);
            // The apex is where the model peaks, not the strongest member; equal terms keep the
            // earlier one.
            if (p > apexP)
            {
                apexP = p;
                apex = k;
            }
        }
        // On equal scores the earlier start stays. With intensities 100 and 50 at 45 atoms, start
        // 0 scores 60.5 + 15.3 = 75.8 and start 1 about 30.3, so first is 0. Without a positive
        // score, first and apex remain -1.
        if (score > 0.0 && score > best.score)
        {
            best.first = j;
            best.apex = apex;
            best.score = score;
        }
    }
    return best;
}
