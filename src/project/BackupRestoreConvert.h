#pragma once

#include "project/FilePathConvert.h"

#include <string>
#include <vector>

/// The paths of files restored from an archive: each archived path (an entry name) maps to the
/// path its file was restored to. A path matches an entry exactly, else the one entry equal to it
/// ignoring case (archives made on Windows); '\' and '/' are the same separator.
class BackupRestoreConvert : public FilePathConvert
{
public:
    BackupRestoreConvert(std::vector<std::string> from, std::vector<std::string> to);

    /// The restored path of stored, searched from the end; stored itself and false when absent.
    bool Convert(const NFilePath& stored, NFilePath& out) const override;
    [[nodiscard]] std::unique_ptr<FilePathConvert> Clone() const override;
    [[nodiscard]] bool IsActive() const override { return !m_from.empty(); }

private:
    std::vector<std::string> m_from;
    std::vector<std::string> m_to;
};
