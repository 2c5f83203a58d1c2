/*
 * Edits a private copy of the description categories together with one selected index. A caller
 * loads the list, changes it and writes it back with StoreInto; until then the target is
 * untouched. The selection is -1 or a valid index.
 */
#include "app/DescriptionCategoryList.h"

#include "base/NBaseString.h"

void DescriptionCategoryList::Load(const GelDescriptionCategoryManager& categories)
{
    m_categories.CopyFrom(categories);
    m_selection = -1;
}

void DescriptionCategoryList::Select(int index)
{
    m_selection = index >= 0 && index < m_categories.GetCount() ? index : -1;
}

bool DescriptionCategoryList::CanDelete() const
{
    return m_selection >= 0 && m_selection < m_categories.GetCount() &&
           !m_categories[m_selection].IsPersistent();
}

// Persistence is not tested here; callers ask CanDelete first.
void DescriptionCategoryList::DeleteSelected()
{
    if (m_selection < 0 || m_selection >= m_categories.GetCount())
        return;
    m_categories.RemoveAt(m_selection);
    // The old index would now name the following category, or lie beyond the end.
    m_selection = -1;
}

bool DescriptionCategoryList::Add(const NBaseString& name)
{
    // A refused name leaves the selection where it was.
    if (!m_categories.Add(std::make_unique<GelCategoryData>(name)))
        return false;
    m_selection = m_categories.GetCount() - 1;
    return true;
}

bool DescriptionCategoryList::Contains(const NBaseString& name) const
{
    return m_categories.IndexOf(name) >= 0;
}

void DescriptionCategoryList::StoreInto(GelDescriptionCategoryManager& target) const
{
    target.CopyFrom(m_categories);
}
