#pragma once

#include "base/Listener.h"
#include "ui/NTable.h"

#include <deque>
#include <vector>

class Annotation;

/// One row per annotation: its MS-Run, peak, position, shape and extent, then one column per
/// annotation category holding the annotation's label of that category. A category cell is
/// edited in place (text, or a tick for a yes/no category) with undo. A row whose annotation
/// went shows no values until the next SetAnnotations.
class NAnnotationTable : public NTable
{
public:
    /// The column of every category.
    static constexpr int kCategoryProperty = 29;
    /// The number of fixed columns before the category columns.
    static constexpr int kFixedColumnCount = 9;

    NAnnotationTable();

    /// The fixed columns, all visible, in order, each with its value function.
    [[nodiscard]] static const NColumnArray& GetFixedColumns();

    /// Columns: the fixed ones, then one per category used by the current sheet's MS-Runs;
    /// rows: annotations, in order.
    void SetAnnotations(const std::vector<Annotation*>& annotations);
    /// The row's annotation; null once it went.
    [[nodiscard]] Annotation* GetAnnotation(int row) const;

    [[nodiscard]] NString GetName() const override;
    /// Each row's annotation in its MS-Run's entry, and its linked peak, tagged with the row.
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    /// A category cell: its caption as new text when value is not 0, else an empty text; the
    /// next edit opens a new undo batch at idle time. Always true.
    bool SetItemValue(int row, int column, const ItemValue& value) override;
    /// EditCategoryCell under "Edit Label".
    bool SetItemText(int row, int column, const NBaseString& oldText,
                     const NBaseString& newText) override;
    [[nodiscard]] int GetRowCount() const override { return int(m_rows.size()); }
    /// Fixed columns by their functions, category columns by the annotation's label (see
    /// GetLabelCellValue).
    void GetItemValue(int row, int column, ItemValue& out) override;

private:
    /// Rows keep observing pointers: an edit may delete its row's annotation.
    std::deque<Listener::Ptr<Annotation>> m_rows;
};
