#pragma once

#include "command/NParameterList.h"

#include <memory>

/// One description value as the entry "Category": "Label" (the category name), "Type" (0..4),
/// "Is Persistent" (0..1) and "Value" (the text).
class CategoryValueParam : public NParameterList::Def
{
public:
    CategoryValueParam();

    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// A named list of "Category" value entries.
class PropertiesParamBase : public NParameterList::Def
{
public:
    explicit PropertiesParamBase(const NBaseString& name);
};

/// The description values of an MS-Run: the list "Gel Properties".
class GelPropertiesParam : public PropertiesParamBase
{
public:
    GelPropertiesParam();
};

/// The shared definition, built on first use.
[[nodiscard]] const GelPropertiesParam& GetGelPropertiesParam();
