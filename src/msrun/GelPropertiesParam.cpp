#include "msrun/GelPropertiesParam.h"

#include <new>

CategoryValueParam::CategoryValueParam()
{
    SetName(NStr("Category"));
    AddString(NStr("Label"), NStr(""), true);
    AddInt(NStr("Type"), 0, 0, 4);
    AddInt(NStr("Is Persistent"), 0, 0, 1);
    AddString(NStr("Value"), NStr(""), true);
}

std::unique_ptr<NParameter::Def> CategoryValueParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) CategoryValueParam());
}

PropertiesParamBase::PropertiesParamBase(const NBaseString& name)
{
    SetName(name);
    AddValuesDef(CategoryValueParam::Create);
}

GelPropertiesParam::GelPropertiesParam() : PropertiesParamBase(NStr("Gel Properties")) {}

const GelPropertiesParam& GetGelPropertiesParam()
{
    static const GelPropertiesParam instance;
    return instance;
}
