#pragma once

#include <cstdint>

class FilePathConvert;
class NBaseString;
class NFilePath;

/// Converts project files of the older formats into current projects. The conversion layer
/// installs one at start-up; without one an old project cannot be opened.
class OldProjectConverter
{
public:
    virtual ~OldProjectConverter() = default;

    /// Converts the project file at path, of the format version given (12 or lower, or 13 to
    /// 16), into a new project in destination; true with newPath the saved project's file.
    /// Boxes carry title; converter, when given, maps the paths the old project stores.
    virtual bool Convert(std::int32_t version, const NBaseString& title, const NFilePath& path,
                         const NFilePath& destination, NFilePath& newPath,
                         const FilePathConvert* converter) = 0;

    /// The installed converter, or null; not owned.
    [[nodiscard]] static OldProjectConverter* Get();
    /// Installs converter (null for none) and answers the one it replaces.
    static OldProjectConverter* Install(OldProjectConverter* converter);
};
