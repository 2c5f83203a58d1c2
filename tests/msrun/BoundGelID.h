#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelID.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"
#include "msrun/TagParts.h"
#include "msrun/TagStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

/// Stores identifier (kind 1) as the identifier record among the saved parts of the MS-Run file
/// at path, through an entry of its own.
inline void StoreIdentifierRecord(const NFilePath& path, const GlobalID& identifier)
{
    const GelID owner = BoundGelID(path.GetText(), identifier, 1);
    const NString text = IdentifiersText(owner, GelInfo(), GelHistoryArray());
    TagParts parts;
    char* copy = new char[std::size_t(text.GetLength()) + 1];
    std::memcpy(copy, text.GetText(), std::size_t(text.GetLength()) + 1);
    parts.Set(kIdentifiersSlot, copy);
    ASSERT_TRUE(WriteTagParts(parts, path));
}
