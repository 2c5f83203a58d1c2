#pragma once

#include "base/NDynamicArray.h"
#include "ui/QControl.h"
#include "ui/QDialog.h"

class NBaseString;
class NString;
class NStringArray;
class QTableControl;
class QTableRowModel;

/// A modal dialog (resource 5100) that shows rows of texts in a table and answers the row or
/// rows the user selects. Row k of the table is the k-th row given. Enter on a focused row
/// accepts that row at once; a double click presses OK. User-interface thread only.
class NDialogSelector : public QDialog
{
public:
    static constexpr int kResourceId = 5100;
    static constexpr int kTableId = 1100;
    static constexpr int kBrowseId = 4;
    /// The bounds of the table's height, in pixels.
    static constexpr int kMinTableHeight = 80;
    static constexpr int kMaxTableHeight = 500;

    /// Rows of one string per column; row 0 decides the columns (one without rows). browse,
    /// when given, is the action of a shown "Browse..." button.
    NDialogSelector(const NBaseString& title, const NBaseString& message,
                    const NDynamicArray<NStringArray*>& rows, bool multiple,
                    QControl::ActionCallback browse);
    /// One row of one column per text.
    NDialogSelector(const NBaseString& title, const NBaseString& message, const NStringArray& texts,
                    bool multiple, QControl::ActionCallback browse);
    ~NDialogSelector() override;

    /// Runs the dialog: the first selected row and its first-column text (text may be null);
    /// false with index -1 when cancelled or nothing is selected.
    bool SelectOne(int& index, NString* text);
    /// Runs the dialog: the selected rows in row order; false, out empty, when cancelled or
    /// nothing is selected.
    bool SelectMany(NDynamicArray<int>& out);
    /// SelectMany with the rows' first-column texts.
    bool SelectManyTexts(NStringArray* out);
    void GetSelectedRows(NDynamicArray<int>& out) const;
    void GetSelectedTexts(NStringArray& out) const;

    /// Appends a row; with populate the table shows it at once, else after the caller's last
    /// row (Populate).
    void AddRow(const NStringArray& row, bool populate);
    void Populate();

    /// The first row whose first columns equal values, ignoring case; -1 when none.
    [[nodiscard]] virtual int FindRow(const NStringArray& values) const;
    /// The first row whose first column equals text, ignoring case; -1 when none.
    [[nodiscard]] virtual int FindRow(const NBaseString& text) const;
    /// Selects (single selection: alone) or deselects the row and shows it; nothing for an
    /// index without a row.
    virtual void SetRowSelected(int row, bool select);
    void SelectRowByText(const NBaseString& text);
    void ClearSelection();

    /// The column widths follow the new width.
    void SetSize(const QPoint& size) override;

    [[nodiscard]] QTableControl* GetTable() const { return m_table; }
    [[nodiscard]] int GetRowCount() const;

private:
    NDialogSelector(const NBaseString& title, bool multiple, QControl::ActionCallback browse);
    void Finish(const NBaseString& title, const NBaseString& message);
    void MakeColumns(int count);
    [[nodiscard]] NString GetCellText(int row, int column) const;
    /// The dialog whose table shows rows; null when none.
    static NDialogSelector* Of(QTableRowModel& rows);
    static void OnBeginEdit(QTableRowModel& rows, int record, int item);
    static void OnDoubleClick(QTableRowModel& rows, int record, int item);

    QTableControl* m_table = nullptr; // owned by the dialog's controls
};

/// A selector that also answers the caller's objects behind the selected rows: element k of
/// the data array stands behind row k. The array is not owned and must outlive the runs.
template <class T> class NDialogSelectorWithData : public NDialogSelector
{
public:
    NDialogSelectorWithData(const NBaseString& title, const NBaseString& message,
                            const NStringArray& texts, NDynamicArray<T>* data, bool multiple,
                            QControl::ActionCallback browse)
        : NDialogSelector(title, message, texts, multiple, browse), m_data(data)
    {
    }
    NDialogSelectorWithData(const NBaseString& title, const NBaseString& message,
                            const NDynamicArray<NStringArray*>& rows, NDynamicArray<T>* data,
                            bool multiple, QControl::ActionCallback browse)
        : NDialogSelector(title, message, rows, multiple, browse), m_data(data)
    {
    }

    int FindRow(const NStringArray& values) const override
    {
        return NDialogSelector::FindRow(values);
    }
    int FindRow(const NBaseString& text) const override { return NDialogSelector::FindRow(text); }
    void SetRowSelected(int row, bool select) override
    {
        NDialogSelector::SetRowSelected(row, select);
    }

    /// The data elements of the selected rows, in row order.
    void GetSelectedData(NDynamicArray<T>& out) const
    {
        (void)out.SetCount(0);
        NDynamicArray<int> rows;
        GetSelectedRows(rows);
        for (int i = 0; i < rows.GetCount(); ++i)
            if (m_data != nullptr && rows[i] < m_data->GetCount())
                (void)out.Add((*m_data)[rows[i]]);
    }
    /// Runs the dialog; false, out empty, when cancelled or nothing is selected.
    bool SelectManyData(NDynamicArray<T>& out)
    {
        (void)out.SetCount(0);
        if (!RunModal())
            return false;
        GetSelectedData(out);
        return out.GetCount() > 0;
    }

private:
    NDynamicArray<T>* m_data; // not owned
};
