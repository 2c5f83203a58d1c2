#pragma once

#include "base/NDynamicArray.h"
#include "prefs/AnnotationCategoryDataManager.h"

#include <functional>
#include <vector>

class CategoryFilter;
class Gel;
class NBaseString;
class NString;
class NStringArray;
class OptionsRefresh;

// The rules of the annotation category editors (the Annotations page of the Options dialog,
// "Edit Categories Attributes" and "Create Category"): which controls a record shows, how the
// working list is made and how it is written into the program-wide definitions.

/// How a control of the editors is shown.
enum class EditorControlState
{
    Enabled,
    Disabled,
    Hidden,
};

/// The states of the type list, "Is Unique", the external engine (with its label) and the Delete
/// and Rename buttons for a record (null: none).
struct CategoryControlStates
{
    EditorControlState typeList = EditorControlState::Disabled;
    EditorControlState unique = EditorControlState::Hidden;
    EditorControlState engine = EditorControlState::Hidden;
    EditorControlState deleteRename = EditorControlState::Enabled;

    bool operator==(const CategoryControlStates&) const = default;
};
[[nodiscard]] CategoryControlStates GetCategoryControlStates(const CategoryData* record);

/// The type of an entry of the editors' type list ("Text", "Number", "Auto-Numbering", "Set");
/// 2 outside the list.
[[nodiscard]] int CategoryTypeOfListIndex(int index);
[[nodiscard]] int CategoryListIndexOfType(int type);
/// The type list's entries in order.
void FillCategoryTypeList(NStringArray& names);

/// Copies of every persistent program-wide definition, in name order.
void LoadPermanentCategories(AnnotationCategoryDataManager& out);
/// Copies of the definitions of the runs' categories that are not persistent, each once, in
/// name order.
void LoadRunCategories(const NDynamicArray<Gel*>& runs, AnnotationCategoryDataManager& out);
/// The program-wide definitions whose names the list lacks, in natural name order.
void GetPermanentCandidates(const AnnotationCategoryDataManager& list,
                            std::vector<CategoryData*>& out);
/// record made persistent and a copy inserted in name order; the index of the copy, 0 when the
/// name was there (nothing added).
int AddPermanentRecord(AnnotationCategoryDataManager& list, CategoryData record);

/// Writes the records into the program-wide definitions: missing ones are made, each takes the
/// record's type, unique flag, engine, colour and hidden flag (keeping its attribute word and
/// persistence); the categories of the open runs whose definition changed are touched. A
/// changed hidden flag invalidates the image area.
void ApplyCategoryRecords(const AnnotationCategoryDataManager& records,
                          const NDynamicArray<Gel*>& openRuns, OptionsRefresh& refresh);
/// ApplyCategoryRecords for the permanent list, whose records become persistent definitions;
/// persistent definitions the list lacks lose their persistence; definitions neither
/// persistent nor used go; the annotation reports refresh.
void ApplyPermanentCategories(const AnnotationCategoryDataManager& records,
                              const NDynamicArray<Gel*>& openRuns, OptionsRefresh& refresh);

/// Asks for a category name: true with the name (trimmed), false when cancelled.
using CategoryNameAsker = std::function<bool(NString& name)>;

/// Asks through ask until the name passes the category name check, is not refused, is
/// unambiguous (with checkTypes) and its definition, when there is one, passes filter. True with
/// out a copy of the definition, or a new "Text" record of that name when none exists.
bool ValidateNewCategoryNameWith(const CategoryNameAsker& ask, const NBaseString& title,
                                 const CategoryFilter& filter, const NStringArray& refused,
                                 const NBaseString& noun, CategoryData& out, bool checkTypes);

/// ValidateNewCategoryNameWith over the select-or-create dialog of the candidates, with the
/// prompt "Select an existing category or create a new one.".
bool ValidateNewCategoryName(const NBaseString& title, const std::vector<CategoryData*>& candidates,
                             const CategoryFilter& filter, const NStringArray& refused,
                             const NBaseString& noun, CategoryData& out, bool checkTypes);
