#pragma once

#include <cstdint>

class GlobalID;
class NFileBatch;
class NFilePath;
class TagParts;

// The MS-Run data file: a small XML document rooted at "File" that names the MS-Run's image
// ("Image" with "Path", "Id" and the image's file kind "Type") and holds the MS-Run's saved
// parts as texts by slot ("Tags" with one "Tag" per filled slot, attribute "Type" = slot).

/// Writes the data file at path; false, nothing written, when path is the image's own path. A
/// failed save is reported by the XML layer and leaves an existing file whole.
[[nodiscard]] bool WriteMSRunDataFile(const NFilePath& path, const NFilePath& imagePath,
                                      const GlobalID& imageIdentifier, std::int32_t imageKind,
                                      const TagParts& tags);

/// WriteMSRunDataFile into batch: the document is written beside the file at once and replaces
/// it when the batch commits (a failure then shows the XML layer's notice). False, nothing
/// staged, when path is the image's own path or the folders cannot be made.
[[nodiscard]] bool StageMSRunDataFile(NFileBatch& batch, const NFilePath& path,
                                      const NFilePath& imagePath,
                                      const GlobalID& imageIdentifier, std::int32_t imageKind,
                                      const TagParts& tags);

/// Reads the data file at path: the image reference and every "Tag" whose "Type" is a slot
/// 0..28 (others are skipped). False, outputs untouched, when the file is no data file; report
/// shows the XML layer's reasons.
[[nodiscard]] bool ReadMSRunDataFile(const NFilePath& path, TagParts& tags, NFilePath& imagePath,
                                     GlobalID& imageIdentifier, std::int32_t& imageKind,
                                     bool report = true);

/// ReadMSRunDataFile without the tags.
[[nodiscard]] bool ReadImageReference(const NFilePath& path, NFilePath& imagePath,
                                      GlobalID& imageIdentifier, std::int32_t& imageKind,
                                      bool report = true);

/// Whether the file begins (after a byte-order mark and blanks) with '<', as a data file does:
/// the binary MS-Run files begin with their magic numbers or a TIFF byte order, none of which is
/// '<'. Reads at most 64 bytes.
[[nodiscard]] bool LooksLikeMSRunDataFile(const NFilePath& path);
