#pragma once

#include "base/NString.h"

class FileID;
class GlobalID;
class NFilePath;
class NameAndComment;

/// The object's name equals text ignoring case.
template <class Named> [[nodiscard]] bool HasName(const Named& object, const NBaseString& text)
{
    return object.GetName().Matches(text, false);
}

/// The registry entry of identity carries identifier.
[[nodiscard]] bool FileIDHasGlobalID(const FileID& identity, const GlobalID& identifier);
/// The name becomes the path's file name without extension; the comment becomes empty.
void SetNameFromPath(NameAndComment& object, const NFilePath& path);
