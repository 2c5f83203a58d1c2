#include "base/NRuntimeInfo.h"

#include <atomic>

namespace
{
// Constant-initialised, so records built during static initialisation can count on it.
constinit std::atomic<int> s_recordCounter{0};
} // namespace

NRuntimeInfo::NRuntimeInfo(const char* name) : m_name(name)
{
    m_number = NextNumber();
}

int NRuntimeInfo::NextNumber()
{
    return s_recordCounter.fetch_add(1);
}
