/*
 * Supplies the MS-Run side of a file identity: its kind from the registry entry, and its stored
 * identifier from the file, through the current record cache when there is one.
 */
#include "msrun/GelID.h"

#include "msrun/FileIDManager.h"
#include "msrun/GelInfo.h"
#include "msrun/MSRunIdentifierRecord.h"
#include "msrun/MSRunRecordCache.h"

GelID::GelID() : FileID(kSearchOwnFolder, false) {}

std::unique_ptr<FileID> GelID::Clone() const
{
    return std::make_unique<GelID>();
}

std::int32_t GelID::GetKind() const
{
    return GetFileIDManager().GetElem(GetEntry()).kind;
}

bool GelID::ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                                 std::int32_t& kind) const
{
    GelInfo info;
    MSRunRecordCache* cache = MSRunRecordCache::GetCurrent();
    // The cache is asked by path and stamp alone, so a call that brings its own identifier goes
    // straight to the file.
    if (cache == nullptr || !identifier.IsNil())
        return ReadMSRunIdentifierRecord(path, identifier, kind, info);
    // The answer for a nil identifier depends on the file alone.
    const NFile::Stamp stamp = NFile::Stamp::Of(path);
    bool read = false;
    GlobalID stored;
    std::int32_t storedKind = kind;
    if (!cache->FindIdentifier(path, stamp, read, stored, storedKind))
    {
        read = ReadMSRunIdentifierRecord(path, stored, storedKind, info);
        // Failed reads are kept too, so an unchanged file without a record is not read again.
        cache->KeepIdentifier(path, stamp, read, stored, storedKind);
    }
    if (!read)
        return false;
    // The outputs change only after a successful read.
    identifier = stored;
    kind = storedKind;
    return true;
}
