#include "msrun/GelID.h"

#include "msrun/FileIDManager.h"
#include "msrun/GelInfo.h"
#include "msrun/MSRunIdentifierRecord.h"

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
    return ReadMSRunIdentifierRecord(path, identifier, kind, info);
}
