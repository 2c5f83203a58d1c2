/*
 * Defines a named list whose entries come from CategoryValueParam::Create, and hands out one
 * shared, constant instance of it.
 */
#include "msrun/GelPropertiesParam.h"

PropertiesParamBase::PropertiesParamBase(const char* name)
    : CategoriesBaseParam(name, CategoryValueParam::Create)
{
}

GelPropertiesParam::GelPropertiesParam() : PropertiesParamBase("Gel Properties") {}

const GelPropertiesParam& GetGelPropertiesParam()
{
    static const GelPropertiesParam instance;
    return instance;
}
