/*
 * Implements an owning, ordered list of categories whose name lookups are linear searches. Add,
 * AddSorted and Merge check IndexOf before they insert, which keeps names unique, while CopyFrom
 * takes over the other array's elements as they are. Objects that arrive as base pointers, from
 * Clone or from a schema, pass a checked cast to T before the array owns them. Read and CopyFrom
 * build the new content aside first, so a raised error leaves the old elements in place.
 */
#include "prefs/CategoryArray.h"

#include "base/MessageBox.h"
#include "base/NInputXML.h"
#include "base/NStringArray.h"
#include "command/NParameterList.h"
#include "prefs/CategoryData.h"
#include "prefs/GelCategoryData.h"
#include "prefs/PreferenceSchemas.h"

#include <string>

namespace
{
template <class T> std::unique_ptr<T> CloneAs(const T& item)
{
    std::unique_ptr<CategoryDataBase> clone = item.Clone();
    // Ownership is released after the cast, so a clone of the wrong type is still freed when the
    // cast raises.
    T* cast = CheckedRuntimeCast<T, CategoryDataBase>(clone.get());
    clone.release();
    return std::unique_ptr<T>(cast);
}
} // namespace

template <class T> bool CategoryArray<T>::Add(std::unique_ptr<T> category)
{
    if (IndexOf(category->GetName()) >= 0)
        return false;
    m_items.push_back(std::move(category));
    return true;
}

template <class T> int CategoryArray<T>::AddSorted(std::unique_ptr<T> category)
{
    // 0 is also the position of an insertion at the front; a changed count tells the two apart.
    if (IndexOf(category->GetName()) >= 0)
        return 0;
    // The walk from the back relies on the elements being in natural order already. With Band 2
    // and Band 10 present, Band 9 passes Band 10, stops at Band 2 and lands at position 1.
    int position = GetCount();
    while (position > 0 &&
           m_items[std::size_t(position - 1)]->GetName().CompareNatural(category->GetName()) >= 0)
        --position;
    m_items.insert(m_items.begin() + position, std::move(category));
    return position;
}

template <class T> int CategoryArray<T>::IndexOf(const NBaseString& name) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->HasName(name))
            return int(i);
    return -1;
}

template <class T> T* CategoryArray<T>::Find(const NBaseString& name) const
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : m_items[std::size_t(index)].get();
}

template <class T> void CategoryArray<T>::DeleteAll()
{
    // Popping from the back fixes the order of destruction, which clear would not promise.
    while (!m_items.empty())
        m_items.pop_back();
}

template <class T> void CategoryArray<T>::GetNames(NStringArray& names) const
{
    names.DeleteAll();
    for (const std::unique_ptr<T>& item : m_items)
        (void)names.Add(item->GetName());
}

template <class T> bool CategoryArray<T>::Merge(const CategoryArray& other, bool show)
{
    std::string similar;
    for (const std::unique_ptr<T>& item : other.m_items)
    {
        // The search includes clones added in this loop, so a name that other holds twice is
        // appended once.
        const int index = IndexOf(item->GetName());
        if (index < 0)
            m_items.push_back(CloneAs(*item));
        else if (m_items[std::size_t(index)]->GetType() != item->GetType())
            similar += " " + std::string(item->GetName().GetText()) + "\n";
    }
    if (show && !similar.empty())
    {
        const std::string detail =
            "The following categories have similar name: \n" + similar + "but different type.";
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Categories"),
                    NStr("Some categories have similar name but different type"),
                    NStr(detail.c_str()), -1);
    }
    return true;
}

template <class T> void CategoryArray<T>::CopyFrom(const CategoryArray& other)
{
    std::vector<std::unique_ptr<T>> copies;
    for (const std::unique_ptr<T>& item : other.m_items)
        copies.push_back(CloneAs(*item));
    DeleteAll();
    m_items = std::move(copies);
}

template <class T> bool CategoryArray<T>::Read(NInputXML& input, NParameter& list)
{
    if (!input.ReadParameters(list))
        return false;
    // Read aside and swap: a bad entry must not leave a half-emptied array that a save would keep.
    CategoryArray<T> read;
    NParameter& entries = *CheckedRuntimeCast<Values, NParameter>(list.GetAt(0));
    for (int i = 0; i < entries.GetCount(); ++i)
    {
        NParameterList& entry = *CheckedRuntimeCast<NParameterList, NParameter>(entries.GetAt(i));
        // The entry's own schema decides which concrete class is created; the cast below then
        // checks that it fits T.
        const auto* schema = dynamic_cast<const CategoryBaseParam*>(&entry.GetListDef());
        if (schema == nullptr)
            NRuntimeInfo::RaiseConversionError(NParameterList::s_runtimeInfo,
                                               CategoryDataBase::s_runtimeInfo);
        std::unique_ptr<CategoryDataBase> data = schema->CreateData(entry);
        T* cast = CheckedRuntimeCast<T, CategoryDataBase>(data.get());
        data.release();
        read.Add(std::unique_ptr<T>(cast));
    }
    m_items.swap(read.m_items);
    return true;
}

template <class T> void CategoryArray<T>::Write(NParameter& list) const
{
    NParameter& entries = *list.GetAt(0);
    for (const std::unique_ptr<T>& item : m_items)
        item->SaveToParameters(entries);
}

// The member bodies live in this source file, so an element type needs a line here before other
// sources can link against it.
template class CategoryArray<CategoryData>;
template class CategoryArray<CategoryDataBase>;
template class CategoryArray<CategoryDataValue>;
