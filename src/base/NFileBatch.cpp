#include "base/NFileBatch.h"

#include "base/FileReplacement.h"
#include "base/NExceptionManager.h"
#include "base/NFolder.h"
#include "base/SaveTemporary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
/// Descriptors kept open at most: beyond, the open ones are flushed and closed early.
constexpr int kMaxOpen = 256;
/// Flushes issued at once; the file system commits concurrent flushes together.
constexpr int kSyncThreads = 8;

NFileBatch* s_current = nullptr;

/// Calls work(i) for every i below count, from up to kSyncThreads threads at once.
void RunTogether(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&work, &next, count]
    {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min<std::size_t>(kSyncThreads, count); ++t)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace

struct NFileBatch::Entry
{
    NFilePath target;
    std::unique_ptr<SaveTemporary> temporary;
    Done done;
    int error = 0; // of the flush or close; 0: none
    bool synced = false;
    bool replaced = false;
};

NFileBatch::NFileBatch() = default;

NFileBatch::~NFileBatch() = default;

NFileBatch* NFileBatch::GetCurrent()
{
    return s_current;
}

NFileBatch::Scope::Scope(NFileBatch& batch) : m_previous(s_current)
{
    s_current = &batch;
}

NFileBatch::Scope::~Scope()
{
    s_current = m_previous;
}

bool NFileBatch::Stage(const NFilePath& path, const NBaseString& text, Done done)
{
    if (path.GetString().IsEmpty())
    {
        errno = ENOENT;
        return false;
    }
    auto entry = std::make_unique<Entry>();
    {
        // Failures are answered, not thrown.
        NExceptionManager quiet(false);
        NFolder folder;
        path.GetFolder(folder);
        if (!folder.Create())
            return false;
        entry->temporary = WriteReplacement(path, text, entry->target);
    }
    if (entry->temporary == nullptr)
        return false;
    entry->done = std::move(done);
    m_entries.push_back(std::move(entry));
    if (++m_open >= kMaxOpen)
        SyncOpen();
    return true;
}

void NFileBatch::SyncOpen()
{
    std::vector<Entry*> open;
    for (const auto& entry : m_entries)
        if (!entry->synced)
            open.push_back(entry.get());
    RunTogether(open.size(),
                [&open](std::size_t i)
                {
                    if (fsync(open[i]->temporary->GetDescriptor()) != 0)
                        open[i]->error = errno;
                });
    for (Entry* entry : open)
    {
        if (!entry->temporary->Close() && entry->error == 0)
            entry->error = errno;
        entry->synced = true;
    }
    m_open = 0;
}

bool NFileBatch::Commit()
{
    SyncOpen();
    std::set<std::string> named;
    std::vector<NFilePath> folders;
    for (const auto& entry : m_entries)
    {
        if (entry->error != 0)
            continue;
        if (!PutReplacementInPlace(*entry->temporary, entry->target))
        {
            entry->error = errno;
            continue;
        }
        entry->replaced = true;
        NFilePath folder;
        entry->target.GetFolder(folder);
        if (named.insert(folder.GetText()).second)
            folders.push_back(entry->target);
    }
    RunTogether(folders.size(), [&folders](std::size_t i) { SyncFolderOf(folders[i]); });
    bool all = true;
    // What did not replace its file is removed before anyone is told.
    for (const auto& entry : m_entries)
        if (!entry->replaced)
            entry->temporary.reset();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
    {
        Entry& entry = *m_entries[i];
        all = all && entry.replaced;
        m_telling = int(i);
        if (entry.done)
        {
            errno = entry.error;
            entry.done(entry.replaced);
        }
    }
    m_telling = -1;
    m_entries.clear();
    return all;
}

bool NFileBatch::WereReplaced(int first) const
{
    for (int i = std::max(first, 0); i < m_telling && i < GetCount(); ++i)
        if (!m_entries[std::size_t(i)]->replaced)
            return false;
    return true;
}
