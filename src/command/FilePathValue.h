#pragma once

#include "base/NFilePath.h"
#include "command/NParameter.h"

/// A file path parameter; the empty path is its undefined value.
class FilePathValue : public NParameter
{
public:
    class Def;

    using RuntimeClass = TRuntimeClass<FilePathValue, NParameter>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    FilePathValue(const Def& definition, const NFilePath& value);

    [[nodiscard]] std::unique_ptr<NParameter> Clone() const override;
    [[nodiscard]] bool IsUndefined() const override;
    [[nodiscard]] const NFilePath& GetFilePath() const override;
    /// The path written in text, taken as it is.
    void SetString(const NBaseString& text) override;
    void Assign(const NParameter& other) override;
    void SetUndefined() override;
    void Reset() override;
    /// A stored path: '\' separators become '/'.
    bool FromText(const NBaseString& text) override;
    /// The universal (network) form of the path.
    void ToText(NBigString& out) const override;

private:
    NFilePath m_value;
};

/// Definition of a file path parameter: default and whether the empty path is valid.
class FilePathValue::Def : public NParameter::Def
{
public:
    Def(const NBaseString& name, const NFilePath& defaultValue, bool allowEmpty);

    [[nodiscard]] int GetTypeCode() const override;
    [[nodiscard]] std::unique_ptr<NParameter> NewValue() const override;
    [[nodiscard]] bool IsValid(const NParameter& value) const override;
    void GetError(const NParameter& value, NString& out) const override;
    void GetTypeName(NString& out) const override;

    [[nodiscard]] const NFilePath& GetDefault() const { return m_default; }

private:
    NFilePath m_default;
    bool m_allowEmpty;
};
