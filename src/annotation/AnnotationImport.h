#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class AnnotationLabel;
class CategoryData;
class CommandContext;
class Gel;
class NBaseString;
class NCmd;
class NFilePath;
class NString;
class NStringArray;
class Sheet;
class TableFileReader;

// The import of annotations and MS-Run descriptions from saved tables, and the MS-Run
// description commands. The file commands get their file from the caller.

/// How a name from a table meets an MS-Run's file path. The names and base names compare
/// ignoring case; a '\' in either is a separator.
/// Rule A, the table names runPath: the same path, the same base name or the same file name.
[[nodiscard]] bool TableNamesRun(const NBaseString& name, const NFilePath& runPath);
/// Rule B, the record of name goes to runPath: rule A, or name is runPath's base name.
[[nodiscard]] bool RecordGoesToRun(const NBaseString& name, const NFilePath& runPath);
/// Rule C, the description of name goes to runPath: the same path, or name is its base name.
[[nodiscard]] bool DescriptionGoesToRun(const NBaseString& name, const NFilePath& runPath);

/// The triples (MS-Run name, category, value) of a table with "FileName": one per cell other
/// than empty or "-" of a column that is no property of the catalogue (or is "Label"), rows
/// from the last, columns from the first. True when there is one.
bool ReadDescriptionTable(TableFileReader& table, NStringArray& names, NStringArray& categories,
                          NStringArray& values);

/// Defines a category that a table names and the program lacks ("Create Category"): record is
/// a default definition of name; true when accepted, with its settings in record.
using ImportCategoryAsker = bool (*)(const NBaseString& name, CategoryData& record);
/// Installed by the program at start (the dialog lives above this folder); answers the one it
/// replaces. Without one a missing category cancels the import.
ImportCategoryAsker InstallImportCategoryAsker(ImportCategoryAsker asker);

/// Imports the labels of the table at path into the MS-Runs: those of sheetGels that the file
/// names, else each of selected. One annotation undo serves the whole import. False when the
/// file is not read or a category definition was cancelled; true otherwise, also when some
/// labels were refused (told by category).
bool ImportAnnotations(NCmd& command, const NFilePath& path, const NDynamicArray<Gel*>& sheetGels,
                       const NDynamicArray<Gel*>& selected,
                       std::vector<AnnotationLabel*>& imported);
/// The steps after the import of "Import Annotation and create peak": a peak at the strongest
/// pixel of the rectangle grown by 5 pixels under each imported label's annotation without a
/// peak, the count told, and in a match-set sheet, on "Yes", one match per two new peaks of
/// equal labels on different MS-Runs. False when no peak was made.
bool CreatePeaksOfImportedLabels(NCmd& command, Sheet* sheet,
                                 const std::vector<AnnotationLabel*>& imported);
/// Sets the description values of the table at path on the selected MS-Runs it names, one
/// description undo per MS-Run met. False when the file is not read or gives no value.
bool ImportDescriptions(NCmd& command, const NFilePath& path, const NDynamicArray<Gel*>& selected);

/// The acceptance test of the description text: at least one character.
[[nodiscard]] bool DescriptionTextNotEmpty(const NBaseString& text);

// The description commands, as the command table runs them: true on every path. Their choices
// come from the running script, else from the dialogs, and are recorded: "Add MS-Run
// Description" under "Category" and "Text", "Delete MS-Run Description" under the list
// "Categories" of "Category".
bool AddDescriptionCommand(NCmd& command, CommandContext& context);    // 40630
bool DeleteDescriptionCommand(NCmd& command, CommandContext& context); // 40650

/// The choice dialogs of the description commands: ChooseDescriptionCategory and
/// ChooseDescriptionsToDelete unless tests answer in their place.
struct DescriptionChoices
{
    bool (*chooseCategory)(NString& name);
    bool (*chooseToDelete)(const NBaseString& title, const NDynamicArray<Gel*>& gels,
                           NStringArray& names);
};
/// Answers the choices it replaces.
DescriptionChoices InstallDescriptionChoices(const DescriptionChoices& choices);
