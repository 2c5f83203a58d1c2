#pragma once

#include "base/NFilePath.h"
#include "base/NTime.h"

#include <cstdint>

/// What the file system says about one file: its path, size and two times.
class NFileDetails
{
public:
    /// Empty path, size 0, both times now.
    NFileDetails() = default;

    /// Copies the path, then Refresh.
    void SetFile(const NFilePath& path);
    /// Reads the size and times again. A size that cannot be read is -1; a time that cannot be
    /// read is 1 January 1970 00:00 UTC. The creation time is the birth time where the file
    /// system records one, else the last-write time.
    void Refresh();

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    [[nodiscard]] std::int64_t GetSize() const { return m_size; }
    /// Sets the size alone (an MS-Run counts its data file too).
    void SetSize(std::int64_t size) { m_size = size; }
    [[nodiscard]] const NTime& GetLastWriteTime() const { return m_lastWrite; }
    [[nodiscard]] const NTime& GetCreationTime() const { return m_creation; }

private:
    NFilePath m_path;
    std::int64_t m_size = 0;
    NTime m_lastWrite;
    NTime m_creation;
};
