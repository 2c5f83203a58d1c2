/*
 * Hands a target to an external opener program and turns the outcome, a failed start or an exit
 * status, into a Result. Get answers the installed opener or else a shared default built on first
 * use.
 */
#include "platform/NShellOpener.h"

#include "base/NStringArray.h"
#include "platform/NChildProcess.h"

#include <atomic>
#include <cerrno>

namespace
{
constinit std::atomic<NShellOpener*> s_opener{nullptr};
} // namespace

NShellOpener& NShellOpener::Get()
{
    if (NShellOpener* opener = s_opener.load(std::memory_order_acquire))
        return *opener;
    static NOpenerProgram desktop(NStr("xdg-open"));
    return desktop;
}

NShellOpener* NShellOpener::Install(NShellOpener* opener)
{
    return s_opener.exchange(opener, std::memory_order_acq_rel);
}

NOpenerProgram::NOpenerProgram(const NBaseString& program, int waitMilliseconds)
    : m_program(program), m_wait(waitMilliseconds)
{
}

NShellOpener::Result NOpenerProgram::Open(const NBaseString& target)
{
    NStringArray arguments;
    if (!arguments.Add(target))
        return Result::NotEnoughMemory;
    NChildProcess opener;
    if (!opener.Start(m_program, arguments))
    {
        switch (opener.GetError())
        {
        // Here the opener program itself was not found, so nothing is there to open the target
        // with.
        case ENOENT:
            return Result::NoAssociation;
        // Both mean that the system lacked memory or process resources for the start.
        case ENOMEM:
        case EAGAIN:
            return Result::NotEnoughMemory;
        default:
            return Result::Failed;
        }
    }
    int exitCode = 0;
    // Still running when the wait is over, so there is no exit status to judge; exitCode must not
    // be used here.
    if (!opener.Wait(m_wait, exitCode))
        return Result::Opened;
    switch (exitCode)
    {
    case 0:
        return Result::Opened;
    case 2:
        return Result::NotFound;
    case 3:
        return Result::NoAssociation;
    default:
        return Result::Failed;
    }
}
