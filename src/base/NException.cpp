/*
 * Gives the library's exceptions their titles, messages and run-time type answers, and shows them
 * to the user. The text comes from the virtual GetTitle and GetMessage: what() calls GetMessage
 * and Show calls both, so a subclass changes what both report by overriding them. The type queries
 * pass this to the RuntimeClass of the class that implements them, so a subclass without its own
 * overrides answers as its nearest ancestor that has them.
 */
#include "base/NException.h"

#include "base/MessageBox.h"
#include "base/NString.h"

const NRuntimeInfo NException::s_runtimeInfo("NException");
const NRuntimeInfo QAbortException::s_runtimeInfo("QAbortException");

int NException::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NException::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NException::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void NException::GetTitle(NString& out) const
{
    out = "Exception";
}

void NException::GetMessage(NString& out) const
{
    out = "An exception has occured.";
}

const char* NException::what() const noexcept
{
    // Subclasses build their messages: keep the latest one alive for the caller.
    thread_local NString message;
    try
    {
        // A virtual call, so the text is that of the object's real type, even when it was caught
        // as std::exception.
        GetMessage(message);
    }
    catch (const std::exception&)
    {
        // No memory for the text: what() must not throw.
        return "An exception has occured.";
    }
    return message.GetText();
}

void NException::Show(const NException& exception)
{
    NString title;
    NString message;
    exception.GetTitle(title);
    exception.GetMessage(message);
    ShowMessage(nullptr, NMessageKind::Warning, title, message, NString::Empty(), -1);
}

void QMemoryException::GetTitle(NString& out) const
{
    out = "Memory failure";
}

void QMemoryException::GetMessage(NString& out) const
{
    out = "Not enough memory available";
}

// RuntimeClass is here the alias declared in QAbortException, which hides the inherited one.
// Without these three overrides the class would answer as plain NException.
int QAbortException::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QAbortException::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QAbortException::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void QAbortException::GetTitle(NString& out) const
{
    out = "User Interruption";
}

void QAbortException::GetMessage(NString& out) const
{
    out = "The operation was cancelled.";
}

NIOException::NIOException(const NBaseString& what, const NBaseString& path,
                           const NBaseString& reason)
    : m_message(what, NStr(" '"), path, NStr("': "), reason)
{
}

void NIOException::GetMessage(NString& out) const
{
    // Empty after default construction; the other constructor puts in at least the quotes and the
    // colon.
    if (m_message.IsEmpty())
        NException::GetMessage(out);
    else
        out = m_message;
}
