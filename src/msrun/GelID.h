#pragma once

#include "msrun/FileID.h"

/// The identity of an MS-Run file (kinds 0 and 1). It reports the kind of its registry entry;
/// unbound, the kind last stored into entry 0 (FileIDManager::SetUnboundKind). A moved file is
/// searched in the folder it was registered in, without asking.
class GelID : public FileID
{
public:
    GelID();

    [[nodiscard]] std::unique_ptr<FileID> Clone() const override;
    [[nodiscard]] std::int32_t GetKind() const override;
    /// The MS-Run's identifier record (slot 10): from the tag store of an MS image, spectra or
    /// TIFF file, or from the "Tag" of an MS-Run data file; false for anything else.
    bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                              std::int32_t& kind) const override;
};
