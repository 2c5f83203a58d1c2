#pragma once

#include "base/QRect.h"
#include "ui/QControlPeer.h"

class QBaseWindow;
class QTableControl;
class QTableRowModel;

/// The native side of a table, as the table control uses it: it owns the rows (columns,
/// records, sorting, grouping, selection, focus) and shows them. The native layer implements it.
class QTableControlPeer : public QControlPeer
{
public:
    class Factory;

    [[nodiscard]] virtual QTableRowModel& GetRows() = 0;
    /// Rebuilds the rows from the records and shows them.
    virtual void Populate() = 0;
    /// Redraws the rows (the rows themselves are unchanged).
    virtual void Redraw() = 0;
    /// The height of the first row in pixels.
    [[nodiscard]] virtual int GetRowHeight() = 0;
    /// Focuses the row at display position and scrolls it into view; the selection stays.
    virtual void SetFocusedRowKeepSelection(int position) = 0;
    /// Scrolls the row at display position into view.
    virtual void EnsureVisible(int position) = 0;
    /// Fits the column of item to its content.
    virtual void BestFitColumn(int item) = 0;
    /// Fits every column, clears the user-sized flag and redraws.
    virtual void BestFitAllColumns() = 0;
    /// With bestFit fits the last column; else widens it to the client width the others leave.
    virtual void FitLastColumn(bool bestFit) = 0;
    /// Widens every column whose title the header would cut to the title's width.
    virtual void FitColumnsToTitles() = 0;
    /// The width of the table's window that shows every column whole at its width, with room
    /// for a vertical scroll bar.
    [[nodiscard]] virtual int GetWidthForColumns() = 0;
    /// Set when the user resized a column; cleared by SetColumns and BestFitAllColumns.
    [[nodiscard]] virtual bool IsUserSized() = 0;
    virtual void SetUserSized(bool userSized) = 0;
    /// The table's options changed (QTableControl::Options).
    virtual void ApplyOptions() = 0;
};

/// Makes the native tables; the native layer installs one.
class QTableControlPeer::Factory
{
public:
    virtual ~Factory() = default;
    /// A native table in window's client area at rect (right and bottom inclusive) with or
    /// without a border; null when none can be made.
    [[nodiscard]] virtual QTableControlPeer* Create(QBaseWindow* window, const QRect& rect,
                                                    bool border) = 0;
};
