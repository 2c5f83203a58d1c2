#pragma once

#include "base/NHashString.h"
#include "base/NString.h"
#include "base/NStringArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

/// The label records of a table as ReadLabelTable lists them, read from the table's rows each
/// time they are walked instead of kept one per cell: a large table costs little more than its
/// text.
class LabelTableRows
{
public:
    /// table outlives this.
    explicit LabelTableRows(TableFileReader& table);
    ~LabelTableRows();
    LabelTableRows(const LabelTableRows&) = delete;
    LabelTableRows& operator=(const LabelTableRows&) = delete;

    /// The columns checked (the table tells the user when the required ones are missing: then
    /// there are no records and the answer is false), then one walk over the rows for the names,
    /// the categories and the counts.
    bool Read();
    /// The MS-Runs the rows name, as LabelRecords::names.
    [[nodiscard]] const NStringArray& GetNames() const { return m_names; }
    /// The categories that have records, in the order the records first name them.
    [[nodiscard]] const NStringArray& GetCategoriesInUse() const { return m_categoriesInUse; }
    [[nodiscard]] std::size_t GetRecordCount() const { return m_recordCount; }
    /// The records of rows naming GetNames()[name].
    [[nodiscard]] std::size_t GetRecordCount(int name) const
    {
        return m_recordsPerName[std::size_t(name)];
    }

    /// ImportLabels of the records whose name goes (one flag per name; null: every record).
    bool Import(Gel& gel, const NBaseString& title, const NStringArray& names,
                const std::vector<char>* goes, NStringArray& rejected,
                std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo) const;

private:
    struct Columns;
    struct Record;
    class Walk;

    TableFileReader& m_table;
    std::unique_ptr<Columns> m_columns;
    std::vector<std::int32_t> m_rowNames; // per row: its name's index, -1 without records
    NStringArray m_names;
    NStringArray m_categoriesInUse;
    std::vector<std::size_t> m_recordsPerName;
    std::size_t m_recordCount = 0;
};

/// NHashString::IsEqual, answering names of the same bytes (the records of one column) without
/// comparing letter cases.
[[nodiscard]] bool SameCategoryName(const NHashString& a, const NHashString& b);
