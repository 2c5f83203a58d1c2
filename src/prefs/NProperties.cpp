#include "prefs/NProperties.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "prefs/PreferenceSchemas.h"

NProperties::NProperties(const NBaseString& name) : m_name(name) {}

NProperties::~NProperties() = default;

void NProperties::Changed()
{
    m_modified = true;
    m_notifier.Notify();
}

void NProperties::CopyFrom(const NProperties& other)
{
    m_values.CopyFrom(other.m_values);
    Changed();
}

bool NProperties::SetValue(const NBaseString& name, const NBaseString& text)
{
    if (CategoryDataValue* value = m_values.Find(name))
    {
        value->SetValue(text);
    }
    else
    {
        auto added = std::make_unique<CategoryDataValue>();
        added->Set(name, text);
        m_values.Add(std::move(added));
    }
    Changed();
    return true;
}

const NString* NProperties::FindValue(const NBaseString& name) const
{
    const CategoryDataValue* value = m_values.Find(name);
    return value != nullptr ? &value->GetValue() : nullptr;
}

bool NProperties::RemoveValue(const NBaseString& name)
{
    const int index = m_values.IndexOf(name);
    if (index < 0)
        return false;
    m_values.RemoveAt(index);
    Changed();
    return true;
}

void NProperties::RemoveAll()
{
    if (m_values.GetCount() == 0)
        return;
    m_values.DeleteAll();
    Changed();
}

bool NProperties::ReadText(const CategoriesBaseParam& definition, const NBaseString& text)
{
    if (text.GetLength() == 0)
        return true;
    NInputXML input;
    if (!input.OpenText(text, NTagName(m_name), NStr("Properties"), true))
        return false;
    return Read(definition, input);
}

bool NProperties::Read(const CategoriesBaseParam& definition, NInputXML& input)
{
    if (!definition.IsPresentIn(input))
        return true;
    const std::unique_ptr<NParameterList> list = definition.NewList();
    // CategoryArray::Read reads aside and swaps: a bad entry leaves the values as they were.
    return m_values.Read(input, *list);
}

bool NProperties::Write(const CategoriesBaseParam& definition, NOutputXML& output) const
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    m_values.Write(*list);
    output.WriteParameters(*list);
    return true;
}
