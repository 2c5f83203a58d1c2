#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace MSFile
{

/// Band layout of the maximum pyramid of one vector length: each level keeps the larger value of
/// every pair, an unpaired last value going up unchanged, until one value is left.
class VectorMultiResolution
{
public:
    virtual ~VectorMultiResolution() = default;

    /// length >= 1.
    virtual void SetUp(int length);

    [[nodiscard]] int GetLength() const { return m_length; }
    [[nodiscard]] int GetLevelCount() const { return int(m_highLengths.size()); }
    /// Values of the band that level receives: the length at level 0, 1 at the level count.
    [[nodiscard]] int GetBandLength(int level) const;

protected:
    int m_length = 0;
    std::vector<int> m_lowLengths;  // coarse values after each level
    std::vector<int> m_highLengths; // pairs (details) of each level
};

/// Coding state of one position or pair of the pyramid.
enum class SpectrumState : std::uint8_t
{
    Zero = 0x10,     // zero, known from above
    ZeroPair = 0x11, // both samples of the pair are 0
    Normal = 0x20,
    SingleEven = 0x40,    // one non-zero sample below, on the even side
    SingleOdd = 0x41,     // one non-zero sample below, on the odd side
    Sample = 0x60,        // a sample before pairing, or the unpaired last value of a band
    EscapeOddZero = 0xE0, // odd sample 0, even sample single
    EscapeEvenZero = 0xE1 // even sample 0, odd sample single
};

/// Coding context of one detail coefficient.
struct Context
{
    /// The coded magnitude lies in 0 .. bound; 0 codes nothing.
    std::uint32_t bound = 0;
    std::uint32_t lo1 = 0; // lo + 1
    std::uint32_t hi1 = 0; // hi + 1
    std::uint8_t state = 0;
};

/// Pyramid with its coefficients (block maximum, then the details from the coarsest level to
/// level 0) and one state per position; shared by the spectrum writer and reader.
class VectorCoder : public VectorMultiResolution
{
public:
    static constexpr int kMaxSharedDetails = 64; // coarser levels share the block's first k
    static constexpr int kMaxK = 23;
    static constexpr int kKBits = 5;

protected:
    /// The prediction of a pair's detail from its coarse value c > 0, the coarse value d
    /// before it and the sample x after it.
    struct Prediction
    {
        std::int64_t t = 0;
        std::int64_t lo1 = 0;
        std::int64_t hi1 = 0;
    };
    static Prediction Predict(std::int64_t c, std::int64_t d, std::int64_t x)
    {
        Prediction p;
        if (c < d && x >= c)
        {
            // Valley: no prediction.
            p.lo1 = p.hi1 = c + 1;
            return p;
        }
        p.t = ((d > x) ? x - c : c - d) >> 1;
        p.lo1 = c - p.t + 1;
        p.hi1 = c + p.t + 1;
        return p;
    }

    static bool Has(std::uint8_t state, std::uint8_t bits) { return (state & bits) != 0; }

    /// Grows the working vector and the states to n positions at least (coefficients with them
    /// when asked); they keep their size across blocks.
    void Reserve(int n, bool withCoefficients);

    std::vector<std::int32_t> m_work;         // one margin value on each side
    std::vector<std::int64_t> m_coefficients; // prediction residuals reach 1.5 x the maximum
    std::vector<std::uint8_t> m_states;

    std::int32_t* Values() { return m_work.data() + 1; }
};

/// Bits needed for v: 0 for 0, 1 for 1, 2 for 2 and 3, ...
inline int BitLength(std::uint64_t v)
{
    return int(std::bit_width(v));
}

} // namespace MSFile
