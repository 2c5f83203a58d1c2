/*
 * Counts down the stop queries and collects progress texts under a lock, so that a test can stop a
 * run at a chosen reading and look at its reports later.
 */
#include "TestJob.h"

#include <algorithm>

bool TestJob::IsStopRequested() const
{
    // A negative count switches the countdown off. From 2, two readings pass and the third finds 0
    // and sets the flag.
    if (m_queriesLeft.load() >= 0 && m_queriesLeft.fetch_sub(1) == 0)
        m_stop = true;
    return m_stop.load();
}

void TestJob::ReportProgress(const std::string& text)
{
    {
        std::scoped_lock lock(m_lock);
        m_progress.push_back(text);
    }
    // Called after the lock is released, so a handler may itself use Progress or Count without
    // deadlock.
    if (m_handler)
        m_handler(text);
}

std::vector<std::string> TestJob::Progress() const
{
    std::scoped_lock lock(m_lock);
    return m_progress;
}

int TestJob::Count(const std::string& text) const
{
    std::scoped_lock lock(m_lock);
    return int(std::count(m_progress.begin(), m_progress.end(), text));
}
