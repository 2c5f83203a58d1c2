#pragma once

#include "base/NFilePath.h"
#include "base/NIOBase.h"

class NFilePathArray;
class NStringArray;

/// Accepts a file found by NFolder::FindFile: non-zero to accept.
using NFileFoundPredicate = int (*)(const NFilePath& path, void* data);

/// A folder on disk, by its path without a final separator. Recursive operations never go
/// through symbolic links: a link is handled as a file (deleting it deletes the link only).
/// Failures answer false, or throw NIOException while exception reporting is on (CreateOne,
/// Rename, Delete).
class NFolder : public NIOBase, public NFilePath
{
public:
    NFolder() = default;
    NFolder(const NFolder& other) = default;
    /// The sub-folder name of folder.
    NFolder(const NFilePath& folder, const NBaseString& name);
    NFolder& operator=(const NFolder& other) = default;

    void Assign(const NFolder& other);

    /// The path is an existing folder.
    [[nodiscard]] bool Exists() const;
    /// Creates the folder itself; true when it exists already.
    bool CreateOne();
    /// Creates the folder and its missing parents; a relative chain that reaches the empty path
    /// fails.
    bool Create();
    /// Renames within the parent folder; the path follows on success only.
    bool Rename(const NBaseString& name);
    /// Creates a folder of this name in parent and copies the contents into it. Copies of this
    /// folder's own files are reported in the lists (either may be null). A parent inside this
    /// folder would copy without end and fails.
    bool CopyTo(const NFilePath& parent, bool recursive, NFilePathArray* sources,
                NFilePathArray* destinations);
    /// Copies the files (links as links) and, when recursive, the sub-folders into destination.
    bool CopyContents(const NFilePath& destination, bool recursive, NFilePathArray* sources,
                      NFilePathArray* destinations);
    /// Removes the folder, first its contents when asked; true when nothing exists at the path.
    /// A link in place of the folder is deleted itself.
    bool Delete(bool withContents);
    /// Deletes the files and, when recursive, the sub-folders with their contents.
    bool DeleteContents(bool recursive);
    /// List with an empty suffix.
    bool FindFiles(NStringArray* folders, NStringArray* files) const;
    /// Bare names of the sub-folders and of the files whose names end with suffix (compared with
    /// case), sorted; true also when the folder cannot be read (the lists are then empty).
    bool List(const NBaseString& suffix, NStringArray* folders, NStringArray* files) const;
    /// Depth first, a folder's own files (last listed first) before its sub-folders (last listed
    /// first): the first file with the extension (any, when empty) that predicate accepts goes to
    /// found (may be null). Shows a progress display where Esc skips the folder being entered.
    bool FindFile(const NBaseString& extension, NFileFoundPredicate predicate, void* data,
                  NFilePath* found) const;
    /// Walks the tree in listing order: files not in knownFiles whose extension is in extensions
    /// (ignoring case; any, when empty) go to newFiles; folders not in knownFolders to newFolders.
    void CollectNew(const NFilePathArray& knownFiles, const NFilePathArray& knownFolders,
                    const NStringArray& extensions, NFilePathArray& newFiles,
                    NFilePathArray& newFolders) const;

private:
    bool FindFileIn(const NBaseString& suffix, NFileFoundPredicate predicate, void* data,
                    NFilePath* found) const;
};
