/*
 * Builds the comparison key on a separate copy of the display name, so the name keeps its own
 * characters. The element form makes the same replacements first, then looks only at the key's
 * first character.
 */
#include "base/NTagName.h"

#include <string>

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

NTagName NTagName::ForElement(const NBaseString& displayName)
{
    NTagName tag(displayName);
    const char* key = tag.m_key.GetText().GetText();
    if ((key[0] >= '0' && key[0] <= '9') || key[0] == '-' || key[0] == '.')
        tag.m_key.Set(NString((std::string("_") + key).c_str()));
    return tag;
}
