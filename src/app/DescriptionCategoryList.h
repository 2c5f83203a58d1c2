#pragma once

#include "prefs/GelDescriptionCategoryManager.h"

class NBaseString;
class NStringArray;

/// The working list of the MS-Run Descriptions page: copies of the permanent description
/// categories, the selected entry and whether it may be deleted (persistent ones may not).
class DescriptionCategoryList
{
public:
    /// Copies of categories replace the list; nothing selected.
    void Load(const GelDescriptionCategoryManager& categories);
    /// index outside the list: nothing selected.
    void Select(int index);
    [[nodiscard]] int GetSelection() const { return m_selection; }
    /// A valid entry is selected and its category is not persistent.
    [[nodiscard]] bool CanDelete() const;
    /// The selected entry removed; nothing selected afterwards.
    void DeleteSelected();
    /// A new category of that name appended and selected; false when the name is present.
    bool Add(const NBaseString& name);
    /// Whether name equals one of the list's names, ignoring case.
    [[nodiscard]] bool Contains(const NBaseString& name) const;
    void GetNames(NStringArray& names) const { m_categories.GetNames(names); }
    [[nodiscard]] const GelDescriptionCategoryManager& GetCategories() const
    {
        return m_categories;
    }
    /// Clones of the list replace target.
    void StoreInto(GelDescriptionCategoryManager& target) const;

private:
    GelDescriptionCategoryManager m_categories;
    int m_selection = -1;
};
