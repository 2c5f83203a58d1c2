#pragma once

#include "prefs/NProperties.h"

/// The description values of an MS-Run, named "Gel" (the root element of their XML form).
class NGelProperties : public NProperties
{
public:
    NGelProperties();
};

/// The XML form of an MS-Run's properties: the root element "Gel" holding the "Gel Properties"
/// list.
[[nodiscard]] NString WriteGelPropertiesText(const NProperties& properties);
/// ReadText with the "Gel Properties" list.
[[nodiscard]] bool ReadGelPropertiesText(NProperties& properties, const NBaseString& text);
