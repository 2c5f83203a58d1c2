/*
 * Defines the parameter list of one grey level and a list whose elements are made by that
 * definition's Create, and offers one shared instance of each.
 */
#include "msrun/GrayLevelsParam.h"

#include <limits>
#include <new>

GrayLevelsParam::GrayLevelsParam()
{
    // The lower bound is the negated maximum, because numeric_limits<float>::min() is the smallest
    // positive normal value.
    constexpr float kHighest = std::numeric_limits<float>::max();
    SetName(NStr("GrayLevel"));
    AddFloat(NStr("Percent"), 0.0, -kHighest, kHighest);
    AddFloat(NStr("Intensity"), 0.0, -kHighest, kHighest);
}

std::unique_ptr<NParameter::Def> GrayLevelsParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GrayLevelsParam());
}

GrayLevelsParamList::GrayLevelsParamList()
{
    AddValuesDef(GrayLevelsParam::Create);
}

const GrayLevelsParam& GetGrayLevelsParam()
{
    static const GrayLevelsParam instance;
    return instance;
}

const GrayLevelsParamList& GetGrayLevelsParamList()
{
    static const GrayLevelsParamList instance;
    return instance;
}
