#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class NFile;

/// The bytes of a temporary parse file held in memory while they fit a budget, so that the image
/// building reads them without the file. Points are kept as 32-bit floats where that holds their
/// values exactly, each mass as its step from the one before; what is read back or written out
/// is the file's exact bytes. Reads are fastest front to back.
class TmpFileInMemory
{
public:
    /// Bytes of 16-byte points inside a chunk appended, from its start.
    struct PointRun
    {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    /// budget: most bytes held (memory may take up to one block more).
    explicit TmpFileInMemory(std::size_t budget);
    TmpFileInMemory(const TmpFileInMemory&) = delete;
    TmpFileInMemory& operator=(const TmpFileInMemory&) = delete;
    ~TmpFileInMemory();

    /// Drops what is held.
    void Clear();
    /// Bytes of the file held.
    [[nodiscard]] std::int64_t GetSize() const { return m_size; }

    /// Adds bytes behind what is held; runs (in order, within bytes, each a whole number of
    /// points) mark the points. False, holding nothing more, when the budget would be passed.
    [[nodiscard]] bool Append(std::span<const std::uint8_t> bytes,
                              std::span<const PointRun> runs);
    /// Writes bytes at position over what is held; false when they reach past it or into points
    /// kept as floats.
    [[nodiscard]] bool WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes);
    /// Copies the file's bytes from position into out; answers how many (fewer at the end).
    [[nodiscard]] std::size_t Read(std::int64_t position, std::span<std::uint8_t> out) const;
    /// Writes every held byte to file at its position; false when a write fails.
    [[nodiscard]] bool WriteTo(NFile& file) const;

private:
    /// A stretch of the file: bytes as they are, or coded points.
    struct Segment
    {
        std::int64_t position = 0; // in the file
        std::int64_t length = 0;   // bytes in the file
        std::uint8_t* data = nullptr;
        bool compact = false;
    };
    struct Block;
    /// The next point to decode in a segment of coded points.
    struct Cursor
    {
        std::size_t segment = SIZE_MAX;
        std::size_t point = 0;
        const std::uint8_t* at = nullptr;
        std::uint32_t mass = 0; // the bits of the mass before
    };

    /// Room for size bytes at the end of the last block, or of a new one.
    [[nodiscard]] std::uint8_t* Reserve(std::size_t size);
    void AddBytes(const std::uint8_t* bytes, std::size_t length);
    void AddPoints(const std::uint8_t* bytes, std::size_t length);
    /// Puts the cursor at point of coded segment index.
    void MoveTo(std::size_t index, std::size_t point) const;
    /// The 16 bytes of the point at the cursor; the cursor moves past it.
    void DecodePoint(std::uint8_t* out) const;
    /// The segment holding position; m_segments.size() when none does.
    [[nodiscard]] std::size_t Find(std::int64_t position) const;

    std::size_t m_budget;
    std::size_t m_held = 0; // bytes used in the blocks
    std::int64_t m_size = 0;
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<Segment> m_segments;
    mutable Cursor m_cursor; // where the last read stopped: the next read goes on from there
};
