#pragma once

#include "msrun/FileID.h"

/// The identity of a project file (kind 21): its identifier is the "Id" of the file's
/// "Properties" list. A moved project file is searched only after the user agreed.
class ProjectID : public FileID
{
public:
    static constexpr std::int32_t kKind = 21;

    ProjectID();

    [[nodiscard]] std::unique_ptr<FileID> Clone() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
    bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                              std::int32_t& kind) const override;
};
