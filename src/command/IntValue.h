#pragma once

#include "command/NParameter.h"

/// A whole-number parameter; NUndefinedInt is its undefined value.
class IntValue : public NParameter
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<IntValue, NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    IntValue(const Def& definition, int value);

    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    [[nodiscard]] bool IsUndefined() const override;
    [[nodiscard]] int GetInt() const override;
    /// The undefined whole number gives the undefined real.
    [[nodiscard]] float GetFloat() const override;
    /// Rounded half away from zero; the undefined real, NaN and reals beyond the int range give
    /// the undefined whole number.
    void SetFloat(float value) override;
    void SetInt(int value) override;
    void Assign(const NParameter& other) override;
    void SetUndefined() override;
    void Reset() override;
    /// Decimal after optional white space and sign; stops at the first other character.
    bool FromText(const NBaseString& text) override;
    void ToText(NBigString& out) const override;

private:
    int m_value;
};

/// Definition of a whole-number parameter: default and inclusive range.
class IntValue::Def : public NParameter::Def
{
public:
    Def(const NBaseString& name, int defaultValue, int minimum, int maximum);

    [[nodiscard]] int GetTypeCode() const override;
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;
    [[nodiscard]] bool IsValid(const NParameter& value) const override;
    void GetError(const NParameter& value, NString& out) const override;
    void GetTypeName(NString& out) const override;

    [[nodiscard]] int GetDefault() const { return m_default; }
    [[nodiscard]] int GetMinimum() const { return m_minimum; }
    [[nodiscard]] int GetMaximum() const { return m_maximum; }

private:
    int m_default;
    int m_minimum;
    int m_maximum;
};
