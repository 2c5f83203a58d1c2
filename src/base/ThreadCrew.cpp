#include "base/ThreadCrew.h"

#include "base/Thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

/// A thread of the pool: parked until a crew gives it a part to run.
class PoolWorker final : public Thread
{
public:
    PoolWorker() = default;
    ~PoolWorker() override
    {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        Stop();
    }
    PoolWorker(const PoolWorker&) = delete;
    PoolWorker& operator=(const PoolWorker&) = delete;

    /// Starts crew's part self on this thread.
    void Give(ThreadCrew* crew, int self)
    {
        {
            const std::lock_guard lock(m_lock);
            m_crew = crew;
            m_self = self;
            m_done = false;
        }
        m_wake.notify_one();
    }

    /// Waits until the part given last has returned.
    void WaitDone()
    {
        std::unique_lock lock(m_lock);
        m_finished.wait(lock, [this] { return m_done; });
    }

protected:
    bool Run() override
    {
        std::unique_lock lock(m_lock);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_crew != nullptr || m_stop; });
            if (m_crew == nullptr)
                return true;
            ThreadCrew* const crew = m_crew;
            const int self = m_self;
            lock.unlock();
            crew->RunPart(self);
            lock.lock();
            m_crew = nullptr;
            m_done = true;
            // The crew may be gone once the lock is let go: only this thread's own members
            // are touched after.
            lock.unlock();
            m_finished.notify_one();
            lock.lock();
        }
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;     // a part given, or a stop
    std::condition_variable m_finished; // the part given has returned
    ThreadCrew* m_crew = nullptr;
    int m_self = 0;
    bool m_done = true;
    bool m_stop = false;
};

namespace
{
/// Set once the pool is destroyed at exit, or in a child forked after the pool was made (it
/// has none of the workers' threads): crews made later run on their calling thread.
constinit std::atomic<bool> s_closed{false};
constinit std::atomic<bool> s_forked{false};

class Pool
{
public:
    Pool()
    {
        m_workers.reserve(ThreadCrew::kMostWorkers);
        m_idle.reserve(ThreadCrew::kMostWorkers);
        pthread_atfork(nullptr, nullptr, [] { s_forked.store(true); });
    }
    ~Pool()
    {
        s_closed.store(true);
        if (s_forked.load())
        {
            // The workers' threads are the parent's, their locks perhaps held: left alone.
            for (std::unique_ptr<PoolWorker>& worker : m_workers)
                (void)worker.release();
            return;
        }
        const std::lock_guard lock(m_lock);
        // Each worker is woken and joined by its destructor.
        m_workers.clear();
        m_idle.clear();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    /// Takes up to wanted idle workers into taken, making workers as needed; gives how many.
    int Take(int wanted, PoolWorker** taken)
    {
        const std::lock_guard lock(m_lock);
        const int most = ThreadCrew::GetMostCount() - 1;
        while (int(m_idle.size()) < wanted && int(m_workers.size()) < most)
        {
            auto worker = std::make_unique<PoolWorker>();
            if (!worker->Start())
                break;
            m_idle.push_back(worker.get());
            m_workers.push_back(std::move(worker));
        }
        const int count = std::min(wanted, int(m_idle.size()));
        for (int i = 0; i < count; ++i)
        {
            taken[i] = m_idle.back();
            m_idle.pop_back();
        }
        return count;
    }

    void Give(int count, PoolWorker* const* taken)
    {
        const std::lock_guard lock(m_lock);
        m_idle.insert(m_idle.end(), taken, taken + count);
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<PoolWorker>> m_workers;
    std::vector<PoolWorker*> m_idle; // reserved for every worker: Give never allocates
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}
} // namespace

ThreadCrew::ThreadCrew(int count)
{
    const int wanted = std::min(count, GetMostCount()) - 1;
    if (wanted <= 0 || s_closed.load() || s_forked.load())
        return;
    m_count += GetPool().Take(wanted, m_workers.data());
}

ThreadCrew::~ThreadCrew()
{
    if (m_count > 1 && !s_closed.load() && !s_forked.load())
        GetPool().Give(m_count - 1, m_workers.data());
}

int ThreadCrew::GetMostCount()
{
    static const int most =
        int(std::clamp(std::thread::hardware_concurrency(), 1U, unsigned(kMostWorkers + 1)));
    return most;
}

void ThreadCrew::RunErased(Call call, const void* work)
{
    m_call = call;
    m_work = work;
    m_failure = nullptr;
    for (int self = 1; self < m_count; ++self)
        m_workers[std::size_t(self - 1)]->Give(this, self);
    RunPart(0);
    for (int self = 1; self < m_count; ++self)
        m_workers[std::size_t(self - 1)]->WaitDone();
    if (m_failure != nullptr)
        std::rethrow_exception(m_failure);
}

void ThreadCrew::RunPart(int self) noexcept
{
    try
    {
        m_call(m_work, self);
    }
    catch (...)
    {
        const std::lock_guard lock(m_failureLock);
        if (m_failure == nullptr)
            m_failure = std::current_exception();
    }
}
