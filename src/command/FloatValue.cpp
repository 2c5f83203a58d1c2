/*
 * Implements a real-number parameter and its definition with a range. The undefined state has no
 * flag of its own: it is the constant NUndefinedFloat held in the value itself. Since the text
 * form is rounded, FromText has to recognise that constant by its text and put the exact one back.
 * Setters do not enforce the range; Def::IsValid tests it separately.
 */
#include "command/FloatValue.h"

#include "base/NBigString.h"
#include "base/NNumberStr.h"

#include <cfloat>
#include <cmath>

namespace
{
/// The text form of a real.
NNumberStr RealText(float value)
{
    return NNumberStr(double(value), 6, 3);
}

/// A number that is written as the undefined real is: it reads back as that real.
bool IsUndefinedRealText(double value)
{
    static const NNumberStr undefinedText = RealText(NUndefinedFloat);
    // The 6 and 3 must stay the same as in RealText, or the text that ToText writes for the
    // undefined real might no longer match.
    return NNumberStr(value, 6, 3).IsEqual(undefinedText);
}
} // namespace

const NRuntimeInfo FloatValue::s_runtimeInfo("FloatValue");

int FloatValue::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FloatValue::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FloatValue::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

FloatValue::FloatValue(const Def& definition, float value) : NParameter(definition), m_value(value)
{
}

std::unique_ptr<NParameter> FloatValue::Clone() const
{
    return std::make_unique<FloatValue>(static_cast<const Def&>(*m_definition), m_value);
}

bool FloatValue::IsUndefined() const
{
    // An exact comparison works because the constant itself is stored, not a computed or parsed
    // approximation.
    return m_value == NUndefinedFloat;
}

int FloatValue::GetInt() const
{
    return RoundParameterReal(m_value);
}

float FloatValue::GetFloat() const
{
    return m_value;
}

void FloatValue::SetFloat(float value)
{
    // A NaN would be written as a text that no reader accepts.
    m_value = std::isnan(value) ? NUndefinedFloat : value;
}

void FloatValue::SetInt(int value)
{
    m_value = ParameterIntToReal(value);
}

void FloatValue::Assign(const NParameter& other)
{
    // Going through SetFloat turns a NaN from the other parameter into the undefined real as well.
    SetFloat(other.GetFloat());
}

void FloatValue::SetUndefined()
{
    m_value = NUndefinedFloat;
}

void FloatValue::Reset()
{
    m_value = static_cast<const Def&>(*m_definition).GetDefault();
}

bool FloatValue::FromText(const NBaseString& text)
{
    double value = 0;
    // On each refusal m_value keeps its former content, as it is written only after the tests.
    if (!text.ToDouble(0, value) || !std::isfinite(value))
        return false;
    // Six digits do not give the undefined real's exact bits back.
    if (IsUndefinedRealText(value))
    {
        // Any number that rounds to the same text counts as undefined, not just the constant's own
        // value.
        m_value = NUndefinedFloat;
        return true;
    }
    // Tested before the cast, because converting a double outside the range of float is undefined
    // behaviour. 1e39 is refused, as FLT_MAX is about 3.4e38.
    if (std::fabs(value) > double(FLT_MAX))
        return false;
    m_value = float(value);
    return true;
}

void FloatValue::ToText(NBigString& out) const
{
    out.Append(RealText(m_value));
}

// The default is narrowed to float and is not checked against the limits.
FloatValue::Def::Def(const NBaseString& name, double defaultValue, float minimum, float maximum)
    : m_default(float(defaultValue)), m_minimum(minimum), m_maximum(maximum)
{
    SetName(name);
}

int FloatValue::Def::GetTypeCode() const
{
    return 1;
}

std::unique_ptr<NParameter> FloatValue::Def::NewValue() const
{
    return std::make_unique<FloatValue>(*this, m_default);
}

bool FloatValue::Def::IsValid(const NParameter& value) const
{
    const float v = value.GetFloat();
    // Both limits belong to the range: with 0 and 1, the value 1 passes and 1.5 fails. The
    // undefined real gets no exemption and passes only if it lies between the limits.
    return m_minimum <= v && v <= m_maximum;
}

void FloatValue::Def::GetError(const NParameter& value, NString& out) const
{
    // The numbers are rounded for display, so a value just outside the range can look equal to the
    // limit it breaks.
    out.AssignConcat(NStr("The parameter '"), GetKey(), NStr("' : "), RealText(value.GetFloat()),
                     NStr("\nis not in the range ["), RealText(m_minimum), NStr(","),
                     RealText(m_maximum));
    out.Append(NStr("]."));
}

void FloatValue::Def::GetTypeName(NString& out) const
{
    out = "real number";
}
