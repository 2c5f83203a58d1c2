#pragma once

#include "base/NDynamicArray.h"
#include "command/NParameterList.h"

#include <vector>

class AnnotationManager;
class Annotation;
class CategoryData;
class CategoryFilter;
class Gel;
class GelPane;
class NBaseString;
class NString;
class NStringArray;
class RegexSearchField;

/// The definitions of the categories of runs passing filter, with (unless usedOnly) every
/// registered definition passing it, sorted by name in natural order.
void ListForGels(const NDynamicArray<Gel*>& runs, std::vector<CategoryData*>& out,
                 const CategoryFilter& filter, bool usedOnly);

/// The distinct category names of the panes (from the last pane) and beside each whether the
/// pane shows it (false for all with namesOnly).
void CollectCategoryNamesOfPanes(const NDynamicArray<GelPane*>& panes, bool namesOnly,
                                 NStringArray& names, NDynamicArray<bool>& visible);

/// A check list of names with their checks; true with the rows in the list's order.
bool RunCheckList(const NBaseString& title, const NStringArray& names,
                  const NDynamicArray<bool>& checks, NStringArray& outNames,
                  NDynamicArray<bool>& outChecks);

// The command routines: while a script runs and gives the command's parameters, the answer is
// read from them and nothing is asked; otherwise a dialog asks and the answer is recorded with
// the command being recorded. False when cancelled or when nothing can be chosen.

/// One category passing filter among those of runs (schema SetCategoryParam).
bool ChooseCategory(const NParameterList::Def& definition, NString& out, const NBaseString& title,
                    const NBaseString& message, const NDynamicArray<Gel*>& runs,
                    const CategoryFilter& filter);
/// An existing category allowing labels, or a new name (schema SetCategoryParam).
bool ChooseOrCreateCategory(const NParameterList::Def& definition, NString& out,
                            const NBaseString& title, const NBaseString& message,
                            const NDynamicArray<Gel*>& runs);
/// One or more categories; all of them offered are recorded as "ALL" (schema SetCategoriesParam).
bool ChooseCategories(const NParameterList::Def& definition, NStringArray& out,
                      const NBaseString& title, const NBaseString& message,
                      const NDynamicArray<Gel*>& runs, const CategoryFilter& filter);
/// The categories of the panes to show and to hide (schema SetCheckCategoriesParam).
bool ChooseCategoriesVisibility(const NParameterList::Def& definition, const NBaseString& title,
                                const NDynamicArray<GelPane*>& panes, NStringArray& shown,
                                NStringArray& hidden, bool namesOnly);
/// Categories other than "Set" ones, then a search pattern (schema SelectLabelByContentParam).
bool ChooseLabelPattern(const NParameterList::Def& definition, RegexSearchField& field,
                        NStringArray& out, const NDynamicArray<Gel*>& runs);
/// ChooseCategoryAndLabelForRun with the first pane's MS-Run and no annotation.
bool ChooseCategoryAndLabel(const NParameterList::Def& definition, CategoryData*& category,
                            NString& text, const NBaseString& title,
                            const NDynamicArray<GelPane*>& panes);
/// A category and a label value for one MS-Run (schema SetLabelParam); category in/out: the
/// registered definition chosen (found or created from a script's name).
bool ChooseCategoryAndLabelForRun(const NParameterList::Def& definition, CategoryData*& category,
                                  NString& text, const NBaseString& title,
                                  AnnotationManager& manager, Annotation* annotation);

/// Answers the choice dialogs in place of the user (tests); none installed: the real dialogs.
class CategoryChoicePresenter
{
public:
    virtual ~CategoryChoicePresenter() = default;
    virtual bool SelectOneCategory(const NBaseString& title, const NBaseString& message,
                                   const std::vector<CategoryData*>& definitions,
                                   NString& out) = 0;
    virtual bool SelectOrTypeCategory(const NBaseString& title, const NBaseString& message,
                                      const std::vector<CategoryData*>& definitions,
                                      NString& out) = 0;
    virtual bool SelectCategories(const NBaseString& title, const NBaseString& message,
                                  const NStringArray& names, NStringArray& out) = 0;
    virtual bool RunCheckList(const NBaseString& title, const NStringArray& names,
                              const NDynamicArray<bool>& checks, NStringArray& outNames,
                              NDynamicArray<bool>& outChecks) = 0;
    virtual bool SetupSearchField(RegexSearchField& field, const NBaseString& title) = 0;
    /// Answers the one it replaces; not owned.
    static CategoryChoicePresenter* Install(CategoryChoicePresenter* presenter);
};
