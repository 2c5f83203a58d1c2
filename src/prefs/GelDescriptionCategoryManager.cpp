/*
 * Builds the list of description categories in order of precedence: permanent ones first, then
 * those of the last properties object back to the first. As a name already present is skipped, the
 * earliest added wins.
 */
#include "prefs/GelDescriptionCategoryManager.h"

#include "prefs/NProperties.h"

void GelDescriptionCategoryManager::Gather(const std::vector<const NProperties*>& properties,
                                           const GelDescriptionCategoryManager* permanent)
{
    DeleteAll();
    if (permanent != nullptr)
        (void)Merge(*permanent, true);
    for (auto it = properties.rbegin(); it != properties.rend(); ++it)
    {
        const CategoryArray<CategoryDataValue>& values = (*it)->GetValues();
        // Of two values with the same name, the one with the higher index is kept.
        for (int i = values.GetCount() - 1; i >= 0; --i)
            (void)Add(values[i].Clone());
    }
}
