#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class NFilePath;

/// Answers NFilePath::Exists for many files from one listing of each folder. The answers hold
/// only for the moment of the listing: a cache is made for one pass over the tree and dropped.
class FileExistenceCache
{
public:
    FileExistenceCache() = default;
    FileExistenceCache(const FileExistenceCache&) = delete;
    FileExistenceCache& operator=(const FileExistenceCache&) = delete;

    /// What access(path, F_OK) answers; paths the listing cannot decide (relative ones, links,
    /// folders that cannot be read) are asked directly.
    [[nodiscard]] bool Exists(const NFilePath& path);

private:
    struct Folder
    {
        enum class State
        {
            Listed,   // names hold its entries; a name not among them does not exist
            Missing,  // no such folder: nothing below it exists
            Unlisted, // every file is asked directly
        };
        State state = State::Unlisted;
        std::unordered_set<std::string> names; // entries that exist whatever they point to
        std::unordered_set<std::string> asked; // links and entries of unknown type
    };

    Folder& FolderAt(const std::string& folder);

    std::unordered_map<std::string, Folder> m_folders;
};

/// While it lives, FileExists answers from one cache; nested scopes share the outermost one.
/// User-interface thread only.
class FileExistenceScope
{
public:
    FileExistenceScope();
    FileExistenceScope(const FileExistenceScope&) = delete;
    FileExistenceScope& operator=(const FileExistenceScope&) = delete;
    ~FileExistenceScope();

private:
    FileExistenceCache m_cache;
    bool m_active = false; // this scope's cache is the one answering
};

/// NFilePath::Exists, answered by the live scope's cache when there is one.
[[nodiscard]] bool FileExists(const NFilePath& path);
