#include "base/SystemHelpers.h"

#include "base/NExceptionManager.h"
#include "base/NFile.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/// The temporary files of this process, in a private folder; all deleted at exit.
class TmpFileManager
{
public:
    TmpFileManager() = default;
    TmpFileManager(const TmpFileManager&) = delete;
    TmpFileManager& operator=(const TmpFileManager&) = delete;
    ~TmpFileManager()
    {
        for (const NFilePath* path : m_files)
            (void)unlink(path->GetText());
        // Only when empty: files that others put there are not ours to delete.
        if (!m_folder.IsEmpty())
            (void)rmdir(m_folder.GetText());
    }

    static TmpFileManager& Get()
    {
        static TmpFileManager manager;
        return manager;
    }

    bool Create(const NBaseString& prefix, const NBaseString& extension, NFilePath& out)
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

private:
    bool MakeFolder()
    {
        const char* root = std::getenv("TMPDIR");
        NString folder(NStr(root != nullptr && *root != 0 ? root : "/tmp"), NStr("/spexia-XXXXXX"));
        if (mkdtemp(folder.GetBuffer()) == nullptr)
            return false;
        m_folder.Set(NFilePath::Empty(), folder);
        return true;
    }

    std::mutex m_mutex;
    NFilePath m_folder;     // made on first use
    NFilePathArray m_files; // deleted at exit
};

/// $HOME, else the password database's home folder; empty when neither is known.
NFilePath HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != 0)
        return NFilePath(NFilePath::Empty(), NStr(home));
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::unique_ptr<char[]> buffer(new char[std::size_t(size)]);
    passwd entry;
    passwd* found = nullptr;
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
    do
        descriptor = open(path.GetText(), flags | O_CLOEXEC, permission);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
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
    if (stat(source.GetText(), &status) == 0)
    {
        // Keep what a system copy keeps; a file system that cannot is no failure.
        (void)chmod(destination.GetText(), status.st_mode & 07777);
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
    return TmpFileManager::Get().Create(prefix, extension, out);
}
