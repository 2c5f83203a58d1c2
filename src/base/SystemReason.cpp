#include "base/SystemReason.h"

#include "base/SystemHelpers.h"

#include <cerrno>
#include <cstring>

NString SystemReason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return NString("The disk is full");
    if (error == kNotRegularFile)
        return NString("Not a regular file (a pipe, a device or a socket)");
    char buffer[256];
    // The GNU strerror_r answers a pointer that need not be the buffer.
    return NString(strerror_r(error, buffer, sizeof buffer));
}
