#include "msrun/MassScale.h"

#include <algorithm>
#include <cmath>

namespace MSFile
{

namespace
{
constexpr int kMinThreshold = -128;
constexpr int kMaxThreshold = 127;

int SegmentBits(int n)
{
    return std::min(n, 4);
}
} // namespace

void OctaveTable::SetUp(int n)
{
    m_bits = SegmentBits(n);
    m_segmentCount = 1 << m_bits;
    const double step = 1.0 / m_segmentCount;
    m_y[0] = 0.0;
    for (int j = 0; j <= m_segmentCount; ++j)
    {
        m_x[j] = 1.0 + j * step;
        if (j > 0)
            m_y[j] = m_y[j - 1] + step / m_x[j - 1]; // left Riemann sum of 1 / x
    }
    const double scale = std::ldexp(1.0, n) / m_y[m_segmentCount];
    for (int j = 0; j <= m_segmentCount; ++j)
        m_y[j] *= scale;
    for (int j = 0; j < m_segmentCount; ++j)
    {
        m_slope[j] = (m_y[j + 1] - m_y[j]) / (m_x[j + 1] - m_x[j]);
        m_inverseSlope[j] = 1.0 / m_slope[j];
    }
}

std::int64_t OctaveTable::Lookup(double x) const
{
    // The top s bits of x's binary fraction; x - 1 and its scaling are exact on [1, 2). An x
    // that rounded up to 2 stays on the last segment, which ends at 2^n.
    const int j = std::clamp(int((x - 1.0) * m_segmentCount), 0, m_segmentCount - 1);
    const double y = (x - m_x[j]) * m_slope[j] + m_y[j];
    return std::llround(y);
}

double OctaveTable::InverseLookup(double y) const
{
    int j = 0;
    if (m_segmentCount >= 2)
    {
        // The last j with Y[j] <= y, kept to a segment.
        const double* end = m_y + m_segmentCount; // Y[2^s] would start no segment
        j = int(std::upper_bound(m_y + 1, end, y) - m_y) - 1;
    }
    return (y - m_y[j]) * m_inverseSlope[j] + m_x[j];
}

void MassScale::SetUp(int a, int b)
{
    m_a = a;
    m_b = b;
    m_threshold = std::ldexp(1.0, b); // exact, as repeated squaring
    m_f0 = 0;
    m_upper.SetUp(a);
    m_lower.SetUp(a + 1);
}

bool MassScale::SetUpFromParams(const MassScaleParams& params)
{
    if (params.octaveBits > OctaveTable::kMaxBits)
        return false;
    SetUp(params.octaveBits, params.threshold);
    m_f0 = params.binOffset;
    return true;
}

MassScaleParams MassScale::GetParams() const
{
    MassScaleParams params;
    params.octaveBits = std::uint8_t(m_a);
    params.threshold = std::int8_t(m_b);
    params.binOffset = m_f0;
    return params;
}

std::int32_t MassScale::ToBin(double mass) const
{
    // A negative mass would take the mantissa of a number below 1.
    if (std::isnan(mass) || mass < 0.0)
        return kNoBin;
    std::int64_t bin = 0;
    if (mass < m_threshold)
    {
        bin = m_lower.Lookup(mass / m_threshold + 1.0);
    }
    else if (std::isinf(mass))
    {
        return std::numeric_limits<std::int32_t>::max();
    }
    else
    {
        int e = 0;
        const double x = 2.0 * std::frexp(mass, &e); // mass = x 2^(e - 1), x in [1, 2)
        bin = m_upper.Lookup(x) + (std::int64_t(e - 1) - m_b) * (std::int64_t(1) << m_a) +
              (std::int64_t(1) << (m_a + 1));
    }
    bin -= m_f0;
    return std::int32_t(std::clamp<std::int64_t>(bin, std::int64_t(kNoBin) + 1,
                                                 std::numeric_limits<std::int32_t>::max()));
}

double MassScale::FromBin(std::int32_t bin) const
{
    const std::int64_t k = std::int64_t(bin) + m_f0;
    const std::int64_t lowerCount = std::int64_t(1) << (m_a + 1);
    if (k < lowerCount)
        return (m_lower.InverseLookup(double(k)) - 1.0) * m_threshold;
    const std::int64_t octave = std::int64_t(1) << m_a;
    const std::int64_t q = (k - lowerCount) / octave;
    const std::int64_t r = (k - lowerCount) % octave;
    // Far beyond the doubles' exponents the mass is infinite either way.
    const std::int64_t exponent = std::min<std::int64_t>(m_b + q, 4096);
    return std::ldexp(m_upper.InverseLookup(double(r)), int(exponent));
}

double MassScale::HarmonicSum(int n)
{
    const int count = 1 << SegmentBits(n);
    const double step = 1.0 / count;
    double sum = 0.0;
    for (int k = 0; k < count; ++k)
        sum += step / (1.0 + k * step);
    return sum;
}

int MassScale::GetOctaveBits(double w, double& achieved)
{
    const auto halfWidth = [](int i) { return HarmonicSum(i) / std::ldexp(1.0, i + 1); };
    int i = OctaveTable::kMaxBits;
    if (w > 0.0)
    {
        const double start = std::ceil(std::log2(HarmonicSum(OctaveTable::kMaxBits) / w)) - 1.0;
        // Coarser than one bin per octave lies outside the scale: start at 0 bits.
        i = int(std::clamp(start, 0.0, double(OctaveTable::kMaxBits)));
    }
    while (halfWidth(i) > w)
    {
        if (i == OctaveTable::kMaxBits)
        {
            achieved = halfWidth(i);
            return OctaveTable::kMaxBits + 1;
        }
        ++i;
    }
    achieved = halfWidth(i);
    return i;
}

bool MassScale::SetUpFromRange(double mMin, double mMax, std::int32_t maxBins, double r0, double r1)
{
    if (!std::isfinite(mMin) || !std::isfinite(mMax) || !(mMax > 0.0) || mMin >= mMax ||
        maxBins < 1)
        return false;
    mMin = std::max(mMin, 0.0);
    const bool lowerGiven = r0 > 0.0;
    const bool upperGiven = r1 > 0.0;
    double achieved = 0.0;
    int a = 0;
    int b = 0;
    if (!upperGiven)
    {
        // The whole range lies below the threshold.
        b = int(std::ceil(std::log2(mMax)));
        a = GetOctaveBits(r0, achieved) + b;
    }
    else
    {
        a = GetOctaveBits(r1, achieved);
        const int e = int(std::floor(std::log2(mMin > 0.0 ? mMin : 1e-16)));
        if (!lowerGiven)
        {
            b = e;
        }
        else
        {
            const int i0 = GetOctaveBits(r0, achieved);
            b = std::min(a - i0, e);
            if (std::ldexp(1.0, b) > mMax)
            {
                b = int(std::ceil(std::log2(mMax)));
                a = b + i0;
            }
        }
    }
    bool reached = true;
    if (a > OctaveTable::kMaxBits || a < 0)
    {
        a = std::clamp(a, 0, OctaveTable::kMaxBits);
        reached = false;
    }
    if (b > kMaxThreshold || b < kMinThreshold)
    {
        b = std::clamp(b, kMinThreshold, kMaxThreshold);
        reached = false;
    }
    const auto place = [&]()
    {
        SetUp(a, b);
        m_f0 = 0;
        m_f0 = ToBin(mMin);
    };
    place();
    while (std::int64_t(ToBin(mMax)) > std::int64_t(maxBins) - 1)
    {
        reached = false;
        // Fewer bins: a higher threshold when both resolutions are given, else fewer bits.
        if ((lowerGiven && upperGiven && b < kMaxThreshold) || a == 0)
        {
            if (b == kMaxThreshold)
                break; // nothing left to give: the caller sees the bin count
            ++b;
        }
        else
        {
            --a;
        }
        place();
    }
    return reached;
}

} // namespace MSFile
