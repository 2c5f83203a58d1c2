#include "msrun/NGelProperties.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NXMLException.h"
#include "msrun/GelPropertiesParam.h"

namespace
{

constexpr int kLabelItem = 0;
constexpr int kTypeItem = 1;
constexpr int kPersistentItem = 2;
constexpr int kValueItem = 3;

bool SameName(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           StrMatchesAll(a.GetText(), b.GetText(), a.GetLength(), false);
}

} // namespace

NGelProperties::NGelProperties() : m_name("Gel") {}

int NGelProperties::Find(const NBaseString& name) const
{
    for (std::size_t i = 0; i < m_values.size(); ++i)
    {
        if (SameName(m_values[i].name, name))
            return int(i);
    }
    return -1;
}

void NGelProperties::Changed()
{
    m_modified = true;
    m_notifier.Notify();
}

void NGelProperties::CopyFrom(const NGelProperties& other)
{
    m_values = other.m_values;
    Changed();
}

bool NGelProperties::SetValue(const NBaseString& name, const NBaseString& text)
{
    const int index = Find(name);
    if (index >= 0)
        m_values[std::size_t(index)].text = text;
    else
        m_values.push_back(Value{NString(name), kTextType, false, NString(text)});
    Changed();
    return true;
}

const NString* NGelProperties::FindValue(const NBaseString& name) const
{
    const int index = Find(name);
    return index >= 0 ? &m_values[std::size_t(index)].text : nullptr;
}

bool NGelProperties::RemoveValue(const NBaseString& name)
{
    const int index = Find(name);
    if (index < 0)
        return false;
    m_values.erase(m_values.begin() + index);
    Changed();
    return true;
}

bool NGelProperties::ReadText(const NBaseString& text)
{
    if (text.GetLength() == 0)
        return true;
    NInputXML reader;
    if (!reader.OpenText(text, NTagName(m_name), NStr("Properties"), true))
        return false;
    const GelPropertiesParam& definition = GetGelPropertiesParam();
    if (!definition.IsPresentIn(reader))
        return true;
    const std::unique_ptr<NParameterList> list = definition.NewList();
    if (!reader.ReadParameters(*list))
        return false;
    std::vector<Value> values;
    NParameter& entries = *list->GetAt(0);
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        NParameter& entry = *entries.GetAt(i);
        Value value{NString(entry.GetAt(kLabelItem)->GetString()), entry.GetAt(kTypeItem)->GetInt(),
                    entry.GetAt(kPersistentItem)->GetInt() != 0,
                    NString(entry.GetAt(kValueItem)->GetString())};
        bool present = false;
        for (const Value& v : values)
            present = present || SameName(v.name, value.name);
        if (!present)
            values.push_back(std::move(value));
    }
    m_values = std::move(values);
    return true;
}

NString NGelProperties::WriteText() const
{
    const std::unique_ptr<NParameterList> list = GetGelPropertiesParam().NewList();
    NParameter& entries = *list->GetAt(0);
    for (const Value& value : m_values)
    {
        NParameter& entry = *entries.AddNew();
        entry.GetAt(kLabelItem)->SetString(value.name);
        entry.GetAt(kTypeItem)->SetInt(value.type);
        entry.GetAt(kPersistentItem)->SetInt(value.persistent ? 1 : 0);
        entry.GetAt(kValueItem)->SetString(value.text);
    }
    NOutputXML writer{NTagName(m_name)};
    writer.WriteParameters(*list);
    NBigString text(1024);
    if (!writer.WriteToString(text))
        throw NXMLException(NStr("The properties of the MS-Run cannot be written as XML."));
    return NString(text);
}
