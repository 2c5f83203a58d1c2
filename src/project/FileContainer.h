#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"

#include <cstdint>
#include <memory>
#include <vector>

class NFilePathArray;

/// One file of an imported-file list with its state word: 8 for a file the program added, bit 0
/// set in memory on a file read from a document (never written).
class FileWithState : public NFilePath
{
public:
    static constexpr std::int32_t kAdded = 8;
    static constexpr std::int32_t kReadFlag = 1;

    FileWithState(const NFilePath& path, std::int32_t state) : NFilePath(path), m_state(state) {}

    [[nodiscard]] std::int32_t GetState() const { return m_state; }
    void SetState(std::int32_t state) { m_state = state; }

private:
    std::int32_t m_state;
};

/// A named group of files; a path occurs at most once in it.
class FileContainer
{
public:
    explicit FileContainer(const NBaseString& name) : m_name(name) {}
    FileContainer(const FileContainer&) = delete;
    FileContainer& operator=(const FileContainer&) = delete;
    ~FileContainer();

    [[nodiscard]] const NString& GetName() const { return m_name; }
    void SetName(const NBaseString& name) { m_name = name; }
    /// The container named "Files" (ignoring case), which holds single files.
    [[nodiscard]] bool IsFiles() const;
    [[nodiscard]] int GetCount() const { return int(m_files.size()); }
    [[nodiscard]] FileWithState& GetAt(int index) { return *m_files[std::size_t(index)]; }
    [[nodiscard]] const FileWithState& GetAt(int index) const { return *m_files[std::size_t(index)]; }

    /// The first position of path, or -1.
    [[nodiscard]] int IndexOf(const NFilePath& path) const;
    /// Appends a copy of file; false when its path is present.
    bool Add(const FileWithState& file);
    /// False for an index outside the container.
    bool RemoveAt(int index);
    /// out is emptied, then receives copies of the paths in order.
    void GetPaths(NFilePathArray& out) const;

private:
    NString m_name;
    std::vector<std::unique_ptr<FileWithState>> m_files;
};

/// The reserved name "Files", compared ignoring case.
[[nodiscard]] bool IsFilesFolderName(const NBaseString& name);
