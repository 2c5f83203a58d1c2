/*
 * Copies out the message text the exception was made with.
 */
#include "base/NXMLException.h"

void NXMLException::GetMessage(NString& out) const
{
    out = m_message;
}
