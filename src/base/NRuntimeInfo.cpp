/*
 * Numbers class records from a shared atomic counter and reports failed conversions between
 * classes. Records compare by number, so two built with the same name still differ.
 */
#include "base/NRuntimeInfo.h"

#include "base/ReportAssertion.h"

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
    // fetch_add returns the value before the addition, so the first caller gets 0.
    return s_recordCounter.fetch_add(1);
}

void NRuntimeInfo::RaiseConversionError(const NRuntimeInfo& from, const NRuntimeInfo& to)
{
    const NString text(NStr("Can not convert '"), from.GetName(), NStr("' in '"), to.GetName(),
                       NStr("'."));
    ReportAssertion(text.GetText(), "base/NRuntimeInfo.cpp", __DATE__, __LINE__);
}
