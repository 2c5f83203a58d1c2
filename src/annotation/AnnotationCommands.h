#pragma once

#include "base/NDynamicArray.h"

class CategoryFilter;
class CommandContext;
class Gel;
class GelPane;
class NCmd;
class NStringArray;
class RegexSearchField;
class Sheet;

// The annotation view, selection, link and deletion commands, as the command table runs them.
// Each answers true when done or when there was nothing to do, false when cancelled or refused.
bool ShowAllAnnotationsCommand(NCmd& command, CommandContext& context);     // 40131
bool HideAllAnnotationsCommand(NCmd& command, CommandContext& context);     // 40090
bool ShowLinkedDataCommand(NCmd& command, CommandContext& context);         // 7111
bool SetCategoryVisibilityCommand(NCmd& command, CommandContext& context);  // 40376
bool SelectLabelsByContentCommand(NCmd& command, CommandContext& context);  // 40121
bool SelectLabelsByCategoryCommand(NCmd& command, CommandContext& context); // 40122
bool SelectCommonLabelsCommand(NCmd& command, CommandContext& context);     // 40146
bool SelectAllAnnotationsCommand(NCmd& command, CommandContext& context);   // 40086
bool UnselectAllCommand(NCmd& command, CommandContext& context);            // 5441
bool RegionFromAnnotationsCommand(NCmd& command, CommandContext& context);  // 40993
bool LinkAnnotationsCommand(NCmd& command, CommandContext& context);        // 40166
bool UnlinkAnnotationsCommand(NCmd& command, CommandContext& context);      // 40167
bool DeleteLabelsCommand(NCmd& command, CommandContext& context);           // 40084
bool DeleteAnnotationsCommand(NCmd& command, CommandContext& context);      // 41047
bool DeleteAllLandmarksCommand(NCmd& command, CommandContext& context);     // 41025

/// OverlayAnnotationCategory::SetState(event) of the categories named in every pane.
void SetCategoriesStateOfPanes(const NDynamicArray<GelPane*>& panes, const NStringArray& names,
                               int event);
/// Selects, in the panes, the labels of the named categories whose value matches field (the
/// MS-Runs and names from the last); then the panes show their selected annotations.
void SelectLabelsByContent(const NDynamicArray<GelPane*>& panes, const NStringArray& names,
                           const RegexSearchField& field);
/// The number of distinct MS-Runs that have selected annotations in the panes.
[[nodiscard]] int CountRunsWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes);
/// When sheet shows a root match set with landmarks: the selected "Landmark" labels of panes go
/// (an annotation left without labels too) after one landmark undo; nothing otherwise.
void DeleteSelectedLandmarkLabels(Sheet* sheet, const NDynamicArray<GelPane*>& panes,
                                  NCmd& command);
/// Deletes the selected labels of the selected panes whose category passes filter, the landmark
/// labels first through the landmark undo, then after one annotation undo per MS-Run; an
/// annotation left without labels goes too.
void DeleteSelectedLabels(NCmd& command, CommandContext& context, const CategoryFilter& filter);
