#pragma once

#include "base/NString.h"

#include <cstdint>

class GelHistoryArray;
class GelInfo;
class GlobalID;
class NFilePath;
class TagParts;
class FileID;

// The identifiers part of an MS-Run: its own identity and descriptive record with the records
// of the MS-Runs it was made from. It is written as XML rooted at "Gel History"; an older form
// that is still read holds blank-separated fields:
//     version  peak-counter  [annotation-counter if version > 35]  [unused if version > 69]  id

/// The saved slot that holds the identifiers part.
inline constexpr int kIdentifiersSlot = 10;

/// The XML text of file's identity, info and history: the history records with neighbouring
/// records of one file merged, then the MS-Run's own record stamped now by the current user with
/// info's data version. Throws NXMLException when the text cannot be written.
[[nodiscard]] NString IdentifiersText(const FileID& file, const GelInfo& info,
                                      const GelHistoryArray& history);

/// Reads an identifiers part (null: the MS-Run has none) into the MS-Run's identifier, kind,
/// info and history (when not null; replaced by an XML part, untouched by an older one).
///
/// No part: info is stamped with version 30, identifier and kind are not set. An older part:
/// info is stamped with version 35 and takes the counters, the kind is 1. An XML part gives
/// every output; a record without a kind has kind 1 up to data version 69 and fails above.
/// False, every output untouched, for a part that does not read (with report, the XML parser
/// tells the user why; without, nothing is shown, as on a worker thread).
[[nodiscard]] bool ParseIdentifiers(const char* text, GlobalID& identifier, std::int32_t& kind,
                                    GelInfo& info, GelHistoryArray* history, bool report = true);

/// The identifiers part of a copy of a source MS-Run at targetPath: a new identifier bound to
/// targetPath with the source's kind, the source's history followed by the source itself, and
/// the source's info stamped with version 73. The new identifier goes to identifier when not
/// null.
[[nodiscard]] NString MakeCopyIdentifiers(const NFilePath& targetPath, const FileID& source,
                                          const GelInfo& sourceInfo,
                                          const GelHistoryArray& sourceHistory,
                                          GlobalID* identifier);

/// When the identifiers part of parts reads and names file's identifier, replaces it by
/// MakeCopyIdentifiers for targetPath and answers true; otherwise false, parts unchanged.
bool RewriteIdentifiers(TagParts& parts, const FileID& file, const NFilePath& targetPath,
                        GlobalID* identifier);
