/*
 * Reads a file's identifier record through ReadFileIdentifiers, either whole or for its data
 * version alone.
 */
#include "msrun/MSRunIdentifierRecord.h"

#include "msrun/Gel.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"

bool ReadMSRunIdentifierRecord(const NFilePath& path, GlobalID& identifier, std::int32_t& kind,
                               GelInfo& info)
{
    // The read works on a local, so a failed one leaves the caller's kind as it was.
    std::int32_t readKind = kind;
    if (!ReadFileIdentifiers(path, identifier, readKind, info))
        return false;
    kind = readKind;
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
