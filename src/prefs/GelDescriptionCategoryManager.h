#pragma once

#include "prefs/CategoryArray.h"
#include "prefs/GelCategoryData.h"

/// The permanent MS-Run description categories of the user preferences.
class GelDescriptionCategoryManager : public CategoryArray<CategoryDataBase>
{
};
