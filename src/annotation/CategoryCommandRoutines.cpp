/*
 * Gets the arguments of category commands, either from a running script or from the user. The
 * Choose routines build a parameter list from the command's definition and let the command manager
 * fill it; when that succeeds, the values are returned and no dialog opens. Otherwise they ask the
 * user, write the accepted answer into the same list and record it, so the layout written must be
 * the one the script branch reads. Questions go through small helpers that prefer an installed
 * presenter to the real dialogs. ListForGels supplies the categories on offer, and its filter
 * decides which of them qualify.
 */
#include "annotation/CategoryCommandRoutines.h"

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryChoiceDialogs.h"
#include "annotation/CategoryParams.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "base/RegexSearchField.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"
#include "ui/NDlgCheckSelector.h"
#include "ui/RegexSearchDialog.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace
{
// User-interface thread only.
CategoryChoicePresenter* s_presenter = nullptr;

// This helper and the three after it are the switch between presenter and dialog. A direct call to
// the dialog function from a Choose routine would bypass an installed presenter.
bool AskOne(const NBaseString& title, const NBaseString& message,
            const std::vector<CategoryData*>& definitions, NString& out)
{
    return s_presenter != nullptr ? s_presenter->SelectOneCategory(title, message, definitions, out)
                                  : SelectOneCategory(title, message, definitions, out);
}

bool AskOneOrNew(const NBaseString& title, const NBaseString& message,
                 const std::vector<CategoryData*>& definitions, NString& out)
{
    return s_presenter != nullptr
               ? s_presenter->SelectOrTypeCategory(title, message, definitions, out)
               : SelectOrTypeCategory(title, message, definitions, out);
}

bool AskSeveral(const NBaseString& title, const NBaseString& message, const NStringArray& names,
                NStringArray& out)
{
    return s_presenter != nullptr ? s_presenter->SelectCategories(title, message, names, out)
                                  : SelectCategories(title, message, names, out);
}

bool AskPattern(RegexSearchField& field, const NBaseString& title)
{
    return s_presenter != nullptr ? s_presenter->SetupSearchField(field, title)
                                  : RegexSearchDialog::Setup(field, title);
}

// Shown directly, even while a presenter is installed.
void NoCategory(const NBaseString& title, const char* detail)
{
    ShowMessage(nullptr, NMessageKind::Information, title, NStr("No category available"),
                NStr(detail), -1);
}

/// The first parameter's strings; a single "ALL" stands for every category that runs offer
/// through filter.
void ReadCategoryNames(NParameter& categories, NStringArray& out, const NDynamicArray<Gel*>& runs,
                       const CategoryFilter& filter)
{
    // out is emptied first, so a parameter that is not a list yields no names rather than old
    // ones.
    out.DeleteAll();
    NParameterList* list = dynamic_cast<NParameterList*>(&categories);
    if (list == nullptr)
        return;
    NStringArray names;
    if (NParameterList* values = dynamic_cast<NParameterList*>(list->GetAt(0)))
        values->GetStrings(names);
    // The word counts just when it stands alone; beside a second name it is taken as a category
    // name. It is expanded against the runs given now, so a step recorded with three categories on
    // offer may return five when replayed on other runs.
    if (names.GetCount() == 1 && names[0]->Matches(NStr("ALL"), false))
    {
        std::vector<CategoryData*> offered;
        ListForGels(runs, offered, filter, false);
        for (const CategoryData* definition : offered)
            (void)out.Add(definition->GetName());
        return;
    }
    (void)out.Assign(names);
}

// Counterpart of ReadCategoryNames, with the names in the list at index 0. A parameter of another
// shape is left unchanged.
void WriteCategoryNames(NParameter& categories, const NStringArray& names)
{
    if (NParameterList* list = dynamic_cast<NParameterList*>(&categories))
        if (NParameterList* values = dynamic_cast<NParameterList*>(list->GetAt(0)))
            values->SetStrings(names);
}

/// ChooseCategories without the script step: the chosen names, and whether all offered were.
bool AskCategories(const NBaseString& title, const NBaseString& message,
                   const NDynamicArray<Gel*>& runs, const CategoryFilter& filter,
                   NStringArray& out, bool& all)
{
    std::vector<CategoryData*> offered;
    offered.reserve(10);
    ListForGels(runs, offered, filter, false);
    if (offered.empty())
    {
        NoCategory(title, "No category allows to perform this action.");
        return false;
    }
    NStringArray names;
    for (const CategoryData* definition : offered)
        (void)names.Add(definition->GetName());
    if (!AskSeveral(title, message, names, out) || out.GetCount() == 0)
        return false;
    // Compared by count: 4 chosen of 4 offered is all, 3 of 4 is not. A sole offered category that
    // gets chosen also counts as all, so callers then record "ALL" instead of its name.
    all = out.GetCount() == int(offered.size());
    return true;
}
} // namespace

// The presenter is not owned and must live as long as it is installed. Null brings the dialogs
// back, and the returned pointer lets a caller restore the one before.
CategoryChoicePresenter* CategoryChoicePresenter::Install(CategoryChoicePresenter* presenter)
{
    CategoryChoicePresenter* previous = s_presenter;
    s_presenter = presenter;
    return previous;
}

void ListForGels(const NDynamicArray<Gel*>& runs, std::vector<CategoryData*>& out,
                 const CategoryFilter& filter, bool usedOnly)
{
    // out receives borrowed pointers and loses its former content. With usedOnly the shared
    // definitions are left out, so what remains comes from the runs' own categories.
    out.clear();
    out.reserve(32);
    if (!usedOnly)
        SharedCategoryData::ListMatching(filter, out);
    for (int r = 0; r < runs.GetCount(); ++r)
    {
        // Null runs and runs without an annotation manager are passed over, so callers need not
        // filter them.
        AnnotationManager* manager = runs[r] != nullptr ? runs[r]->GetAnnotationManager() : nullptr;
        if (manager == nullptr)
            continue;
        for (int c = 0; c < manager->GetCategoryCount(); ++c)
        {
            CategoryData* definition = &manager->GetCategory(c)->GetDefinition();
            // Duplicates are recognised by address, not by name. A definition used by three runs,
            // or listed as shared already, appears once, whereas two definitions of equal name
            // would both stay.
            if (filter.Matches(*definition) &&
                std::find(out.begin(), out.end(), definition) == out.end())
                out.push_back(definition);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const CategoryData* a, const CategoryData* b) {
        return a->GetName().CompareNatural(b->GetName(), true) < 0;
    });
}

// names and visible grow together, so index i means the same category in both. Panes are visited
// from last to first and the first sighting of a name wins: if "A" is hidden in the last pane and
// visible in the first, its flag is false. With namesOnly the flags are all false.
void CollectCategoryNamesOfPanes(const NDynamicArray<GelPane*>& panes, bool namesOnly,
                                 NStringArray& names, NDynamicArray<bool>& visible)
{
    names.ClearAndReserve(8);
    visible.SetCount(0);
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        auto* overlays = dynamic_cast<OverlayAnnotationManager*>(&panes[p]->GetAnnotationOverlays());
        if (overlays == nullptr)
            continue;
        for (int c = 0; c < overlays->GetCategoryCount(); ++c)
        {
            const OverlayAnnotationCategory& category = overlays->GetCategory(c);
            const NString& name = category.GetCategory().GetName();
            if (names.IndexOf(name, true) >= 0)
                continue;
            (void)names.Add(name);
            (void)visible.Add(!namesOnly && category.IsVisible());
        }
    }
}

// The rows and ticks returned are those of the dialog or presenter. On cancel the dialog path
// leaves both outputs as they were.
bool RunCheckList(const NBaseString& title, const NStringArray& names,
                  const NDynamicArray<bool>& checks, NStringArray& outNames,
                  NDynamicArray<bool>& outChecks)
{
    if (s_presenter != nullptr)
        return s_presenter->RunCheckList(title, names, checks, outNames, outChecks);
    NDlgCheckSelector dialog(title, nullptr, false, false);
    dialog.AddRows(names, checks);
    if (!dialog.RunModal())
        return false;
    dialog.GetRows(outNames, outChecks);
    return true;
}

bool ChooseCategory(const NParameterList::Def& definition, NString& out, const NBaseString& title,
                    const NBaseString& message, const NDynamicArray<Gel*>& runs,
                    const CategoryFilter& filter)
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    // A script's name is returned as it stands: neither the filter nor the runs are consulted on
    // this path.
    if (commands.GetScriptParameters(*list))
    {
        GetFirstStringParameter(*list, out);
        return true;
    }
    std::vector<CategoryData*> offered;
    ListForGels(runs, offered, filter, false);
    if (offered.empty())
    {
        NoCategory(title, "No category allows to perform this action.");
        return false;
    }
    if (!AskOne(title, message, offered, out))
        return false;
    // Reached just after an accepted choice, so a cancelled dialog records no step.
    list->GetAt(0)->SetString(out);
    commands.RecordParameters(*list);
    return true;
}

bool ChooseOrCreateCategory(const NParameterList::Def& definition, NString& out,
                            const NBaseString& title, const NBaseString& message,
                            const NDynamicArray<Gel*>& runs)
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        GetFirstStringParameter(*list, out);
        return true;
    }
    // One filter serves both ways of listing below, so having runs or not does not change which
    // definitions qualify. An empty offer is no error here, unlike in ChooseCategory, since the
    // user can still type a new name.
    CategoryFilter filter;
    filter.Require(0x8, true);
    std::vector<CategoryData*> offered;
    if (runs.GetCount() > 0)
        ListForGels(runs, offered, filter, false);
    else
        SharedCategoryData::ListMatching(filter, offered);
    if (!AskOneOrNew(title, message, offered, out))
        return false;
    list->GetAt(0)->SetString(out);
    commands.RecordParameters(*list);
    return true;
}

bool ChooseCategories(const NParameterList::Def& definition, NStringArray& out,
                      const NBaseString& title, const NBaseString& message,
                      const NDynamicArray<Gel*>& runs, const CategoryFilter& filter)
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        ReadCategoryNames(*list, out, runs, filter);
        return true;
    }
    bool all = false;
    if (!AskCategories(title, message, runs, filter, out, all))
        return false;
    // What is recorded may differ from what is returned: out keeps the actual names, while a full
    // choice is stored as "ALL" so that a replay follows the categories on offer at that time.
    NStringArray recorded;
    if (all)
        (void)recorded.Add(NStr("ALL"));
    else
        (void)recorded.Assign(out);
    WriteCategoryNames(*list, recorded);
    commands.RecordParameters(*list);
    return true;
}

bool ChooseCategoriesVisibility(const NParameterList::Def& definition, const NBaseString& title,
                                const NDynamicArray<GelPane*>& panes, NStringArray& shown,
                                NStringArray& hidden, bool namesOnly)
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        // Reading the script rebuilds the list's entries.
        NParameter* items = list->GetAt(0);
        // Each item holds a name at 0 and a number at 1, where nonzero means shown. The panes are
        // not looked at, so the script may name categories that none of them has.
        shown.DeleteAll();
        hidden.DeleteAll();
        for (int i = 0; i < items->GetCount(); ++i)
        {
            NParameter* item = items->GetAt(i);
            (item->GetAt(1)->GetInt() != 0 ? shown : hidden).Add(item->GetAt(0)->GetString());
        }
        return true;
    }
    NStringArray names;
    NDynamicArray<bool> flags;
    CollectCategoryNamesOfPanes(panes, namesOnly, names, flags);
    if (names.GetCount() == 0)
    {
        NoCategory(title, "No category allows to change its visibility.");
        return false;
    }
    // Indexes are sorted instead of names so that each flag stays with its name. For names {"B",
    // "A"} with flags {true, false}, order becomes {1, 0}, giving {"A", "B"} with {false, true}.
    std::vector<int> order(std::size_t(names.GetCount()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&names](int a, int b) {
        return names[a]->CompareNatural(*names[b], true) < 0;
    });
    NStringArray sortedNames;
    NDynamicArray<bool> sortedFlags;
    for (const int i : order)
    {
        (void)sortedNames.Add(*names[i]);
        (void)sortedFlags.Add(flags[i]);
    }
    NStringArray rows;
    NDynamicArray<bool> ticks;
    if (!RunCheckList(title, sortedNames, sortedFlags, rows, ticks) || rows.GetCount() == 0)
        return false;
    // Cleared only now, so a cancelled list leaves the caller's arrays as they were. After this
    // each row is in exactly one of the two.
    shown.DeleteAll();
    hidden.DeleteAll();
    for (int i = 0; i < rows.GetCount(); ++i)
        (void)(ticks[i] ? shown : hidden).Add(*rows[i]);
    NParameter* items = list->GetAt(0);
    // Both states are recorded, 1 for shown and 0 for hidden, in the item layout that the script
    // branch reads.
    for (int i = rows.GetCount() - 1; i >= 0; --i)
    {
        NParameter* item = items->AddNew();
        if (item == nullptr)
            continue;
        item->GetAt(0)->SetString(*rows[i]);
        item->GetAt(1)->SetInt(ticks[i] ? 1 : 0);
    }
    commands.RecordParameters(*list);
    return true;
}

bool ChooseLabelPattern(const NParameterList::Def& definition, RegexSearchField& field,
                        NStringArray& out, const NDynamicArray<Gel*>& runs)
{
    // Set up before the script is read because both branches use it: to expand "ALL" there and to
    // list the offer for the dialog here.
    CategoryFilter filter;
    filter.SetTypeRule(0, CategoryFilter::kReject);
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        // Reading the script rebuilds the list's entries.
        NParameter* pattern = list->GetAt(1);
        (void)field.Set(pattern->GetAt(0)->GetString(), pattern->GetAt(1)->GetInt() != 0);
        // The category parameter sits one level deeper than in ChooseCategories: entry 0 of the
        // list holds the names list at its own index 0, and entry 1 holds the pattern text and the
        // regex flag.
        ReadCategoryNames(*list->GetAt(0), out, runs, filter);
        return true;
    }
    const NString title(NStr("Select Labels by Content"));
    bool all = false;
    // The empty message makes SelectCategories use its default prompt.
    if (!AskCategories(title, NString(), runs, filter, out, all))
        return false;
    // The second question comes after out has been filled, so cancelling it returns false with
    // names already in out. Callers must go by the result, and nothing has been recorded.
    if (!AskPattern(field, title))
        return false;
    NParameter* pattern = list->GetAt(1);
    pattern->GetAt(0)->SetString(field.GetText());
    pattern->GetAt(1)->SetInt(field.IsRegex() ? 1 : 0);
    NStringArray recorded;
    if (all)
        (void)recorded.Add(NStr("ALL"));
    else
        (void)recorded.Assign(out);
    WriteCategoryNames(*list->GetAt(0), recorded);
    commands.RecordParameters(*list);
    return true;
}

bool ChooseCategoryAndLabel(const NParameterList::Def& definition, CategoryData*& category,
                            NString& text, const NBaseString& title,
                            const NDynamicArray<GelPane*>& panes)
{
    // The run of the first pane alone is used. Without panes or a manager the result is false
    // before any script parameter is read.
    AnnotationManager* manager = nullptr;
    if (panes.GetCount() > 0)
        manager = panes[0]->GetGel().GetAnnotationManager();
    if (manager == nullptr)
        return false;
    return ChooseCategoryAndLabelForRun(definition, category, text, title, *manager, nullptr);
}

bool ChooseCategoryAndLabelForRun(const NParameterList::Def& definition, CategoryData*& category,
                                  NString& text, const NBaseString& title,
                                  AnnotationManager& manager, Annotation* annotation)
{
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        // A name the script brings is created as a shared category when there is none yet, so
        // category is set whenever this branch returns true. The manager and annotation play no
        // part here.
        category = &SharedCategoryData::FindOrCreate(list->GetAt(0)->GetString());
        text = list->GetAt(1)->GetString();
        return true;
    }
    if (!manager.AskCategoryAndLabelText(title, annotation, category, text))
        return false;
    // category is dereferenced without a check, so AskCategoryAndLabelText must have set it
    // whenever it returns true. The name is recorded rather than the pointer, and the script
    // branch looks it up again.
    list->GetAt(0)->SetString(category->GetName());
    list->GetAt(1)->SetString(text);
    commands.RecordParameters(*list);
    return true;
}
