#pragma once

#include "base/NFilePath.h"
#include "msrun/GelInfo.h"
#include "msrun/GlobalID.h"

#include <cstdint>

class FileID;

/// The record of an MS-Run that another MS-Run was made from: its descriptive record with the
/// file's path, universal identifier and kind.
class GelHistoryInfo : public GelInfo
{
public:
    /// Empty path, nil identifier, kind -1 and the GelInfo defaults.
    GelHistoryInfo() = default;
    GelHistoryInfo(const GelHistoryInfo& other) = default;
    GelHistoryInfo& operator=(const GelHistoryInfo& other) = default;
    ~GelHistoryInfo() override;

    /// Same creator, date, data version, path, identifier and kind; the counters are not
    /// compared.
    [[nodiscard]] virtual bool IsEqual(const GelHistoryInfo& other) const;

    /// Copies every field.
    void Assign(const GelHistoryInfo& other);
    /// Path, identifier and kind from the file's identity, the rest from info.
    void SetFrom(const FileID& file, const GelInfo& info);
    /// Same path and identifier: the test by which neighbouring records are merged.
    [[nodiscard]] bool IsSameFile(const GelHistoryInfo& other) const;

    NFilePath path;
    GlobalID identifier;
    std::int32_t kind = -1;
};
