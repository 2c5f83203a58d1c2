#include "prefs/NProperties.h"

#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "prefs/PreferenceSchemas.h"

#include <vector>

/// The text that writing no values gives for a definition and name, and what reading it does.
struct NProperties::EmptyForm
{
    const CategoriesBaseParam* definition = nullptr;
    NString name;
    NString text;
    /// Reading the text clears the values (else it keeps them) and returns true.
    bool clears = false;
    /// The outcome above holds: the read returned true and left no value or kept them all.
    bool known = false;
};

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
    // Most owners have no values: their stored text is the empty form, read without parsing.
    const EmptyForm& empty = EmptyFormOf(definition, m_name);
    if (empty.known && text.IsEqual(empty.text))
    {
        if (empty.clears)
            m_values.DeleteAll();
        return true;
    }
    return ParseText(definition, text);
}

const NProperties::EmptyForm& NProperties::EmptyFormOf(const CategoriesBaseParam& definition,
                                                          const NBaseString& name)
{
    thread_local std::vector<std::unique_ptr<EmptyForm>> forms;
    for (const std::unique_ptr<EmptyForm>& form : forms)
        if (form->definition == &definition && form->name.IsEqual(name))
            return *form;
    auto form = std::make_unique<EmptyForm>();
    form->definition = &definition;
    form->name = name;
    NProperties none(name);
    NOutputXML writer{NTagName(name)};
    (void)none.Write(definition, writer);
    NBigString text(1024);
    if (writer.WriteToString(text))
    {
        form->text = NString(text);
        // What the full read does with it, tried on a value that must either go or stay.
        NProperties probe(name);
        (void)probe.SetValue(NStr("Probe"), NStr("1"));
        if (probe.ParseText(definition, form->text))
        {
            const int left = probe.m_values.GetCount();
            form->clears = left == 0;
            form->known = left == 0 || (left == 1 && probe.FindValue(NStr("Probe")) != nullptr);
        }
    }
    forms.push_back(std::move(form));
    return *forms.back();
}

bool NProperties::ParseText(const CategoriesBaseParam& definition, const NBaseString& text)
{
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
