/*
 * Opens, reads, writes, copies, renames and deletes files over POSIX descriptors, with a text mode
 * that turns CR LF into LF on reading and LF into CR LF on writing. An NFile owns one descriptor,
 * which Open sets, the reading and writing methods share, and Close or the destructor releases.
 * Whole-text saves do not write in place: WriteReplacement fills a temporary file and
 * PutReplacementInPlace renames it over the target, so a failure before the rename leaves the old
 * contents alone. Failing methods mostly end in Fail with the error number of the call that went
 * wrong.
 */
#include "base/NFile.h"

#include "base/FileReplacement.h"
#include "base/FileSystem.h"
#include "base/NBigString.h"
#include "base/NExceptionManager.h"
#include "base/NFolder.h"
#include "base/NIOFeedback.h"
#include "base/NewFilesSync.h"
#include "base/SaveTemporary.h"
#include "base/SystemHelpers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char kCtrlZ = 0x1A;
constexpr int kReadAllBlock = 4096;
constexpr int kCopyBlock = 16384;
constexpr int kTranslateBlock = 8192;

// Called just before a replacement is renamed over its target; a false answer stops the rename.
// Null means there is no hook. It is atomic because saves may run on another thread than the one
// that sets it.
constinit std::atomic<NFile::ReplaceHook> s_replaceHook{nullptr};

/// read(2) retried when a signal interrupts it.
ssize_t ReadSome(int descriptor, char* buffer, std::size_t size)
{
    ssize_t n;
    do
        n = read(descriptor, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

/// Up to size bytes, stopping early only at the end of the file (read may return less).
ssize_t ReadUpTo(int descriptor, char* buffer, std::size_t size)
{
    std::size_t total = 0;
    while (total < size)
    {
        const ssize_t n = ReadSome(descriptor, buffer + total, size - total);
        // An error drops the count of what earlier passes read: the caller gets only the negative
        // result.
        if (n < 0)
            return n;
        if (n == 0)
            break;
        total += std::size_t(n);
    }
    return ssize_t(total);
}

/// All n bytes, however many calls it takes; a write that takes nothing is a full disk.
bool WriteFully(int descriptor, const char* data, std::size_t n)
{
    while (n > 0)
    {
        const ssize_t written = write(descriptor, data, n);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
        {
            // write sets no errno when it returns 0, so the caller would otherwise report a stale
            // one.
            errno = ENOSPC;
            return false;
        }
        data += written;
        n -= std::size_t(written);
    }
    return true;
}

/// Writes data, every LF as CR LF when text is set.
bool WriteTranslated(int descriptor, const char* data, std::size_t n, bool text)
{
    if (!text)
        return WriteFully(descriptor, data, n);
    char block[2 * kTranslateBlock];
    std::size_t used = 0;
    const char* at = data;
    const char* const end = data + n;
    // Runs between line ends are copied whole; the block keeps room for one CR LF.
    while (at < end)
    {
        // Without a further LF the run reaches to the end of the data.
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        const char* const stop = feed != nullptr ? feed : end;
        while (at < stop)
        {
            // used is below 16382 at this point, so take is at least 1 and the loop moves on. With
            // used = 16000 and a run of 1000 bytes, 382 are copied, the full block is written, and
            // the other 618 follow in the next pass.
            const std::size_t take = std::min(sizeof block - 2 - used, std::size_t(stop - at));
            std::memcpy(block + used, at, take);
            used += take;
            at += take;
            if (used >= sizeof block - 2)
            {
                if (!WriteFully(descriptor, block, used))
                    return false;
                used = 0;
            }
        }
        if (feed == nullptr)
            break;
        // used is at most 16381 here, so the pair ends at 16383 at most and fits the 16384 bytes
        // of the block.
        block[used++] = '\r';
        block[used++] = '\n';
        ++at;
        if (used >= sizeof block - 2)
        {
            if (!WriteFully(descriptor, block, used))
                return false;
            used = 0;
        }
    }
    // Writes what is left in the block; with nothing left this does nothing and succeeds.
    return WriteFully(descriptor, block, used);
}

/// Reads up to size bytes as text: CR LF becomes LF and Ctrl-Z ends the data (the position is
/// left on it, so later reads end there too). -1 on a read error.
ssize_t ReadText(int descriptor, char* buffer, int size)
{
    const ssize_t n = ReadSome(descriptor, buffer, std::size_t(size));
    if (n <= 0)
        return n;
    // The text is converted in place: out never passes i, so no byte is overwritten before it has
    // been looked at.
    ssize_t out = 0;
    for (ssize_t i = 0; i < n; ++i)
    {
        const char c = buffer[i];
        // The offset i - n is negative. With n = 10 and the Ctrl-Z at i = 3, the position goes
        // back 7 bytes, onto the Ctrl-Z itself.
        if (c == kCtrlZ)
        {
            (void)lseek(descriptor, off_t(i - n), SEEK_CUR);
            break;
        }
        if (c != '\r')
        {
            buffer[out++] = c;
            continue;
        }
        if (i + 1 < n)
        {
            // Skipping the CR makes the next line store the LF; otherwise it stores the CR. So
            // "a\r\nb" becomes "a\nb", while "a\rb" stays as it is.
            if (buffer[i + 1] == '\n')
                ++i;
            buffer[out++] = buffer[i];
            continue;
        }
        // A CR at the end of the block: the next byte decides.
        char next;
        const ssize_t peeked = ReadSome(descriptor, &next, 1);
        if (peeked < 0)
            return -1;
        if (peeked == 1 && next == '\n')
        {
            buffer[out++] = '\n';
        }
        else
        {
            // Not a line end: the CR is kept, and a byte that was read ahead is given back so that
            // the next read starts with it.
            buffer[out++] = '\r';
            if (peeked == 1)
                (void)lseek(descriptor, -1, SEEK_CUR);
        }
    }
    // A block that does not start with Ctrl-Z yields at least one character, so 0 means the end of
    // the text and a caller may loop until it sees 0.
    return out;
}

// Compares device and inode, so two names of one file match, whether through a symbolic or a hard
// link. False when either path cannot be examined.
bool SameFile(const NFilePath& a, const NFilePath& b)
{
    struct stat first;
    struct stat second;
    return stat(a.GetText(), &first) == 0 && stat(b.GetText(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

// Flushes the folder's own entry, without which a rename may be lost in a crash even though the
// file's data is on the disk. Failures are ignored: the file is already in place by then.
void SyncFolderOf(const NFilePath& path)
{
    NFilePath folder;
    path.GetFolder(folder);
    const int descriptor = OpenFileDescriptor(folder, O_RDONLY | O_DIRECTORY, 0);
    if (descriptor < 0)
        return;
    (void)fsync(descriptor);
    close(descriptor);
}

// Writes text into a temporary file meant to replace requested, and sets target to the path to
// rename it to. Null means failure. Nothing at target has changed when this returns.
std::unique_ptr<SaveTemporary> WriteReplacement(const NFilePath& requested, const NBaseString& text,
                                                NFilePath& target, SaveFolderListings* listings)
{
    // Writing through a link keeps the link: the file it names is replaced.
    target = requested;
    struct stat status;
    if (lstat(requested.GetText(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        // Given a null buffer, realpath allocates the result, which must be freed here.
        if (char* resolved = realpath(requested.GetText(), nullptr))
        {
            target.Set(NFilePath::Empty(), NStr(resolved));
            std::free(resolved);
        }
    }
    mode_t permission = 0666;
    const bool replacing = stat(target.GetText(), &status) == 0;
    if (replacing)
    {
        if (S_ISDIR(status.st_mode))
        {
            errno = EISDIR;
            return nullptr;
        }
        // A file we may not write stays as it is, as an in-place write would leave it.
        if (access(target.GetText(), W_OK) != 0)
            return nullptr;
        // Drops the file type from the mode but keeps the set-ID and sticky bits along with the
        // ordinary permissions.
        permission = status.st_mode & 07777;
    }
    auto temporary = std::make_unique<SaveTemporary>(target, permission, listings);
    if (!temporary->IsOpen())
        return nullptr;
    // The owner is set before the permission because changing the owner may clear the set-ID bits,
    // which fchmod then puts back. A refused change of owner is ignored; a refused permission is a
    // failure.
    const int descriptor = temporary->GetDescriptor();
    // The new file takes the old one's place: same owner where we may say so.
    if (replacing)
        (void)!fchown(descriptor, status.st_uid, status.st_gid);
    // The umask applied at creation; an existing file's own permission wins.
    if ((replacing && fchmod(descriptor, permission) != 0) ||
        !WriteTranslated(descriptor, text.GetText(), std::size_t(std::max(text.GetLength(), 0)),
                         true))
        return nullptr;
    // Still open and not flushed: the caller chooses whether to fsync before closing and renaming.
    return temporary;
}

bool PutReplacementInPlace(SaveTemporary& temporary, const NFilePath& target)
{
    const NFile::ReplaceHook hook = s_replaceHook.load();
    if (hook != nullptr && !hook(temporary.GetPath(), target))
    {
        // A refusal by the hook is no system error, so an errno is set for callers that look there
        // for the reason.
        errno = EINTR;
        return false;
    }
    // rename swaps the name in one step: other processes opening target find either the old file
    // or the complete new one.
    if (rename(temporary.GetPath().GetText(), target.GetText()) != 0)
        return false;
    // Reached only after a successful rename; on both earlier returns the temporary has not been
    // marked to be kept.
    temporary.Keep();
    return true;
}

namespace
{
/// Writes text to a new file beside target and renames it over target; errno tells why not.
bool ReplaceFile(const NFilePath& requested, const NBaseString& text)
{
    NFilePath target;
    const std::unique_ptr<SaveTemporary> temporary = WriteReplacement(requested, text, target);
    if (temporary == nullptr)
        return false;
    // A new file of a piece of work is flushed once, when the work ends.
    NewFilesSync* deferred = NewFilesSync::GetCurrent();
    if (deferred != nullptr && deferred->Defers(target))
    {
        // No fsync on this path: the target is handed to deferred once it is in place.
        if (!temporary->Close() || !PutReplacementInPlace(*temporary, target))
            return false;
        deferred->Written(target);
        return true;
    }
    // The order matters. The data is flushed before the rename, or a crash could leave the new
    // name on a file with missing contents; the folder is flushed after it, once there is a
    // changed entry to flush.
    if (fsync(temporary->GetDescriptor()) != 0 || !temporary->Close() ||
        !PutReplacementInPlace(*temporary, target))
        return false;
    SyncFolderOf(target);
    return true;
}
} // namespace

NFile::NFile(const NFilePath& folder, const NBaseString& name) : m_path(folder, name) {}

NFile::NFile(const NFilePath& path) : m_path(path) {}

// Closes without reporting an error, since a destructor must not throw. Call Close first where a
// failed close matters.
NFile::~NFile()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

// With create the file is made or emptied and the descriptor is write-only whatever mode says;
// without it the file must exist. Write checks the stored mode and not the descriptor, so mode
// must be kWrite for writing to work.
bool NFile::Open(int mode, bool text, bool create)
{
    (void)Close();
    m_mode = mode;
    m_text = text;
    int flags;
    mode_t permission = 0;
    if (create)
    {
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        permission = 0666;
    }
    else
    {
        flags = mode == kRead ? O_RDONLY : O_RDWR;
    }
    // Stays as the reported reason when the path is empty, as no open is tried then.
    int error = ENOENT;
    if (!m_path.IsEmpty() && create)
    {
        m_descriptor = OpenFileDescriptor(m_path, flags, permission);
        // Taken at once, before fstat or close can change errno. It matters only when the open
        // failed.
        error = errno;
        struct stat status;
        if (m_descriptor >= 0 && fstat(m_descriptor, &status) == 0 && S_ISDIR(status.st_mode))
        {
            close(m_descriptor);
            m_descriptor = -1;
            error = EISDIR;
        }
    }
    else if (!m_path.IsEmpty())
        m_descriptor = OpenExistingFile(m_path, flags, error);
    if (m_descriptor < 0)
    {
        m_mode = kClosed;
        return Fail("Cannot open the file", m_path, error);
    }
    return true;
}

// A file that is not open counts as closed, so calling this twice is harmless and Open and Delete
// can call it without checking.
bool NFile::Close()
{
    if (m_descriptor < 0)
        return true;
    m_mode = kClosed;
    // The descriptor is released even when close reports an error: never close it twice.
    const int result = close(m_descriptor);
    m_descriptor = -1;
    if (result != 0)
        return Fail("Cannot close the file", m_path, errno);
    return true;
}

// Counts bytes on the disk, not characters returned: after reading "a\r\nb" in text mode it has
// moved by 4, though Read gave 3 characters. -1 when the file is not open.
std::int64_t NFile::Tell() const
{
    if (m_descriptor < 0)
        return -1;
    return std::int64_t(lseek(m_descriptor, 0, SEEK_CUR));
}

bool NFile::Seek(int origin, std::int64_t offset)
{
    if (m_descriptor < 0)
        return Fail("Cannot seek in the file", m_path, EBADF);
    // 1 is the current position and 2 the end; every other value counts from the start.
    const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    if (lseek(m_descriptor, off_t(offset), whence) < 0)
        return Fail("Cannot seek in the file", m_path, errno);
    return true;
}

// At the end of the file this returns true with count 0. In binary mode a count below size also
// means the end was reached; in text mode it does not, since a single block is read and line ends
// shrink, so loop until count is 0.
bool NFile::Read(void* buffer, int size, int& count)
{
    count = 0;
    if (m_descriptor < 0)
        return Fail("Cannot read the file", m_path, EBADF);
    if (size <= 0)
        return true;
    char* bytes = static_cast<char*>(buffer);
    const ssize_t n = m_text ? ReadText(m_descriptor, bytes, size)
                             : ReadUpTo(m_descriptor, bytes, std::size_t(size));
    if (n < 0)
        return Fail("Cannot read the file", m_path, errno);
    count = int(n);
    return true;
}

// A short read gives false without passing through Fail, so the end of the file raises no
// exception. In text mode the count can fall short of size even in mid-file.
bool NFile::ReadExact(void* buffer, int size)
{
    int count = 0;
    return Read(buffer, size, count) && count == size;
}

// Reads with pread, so the position shared by Read, Seek and Tell does not move. Text mode is
// refused, as is a negative offset. Reaching the end is no error: the result is true with count
// below size.
bool NFile::ReadAt(std::int64_t offset, void* buffer, int size, int& count)
{
    count = 0;
    if (m_descriptor < 0)
        return Fail("Cannot read the file", m_path, EBADF);
    if (m_text || offset < 0)
        return Fail("Cannot read the file", m_path, EINVAL);
    char* bytes = static_cast<char*>(buffer);
    while (count < size)
    {
        // Each pass asks for the remainder: if 60 of 100 bytes came, the next one asks for 40 at
        // offset + 60.
        const ssize_t n = pread(m_descriptor, bytes + count, std::size_t(size - count),
                                off_t(offset + count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail("Cannot read the file", m_path, errno);
        if (n == 0)
            break;
        count += int(n);
    }
    return true;
}

bool NFile::ReadExactAt(std::int64_t offset, void* buffer, int size)
{
    int count = 0;
    return ReadAt(offset, buffer, size, count) && count == size;
}

// length counts the bytes given; in text mode the file grows by one more for each LF. When this
// fails, part of the data may already be in the file.
bool NFile::Write(const void* data, int length)
{
    if (m_descriptor < 0 || m_mode != kWrite)
        return Fail("Cannot write the file", m_path, EBADF);
    if (length <= 0)
        return true;
    if (!WriteTranslated(m_descriptor, static_cast<const char*>(data), std::size_t(length), m_text))
        return Fail("Cannot write the file", m_path, errno);
    return true;
}

bool NFile::Exists() const
{
    return m_path.ExistsAny();
}

// A path that is empty or that lstat cannot find counts as already deleted. An open descriptor is
// closed before the removal.
bool NFile::Delete()
{
    struct stat status;
    // lstat: a dangling link is still something to delete.
    if (m_path.IsEmpty() || lstat(m_path.GetText(), &status) != 0)
        return true;
    (void)Close();
    if (!DeletePath(m_path))
        return Fail("Cannot delete the file", m_path, errno);
    return true;
}

bool NFile::Delete(const NFilePath& path)
{
    NFile file(path);
    return file.Delete();
}

bool NFile::Rename(const NBaseString& name, bool keepExtension)
{
    NFilePath requested(NFilePath::Empty(), name);
    if (keepExtension)
    {
        NString extension;
        m_path.GetExtension(extension);
        requested.AddExtension(extension);
    }
    // The file stays in its folder: only the name part of the new name counts.
    NString newName;
    requested.GetNameOf(newName);
    NFilePath folder;
    m_path.GetFolder(folder);
    NFilePath target(folder, newName);
    // The name is already right, so the disk is not touched.
    if (target.IsEqual(m_path))
        return true;
    struct stat status;
    // An existing target is accepted only when it is this same file under another name, such as a
    // hard link. lstat also finds a dangling link, which SameFile cannot match, so that blocks the
    // rename like any other file.
    if (lstat(target.GetText(), &status) == 0 && !SameFile(target, m_path))
        return Fail("Cannot rename the file", target, EEXIST);
    if (!MoveToName(m_path, newName))
        return Fail("Cannot rename the file", m_path, errno);
    // Changed only after the move has worked, so a failed rename leaves the object on the old
    // path.
    m_path = std::move(target);
    return true;
}

bool NFile::Copy(const NFilePath& destination)
{
    // A copy onto itself would empty the file before reading it.
    if (destination.IsEqual(m_path) || SameFile(destination, m_path))
        return true;
    if (!Exists())
        return Fail("Cannot copy the file", m_path, ENOENT);
    // The source opens first: an unreadable source leaves an existing destination alone.
    NFile source(m_path);
    // Opened as binary, like the target below: text mode would end the copy at a Ctrl-Z and alter
    // line ends.
    if (!source.OpenExisting(kRead, false))
        return false;
    NFile target(destination);
    if (!target.OpenWrite(false))
        return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
    if (buffer == nullptr)
    {
        (void)target.Delete();
        return Fail("Cannot copy the file", m_path, ENOMEM);
    }
    bool done = true;
    int error = 0;
    // The path named in the report: the source, unless writing or closing the destination is what
    // fails.
    NFilePath failed = m_path;
    {
        // With reporting on, a failing Read or Write would throw past the clean-up below. Errors
        // are collected here instead and reported once, after the caller's setting is back.
        NExceptionManager quiet(false);
        for (;;)
        {
            int count = 0;
            if (!source.Read(buffer.get(), kCopyBlock, count))
            {
                done = false;
                // Saved now because deleting the target may change errno.
                error = errno;
                break;
            }
            if (count == 0)
                break;
            if (!target.Write(buffer.get(), count))
            {
                done = false;
                error = errno;
                failed = destination;
                break;
            }
        }
        // The close is checked because some file systems report a failed write only then.
        if (done && !target.Close())
        {
            done = false;
            error = errno;
            failed = destination;
        }
        // Removes the incomplete copy, so that it cannot be taken for a whole one.
        if (!done)
            (void)target.Delete();
    }
    if (!done)
        return Fail("Cannot copy the file", failed, error);
    return true;
}

bool NFile::CopyToFolder(const NFilePath& folder)
{
    NFilePath destination;
    return CopyFileIntoFolder(m_path, folder, destination);
}

// Replaces out with the file's text, with CR LF as LF and nothing from a Ctrl-Z on. out is left
// empty when opening, reading or appending fails.
bool NFile::ReadAll(const NFilePath& path, NBigString& out)
{
    out.Clear();
    const std::int64_t size = GetSize(path);
    // Only a hint that saves regrowing: a missing, empty or huge file skips it, and a failure here
    // is ignored because Append checks for itself. The byte size is enough, as translation only
    // shortens the text.
    if (size > 0 && size < INT_MAX)
        (void)out.Reserve(int(size));
    NFile file(path);
    if (!file.OpenExisting(kRead, true))
        return false;
    char block[kReadAllBlock];
    for (;;)
    {
        int count = 0;
        if (!file.Read(block, kReadAllBlock, count))
        {
            out.Clear();
            return false;
        }
        if (count == 0)
            break;
        if (!out.Append(NStr(block, count)))
        {
            out.Clear();
            return Fail("Cannot read the file", path, ENOMEM);
        }
    }
    return file.Close();
}

bool NFile::WriteAll(const NFilePath& path, const NBaseString& text, const NBaseString& title,
                     const NBaseString& message)
{
    NFolder folder;
    path.GetFolder(folder);
    bool done = false;
    {
        // Failures are reported by the box, not thrown.
        NExceptionManager quiet(false);
        // Runs left to right and stops at the first failure: the folder has to exist before a
        // temporary file can be made in it.
        done = !path.GetString().IsEmpty() && folder.Create() && ReplaceFile(path, text);
    }
    if (done)
        return true;
    NIOFeedback* feedback = NIOFeedback::Get();
    // With an empty title or no feedback object, the result alone tells of the failure.
    if (!title.IsEmpty() && feedback != nullptr)
    {
        if (message.IsEmpty())
            feedback->ShowError(title, NString(NStr("An error has occured when writing the file\n"),
                                               path.GetString()));
        else
            feedback->ShowError(title, message);
    }
    return false;
}

// Anything but a regular file, including a missing one, gives the default stamp. Links are
// followed, so the stamp is that of the file they name.
NFile::Stamp NFile::Stamp::Of(const NFilePath& path)
{
    Stamp stamp;
    struct stat status;
    if (path.IsEmpty() || stat(path.GetText(), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.device = std::int64_t(status.st_dev);
    stamp.inode = std::int64_t(status.st_ino);
    stamp.size = std::int64_t(status.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. The seconds are widened
    // to 64 bits before multiplying.
    stamp.writtenNs = std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

// Tells whether the file already has exactly the bytes WriteAll would write for text. False also
// covers a file that cannot be read, so it does not prove a difference.
bool NFile::HoldsText(const NFilePath& path, const NBaseString& text)
{
    const int length = std::max(text.GetLength(), 0);
    int lineFeeds = 0;
    for (int i = 0; i < length; ++i)
        lineFeeds += text[i] == '\n' ? 1 : 0;
    // Each LF takes two bytes on the disk: "a\nb" has length 3 and one LF, so 4 bytes are
    // expected. A file of another size is turned down without being read.
    const std::int64_t expected = std::int64_t(length) + lineFeeds;
    if (path.IsEmpty() || GetSize(path) != expected)
        return false;
    const int descriptor = open(path.GetText(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // The extra byte gives a longer file room to show itself in the count.
    std::string bytes(std::size_t(expected) + 1, '\0');
    std::size_t got = 0;
    for (;;)
    {
        const ssize_t n = read(descriptor, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
        if (got == bytes.size())
            break;
    }
    close(descriptor);
    // One byte more than expected tells of a file that grew meanwhile.
    if (got != std::size_t(expected))
        return false;
    std::size_t at = 0;
    for (int i = 0; i < length; ++i)
    {
        // The index moves past a CR only when the text has an LF here. For "a\nb" against
        // "a\r\nb", at goes 0, then 1 and 2 for the pair, then 3. Since the sizes agree, it stays
        // within the expected bytes.
        if (text[i] == '\n' && bytes[at++] != '\r')
            return false;
        if (bytes[at++] != text[i])
            return false;
    }
    return true;
}

// -1 when the path is empty or cannot be examined, which callers can tell from an empty file's 0.
// A link gives the size of the file it names.
std::int64_t NFile::GetSize(const NFilePath& path)
{
    struct stat status;
    if (path.IsEmpty() || stat(path.GetText(), &status) != 0)
        return -1;
    return std::int64_t(status.st_size);
}

void NFile::SetReplaceHook(ReplaceHook hook)
{
    s_replaceHook.store(hook);
}
