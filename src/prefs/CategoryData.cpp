#include "prefs/CategoryData.h"

#include "command/NParameter.h"
#include "prefs/PreferenceSchemas.h"
#include "view/GlobalColorTable.h"

#include <strings.h>

namespace
{
constexpr int kLabelItem = 0;
constexpr int kTypeItem = 1;
constexpr int kPersistentItem = 2;
constexpr int kColorItem = 3;
constexpr int kHiddenItem = 4;
constexpr int kUniqueItem = 5;
constexpr int kEngineItem = 6;

constexpr int kNewCategoryColor = 17;
} // namespace

void CategoryDataBase::SetNameAndType(const NBaseString& name, int type)
{
    m_name = name;
    m_type = type;
}

void CategoryDataBase::SetPersistent(bool persistent)
{
    m_persistent = persistent;
    if (persistent)
        m_attributes |= kPersistentBit;
    else
        m_attributes &= ~kPersistentBit;
}

bool CategoryDataBase::HasName(const NBaseString& name) const
{
    return m_name.GetLength() == name.GetLength() &&
           strncasecmp(m_name.GetText(), name.GetText(), std::size_t(name.GetLength())) == 0;
}

void CategoryDataBase::WriteBase(NParameter& list) const
{
    list.GetAt(kLabelItem)->SetString(m_name);
    list.GetAt(kTypeItem)->SetInt(m_type);
    list.GetAt(kPersistentItem)->SetInt(m_persistent ? 1 : 0);
}

void CategoryDataBase::ReadBase(NParameter& list)
{
    SetNameAndType(list.GetAt(kLabelItem)->GetString(), list.GetAt(kTypeItem)->GetInt());
    SetPersistent(list.GetAt(kPersistentItem)->GetInt() != 0);
}

CategoryData::CategoryData() : color(GlobalColorTable::Get(kNewCategoryColor)) {}

void CategoryData::Assign(const CategoryData& other)
{
    const std::uint32_t attributes = GetAttributes();
    *this = other;
    SetAttributes(attributes);
    SetPersistent(IsPersistent());
}

void CategoryData::Write(NParameter& list) const
{
    WriteBase(list);
    SetColorParameters(color, *list.GetAt(kColorItem));
    list.GetAt(kHiddenItem)->SetInt(hiddenByDefault ? 1 : 0);
    list.GetAt(kUniqueItem)->SetInt(unique ? 1 : 0);
    list.GetAt(kEngineItem)->SetString(externalEngine);
}

void CategoryData::Read(NParameter& list)
{
    ReadBase(list);
    GetColorFromParameters(*list.GetAt(kColorItem), color);
    hiddenByDefault = list.GetAt(kHiddenItem)->GetInt() != 0;
    unique = list.GetAt(kUniqueItem)->GetInt() != 0;
    externalEngine = list.GetAt(kEngineItem)->GetString();
}

template <class T> bool CategoryArray<T>::Add(std::unique_ptr<T> category)
{
    if (Find(category->GetName()) != nullptr)
        return false;
    m_items.push_back(std::move(category));
    return true;
}

template <class T> T* CategoryArray<T>::Find(const NBaseString& name) const
{
    for (const std::unique_ptr<T>& item : m_items)
        if (item->HasName(name))
            return item.get();
    return nullptr;
}

template class CategoryArray<CategoryData>;
template class CategoryArray<CategoryDataBase>;

void AnnotationCategoryDataManager::ReadList(NParameter& list)
{
    DeleteAll();
    NParameter& elements = *list.GetAt(0);
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        auto category = std::make_unique<CategoryData>();
        category->Read(*elements.GetAt(i));
        Add(std::move(category));
    }
}

void GelDescriptionCategoryManager::WriteList(NParameter& list) const
{
    NParameter& elements = *list.GetAt(0);
    for (int i = 0; i < GetCount(); ++i)
        (*this)[i].WriteBase(*elements.AddNew());
}

void GelDescriptionCategoryManager::ReadList(NParameter& list)
{
    DeleteAll();
    NParameter& elements = *list.GetAt(0);
    for (int i = 0; i < elements.GetCount(); ++i)
    {
        auto category = std::make_unique<CategoryDataBase>();
        category->ReadBase(*elements.GetAt(i));
        Add(std::move(category));
    }
}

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
    category->SetNameAndType(name, 2);
    SharedCategoryData::GetAll().push_back(std::move(category));
    return *SharedCategoryData::GetAll().back();
}
