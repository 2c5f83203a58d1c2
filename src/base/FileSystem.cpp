/*
 * Wraps the Linux calls for examining, moving, listing and removing entries, leaving errno as the
 * calls set it. Moves are built so that they refuse a name already in use, with a fallback for
 * file systems that can't do this in one call. Removing or moving a folder first steps the process
 * out of it when it is the current folder.
 */
#include "base/FileSystem.h"

#include "base/NFilePath.h"
#include "base/NStringArray.h"
#include "base/NTime.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void SetFromStatx(NTime& out, const struct statx_timestamp& stamp)
{
    out = NTime::FromUnixTime(stamp.tv_sec, stamp.tv_nsec);
}

bool SameEntry(const char* a, const char* b)
{
    // Device and inode together identify an entry. lstat compares a link itself, not what it
    // points to.
    struct stat first;
    struct stat second;
    return lstat(a, &first) == 0 && lstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

/// Entry type without following links; DT_UNKNOWN when the entry cannot be examined.
unsigned char EntryType(int folder, const dirent& entry)
{
    // Some file systems leave d_type unset, which costs a separate look at the entry. Whatever is
    // neither folder nor link then counts as DT_REG, enough for ListFolder, which only tells
    // folders from the rest.
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type;
    struct stat status;
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    if (S_ISDIR(status.st_mode))
        return DT_DIR;
    if (S_ISLNK(status.st_mode))
        return DT_LNK;
    return DT_REG;
}

int CompareNames(const void* a, const void* b)
{
    // qsort passes pointers to the array's elements, and these are themselves NString pointers,
    // hence the double indirection.
    return std::strcmp((*static_cast<NString* const*>(a))->GetText(),
                       (*static_cast<NString* const*>(b))->GetText());
}

void SortNames(NStringArray* names)
{
    if (names != nullptr && names->GetCount() > 1)
        std::qsort(names->GetItems(), std::size_t(names->GetCount()), sizeof(NString*),
                   CompareNames);
}
} // namespace

bool IsFolderPath(const NFilePath& path)
{
    struct stat status;
    return !path.IsEmpty() && stat(path.GetText(), &status) == 0 && S_ISDIR(status.st_mode);
}

void GetFileTimes(const NFilePath& path, NTime* lastWrite, NTime* creation)
{
    // stx_mask tells which fields were really filled in: the call can succeed without a creation
    // time, so each time is tested before use.
    struct statx status;
    const bool read = !path.IsEmpty() &&
                      statx(AT_FDCWD, path.GetText(), AT_STATX_SYNC_AS_STAT,
                            STATX_TYPE | STATX_MTIME | STATX_BTIME, &status) == 0 &&
                      (status.stx_mask & STATX_MTIME) != 0 && !S_ISDIR(status.stx_mode);
    if (lastWrite != nullptr)
    {
        if (read)
            SetFromStatx(*lastWrite, status.stx_mtime);
        else
            lastWrite->SetNull();
    }
    if (creation != nullptr)
    {
        if (!read)
            creation->SetNull();
        else if ((status.stx_mask & STATX_BTIME) != 0)
            SetFromStatx(*creation, status.stx_btime);
        else
            SetFromStatx(*creation, status.stx_mtime);
    }
}

bool DeletePath(const NFilePath& path)
{
    return !path.IsEmpty() && unlink(path.GetText()) == 0;
}

bool MoveToName(const NFilePath& path, const NBaseString& name)
{
    if (path.IsEmpty() || name.IsEmpty())
    {
        errno = EINVAL;
        return false;
    }
    NFilePath target;
    path.GetFolder(target);
    target.Append(name);
    const char* from = path.GetText();
    const char* to = target.GetText();
    // RENAME_NOREPLACE makes the test for a taken name and the move one step in the kernel, so an
    // entry created meanwhile by another process isn't overwritten.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
    {
        // A case-only rename on a case-insensitive file system meets the entry itself.
        if (SameEntry(from, to))
            return rename(from, to) == 0;
        return false;
    }
    // EINVAL and ENOSYS can mean that the flag isn't supported, so the fallback below is tried;
    // any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse to replace: check first.
    struct stat status;
    if (lstat(to, &status) == 0 && !SameEntry(from, to))
    {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

bool CreateFolderPath(const NFilePath& path)
{
    // Parents aren't created, and an existing folder counts as failure with EEXIST.
    return !path.IsEmpty() && mkdir(path.GetText(), 0777) == 0;
}

void LeaveCurrentFolder(const NFilePath& path)
{
    // With a null buffer getcwd allocates the text itself, so it is released with free, not
    // delete.
    char* current = getcwd(nullptr, 0);
    if (current == nullptr)
        return;
    // The texts are compared as they stand: getcwd gives an absolute path with links resolved, so
    // a relative path or one through a link doesn't match and the current folder stays.
    if (std::strcmp(current, path.GetText()) == 0)
    {
        NFilePath folder;
        path.GetFolder(folder);
        if (!folder.IsEmpty())
            (void)chdir(folder.GetText());
    }
    std::free(current);
}

bool RemoveFolderPath(const NFilePath& path)
{
    if (path.IsEmpty())
        return false;
    LeaveCurrentFolder(path);
    return rmdir(path.GetText()) == 0;
}

bool MoveFolderToName(const NFilePath& path, const NBaseString& name)
{
    LeaveCurrentFolder(path);
    return MoveToName(path, name);
}

bool ListFolder(const NFilePath& path, const NBaseString& suffix, NStringArray* folders,
                NStringArray* files)
{
    // Both outputs are emptied before the folder is opened, so an unreadable folder leaves empty
    // lists, not earlier contents.
    if (folders != nullptr)
        folders->DeleteAll();
    if (files != nullptr)
        files->DeleteAll();
    DIR* folder = path.IsEmpty() ? nullptr : opendir(path.GetText());
    if (folder == nullptr)
        return true;
    // For "data.xml" and the suffix ".xml" the comparison starts at 8 - 4 = 4. Names shorter than
    // the suffix are dropped first, since their start would be negative.
    const int n = suffix.GetLength();
    while (const dirent* entry = readdir(folder))
    {
        const NStr name(entry->d_name);
        const unsigned char type = EntryType(dirfd(folder), *entry);
        if (type == DT_UNKNOWN)
            continue; // gone since it was listed
        if (type == DT_DIR)
        {
            if (folders != nullptr && !name.IsEqual(NStr(".")) && !name.IsEqual(NStr("..")))
                (void)folders->Add(name);
        }
        else if (files != nullptr && name.GetLength() >= n &&
                 name.Matches(suffix, true, TRange<int>(name.GetLength() - n, INT_MAX)))
        {
            (void)files->Add(name);
        }
    }
    closedir(folder);
    // The enumeration order of the file system means nothing; a fixed order does.
    SortNames(folders);
    SortNames(files);
    return true;
}

bool ResolveShellLink(NFilePath& path)
{
    (void)path;
    return true;
}
