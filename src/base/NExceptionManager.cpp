#include "base/NExceptionManager.h"

#include <atomic>

namespace
{
// Set on the user-interface thread; file operations on worker threads read it too.
constinit std::atomic<bool> s_reporting{false};
} // namespace

NExceptionManager::NExceptionManager(bool raise)
    : m_previous(s_reporting.exchange(raise, std::memory_order_relaxed))
{
}

NExceptionManager::~NExceptionManager()
{
    s_reporting.store(m_previous, std::memory_order_relaxed);
}

bool NExceptionManager::IsReporting()
{
    return s_reporting.load(std::memory_order_relaxed);
}
