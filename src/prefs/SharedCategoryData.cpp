#include "prefs/SharedCategoryData.h"

std::vector<std::unique_ptr<CategoryData>>& SharedCategoryData::GetAll()
{
    static std::vector<std::unique_ptr<CategoryData>> all;
    return all;
}

CategoryData* SharedCategoryData::Find(const NBaseString& name)
{
    for (const std::unique_ptr<CategoryData>& category : GetAll())
        if (category->HasName(name))
            return category.get();
    return nullptr;
}

CategoryData& FindOrCreateSharedCategory(const NBaseString& name)
{
    if (CategoryData* found = SharedCategoryData::Find(name))
        return *found;
    auto category = std::make_unique<CategoryData>();
    category->SetNameAndType(name, CategoryDataBase::kText);
    // Every bit but "keep when unused": bit 9 stays set although the definition is not persistent.
    category->SetAttributes(CategoryDataBase::kUserAttributes);
    SharedCategoryData::GetAll().push_back(std::move(category));
    return *SharedCategoryData::GetAll().back();
}
