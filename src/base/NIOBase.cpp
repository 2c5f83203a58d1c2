#include "base/NIOBase.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFilePath.h"
#include "base/SystemReason.h"

bool NIOBase::Fail(const char* what, const NFilePath& path, int error)
{
    if (!NExceptionManager::IsReporting())
        return false;
    throw NIOException(NStr(what), path.GetString(),
                       error != 0 ? SystemReason(error) : NString("failed"));
}

bool NIOBase::Fail(const char* what, const NFilePath& path, const NBaseString& reason)
{
    if (!NExceptionManager::IsReporting())
        return false;
    throw NIOException(NStr(what), path.GetString(), reason);
}
