#pragma once

#include "command/NParameterList.h"

#include <memory>

/// One grey level as the list "GrayLevel": "Percent" and "Intensity", reals over the whole
/// single-precision range.
class GrayLevelsParam : public NParameterList::Def
{
public:
    GrayLevelsParam();

    /// A new definition; null when memory runs out.
    [[nodiscard]] static std::unique_ptr<NParameter::Def> Create();
};

/// The grey levels of an MS-Run: a list of "GrayLevel" elements standing in the element that
/// holds the list.
class GrayLevelsParamList : public NParameterList::Def
{
public:
    GrayLevelsParamList();
};

/// The shared definitions, built on first use.
[[nodiscard]] const GrayLevelsParam& GetGrayLevelsParam();
[[nodiscard]] const GrayLevelsParamList& GetGrayLevelsParamList();
