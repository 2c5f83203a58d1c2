/*
 * Keeps the bytes of a file in memory up to a budget, packing runs of mass and intensity doubles
 * where that loses nothing. Append cuts its input into raw and packed segments that follow one
 * another without gaps in file position, with their bytes placed in large blocks by Reserve. Read
 * looks up the segment of a position with Find and copies it or decodes it point by point. Packed
 * points can only be decoded in order, so m_cursor remembers where decoding stopped and reading
 * front to back need not start over. WriteAt changes raw segments in place, and WriteTo sends
 * everything to a file through Read.
 */
#include "import/TmpFileInMemory.h"

#include "base/LargePages.h"
#include "base/NException.h"
#include "base/NFile.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#endif

namespace
{
/// Bytes of one block of memory; blocks are aligned for large pages.
constexpr std::size_t kBlockSize = std::size_t(16) << 20;
// aligned_alloc wants a size that is a multiple of this, which Reserve ensures by rounding up.
constexpr std::size_t kBlockAlignment = std::size_t(2) << 20;
// A point is two doubles of 8 bytes, the mass and then the intensity.
constexpr std::size_t kPointSize = 16;
/// Bytes expanded at a time when the held file is written out.
constexpr std::size_t kWriteSize = std::size_t(1) << 20;

// The doubles of a point are little-endian whatever the machine; StoreF64 is the exact reverse.
double LoadF64(const std::uint8_t* in)
{
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&bits, in, 8);
    else
        for (int k = 7; k >= 0; --k)
            bits = bits << 8 | in[k];
    return std::bit_cast<double>(bits);
}

void StoreF64(std::uint8_t* out, double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    if constexpr (std::endian::native == std::endian::big)
        bits = __builtin_bswap64(bits);
    std::memcpy(out, &bits, 8);
}

/// Most bytes the code of one point takes.
constexpr std::size_t kMaxPointCode = 10;
/// The mass step marking a mass given in full.
constexpr std::uint32_t kFullMass = 0xFFFF;

// The bits of positive floats rise with their values, so a small rise in mass is a small whole
// number; this is what makes the two-byte step work.
std::uint32_t FloatBits(double value)
{
    return std::bit_cast<std::uint32_t>(float(value));
}

/// Bits of a float, as native bytes.
void PutBits(std::uint8_t* out, std::uint32_t bits)
{
    std::memcpy(out, &bits, 4);
}

std::uint32_t GetBits(const std::uint8_t* in)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, in, 4);
    return bits;
}
} // namespace

/// Memory for held bytes, filled front to back.
struct TmpFileInMemory::Block
{
    // Blocks are held by pointer and their data never moves, so the addresses kept in segments and
    // in the cursor stay good until Clear.
    explicit Block(std::size_t size) : size(size)
    {
        data = static_cast<std::uint8_t*>(std::aligned_alloc(kBlockAlignment, size));
        if (data == nullptr)
            throw QMemoryException();
        // Each small page costs a fault on first touch; the blocks are filled in full.
        AdviseLargePages(data, size);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { std::free(data); }

    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
};

TmpFileInMemory::TmpFileInMemory(std::size_t budget) : m_budget(budget)
{
}

TmpFileInMemory::~TmpFileInMemory() = default;

void TmpFileInMemory::Clear()
{
    m_blocks.clear();
    m_segments.clear();
    m_held = 0;
    m_size = 0;
    // The cursor points into a block that has just been freed.
    m_cursor = Cursor();
}

// Takes size bytes from the last block, or from a new one when they do not fit; the rest of the
// old block then stays unused. The bytes are always in m_blocks.back(), which lets AddPoints give
// back what it did not need.
std::uint8_t* TmpFileInMemory::Reserve(std::size_t size)
{
    if (m_blocks.empty() || m_blocks.back()->size - m_blocks.back()->used < size)
    {
        // A request above 16 MB gets a block of its own, rounded up to whole 2 MB steps: 20 MB and
        // one byte become 22 MB.
        const std::size_t blockSize =
            std::max(kBlockSize, (size + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment);
        m_blocks.push_back(std::make_unique<Block>(blockSize));
    }
    Block& block = *m_blocks.back();
    std::uint8_t* room = block.data + block.used;
    block.used += size;
    m_held += size;
    return room;
}

void TmpFileInMemory::AddBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return;
    std::uint8_t* room = Reserve(length);
    std::memcpy(room, bytes, length);
    m_segments.push_back({m_size, std::int64_t(length), room, false});
    m_size += std::int64_t(length);
}

// Tries the packed form and falls back to AddBytes for the whole run if a single value would
// change. length must be a multiple of kPointSize.
void TmpFileInMemory::AddPoints(const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return;
    const std::size_t count = length / kPointSize;
    // Reserved for the worst case, a full mass at every point: 2 + 4 + 4 bytes.
    const std::size_t reserved = count * kMaxPointCode;
    std::uint8_t* const room = Reserve(reserved);
    // Each point: the step from the mass before as a float's bits in two bytes (or kFullMass and
    // the four bytes of the mass), then the intensity's four. Both values must come back
    // exactly, sign of zero included.
    std::uint8_t* out = room;
    std::uint32_t mass = 0;
    std::uint64_t inexact = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double values[2] = {LoadF64(bytes + kPointSize * i),
                                  LoadF64(bytes + kPointSize * i + 8)};
        const std::uint32_t bits[2] = {FloatBits(values[0]), FloatBits(values[1])};
        // Gathers every bit that differs after the trip through float: 0.5 survives, 0.1 does not.
        // Comparing bits instead of values also catches a changed NaN.
        for (int v = 0; v < 2; ++v)
            inexact |= std::bit_cast<std::uint64_t>(double(std::bit_cast<float>(bits[v]))) ^
                       std::bit_cast<std::uint64_t>(values[v]);
        // The subtraction is unsigned, so a falling mass wraps to a huge step and is stored in
        // full. The first mass is too, as its step is from 0. From 200.0 to 200.5 the step is
        // 32768, and that point takes 6 bytes instead of 16.
        const std::uint32_t step = bits[0] - mass;
        mass = bits[0];
        if (step < kFullMass) [[likely]]
        {
            const auto two = std::uint16_t(step);
            std::memcpy(out, &two, 2);
            out += 2;
        }
        else
        {
            const auto full = std::uint16_t(kFullMass);
            std::memcpy(out, &full, 2);
            PutBits(out + 2, mass);
            out += 6;
        }
        PutBits(out, bits[1]);
        out += 4;
    }
    const auto used = std::size_t(out - room);
    if (inexact == 0)
    {
        // Gives the unused end of the reservation back, so the next segment follows directly.
        m_blocks.back()->used -= reserved - used;
        m_held -= reserved - used;
        m_segments.push_back({m_size, std::int64_t(length), room, true});
        m_size += std::int64_t(length);
        return;
    }
    // Drops the packed bytes before storing the run raw; no segment refers to them yet.
    m_blocks.back()->used -= reserved;
    m_held -= reserved;
    AddBytes(bytes, length);
}

// Steps only go forward, so a point behind the cursor, or another segment, means decoding from the
// segment's start. The cursor changes even in const calls, so reads of one object must not run at
// the same time.
void TmpFileInMemory::MoveTo(std::size_t index, std::size_t point) const
{
    if (m_cursor.segment != index || m_cursor.point > point)
        m_cursor = {index, 0, m_segments[index].data, 0};
    std::uint8_t skipped[kPointSize];
    while (m_cursor.point < point)
        DecodePoint(skipped);
}

// Decodes the point at the cursor and moves past it. The mass is a running sum of steps, so no
// point may be skipped without decoding it.
void TmpFileInMemory::DecodePoint(std::uint8_t* out) const
{
    const std::uint8_t* in = m_cursor.at;
    std::uint16_t step = 0;
    std::memcpy(&step, in, 2);
    if (step != kFullMass) [[likely]]
    {
        m_cursor.mass += step;
        in += 2;
    }
    else
    {
        m_cursor.mass = GetBits(in + 2);
        in += 6;
    }
    StoreF64(out, double(std::bit_cast<float>(m_cursor.mass)));
    StoreF64(out + 8, double(std::bit_cast<float>(GetBits(in))));
    m_cursor.at = in + 4;
    ++m_cursor.point;
}

// runs must be in rising order, apart from each other and within bytes. For 100 bytes with a run
// at 20 of length 64, 20 raw bytes, 4 points and 16 raw bytes are added.
bool TmpFileInMemory::Append(std::span<const std::uint8_t> bytes, std::span<const PointRun> runs)
{
    // Points may take less, never more.
    if (m_held + bytes.size() > m_budget)
        return false;
    const std::size_t segments = m_segments.size();
    const std::int64_t size = m_size;
    std::size_t done = 0;
    try
    {
        for (const PointRun& run : runs)
        {
            AddBytes(bytes.data() + done, run.offset - done);
            AddPoints(bytes.data() + run.offset, run.length);
            done = run.offset + run.length;
        }
        AddBytes(bytes.data() + done, bytes.size() - done);
    }
    catch (const QMemoryException&)
    {
        // Takes back the segments this call had added, so that Find and Read see the file as it
        // was before.
        m_segments.resize(segments);
        m_size = size;
        return false;
    }
    return true;
}

// Takes the last segment starting at or before position: with segments at 0 (100 bytes) and 100
// (50 bytes), 100 gives index 1. The segment count stands for not found, which covers an empty
// file, a negative position and one at or beyond the end.
std::size_t TmpFileInMemory::Find(std::int64_t position) const
{
    const auto after =
        std::upper_bound(m_segments.begin(), m_segments.end(), position,
                         [](std::int64_t p, const Segment& segment) { return p < segment.position; });
    if (after == m_segments.begin())
        return m_segments.size();
    const auto index = std::size_t(after - m_segments.begin()) - 1;
    const Segment& segment = m_segments[index];
    return position < segment.position + segment.length ? index : m_segments.size();
}

bool TmpFileInMemory::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes)
{
    // Checked in full first: a refused write changes nothing.
    const std::size_t first = Find(position);
    std::int64_t end = position;
    for (std::size_t index = first; end < position + std::int64_t(bytes.size()); ++index)
    {
        // Packed points cannot be changed in place, as a new value may need another length, and a
        // write cannot extend the file.
        if (index >= m_segments.size() || m_segments[index].compact)
            return false;
        end = m_segments[index].position + m_segments[index].length;
    }
    std::size_t done = 0;
    for (std::size_t index = first; done < bytes.size(); ++index)
    {
        const Segment& segment = m_segments[index];
        const std::int64_t offset = position + std::int64_t(done) - segment.position;
        const auto count = std::min(bytes.size() - done, std::size_t(segment.length - offset));
        std::memcpy(segment.data + offset, bytes.data() + done, count);
        done += count;
    }
    return true;
}

// Returns the count of bytes read, which is short at the end of the file and 0 beyond it.
std::size_t TmpFileInMemory::Read(std::int64_t position, std::span<std::uint8_t> out) const
{
    std::size_t done = 0;
    for (std::size_t index = Find(position); done < out.size() && index < m_segments.size();
         ++index)
    {
        const Segment& segment = m_segments[index];
        auto offset = std::size_t(position + std::int64_t(done) - segment.position);
        const auto count = std::min(out.size() - done, std::size_t(segment.length) - offset);
        std::uint8_t* to = out.data() + done;
        done += count;
        if (!segment.compact)
        {
            std::memcpy(to, segment.data + offset, count);
            continue;
        }
        MoveTo(index, offset / kPointSize);
        // A read of 24 bytes from offset 8 takes the last 8 bytes of point 0, then all of point 1.
        std::size_t within = offset % kPointSize;
        for (std::size_t left = count; left > 0;)
        {
            if (within == 0 && left >= kPointSize) [[likely]]
            {
                DecodePoint(to);
                to += kPointSize;
                left -= kPointSize;
                continue;
            }
            // The read starts or ends inside a point.
            std::uint8_t point[kPointSize];
            // The cursor is now past this point, so a later read that starts inside it makes
            // MoveTo begin the segment again.
            DecodePoint(point);
            const std::size_t part = std::min(left, kPointSize - within);
            std::memcpy(to, point + within, part);
            to += part;
            left -= part;
            within = 0;
        }
    }
    return done;
}

bool TmpFileInMemory::WriteTo(NFile& file) const
{
    std::vector<std::uint8_t> buffer(kWriteSize);
    for (std::int64_t position = 0; position < m_size;)
    {
        const std::size_t count = Read(position, buffer);
        // A count of 0 would leave position standing and the loop running for ever.
        if (count == 0 || !file.Write(buffer.data(), int(count)))
            return false;
        position += std::int64_t(count);
    }
    return true;
}
