/*
 * Turns 16-bit and 32-bit numbers and 12-byte directory entries into bytes and back, in the byte
 * order chosen when the stream is made. The static Get and Put functions build each number with
 * shifts, so the host's own byte order plays no part. The member functions pass a small local
 * buffer between them and the shared file. They give no offset, so the file's current position
 * decides where each transfer happens.
 */
#include "msrun/TiffStream.h"

#include "base/NFile.h"

#include <algorithm>
#include <array>

namespace
{
/// NFile moves at most an int per call.
constexpr std::int64_t kWriteChunk = 1 << 30;
} // namespace

std::uint16_t TiffStream::GetShort(const std::uint8_t* bytes, TiffByteOrder order)
{
    if (order == TiffByteOrder::Big)
        return std::uint16_t(std::uint16_t(bytes[0]) << 8 | std::uint16_t(bytes[1]));
    return std::uint16_t(std::uint16_t(bytes[0]) | std::uint16_t(bytes[1]) << 8);
}

std::uint32_t TiffStream::GetLong(const std::uint8_t* bytes, TiffByteOrder order)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    if (order == TiffByteOrder::Big)
        return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
               std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

void TiffStream::PutShort(std::uint16_t value, std::uint8_t* bytes, TiffByteOrder order)
{
    const std::uint8_t high = std::uint8_t(value >> 8);
    const std::uint8_t low = std::uint8_t(value);
    bytes[0] = order == TiffByteOrder::Big ? high : low;
    bytes[1] = order == TiffByteOrder::Big ? low : high;
}

void TiffStream::PutLong(std::uint32_t value, std::uint8_t* bytes, TiffByteOrder order)
{
    for (int i = 0; i < 4; ++i)
    {
        // For 0x11223344, Big shifts by 24, 16, 8, 0 and stores 11 22 33 44; Little shifts by 0,
        // 8, 16, 24 and stores 44 33 22 11.
        const int shift = order == TiffByteOrder::Big ? 24 - 8 * i : 8 * i;
        bytes[i] = std::uint8_t(value >> shift);
    }
}

bool TiffStream::ReadShort(std::uint16_t& out)
{
    std::array<std::uint8_t, 2> bytes{};
    // A failed read returns before out is assigned, so the caller's value stays as it was.
    if (!m_file.ReadExact(bytes.data(), int(bytes.size())))
        return false;
    out = GetShort(bytes.data(), m_order);
    return true;
}

bool TiffStream::ReadLong(std::uint32_t& out)
{
    std::array<std::uint8_t, 4> bytes{};
    if (!m_file.ReadExact(bytes.data(), int(bytes.size())))
        return false;
    out = GetLong(bytes.data(), m_order);
    return true;
}

bool TiffStream::ReadEntry(TagEntry& out)
{
    std::array<std::uint8_t, kEntrySize> bytes{};
    if (!m_file.ReadExact(bytes.data(), int(bytes.size())))
        return false;
    out.tag = GetShort(&bytes[0], m_order);
    out.type = GetShort(&bytes[2], m_order);
    out.count = GetLong(&bytes[4], m_order);
    // A single SHORT fills the first two value bytes in either order. Big-endian 00 05 00 00 gives
    // 5 here, but would give 327680 as a LONG.
    out.value = out.type == kTypeShort && out.count == 1 ? GetShort(&bytes[8], m_order)
                                                         : GetLong(&bytes[8], m_order);
    return true;
}

bool TiffStream::WriteShort(std::uint16_t value)
{
    std::array<std::uint8_t, 2> bytes{};
    PutShort(value, bytes.data(), m_order);
    return m_file.Write(bytes.data(), int(bytes.size()));
}

bool TiffStream::WriteLong(std::uint32_t value)
{
    std::array<std::uint8_t, 4> bytes{};
    PutLong(value, bytes.data(), m_order);
    return m_file.Write(bytes.data(), int(bytes.size()));
}

bool TiffStream::WriteEntry(const TagEntry& entry)
{
    // Must start zeroed: a single SHORT sets only bytes 8 and 9, leaving 10 and 11 as written
    // here.
    std::array<std::uint8_t, kEntrySize> bytes{};
    PutShort(entry.tag, &bytes[0], m_order);
    PutShort(entry.type, &bytes[2], m_order);
    PutLong(entry.count, &bytes[4], m_order);
    if (entry.type == kTypeShort && entry.count == 1)
    {
        PutShort(std::uint16_t(entry.value), &bytes[8], m_order);
    }
    else
    {
        PutLong(entry.value, &bytes[8], m_order);
        // Up to 4 characters stand in the entry itself, zero after the last.
        if (entry.type == kTypeAscii && entry.count < 4)
            std::fill(bytes.begin() + 8 + entry.count, bytes.end(), std::uint8_t(0));
    }
    return m_file.Write(bytes.data(), int(bytes.size()));
}

bool TiffStream::WritePad(std::int64_t length)
{
    static constexpr std::uint8_t kZeros[2] = {0, 0};
    // Length 5 gets one byte and length 4 gets two, so both end at 6. Comparing with 0 also covers
    // negative odd lengths, whose remainder is -1.
    return m_file.Write(kZeros, length % 2 != 0 ? 1 : 2);
}

bool TiffStream::WriteBlock(const char* bytes, std::int64_t length, bool pad)
{
    for (std::int64_t done = 0; done < length;)
    {
        // Limited before the cast to int, which a longer block would overflow. A failure in a
        // later chunk leaves the earlier ones written.
        const std::int64_t chunk = std::min(length - done, kWriteChunk);
        if (!m_file.Write(bytes + done, int(chunk)))
            return false;
        done += chunk;
    }
    return !pad || WritePad(length);
}
