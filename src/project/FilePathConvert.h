#pragma once

#include "base/NFilePath.h"

#include <memory>
#include <vector>

/// Rewrites the paths read from a project's files, for a project that was moved or restored.
/// This class itself is the identity, which is never active.
class FilePathConvert
{
public:
    FilePathConvert() = default;
    FilePathConvert(const FilePathConvert&) = default;
    FilePathConvert& operator=(const FilePathConvert&) = default;
    virtual ~FilePathConvert() = default;

    /// The path to use for a stored path; false when the converter had nothing to change.
    virtual bool Convert(const NFilePath& stored, NFilePath& out) const;
    /// A new converter of the same kind and state.
    [[nodiscard]] virtual std::unique_ptr<FilePathConvert> Clone() const;
    [[nodiscard]] virtual bool IsActive() const { return false; }
    /// Whether the objects read must stay modified, so that they are written again.
    [[nodiscard]] bool KeepsModified() const { return IsActive(); }
};

/// The paths of a project moved from one folder to another: a path inside the old folder (the
/// folder followed by '/' or nothing, compared byte for byte) is moved into the new folder.
class MoveConvert : public FilePathConvert
{
public:
    MoveConvert(const NFilePath& oldProjectPath, const NFilePath& newProjectPath);

    /// A path asked before gives its earlier answer; an earlier result is itself.
    bool Convert(const NFilePath& stored, NFilePath& out) const override;
    /// The same two paths, no conversion remembered.
    [[nodiscard]] std::unique_ptr<FilePathConvert> Clone() const override;
    [[nodiscard]] bool IsActive() const override { return true; }

    [[nodiscard]] const NFilePath& GetOldFolder() const { return m_oldFolder; }
    [[nodiscard]] const NFilePath& GetNewFolder() const { return m_newFolder; }

private:
    NFilePath m_oldPath;
    NFilePath m_newPath;
    NFilePath m_oldFolder;
    NFilePath m_newFolder;
    // Every path converted so far and its result, in step.
    mutable std::vector<NFilePath> m_from;
    mutable std::vector<NFilePath> m_to;
    mutable std::vector<bool> m_converted;
};
