/*
 * Defines the layout of saved peak sets, an optional list whose elements carry the fields that
 * ReadSpotsSet and WriteSpotsSet look up by name.
 */
#include "msrun/SpotsSetParam.h"

#include <new>

SpotsSetParam::SpotsSetParam()
{
    SetOptional(true);
    AddValuesDef(TemplateParam::Create);
}

SpotsSetParam::TemplateParam::TemplateParam()
{
    SetName(NStr("Template"));
    AddString(NStr("Name"), NStr(""), true);
    // A count left at -1 is below 1, so ReadSpotsSet returns an empty set.
    AddInt(NStr("SpotsNb"), -1, -2147483647, 2147483647);
    AddString(NStr("SpotsId"), NStr(""), true);
}

std::unique_ptr<NParameter::Def> SpotsSetParam::TemplateParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) TemplateParam());
}

const SpotsSetParam& GetSpotsSetParam()
{
    static const SpotsSetParam instance;
    return instance;
}
