/*
 * Wraps the POSIX calls that open, describe and copy files, and finds the user's folders.
 * OpenExistingFile goes through OpenFileDescriptor and then checks what was opened; the error it
 * sets, an errno value or kNotRegularFile, is what DescribeOpenError puts into words.
 * CopyFileIntoFolder works out the destination and leaves the copying to CopyFileTo, and both
 * folder lookups start from HomeFolder.
 */
#include "base/SystemHelpers.h"

#include "base/NExceptionManager.h"
#include "base/NFile.h"
#include "base/NFolder.h"
#include "base/QTmpManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/// $HOME, else the password database's home folder; empty when neither is known.
NFilePath HomeFolder()
{
    const char* home = std::getenv("HOME");
    // A HOME that is set but empty counts as unset and falls through to the password database.
    if (home != nullptr && *home != 0)
        return NFilePath(NFilePath::Empty(), NStr(home));
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    // The strings of entry point into this buffer, so it must outlive the use of pw_dir.
    std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
    passwd entry;
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null, so the result alone is not enough.
    if (getpwuid_r(getuid(), &entry, buffer.get(), std::size_t(size), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr)
        return NFilePath();
    return NFilePath(NFilePath::Empty(), NStr(found->pw_dir));
}
} // namespace

const char* WidePath(const NFilePath& path)
{
    return path.GetText();
}

int OpenFileDescriptor(const NFilePath& path, int flags, mode_t permission)
{
    int descriptor;
    // Only an open interrupted by a signal is tried again; any other failure leaves its errno for
    // the caller.
    do
        descriptor = open(path.GetText(), flags | O_CLOEXEC, permission);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

int OpenExistingFile(const NFilePath& path, int flags, int& error)
{
    // Without blocking: a pipe with no writer must not hold the reader.
    const int descriptor = OpenFileDescriptor(path, flags | O_NONBLOCK | O_NOCTTY, 0);
    if (descriptor < 0)
    {
        error = errno;
        return -1;
    }
    struct stat status;
    error = 0;
    // The type is read from the open descriptor, so a rename after the open cannot change the
    // answer. O_NONBLOCK was added for the open alone: with flags O_RDONLY the last branch clears
    // it again, while a caller who passed it keeps it.
    if (fstat(descriptor, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (!S_ISREG(status.st_mode))
        error = kNotRegularFile;
    else if (const int status = fcntl(descriptor, F_GETFL);
             (flags & O_NONBLOCK) == 0 &&
             (status < 0 || fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0))
        error = errno;
    if (error == 0)
        return descriptor;
    (void)close(descriptor);
    return -1;
}

// The text may lie in buffer, so buffer must live as long as the answer is used.
const char* DescribeOpenError(int error, char* buffer, std::size_t size)
{
    if (error == kNotRegularFile)
        return "Not a regular file (a pipe, a device or a socket)";
    // The GNU strerror_r answers a pointer that need not be the buffer.
    return strerror_r(error, buffer, size);
}

bool ToUniversalPath(const NFilePath& path, NFilePath& out)
{
    out = path;
    return path.GetLength() >= 2 && path.GetText()[0] == NFilePath::kSeparator &&
           path.GetText()[1] == NFilePath::kSeparator;
}

bool CopyFileTo(const NFilePath& source, const NFilePath& destination)
{
    const NExceptionManager quiet(false);
    if (destination.IsEqual(source))
        return true;
    NFile file(source);
    if (!file.Copy(destination))
        return false;
    struct stat status;
    // When source can no longer be examined the copy still counts as done, without its permission
    // bits and times.
    if (stat(source.GetText(), &status) == 0)
    {
        // Keep what a system copy keeps; a file system that cannot is no failure.
        (void)chmod(destination.GetText(), status.st_mode & 07777);
        // utimensat takes the access time first, then the write time.
        const timespec times[2] = {status.st_atim, status.st_mtim};
        (void)utimensat(AT_FDCWD, destination.GetText(), times, 0);
    }
    return true;
}

bool CopyFileIntoFolder(const NFilePath& source, const NFilePath& folder, NFilePath& destination)
{
    NString name;
    source.GetNameOf(name);
    destination.Set(folder, name);
    if (CopyFileTo(source, destination))
        return true;
    destination = NFilePath();
    return false;
}

bool GetHomeFolder(NFilePath& out)
{
    out = HomeFolder();
    return !out.IsEmpty();
}

bool GetDocumentsFolder(NFilePath& out)
{
    NFilePath folder = HomeFolder();
    if (!folder.IsEmpty())
    {
        const NFilePath documents(folder, NStr("Documents"));
        // Documents is only looked for, never created.
        if (documents.IsFolder())
            folder = documents;
        NFolder product(folder, NStr("Spexia"));
        const NExceptionManager quiet(false);
        if (product.Create())
        {
            out = product;
            return true;
        }
    }
    out = NFilePath();
    return false;
}

bool CreateTmpFile(const NBaseString& prefix, const NBaseString& extension, NFilePath& out)
{
    return QTmpManager::CreateTempFile(prefix, extension, out);
}
