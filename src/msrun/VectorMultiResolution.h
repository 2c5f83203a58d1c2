#pragma once

#include "base/NDynamicArray.h"
#include "numeric/NVector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

/// Band layout of a vector taken through an integer lifting transform, level after level: each
/// level splits its band into pairs, keeps their means as the next (coarse) band and one detail
/// per pair. Coefficients are kept coarsest first: the final coarse band, then the details of
/// the coarsest level, ..., the details of level 0 last.
class VectorMultiResolution
{
public:
    /// One decoded row kept in memory: length coefficients in coefficient order, the coarse band
    /// as values and every detail freed of its prediction.
    class Data
    {
    public:
        std::vector<std::int32_t> coefficients;
    };

    VectorMultiResolution();
    virtual ~VectorMultiResolution();
    VectorMultiResolution(const VectorMultiResolution&) = delete;
    VectorMultiResolution& operator=(const VectorMultiResolution&) = delete;

    /// Lays out up to levelCount levels over length elements; fewer when the band is down to one
    /// element first. False only when the working storage cannot be had.
    [[nodiscard]] virtual bool SetUp(int levelCount, int length);
    /// Undoes one forward step in place. values holds the coarseCount coarse values (one element
    /// of margin on each side) and receives the 2 x pairCount values of the pairs, followed by
    /// the unpaired last value when coarseCount > pairCount; details are as the forward step
    /// left them, prediction included.
    virtual void InverseStep(std::int32_t* values, int coarseCount, const std::int32_t* details,
                             int pairCount) const;

    [[nodiscard]] int GetLength() const { return m_length; }
    [[nodiscard]] int GetLevelCount() const { return m_levelCount; }
    [[nodiscard]] int GetFinalLowLength() const { return m_finalLowLength; }
    /// Length of the coarse band after level; also the first coefficient of level's details.
    [[nodiscard]] int GetLowLength(int level) const { return m_lowLengths[level]; }
    /// Number of details (pairs) of level.
    [[nodiscard]] int GetHighLength(int level) const { return m_highLengths[level]; }
    /// Elements of the vector at resolution r: the length halved r times, each halving rounding
    /// up.
    [[nodiscard]] int GetResolutionLength(int r) const;

    /// Halves a band of n values count times in place: value j becomes the floor of the mean of
    /// values 2j and 2j + 1, an unpaired last value is kept. Answers the new length.
    static int HalveBand(std::int32_t* values, int n, int count);

    /// While stop (not owned; null for none) is true, SetUp and a reader's decode throw
    /// QAbortException at their next piece of work, leaving the state undefined until the next
    /// SetUp.
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

protected:
    /// Values filled or grown at a time between checks of the stop flag.
    static constexpr std::size_t kFillPiece = std::size_t(1) << 16;

    /// Throws QAbortException when the stop flag is set.
    void CheckStop() const
    {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
            ThrowStop();
    }
    /// Zeroes n values a piece at a time, checking the stop flag before each.
    void FillZeros(std::int32_t* values, int n) const;

    /// The band lengths of SetUp, without the working storage.
    [[nodiscard]] bool SetUpLengths(int levelCount, int length);

    int m_length = 0;
    int m_levelCount = 0;
    int m_finalLowLength = 0;
    NDynamicArray<int> m_lowLengths;
    NDynamicArray<int> m_highLengths;
    NVector<std::int32_t> m_work; // length elements, one of margin on each side
    const std::atomic<bool>* m_stop = nullptr; // see SetStopFlag

private:
    [[noreturn]] static void ThrowStop();
};
