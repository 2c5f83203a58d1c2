#pragma once

#include "base/NString.h"
#include "ui/NTable.h"

class Annotation;
class AnnotationLabel;
class NCmd;

/// The cell of an annotation-category column: a label of a "Set" category is true with its
/// text, a label without number its text, another label its number with its text; without a
/// label (null) the category's empty value.
void GetLabelCellValue(const AnnotationLabel* label, const NBaseString& category,
                       NTable::ItemValue& out);
/// The empty value of the program-wide category of that name: none or a numerical category
/// gives an empty number, a "Set" category false ("0"), any other an empty text.
void GetEmptyCategoryValue(const NBaseString& category, NTable::ItemValue& out);

/// Gives annotation the label newText of the category of the table's column (newText empty:
/// deletes its label of that category, and the annotation with its last label), recorded for
/// undo under command in a new batch; the label's overlays in the current sheet's selected
/// panes take state 4. False, nothing changed, for a column that shows no category.
bool EditCategoryCell(NCmd& command, Annotation& annotation, const NTable& table, int column,
                      const NBaseString& newText);
