#include "base/QTmpManager.h"

#include "base/NString.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char kFolderPrefix[] = "spexia-";
constexpr std::size_t kMarkLength = 6; // the letters mkdtemp puts in place of XXXXXX
constexpr char kOwnerName[] = ".owner";
constexpr std::size_t kMaxOwnerText = 16;
constexpr int kMaxRemovedDepth = 16;

const char* TemporaryRoot()
{
    const char* root = std::getenv("TMPDIR");
    return root != nullptr && *root != 0 ? root : "/tmp";
}

/// "spexia-" and six ASCII letters or digits, as mkdtemp makes them.
bool IsFolderName(const char* name)
{
    const std::size_t prefix = sizeof kFolderPrefix - 1;
    if (std::strncmp(name, kFolderPrefix, prefix) != 0 || std::strlen(name) != prefix + kMarkLength)
        return false;
    for (std::size_t i = prefix; i < prefix + kMarkLength; ++i)
    {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

/// The process id written in an owner file; 0 when the text is none.
pid_t ParseOwner(const char* text, std::size_t length)
{
    if (length > 0 && text[length - 1] == '\n')
        --length;
    if (length == 0 || length > 10 || text[0] == '0')
        return 0;
    long long pid = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        pid = pid * 10 + (text[i] - '0');
    }
    return pid <= 0x7fffffff ? pid_t(pid) : 0;
}

bool IsRunning(pid_t pid)
{
    return pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH;
}

/// Removes everything in the open folder, never following a link; errors are passed over.
void RemoveContents(int folder, int depth)
{
    const int listed = dup(folder);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr)
    {
        if (listed >= 0)
            close(listed);
        return;
    }
    while (const dirent* entry = readdir(entries))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, kOwnerName) == 0)
            continue;
        if (unlinkat(folder, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        if (depth >= kMaxRemovedDepth)
            continue;
        const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        RemoveContents(inner, depth + 1);
        close(inner);
        (void)unlinkat(folder, name, AT_REMOVEDIR);
    }
    closedir(entries);
}

/// The folder holds nothing but its owner file.
bool HoldsOnlyOwner(const char* folder)
{
    DIR* entries = opendir(folder);
    if (entries == nullptr)
        return false;
    bool only = true;
    while (const dirent* entry = readdir(entries))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
            std::strcmp(name, kOwnerName) != 0)
        {
            only = false;
            break;
        }
    }
    closedir(entries);
    return only;
}

/// Deletes the folder name of root when it is the user's own, its owner has ended and no one
/// holds its lock; the lock is held while it goes, so that two cleaners do not meet.
void RemoveWhenStale(int root, const char* name)
{
    const int folder = openat(root, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return;
    struct stat info;
    const int owner =
        fstat(folder, &info) == 0 && info.st_uid == getuid()
            ? openat(folder, kOwnerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
            : -1;
    char text[kMaxOwnerText];
    ssize_t length = 0;
    if (owner >= 0 && fstat(owner, &info) == 0 && S_ISREG(info.st_mode) &&
        (length = read(owner, text, sizeof text)) > 0)
    {
        const pid_t pid = ParseOwner(text, std::size_t(length));
        if (pid != 0 && !IsRunning(pid) && flock(owner, LOCK_EX | LOCK_NB) == 0)
        {
            RemoveContents(folder, 0);
            (void)unlinkat(folder, kOwnerName, 0);
            (void)unlinkat(root, name, AT_REMOVEDIR);
        }
    }
    if (owner >= 0)
        close(owner);
    close(folder);
}
} // namespace

QTmpManager::~QTmpManager()
{
    for (const NFilePath* path : m_files)
        (void)unlink(path->GetText()); // one already gone is skipped
    // A forked child's copy of the manager leaves its parent's folder alone.
    if (m_folder.IsEmpty() || m_owner != getpid())
        return;
    // Only when empty: files that others put there are not ours to delete. The owner file
    // stays with them, so that a later start removes the folder once this process is gone.
    if (HoldsOnlyOwner(m_folder.GetText()))
    {
        const NString owner(m_folder.GetString(), NCharStr(NFilePath::kSeparator),
                            NStr(kOwnerName));
        (void)unlink(owner.GetText());
        (void)rmdir(m_folder.GetText());
    }
    if (m_ownerLock >= 0)
        close(m_ownerLock);
}

QTmpManager& QTmpManager::Get()
{
    static QTmpManager manager;
    return manager;
}

bool QTmpManager::CreateTempFile(const NBaseString& prefix, const NBaseString& extension,
                                 NFilePath& out)
{
    return Get().Create(prefix, extension, out);
}

bool QTmpManager::Create(const NBaseString& prefix, const NBaseString& extension, NFilePath& out)
{
    const std::scoped_lock lock(m_mutex);
    if (m_folder.IsEmpty() && !MakeFolder())
        return false;
    const NString suffix = extension.IsEmpty() ? NString() : NString(NStr("."), extension);
    NString name(m_folder.GetString(), NCharStr(NFilePath::kSeparator), prefix, NStr("XXXXXX"),
                 suffix);
    const int descriptor = mkostemps(name.GetBuffer(), suffix.GetLength(), O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const NFilePath path(NFilePath::Empty(), name);
    close(descriptor);
    if (!m_files.Add(path))
    {
        (void)unlink(path.GetText());
        return false;
    }
    out = path;
    return true;
}

void QTmpManager::AddFile(const NFilePath& path)
{
    QTmpManager& manager = Get();
    const std::scoped_lock lock(manager.m_mutex);
    (void)manager.m_files.AddUnique(path);
}

bool QTmpManager::MakeFolder()
{
    NString folder(NStr(TemporaryRoot()), NCharStr(NFilePath::kSeparator), NStr(kFolderPrefix),
                   NStr("XXXXXX"));
    if (mkdtemp(folder.GetBuffer()) == nullptr)
        return false;
    // Locked before the id is in it: a cleaner that reads the id finds the lock held.
    const NString ownerPath(folder, NCharStr(NFilePath::kSeparator), NStr(kOwnerName));
    const int owner =
        open(ownerPath.GetText(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string pid = std::to_string(getpid()) + "\n";
    if (owner < 0 || flock(owner, LOCK_EX) != 0 ||
        write(owner, pid.data(), pid.size()) != ssize_t(pid.size()))
    {
        if (owner >= 0)
        {
            close(owner);
            (void)unlink(ownerPath.GetText());
        }
        (void)rmdir(folder.GetText());
        return false;
    }
    m_ownerLock = owner;
    m_owner = getpid();
    m_folder.Set(NFilePath::Empty(), folder);
    return true;
}

void QTmpManager::RemoveStaleFolders()
{
    const int root = open(TemporaryRoot(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return;
    const int listed = dup(root);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr)
    {
        if (listed >= 0)
            close(listed);
        close(root);
        return;
    }
    while (const dirent* entry = readdir(entries))
        if (IsFolderName(entry->d_name))
            RemoveWhenStale(root, entry->d_name);
    closedir(entries);
    close(root);
}
