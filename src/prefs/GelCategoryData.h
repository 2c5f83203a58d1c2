#pragma once

#include "prefs/CategoryDataBase.h"

/// An MS-Run description category.
class GelCategoryData : public CategoryDataBase
{
public:
    explicit GelCategoryData(const NBaseString& name) : CategoryDataBase(name, kText) {}
};
