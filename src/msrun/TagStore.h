#pragma once

#include "msrun/TagParts.h"
#include "msrun/TiffStream.h"

#include <array>
#include <cstdint>
#include <memory>

class NFile;
class NFilePath;

// The tag store: a directory of up to 100 entries, written in the file that holds an MS-Run's
// image data, mapping the numbered part slots to texts stored after it. Its place comes from the
// header of an MS image file or a spectra file, or from the private tag of a TIFF's first
// directory.
//
// Failures: false (null for a part) when a file cannot be opened, read or written, or the file's
// NIOException while exception reporting is on. A store that was never written (its offset is
// the end of the file), whose directory counts more than 100 entries, or of a file of none of the
// three kinds reads as false too. Writing into a file of none of the three kinds, and reading or
// writing one whose header, TIFF directory or store does not fit in it, always throws
// NIOException naming the file and the fault; sizes and offsets are checked against
// the file before anything is allocated or read at them. A TIFF whose locating entry points into
// its own header, directories, values or image data gets its store appended at the end instead.

/// Private tag of a TIFF's first directory whose value is the offset of the store.
constexpr std::uint16_t kTiffStoreTag = 0x9000;
/// Most entries a store's directory may hold.
constexpr int kMaxTagEntries = 100;

/// Where one slot's part lies, as the store's directory gives it.
struct TagSlot
{
    std::int32_t length = -1; // bytes; -1 when the directory has no entry for the slot
    std::int64_t offset = 0;  // from the start of the file
};

using TagSlots = std::array<TagSlot, TagParts::kSlotCount>;

/// The locating entry of a TIFF's store.
struct TiffStoreEntry
{
    TiffByteOrder order = TiffByteOrder::Little;
    std::int64_t directory = 1; // the entry's value: 0 before a store was written, 1 without entry
    std::int64_t position = -1; // of the entry in the file; -1 without entry
};

/// count values of TIFF 6.0 field type (1 to 12) in bytes; 0 for any other type.
[[nodiscard]] std::int64_t TiffTypeSize(int type, std::int64_t count);
/// Fills slots from the directory of file's store; every slot is empty when a TIFF has no store.
[[nodiscard]] bool ReadTagDirectory(NFile& file, TagSlots& slots);
/// The slot's text with a terminating zero, or null when it is empty or its read falls short.
[[nodiscard]] std::unique_ptr<char[]> ReadTagPart(NFile& file, const TagSlots& slots, int slot);
/// Reads every part stored in path's file into its slot of parts; slots without a stored part are
/// left as they are. Parts read before a failure stay in parts.
[[nodiscard]] bool ReadTagParts(TagParts& parts, const NFilePath& path);
/// Replaces the store of path's file by exactly the texts of parts. An MS image or spectra file is
/// written in place: it is first made long enough for the new store, so that a full disk leaves
/// the old store whole, and the new directory counts its entries only once they and their texts
/// are written. A TIFF is edited in a copy beside it that replaces it once complete.
[[nodiscard]] bool WriteTagParts(const TagParts& parts, const NFilePath& path);
/// Scans a TIFF's first directory for the locating entry. False on a read failure, or when
/// mustFind is set and there is no entry.
[[nodiscard]] bool FindTiffStoreEntry(NFile& file, bool mustFind, TiffStoreEntry& out);
/// Gives a TIFF's first directory the locating entry (value 0) when it has none. Nothing in the
/// file moves: a copy of that directory with the entry added is appended, and the header points
/// at it; every other directory, page and value stays where it was. Throws for a TIFF that is
/// not classic (version 42) or whose directory cannot take another entry.
[[nodiscard]] bool InsertTiffStoreEntry(NFile& file);
