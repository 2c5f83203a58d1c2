#pragma once

#include <cstdint>

class GelInfo;
class GlobalID;
class NFilePath;

/// Reads the identifier record (slot 10) of the MS-Run file at path through ReadFileIdentifiers:
/// from the tag store of an MS image, spectra or TIFF file, or from the "Tag" of an MS-Run data
/// file. A file without a record gives the nil identifier, kind 1 and info stamped as an MS-Run
/// without one. False, without a message and with the outputs untouched, when the file or its
/// record does not read.
[[nodiscard]] bool ReadMSRunIdentifierRecord(const NFilePath& path, GlobalID& identifier,
                                             std::int32_t& kind, GelInfo& info);

/// The data version in the identifier record of the MS-Run file at path; false, version
/// untouched, when the record cannot be read.
[[nodiscard]] bool ReadMSRunDataVersion(const NFilePath& path, std::int32_t& version);
