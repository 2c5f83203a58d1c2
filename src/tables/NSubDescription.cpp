/*
 * Holds a group as two parallel arrays, where entry i of the values belongs to entry i of the
 * keys. SetText, ReadXml and the lookups rely on both having the same length, so additions and
 * deletions are made to both. WriteXml turns the pairs into elements in the same order.
 */
#include "tables/NSubDescription.h"

#include "base/XMLNode.h"

const NRuntimeInfo NSubDescription::s_runtimeInfo("NSubDescription");

NSubDescription::NSubDescription(const NTagName& name) : m_name(name) {}

NSubDescription::~NSubDescription() = default;

void NSubDescription::SetText(const NTagName& key, const NBaseString& text)
{
    const NString& tag = key.GetKey().GetText();
    const int index = m_keys.IndexOf(tag, true);
    if (index >= 0)
    {
        *m_values[index] = text;
        return;
    }
    m_keys.Add(tag);
    m_values.Add(text);
}

bool NSubDescription::GetText(const NTagName& key, NString& out) const
{
    const int index = m_keys.IndexOf(key.GetKey().GetText(), true);
    if (index < 0)
    {
        out.Clear();
        return false;
    }
    out = *m_values[index];
    return true;
}

bool NSubDescription::ReadXml(const XMLNode& parent)
{
    XMLNode group;
    if (!parent.FindChild(m_name, group))
        return false;
    m_keys.DeleteAll();
    m_values.DeleteAll();
    XMLNode child;
    group.GetFirstChild(child);
    NString name;
    NString value;
    for (; !child.IsEmpty(); child.GetNextSibling(child))
    {
        if (!child.GetName(name))
            continue; // text between the elements
        // The string is reused for the next child, so without this an element without text would
        // take over the previous value.
        value.Clear();
        (void)child.GetText(value); // an element holding no text first gives an empty value
        // Appended without a lookup: an element name that occurs twice gives two entries, and
        // GetText and SetText work on the one IndexOf finds.
        m_keys.Add(name);
        m_values.Add(value);
    }
    return true;
}

bool NSubDescription::WriteXml(XMLNode& parent) const
{
    XMLNode group = parent.AddElement(m_name);
    if (group.IsEmpty())
        return false;
    // A group without keys still leaves its empty element here; it is NDescription that skips such
    // groups.
    for (int i = 0; i < m_keys.GetCount(); ++i)
        group.AddElementWithText(NTagName(*m_keys[i]), *m_values[i]);
    return true;
}
