#pragma once

#include "command/NParameter.h"

/// A real parameter held as a float; NUndefinedFloat is its undefined value.
class FloatValue : public NParameter
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<FloatValue, NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    FloatValue(const Def& definition, float value);

    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    [[nodiscard]] bool IsUndefined() const override;
    /// Rounded half away from zero; undefined, NaN and values beyond the int range give
    /// NUndefinedInt.
    [[nodiscard]] int GetInt() const override;
    [[nodiscard]] float GetFloat() const override;
    /// NaN makes the value undefined.
    void SetFloat(float value) override;
    /// NUndefinedInt gives the undefined real.
    void SetInt(int value) override;
    void Assign(const NParameter& other) override;
    void SetUndefined() override;
    void Reset() override;
    /// A real after optional white space, up to the next white space. Texts that read as the
    /// written form of the undefined real give it back; other values beyond the float range
    /// are refused.
    bool FromText(const NBaseString& text) override;
    /// Six significant digits, automatic notation.
    void ToText(NBigString& out) const override;

private:
    float m_value;
};

/// Definition of a real parameter: default and inclusive range.
class FloatValue::Def : public NParameter::Def
{
public:
    /// The default is given as a double and kept as a float.
    Def(const NBaseString& name, double defaultValue, float minimum, float maximum);

    [[nodiscard]] int GetTypeCode() const override;
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;
    [[nodiscard]] bool IsValid(const NParameter& value) const override;
    void GetError(const NParameter& value, NString& out) const override;
    void GetTypeName(NString& out) const override;

    [[nodiscard]] float GetDefault() const { return m_default; }
    [[nodiscard]] float GetMinimum() const { return m_minimum; }
    [[nodiscard]] float GetMaximum() const { return m_maximum; }

private:
    float m_default;
    float m_minimum;
    float m_maximum;
};
