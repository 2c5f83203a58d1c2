#pragma once

#include "base/NDynamicArray.h"

#include <string>
#include <vector>

class AnnotationLabel;
class CategoryData;
class CategoryLabel;
class Gel;
class CategoryFilter;
class CommandContext;
class GelPane;
class NBaseString;
class NCmd;

/// The selected labels of the panes (only those showing only, when given) whose category passes
/// filter with the pane's visibility, and their distinct values, pane by pane from the first.
void GetSelectedLabelsOfPanes(const NDynamicArray<GelPane*>& panes, const CategoryFilter& filter,
                              std::vector<AnnotationLabel*>& labels,
                              std::vector<CategoryLabel*>& values, const Gel* only = nullptr);
/// Collects the selected annotations (and with add the selected peaks) of panes, asks a
/// category and a value (category preset when given) and applies it; interactive confirms and
/// lets every annotation ask before a replacement. False when nothing is selected or cancelled.
bool AddLabelToSelection(NCmd& command, CategoryData* category,
                         const NDynamicArray<GelPane*>& panes, bool interactive, bool add);
/// Asks whether to word the selected labels of panes that filter allows, telling which
/// selected labels are left out; false when none is allowed (told) or the user declined.
bool ConfirmLabelOperation(const NDynamicArray<GelPane*>& panes, const NBaseString& title,
                           const NBaseString& word, bool countAnnotations,
                           const CategoryFilter& filter);
/// The detail text of that question, for tests: labels N of K categories on R runs.
[[nodiscard]] std::string BuildLabelOperationDetail(const NDynamicArray<GelPane*>& panes,
                                                    const NBaseString& word,
                                                    bool countAnnotations,
                                                    const CategoryFilter& filter, int& allowed,
                                                    int& runs);

// The label commands, as the command table runs them.
bool AddAnnotationCommand(NCmd& command, CommandContext& context);       // 40082
bool AddLabelsCommand(NCmd& command, CommandContext& context);           // 41048
bool EditLabelsCommand(NCmd& command, CommandContext& context);          // 40083
bool AddAnnotationFromBoxCommand(NCmd& command, CommandContext& context); // 40992
bool CopyLabelsCommand(NCmd& command, CommandContext& context);          // 40120
bool PasteLabelsCommand(NCmd& command, CommandContext& context);         // 40148
bool DuplicateLabelsCommand(NCmd& command, CommandContext& context);     // 40187
/// "Add Annotation from Box" in those of panes that have a selection box.
bool AddAnnotationFromBox(NCmd& command, const NDynamicArray<GelPane*>& panes);
/// "Duplicate Labels" over the selected labels of panes.
bool DuplicateLabels(NCmd& command, const NDynamicArray<GelPane*>& panes);
