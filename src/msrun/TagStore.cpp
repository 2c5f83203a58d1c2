#include "msrun/TagStore.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/SaveTemporary.h"
#include "base/SystemHelpers.h"
#include "msrun/MSRunRecordCache.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint16_t kMsImageMagic = 0xDCBA;
constexpr std::uint16_t kSpectraMagic = 0x6D5A;
constexpr int kMsImageHeaderSize = 16;
constexpr int kMsImageDirectoryField = 12;
constexpr int kSpectraHeaderSize = 24;
constexpr int kSpectraDirectoryField = 16;
constexpr int kTiffHeaderSize = 8;
constexpr std::uint16_t kTiffVersion = 42;
constexpr std::int64_t kMaxTiffOffset = std::numeric_limits<std::uint32_t>::max();
constexpr int kZeroBlock = 65536;

constexpr const char* kReading = "Cannot read the tag store of the file";
constexpr const char* kWriting = "Cannot write the tag store into the file";

/// The file named in messages (a TIFF is edited in a copy under another name) and whether the
/// store is being written.
struct Context
{
    const NFilePath& path;
    bool writing;
};

[[noreturn]] void ThrowDamaged(const Context& context, const std::string& reason)
{
    throw NIOException(NStr(context.writing ? kWriting : kReading), context.path.GetString(),
                       NStr(reason.c_str()));
}

std::string Text(std::int64_t value)
{
    return std::to_string(value);
}

std::string PastTheEnd(std::int64_t size)
{
    return " past the end of the file (" + Text(size) + " bytes)";
}

/// Up to size bytes, however many reads it takes; got is less only at the end of the file.
bool ReadUpTo(NFile& file, void* buffer, int size, int& got)
{
    got = 0;
    while (got < size)
    {
        int count = 0;
        if (!file.Read(static_cast<char*>(buffer) + got, size - got, count))
            return false;
        if (count == 0)
            break;
        got += count;
    }
    return true;
}

bool ReadFully(NFile& file, void* buffer, int size)
{
    int got = 0;
    return ReadUpTo(file, buffer, size, got) && got == size;
}

/// -1 when it cannot be found.
std::int64_t FileSize(NFile& file)
{
    if (!file.Seek(2, 0))
        return -1;
    return file.Tell();
}

/// Writes reach the disk before what depends on them. NFile writes unbuffered, so a descriptor of
/// our own on the same file flushes them.
bool SyncFile(const NFilePath& path)
{
    const int descriptor = OpenFileDescriptor(path, O_RDONLY, 0);
    if (descriptor < 0)
        return false;
    const bool synced = fsync(descriptor) == 0;
    const int error = errno;
    close(descriptor);
    errno = error;
    return synced;
}

/// A rename reaches the disk with the folder entry; a file system that cannot is no failure.
void SyncFolder(const NFilePath& path)
{
    NFilePath folder;
    path.GetFolder(folder);
    if (folder.IsEmpty())
        folder = NFilePath(NFilePath::Empty(), NStr("."));
    const int descriptor = OpenFileDescriptor(folder, O_RDONLY | O_DIRECTORY, 0);
    if (descriptor < 0)
        return;
    (void)fsync(descriptor);
    close(descriptor);
}

enum class FileKind
{
    MsImage,
    Spectra,
    Other
};

int HeaderSize(FileKind kind)
{
    return kind == FileKind::MsImage ? kMsImageHeaderSize : kSpectraHeaderSize;
}

/// The kind named by the first bytes and, for an MS image or spectra file, its directory offset.
bool ReadHeaderKind(NFile& file, const Context& context, FileKind& kind, std::int64_t& directory)
{
    std::array<std::uint8_t, kSpectraHeaderSize> header{};
    int got = 0;
    if (!file.Seek(0, 0) || !ReadUpTo(file, header.data(), int(header.size()), got))
        return false;
    kind = FileKind::Other;
    if (got < 2)
        return true;
    const std::uint16_t magic = TiffStream::GetShort(header.data(), TiffByteOrder::Little);
    if (magic == kMsImageMagic)
    {
        if (got < kMsImageHeaderSize)
            ThrowDamaged(context, "its MS image header is cut short (" + Text(got) + " of " +
                                      Text(kMsImageHeaderSize) + " bytes)");
        kind = FileKind::MsImage;
        directory = TiffStream::GetLong(&header[kMsImageDirectoryField], TiffByteOrder::Little);
    }
    else if (magic == kSpectraMagic)
    {
        if (got < kSpectraHeaderSize)
            ThrowDamaged(context, "its spectra header is cut short (" + Text(got) + " of " +
                                      Text(kSpectraHeaderSize) + " bytes)");
        // All 64 bits: spectra files pass 4 GiB.
        const std::uint64_t offset =
            std::uint64_t(
                TiffStream::GetLong(&header[kSpectraDirectoryField], TiffByteOrder::Little)) |
            std::uint64_t(
                TiffStream::GetLong(&header[kSpectraDirectoryField + 4], TiffByteOrder::Little))
                << 32;
        if (offset > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            ThrowDamaged(context, "its tag directory offset " + std::to_string(offset) +
                                      " lies past the end of the file");
        kind = FileKind::Spectra;
        directory = std::int64_t(offset);
    }
    return true;
}

bool FindEntry(NFile& file, const Context& context, bool mustFind, TiffStoreEntry& out)
{
    out = TiffStoreEntry();
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return false;
    std::array<std::uint8_t, 4> start{};
    int got = 0;
    if (!file.Seek(0, 0) || !ReadUpTo(file, start.data(), int(start.size()), got))
        return false;
    if (got == 4 && start[0] == 'I' && start[1] == 'I')
        out.order = TiffByteOrder::Little;
    else if (got == 4 && (start[0] == 'M' || start[1] == 'M'))
        out.order = TiffByteOrder::Big;
    else if (!context.writing)
        return false; // no store of ours to read
    else
        ThrowDamaged(context, "it is neither an MS image file, a spectra file nor a TIFF file");

    TiffStream stream(file, out.order);
    if (size < kTiffHeaderSize)
        ThrowDamaged(context, "its TIFF header is cut short");
    std::uint16_t version = 0;
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    if (!file.Seek(0, 2) || !stream.ReadShort(version) || !stream.ReadLong(first))
        return false;
    // Other versions (BigTIFF) lay their directories out differently: never edit them.
    if (context.writing && version != kTiffVersion)
        ThrowDamaged(context, "it is not a classic TIFF file (version " + Text(version) + ")");
    if (std::int64_t(first) > size - 2)
        ThrowDamaged(context, "its first TIFF directory at offset " + Text(first) + " lies" +
                                  PastTheEnd(size));
    if (!file.Seek(0, first) || !stream.ReadShort(count))
        return false;
    if (std::int64_t(count) * TiffStream::kEntrySize > size - first - 2)
        ThrowDamaged(context, "the " + Text(count) +
                                  " entries of its first TIFF directory at offset " + Text(first) +
                                  " run" + PastTheEnd(size));
    for (int i = 0; i < count; ++i)
    {
        TagEntry entry;
        if (!stream.ReadEntry(entry))
            return false;
        if (entry.tag == kTiffStoreTag)
        {
            out.directory = entry.value;
            out.position = std::int64_t(first) + 2 + std::int64_t(i) * TiffStream::kEntrySize;
            return true;
        }
    }
    return !mustFind;
}

bool ReadDirectory(NFile& file, const Context& context, TagSlots& slots)
{
    slots.fill(TagSlot());
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return false;
    FileKind kind = FileKind::Other;
    std::int64_t directory = 0;
    TiffByteOrder order = TiffByteOrder::Little;
    if (!ReadHeaderKind(file, context, kind, directory))
        return false;
    if (kind == FileKind::Other)
    {
        TiffStoreEntry entry;
        if (!FindEntry(file, context, false, entry))
            return false;
        if (entry.directory == 0 || entry.directory == 1)
            return true;
        directory = entry.directory;
        order = entry.order;
    }

    // A store never written: the file ends where it would begin. Its callers read such a store
    // as missing, not as damage (a new MS image file is in this state until its first save).
    if (directory == size)
        return false;
    if (kind != FileKind::Other && directory < HeaderSize(kind))
        ThrowDamaged(context,
                     "its tag directory offset " + Text(directory) + " lies inside its header");
    if (directory > size - 2)
        ThrowDamaged(context,
                     "its tag directory at offset " + Text(directory) + " lies" + PastTheEnd(size));
    TiffStream stream(file, order);
    std::uint16_t count = 0;
    if (!file.Seek(0, directory) || !stream.ReadShort(count))
        return false;
    if (count > kMaxTagEntries)
        return false;
    if (std::int64_t(count) * TiffStream::kEntrySize > size - directory - 2)
        ThrowDamaged(context, "the " + Text(count) + " entries of its tag directory at offset " +
                                  Text(directory) + " run" + PastTheEnd(size));
    for (int i = 0; i < count; ++i)
    {
        TagEntry entry;
        if (!stream.ReadEntry(entry))
            return false;
        if (entry.tag >= TagParts::kSlotCount)
            continue;
        if (entry.count > 0)
        {
            const std::string part = "part " + Text(entry.tag) + " (" + Text(entry.count) +
                                     " bytes at offset " + Text(directory + entry.value) + ")";
            if (entry.count >= std::uint32_t(std::numeric_limits<std::int32_t>::max()))
                ThrowDamaged(context, part + " is too long");
            if (std::int64_t(entry.value) > size - directory ||
                std::int64_t(entry.count) > size - directory - entry.value)
                ThrowDamaged(context, part + " runs" + PastTheEnd(size));
        }
        slots[entry.tag].length = std::int32_t(entry.count);
        slots[entry.tag].offset = directory + entry.value;
    }
    return true;
}

/// The store of one set of parts, in file order.
struct StorePlan
{
    std::vector<TagEntry> entries;
    std::vector<const char*> texts;
    std::int64_t end = 2; // relative offset after the last text

    [[nodiscard]] std::int64_t GetSize() const { return end + (end % 2 != 0 ? 1 : 2); }
};

StorePlan PlanStore(const TagParts& parts, const Context& context)
{
    StorePlan plan;
    plan.end = 2 + std::int64_t(parts.Count()) * TiffStream::kEntrySize;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        const char* text = parts.Get(slot);
        if (text == nullptr)
            continue;
        TagEntry entry;
        entry.tag = std::uint16_t(slot);
        entry.type = TiffStream::kTypeUndefined;
        const std::size_t length = std::strlen(text);
        if (length > std::size_t(kMaxTiffOffset) ||
            plan.end > kMaxTiffOffset - std::int64_t(length))
            ThrowDamaged(context, "its parts are too long for a tag store (4 GiB at most)");
        entry.count = std::uint32_t(length);
        entry.value = std::uint32_t(plan.end);
        plan.end += std::int64_t(length);
        plan.entries.push_back(entry);
        plan.texts.push_back(text);
    }
    return plan;
}

/// Writes the store at directory: texts and padding first, then the entries, and the count last,
/// after a flush when syncPath is given, so that a directory never counts entries that are not
/// on disk.
bool WriteStore(TiffStream& stream, std::int64_t directory, const StorePlan& plan,
                const NFilePath* syncPath)
{
    NFile& file = stream.GetFile();
    const std::int64_t textStart =
        directory + 2 + std::int64_t(plan.entries.size()) * TiffStream::kEntrySize;
    if (!file.Seek(0, textStart))
        return false;
    for (std::size_t i = 0; i < plan.texts.size(); ++i)
    {
        if (!stream.WriteBlock(plan.texts[i], plan.entries[i].count, false))
            return false;
    }
    if (!stream.WritePad(plan.end) || !file.Seek(0, directory + 2))
        return false;
    for (const TagEntry& entry : plan.entries)
    {
        if (!stream.WriteEntry(entry))
            return false;
    }
    if (syncPath != nullptr && !SyncFile(*syncPath))
        return false;
    return file.Seek(0, directory) && stream.WriteShort(std::uint16_t(plan.entries.size()));
}

/// Zero bytes from size up to end, the room a store needs past the end of the file.
bool Extend(NFile& file, std::int64_t size, std::int64_t end)
{
    static constexpr std::array<char, kZeroBlock> kZeros{};
    if (!file.Seek(0, size))
        return false;
    for (std::int64_t at = size; at < end;)
    {
        const std::int64_t chunk = std::min<std::int64_t>(end - at, kZeroBlock);
        if (!file.Write(kZeros.data(), int(chunk)))
            return false;
        at += chunk;
    }
    return true;
}

bool WriteInPlace(NFile& file, const Context& context, FileKind kind, std::int64_t directory,
                  const StorePlan& plan)
{
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return false;
    if (directory < HeaderSize(kind))
        ThrowDamaged(context,
                     "its tag directory offset " + Text(directory) + " lies inside its header");
    if (directory > size)
        ThrowDamaged(context,
                     "its tag directory offset " + Text(directory) + " lies" + PastTheEnd(size));
    if (directory > std::numeric_limits<std::int64_t>::max() - plan.GetSize())
        ThrowDamaged(context, "its tag directory offset " + Text(directory) + " is too large");

    const NFilePath& path = file.GetPath();
    const std::int64_t end = directory + plan.GetSize();
    if (end > size)
    {
        // A full disk shows here, before the old store is touched.
        bool extended = false;
        try
        {
            extended = Extend(file, size, end);
        }
        catch (const NException&)
        {
            (void)!truncate(path.GetText(), off_t(size));
            throw;
        }
        if (!extended)
        {
            const int error = errno;
            (void)!truncate(path.GetText(), off_t(size));
            errno = error;
            return false;
        }
    }
    TiffStream stream(file, TiffByteOrder::Little);
    if (directory <= size - 2)
    {
        // The old directory names texts the new ones overwrite: until the new count is written
        // the store reads as empty, never as entries over half-written texts.
        std::uint16_t oldCount = 0;
        if (!file.Seek(0, directory) || !stream.ReadShort(oldCount))
            return false;
        if (oldCount != 0 && (!file.Seek(0, directory) || !stream.WriteShort(0) || !SyncFile(path)))
            return false;
    }
    return WriteStore(stream, directory, plan, &path) && SyncFile(path) && file.Close();
}

/// A byte range [start, end) of a file.
struct Extent
{
    std::int64_t start = 0;
    std::int64_t end = 0;

    friend bool operator==(const Extent&, const Extent&) = default;
};

/// Tags whose values locate blocks of data, each with the tag of the blocks' sizes.
constexpr std::array<std::array<std::uint16_t, 2>, 4> kBlockTags{{
    {273, 279}, // strips
    {324, 325}, // tiles
    {288, 289}, // free space
    {513, 514}, // JPEG interchange stream
}};
/// Tags whose values are offsets of further directories (sub-images, EXIF, GPS, interoperability).
constexpr std::array<std::uint16_t, 4> kDirectoryTags{330, 34665, 34853, 40965};
constexpr std::size_t kMaxTiffDirectories = 4096;

/// Bytes of one value of a TIFF field type; 1 for a type TIFF 6.0 does not name.
std::int64_t TiffTypeSize(std::uint16_t type)
{
    switch (type)
    {
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 1;
    }
}

/// The values of an entry of SHORT, LONG or IFD type, inline or out of line; false for another
/// type or values that do not fit in the file.
bool ReadOffsets(NFile& file, TiffByteOrder order, const TagEntry& entry, std::int64_t size,
                 std::vector<std::int64_t>& out)
{
    out.clear();
    const std::int64_t width = entry.type == TiffStream::kTypeShort ? 2 : 4;
    if (entry.type != TiffStream::kTypeShort && entry.type != 4 && entry.type != 13)
        return false;
    const std::int64_t bytes = width * entry.count;
    std::vector<std::uint8_t> raw(4);
    if (entry.type == TiffStream::kTypeShort && entry.count == 1)
    {
        out.push_back(entry.value);
        return true;
    }
    if (bytes <= 4)
        TiffStream::PutLong(entry.value, raw.data(), order);
    else
    {
        if (std::int64_t(entry.value) > size || bytes > size - entry.value)
            return false;
        raw.resize(std::size_t(bytes));
        if (!file.Seek(0, entry.value) || !ReadFully(file, raw.data(), int(bytes)))
            return false;
    }
    out.reserve(entry.count);
    for (std::uint32_t i = 0; i < entry.count; ++i)
    {
        const std::uint8_t* at = &raw[std::size_t(i * width)];
        out.push_back(width == 2 ? TiffStream::GetShort(at, order) : TiffStream::GetLong(at, order));
    }
    return true;
}

/// Every byte range the structure of a TIFF names: the header, each directory reached from it
/// (chained or named by an entry), each entry's out-of-line values and each block of strip, tile
/// or other data. False when that structure cannot be read whole: then no place in the file is
/// known to be free.
bool CollectTiffExtents(NFile& file, TiffByteOrder order, std::int64_t size,
                        std::vector<Extent>& out)
{
    out.assign(1, Extent{0, kTiffHeaderSize});
    TiffStream stream(file, order);
    std::uint32_t first = 0;
    if (!file.Seek(0, 4) || !stream.ReadLong(first))
        return false;
    std::vector<std::int64_t> pending{first};
    std::vector<std::int64_t> visited;
    std::vector<TagEntry> entries;
    std::vector<std::int64_t> offsets;
    std::vector<std::int64_t> lengths;
    while (!pending.empty())
    {
        const std::int64_t at = pending.back();
        pending.pop_back();
        if (at == 0 || std::find(visited.begin(), visited.end(), at) != visited.end())
            continue;
        visited.push_back(at);
        std::uint16_t count = 0;
        if (visited.size() > kMaxTiffDirectories || at > size - 2 || !file.Seek(0, at) ||
            !stream.ReadShort(count))
            return false;
        const std::int64_t end = at + 2 + std::int64_t(count) * TiffStream::kEntrySize + 4;
        if (end > size)
            return false;
        out.push_back(Extent{at, end});
        entries.resize(count);
        for (TagEntry& entry : entries)
        {
            if (!stream.ReadEntry(entry))
                return false;
        }
        std::uint32_t next = 0;
        if (!stream.ReadLong(next))
            return false;
        pending.push_back(next);

        const auto find = [&entries](std::uint16_t tag) -> const TagEntry* {
            for (const TagEntry& entry : entries)
            {
                if (entry.tag == tag)
                    return &entry;
            }
            return nullptr;
        };
        for (const TagEntry& entry : entries)
        {
            // The store's own entry is rewritten as one inline value.
            const std::int64_t bytes = TiffTypeSize(entry.type) * entry.count;
            if (bytes <= 4 || (at == first && entry.tag == kTiffStoreTag))
                continue;
            if (std::int64_t(entry.value) > size || bytes > size - entry.value)
                return false;
            out.push_back(Extent{entry.value, entry.value + bytes});
        }
        for (const auto& [offsetTag, lengthTag] : kBlockTags)
        {
            const TagEntry* offsetEntry = find(offsetTag);
            if (offsetEntry == nullptr)
                continue;
            const TagEntry* lengthEntry = find(lengthTag);
            if (lengthEntry == nullptr || !ReadOffsets(file, order, *offsetEntry, size, offsets) ||
                !ReadOffsets(file, order, *lengthEntry, size, lengths) ||
                offsets.size() != lengths.size())
                return false;
            for (std::size_t i = 0; i < offsets.size(); ++i)
            {
                if (offsets[i] > size || lengths[i] > size - offsets[i])
                    return false;
                out.push_back(Extent{offsets[i], offsets[i] + lengths[i]});
            }
        }
        for (const std::uint16_t tag : kDirectoryTags)
        {
            const TagEntry* entry = find(tag);
            if (entry == nullptr)
                continue;
            if (!ReadOffsets(file, order, *entry, size, offsets))
                return false;
            pending.insert(pending.end(), offsets.begin(), offsets.end());
        }
    }
    return true;
}

/// Where a store at directory ends, its padding included; directory itself when no whole store
/// lies there.
std::int64_t StoreEnd(NFile& file, TiffByteOrder order, std::int64_t directory, std::int64_t size)
{
    TiffStream stream(file, order);
    std::uint16_t count = 0;
    if (directory > size - 2 || !file.Seek(0, directory) || !stream.ReadShort(count) ||
        count > kMaxTagEntries ||
        std::int64_t(count) * TiffStream::kEntrySize > size - directory - 2)
        return directory;
    std::int64_t end = 2 + std::int64_t(count) * TiffStream::kEntrySize;
    for (int i = 0; i < count; ++i)
    {
        TagEntry entry;
        if (!stream.ReadEntry(entry) || std::int64_t(entry.value) > size - directory ||
            std::int64_t(entry.count) > size - directory - entry.value)
            return directory;
        end = std::max(end, std::int64_t(entry.value) + entry.count);
    }
    return directory + end + (end % 2 != 0 ? 1 : 2);
}

/// A store of storeSize bytes may be written at directory: it covers nothing of the TIFF's
/// structure and nothing but the old store or what lies past the end of the file.
bool StoreFitsAt(NFile& file, TiffByteOrder order, std::int64_t directory, std::int64_t storeSize,
                 std::int64_t size)
{
    std::vector<Extent> extents;
    if (!CollectTiffExtents(file, order, size, extents))
        return false;
    const std::int64_t end = directory + storeSize;
    for (const Extent& extent : extents)
    {
        if (extent.start < end && directory < extent.end)
            return false;
    }
    const std::int64_t oldEnd = StoreEnd(file, order, directory, size);
    return end <= oldEnd || oldEnd >= size;
}

/// Opens with libtiff and reads every directory without an error; the number of directories.
int CountReadableTiffDirectories(const NFilePath& path)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return -1;
    bool failed = false;
    const TIFFErrorHandlerExtR quiet = [](TIFF*, void*, const char*, const char*, va_list) {
        return 1;
    };
    const TIFFErrorHandlerExtR flag = [](TIFF*, void* failedFlag, const char*, const char*,
                                         va_list) {
        *static_cast<bool*>(failedFlag) = true;
        return 1;
    };
    TIFFOpenOptionsSetErrorHandlerExtR(options, flag, &failed);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tiff = TIFFOpenExt(path.GetText(), "r", options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr)
        return -1;
    int count = 1;
    while (!failed && TIFFReadDirectory(tiff) != 0)
        ++count;
    TIFFClose(tiff);
    return failed ? -1 : count;
}

bool InsertEntry(NFile& file, const Context& context)
{
    TiffStoreEntry found;
    if (!FindEntry(file, context, false, found))
        return false;
    if (found.position >= 0)
        return true;
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return false;
    TiffStream stream(file, found.order);
    std::uint32_t first = 0;
    std::uint16_t count = 0;
    if (!file.Seek(0, 4) || !stream.ReadLong(first) || !file.Seek(0, first) ||
        !stream.ReadShort(count))
        return false;
    if (count == std::numeric_limits<std::uint16_t>::max())
        ThrowDamaged(context, "its first TIFF directory is full");
    // FindEntry checked the entries; the link to the next directory follows them.
    const std::int64_t entryBytes = std::int64_t(count) * TiffStream::kEntrySize;
    if (entryBytes + 4 > size - first - 2)
        ThrowDamaged(context, "the link after its first TIFF directory at offset " + Text(first) +
                                  " lies" + PastTheEnd(size));
    std::vector<std::uint8_t> old(std::size_t(entryBytes + 4));
    if (!ReadFully(file, old.data(), int(old.size())))
        return false;

    // The copy keeps every entry and the link as they are, with the new entry in tag order.
    std::vector<std::uint8_t> copy(2 + std::size_t(entryBytes) + TiffStream::kEntrySize + 4);
    TiffStream::PutShort(std::uint16_t(count + 1), copy.data(), found.order);
    int insertAt = count;
    for (int i = 0; i < count; ++i)
    {
        if (TiffStream::GetShort(&old[std::size_t(i) * TiffStream::kEntrySize], found.order) >
            kTiffStoreTag)
        {
            insertAt = i;
            break;
        }
    }
    const std::size_t before = std::size_t(insertAt) * TiffStream::kEntrySize;
    std::copy(old.begin(), old.begin() + std::ptrdiff_t(before), copy.begin() + 2);
    std::uint8_t* added = &copy[2 + before];
    TiffStream::PutShort(kTiffStoreTag, added, found.order);
    TiffStream::PutShort(TiffStream::kTypeUndefined, added + 2, found.order);
    TiffStream::PutLong(1, added + 4, found.order);
    TiffStream::PutLong(0, added + 8, found.order);
    std::copy(old.begin() + std::ptrdiff_t(before), old.end(),
              copy.begin() + std::ptrdiff_t(2 + before + TiffStream::kEntrySize));

    // Directories start on a word boundary.
    const std::int64_t at = size + size % 2;
    if (at + std::int64_t(copy.size()) > kMaxTiffOffset)
        ThrowDamaged(context, "the file is too large for another TIFF directory");
    static constexpr std::uint8_t kZero = 0;
    if (!file.Seek(0, size) || (size % 2 != 0 && !file.Write(&kZero, 1)) ||
        !file.Write(copy.data(), int(copy.size())))
        return false;
    return file.Seek(0, 4) && stream.WriteLong(std::uint32_t(at));
}

bool WriteTiff(const NFilePath& requested, const Context& context, const StorePlan& plan)
{
    // Writing through a link keeps the link: the file it names is replaced.
    NFilePath target(requested);
    if (char* resolved = realpath(requested.GetText(), nullptr))
    {
        target = NFilePath(NFilePath::Empty(), NStr(resolved));
        std::free(resolved);
    }
    SaveTemporary temporary(target);
    if (!temporary.IsOpen())
        return false;
    const NFilePath& copyPath = temporary.GetPath();
    if (!CopyFileTo(target, copyPath))
        return false;
    // The copy takes the file's place: same owner where we may say so.
    struct stat status;
    if (stat(target.GetText(), &status) == 0)
        (void)!chown(copyPath.GetText(), status.st_uid, status.st_gid);

    NFile file(copyPath);
    if (!file.OpenExisting(NFile::kWrite, false) || !InsertEntry(file, context))
        return false;
    TiffStoreEntry found;
    if (!FindEntry(file, context, true, found))
        return false;
    TiffStream stream(file, found.order);
    TagEntry entry;
    if (!file.Seek(0, found.position) || !stream.ReadEntry(entry) || entry.tag != kTiffStoreTag)
        return false;
    const std::int64_t size = FileSize(file);
    if (size < 0)
        return false;
    std::int64_t directory = entry.value;
    // 0 and 1 both mean that no store was written: never write over the header.
    if (directory <= 1)
        directory = size;
    else if (directory < kTiffHeaderSize || directory > size)
        ThrowDamaged(context, "its tag store offset " + Text(directory) +
                                  " lies outside the file (" + Text(size) + " bytes)");
    // An entry pointing into the image's own directories or data (a damaged or foreign file)
    // would have the store written over them: the store goes to the end instead.
    else if (!StoreFitsAt(file, found.order, directory, plan.GetSize(), size))
        directory = size;
    if (directory > kMaxTiffOffset)
        ThrowDamaged(context, "the file is too large for a tag store");
    std::vector<Extent> before;
    const bool structured = CollectTiffExtents(file, found.order, size, before);
    // Whatever type a damaged entry had, it now says where the store is.
    entry.type = TiffStream::kTypeUndefined;
    entry.count = 1;
    entry.value = std::uint32_t(directory);
    if (!file.Seek(0, found.position) || !stream.WriteEntry(entry) ||
        !WriteStore(stream, directory, plan, nullptr) || !SyncFile(copyPath))
        return false;
    // The image must read as it did: never replace a file by one that no longer opens.
    std::vector<Extent> after;
    const std::int64_t written = FileSize(file);
    if (structured && (written < 0 || !CollectTiffExtents(file, found.order, written, after) ||
                       after != before))
        ThrowDamaged(context, "writing the store would damage the image's TIFF structure");
    if (!file.Close())
        return false;
    const int directories = CountReadableTiffDirectories(target);
    if (directories >= 0 && CountReadableTiffDirectories(copyPath) != directories)
        ThrowDamaged(context, "writing the store would leave an image that no longer opens");
    if (rename(copyPath.GetText(), target.GetText()) != 0)
        return false;
    temporary.Keep();
    SyncFolder(target);
    return true;
}
} // namespace

std::int64_t TiffTypeSize(int type, std::int64_t count)
{
    if (type < 1 || type > 12)
        return 0;
    return count * TiffTypeSize(std::uint16_t(type));
}

bool ReadTagDirectory(NFile& file, TagSlots& slots)
{
    return ReadDirectory(file, Context{file.GetPath(), false}, slots);
}

std::unique_ptr<char[]> ReadTagPart(NFile& file, const TagSlots& slots, int slot)
{
    if (slot < 0 || slot >= TagParts::kSlotCount || slots[std::size_t(slot)].length <= 0)
        return nullptr;
    const TagSlot& place = slots[std::size_t(slot)];
    std::unique_ptr<char[]> text(new (std::nothrow) char[std::size_t(place.length) + 1]);
    if (text == nullptr)
        throw QMemoryException();
    if (!file.Seek(0, place.offset) || !ReadFully(file, text.get(), place.length))
        return nullptr;
    text[std::size_t(place.length)] = 0;
    return text;
}

bool ReadTagParts(TagParts& parts, const NFilePath& path)
{
    NFile file(path);
    TagSlots slots;
    if (!file.OpenExisting(NFile::kRead, false) || !ReadTagDirectory(file, slots))
        return false;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        if (slots[std::size_t(slot)].length <= 0)
            continue;
        std::unique_ptr<char[]> text = ReadTagPart(file, slots, slot);
        if (text == nullptr)
            return false;
        parts.Set(slot, text.release());
    }
    return true;
}

bool WriteTagParts(const TagParts& parts, const NFilePath& path)
{
    MSRunRecordCache::Forget(path);
    const Context context{path, true};
    const StorePlan plan = PlanStore(parts, context);
    NFile file(path);
    if (!file.OpenExisting(NFile::kWrite, false))
        return false;
    FileKind kind = FileKind::Other;
    std::int64_t directory = 0;
    if (!ReadHeaderKind(file, context, kind, directory))
        return false;
    if (kind != FileKind::Other)
        return WriteInPlace(file, context, kind, directory, plan);
    if (!file.Close())
        return false;
    return WriteTiff(path, context, plan);
}

bool FindTiffStoreEntry(NFile& file, bool mustFind, TiffStoreEntry& out)
{
    return FindEntry(file, Context{file.GetPath(), false}, mustFind, out);
}

bool InsertTiffStoreEntry(NFile& file)
{
    return InsertEntry(file, Context{file.GetPath(), true});
}
