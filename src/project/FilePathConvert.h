#pragma once

#include <memory>

class NFilePath;

/// Rewrites the paths read from a project's files, for a project that was moved or restored.
class FilePathConvert
{
public:
    virtual ~FilePathConvert() = default;

    [[nodiscard]] virtual std::unique_ptr<FilePathConvert> Clone() const = 0;
    /// The path to use for a stored path.
    virtual void Convert(const NFilePath& stored, NFilePath& out) const = 0;
    /// Whether the objects read must stay modified, so that they are written again.
    [[nodiscard]] virtual bool KeepsModified() const = 0;
};
