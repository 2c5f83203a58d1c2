#include "base/NTagName.h"

NTagName::NTagName(const NBaseString& displayName)
{
    Set(displayName);
}

void NTagName::Set(const NBaseString& displayName)
{
    m_name = displayName;
    NString key(m_name);
    char* text = key.GetBuffer();
    for (int i = 0; i < key.GetLength(); ++i)
        if (text[i] == ' ' || text[i] == ':' || text[i] == '/')
            text[i] = '_';
    m_key.Set(key);
}
