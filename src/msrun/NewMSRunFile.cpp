/*
 * Puts a finished temporary in the target's place: its contents are flushed before the rename, so
 * that the target's name is not moved onto unflushed data, and the folder after it.
 */
#include "msrun/NewMSRunFile.h"

#include "base/FileReplacement.h"
#include "base/SystemHelpers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

NewMSRunFile::NewMSRunFile(const NFilePath& target) : m_target(target), m_temporary(target) {}

bool NewMSRunFile::Commit()
{
    if (!IsOpen())
    {
        errno = EBADF;
        return false;
    }
    // By name: a writer may have put a new file in the temporary's place.
    const int descriptor = OpenFileDescriptor(GetPath(), O_RDONLY | O_NOFOLLOW, 0);
    if (descriptor < 0)
        return false;
    const bool synced = fsync(descriptor) == 0;
    // close may change errno, so the error of fsync is kept across it.
    const int error = errno;
    close(descriptor);
    if (!synced)
    {
        errno = error;
        return false;
    }
    if (!m_temporary.Close() || std::rename(GetPath().GetText(), m_target.GetText()) != 0)
        return false;
    // Not before the rename: a failed one leaves the temporary to the destructor.
    m_temporary.Keep();
    SyncFolderOf(m_target);
    return true;
}
