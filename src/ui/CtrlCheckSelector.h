#pragma once

#include "base/NDynamicArray.h"

class NBaseString;
class NString;
class NStringArray;
class QBaseWindow;
class QTableControl;

/// A list of named entries with check boxes in a table made on a placeholder of a dialog; with
/// reordering allowed the user drags rows to reorder them. Entries are read back in the
/// displayed order, each with the number it had when it was added. User-interface thread only.
class CtrlCheckSelector
{
public:
    /// The table replaces the placeholder; it follows the dialog's left, top and right edges,
    /// and the bottom with anchorBottom.
    CtrlCheckSelector(QBaseWindow& dialog, int placeholder, bool allowReordering,
                      bool anchorBottom);
    CtrlCheckSelector(const CtrlCheckSelector&) = delete;
    CtrlCheckSelector& operator=(const CtrlCheckSelector&) = delete;
    ~CtrlCheckSelector();

    /// One entry per name; checks may hold fewer flags (the others unchecked).
    void AddRows(const NStringArray& names, const NDynamicArray<bool>& checks);
    /// Adds one entry and refreshes the table.
    void AddRow(int index, const NBaseString& name, bool checked);
    /// Both arrays get one element per row, in the displayed order.
    void GetRows(NStringArray& names, NDynamicArray<bool>& checks) const;
    /// The row at that display position; each output may be null. False for no such row.
    bool GetRow(int position, bool* checked, int* index, NString* name) const;
    [[nodiscard]] int GetCount() const;
    void ResetContent();

    /// The name column takes the width the check column leaves.
    void FitLastColumn();
    /// The dialog's height changes so that the table shows its rows (80 to 500 pixels); then
    /// the columns are fitted again.
    void FitHeight(QBaseWindow& dialog);

    [[nodiscard]] QTableControl* GetTable() const { return m_table; }

private:
    void AddRecord(int index, const NBaseString& name, bool checked);

    QTableControl* m_table; // owned by the dialog's controls
};
