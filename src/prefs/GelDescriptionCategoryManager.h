#pragma once

#include "prefs/CategoryArray.h"
#include "prefs/GelCategoryData.h"

#include <vector>

class NProperties;

/// A list of MS-Run description categories, unique by name: the permanent ones of the user
/// preferences, or those gathered from MS-Runs.
class GelDescriptionCategoryManager : public CategoryArray<CategoryDataBase>
{
public:
    /// Clears the list; merges permanent into it when given (with the warning of Merge); then
    /// adds a clone of every value of every properties object, the last object and its last
    /// value first (a name already present is skipped).
    void Gather(const std::vector<const NProperties*>& properties,
                const GelDescriptionCategoryManager* permanent);
};
