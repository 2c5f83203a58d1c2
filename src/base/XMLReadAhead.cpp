/*
 * Parses XML files on worker threads ahead of the reader that will ask for them. Add queues a job
 * with a prepared tree and starts workers as the queue grows; Work claims jobs in queue order and
 * parses them outside the lock; Take looks up a matching job, waits if it is being parsed, and
 * hands over its tree and text. A null from Take leaves the reading to the caller. Job states,
 * m_next and m_taken change only under m_mutex.
 */
#include "base/XMLReadAhead.h"

#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NHashString.h"
#include "base/NTagName.h"
#include "base/XMLTree.h"

#include <algorithm>
#include <cstring>

namespace
{
/// Workers at most; the machine's other cores stay free.
constexpr unsigned kMaxWorkers = 4;
/// Files parsed at most beyond the last one taken, which bounds the memory held.
constexpr std::size_t kReach = 16;

XMLReadAhead* s_current = nullptr;
} // namespace

struct XMLReadAhead::Job
{
    // A job goes from queued through parsing and done to taken, or straight from queued to taken
    // when the reader gets there first.
    enum class State
    {
        kQueued,
        kParsing,
        kDone,
        kTaken,
    };

    NFilePath path;
    NHashString pruneKey;
    int pruneDepth = 0;
    std::unique_ptr<XMLTree> tree; // made on the main thread; parsed by a worker
    NBigString text;
    NFile::Stamp stamp; // of the file read
    State state = State::kQueued;
    bool parsed = false;
};

XMLReadAhead::XMLReadAhead() = default;

XMLReadAhead::~XMLReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

XMLReadAhead* XMLReadAhead::GetCurrent()
{
    return s_current;
}

// Scopes nest: each remembers the previous current object and puts it back, so they must end in
// reverse order of their creation.
XMLReadAhead::Scope::Scope(XMLReadAhead& readAhead) : m_previous(s_current)
{
    s_current = &readAhead;
}

XMLReadAhead::Scope::~Scope()
{
    s_current = m_previous;
}

void XMLReadAhead::Add(const NFilePath& path, const NTagName& pruneName, int pruneDepth)
{
    auto job = std::make_unique<Job>();
    job->path = path;
    job->pruneKey = pruneName.GetKey();
    job->pruneDepth = pruneDepth;
    job->tree = std::make_unique<XMLTree>();
    job->tree->PruneNested(pruneName, pruneDepth);
    job->tree->m_quiet = true;
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_one();
    // One core is left for the caller: 8 cores give 4 workers, 4 give 3, and an unknown count (0)
    // gives 1.
    const unsigned workers =
        std::clamp(std::thread::hardware_concurrency(), 2U, kMaxWorkers + 1) - 1;
    // At most one thread is added per call, and never more threads than jobs.
    if (m_workers.size() < std::min<std::size_t>(workers, m_jobs.size()))
        m_workers.emplace_back(&XMLReadAhead::Work, this);
}

void XMLReadAhead::Work()
{
    std::unique_lock lock(m_mutex);
    while (true)
    {
        // With nothing taken, jobs 0 to 15 may start; once job 3 is taken, m_taken is 4 and the
        // limit moves to job 19.
        m_changed.wait(
            lock,
            [this] { return m_stopping || (m_next < m_jobs.size() && m_next < m_taken + kReach); });
        if (m_stopping)
            return;
        Job& job = *m_jobs[m_next++];
        // Take has already given this job back to the caller.
        if (job.state != Job::State::kQueued)
            continue;
        job.state = Job::State::kParsing;
        lock.unlock();
        bool parsed = false;
        try
        {
            // A file replaced while it was read is not used.
            job.stamp = NFile::Stamp::Of(job.path);
            parsed = job.stamp.IsValid() && NFile::ReadAll(job.path, job.text) &&
                     !job.text.IsEmpty() && job.tree->ParseMemory(job.text) &&
                     NFile::Stamp::Of(job.path) == job.stamp;
        }
        catch (...)
        {
            // The reader parses the file itself and tells what went wrong.
            parsed = false;
        }
        lock.lock();
        job.parsed = parsed;
        job.state = Job::State::kDone;
        m_changed.notify_all();
    }
}

std::unique_ptr<XMLTree> XMLReadAhead::Take(const NFilePath& path, const NHashString& pruneKey,
                                            int pruneDepth, NBigString& text)
{
    std::unique_lock lock(m_mutex);
    const auto found =
        std::find_if(m_jobs.begin(), m_jobs.end(),
                     [&](const std::unique_ptr<Job>& job)
                     {
                         return job->state != Job::State::kTaken && job->pruneDepth == pruneDepth &&
                                job->pruneKey.IsEqual(pruneKey) &&
                                std::strcmp(job->path.GetText(), path.GetText()) == 0;
                     });
    if (found == m_jobs.end())
        return nullptr;
    Job& job = **found;
    // Taking out of order moves the window forward only, never back.
    m_taken = std::max(m_taken, std::size_t(found - m_jobs.begin()) + 1);
    m_changed.notify_all();
    // A file no worker has started is read by the caller at once.
    if (job.state == Job::State::kQueued)
    {
        job.state = Job::State::kTaken;
        return nullptr;
    }
    // The worker is finished with the job once it is done, so tree and text can be used below
    // without the lock.
    m_changed.wait(lock, [&job] { return job.state == Job::State::kDone; });
    job.state = Job::State::kTaken;
    lock.unlock();
    std::unique_ptr<XMLTree> parsed = std::move(job.tree);
    // The stamp is compared again because the file may have changed since it was parsed; text is
    // left untouched then.
    if (!job.parsed || NFile::Stamp::Of(path) != job.stamp)
        return nullptr;
    text.Swap(job.text);
    return parsed;
}
