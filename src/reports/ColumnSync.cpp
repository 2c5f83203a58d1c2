/*
 * Brings a table's peak-set, category and description columns into line with names gathered from
 * the current sheet's MS-Runs. Each one-argument Sync function collects the names and hands them
 * to its two-argument overload, which edits the list. The overloads cross off the wanted names
 * that a column already shows and append what is left, so kept columns hold their order and
 * settings and new ones come last. Category and description columns share the label property, so
 * each of these two syncs also treats the other kind's columns as its own.
 */
#include "reports/ColumnSync.h"

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "base/NDynamicArray.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "msrun/SpotsSet.h"
#include "prefs/CategoryData.h"
#include "prefs/GelDescriptionCategoryManager.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <algorithm>
#include <vector>

namespace
{
/// Strikes the wanted names that columns of the property already show (letter case ignored),
/// dropping the columns that unknown says go; appends the rest through make.
template <class Unknown, class Make>
void SyncNamedColumns(NColumnArray& list, int propertyId, const NStringArray& wanted,
                      Unknown unknown, Make make)
{
    // Runs parallel to wanted; an entry still false after the pass means that no column shows that
    // name.
    std::vector<bool> struck(std::size_t(wanted.GetCount()), false);
    // Counting down keeps the remaining indexes right after an erase: removing column 4 shifts
    // only columns 5 and up, which are already done.
    for (int i = int(list.size()) - 1; i >= 0; --i)
    {
        const NColumn& column = list[std::size_t(i)];
        if (column.propertyId != propertyId)
            continue;
        if (unknown(column.caption))
        {
            // column refers into list and is no longer valid after the erase, so the loop moves on
            // at once.
            list.erase(list.begin() + i);
            continue;
        }
        // A kept column need not be wanted; it then strikes nothing. Two columns of the same name
        // strike the same entry, and both stay.
        const int found = wanted.IndexOf(column.caption, false);
        if (found >= 0)
            struck[std::size_t(found)] = true;
    }
    // New columns follow the order of wanted: with A, B and C wanted and B already shown, A and
    // then C are passed to make.
    for (int i = 0; i < wanted.GetCount(); ++i)
        if (!struck[std::size_t(i)])
            make(*wanted[i]);
}
} // namespace

void GetCurrentSheetGels(std::vector<Gel*>& out)
{
    out.clear();
    if (const Sheet* sheet = GetCurrentSheet())
    {
        NDynamicArray<Gel*> gels;
        sheet->GetAllGels(gels);
        // The search keeps the first occurrence, so the MS-Runs stay in the sheet's order.
        for (int i = 0; i < gels.GetCount(); ++i)
            if (std::find(out.begin(), out.end(), gels[i]) == out.end())
                out.push_back(gels[i]);
    }
}

bool SyncPeakSetColumns(NColumnArray& list)
{
    NStringArray wanted;
    std::vector<Gel*> gels;
    GetCurrentSheetGels(gels);
    // The sets of all MS-Runs go into one list, so a column stays as long as at least one MS-Run
    // has its set.
    for (Gel* gel : gels)
        gel->GetSpotsSetManager().CollectNames(wanted);
    return SyncPeakSetColumns(list, wanted);
}

bool SyncPeakSetColumns(NColumnArray& list, const NStringArray& wanted)
{
    std::vector<bool> struck(std::size_t(wanted.GetCount()), false);
    for (int i = int(list.size()) - 1; i >= 0; --i)
    {
        const NColumn& column = list[std::size_t(i)];
        if (column.propertyId != kSpotsSetProperty)
            continue;
        const int found = wanted.IndexOf(column.caption, false);
        if (found < 0)
            list.erase(list.begin() + i);
        else
            struck[std::size_t(found)] = true;
    }
    // Removals do not count: a list that only lost columns answers false.
    bool appended = false;
    for (int i = 0; i < wanted.GetCount(); ++i)
    {
        if (struck[std::size_t(i)])
            continue;
        // The reference is used only until the next append, which may move the list's elements.
        NColumn& column = list.emplace_back(kSpotsSetProperty, true, *wanted[i]);
        column.SetKind(kKindBoolean);
        appended = true;
    }
    return appended;
}

NColumn MakeCategoryColumn(const CategoryDataBase& category)
{
    NColumn column(kLabelProperty, true, category.GetName());
    const int type = category.GetType();
    column.SetKind(type == CategoryDataBase::kSet      ? kKindBoolean
                   : type == CategoryDataBase::kNumber ? kKindFloat
                                                       : kKindString);
    column.editable =
        type == CategoryDataBase::kSet || category.HasAttribute(CategoryDataBase::kEditLabelsBit);
    return column;
}

void CollectCategoryNames(const std::vector<Gel*>& gels, NStringArray& out)
{
    for (Gel* gel : gels)
    {
        const AnnotationManager* manager = gel->GetAnnotationManager();
        // An MS-Run without an annotation manager adds no names.
        if (manager == nullptr)
            continue;
        for (int i = 0; i < manager->GetCategoryCount(); ++i)
        {
            const NString& name = manager->GetCategory(i)->GetName();
            if (out.IndexOf(name, false) < 0)
                (void)out.Add(name);
        }
    }
}

void SyncCategoryColumns(NColumnArray& list)
{
    std::vector<Gel*> gels;
    GetCurrentSheetGels(gels);
    NStringArray wanted;
    CollectCategoryNames(gels, wanted);
    SyncCategoryColumns(list, wanted);
}

void SyncCategoryColumns(NColumnArray& list, const NStringArray& wanted)
{
    SyncNamedColumns(
        list, kLabelProperty, wanted,
        [](const NString& caption) { return SharedCategoryData::Find(caption) == nullptr; },
        [&list](const NString& name)
        {
            // A wanted name without a program-wide definition gets no column: there is no type to
            // build one from, and the next sync would remove it again.
            if (const CategoryData* definition = SharedCategoryData::Find(name))
                list.push_back(MakeCategoryColumn(*definition));
        });
}

void CollectDescriptionNames(const std::vector<Gel*>& gels, NStringArray& out)
{
    std::vector<const NProperties*> properties;
    // These are pointers into the MS-Runs, which must stay alive while the gatherer reads them.
    for (Gel* gel : gels)
        properties.push_back(&gel->GetProperties());
    GelDescriptionCategoryManager categories;
    categories.Gather(properties, nullptr);
    for (int i = 0; i < categories.GetCount(); ++i)
        (void)out.Add(categories[i].GetName());
}

void SyncDescriptionColumns(NColumnArray& list)
{
    std::vector<Gel*> gels;
    GetCurrentSheetGels(gels);
    NStringArray wanted;
    CollectDescriptionNames(gels, wanted);
    SyncDescriptionColumns(list, wanted);
}

void SyncDescriptionColumns(NColumnArray& list, const NStringArray& wanted)
{
    // The wanted list alone decides what goes here, unlike for categories: with an empty list,
    // every label column is removed.
    SyncNamedColumns(
        list, kLabelProperty, wanted,
        [&wanted](const NString& caption) { return wanted.IndexOf(caption, false) < 0; },
        [&list](const NString& name) { list.emplace_back(kLabelProperty, true, name); });
}
