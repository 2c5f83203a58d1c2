#pragma once

#include "prefs/CategoryData.h"

#include <memory>
#include <vector>

/// The program-wide category definitions, in registration order. User-interface thread only.
class SharedCategoryData
{
public:
    [[nodiscard]] static std::vector<std::unique_ptr<CategoryData>>& GetAll();
    /// Null when absent.
    [[nodiscard]] static CategoryData* Find(const NBaseString& name);
};

/// The program-wide definition of that name, created (type 2, "Text", attribute word 0xFFFFFEFF,
/// not persistent) and registered when absent.
CategoryData& FindOrCreateSharedCategory(const NBaseString& name);
