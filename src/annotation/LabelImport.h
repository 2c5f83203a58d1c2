#pragma once

#include <vector>

class AnnotationLabel;
class AnnotationsUndoCreator;
class Gel;
class LabelData;
class NBaseString;
class NHashString;
class NStringArray;
class TableFileReader;

/// The label records of a table with "Real X" and "Real Y" (and "PeakID" when present): one per
/// non-empty cell other than "-" of a column captioned as a valid category name, rows from the
/// last to the first. names receives each MS-Run the rows name once. True, also when the
/// required columns are missing (then both outputs are empty and the table told the user).
bool ReadLabelTable(TableFileReader& table, NStringArray& names, std::vector<LabelData>& labels);

/// What Gel::ImportLabels does: asks, then sets each label on the annotation at its peak or
/// rectangle, on a new one when that already has a label of the category. Each annotation is
/// recorded with undo (null: none) before it changes.
bool ImportLabels(Gel& gel, const NBaseString& title, const NStringArray& names,
                  std::vector<LabelData>& labels, NStringArray& rejected,
                  std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo);

/// NHashString::IsEqual, answering names of the same bytes (the records of one column) without
/// comparing letter cases.
[[nodiscard]] bool SameCategoryName(const NHashString& a, const NHashString& b);
