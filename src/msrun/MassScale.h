#pragma once

#include <cstdint>
#include <limits>

namespace MSFile
{

/// Piecewise-linear approximation of y = 2^n log2(x) on [1, 2], in 2^min(n, 4) segments.
class OctaveTable
{
public:
    static constexpr int kMaxBits = 30;

    /// n in 0 .. kMaxBits.
    void SetUp(int n);

    /// T(x) for x in [1, 2], rounded half away from zero; 0 .. 2^n.
    [[nodiscard]] std::int64_t Lookup(double x) const;
    /// T^-1(y), not rounded; values outside 0 .. 2^n continue the end segments.
    [[nodiscard]] double InverseLookup(double y) const;

private:
    static constexpr int kMaxSegments = 16;

    int m_bits = 0;         // s: segment selector bits
    int m_segmentCount = 1; // 2^s
    double m_x[kMaxSegments + 1] = {};
    double m_y[kMaxSegments + 1] = {};
    double m_slope[kMaxSegments] = {};
    double m_inverseSlope[kMaxSegments] = {};
};

/// Parameters of a mass scale as the spectra file and the m/z axis store them.
struct MassScaleParams
{
    std::uint8_t octaveBits = 0; // a
    std::int8_t threshold = 0;   // b
    std::int32_t binOffset = 0;  // f0
};

/// Masses to bins of constant relative width: 2^a bins per octave above the threshold 2^b and
/// 2^(a+1) bins of smoothly growing width from mass 0 to the threshold; bin f0 is bin 0.
class MassScale
{
public:
    /// The bin of a negative or NaN mass.
    static constexpr std::int32_t kNoBin = std::numeric_limits<std::int32_t>::min();
    /// The largest bin count a scale is set up for by the spectra file's writer.
    static constexpr std::int32_t kMaxBinCount = 100000000;

    MassScale() { SetUp(0, 0); }

    /// a in 0 .. 30, b in -128 .. 127; f0 becomes 0.
    void SetUp(int a, int b);
    /// False, with the scale unchanged, for parameters outside those ranges.
    [[nodiscard]] bool SetUpFromParams(const MassScaleParams& params);
    [[nodiscard]] MassScaleParams GetParams() const;

    /// kNoBin for a negative or NaN mass; bins beyond the 32-bit range saturate.
    [[nodiscard]] std::int32_t ToBin(double mass) const;
    /// The mass at the start of bin; infinite beyond the range of doubles.
    [[nodiscard]] double FromBin(std::int32_t bin) const;

    /// Chooses a and b for the masses mMin .. mMax (0 <= mMin < mMax, mMax finite; a negative
    /// mMin counts as 0) with at most maxBins bins, and the relative half widths r0 below the
    /// threshold and r1 above it (not given when not positive); mMin falls in bin 0. False when
    /// the resolutions cannot be reached (the scale is then the nearest one that fits), and
    /// false with the scale unchanged for a range outside those bounds.
    [[nodiscard]] bool SetUpFromRange(double mMin, double mMax, std::int32_t maxBins, double r0,
                                      double r1);

    /// The octave bits for the relative half width w, and the half width they reach; 31 when
    /// not even 30 bits reach it.
    static int GetOctaveBits(double w, double& achieved);
    /// The sum of 1 / x over the left ends of the table's 2^min(n, 4) segments of [1, 2].
    static double HarmonicSum(int n);

    [[nodiscard]] int GetOctaveBits() const { return m_a; }
    [[nodiscard]] int GetThresholdExponent() const { return m_b; }
    [[nodiscard]] std::int32_t GetBinOffset() const { return m_f0; }
    void SetBinOffset(std::int32_t f0) { m_f0 = f0; }

private:
    std::int32_t m_f0 = 0;
    int m_a = 0;
    int m_b = 0;
    double m_threshold = 1.0; // 2^b
    OctaveTable m_upper;      // n = a, above the threshold
    OctaveTable m_lower;      // n = a + 1, below it
};

} // namespace MSFile
