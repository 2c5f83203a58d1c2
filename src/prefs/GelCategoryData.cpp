/*
 * Adds a text value to a description category and saves it as a fourth item behind the three base
 * items. The type is set to "Text" whenever a name is given.
 */
#include "prefs/GelCategoryData.h"

#include "command/NParameter.h"

namespace
{
constexpr int kValueItem = 3;
} // namespace

const NRuntimeInfo GelCategoryData::s_runtimeInfo("GelCategoryData");
const NRuntimeInfo CategoryDataValue::s_runtimeInfo("CategoryDataValue");

GelCategoryData::GelCategoryData(const NBaseString& name)
{
    SetNameAndType(name, kText);
}

std::unique_ptr<CategoryDataBase> CategoryDataValue::Clone() const
{
    return std::make_unique<CategoryDataValue>(*this);
}

void CategoryDataValue::SaveToParameters(NParameter& entries) const
{
    // The entry is made here rather than by the base method, because the value has to go into the
    // same entry that WriteBase fills.
    NParameter& entry = *entries.AddNew();
    WriteBase(entry);
    entry.GetAt(kValueItem)->SetString(m_value);
}

void CategoryDataValue::Set(const NBaseString& name, const NBaseString& text)
{
    SetNameAndType(name, kText);
    SetValue(text);
}
