/*
 * Implements a text parameter whose whole state is one string. The definition supplies the text
 * for new and reset values and judges validity separately: the setters store whatever they get,
 * and a forbidden empty text shows up only when the definition's IsValid is asked, with GetError
 * giving the message.
 */
#include "command/StrValue.h"

#include "base/NBigString.h"

const NRuntimeInfo StrValue::s_runtimeInfo("StrValue");

int StrValue::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* StrValue::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& StrValue::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

StrValue::StrValue(const Def& definition, const NBaseString& value)
    : NParameter(definition), m_value(value)
{
}

std::unique_ptr<NParameter> StrValue::Clone() const
{
    // The cast holds because the constructor accepts only a StrValue::Def. The copy takes the
    // current text, not the default.
    return std::make_unique<StrValue>(static_cast<const Def&>(*m_definition), m_value);
}

bool StrValue::IsUndefined() const
{
    return m_value.IsEmpty();
}

const NBaseString& StrValue::GetString() const
{
    return m_value;
}

void StrValue::SetString(const NBaseString& text)
{
    m_value = text;
}

void StrValue::Assign(const NParameter& other)
{
    m_value = other.GetString();
}

void StrValue::SetUndefined()
{
    m_value.Clear();
}

void StrValue::Reset()
{
    m_value = static_cast<const Def&>(*m_definition).GetDefault();
}

bool StrValue::FromText(const NBaseString& text)
{
    m_value = text;
    // Every text is a string, so reading cannot fail; an empty text leaves the value undefined.
    return true;
}

void StrValue::ToText(NBigString& out) const
{
    out.Append(m_value);
}

StrValue::Def::Def(const NBaseString& name, const NBaseString& defaultValue, bool allowEmpty)
    : m_default(defaultValue), m_allowEmpty(allowEmpty)
{
    SetName(name);
}

int StrValue::Def::GetTypeCode() const
{
    return 2;
}

std::unique_ptr<NParameter> StrValue::Def::NewValue() const
{
    return std::make_unique<StrValue>(*this, m_default);
}

bool StrValue::Def::IsValid(const NParameter& value) const
{
    // With m_allowEmpty false, "" fails and "a" passes; with it true both pass.
    return m_allowEmpty || !value.GetString().IsEmpty();
}

void StrValue::Def::GetError(const NParameter&, NString& out) const
{
    out.AssignConcat(NStr("The parameter '"), GetKey(), NStr("'\nshould not be an empty string"));
}

void StrValue::Def::GetTypeName(NString& out) const
{
    out = "string";
}
