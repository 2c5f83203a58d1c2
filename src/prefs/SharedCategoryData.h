#pragma once

#include "base/QColor.h"
#include "prefs/CategoryData.h"

#include <memory>
#include <vector>

class CategoryFilter;

/// The program-wide category definitions. Each element is a counted reference: the registry holds
/// one, other holders may keep a definition alive after it left. Searches run from the last
/// element. User-interface thread only.
class SharedCategoryData
{
public:
    using Ptr = std::shared_ptr<CategoryData>;

    [[nodiscard]] static const std::vector<Ptr>& GetAll();
    /// The definition whose name equals name ignoring case; null when absent.
    [[nodiscard]] static CategoryData* Find(const NBaseString& name);
    /// Every definition whose stored name equals name, from the last to the first; false when none.
    static bool FindAll(const NBaseString& name, std::vector<CategoryData*>& found);
    /// Find, else a new non-persistent "Text" definition with the user attribute word and the
    /// new-category colour, registered.
    static CategoryData& FindOrCreate(const NBaseString& name);
    /// Null when the name is registered; else a new persistent definition of that kind and colour
    /// with the built-in attribute word, registered.
    static CategoryData* Create(const NBaseString& name, const CategoryKind& kind,
                                const QColor& color);
    /// Registers definition again unless its name is registered.
    static void EnsureRegistered(const Ptr& definition);
    /// A category of that name was made in an MS-Run.
    static void AddCategory(const NBaseString& name);
    /// A category of that name went; its definition leaves the registry when no category of it
    /// is left and it is not persistent.
    static void Release(const NBaseString& name);
    /// Drops every definition without categories that is not persistent.
    static void PurgeUnused();
    /// Appends every definition passing filter, then sorts the array by name in natural order.
    static void ListMatching(const CategoryFilter& filter, std::vector<CategoryData*>& found);
    /// Drops every registry reference.
    static void Clear();

private:
    static std::vector<Ptr>& Registry();
    static void Register(Ptr definition);
    static void RemoveAt(int index);
};

/// SharedCategoryData::FindOrCreate.
CategoryData& FindOrCreateSharedCategory(const NBaseString& name);

/// The "MS/MS" definition of the identification results: numbers, unique, hidden by default;
/// null when the name is registered.
CategoryData* CreateMSMSCategory(const QColor& color);

/// The empty registry with the built-in definitions; engine is the identification category's
/// external engine from the user's settings.
void InitCategoryRegistry(const NBaseString& identificationEngine);
void DestroyCategoryRegistry();
