#pragma once

#include "base/NDynamicArray.h"
#include "base/UnsetAllocator.h"
#include "msrun/VectorMultiResolution.h"
#include "numeric/NVector.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
///
/// A level is decoded from the band above it into a second band, so that every pair can be
/// rebuilt as soon as its detail is read; only the details that are not known zero are visited
/// (a list of them is made from the level above), and the codes are read through a table per
/// code parameter that gives, for the next 10 bits (12 in reads through the index), the value
/// or zero-tree marker they start with and its length, or for a longer code the length of its
/// leading zeros.
class VectorCoder::Reader : public VectorCoder
{
public:
    Reader();

    [[nodiscard]] bool SetUp(int levelCount, int length) override;

    /// Decodes the row at the file's position, byteSize bytes long, at resolution r into out
    /// (sized with one element of margin on each side). With keepCoefficients the coefficients
    /// of the decoded levels stay in the coefficient buffer (see GetCoefficients).
    void DecodeRow(NVector<std::int32_t>& out, int r, NFile& file, std::uint32_t byteSize,
                   bool keepCoefficients = true);
    /// As DecodeRow without keeping the coefficients, for the row at byte offset of the file
    /// (read there without moving the file's position), and for elements first .. last of the
    /// row at resolution r only: the other elements of out are undefined, and the codes of the
    /// finest level decoded that come after those of element first are not read.
    void DecodeRange(NVector<std::int32_t>& out, int r, NFile& file, std::int64_t offset,
                     std::uint32_t byteSize, int first, int last);
    /// Rebuilds row at resolution r into out without reading.
    void RebuildRow(const Data& row, NVector<std::int32_t>& out, int r);
    /// As RebuildRow for elements first .. last only: the other elements of out are undefined.
    /// Each level undoes only the pairs under those elements.
    void RebuildRange(const Data& row, NVector<std::int32_t>& out, int r, int first, int last);

    /// Pairs of a level (0 the finest) from one checkpoint of a row's index entry to the next.
    [[nodiscard]] int GetIndexStep(int level) const { return m_indexSteps[std::size_t(level)]; }
    /// Values of the coarse band from one checkpoint to the next.
    [[nodiscard]] int GetCoarseIndexStep() const { return m_coarseIndexStep; }
    /// 32-bit slots of one row's index entry; 0 when rows of this layout are not indexed.
    [[nodiscard]] int GetIndexSlots() const { return m_indexSlots; }
    /// GetIndexSlots of a reader set up with levelCount and length, without setting one up
    /// (which takes storage in proportion to the length).
    [[nodiscard]] static int CountIndexSlots(int levelCount, int length);
    /// As DecodeRange over the whole row at resolution 0, filling the row's index entry (the
    /// coarse band's checkpoints as bit position and running sum, then per level from the
    /// coarsest the bit position where each block of GetIndexStep(level) pairs starts, first
    /// block first).
    /// The entry is complete only when no exception is thrown.
    void IndexRow(NVector<std::int32_t>& out, NFile& file, std::int64_t offset,
                  std::uint32_t byteSize, std::uint32_t* entry);
    /// As DecodeRange, through the row's index entry: each level is read only from the
    /// checkpoint at or right of the pairs that elements first .. last depend on to the last of
    /// them, and only the bytes of those codes are read from the file. A range of most of the
    /// row, or beyond the coded levels, is decoded as by DecodeRange.
    void DecodeRangeIndexed(NVector<std::int32_t>& out, int r, NFile& file, std::int64_t offset,
                            std::uint32_t byteSize, int first, int last,
                            const std::uint32_t* entry);
    /// Bytes of the file already read, those from file offset start up to end: DecodeRange,
    /// IndexRow and DecodeRangeIndexed take the bytes of a row that lie there from them instead
    /// of reading the file. Null: every row is read from the file. The bytes must stay until
    /// they are replaced.
    void SetFileBytes(const std::uint8_t* bytes, std::int64_t start, std::int64_t end)
    {
        m_fileBytes = bytes;
        m_fileBytesStart = start;
        m_fileBytesEnd = bytes != nullptr ? end : start;
    }
    /// The row's coefficients after a decode at resolution 0.
    [[nodiscard]] std::span<const std::int32_t> GetCoefficients() const
    {
        return {m_coefficients.GetItems(), std::size_t(m_coefficients.GetCount())};
    }

    /// The inverse of a step whose details were freed of their prediction.
    void InverseStep(std::int32_t* values, int coarseCount, const std::int32_t* details,
                     int pairCount) const override;

private:
    /// Bytes read from the file at a time: a decode at a coarse resolution reads only the
    /// leading pieces of a long row.
    static constexpr int kPieceBytes = 16384;
    /// Fewest bytes of a row read first.
    static constexpr std::uint32_t kMinFirstPiece = 512;
    /// Zero bytes kept after the loaded bytes: 64-bit loads may reach past the row's end.
    static constexpr int kPadding = 32;
    /// A level visiting fewer than one pair in this many clears only the values the next level
    /// reads, not its whole band.
    static constexpr int kSparseLevel = 16;

    /// The bit reader's position, kept in locals while a level is decoded so that it stays in
    /// registers.
    struct Cursor
    {
        std::uint64_t bits = 0; // the next bit is bit 0; above count, 0 or the bits that follow
        int count = 0;
        const std::uint8_t* next = nullptr; // first byte not yet in bits
    };
    /// What a code left: the cursor after it, and the value (none for a zero-tree marker).
    struct Decoded
    {
        Cursor cursor;
        std::int32_t value = 0;
        bool zeroTree = false;
        std::uint64_t at = 0; // ReadLongCodeAt: the bit position after the code
    };

    /// n bytes of the row's file from offset into into, from the file bytes when they hold them.
    [[nodiscard]] bool ReadAt(std::int64_t offset, std::uint8_t* into, std::uint32_t n);
    /// Tops the cursor up to at least 56 bits.
    void Refill(Cursor& cursor);
    /// Reads the next piece of the row behind the loaded bytes; fails at the row's end.
    [[gnu::noinline]] const std::uint8_t* LoadPiece(std::size_t offset);
    /// A code the table does not hold: read bit by bit (a marker first when marker).
    [[gnu::noinline]] Decoded DecodeLong(Cursor cursor, bool marker);
    /// Reads the next code: a value, after a zero-tree marker bit when marker. True for a
    /// zero-tree marker (no value).
    [[gnu::always_inline]] bool ReadCode(Cursor& cursor, bool marker, std::int32_t& value);
    /// The bits of the loaded bytes from bit position at on (at least 57); fails when at lies
    /// beyond byte limit.
    [[gnu::always_inline]] std::uint64_t LoadAt(const std::uint8_t* bytes, std::uint64_t limit,
                                                std::uint64_t at) const;
    /// Reads the code at bit position at of the loaded bytes through table, a zero-tree marker
    /// bit first when marker; bits holds at least its first kPeekBits bits. Answers the value
    /// (any value for a zero-tree marker) and sets coded to -1 for a value, 0 for a zero-tree marker;
    /// at and bits move past the code (bits loaded afresh after a longer code).
    [[gnu::always_inline]] std::int32_t ReadCodeAt(const std::uint8_t* bytes, std::uint64_t limit,
                                                   const std::uint16_t* table, std::uint64_t& at,
                                                   std::uint64_t& bits, bool marker,
                                                   std::int32_t& coded);
    /// As ReadLongCode from bit position at of bytes, the loaded bytes; the answer's at is the
    /// bit position past the code. at goes by value so that the callers' positions stay in
    /// registers.
    [[gnu::noinline]] Decoded ReadLongCodeAt(const std::uint8_t* bytes, std::uint64_t at,
                                             bool marker);
    /// As DecodeLong from a cursor that may hold fewer than 56 bits; leaves it refilled.
    [[gnu::noinline]] Decoded ReadLongCode(Cursor cursor, bool marker);
    /// Fails unless the cursor is still within the row's words.
    void CheckEnd(const Cursor& cursor) const;
    void Decode(NVector<std::int32_t>& out, int r, NFile& file, std::int64_t offset,
                std::uint32_t byteSize, bool keep, int first, int last,
                std::uint32_t* entry = nullptr);
    /// Bits of the row read so far.
    [[nodiscard]] std::uint32_t BitPosition(const Cursor& cursor) const
    {
        return std::uint32_t(8 * (cursor.next - m_bytes.data()) - cursor.count);
    }
    /// First slot of level's block starts in an index entry, and their count.
    [[nodiscard]] int IndexBase(int level) const { return m_indexBases[std::size_t(level)]; }
    [[nodiscard]] int IndexBlocks(int level, int pairs) const
    {
        return (pairs + GetIndexStep(level) - 1) / GetIndexStep(level);
    }
    /// Decodes pairs last down to first of a level: the children of the parents in the list,
    /// whose own children go to the next list unless the level is the finest read, from bit
    /// start of the loaded bytes. The codes of the pairs right of need are read past, all but
    /// the last few of them without making their values or children (those few, decoded with
    /// the pairs needed, lie beyond what the next level reads). blocks and step: the level's
    /// checkpoints in the row's index entry.
    template <bool finest>
    void DecodeSpan(std::uint32_t start, std::int32_t* v, int c, int h, std::int32_t* out,
                    int first, int need, int last, const std::uint32_t* blocks, int step);
    /// Mirrors the band's ends for the predictions and carries an unpaired last value into out;
    /// answers the number of details of the level to read, active pointing at the first.
    int StartLevel(std::int32_t* v, int c, int h, std::int32_t* out, const int*& active) const;
    /// Decodes the finest level of a read without keeping its details, for pairs first .. last.
    template <bool record>
    void DecodeLastLevel(Cursor& cursor, std::int32_t* v, int c, int h, std::int32_t* out,
                         int first, int last, std::uint32_t* blocks, int step);
    /// With record, the bit position of each block of step pairs goes to blocks.
    template <bool keep, bool record>
    void DecodeLevel(Cursor& cursor, std::int32_t* v, int c, int h, std::int32_t* out,
                     std::int32_t* details, std::uint32_t* blocks, int step);
    [[noreturn]] void Fail(const char* reason) const;
    /// Lays out the checkpoints of the index entries for the band lengths set up.
    void PlanIndex();

    NFile* m_file = nullptr; // not owned; the file of the row being read
    std::int64_t m_offset = -1; // the row's byte offset in it; -1: read at the file's position
    const std::uint8_t* m_fileBytes = nullptr; // see SetFileBytes
    std::int64_t m_fileBytesStart = 0;
    std::int64_t m_fileBytesEnd = 0;
    std::uint32_t m_rowSize = 0;
    std::uint32_t m_remaining = 0;          // bytes of the row not yet read from the file
    std::uint32_t m_rowBytes = 0;           // bytes of the row's whole words
    std::uint32_t m_loaded = 0;             // bytes of the row in m_bytes
    std::uint32_t m_pieceBytes = 0;         // bytes the next piece reads
    const std::uint8_t* m_limit = nullptr;  // a cursor beyond it needs LoadPiece
    const std::uint32_t* m_table = nullptr; // the code table of the row's parameter
    const std::uint16_t* m_spanTable = nullptr; // the same for a read through the index
    int m_k = 0;
    std::vector<std::uint8_t> m_bytes; // the row's bytes read so far, then kPadding zeros
    const std::uint8_t* m_spanBytes = nullptr; // a read through the index: the row's first byte
    NVector<std::int32_t> m_band;      // the second band, as long as the working vector
    // Details of the level being read that are not known zero; in reads through the index,
    // their parents (p for details 2p + 1 and 2p).
    // Each list is written before it is read, up to its count: grown unfilled.
    std::vector<int, UnsetAllocator<int>> m_active;
    // The same for the next finer level.
    std::vector<int, UnsetAllocator<int>> m_nextActive;
    // The part of it that a second chain of codes finds.
    std::vector<int, UnsetAllocator<int>> m_asideActive;
    int m_activeCount = 0;
    int m_nextCount = 0;
    std::vector<int> m_indexBases; // per level, its first slot in an index entry
    std::vector<int> m_indexSteps; // per level, powers of two
    std::vector<int> m_indexLastSlots; // per level, the slot of its last block
    int m_coarseIndexStep = 0;
    int m_indexSlots = 0;
};
