#pragma once

#include "base/NException.h"
#include "base/NString.h"

/// An operation of the XML library refused its arguments (for example a name with characters
/// that XML does not allow); the message is the library's own text.
class NXMLException : public NException
{
public:
    explicit NXMLException(const NBaseString& message) : m_message(message) {}

    void GetMessage(NString& out) const override;

private:
    NString m_message;
};
