#pragma once

#include <wx/grid.h>

#include <vector>

class QTableColumn;
class QTableRowModel;

/// The grid's view of a table's rows: one grid row per displayed row, one grid column per
/// visible column in header order. The grid asks only for the cells it shows; the table counts
/// them. User-interface thread only.
class XTableGridTable : public wxGridTableBase
{
public:
    explicit XTableGridTable(QTableRowModel& rows);

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    /// A record's cell text; the row number in row-number columns; a group row's text in its
    /// first spanned column; "1" or "" for check cells.
    wxString GetValue(int row, int col) override;
    /// An in-place edit: text cells take the text, combo cells the constraint of that caption.
    void SetValue(int row, int col, const wxString& value) override;
    wxString GetColLabelValue(int col) override;

    /// Takes the columns again and tells the grid (when attached) how many rows and columns
    /// came or went since the last call.
    void Update();

    /// The visible column at grid column col; null outside.
    [[nodiscard]] QTableColumn* GetShownColumn(int col) const;
    /// The grid column of the column with item; -1 when it is hidden or absent.
    [[nodiscard]] int GetGridColumn(int item) const;
    /// The first grid column a group row's caption spans (after the row-number columns).
    [[nodiscard]] int GetFirstSpannedColumn() const;
    [[nodiscard]] QTableRowModel& GetRows() const { return m_rows; }

    /// Cell values made since the last reset, and the lowest and highest row they were for.
    [[nodiscard]] long long GetValueCount() const { return m_valueCount; }
    [[nodiscard]] int GetLowestRowAsked() const { return m_lowestRow; }
    [[nodiscard]] int GetHighestRowAsked() const { return m_highestRow; }
    void ResetCounts();

private:
    QTableRowModel& m_rows; // not owned; the table control's
    std::vector<QTableColumn*> m_shown;
    int m_gridRows = 0;
    int m_gridCols = 0;
    long long m_valueCount = 0;
    int m_lowestRow = -1;
    int m_highestRow = -1;
};
