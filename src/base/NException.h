#pragma once

#include "base/NRuntimeInfo.h"

#include <exception>

/// Root of the library's exceptions: a title and a message for the user. Thrown by value.
class NException : public std::exception
{
public:
    using RuntimeClass = TRuntimeClass<NException>;
    static const NRuntimeInfo s_runtimeInfo;

    virtual int RuntimeDistance(const NRuntimeInfo& info) const;
    virtual void* RuntimeCast(const NRuntimeInfo& info);
    virtual const NRuntimeInfo& GetRuntimeInfo() const;

    virtual void GetTitle(NString& out) const;
    virtual void GetMessage(NString& out) const;

    /// GetMessage's text; valid until the next what() on the same thread.
    const char* what() const noexcept override;

    /// Tells the user: a warning box with the title and message, never remembered.
    static void Show(const NException& exception);
};

/// Thrown when memory runs out; answers as NException.
class QMemoryException : public NException
{
public:
    void GetTitle(NString& out) const override;
    void GetMessage(NString& out) const override;
};

/// Thrown after a reported assertion when the user chose to continue; answers as NException.
class QAssertException : public NException
{
};

/// The user cancelled an operation (Esc in a progress scope).
class QAbortException : public NException
{
public:
    using RuntimeClass = TRuntimeClass<QAbortException, NException>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    void GetTitle(NString& out) const override;
    void GetMessage(NString& out) const override;
};

/// A file, folder or stream operation failed while exception reporting is on; answers as
/// NException.
class NIOException : public NException
{
public:
    NIOException() = default;
    /// Message: what failed, the path in quotes and the system's reason, e.g.
    /// "Cannot open the file '/d/a.txt': No such file or directory".
    NIOException(const NBaseString& what, const NBaseString& path, const NBaseString& reason);

    void GetMessage(NString& out) const override;

private:
    NString m_message; // empty: the general message
};
