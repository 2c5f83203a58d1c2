/*
 * Stages many file replacements and carries them out together. Stage writes its text on the
 * calling thread, while StageDocument queues a tree for the writer threads, which end in the same
 * Write; either way the result is an Entry holding a temporary or an error. Commit ends the
 * writers, flushes the temporaries still open, puts them in place in staging order, flushes the
 * folders and then tells each entry's done. That order is what keeps an old file until its new
 * content is on disk. The mutex guards the queue and its count, and an entry's error carries a
 * failure from any step to the end.
 */
#include "base/NFileBatch.h"

#include "base/FileReplacement.h"
#include "base/NBigString.h"
#include "base/NExceptionManager.h"
#include "base/NFolder.h"
#include "base/SaveTemporary.h"
#include "base/WriteFailures.h"
#include "base/XMLTree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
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
/// Threads writing documents at most, beside the caller who builds them.
constexpr unsigned kMaxWriters = 3;

NFileBatch* s_current = nullptr;

/// Calls work(i) for every i below count, from up to kSyncThreads threads at once.
void RunTogether(std::size_t count, const std::function<void(std::size_t)>& work)
{
    // The shared counter hands each index to exactly one thread, so work may write to its own item
    // without a lock.
    std::atomic<std::size_t> next{0};
    const auto run = [&work, &next, count]
    {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread takes a share too: 20 items start 7 threads,
    // a single item starts none.
    for (std::size_t t = 1; t < std::min<std::size_t>(kSyncThreads, count); ++t)
        threads.emplace_back(run);
    run();
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace

// One staged file. The batch holds entries through unique_ptr, so the raw pointers in the queue
// stay good while m_entries grows.
struct NFileBatch::Entry
{
    NFilePath requested;
    std::unique_ptr<XMLTree> document; // until written
    NFilePath target;
    std::unique_ptr<SaveTemporary> temporary;
    Done done;
    int error = 0; // why it cannot replace its file; 0: none
    bool synced = false;
    bool replaced = false;
};

NFileBatch::NFileBatch() : m_listings(std::make_unique<SaveFolderListings>()) {}

NFileBatch::~NFileBatch()
{
    // The threads use the entries and the mutex, so they must be joined before the members go.
    // Documents still queued are dropped, and one being written is finished first.
    StopWriters(true);
}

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
    // Putting back the previous batch rather than null lets scopes nest.
    s_current = m_previous;
}

bool NFileBatch::CreateFolders(const NFilePath& path)
{
    if (path.GetString().IsEmpty())
    {
        errno = ENOENT;
        return false;
    }
    // Failures are answered, not thrown.
    const NExceptionManager quiet(false);
    NFolder folder;
    path.GetFolder(folder);
    return folder.Create();
}

void NFileBatch::Write(Entry& entry, const NBaseString& text)
{
    entry.temporary = WriteReplacement(entry.requested, text, entry.target, m_listings.get());
    if (entry.temporary == nullptr)
    {
        // A non-zero error is what marks an entry as failed, so EIO stands in when errno holds
        // nothing.
        entry.error = errno != 0 ? errno : EIO;
        return;
    }
    // The disk starts writing now, so that the flush at Commit has little left to wait for.
    (void)sync_file_range(entry.temporary->GetDescriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
    // Beyond the bound of open descriptors a temporary is flushed and closed at once.
    if (++m_open > kMaxOpen)
    {
        if (fsync(entry.temporary->GetDescriptor()) != 0)
            entry.error = errno;
        if (!entry.temporary->Close() && entry.error == 0)
            entry.error = errno;
        // Marks the entry so that SyncOpen passes over its closed descriptor.
        entry.synced = true;
        --m_open;
    }
}

bool NFileBatch::Stage(const NFilePath& path, const NBaseString& text, Done done)
{
    if (!CreateFolders(path))
        return false;
    auto entry = std::make_unique<Entry>();
    entry->requested = path;
    Write(*entry, text);
    // Only a missing temporary refuses the file. A failed early flush leaves its error in the
    // entry and is told at Commit.
    if (entry->temporary == nullptr)
    {
        errno = entry->error;
        return false;
    }
    entry->done = std::move(done);
    const std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    return true;
}

bool NFileBatch::StageDocument(const NFilePath& path, std::unique_ptr<XMLTree> document, Done done)
{
    if (!CreateFolders(path))
        return false;
    auto entry = std::make_unique<Entry>();
    entry->requested = path;
    entry->document = std::move(document);
    entry->done = std::move(done);
    {
        // The queue, the entry list and the count change under one lock, so a writer cannot finish
        // a document before it has been counted.
        const std::lock_guard lock(m_mutex);
        m_queued.push_back(entry.get());
        m_entries.push_back(std::move(entry));
        ++m_unwritten;
    }
    m_changed.notify_one();
    // One writer is kept off for the caller: 8 hardware threads give 4 - 1 = 3 writers, and 1 or
    // an unknown 0 gives 2 - 1 = 1. Each call starts at most one, so a small batch starts few.
    const unsigned writers =
        std::clamp(std::thread::hardware_concurrency(), 2U, kMaxWriters + 1) - 1;
    if (m_writers.size() < writers)
        m_writers.emplace_back(&NFileBatch::WriteDocuments, this);
    return true;
}

void NFileBatch::WriteDocuments()
{
    std::unique_lock lock(m_mutex);
    while (true)
    {
        m_changed.wait(lock, [this] { return m_stopping || !m_queued.empty(); });
        if (m_queued.empty())
            return;
        Entry& entry = *m_queued.front();
        m_queued.pop_front();
        // Building and writing the text runs unlocked, so the caller can go on staging and other
        // writers can take documents.
        lock.unlock();
        // An exception leaving a thread function would end the program, so it becomes the entry's
        // error.
        try
        {
            NBigString text;
            if (entry.document->WriteToString(text))
                Write(entry, text);
            else
                entry.error = EIO;
        }
        catch (...)
        {
            entry.error = ENOMEM;
        }
        // Frees the tree as soon as its text is written, so that finished documents do not pile up
        // until Commit.
        entry.document.reset();
        lock.lock();
        --m_unwritten;
        // Idle writers and StopWriters wait on the same condition, so waking just one could miss
        // the one that needs it.
        m_changed.notify_all();
    }
}

void NFileBatch::StopWriters(bool dropQueued)
{
    {
        std::unique_lock lock(m_mutex);
        if (dropQueued)
        {
            // Dropped documents leave the count as well, or the wait below would never end: 5
            // unwritten with 3 queued leaves the 2 being written.
            m_unwritten -= int(m_queued.size());
            m_queued.clear();
        }
        m_changed.wait(lock, [this] { return m_unwritten == 0; });
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& writer : m_writers)
        writer.join();
    m_writers.clear();
    // Cleared after the joins, so that a later StageDocument can start new writers.
    m_stopping = false;
}

void NFileBatch::SyncOpen()
{
    // Read without the lock, which holds because Commit has already joined the writers.
    std::vector<Entry*> open;
    for (const auto& entry : m_entries)
        if (entry->temporary != nullptr && !entry->synced && entry->error == 0)
            open.push_back(entry.get());
    RunTogether(open.size(),
                [&open](std::size_t i)
                {
                    if (fsync(open[i]->temporary->GetDescriptor()) != 0)
                        open[i]->error = errno;
                });
    for (Entry* entry : open)
    {
        // An earlier flush error is kept over a close error, as it is the first cause.
        if (!entry->temporary->Close() && entry->error == 0)
            entry->error = errno;
        entry->synced = true;
    }
    m_open = 0;
}

bool NFileBatch::Commit()
{
    // Must come first: only after the writers have ended does each entry have its final temporary
    // or error.
    StopWriters(false);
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
        // The first file replaced in a folder stands for it, since SyncFolderOf takes a file's
        // path; ten files in one folder cost one folder flush.
        if (named.insert(folder.GetText()).second)
            folders.push_back(entry->target);
    }
    RunTogether(folders.size(), [&folders](std::size_t i) { SyncFolderOf(folders[i]); });
    bool all = true;
    // The files that could not be written are told in one box.
    const WriteFailures failures;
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
            // done receives only a bool, so the reason travels in errno, 0 for a replaced file.
            errno = entry.error;
            entry.done(entry.replaced);
        }
    }
    m_telling = -1;
    // Cleared only after the last done, because a done may call WereReplaced, which reads the
    // entries.
    m_entries.clear();
    return all;
}

bool NFileBatch::WereReplaced(int first) const
{
    // The entry being told is not included: with m_telling 5 and first 2, entries 2, 3 and 4 are
    // checked. Outside Commit m_telling is -1, so nothing is checked and the answer is true.
    for (int i = std::max(first, 0); i < m_telling && i < GetCount(); ++i)
        if (!m_entries[std::size_t(i)]->replaced)
            return false;
    return true;
}
