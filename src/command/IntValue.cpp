/*
 * Holds one whole number as a command parameter, together with the definition that supplies its
 * name, default and allowed range. A definition makes values through NewValue, and each value
 * keeps a link to that definition, which Clone and Reset use again. Setters store what they are
 * given without testing the range; IsValid and GetError look at the range separately, on request.
 */
#include "command/IntValue.h"

#include "base/NBigString.h"
#include "base/NNumberStr.h"

const NRuntimeInfo IntValue::s_runtimeInfo("IntValue");

int IntValue::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* IntValue::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& IntValue::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

IntValue::IntValue(const Def& definition, int value) : NParameter(definition), m_value(value) {}

std::unique_ptr<NParameter> IntValue::Clone() const
{
    // The constructor accepts only an IntValue::Def, which is what makes this downcast valid.
    return std::make_unique<IntValue>(static_cast<const Def&>(*m_definition), m_value);
}

bool IntValue::IsUndefined() const
{
    return m_value == NUndefinedInt;
}

int IntValue::GetInt() const
{
    return m_value;
}

float IntValue::GetFloat() const
{
    return ParameterIntToReal(m_value);
}

void IntValue::SetFloat(float value)
{
    m_value = RoundParameterReal(value);
}

void IntValue::SetInt(int value)
{
    m_value = value;
}

void IntValue::Assign(const NParameter& other)
{
    // Reading through GetInt lets a parameter of another type be assigned: it converts itself, so
    // a real arrives already rounded.
    m_value = other.GetInt();
}

void IntValue::SetUndefined()
{
    m_value = NUndefinedInt;
}

void IntValue::Reset()
{
    m_value = static_cast<const Def&>(*m_definition).GetDefault();
}

bool IntValue::FromText(const NBaseString& text)
{
    // Parsed into a local, so text that cannot be read leaves the stored value as it was.
    int value = 0;
    if (!text.ToInt(0, value))
        return false;
    m_value = value;
    return true;
}

void IntValue::ToText(NBigString& out) const
{
    out.Append(NNumberStr(m_value, 0));
}

IntValue::Def::Def(const NBaseString& name, int defaultValue, int minimum, int maximum)
    : m_default(defaultValue), m_minimum(minimum), m_maximum(maximum)
{
    SetName(name);
}

int IntValue::Def::GetTypeCode() const
{
    return 0;
}

std::unique_ptr<NParameter> IntValue::Def::NewValue() const
{
    return std::make_unique<IntValue>(*this, m_default);
}

bool IntValue::Def::IsValid(const NParameter& value) const
{
    const int v = value.GetInt();
    // Both ends belong to the range: with 1 to 5, the values 1 and 5 pass and 6 fails.
    return m_minimum <= v && v <= m_maximum;
}

void IntValue::Def::GetError(const NParameter& value, NString& out) const
{
    out.AssignConcat(NStr("The parameter '"), GetKey(), NStr("' : "), NNumberStr(value.GetInt(), 0),
                     NStr("\nis not in the range ["), NNumberStr(m_minimum, 0), NStr(","),
                     NNumberStr(m_maximum, 0));
    out.Append(NStr("]."));
}

void IntValue::Def::GetTypeName(NString& out) const
{
    out = "integer number";
}
