#pragma once

#include "base/NString.h"
#include "base/QColor.h"

#include <cstdint>
#include <memory>
#include <vector>

class NParameter;

/// A category definition as the preferences keep it: name (compared ignoring case), data type
/// (0 "Set", 1 "Auto-Numbering", 2 "Text", 3 "Number"), attribute word and persistence flag.
/// The annotation subsystem owns its use.
class CategoryDataBase
{
public:
    /// Bit of the attribute word that mirrors the persistence flag.
    static constexpr std::uint32_t kPersistentBit = 1u << 9;

    CategoryDataBase() = default;
    CategoryDataBase(const NBaseString& name, int type) { SetNameAndType(name, type); }
    virtual ~CategoryDataBase() = default;

    void SetNameAndType(const NBaseString& name, int type);
    /// Sets the flag and the matching bit of the attribute word.
    void SetPersistent(bool persistent);
    [[nodiscard]] bool IsPersistent() const { return m_persistent; }
    [[nodiscard]] const NString& GetName() const { return m_name; }
    [[nodiscard]] int GetType() const { return m_type; }
    [[nodiscard]] std::uint32_t GetAttributes() const { return m_attributes; }
    void SetAttributes(std::uint32_t attributes) { m_attributes = attributes; }
    /// The name compares ignoring case.
    [[nodiscard]] bool HasName(const NBaseString& name) const;

    /// "Label", "Type", "Is Persistent" of a "Category" list from this definition.
    void WriteBase(NParameter& list) const;
    /// The three items of a "Category" list into this definition.
    void ReadBase(NParameter& list);

private:
    NString m_name;
    int m_type = 0;
    std::uint32_t m_attributes = 0;
    bool m_persistent = false;
};

/// An MS-Run description category.
class GelCategoryData : public CategoryDataBase
{
public:
    explicit GelCategoryData(const NBaseString& name) : CategoryDataBase(name, 2) {}
};

/// An annotation category definition: the base, then colour, hidden by default, unique labels and
/// the external-engine text.
class CategoryData : public CategoryDataBase
{
public:
    /// A new category's colour is colour-table entry 17.
    CategoryData();
    /// Every member of other, its attribute word too.
    CategoryData(const CategoryData& other) = default;
    CategoryData& operator=(const CategoryData& other) = default;

    /// other's members, keeping this definition's attribute word; the persistence flag then
    /// sets its bit again.
    void Assign(const CategoryData& other);
    /// The seven items of a "Category" list of an annotation category.
    void Write(NParameter& list) const;
    void Read(NParameter& list);

    QColor color;
    bool hiddenByDefault = false;
    bool unique = false;
    NString externalEngine;
};

/// An owning array of category definitions; names are unique ignoring case.
template <class T> class CategoryArray
{
public:
    /// Adds category unless one of its name is present (then category is dropped); true when
    /// added.
    bool Add(std::unique_ptr<T> category);
    /// Null when absent.
    [[nodiscard]] T* Find(const NBaseString& name) const;
    void RemoveAt(int index) { m_items.erase(m_items.begin() + index); }
    void DeleteAll() { m_items.clear(); }
    [[nodiscard]] int GetCount() const { return int(m_items.size()); }
    [[nodiscard]] T& operator[](int index) const { return *m_items[std::size_t(index)]; }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

/// The permanent annotation categories of the user preferences.
class AnnotationCategoryDataManager : public CategoryArray<CategoryData>
{
public:
    /// Replaces the entries by one per "Category" element of a "Categories" list.
    void ReadList(NParameter& list);
};

/// The permanent MS-Run description categories of the user preferences.
class GelDescriptionCategoryManager : public CategoryArray<CategoryDataBase>
{
public:
    /// One "Category" element per entry into a "Gel Categories" list, in order.
    void WriteList(NParameter& list) const;
    /// Replaces the entries by one per "Category" element of a "Gel Categories" list.
    void ReadList(NParameter& list);
};

/// The program-wide category definitions, in registration order. User-interface thread only.
class SharedCategoryData
{
public:
    [[nodiscard]] static std::vector<std::unique_ptr<CategoryData>>& GetAll();
    /// Null when absent.
    [[nodiscard]] static CategoryData* Find(const NBaseString& name);
};

/// The program-wide definition of that name, created (type 2, "Text") and registered when
/// absent.
CategoryData& FindOrCreateSharedCategory(const NBaseString& name);
