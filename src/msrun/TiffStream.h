#pragma once

#include <cstdint>

class NFile;

/// Byte order of the numbers in a tag store or a TIFF file.
enum class TiffByteOrder : std::uint8_t
{
    Little = 0,
    Big = 1
};

/// One 12-byte directory entry, laid out as a TIFF IFD entry.
struct TagEntry
{
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t value = 0; // value, or offset of the values
};

/// An open file whose numbers are read and written in one byte order. Every operation reports
/// failure, including a short transfer, by its result (or the file's NIOException while exception
/// reporting is on).
class TiffStream
{
public:
    static constexpr int kEntrySize = 12;
    static constexpr std::uint16_t kTypeAscii = 2;
    static constexpr std::uint16_t kTypeShort = 3;
    static constexpr std::uint16_t kTypeUndefined = 7;

    /// file stays owned by the caller and must outlive the stream.
    TiffStream(NFile& file, TiffByteOrder order) : m_file(file), m_order(order) {}

    [[nodiscard]] NFile& GetFile() const { return m_file; }
    [[nodiscard]] TiffByteOrder GetOrder() const { return m_order; }

    [[nodiscard]] bool ReadShort(std::uint16_t& out);
    [[nodiscard]] bool ReadLong(std::uint32_t& out);
    /// A SHORT entry of count 1 holds a 16-bit value and two ignored bytes; any other entry's
    /// value is one 32-bit number.
    [[nodiscard]] bool ReadEntry(TagEntry& out);

    [[nodiscard]] bool WriteShort(std::uint16_t value);
    [[nodiscard]] bool WriteLong(std::uint32_t value);
    /// Mirrors ReadEntry: a SHORT of count 1 goes out as its 16-bit value and two zero bytes, an
    /// ASCII of count 4 or less as its characters (the value's bytes in file order) and zeros.
    [[nodiscard]] bool WriteEntry(const TagEntry& entry);
    /// One zero byte when length is odd, two when it is even.
    [[nodiscard]] bool WritePad(std::int64_t length);
    /// The bytes (none for a length of 0 or less), then WritePad(length) when pad is set.
    [[nodiscard]] bool WriteBlock(const char* bytes, std::int64_t length, bool pad);

    /// Assembles 2 or 4 bytes in the given order.
    [[nodiscard]] static std::uint16_t GetShort(const std::uint8_t* bytes, TiffByteOrder order);
    [[nodiscard]] static std::uint32_t GetLong(const std::uint8_t* bytes, TiffByteOrder order);
    static void PutShort(std::uint16_t value, std::uint8_t* bytes, TiffByteOrder order);
    static void PutLong(std::uint32_t value, std::uint8_t* bytes, TiffByteOrder order);

private:
    NFile& m_file;
    TiffByteOrder m_order;
};
