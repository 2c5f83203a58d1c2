#pragma once

#include "base/NFilePath.h"
#include "base/SaveTemporary.h"

/// The hidden file beside the file of a new MS-Run in which its image and its parts are written
/// (a SaveTemporary of the target); Commit renames it over the target, flushed, as the last
/// step. Destroyed uncommitted it is deleted, and the target stays byte for byte as it was; a
/// killed writer's file goes with the next writer of the same target.
class NewMSRunFile
{
public:
    explicit NewMSRunFile(const NFilePath& target);
    NewMSRunFile(const NewMSRunFile&) = delete;
    NewMSRunFile& operator=(const NewMSRunFile&) = delete;

    /// Whether the temporary could be made (errno tells why not).
    [[nodiscard]] bool IsOpen() const { return m_temporary.IsOpen(); }
    [[nodiscard]] const NFilePath& GetTarget() const { return m_target; }
    /// The temporary, where writers write until Commit.
    [[nodiscard]] const NFilePath& GetPath() const { return m_temporary.GetPath(); }

    /// Flushes the temporary, renames it over the target and flushes the folder; false (errno
    /// set), the target untouched and the temporary left to the destructor, when a step fails.
    [[nodiscard]] bool Commit();

private:
    NFilePath m_target;
    SaveTemporary m_temporary;
};
