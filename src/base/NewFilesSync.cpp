/*
 * Collects the paths of new files during a scope and flushes them together at its end. A
 * thread-local pointer leads to the thread's innermost scope, and each scope keeps the one it
 * replaced. A target is tested for deferral, recorded once written, and flushed by the finishing
 * step, which then handles each distinct folder once.
 */
#include "base/NewFilesSync.h"

#include "base/FileReplacement.h"
#include "base/NFilePath.h"
#include "base/NStr.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/// Flushes issued at once; the file system commits concurrent flushes together.
constexpr std::size_t kSyncThreads = 8;

thread_local NewFilesSync* t_current = nullptr;

/// Flushes the file at path; a file removed meanwhile needs none.
bool SyncPath(const std::string& path)
{
    // With O_NOFOLLOW a symbolic link at the path fails to open and counts as a failed flush.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return errno == ENOENT;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}
} // namespace

NewFilesSync::NewFilesSync() : m_previous(t_current)
{
    t_current = this;
}

NewFilesSync::~NewFilesSync()
{
    (void)Finish();
}

NewFilesSync* NewFilesSync::GetCurrent()
{
    return t_current;
}

bool NewFilesSync::Defers(const NFilePath& target) const
{
    // A recorded file may exist by now, so the test below alone would no longer defer a second
    // write to it.
    if (m_files.count(target.GetText()) != 0)
        return true;
    struct stat status;
    return ::lstat(target.GetText(), &status) != 0 && errno == ENOENT;
}

void NewFilesSync::Written(const NFilePath& target)
{
    m_files.insert(target.GetText());
}

bool NewFilesSync::Finish()
{
    // Finish may run before the destructor does; the second call then leaves t_current alone and
    // finds no files.
    if (m_current)
    {
        // Scopes end in the reverse order of their making.
        t_current = m_previous;
        m_current = false;
    }
    const std::vector<std::string> files(m_files.begin(), m_files.end());
    m_files.clear();
    std::atomic<bool> all{true};
    std::atomic<std::size_t> next{0};
    const auto run = [&]
    {
        // The shared counter hands each index to one thread; a failure does not stop the rest.
        for (std::size_t i = next++; i < files.size(); i = next++)
            if (!SyncPath(files[i]))
                all = false;
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: three files start two threads.
    for (std::size_t t = 1; t < std::min(kSyncThreads, files.size()); ++t)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> folders;
    for (const std::string& file : files)
    {
        const NFilePath path(NFilePath(), NStr(file.c_str()));
        NFilePath folder;
        path.GetFolder(folder);
        if (folders.insert(folder.GetText()).second)
            SyncFolderOf(path);
    }
    return all;
}
