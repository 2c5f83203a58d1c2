#pragma once

#include <array>
#include <exception>
#include <mutex>

class PoolWorker;

/// Workers taken from the process's pool of parked threads to run one piece of work on several
/// threads at once: the calling thread is participant 0, each worker taken one more.
///
/// The pool is made on first use, one worker fewer than the cores (at most kMostWorkers). A crew
/// takes only workers that are idle, so it may get fewer than asked for (other crews hold them,
/// or threads could not be made); GetCount says how many take part, before any work runs. The
/// workers go back to the pool when the crew is destroyed. After the pool is destroyed at exit,
/// crews get no workers.
class ThreadCrew
{
public:
    static constexpr int kMostWorkers = 7;

    /// Takes up to count - 1 idle workers.
    explicit ThreadCrew(int count);
    ~ThreadCrew();
    ThreadCrew(const ThreadCrew&) = delete;
    ThreadCrew& operator=(const ThreadCrew&) = delete;

    /// The participants, the calling thread included: 1 to the count asked for.
    [[nodiscard]] int GetCount() const { return m_count; }

    /// Runs work(0) on the calling thread and work(1) to work(GetCount() - 1) on the workers, all
    /// at the same time, and returns once every one has returned. What any of them throws is
    /// thrown again here then (the first one caught). Work that waits for the others must not
    /// throw before it has met them.
    template <class Work>
    void Run(const Work& work)
    {
        RunErased([](const void* erased, int self) { (*static_cast<const Work*>(erased))(self); },
                  &work);
    }

    /// The most participants a crew can get here, the calling thread included.
    static int GetMostCount();

private:
    friend class PoolWorker;
    using Call = void (*)(const void* work, int self);

    void RunErased(Call call, const void* work);
    /// Runs work(self), keeping what it throws.
    void RunPart(int self) noexcept;

    std::array<PoolWorker*, kMostWorkers> m_workers{};
    int m_count = 1;
    Call m_call = nullptr;
    const void* m_work = nullptr;
    std::mutex m_failureLock;
    std::exception_ptr m_failure;
};

/// Runs work(self) for self from 0 to n - 1 at once, work(0) on the calling thread, where n is
/// at most count (see ThreadCrew); gives n. Work that waits for the others (a barrier of count)
/// must be told of the ones missing: use a ThreadCrew then.
template <class Work>
int RunOnThreads(int count, const Work& work)
{
    ThreadCrew crew(count);
    crew.Run(work);
    return crew.GetCount();
}
