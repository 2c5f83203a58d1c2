/*
 * Declares a parameter that holds text together with the nested definition that makes such values.
 * A value is built from its definition, returns to it for the default on Reset and is checked by
 * it rather than by itself.
 */
#pragma once

#include "command/NParameter.h"

/// A text parameter; the empty text is its undefined value.
class StrValue : public NParameter
{
public:
    // Declared ahead because the constructor takes a reference to it, while its body follows the
    // value class.
    class Def;

    using RuntimeClass = TRuntimeClass<StrValue, NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    // Nothing is checked here, so value may be empty even where the definition forbids it. Reset
    // and Clone go back to the definition, which must therefore outlive the value.
    StrValue(const Def& definition, const NBaseString& value);

    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    [[nodiscard]] bool IsUndefined() const override;
    [[nodiscard]] const NBaseString& GetString() const override;
    void SetString(const NBaseString& text) override;
    void Assign(const NParameter& other) override;
    void SetUndefined() override;
    void Reset() override;
    bool FromText(const NBaseString& text) override;
    void ToText(NBigString& out) const override;

private:
    NString m_value;
};

/// Definition of a text parameter: default and whether the empty text is valid.
class StrValue::Def : public NParameter::Def
{
public:
    Def(const NBaseString& name, const NBaseString& defaultValue, bool allowEmpty);

    [[nodiscard]] int GetTypeCode() const override;
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;
    [[nodiscard]] bool IsValid(const NParameter& value) const override;
    void GetError(const NParameter& value, NString& out) const override;
    void GetTypeName(NString& out) const override;

    [[nodiscard]] const NString& GetDefault() const { return m_default; }

private:
    NString m_default;
    bool m_allowEmpty;
};
