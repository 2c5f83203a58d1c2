/*
 * Supplies the fallback behaviour of parameter values and definitions: a bare value is a scalar
 * that answers itself for a child, refuses text and reads as undefined numbers or empty strings.
 * The base setters end in the virtual SetUndefined, so a kind that overrides that method refuses
 * foreign values without overriding each setter. A bare definition makes no value and accepts none
 * as valid. Two functions convert between whole numbers and reals and carry the undefined marker
 * across.
 */
#include "command/NParameter.h"

#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "command/NNamesManager.h"

#include <climits>
#include <cmath>

const NRuntimeInfo NParameter::s_runtimeInfo("NParameter");

int NParameter::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NParameter::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NParameter::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NParameter::~NParameter() = default;

std::unique_ptr<NParameter> NParameter::Clone() const
{
    return nullptr;
}

bool NParameter::IsUndefined() const
{
    return false;
}

int NParameter::GetInt() const
{
    return NUndefinedInt;
}

float NParameter::GetFloat() const
{
    return NUndefinedFloat;
}

const NBaseString& NParameter::GetString() const
{
    return NString::Empty();
}

const NFilePath& NParameter::GetFilePath() const
{
    return NFilePath::Empty();
}

NParameter* NParameter::Get(const NBaseString&)
{
    return this;
}

NParameter* NParameter::GetAt(int)
{
    return this;
}

void NParameter::SetString(const NBaseString&)
{
    SetUndefined();
}

void NParameter::SetFloat(float)
{
    SetUndefined();
}

void NParameter::SetInt(int)
{
    SetUndefined();
}

void NParameter::Assign(const NParameter&)
{
    SetUndefined();
}

void NParameter::SetUndefined() {}

void NParameter::Reset() {}

int NParameter::GetCount() const
{
    return 1;
}

bool NParameter::IsList() const
{
    return false;
}

NParameter* NParameter::AddNew()
{
    return nullptr;
}

bool NParameter::FromText(const NBaseString&)
{
    return false;
}

void NParameter::ToText(NBigString&) const {}

void NParameter::GetTextError(const NBaseString& text, NString& out) const
{
    NString typeName;
    m_definition->GetTypeName(typeName);
    out.AssignConcat(NStr("The value for the parameter '"), m_definition->GetKey(), NStr("' :\n'"),
                     text, NStr("'\nis not a "), typeName, NStr("."));
}

NParameter::Def::~Def() = default;

int NParameter::Def::GetTypeCode() const
{
    return 0;
}

std::unique_ptr<NParameter> NParameter::Def::NewValue() const
{
    return nullptr;
}

bool NParameter::Def::IsValid(const NParameter&) const
{
    return false;
}

void NParameter::Def::GetError(const NParameter&, NString&) const {}

void NParameter::Def::GetTypeName(NString&) const {}

void NParameter::Def::SetName(const NBaseString& name)
{
    m_name.Set(name);
    // Registration must follow Set, which produces the key. Renaming leaves the earlier key
    // registered, as names are only appended.
    NNamesManager::Instance().Register(m_name.GetKey().GetText());
}

int RoundParameterReal(float value)
{
    if (value == NUndefinedFloat || std::isnan(value))
        return NUndefinedInt;
    // Adding 0.5 in float could itself round up: 0.49999997 would become 1. In double the sum
    // stays below 1 and truncates to 0.
    const double v = value;
    const double rounded = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
    // Beyond the int range the conversion would be undefined.
    if (rounded < double(INT_MIN) || rounded > double(INT_MAX))
        return NUndefinedInt;
    return int(rounded);
}

float ParameterIntToReal(int value)
{
    // Without this test the marker would turn into the ordinary real 2147483648. Whole numbers
    // beyond 16777216 may lose their last digits: 16777217 gives 16777216.
    return value == NUndefinedInt ? NUndefinedFloat : float(value);
}
