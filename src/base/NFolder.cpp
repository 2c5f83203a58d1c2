/*
 * Creates, renames, copies, deletes and searches folder trees on disk. The tree operations start
 * from List, which yields bare names, and build each child path from this folder and a name before
 * they recurse. Copying and deleting stop at the first file that fails and undo nothing, so a
 * false result can leave the work half done. Symbolic links are recognised with lstat and treated
 * as entries of their own, which keeps the recursion inside the tree.
 */
#include "base/NFolder.h"

#include "base/FileSystem.h"
#include "base/NFile.h"
#include "base/NFilePathArray.h"
#include "base/NIOFeedback.h"
#include "base/NStringArray.h"
#include "base/SystemHelpers.h"

#include <cerrno>
#include <climits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// lstat looks at the link itself, so a link whose target is gone still counts.
bool IsLink(const NFilePath& path)
{
    struct stat status;
    return lstat(path.GetText(), &status) == 0 && S_ISLNK(status.st_mode);
}

/// A link of the same text as source's, named as source in folder, replacing a file there.
bool CopyLinkInto(const NFilePath& source, const NFilePath& folder, NFilePath& destination)
{
    NString name;
    source.GetNameOf(name);
    destination.Set(folder, name);
    struct stat status;
    if (lstat(source.GetText(), &status) != 0)
        return false;
    // The size of a link is the length of its text, but some file systems report 0, hence
    // PATH_MAX. The extra byte holds the terminator, which readlink does not write, and shows
    // truncation: for a text of 10 the buffer is 11, so a result of 10 fits, while 11 means the
    // link has grown since lstat and is refused.
    const std::size_t size = std::size_t(status.st_size > 0 ? status.st_size : PATH_MAX) + 1;
    std::unique_ptr<char[]> target(new char[size]);
    const ssize_t n = readlink(source.GetText(), target.get(), size);
    if (n < 0 || std::size_t(n) >= size)
        return false;
    target[std::size_t(n)] = 0;
    // symlink fails when the name is taken, so an old file or link goes first. A folder of that
    // name is left alone and makes the copy fail.
    if (lstat(destination.GetText(), &status) == 0 && !S_ISDIR(status.st_mode))
        (void)unlink(destination.GetText());
    return symlink(target.get(), destination.GetText()) == 0;
}

/// The progress display of a search, from its start to its end however it ends.
class SearchProgress
{
public:
    SearchProgress() : m_feedback(NIOFeedback::Get())
    {
        if (m_feedback != nullptr)
            m_feedback->BeginProgress(NStr("Search"), NStr("Searching..."));
    }
    SearchProgress(const SearchProgress&) = delete;
    SearchProgress& operator=(const SearchProgress&) = delete;
    // Runs on each way out of FindFile, also when the predicate throws.
    ~SearchProgress()
    {
        if (m_feedback != nullptr)
            m_feedback->EndProgress();
    }

private:
    NIOFeedback* m_feedback; // not owned
};

/// Keeps the lists of what was copied; copies of paths that cannot be stored are dropped.
void Report(NFilePathArray* sources, NFilePathArray* destinations, const NFilePath& source,
            const NFilePath& destination)
{
    if (sources != nullptr)
        (void)sources->Add(source);
    if (destinations != nullptr)
        (void)destinations->Add(destination);
}
} // namespace

NFolder::NFolder(const NFilePath& folder, const NBaseString& name) : NFilePath(folder, name) {}

// Copies the path only; unlike operator=, it leaves the NIOBase part as it is.
void NFolder::Assign(const NFolder& other)
{
    NFilePath::Assign(other);
}

bool NFolder::Exists() const
{
    return IsFolder();
}

bool NFolder::CreateOne()
{
    if (Exists() || CreateFolderPath(*this))
        return true;
    // Another thread or process may have made it in the meantime.
    if (errno == EEXIST && Exists())
        return true;
    return Fail("Cannot create the folder", *this, errno);
}

bool NFolder::Create()
{
    if (IsEmpty())
        return false;
    if (Exists())
        return true;
    // Recursion climbs to the nearest existing ancestor and creates on the way back: for /x/y/z
    // with only /x present, y is made first, then z. Folders already made stay when a later one
    // fails.
    NFolder parent;
    GetFolder(parent);
    // The root is its own folder: stop there rather than go round.
    if (parent.IsEqual(*this))
        return false;
    return parent.Create() && CreateOne();
}

bool NFolder::Rename(const NBaseString& name)
{
    NFilePath parent;
    GetFolder(parent);
    NFolder target(parent, name);
    if (target.IsEqual(*this))
        return true;
    struct stat status;
    struct stat own;
    // A taken name is refused, unless device and inode show that it is this same folder. That lets
    // "Data" become "data" on a file system that ignores case, where the new name already seems to
    // exist.
    if (lstat(target.GetText(), &status) == 0 &&
        !(lstat(GetText(), &own) == 0 && own.st_dev == status.st_dev &&
          own.st_ino == status.st_ino))
        return Fail("Cannot rename the folder", target, EEXIST);
    if (!MoveFolderToName(*this, name))
        return Fail("Cannot rename the folder", *this, errno);
    NFilePath::Assign(target);
    return true;
}

bool NFolder::CopyTo(const NFilePath& parent, bool recursive, NFilePathArray* sources,
                     NFilePathArray* destinations)
{
    if (parent.IsEqual(*this))
        return true;
    if (parent.StartsWith(*this))
        return false;
    NString name;
    GetNameOf(name);
    NFolder destination(parent, name);
    // An existing folder of that name is accepted, so the copy merges into it.
    if (!destination.CreateOne())
        return false;
    return CopyContents(destination, recursive, sources, destinations);
}

bool NFolder::CopyContents(const NFilePath& destination, bool recursive, NFilePathArray* sources,
                           NFilePathArray* destinations)
{
    NStringArray folders;
    NStringArray files;
    List(NStr(), &folders, &files);
    bool done = true;
    for (int i = files.GetCount() - 1; i >= 0 && done; --i)
    {
        const NFilePath source(*this, *files[i]);
        NFilePath copy;
        // Links are sorted out before the file copy so that the link is recreated, not the content
        // behind it.
        done = IsLink(source) ? CopyLinkInto(source, destination, copy)
                              : CopyFileIntoFolder(source, destination, copy);
        if (done)
            Report(sources, destinations, source, copy);
    }
    if (!recursive)
        return done;
    // Sub-folders come after the files, and a failed file keeps them from being started.
    for (int i = folders.GetCount() - 1; i >= 0 && done; --i)
    {
        NFolder target(destination, *folders[i]);
        // A sub-folder that cannot be made is skipped; the rest of the copy goes on.
        if (target.CreateOne())
            done = NFolder(*this, *folders[i]).CopyContents(target, true, nullptr, nullptr);
    }
    return done;
}

bool NFolder::Delete(bool withContents)
{
    struct stat status;
    if (IsEmpty() || lstat(GetText(), &status) != 0)
        return true;
    // This must come before DeleteContents, which would otherwise list and empty the folder the
    // link points to.
    if (S_ISLNK(status.st_mode))
    {
        if (!DeletePath(*this))
            return Fail("Cannot delete the link", *this, errno);
        return true;
    }
    // A folder can be removed only when empty, so the contents go first and a failure there keeps
    // the folder.
    if (withContents && !DeleteContents(true))
        return false;
    if (!RemoveFolderPath(*this))
        return Fail("Cannot delete the folder", *this, errno);
    return true;
}

bool NFolder::DeleteContents(bool recursive)
{
    NStringArray folders;
    NStringArray files;
    List(NStr(), &folders, &files);
    bool done = true;
    // Delete and DeleteContents call each other down the tree, so the deepest folders are emptied
    // and removed first.
    if (recursive)
        for (int i = folders.GetCount() - 1; i >= 0 && done; --i)
            done = NFolder(*this, *folders[i]).Delete(true);
    for (int i = files.GetCount() - 1; i >= 0 && done; --i)
        done = NFile::Delete(NFilePath(*this, *files[i]));
    return done;
}

bool NFolder::FindFiles(NStringArray* folders, NStringArray* files) const
{
    return List(NStr(), folders, files);
}

bool NFolder::List(const NBaseString& suffix, NStringArray* folders, NStringArray* files) const
{
    return ListFolder(*this, suffix, folders, files);
}

bool NFolder::FindFile(const NBaseString& extension, NFileFoundPredicate predicate, void* data,
                       NFilePath* found) const
{
    const SearchProgress progress;
    // The dot keeps "tif" from accepting a file named "motif".
    const NString suffix = extension.IsEmpty() ? NString() : NString(NStr("."), extension);
    return FindFileIn(suffix, predicate, data, found);
}

bool NFolder::FindFileIn(const NBaseString& suffix, NFileFoundPredicate predicate, void* data,
                         NFilePath* found) const
{
    if (NIOFeedback* feedback = NIOFeedback::Get())
    {
        // The caller takes this false as "not found here" and goes on with the next sibling, so
        // only this folder and what lies below it are skipped.
        if (feedback->RefreshProgress())
            return false;
        feedback->SetProgressMessage(NStr(GetFolderNamePointer()));
    }
    NStringArray folders;
    NStringArray files;
    List(suffix, &folders, &files);
    for (int i = files.GetCount() - 1; i >= 0; --i)
    {
        const NFilePath path(*this, *files[i]);
        if (predicate(path, data) != 0)
        {
            if (found != nullptr)
                *found = path;
            return true;
        }
    }
    for (int i = folders.GetCount() - 1; i >= 0; --i)
        if (NFolder(*this, *folders[i]).FindFileIn(suffix, predicate, data, found))
            return true;
    return false;
}

void NFolder::CollectNew(const NFilePathArray& knownFiles, const NFilePathArray& knownFolders,
                         const NStringArray& extensions, NFilePathArray& newFiles,
                         NFilePathArray& newFolders) const
{
    NStringArray folders;
    NStringArray files;
    List(NStr(), &folders, &files);
    NString extension;
    for (const NString* name : files)
    {
        const NFilePath path(*this, *name);
        // IndexOf compares bytes, so the known paths must be spelled as this walk builds them.
        if (knownFiles.IndexOf(path) >= 0)
            continue;
        path.GetExtension(extension);
        if (extensions.GetCount() == 0 || extensions.IndexOf(extension, false) >= 0)
            (void)newFiles.Add(path);
    }
    for (const NString* name : folders)
    {
        const NFolder folder(*this, *name);
        if (knownFolders.IndexOf(folder) < 0)
            (void)newFolders.Add(folder);
        // Known folders are entered too, since they may hold new files. The output lists are only
        // appended to, so the results of all levels add up.
        folder.CollectNew(knownFiles, knownFolders, extensions, newFiles, newFolders);
    }
}
