#pragma once

#include "command/NParameterList.h"

#include <memory>

/// The peak sets of an MS-Run: an unnamed list of "Template" elements, one per set. The
/// definition is optional.
class SpotsSetParam : public NParameterList::Def
{
public:
    class TemplateParam;

    SpotsSetParam();
};

/// One peak set as the list "Template": its "Name", its number of peaks "SpotsNb" (-1 by
/// default) and the comma-separated identifiers of its peaks "SpotsId".
class SpotsSetParam::TemplateParam : public NParameterList::Def
{
public:
    TemplateParam();

    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// The shared definition, built on first use.
[[nodiscard]] const SpotsSetParam& GetSpotsSetParam();
