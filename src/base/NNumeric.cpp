/*
 * Two groups of stateless helpers work on doubles. The binary ones view a number as its 64-bit
 * pattern and mask, shift or add there; the decimal ones scale by powers of ten.
 * RoundToSignificantDigits relies on SplitDecimalExponent to bring the number into [1, 10) before
 * it rounds. Only these two test for infinity and NaN.
 */
#include "base/NNumeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
constexpr int kFractionBits = 52;
constexpr std::uint64_t kExponentMask = std::uint64_t(0x7FF) << kFractionBits;
constexpr std::uint64_t kExponentBias = 1023;
// Largest n for which 10^n is a finite double.
constexpr int kMaxPowerOfTen = 308;

std::uint64_t Bits(double x)
{
    return std::bit_cast<std::uint64_t>(x);
}

double FromBits(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

/// 10^n for n >= 0 by repeated squaring.
double PowerOfTen(int n)
{
    double result = 1.0;
    double square = 10.0;
    while (n > 0)
    {
        if (n & 1)
            result *= square;
        n >>= 1;
        if (n > 0)
            square *= square;
    }
    return result;
}
} // namespace

int LeadingFractionBits(double x, int n)
{
    n = std::clamp(n, 0, 32);
    const std::uint64_t mask = (std::uint64_t(1) << n) - 1;
    // For 1.5 and n = 2 the top fraction bits are 10, so the result is 2; n = 0 makes the mask 0
    // and gives 0.
    return static_cast<int>((Bits(x) >> (kFractionBits - n)) & mask);
}

double SplitBinaryExponent(double x, int& exponent)
{
    const std::uint64_t bits = Bits(x);
    // 10.0 gives exponent 3 and returns 1.25. Zero is not singled out: it gives exponent -1023 and
    // returns 1.0.
    exponent = static_cast<int>((bits & kExponentMask) >> kFractionBits) - int(kExponentBias);
    return FromBits((bits & ~kExponentMask) | (kExponentBias << kFractionBits));
}

double AddToBinaryExponent(double x, int n)
{
    // Unsigned arithmetic: a negative n wraps to a subtraction from the exponent field.
    return FromBits(Bits(x) + (static_cast<std::uint64_t>(std::int64_t(n)) << kFractionBits));
}

double AddToBinaryExponentNonZero(double x, int n)
{
    // Zero's exponent field is 0, so adding n = 1 to it would make 2^-1022 instead of 0.
    return x == 0 ? 0.0 : AddToBinaryExponent(x, n);
}

double SplitDecimalExponent(double x, int& exponent)
{
    exponent = 0;
    if (x == 0 || !std::isfinite(x))
        return x == 0 ? 0.0 : x;
    double magnitude = std::fabs(x);
    int e = static_cast<int>(std::floor(std::log10(magnitude)));
    if (e >= 0)
    {
        magnitude /= PowerOfTen(e);
    }
    else
    {
        // Below 1e-308 the power itself would overflow: scale into the normal range first.
        int n = -e;
        if (n > kMaxPowerOfTen)
        {
            // For 5e-320, n is 320: the number is multiplied by 10^12 here and by 10^308 below.
            magnitude *= PowerOfTen(n - kMaxPowerOfTen);
            n = kMaxPowerOfTen;
        }
        magnitude *= PowerOfTen(n);
    }
    // The logarithm and the scaling both round, so the magnitude can land just outside [1, 10);
    // one step brings it back.
    if (magnitude < 1)
    {
        --e;
        magnitude *= 10;
    }
    else if (magnitude >= 10)
    {
        ++e;
        magnitude /= 10;
    }
    exponent = e;
    return std::signbit(x) ? -magnitude : magnitude;
}

int RoundToSignificantDigits(double x, int digits, int& exponent)
{
    exponent = 0;
    if (x == 0 || !std::isfinite(x))
        return 0;
    digits = std::clamp(digits, 1, 8);
    int e = 0;
    const double m = SplitDecimalExponent(std::fabs(x), e);
    const double scale = PowerOfTen(digits - 1);
    const double h = m * scale;
    const double r = std::round(h);
    // 9.996 to 3 digits: h is 999.6 and r is 1000, so r / scale reaches 10. The exponent goes up
    // by one and 99.96 rounds to 100, which keeps the result at 3 digits.
    if (r / scale >= 10)
    {
        // Rounding carried into a new leading digit.
        exponent = e + 1;
        return static_cast<int>(std::round(h / 10));
    }
    exponent = e;
    return static_cast<int>(r);
}
