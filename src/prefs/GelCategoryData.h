#pragma once

#include "prefs/CategoryDataBase.h"

/// An MS-Run description category: a "Text" category without data of its own. Its clone is a
/// plain CategoryDataBase and its entry the base entry.
class GelCategoryData : public CategoryDataBase
{
public:
    using RuntimeClass = TRuntimeClass<GelCategoryData, CategoryDataBase>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    /// Empty name, type "Text".
    GelCategoryData() = default;
    explicit GelCategoryData(const NBaseString& name);
};

/// One MS-Run's value of a description category: the category and its text.
class CategoryDataValue : public GelCategoryData
{
public:
    using RuntimeClass = TRuntimeClass<CategoryDataValue, GelCategoryData>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    /// Empty name, type "Text", empty value.
    CategoryDataValue() = default;
    CategoryDataValue(const CategoryDataValue& other) = default;
    CategoryDataValue& operator=(const CategoryDataValue& other) = default;

    /// A CategoryDataValue with the same name, type, flags and value.
    [[nodiscard]] std::unique_ptr<CategoryDataBase> Clone() const override;
    /// A "Category" entry with "Label", "Type", "Is Persistent" and "Value".
    void SaveToParameters(NParameter& entries) const override;

    void SetValue(const NBaseString& text) { m_value = text; }
    /// Name and type "Text", then the value.
    void Set(const NBaseString& name, const NBaseString& text);
    [[nodiscard]] const NString& GetValue() const { return m_value; }

private:
    NString m_value;
};
