/*
 * Owns the registry of category definitions that the program shares and counts the categories that
 * use them. New entries pass through Register, which notes their position, and the removal paths
 * renumber what remains so that Release can delete by that position. InitCategoryRegistry has to
 * run before the built-in names can be found; DestroyCategoryRegistry empties the registry.
 * Lookups walk from the end, so of two entries with the same name the one added later wins.
 */
#include "prefs/SharedCategoryData.h"

#include "prefs/CategoryFilter.h"

#include <algorithm>
#include <strings.h>

// Definitions made by Create keep a pointer to their kind, so a kind has to outlive them; a
// function-local static lasts until the program exits.
CategoryKind& CategoryKind::Default()
{
    static CategoryKind kind{"AnnotationCategory", 2};
    return kind;
}

CategoryKind& CategoryKind::MSMS()
{
    static CategoryKind kind{"MSMSAnnotationManager", 1};
    return kind;
}

CategoryKind& CategoryKind::Landmark()
{
    static CategoryKind kind{"LandmarkCategory", 0};
    return kind;
}

CategoryKind& CategoryKind::Plot1d()
{
    static CategoryKind kind{"Data1dPlotAnnotationManager", 2};
    return kind;
}

std::vector<SharedCategoryData::Ptr>& SharedCategoryData::Registry()
{
    static std::vector<Ptr> registry;
    return registry;
}

// Callers get the live vector, so registering or removing a definition can invalidate their
// iterators.
const std::vector<SharedCategoryData::Ptr>& SharedCategoryData::GetAll()
{
    return Registry();
}

CategoryData* SharedCategoryData::Find(const NBaseString& name)
{
    const std::vector<Ptr>& all = Registry();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->HasName(name))
            return it->get();
    return nullptr;
}

bool SharedCategoryData::FindAll(const NBaseString& name, std::vector<CategoryData*>& found)
{
    found.clear();
    const std::vector<Ptr>& all = Registry();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
    {
        const NString& stored = (*it)->GetStoredName();
        // The lengths are compared first because strncasecmp alone would accept a prefix:
        // "Comment" would match "Comments" over 7 characters.
        if (stored.GetLength() == name.GetLength() &&
            strncasecmp(stored.GetText(), name.GetText(), std::size_t(name.GetLength())) == 0)
            found.push_back(it->get());
    }
    return !found.empty();
}

void SharedCategoryData::Register(Ptr definition)
{
    definition->m_registry.index = int(Registry().size());
    Registry().push_back(std::move(definition));
}

CategoryData& SharedCategoryData::FindOrCreate(const NBaseString& name)
{
    if (CategoryData* found = Find(name))
        return *found;
    auto definition = std::make_shared<CategoryData>();
    definition->SetNameAndType(name, CategoryDataBase::kText);
    // Every bit but "keep when unused": bit 9 stays set although the definition is not persistent.
    definition->SetAttributes(CategoryDataBase::kUserAttributes);
    // The reference is taken before the move, which empties the local pointer but leaves the
    // object where it is.
    CategoryData& made = *definition;
    Register(std::move(definition));
    return made;
}

CategoryData* SharedCategoryData::Create(const NBaseString& name, const CategoryKind& kind,
                                         const QColor& color)
{
    if (Find(name) != nullptr)
        return nullptr;
    auto definition = std::make_shared<CategoryData>();
    definition->SetNameAndType(name, CategoryDataBase::kText);
    definition->SetAttributes(CategoryDataBase::kBuiltInAttributes);
    definition->color = color;
    definition->m_registry.kind = &kind;
    CategoryData* made = definition.get();
    Register(std::move(definition));
    return made;
}

void SharedCategoryData::EnsureRegistered(const Ptr& definition)
{
    // The registry shares ownership of the same object and makes no copy, so other holders see
    // later changes to it.
    if (definition != nullptr && Find(definition->GetName()) == nullptr)
        Register(definition);
}

void SharedCategoryData::AddCategory(const NBaseString& name)
{
    // An unregistered name is ignored, so the definition has to exist before its first category is
    // counted.
    if (CategoryData* definition = Find(name))
        ++definition->m_registry.categories;
}

void SharedCategoryData::RemoveAt(int index)
{
    std::vector<Ptr>& all = Registry();
    // This reference keeps the object alive through the erase, so that its index can still be set
    // at the end.
    const Ptr keep = all[std::size_t(index)];
    all.erase(all.begin() + index);
    // With four entries, removing index 1 turns 2 and 3 into 1 and 2.
    for (std::size_t i = std::size_t(index); i < all.size(); ++i)
        all[i]->m_registry.index = int(i);
    keep->m_registry.index = -1;
}

void SharedCategoryData::Release(const NBaseString& name)
{
    CategoryData* definition = Find(name);
    if (definition == nullptr)
        return;
    // The count stops at zero, so a surplus Release cannot make it negative; a non-persistent
    // definition with no counted category is removed all the same.
    if (definition->m_registry.categories > 0)
        --definition->m_registry.categories;
    if (definition->m_registry.categories == 0 && !definition->IsPersistent())
        RemoveAt(definition->m_registry.index);
}

void SharedCategoryData::PurgeUnused()
{
    std::vector<Ptr>& all = Registry();
    // Slots are only emptied here and closed up afterwards, because erasing inside the loop would
    // disturb the running iterator.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->m_registry.categories == 0 && !(*it)->IsPersistent())
        {
            (*it)->m_registry.index = -1;
            it->reset();
        }
    all.erase(std::remove(all.begin(), all.end(), nullptr), all.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->m_registry.index = int(i);
}

void SharedCategoryData::ListMatching(const CategoryFilter& filter,
                                      std::vector<CategoryData*>& found)
{
    for (const Ptr& definition : Registry())
        if (filter.Matches(*definition))
            found.push_back(definition.get());
    // Entries already in found are sorted along with the new ones; equal names keep their relative
    // order.
    std::stable_sort(found.begin(), found.end(), [](const CategoryData* a, const CategoryData* b) {
        return a->GetName().CompareNatural(b->GetName(), true) < 0;
    });
}

void SharedCategoryData::Clear()
{
    // Other holders may keep a definition alive, and -1 marks it as no longer in the registry.
    for (const Ptr& definition : Registry())
        definition->m_registry.index = -1;
    Registry().clear();
}

CategoryData& FindOrCreateSharedCategory(const NBaseString& name)
{
    return SharedCategoryData::FindOrCreate(name);
}

namespace
{
void SetTypeOf(CategoryData& definition, int type)
{
    definition.SetNameAndType(definition.GetName(), type);
}
} // namespace

CategoryData* CreateMSMSCategory(const QColor& color)
{
    CategoryData* msms = SharedCategoryData::Create(NStr("MS/MS"), CategoryKind::MSMS(), color);
    if (msms == nullptr)
        return nullptr;
    // Create has set the built-in attribute word and the text type, so both are replaced here.
    msms->SetAttributes(0x100);
    msms->unique = true;
    msms->hiddenByDefault = true;
    SetTypeOf(*msms, CategoryDataBase::kNumber);
    return msms;
}

void InitCategoryRegistry(const NBaseString& identificationEngine)
{
    // Clearing first means that no built-in name is taken, so the Create calls below return
    // non-null and their results are used unchecked.
    SharedCategoryData::Clear();

    CategoryData* landmark =
        SharedCategoryData::Create(NStr("Landmark"), CategoryKind::Landmark(), {185, 255, 255});
    landmark->SetAttributes(0x1A0);
    landmark->unique = true;

    SharedCategoryData::Create(NStr("Comment"), CategoryKind::Default(), {255, 220, 220});

    CategoryData* bookmark =
        SharedCategoryData::Create(NStr("Bookmark"), CategoryKind::Default(), {200, 220, 255});
    bookmark->SetAttributes(0x1A0);
    bookmark->unique = true;
    bookmark->hiddenByDefault = true;

    (void)CreateMSMSCategory({255, 255, 185});

    CategoryData* identification = SharedCategoryData::Create(
        NStr("Quorin Identification"), CategoryKind::Default(), {255, 185, 255});
    identification->SetAttributes(0x120);
    identification->externalEngine = identificationEngine;
    identification->engineFromSettings = true;

    CategoryData* plot =
        SharedCategoryData::Create(NStr("Plot1d"), CategoryKind::Plot1d(), {185, 220, 220});
    SetTypeOf(*plot, CategoryDataBase::kAutoNumbering);
    plot->unique = true;
}

void DestroyCategoryRegistry()
{
    SharedCategoryData::Clear();
}
