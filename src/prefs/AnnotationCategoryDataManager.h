#pragma once

#include "prefs/CategoryArray.h"
#include "prefs/CategoryData.h"

/// The permanent annotation categories of the user preferences.
class AnnotationCategoryDataManager : public CategoryArray<CategoryData>
{
};
