#pragma once

#include "base/NHashString.h"
#include "base/NString.h"
#include "base/NStringArray.h"

#include <string>
#include <vector>

class AnnotationLabel;
class AnnotationsUndoCreator;
class Gel;
class LabelData;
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

/// A label record as the import of a whole table keeps it: the MS-Run name and the category are
/// indexes into lists that the records of a table share; the meanings are LabelData's.
struct LabelRecord
{
    double x = 0.0; // axis values
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int peakId = -1;
    int name = 0;     // in LabelRecords::names
    int category = 0; // in LabelRecords::categories
    int valueAt = 0;  // the cell's text: where it starts in LabelRecords::texts, and its length
    int valueLength = 0;
};

/// The label records of one table.
struct LabelRecords
{
    NStringArray names;                  // the MS-Runs the rows name, each once, in order met
    std::vector<NHashString> categories; // the captions of the label columns
    std::vector<LabelRecord> records;
    std::string texts; // the records' values, each followed by a zero byte

    /// The value of a record of these.
    [[nodiscard]] NStr ValueOf(const LabelRecord& record) const
    {
        return NStr(texts.data() + record.valueAt, record.valueLength);
    }
};

/// ReadLabelTable into records that share their names, categories and one text buffer: no record
/// owns memory of its own.
bool ReadLabelTable(TableFileReader& table, LabelRecords& out);

/// ImportLabels of records of from (categories and values), labels being from's records or a part
/// of them.
bool ImportLabels(Gel& gel, const NBaseString& title, const NStringArray& names,
                  const LabelRecords& from, std::vector<LabelRecord>& labels,
                  NStringArray& rejected, std::vector<AnnotationLabel*>& created,
                  AnnotationsUndoCreator* undo);

/// NHashString::IsEqual, answering names of the same bytes (the records of one column) without
/// comparing letter cases.
[[nodiscard]] bool SameCategoryName(const NHashString& a, const NHashString& b);
