#pragma once

class NBaseString;
class NFilePath;

/// Root of the library's files, folders and streams.
class NIOBase
{
public:
    virtual ~NIOBase() = default;

protected:
    /// Reports a failed operation on path: throws NIOException when exception reporting is on
    /// (NExceptionManager), else answers false; errno is set to error either way. error is an
    /// errno value; 0 names no reason (errno is left alone).
    static bool Fail(const char* what, const NFilePath& path, int error);
    /// Fail with a reason of our own instead of the system's.
    static bool Fail(const char* what, const NFilePath& path, const NBaseString& reason);
};
