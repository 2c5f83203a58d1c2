#include "base/NIOBase.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFilePath.h"
#include "base/SystemReason.h"

#include <cerrno>

bool NIOBase::Fail(const char* what, const NFilePath& path, int error)
{
    // The caller reads why from errno, whatever ran since the failure; a catch too.
    if (!NExceptionManager::IsReporting())
    {
        if (error != 0)
            errno = error;
        return false;
    }
    const NIOException exception(NStr(what), path.GetString(),
                                 error != 0 ? SystemReason(error) : NString("failed"));
    if (error != 0)
        errno = error;
    throw exception;
}

bool NIOBase::Fail(const char* what, const NFilePath& path, const NBaseString& reason)
{
    if (!NExceptionManager::IsReporting())
        return false;
    throw NIOException(NStr(what), path.GetString(), reason);
}
