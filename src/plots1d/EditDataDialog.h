#pragma once

#include "ui/QDialog.h"

#include <map>
#include <memory>

class Data1d;
class Data1dManager;
class Data1dPlotReport;
class OverlayAnnotation;
class QTableControl;
class QTableRecord;
class QTableRowModel;
template <class T> class NDynamicArray;

/// "Displayed Data" (resource 10180): the curves of a plot as an editable list, one row per
/// curve (a copy of it) with its object, merge function, coordinate, MS-Run, visibility and
/// colour; rows are added from the next mouse click, the selected objects or a typed
/// coordinate, removed and reordered.
class EditDataDialog : public QDialog
{
public:
    // The table's columns.
    static constexpr int kAnnotationItem = 0;
    static constexpr int kTypeItem = 1;
    static constexpr int kCoordItem = 2;
    static constexpr int kRunItem = 3;
    static constexpr int kVisibleItem = 4;
    static constexpr int kColorItem = 5;

    /// One row per curve of list, the first selected.
    EditDataDialog(Data1dPlotReport& window, const Data1dManager& list);
    ~EditDataDialog() override;

    bool DoCommand(QMessage& message) override;

    /// The rows in their order become list's curves, each committed first (see CommitRow).
    void Apply(Data1dManager& list);
    /// The objects that no row shows yet, last to first, each a new row in the next palette
    /// colour; the first new row is selected.
    void AddObjects(const NDynamicArray<OverlayAnnotation*>& objects, int function);
    /// The row's coordinate becomes [low, high] (one line without interval, or when equal);
    /// its merge function is function for an interval, else -1. The row is rebuilt.
    void SetRowCoordinate(int record, double low, double high, bool interval, int function);
    /// "Remove", "Move Up" and "Move Down" (39602, 39605, 39606) on the one selected row.
    void RemoveSelectedRow();
    void MoveSelectedRow(bool up);

    [[nodiscard]] QTableControl& GetTable() const { return *m_table; }
    [[nodiscard]] int GetRowCount() const;
    /// The curve of the row at display position; null outside.
    [[nodiscard]] Data1d* GetRowCurve(int position) const;
    [[nodiscard]] int GetAddedCount() const { return m_addedCount; }
    /// The dialog closed for "From next mouse click".
    [[nodiscard]] bool IsAddingFromMouse() const { return m_addingFromMouse; }

private:
    static void OnCoordEdit(QTableRowModel& rows, int record, int item);
    /// The cells of a curve into record (key: the curve's entry in m_curves).
    void FillRecord(QTableRecord& record, int key);
    void RebuildRecord(int record);
    /// The row's cells into its curve: visibility, colour, function, and the object's
    /// rectangle from the coordinate (the curve prepared again when either changed).
    void CommitRow(int record);
    [[nodiscard]] int KeyOf(int record) const;
    void EditCoordinate(int record);

    Data1dPlotReport& m_window;
    QTableControl* m_table;                          // owned by the dialog's controls
    std::map<int, std::unique_ptr<Data1d>> m_curves; // by the key in each row's first cell
    int m_nextKey = 0;
    int m_addedCount = 0;
    int m_kind;
    int m_mergedUnit;
    bool m_addingFromMouse = false;
};

/// "Displayed Data" (39322) on window: asks before dropping another plot's pending edit,
/// edits the pending list of window's edit or else window's own curves, and on OK gives the
/// rows to window's list.
void ShowDisplayedData(Data1dPlotReport& window);
