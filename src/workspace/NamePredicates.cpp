/*
 * Compares a file identity with an identifier and names objects after files; SetNameFromPath
 * overwrites both the name and the comment already there.
 */
#include "workspace/NamePredicates.h"

#include "base/NFilePath.h"
#include "msrun/FileID.h"
#include "msrun/GlobalID.h"
#include "project/ProjectDescription.h"

bool FileIDHasGlobalID(const FileID& identity, const GlobalID& identifier)
{
    return identity.GetIdentifier() == identifier;
}

void SetNameFromPath(NameAndComment& object, const NFilePath& path)
{
    NString name;
    path.GetBaseNameAndExtension(name, nullptr);
    object.SetName(name);
    object.SetComment(NString());
}
