#pragma once

#include "msrun/ScanVectorCoder.h"

#include <cstdint>
#include <span>
#include <vector>

namespace MSFile
{

/// Codes vectors of non-negative intensities into a bit stream, packed from bit 0 of each byte
/// upward (the same bytes as 32-bit little-endian words filled from bit 0).
class SpectrumWriter : public VectorCoder
{
public:
    void SetUp(int length) override;

    /// Codes vector[range.first .. range.last] (non-negative values) and answers its maximum. A
    /// range over the whole vector also codes the maximum; a block of a longer vector leaves it
    /// to the caller.
    std::int32_t EncodeBlock(std::span<const std::int32_t> vector, int first, int last);

    void WriteBits(std::uint32_t value, int count);
    /// The value code: the magnitude with parameter k, then a sign bit when signed and not 0.
    void WriteValue(std::int64_t value, int k, bool withSign);
    /// Pads to the next byte, with a whole zero byte when already there (between blocks).
    void AlignBlock();
    /// Pads the last byte; the stream is then complete.
    void Finish();

    [[nodiscard]] std::int64_t GetBitCount() const
    {
        return std::int64_t(m_bytes.size()) * 8 + m_pendingBits;
    }
    [[nodiscard]] const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }
    /// Empties the stream.
    void Clear();

private:
    void Transform(const std::int32_t* values, int n);
    void PassStatesDown();
    int ChooseK(int begin, int end) const;
    void WriteBounded(std::uint32_t value, std::uint32_t bound, int k);

    std::vector<Context> m_contexts;
    std::vector<std::int32_t> m_evens; // even samples of the band being transformed

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_pending = 0;
    int m_pendingBits = 0;
};

/// Codes one spectrum (N = spectrum size bins, N >= 1, values >= 0) in blocks of 2^shift bins
/// into record; answers the record's size in bytes.
std::uint64_t EncodeSpectrum(std::span<const std::int32_t> spectrum, int shift,
                             std::vector<std::uint8_t>& record);

} // namespace MSFile
