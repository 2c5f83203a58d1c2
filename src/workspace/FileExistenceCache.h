#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

class NFilePath;

/// Answers NFilePath::Exists for many files from one listing of each folder asked for more than
/// one file. The answers hold only for the moment of the listing: a cache is made for one pass
/// over the tree and dropped.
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
    /// Lets the sets be searched with a string_view.
    struct NameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const
        {
            return std::hash<std::string_view>()(name);
        }
    };
    using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

    struct Folder
    {
        enum class State
        {
            AskedOnce, // one file asked directly: a listing costs more than one check
            Listed,    // names hold its entries; a name not among them does not exist
            Missing,   // no such folder: nothing below it exists
            Unlisted,  // every file is asked directly
        };
        State state = State::AskedOnce;
        NameSet names; // entries that exist whatever they point to
        NameSet asked; // links and entries of unknown type
    };

    /// The folder's entry, listed when asked for the second time.
    Folder& FolderAt(std::string_view path);
    static void List(const std::string& path, Folder& folder);

    std::unordered_map<std::string, Folder, NameHash, std::equal_to<>> m_folders;
    // Files come in runs from one folder: the last one asked for.
    std::pair<const std::string, Folder>* m_last = nullptr;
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
