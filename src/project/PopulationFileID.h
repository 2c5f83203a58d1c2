#pragma once

#include "msrun/FileID.h"

/// The identity of a match-set file (kind 22): its identifier is the "Id" under the root
/// "Match Set". A moved match-set file is searched in a folder the user picks.
class PopulationFileID : public FileID
{
public:
    static constexpr std::int32_t kKind = 22;

    PopulationFileID();

    [[nodiscard]] std::unique_ptr<FileID> Clone() const override;
    [[nodiscard]] std::int32_t GetKind() const override { return kKind; }
    /// A file without "Id" reads with the nil identifier and kind -1.
    bool ReadStoredIdentifier(const NFilePath& path, GlobalID& identifier,
                              std::int32_t& kind) const override;
    /// Hands a clash of a match-set identifier to the registry (kind 22); identity is bound to
    /// the entry that results.
    static bool ResolveClash(const GlobalID& identifier, const NFilePath& path,
                             PopulationFileID& identity);
};
