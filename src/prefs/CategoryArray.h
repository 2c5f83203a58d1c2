#pragma once

#include "base/NString.h"

#include <memory>
#include <vector>

class NInputXML;
class NParameter;
class NStringArray;

/// An owning array of category definitions; names are unique ignoring case when it is filled
/// through Add and AddSorted. Instances exist for CategoryData and CategoryDataBase.
template <class T> class CategoryArray
{
public:
    CategoryArray() = default;
    CategoryArray(const CategoryArray&) = delete;
    CategoryArray& operator=(const CategoryArray&) = delete;
    ~CategoryArray() { DeleteAll(); }

    /// Appends category unless its name is present (then category is dropped); true when added.
    bool Add(std::unique_ptr<T> category);
    /// Inserts category after the last element whose name sorts before it in natural order and
    /// answers its position; 0, and category dropped, when its name is present.
    int AddSorted(std::unique_ptr<T> category);
    /// First position of name, -1 when absent.
    [[nodiscard]] int IndexOf(const NBaseString& name) const;
    /// Null when absent.
    [[nodiscard]] T* Find(const NBaseString& name) const;
    void RemoveAt(int index) { m_items.erase(m_items.begin() + index); }
    /// Deletes every element, from the last to the first.
    void DeleteAll();
    [[nodiscard]] int GetCount() const { return int(m_items.size()); }
    [[nodiscard]] T& operator[](int index) const { return *m_items[std::size_t(index)]; }
    void GetNames(NStringArray& names) const;

    /// Appends a clone of every definition of other whose name is absent; the names present with
    /// another type stay as they are and, when show, are listed in a warning. Always true.
    bool Merge(const CategoryArray& other, bool show);
    /// Clones of other's elements in order.
    void CopyFrom(const CategoryArray& other);

    /// Reads list at the input's current element and replaces the elements by one per entry of
    /// its first item (a later entry of a name already read is dropped). False, array untouched,
    /// when the input cannot read the list; an entry of another kind raises a conversion error
    /// and leaves the array as it was too.
    bool Read(NInputXML& input, NParameter& list);
    /// Appends one entry per element, in order, to the first item of list.
    void Write(NParameter& list) const;

private:
    std::vector<std::unique_ptr<T>> m_items;
};
