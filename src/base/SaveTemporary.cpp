#include "base/SaveTemporary.h"

#include "base/FileSystem.h"
#include "base/NStringArray.h"
#include "base/SystemHelpers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kMarkLength = 6;
constexpr int kMaxNameKept = 99; // room for the marks within the longest name
constexpr std::size_t kMaxProcessDigits = 10;

/// ".<name>~" for target, the part every temporary of it begins with.
std::string Prefix(const NFilePath& target)
{
    NString name;
    target.GetNameOf(name);
    name.KeepTo(kMaxNameKept);
    return "." + std::string(name.GetText()) + "~";
}

/// The writer's process id in a temporary's name; 0 when name is no temporary of prefix.
pid_t ParseWriter(const std::string& prefix, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (length <= prefix.size() || prefix.compare(0, prefix.size(), name, prefix.size()) != 0)
        return 0;
    const char* digits = name + prefix.size();
    std::size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9')
        ++count;
    if (count == 0 || count > kMaxProcessDigits || digits[0] == '0' || digits[count] != '-')
        return 0;
    const char* mark = digits + count + 1;
    if (std::strlen(mark) != std::size_t(kMarkLength) ||
        std::strspn(mark, kLetters) != std::size_t(kMarkLength))
        return 0;
    const long long pid = std::atoll(std::string(digits, count).c_str());
    return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

bool IsRunning(pid_t pid)
{
    return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM;
}

/// Deletes path when it names a regular file that nobody holds locked and that is still the
/// file we locked (a writer that renamed it in the meantime leaves another file or none there).
void RemoveIfUnheld(const NFilePath& path)
{
    const int descriptor =
        OpenFileDescriptor(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
    if (descriptor < 0)
        return;
    struct stat held;
    struct stat named;
    if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 && lstat(path.GetText(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        (void)unlink(path.GetText());
    close(descriptor);
}
} // namespace

SaveTemporary::SaveTemporary(const NFilePath& target, unsigned permission,
                             SaveFolderListings* listings)
{
    RemoveStale(target, listings);
    NFilePath folder;
    target.GetFolder(folder);
    const std::string start = Prefix(target) + std::to_string(getpid()) + "-";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = start;
        for (int i = 0; i < kMarkLength; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        m_path.Set(folder, NStr(name.c_str()));
        m_descriptor =
            OpenFileDescriptor(m_path, O_RDWR | O_CREAT | O_EXCL, mode_t(permission & 07777));
        if (m_descriptor >= 0 || errno != EEXIST)
            break;
    }
    if (m_descriptor < 0)
    {
        const int error = errno;
        m_path = NFilePath();
        errno = error;
        return;
    }
    // Until this lock the process id in the name keeps other savers away.
    (void)flock(m_descriptor, LOCK_EX);
}

SaveTemporary::~SaveTemporary()
{
    // The caller's errno tells why the save failed.
    const int error = errno;
    if (!m_kept && !m_path.IsEmpty())
        (void)unlink(m_path.GetText());
    (void)Close();
    errno = error;
}

bool SaveTemporary::Close()
{
    if (m_descriptor < 0)
        return true;
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return close(descriptor) == 0;
}

namespace
{
/// The names in folder (the current folder when empty).
std::shared_ptr<const NStringArray> ListNames(const NFilePath& folder)
{
    auto files = std::make_shared<NStringArray>();
    (void)ListFolder(folder.IsEmpty() ? NFilePath(NFilePath::Empty(), NStr(".")) : folder, NStr(),
                     nullptr, files.get());
    return files;
}
} // namespace

std::shared_ptr<const NStringArray> SaveFolderListings::Get(const NFilePath& folder)
{
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<const NStringArray>& names = m_names[folder.GetText()];
    if (names == nullptr)
        names = ListNames(folder);
    return names;
}

void SaveTemporary::RemoveStale(const NFilePath& target, SaveFolderListings* listings)
{
    NFilePath folder;
    target.GetFolder(folder);
    const std::string prefix = Prefix(target);
    const std::shared_ptr<const NStringArray> files =
        listings != nullptr ? listings->Get(folder) : ListNames(folder);
    for (int i = 0; i < files->GetCount(); ++i)
    {
        const pid_t writer = ParseWriter(prefix, (*files)[i]->GetText());
        if (writer != 0 && !IsRunning(writer))
            RemoveIfUnheld(NFilePath(folder, *(*files)[i]));
    }
}
