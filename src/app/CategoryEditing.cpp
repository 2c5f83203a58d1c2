/*
 * Keeps the editing of annotation categories apart from the shared definitions until it is
 * applied. The load functions fill a list with copies, the control-state and type-list functions
 * tell an editor what it may offer for a record, and the apply functions write the records back,
 * matched by name, into SharedCategoryData. Applying also touches the categories of open runs that
 * differ and asks OptionsRefresh for the redraws needed. New names go through a loop that asks
 * again until a name is acceptable or the user gives up.
 */
#include "app/CategoryEditing.h"

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryChoiceDialogs.h"
#include "annotation/CategoryName.h"
#include "app/OptionsRefresh.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "msrun/Gel.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"

#include <algorithm>
#include <strings.h>

namespace
{
// The order is that of the rows in the type list: the filling and both index conversions read this
// array, so they stay in step when it changes.
constexpr int kListTypes[4] = {CategoryDataBase::kText, CategoryDataBase::kNumber,
                               CategoryDataBase::kAutoNumbering, CategoryDataBase::kSet};

bool SameTextIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    // Equal lengths are established first, so comparing a's length in characters cannot run past
    // the end of b.
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

/// Type, unique flag, engine, colour and hidden flag of record into definition.
void CopyEditedAttributes(const CategoryData& record, CategoryData& definition)
{
    // The definition is given its own name back, so only its type changes.
    definition.SetNameAndType(definition.GetName(), record.GetType());
    definition.unique = record.unique;
    // An engine typed in the editors is the user's own setting.
    if (!SameTextIgnoringCase(definition.externalEngine, record.externalEngine))
        definition.engineFromSettings = true;
    // Must follow the comparison above: once assigned, the two texts would be equal and the flag
    // would not be raised. A change of case alone is stored here but leaves the flag as it was.
    definition.externalEngine = record.externalEngine;
    definition.color = record.color;
    definition.hiddenByDefault = record.hiddenByDefault;
}

void Warn(const NBaseString& title, const std::string& text, const std::string& detail)
{
    ShowMessage(nullptr, NMessageKind::Warning, title, NStr(text.c_str()), NStr(detail.c_str()),
                -1);
}

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}
} // namespace

// The attribute word decides first, then the type can only hide more. A null record gives the
// default states.
CategoryControlStates GetCategoryControlStates(const CategoryData* record)
{
    CategoryControlStates states;
    if (record == nullptr)
        return states;
    const std::uint32_t word = record->GetAttributes();
    states.deleteRename = (word & CategoryDataBase::kKeepWhenUnusedBit) != 0
                              ? EditorControlState::Disabled
                              : EditorControlState::Enabled;
    if ((word & CategoryDataBase::kEditDefinitionBit) == 0)
    {
        states.typeList = EditorControlState::Disabled;
        states.unique = EditorControlState::Hidden;
        // For a definition that may not be edited, these two names still show the engine, provided
        // the type check below finds a text category.
        const bool engineShown =
            record->HasName(NStr("Ac")) || record->HasName(NStr("Quorin Identification"));
        states.engine = engineShown ? EditorControlState::Enabled : EditorControlState::Hidden;
    }
    else
    {
        // The type can be chosen only while no shared definition has this name; afterwards it is
        // fixed here.
        states.typeList = SharedCategoryData::Find(record->GetName()) == nullptr
                              ? EditorControlState::Enabled
                              : EditorControlState::Disabled;
        states.unique = EditorControlState::Enabled;
        states.engine = EditorControlState::Enabled;
    }
    // Runs last so that it overrides both branches: an editable number category keeps "unique"
    // enabled but has its engine hidden, and an editable set loses both.
    const int type = record->GetType();
    if (type != CategoryDataBase::kText && type != CategoryDataBase::kNumber)
        states.unique = EditorControlState::Hidden;
    if (type != CategoryDataBase::kText)
        states.engine = EditorControlState::Hidden;
    return states;
}

// An index outside 0 to 3, such as -1 for no selection, falls back to text.
int CategoryTypeOfListIndex(int index)
{
    return index >= 0 && index < 4 ? kListTypes[index] : CategoryDataBase::kText;
}

// The inverse of CategoryTypeOfListIndex; a type that is not in the list gives 0, the text row,
// which matches the fallback there.
int CategoryListIndexOfType(int type)
{
    for (int i = 0; i < 4; ++i)
        if (kListTypes[i] == type)
            return i;
    return 0;
}

// Names are appended without clearing, so rows agree with the index conversions only when the
// array arrives empty.
void FillCategoryTypeList(NStringArray& names)
{
    for (const int type : kListTypes)
        (void)names.Add(GetCategoryTypeName(type));
}

void LoadPermanentCategories(AnnotationCategoryDataManager& out)
{
    out.DeleteAll();
    const std::vector<SharedCategoryData::Ptr>& all = SharedCategoryData::GetAll();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->IsPersistent())
            (void)out.AddSorted(std::make_unique<CategoryData>(**it));
}

void LoadRunCategories(const NDynamicArray<Gel*>& runs, AnnotationCategoryDataManager& out)
{
    out.DeleteAll();
    // The persistence flag decides: definitions made for a run keep the persistent bit in
    // their attribute word without being persistent.
    std::vector<CategoryData*> found;
    // Definitions are told apart by address, not by name: one used by two runs is collected once,
    // while two separate definitions of the same name are both passed on to AddSorted.
    for (int i = 0; i < runs.GetCount(); ++i)
    {
        AnnotationManager* manager = runs[i]->GetAnnotationManager();
        if (manager == nullptr)
            continue;
        for (int c = 0; c < manager->GetCategoryCount(); ++c)
        {
            CategoryData* definition = &manager->GetCategory(c)->GetDefinition();
            if (!definition->IsPersistent() &&
                std::find(found.begin(), found.end(), definition) == found.end())
                found.push_back(definition);
        }
    }
    for (CategoryData* definition : found)
        (void)out.AddSorted(std::make_unique<CategoryData>(*definition));
}

// The result holds pointers to the shared definitions themselves, not copies, so it is usable only
// as long as those exist.
void GetPermanentCandidates(const AnnotationCategoryDataManager& list,
                            std::vector<CategoryData*>& out)
{
    out.clear();
    for (const SharedCategoryData::Ptr& definition : SharedCategoryData::GetAll())
        if (list.IndexOf(definition->GetName()) < 0)
            out.push_back(definition.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const CategoryData* a, const CategoryData* b)
                     { return a->GetName().CompareNatural(b->GetName()) < 0; });
}

// The record is taken by value, so the caller's own stays unchanged. The flag set here is what
// later makes ApplyPermanentCategories promote the shared definition.
int AddPermanentRecord(AnnotationCategoryDataManager& list, CategoryData record)
{
    record.SetPersistent(true);
    return list.AddSorted(std::make_unique<CategoryData>(record));
}

void ApplyCategoryRecords(const AnnotationCategoryDataManager& records,
                          const NDynamicArray<Gel*>& openRuns, OptionsRefresh& refresh)
{
    bool hiddenChanged = false;
    for (int i = 0; i < records.GetCount(); ++i)
    {
        const CategoryData& record = records[i];
        CategoryData* definition = SharedCategoryData::Find(record.GetName());
        if (definition != nullptr)
        {
            // Both this comparison and the one with the runs' categories need the old values, so
            // they come before CopyEditedAttributes. A definition created below has no old state
            // and asks for no redraw.
            hiddenChanged = hiddenChanged || definition->hiddenByDefault != record.hiddenByDefault;
            for (int r = 0; r < openRuns.GetCount(); ++r)
            {
                AnnotationManager* manager = openRuns[r]->GetAnnotationManager();
                AnnotationCategory* category =
                    manager != nullptr ? manager->FindCategory(record.GetName()) : nullptr;
                if (category != nullptr && category->GetDefinition().Differs(record))
                    category->Touch();
            }
        }
        else
            definition = &SharedCategoryData::FindOrCreate(record.GetName());
        CopyEditedAttributes(record, *definition);
    }
    // Invalidated once after all records, and only for a changed hidden flag; a new colour alone
    // does not lead here.
    if (hiddenChanged)
        refresh.InvalidateImageArea();
}

// The records must be the complete permanent list, because a persistent definition missing from it
// is demoted: with A and B persistent and only A in the records, B loses its flag. Applying comes
// first so that each record has a definition to be found.
void ApplyPermanentCategories(const AnnotationCategoryDataManager& records,
                              const NDynamicArray<Gel*>& openRuns, OptionsRefresh& refresh)
{
    ApplyCategoryRecords(records, openRuns, refresh);
    // A category added on the page must become permanent even when its definition existed.
    for (int i = 0; i < records.GetCount(); ++i)
        if (records[i].IsPersistent())
            if (CategoryData* definition = SharedCategoryData::Find(records[i].GetName()))
                definition->SetPersistent(true);
    for (const SharedCategoryData::Ptr& definition : SharedCategoryData::GetAll())
        if (definition->IsPersistent() && records.IndexOf(definition->GetName()) < 0)
            definition->SetPersistent(false);
    // Purging waits until the persistence flags are final and the loop over the shared list has
    // ended; the reports are refreshed after that.
    SharedCategoryData::PurgeUnused();
    refresh.RefreshAnnotationReports();
}

// Returns false only when the asker declines, leaving out untouched; each rejected name leads to
// another question. The refused names are tested before the lookup, so one of them is turned down
// whatever the filter says.
bool ValidateNewCategoryNameWith(const CategoryNameAsker& ask, const NBaseString& title,
                                 const CategoryFilter& filter, const NStringArray& refused,
                                 const NBaseString& noun, CategoryData& out, bool checkTypes)
{
    for (;;)
    {
        NString name;
        if (!ask(name))
            return false;
        if (!CheckCategoryName(title, name, true))
            continue;
        bool isRefused = false;
        for (int i = 0; i < refused.GetCount() && !isRefused; ++i)
            isRefused = SameTextIgnoringCase(*refused[i], name);
        if (isRefused)
        {
            Warn(title, "The " + Std(noun) + " '" + Std(name) + "' already exists.", "");
            continue;
        }
        CategoryData* definition = SharedCategoryData::Find(name);
        // An unknown name is accepted as a text category without consulting the filter. Only out
        // is filled; no shared definition is created here.
        if (definition == nullptr)
        {
            out = CategoryData();
            out.SetNameAndType(name, CategoryDataBase::kText);
            return true;
        }
        if (checkTypes)
        {
            std::vector<CategoryData*> found;
            (void)SharedCategoryData::FindAll(name, found);
            // Each type is compared with the first one found: text, text, number is ambiguous,
            // text, text is not. With nothing found the predicate does not run, so front() is not
            // reached.
            const bool ambiguous =
                std::any_of(found.begin(), found.end(),
                            [&](const CategoryData* other)
                            { return other->GetType() != found.front()->GetType(); });
            if (ambiguous)
            {
                Warn(title, "Ambiguous category name",
                     "Some categories with the name '" + Std(name) +
                         "' but with different type are defined. Please rename categories to "
                         "perform this operation.");
                continue;
            }
        }
        if (filter.Matches(*definition))
        {
            // The caller gets a copy, so changing out does not alter the shared definition.
            out = *definition;
            return true;
        }
        Warn(title, "Not possible to create category '" + Std(definition->GetName()),
             "The category '" + Std(name) + "' already exists and does not allow this operation.");
    }
}

// Supplies the selection dialog as the asker. The candidates are suggestions only: a typed name
// passes through the same checks as a selected one.
bool ValidateNewCategoryName(const NBaseString& title, const std::vector<CategoryData*>& candidates,
                             const CategoryFilter& filter, const NStringArray& refused,
                             const NBaseString& noun, CategoryData& out, bool checkTypes)
{
    const CategoryNameAsker ask = [&](NString& name)
    {
        return SelectOrTypeCategory(title, NStr("Select an existing category or create a new one."),
                                    candidates, name);
    };
    return ValidateNewCategoryNameWith(ask, title, filter, refused, noun, out, checkTypes);
}
