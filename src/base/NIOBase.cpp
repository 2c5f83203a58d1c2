/*
 * Turns a failed file operation into an NIOException or a plain false, depending on whether
 * exception reporting is on. Since Fail answers false whenever it returns, a caller can end with
 * its result under either setting.
 */
#include "base/NIOBase.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFilePath.h"
#include "base/SystemHelpers.h"

#include <cstring>

bool NIOBase::Fail(const char* what, const NFilePath& path, int error)
{
    if (!NExceptionManager::IsReporting())
        return false;
    char buffer[256];
    // The GNU strerror_r answers a pointer that need not be the buffer.
    const char* reason = error != 0 ? DescribeOpenError(error, buffer, sizeof buffer) : "failed";
    throw NIOException(NStr(what), path.GetString(), NStr(reason));
}

bool NIOBase::Fail(const char* what, const NFilePath& path, const NBaseString& reason)
{
    if (!NExceptionManager::IsReporting())
        return false;
    throw NIOException(NStr(what), path.GetString(), reason);
}
