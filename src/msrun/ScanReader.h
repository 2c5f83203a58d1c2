#pragma once

#include "base/NFilePath.h"
#include "msrun/ScanVectorCoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class NFile;

namespace MSFile
{

/// Decodes spectrum records written by SpectrumWriter, from a file through a buffer or from
/// memory. Reading never passes the end of the record (or of the block being read): coded data
/// that would, or that hold values no writer makes, throw NIOException naming the file.
class SpectrumReader : public VectorCoder
{
public:
    static constexpr int kBufferSize = 4096;

    /// The record of size bytes at start in file, an open file that must outlive the reads.
    /// index, when not negative, names the spectrum in messages.
    void SetSource(NFile& file, std::uint64_t start, std::uint64_t size, int index);
    /// A record held in memory, which must outlive the reads.
    void SetSource(std::span<const std::uint8_t> record);

    /// The block at level (clamped to 0 .. level count): GetBandLength(level) values. The
    /// maximum is read from the stream unless given.
    void DecodeBlock(std::vector<std::int32_t>& out, std::optional<std::int32_t> maximum,
                     int level);

    /// The next count (0 .. 32) bits, the first one in bit 0.
    [[nodiscard]] std::uint32_t ReadBits(int count)
    {
        while (m_bitCount < count)
        {
            m_bits |= std::uint64_t(NextByte()) << m_bitCount;
            m_bitCount += 8;
        }
        const std::uint32_t value = std::uint32_t(m_bits & ((std::uint64_t(1) << count) - 1));
        m_bits >>= count;
        m_bitCount -= count;
        return value;
    }
    /// The value code with parameter k; magnitudes of more than maxBits bits are damage.
    [[nodiscard]] std::int64_t ReadValue(int k, bool withSign, int maxBits);
    /// A code parameter (5 bits) no larger than maxK.
    [[nodiscard]] int ReadK(int maxK);

    /// Bytes of the record consumed so far (a byte partly read counts).
    [[nodiscard]] std::uint64_t GetBytePosition() const { return m_dataOffset + m_index; }
    [[nodiscard]] std::uint64_t GetRecordSize() const { return m_recordSize; }
    /// Moves to a byte of the record, dropping the bits left of the current byte.
    void SkipTo(std::uint64_t offset);
    /// Reading stops at this byte of the record (at most the record size).
    void SetLimit(std::uint64_t end);

    /// Throws the NIOException for damaged coded data.
    [[noreturn]] void Damaged(const char* reason) const;

private:
    std::uint8_t NextByte()
    {
        if (m_index == m_dataCount || m_dataOffset + m_index >= m_limit)
            Refill();
        return m_data[m_index++];
    }
    void Refill();
    std::uint32_t ReadBounded(std::uint32_t bound, int k);

    // The bytes of the record at hand: m_dataCount bytes from record offset m_dataOffset.
    const std::uint8_t* m_data = nullptr;
    std::size_t m_dataCount = 0;
    std::uint64_t m_dataOffset = 0;
    std::size_t m_index = 0;
    std::uint64_t m_recordSize = 0;
    std::uint64_t m_limit = 0;

    NFile* m_file = nullptr; // not owned; null for a record in memory
    std::uint64_t m_fileStart = 0;
    std::int64_t m_filePosition = -1; // where the next file read starts; -1 unknown
    std::vector<std::uint8_t> m_buffer;
    NFilePath m_path;
    int m_recordIndex = -1;

    std::uint64_t m_bits = 0; // bits loaded and not yet read, from bit 0
    int m_bitCount = 0;
};

/// The bins first .. last (positions at level, clamped to the spectrum) of the spectrum of
/// binCount bins coded in blocks of 2^shift bins at the reader's record; an empty range gives an
/// empty output. Throws NIOException for a damaged record.
void DecodeSpectrumRange(SpectrumReader& reader, int shift, int binCount, int level,
                         std::int64_t first, std::int64_t last, std::vector<std::int32_t>& out);

} // namespace MSFile
