#include "import/TmpFileInMemory.h"

#include "base/NException.h"
#include "base/NFile.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
/// Bytes of one block of memory; blocks are aligned for large pages.
constexpr std::size_t kBlockSize = std::size_t(16) << 20;
constexpr std::size_t kBlockAlignment = std::size_t(2) << 20;
constexpr std::size_t kPointSize = 16;
/// Bytes expanded at a time when the held file is written out.
constexpr std::size_t kWriteSize = std::size_t(1) << 20;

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

/// The 16 bytes of the point held as two floats at in.
void ExpandPoint(const std::uint8_t* in, std::uint8_t* out)
{
    float values[2];
    std::memcpy(values, in, sizeof values);
    StoreF64(out, double(values[0]));
    StoreF64(out + 8, double(values[1]));
}
} // namespace

/// Memory for held bytes, filled front to back.
struct TmpFileInMemory::Block
{
    explicit Block(std::size_t size) : size(size)
    {
        data = static_cast<std::uint8_t*>(std::aligned_alloc(kBlockAlignment, size));
        if (data == nullptr)
            throw QMemoryException();
#if defined(MADV_HUGEPAGE)
        // Each small page costs a fault on first touch; the blocks are filled in full.
        (void)madvise(data, size, MADV_HUGEPAGE);
#endif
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
}

std::uint8_t* TmpFileInMemory::Reserve(std::size_t size)
{
    if (m_blocks.empty() || m_blocks.back()->size - m_blocks.back()->used < size)
    {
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

void TmpFileInMemory::AddPoints(const std::uint8_t* bytes, std::size_t length)
{
    if (length == 0)
        return;
    const std::size_t count = length / kPointSize;
    std::uint8_t* room = Reserve(count * 8);
    // Both values of every point must come back exactly, sign of zero included.
    std::uint64_t inexact = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        float values[2];
        for (int v = 0; v < 2; ++v)
        {
            const double value = LoadF64(bytes + kPointSize * i + 8 * v);
            values[v] = float(value);
            inexact |= std::bit_cast<std::uint64_t>(double(values[v])) ^
                       std::bit_cast<std::uint64_t>(value);
        }
        std::memcpy(room + 8 * i, values, sizeof values);
    }
    if (inexact == 0)
    {
        m_segments.push_back({m_size, std::int64_t(length), room, true});
        m_size += std::int64_t(length);
        return;
    }
    m_blocks.back()->used -= count * 8;
    m_held -= count * 8;
    AddBytes(bytes, length);
}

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
        m_segments.resize(segments);
        m_size = size;
        return false;
    }
    return true;
}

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
        std::size_t left = count;
        std::uint8_t point[kPointSize];
        if (const std::size_t within = offset % kPointSize; within != 0)
        {
            // The read starts inside a point.
            ExpandPoint(segment.data + offset / kPointSize * 8, point);
            const std::size_t part = std::min(left, kPointSize - within);
            std::memcpy(to, point + within, part);
            to += part;
            offset += part;
            left -= part;
        }
        const std::uint8_t* from = segment.data + offset / kPointSize * 8;
        for (; left >= kPointSize; left -= kPointSize, to += kPointSize, from += 8)
            ExpandPoint(from, to);
        if (left > 0)
        {
            ExpandPoint(from, point);
            std::memcpy(to, point, left);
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
        if (count == 0 || !file.Write(buffer.data(), int(count)))
            return false;
        position += std::int64_t(count);
    }
    return true;
}
