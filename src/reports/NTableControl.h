#pragma once

#include "ui/NColumn.h"
#include "ui/QTableControl.h"

#include <vector>

class NTable;

/// The table control of the report tables: shows an NTable in the peer's virtual mode, one
/// row per model row, each cell asked of the model when drawn, sorted or edited. Peer columns
/// are matched to model columns by NColumn::IsSame and keep their width, place, sort and
/// visibility across rebindings. A leading empty column comes before the model's columns: model
/// column i is the peer column of item i + 1.
class NTableControl : public QTableControl
{
public:
    /// The no-value answer of the value queries: minus the largest float.
    static constexpr double kNoValue = -3.4028235e38;

    /// A peer column of a model column, with its copy of the model's column.
    struct Column
    {
        QTableColumn* peer; // owned by the peer's rows
        NColumn column;
    };

    /// In the place of the supervisor's placeholder control; no table yet.
    NTableControl(QControlsSupervisor* window, int placeholder);

    /// (Re)binds the control to table (not owned; it must outlive the binding).
    void SetTable(NTable& table);
    [[nodiscard]] NTable* GetTable() const { return m_table; }
    /// Shows the model columns in the list's order with the list's visibility; a grouped
    /// column stays out of the header, a hidden one leaves the grouping.
    void ApplyColumns(const NColumnArray& columns);
    /// The model's columns in on-screen order (only the shown ones with visibleOnly); the
    /// model's visible flags follow the screen (a grouped column counts as visible). With
    /// modelIndexes, also each listed column's index in the model.
    void GetColumns(NColumnArray& out, bool visibleOnly,
                    std::vector<int>* modelIndexes = nullptr);
    /// The first peer column whose column IsSame as column; null when none.
    [[nodiscard]] Column* FindColumn(const NColumn& column);
    /// The peer column of the last model column that IsSame as column takes its caption.
    void UpdateColumnCaption(const NColumn& column);
    void SetSortColumn(const QTableColumn& column, bool ascending);
    /// The display position of the focused row moved to the nearest data row (itself when it
    /// is one; the later one of two as near); -1 without a focused row.
    [[nodiscard]] int GetCurrentRow();
    /// The model value of the column at the focused record when rows are selected; kNoValue
    /// when there is none or it is no defined number.
    [[nodiscard]] double GetFocusedValue(const QTableColumn& column);
    /// The defined numbers of the column at the selected records (in selection order) or at
    /// every record.
    void GetColumnValues(const QTableColumn& column, std::vector<double>& out, bool selectedOnly);

    /// The peer columns of the model columns, in model order.
    [[nodiscard]] const std::vector<Column>& GetPeerColumns() const { return m_columns; }

private:
    /// The model column index of a peer column; -1 for the leading one or a stranger.
    [[nodiscard]] int ModelIndexOf(const QTableColumn& column) const;
    /// The defined number of the model cell, or kNoValue.
    [[nodiscard]] double NumberAt(int record, int modelColumn) const;

    NTable* m_table = nullptr; // not owned
    std::vector<Column> m_columns;
};
