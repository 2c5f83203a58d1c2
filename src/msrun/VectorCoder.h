#pragma once

#include "base/NDynamicArray.h"
#include "msrun/VectorMultiResolution.h"
#include "numeric/NVector.h"

#include <array>
#include <cstdint>
#include <span>

class NFile;

/// Lossless coder of one row of 32-bit integers into 32-bit words that can be decoded at any of
/// the row's horizontal resolutions by reading only their leading words. The row is taken
/// through the multi-level transform; the coarse band (as differences) and the detail levels,
/// coarsest first, are written with a parameter-k code chosen per row, and subtrees that are zero
/// down to the pixels are signalled by one bit (zero trees).
///
/// Words hold their bits from bit 0 upward and go to the file little-endian. The first 5 bits of
/// a row give k.
class VectorCoder : public VectorMultiResolution
{
public:
    /// Coding state of one coefficient.
    enum State : std::uint8_t
    {
        kKnownZero = 0x40,    // under a zero tree: nothing is written
        kZeroTreeRoot = 0x41, // every sample under it is 0: one 1 bit
        kCoded = 0x80,        // the value is written
        kFlagged = 0x81,      // coarse value 0 but not all zero: a 0 bit, then the value
    };

    /// Largest code parameter a writer chooses.
    static constexpr int kMaxParameter = 23;

    class Writer;
    class Reader;

    [[nodiscard]] bool SetUp(int levelCount, int length) override;

protected:
    NDynamicArray<std::int32_t> m_coefficients; // length coefficients in coefficient order
    NDynamicArray<std::uint8_t> m_states;       // one per element
};

/// Codes rows of the length given to SetUp.
class VectorCoder::Writer : public VectorCoder
{
public:
    /// Replaces words by the coded row; row holds GetLength() values.
    virtual void Encode(std::span<const std::int32_t> row, NDynamicArray<std::uint32_t>& words);

private:
    /// One level of the transform over the n values of input (the row, or the coarse band in
    /// the work buffer); the coarse band goes to the work buffer.
    template <bool fromRow>
    void ForwardStep(int n, const std::int32_t* input, std::int32_t* details);
    /// Marks the children of zero details as known zero and answers the code parameter that
    /// writes the row in the fewest bits.
    int MarkZeroTreesAndChooseParameter();
};

/// Decodes rows of the length given to SetUp from an open file. A row that ends before its
/// values, or whose codes could not have been written, throws NIOException naming the file.
class VectorCoder::Reader : public VectorCoder
{
public:
    Reader();

    /// Decodes the row at the file's position, byteSize bytes long, at resolution r into out
    /// (sized with one element of margin on each side). With keepCoefficients the coefficients
    /// of the decoded levels stay in the coefficient buffer (see GetCoefficients).
    void DecodeRow(NVector<std::int32_t>& out, int r, NFile& file, std::uint32_t byteSize,
                   bool keepCoefficients = true);
    /// Rebuilds row at resolution r into out without reading.
    void RebuildRow(const Data& row, NVector<std::int32_t>& out, int r);
    /// The row's coefficients after a decode at resolution 0.
    [[nodiscard]] std::span<const std::int32_t> GetCoefficients() const
    {
        return {m_coefficients.GetItems(), std::size_t(m_coefficients.GetCount())};
    }

    /// The inverse of a step whose details were freed of their prediction.
    void InverseStep(std::int32_t* values, int coarseCount, const std::int32_t* details,
                     int pairCount) const override;

private:
    static constexpr int kBufferBytes = 4096;

    /// The bit reader's position; a decode keeps it in locals so that it stays in registers.
    struct Cursor
    {
        std::uint64_t bits = 0; // the next bit is bit 0; the bits above count are 0
        int count = 0;
        const std::uint8_t* next = nullptr; // next word in the buffer
        const std::uint8_t* end = nullptr;
        int k = 0;
    };

    /// Reads the next piece of the row (at most kBufferBytes) into the buffer; false at its end.
    bool LoadPiece();
    /// Adds the next word to the cursor's bits (count must be at most 32); false at the end.
    bool Fill(Cursor& cursor);
    std::uint32_t GetBits(Cursor& cursor, int count);
    bool GetBit(Cursor& cursor);
    std::int32_t GetValue(Cursor& cursor);
    std::int32_t GetLongValue(Cursor& cursor);
    std::int32_t FinishValue(Cursor& cursor, int zeros);
    template <bool keep>
    void DecodeLevel(Cursor& cursor, std::int32_t* v, int c, int h, std::int32_t* details);
    [[noreturn]] void Fail(const char* reason) const;

    NFile* m_file = nullptr; // not owned; the file of the row being read
    std::uint32_t m_rowSize = 0;
    std::uint32_t m_remaining = 0; // bytes of the row not yet read from the file
    int m_bufferSize = 0;
    std::array<std::uint8_t, kBufferBytes> m_buffer{};
};
