#pragma once

#include "base/NString.h"

#include <memory>

class DataParser;
class NFilePath;

/// The formats an import reads, by their file type and import type index.
class ImportFormats
{
public:
    static constexpr int kTypeCount = 11;
    /// The answer of DetectMSDataFileType when no format is recognised.
    static constexpr int kNoFormat = 52;

    /// The file type of import type index (-1 outside 0..10).
    [[nodiscard]] static int GetFileType(int typeIndex);
    /// The import type index of a file type, -1 when it is no import format.
    [[nodiscard]] static int GetTypeIndex(int fileType);
    /// The axis unit codes of the MS-Runs made from a file type (mass axis, scan axis); false
    /// for a file type that is no format.
    static bool GetAxisUnits(int fileType, int& massUnit, int& scanUnit);
    /// The reader of a file type; null when there is none.
    [[nodiscard]] static std::unique_ptr<DataParser> CreateParser(int fileType);
};

/// The file type of path's format (37 to 46), or 52: each format's probe is asked in turn under
/// the busy cursor, the first that recognises the file decides. A pipe, device or socket is
/// not opened: 52.
[[nodiscard]] int DetectMSDataFileType(const NFilePath& path);

/// For the refusal of a file that no probe recognised, what it is when that is known: "mzML files
/// are not read; convert them to mzXML" for an mzML file (by its extension or its root element),
/// else what VendorComponents::DescribeMissingReader says; empty otherwise.
[[nodiscard]] NString DescribeUnrecognisedFormat(const NFilePath& path);

/// Why path cannot be an import's input: "is a folder", "is not a regular file" (a pipe, a
/// device, a socket), or "cannot be read: " and the system's reason; empty when it opens for
/// reading.
[[nodiscard]] NString DescribeUnreadableInput(const NFilePath& path);
