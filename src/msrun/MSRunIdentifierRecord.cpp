#include "msrun/MSRunIdentifierRecord.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageFile.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <cstring>
#include <memory>

namespace
{
/// Slot 10 of the data file; true with null when it has none.
bool ReadFromDataFile(const NFilePath& path, std::unique_ptr<char[]>& text)
{
    TagParts tags;
    NFilePath imagePath;
    GlobalID imageIdentifier;
    std::int32_t imageKind = 0;
    if (!ReadMSRunDataFile(path, tags, imagePath, imageIdentifier, imageKind, false))
        return false;
    if (const char* record = tags.Get(kIdentifiersSlot))
    {
        const std::size_t length = std::strlen(record);
        text = std::make_unique<char[]>(length + 1);
        std::memcpy(text.get(), record, length + 1);
    }
    return true;
}

/// Slot 10 of the tag store behind an MS image, spectra or TIFF file; true with null when the
/// store has none.
bool ReadFromTagStore(const NFilePath& path, std::unique_ptr<char[]>& text)
{
    NFile file(path);
    TagSlots slots;
    try
    {
        if (!file.OpenExisting(NFile::kRead, false))
            return false;
        // A file whose store would begin at its end was never saved: it holds no record.
        std::int64_t directory = 0;
        if (MSImageFile::GetTagDirectoryOffset(file, directory) && directory > 0 &&
            directory == NFile::GetSize(path))
            return true;
        if (!ReadTagDirectory(file, slots))
            return false;
        text = ReadTagPart(file, slots, kIdentifiersSlot);
        return true;
    }
    catch (const NIOException&)
    {
        // No store of ours: no MS-Run file.
        return false;
    }
}
} // namespace

bool ReadMSRunIdentifierRecord(const NFilePath& path, GlobalID& identifier, std::int32_t& kind,
                               GelInfo& info)
{
    std::unique_ptr<char[]> text;
    const bool read = LooksLikeMSRunDataFile(path) ? ReadFromDataFile(path, text) : ReadFromTagStore(path, text);
    if (!read)
        return false;
    GlobalID readIdentifier;
    std::int32_t readKind = 1;
    GelInfo readInfo(info);
    if (!ParseIdentifiers(text.get(), readIdentifier, readKind, readInfo, nullptr))
        return false;
    identifier = readIdentifier;
    kind = readKind;
    info = readInfo;
    return true;
}

bool ReadMSRunDataVersion(const NFilePath& path, std::int32_t& version)
{
    GlobalID identifier;
    std::int32_t kind = 0;
    GelInfo info;
    if (!ReadMSRunIdentifierRecord(path, identifier, kind, info))
        return false;
    version = info.dataVersion;
    return true;
}
