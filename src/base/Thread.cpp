/*
 * Runs the virtual Run on a std::thread: Start launches StartRoutine, which calls Run, and Stop
 * sets the flag and joins, after which Start works again.
 */
#include "base/Thread.h"

#include <system_error>

Thread::Thread() = default;

Thread::~Thread()
{
    Stop();
}

bool Thread::Start()
{
    if (m_thread.joinable())
        return false;
    // Cleared before the thread exists, or the last Stop would end the new run.
    m_stopRequested.store(false);
    try
    {
        m_thread = std::thread(&Thread::StartRoutine, this);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}

bool Thread::Stop()
{
    if (!m_thread.joinable())
        return false;
    // Set before the join, which otherwise waits on a Run still polling.
    m_stopRequested.store(true);
    m_thread.join();
    return true;
}

bool Thread::IsStopRequested() const
{
    return m_stopRequested.load();
}

int Thread::StartRoutine(Thread* thread)
{
    try
    {
        return thread->Run() ? 1 : 0;
    }
    catch (...)
    {
        // An exception must not leave the thread: it would end the process.
        return 1;
    }
}

bool Thread::Run()
{
    return true;
}
