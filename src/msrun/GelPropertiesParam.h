#pragma once

#include "prefs/PreferenceSchemas.h"

/// A named list of description values: repeated "Category" entries of CategoryValueParam.
class PropertiesParamBase : public CategoriesBaseParam
{
public:
    explicit PropertiesParamBase(const char* name);
};

/// The description values of an MS-Run: the list "Gel Properties".
class GelPropertiesParam : public PropertiesParamBase
{
public:
    GelPropertiesParam();
};

/// The shared definition, built on first use.
[[nodiscard]] const GelPropertiesParam& GetGelPropertiesParam();
