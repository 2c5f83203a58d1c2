#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"

#include <cstdint>

/// An MS-Run identity bound to a new registry entry of its own: path, identifier and kind as
/// given, whatever earlier tests registered under the same path.
inline GelID BoundGelID(const char* path, const GlobalID& identifier, std::int32_t kind)
{
    NFilePath file;
    file.SetStoredText(NStr(path));
    GelID identity;
    GetFileIDManager().AddEntry(identifier, file, kind, identity);
    return identity;
}
