/*
 * Joins a native table to its dialog: the peer holds the rows and draws, while this code decides
 * how selection, focus and grouping change. Operations edit the row model first and then ask the
 * peer to populate, redraw or move the focus. User actions come back through the Notify methods,
 * which run the callbacks, some of them delayed through a shared manager. SelectRecords, by
 * contrast, clears the model's changed flag so that no callback follows. Without a peer, the
 * methods work on an empty shared model and skip the native step.
 */
#include "ui/QTableControl.h"

#include "command/NUndoList.h"
#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"
#include "ui/QTableControlPeer.h"

#include <cstdlib>

namespace
{
QTableControlPeer::Factory* s_factory = nullptr;           // not owned
QTableControl::HistogramHandler s_histogramHandler = nullptr;

struct Placeholder
{
    QRect rect;
    QBaseWindow* window = nullptr;
};

// The placeholder's rectangle and window; the placeholder goes.
Placeholder TakePlaceholder(QControlsSupervisor* supervisor, int identifier)
{
    Placeholder place;
    place.window = static_cast<QBaseWindow*>(supervisor->RuntimeCast(QBaseWindow::s_runtimeInfo));
    if (QControl* control = supervisor->FindControl(identifier))
    {
        place.rect = control->GetRect();
        delete control; // and its native window
    }
    return place;
}

QTableControlPeer* CreatePeer(const Placeholder& place, bool border)
{
    return s_factory != nullptr ? s_factory->Create(place.window, place.rect, border) : nullptr;
}

// One static model serves every table without a peer, so GetRows can return a reference and its
// callers need no null test.
QTableRowModel& NoRows()
{
    static QTableRowModel rows;
    return rows;
}
} // namespace

const NRuntimeInfo QTableControl::s_runtimeInfo("QTableControl");

int QTableControl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTableControl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTableControl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// TakePlaceholder runs while the base class arguments are evaluated, so the old control is gone
// before the native table is made and before this control registers under the same identifier.
QTableControl::QTableControl(QControlsSupervisor* supervisor, int identifier, bool border)
    : QControl(supervisor, kTable, identifier,
               CreatePeer(TakePlaceholder(supervisor, identifier), border))
{
    // The option defaults are already set when this body runs, so the peer starts out with them.
    if (QTableControlPeer* peer = GetTablePeer())
        peer->ApplyOptions();
}

QTableControl::~QTableControl()
{
    // Scheduled callbacks carry this table as their data pointer; left in place, they would run on
    // a destroyed object.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

QTableControlPeer::Factory* QTableControl::InstallPeerFactory(QTableControlPeer::Factory* factory)
{
    QTableControlPeer::Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}

QTableControl::HistogramHandler QTableControl::SetHistogramHandler(HistogramHandler handler)
{
    const HistogramHandler previous = s_histogramHandler;
    s_histogramHandler = handler;
    return previous;
}

QTableControl::HistogramHandler QTableControl::GetHistogramHandler()
{
    return s_histogramHandler;
}

QTableControlPeer* QTableControl::GetTablePeer() const
{
    return static_cast<QTableControlPeer*>(GetPeer()); // the constructor took a table peer
}

QTableRowModel& QTableControl::GetRows() const
{
    QTableControlPeer* peer = GetTablePeer();
    return peer != nullptr ? peer->GetRows() : NoRows();
}

QBaseWindow* QTableControl::GetParentWindow() const
{
    return static_cast<QBaseWindow*>(GetSupervisor()->RuntimeCast(QBaseWindow::s_runtimeInfo));
}

QTableReportHost* QTableControl::GetReportHost() const
{
    // The cast yields null both for a missing window and for a window that is no report host.
    return dynamic_cast<QTableReportHost*>(GetParentWindow());
}

int QTableControl::OnSelectionChanged()
{
    // NotifySelectionChanged ignores this result, so an override matters to it only through its
    // side effects.
    return GetFocusedRecord();
}

NView* QTableControl::CreateCellView(int /*column*/)
{
    return nullptr;
}

void QTableControl::SetColumns(const std::vector<NString>& titles, bool internalNames,
                              bool tooltips)
{
    QTableRowModel& rows = GetRows();
    for (const NString& title : titles)
    {
        QTableColumn& column = rows.AddColumn(title);
        if (internalNames)
            column.internalName = title;
        if (tooltips)
            column.tooltip = title;
    }
    if (QTableControlPeer* peer = GetTablePeer())
    {
        // The rows are populated once, after all columns are in, rather than once per column.
        peer->SetUserSized(false);
        peer->Populate();
    }
}

void QTableControl::RemoveAllColumns()
{
    GetRows().RemoveAllColumns();
    if (QTableControlPeer* peer = GetTablePeer())
        peer->Populate();
}

QTableColumn* QTableControl::GetColumn(int index) const
{
    return GetRows().GetColumn(index);
}

QTableColumn& QTableControl::AddRowNumberColumn()
{
    return GetRows().InsertRowNumberColumn();
}

void QTableControl::Populate()
{
    if (QTableControlPeer* peer = GetTablePeer())
        peer->Populate();
}

void QTableControl::ResetContent()
{
    GetRows().ResetContent();
    // Emptying the rows is the program's doing; a changed flag left set would make a later
    // MoveFocus report it as a user's change.
    GetRows().ResetSelectionChanged();
    if (QTableControlPeer* peer = GetTablePeer())
        peer->Populate();
}

void QTableControl::RemoveRecord(int record)
{
    if (GetRows().GetRecord(record) == nullptr)
        return;
    GetRows().RemoveRecord(record);
    GetRows().ResetSelectionChanged();
    if (QTableControlPeer* peer = GetTablePeer())
        peer->Redraw();
}

int QTableControl::GetContentHeight() const
{
    QTableControlPeer* peer = GetTablePeer();
    const int rows = GetRows().GetRowCount();
    if (rows == 0 || peer == nullptr)
        return 0;
    // Ten rows of 18 pixels give 181.
    return rows * peer->GetRowHeight() + 1;
}

int QTableControl::GetFocusedRecord() const
{
    return GetRows().GetFocusedRecord();
}

void QTableControl::FocusRecord(int record)
{
    QTableRowModel& rows = GetRows();
    const int position = rows.GetPositionOfRecord(record);
    // A record without a display position cannot take the focus, and one that already has it needs
    // no call.
    if (position < 0 || position == rows.GetFocusedPosition())
        return;
    if (QTableControlPeer* peer = GetTablePeer())
        peer->SetFocusedRowKeepSelection(position);
}

// With at most one row selected, focus and selection move together by one row, starting at row 0
// when nothing has the focus. With several selected, the selection stays and only the focus jumps:
// with rows 2, 5 and 9 selected and the focus on 5, down goes to 9 and up goes to 2.
void QTableControl::MoveFocus(bool up)
{
    QTableRowModel& rows = GetRows();
    QTableControlPeer* peer = GetTablePeer();
    const int count = rows.GetRowCount();
    if (count == 0 || peer == nullptr)
        return;
    const int focused = rows.GetFocusedPosition();
    const int step = up ? -1 : 1;
    if (rows.GetSelectedCount() <= 1)
    {
        // The usual single-selection move: the selection follows the focus.
        int target = focused < 0 ? 0 : focused + step;
        // At either end the move is dropped whole: nothing is selected and no callback runs.
        if (target < 0 || target >= count)
            return;
        rows.ClearSelection();
        rows.SelectRow(target, true);
        peer->SetFocusedRowKeepSelection(target);
        if (rows.IsSelectionChanged())
        {
            // The flag is cleared before notifying, so that a change made inside a callback is not
            // wiped afterwards.
            rows.ResetSelectionChanged();
            NotifySelectionChanged();
        }
        NotifyFocusChanged();
        return;
    }
    for (int position = focused + step; position >= 0 && position < count; position += step)
        if (rows.IsRowSelected(position))
        {
            peer->SetFocusedRowKeepSelection(position);
            NotifyFocusChanged();
            return;
        }
    // No selected row lies further that way; the focus stays, and its row is only brought into
    // view.
    if (focused >= 0)
        peer->EnsureVisible(focused);
}

bool QTableControl::HasSelection() const
{
    return GetRows().GetSelectedCount() > 0;
}

void QTableControl::GetSelectedRecords(std::vector<int>& out, bool rowOrder) const
{
    const QTableRowModel& rows = GetRows();
    out.clear();
    out.reserve(std::size_t(rows.GetSelectedCount()));
    if (!rowOrder)
    {
        // Negative entries in the selection order stand for no record and are left out.
        for (int record : rows.GetSelectionOrder())
            if (record >= 0)
                out.push_back(record);
        return;
    }
    // This walk finds only records that have a display position, since it goes by rows and not by
    // the stored selection.
    for (int position = 0; position < rows.GetRowCount(); ++position)
        if (rows.IsRowSelected(position) && !rows.IsGroupRow(position))
            out.push_back(rows.GetRecordAt(position));
}

void QTableControl::GetAllRecords(std::vector<int>& out) const
{
    const QTableRowModel& rows = GetRows();
    out.clear();
    // The result is in display order, and a record without a row is not in it.
    for (int position = 0; position < rows.GetRowCount(); ++position)
        if (!rows.IsGroupRow(position))
            out.push_back(rows.GetRecordAt(position));
}

bool QTableControl::IsRecordSelected(int record) const
{
    return GetRows().IsRecordSelected(record);
}

// Works as a difference against the current selection, so rows that stay selected are not touched:
// with records 2 and 5 selected and 5 and 7 asked for, 2 leaves, 5 stays and 7 joins. On the way
// it tracks the row closest to the old focus, which then becomes the focused row if focus is set.
void QTableControl::SelectRecords(const std::vector<int>& records, bool focus)
{
    QTableRowModel& rows = GetRows();
    const int focused = rows.GetFocusedPosition();
    // So far off that the first valid position replaces it. The comparison is strict, so a tie
    // keeps the earlier find: with the focus on 10, position 12 followed by 8 leaves 12.
    int best = -1000000000;
    const auto closer = [&best, focused](int position)
    {
        if (position >= 0 && std::llabs(static_cast<long long>(position) - focused) <
                                 std::llabs(static_cast<long long>(best) - focused))
            best = position;
    };
    // The wanted records, counted by index (one index may be asked for more than once).
    std::vector<int> wanted(std::size_t(rows.GetRecordCount()), 0);
    // Indexes outside the records are dropped here. A count is set to zero once its record is
    // handled, which makes later duplicates no-ops.
    for (int record : records)
        if (record >= 0 && record < rows.GetRecordCount())
            ++wanted[std::size_t(record)];
    int last = -1; // the record of the last row handled
    bool changed = false;
    // A copy, because deselecting records below changes the model while the loop runs.
    const std::vector<int> selected = rows.GetSelectionOrder();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
    {
        const int record = *it;
        if (record >= 0 && wanted[std::size_t(record)] > 0)
        {
            wanted[std::size_t(record)] = 0;
            closer(rows.GetPositionOfRecord(record));
            last = record;
            continue;
        }
        // Negative entries count as a change as well, so a selected group row alone is enough to
        // start the clearing loop below.
        changed = true;
        if (record >= 0)
            rows.SelectRecord(record, false);
    }
    if (changed)
    {
        // Group rows leave the selection too.
        for (int position = 0; position < rows.GetRowCount(); ++position)
            if (rows.IsGroupRow(position))
                rows.SelectRow(position, false);
    }
    // Walked backwards, so the first record of the list is selected last: for 7 and 9, record 9
    // goes in first and last ends as 7.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
    {
        const int record = *it;
        // A zero count means that the record was already selected or is a repeat.
        if (record < 0 || record >= rows.GetRecordCount() || wanted[std::size_t(record)] == 0 ||
            !rows.HasRow(record))
            continue;
        wanted[std::size_t(record)] = 0;
        rows.SelectRecord(record, true);
        changed = true;
        closer(rows.GetPositionOfRecord(record));
        last = record;
    }
    // A programmatic change: no notification.
    rows.ResetSelectionChanged();
    QTableControlPeer* peer = GetTablePeer();
    if (rows.GetSelectedCount() > 0)
    {
        int target = best;
        // None of the handled records has a display position, as when their groups are collapsed.
        // The groups of the last one are opened first, because only then can its position be
        // looked up.
        if (best < 0)
        {
            (void)rows.ExpandGroupsOf(last);
            target = rows.GetPositionOfRecord(last);
        }
        // Without focus, or without a row to put it on, the new selection still has to be drawn.
        if (focus && target >= 0 && peer != nullptr)
            peer->SetFocusedRowKeepSelection(target);
        else if (peer != nullptr)
            peer->Redraw();
    }
    else if (changed && peer != nullptr)
        peer->Redraw();
}

void QTableControl::SelectRecord(int record)
{
    SelectRecords(std::vector<int>{record}, true);
}

void QTableControl::SelectAll(bool select)
{
    QTableRowModel& rows = GetRows();
    // Goes from the bottom up, so the top row is the last to be selected; group rows are included.
    for (int position = rows.GetRowCount() - 1; position >= 0; --position)
        rows.SelectRow(position, select);
    if (QTableControlPeer* peer = GetTablePeer())
        peer->Redraw();
}

// Finds the answer in one pass over the rows. Until the record's own row is met, before keeps the
// latest selected row; from there on, the first selected row is the nearest one below, and the two
// distances decide. Group rows never count.
int QTableControl::GetNearestSelectedRecord(int record) const
{
    const QTableRowModel& rows = GetRows();
    int at = -1;
    int before = -1;
    for (int position = 0; position < rows.GetRowCount(); ++position)
    {
        // The test for record >= 0 keeps a negative argument from matching a row that has no
        // record.
        if (at < 0 && rows.GetRecordAt(position) == record && record >= 0)
            at = position;
        if (!rows.IsRowSelected(position) || rows.IsGroupRow(position))
            continue;
        if (at < 0)
        {
            before = position;
            continue;
        }
        // For a record at row 5 with rows 3 and 7 selected, 2 >= 2 picks row 7; with rows 4 and 7,
        // 1 >= 2 fails and row 4 wins. If the record's own row is selected, its distance is 0 and
        // it is the answer.
        if (before < 0 || at - before >= position - at)
            return rows.GetRecordAt(position);
        return rows.GetRecordAt(before);
    }
    // Reached when no selected row lies at or below the record's row, or when the record has no
    // row at all; then the last selected row is the answer, or -1 if there is none.
    return before >= 0 ? rows.GetRecordAt(before) : -1;
}

void QTableControl::BestFitAllColumns()
{
    if (QTableControlPeer* peer = GetTablePeer())
        peer->BestFitAllColumns();
}

void QTableControl::BestFitLastColumn()
{
    if (QTableControlPeer* peer = GetTablePeer())
        peer->FitLastColumn(true);
}

void QTableControl::FitColumnsToTitles()
{
    if (QTableControlPeer* peer = GetTablePeer())
        peer->FitColumnsToTitles();
}

int QTableControl::GetWidthForColumns() const
{
    QTableControlPeer* peer = GetTablePeer();
    return peer != nullptr ? peer->GetWidthForColumns() : 0;
}

// All option setters below come through here with a pointer to their flag. The flag is stored
// before ApplyOptions, which takes no argument and so has to read it from the options. Without a
// peer the value is only stored.
void QTableControl::SetOption(bool Options::*option, bool on)
{
    m_options.*option = on;
    if (QTableControlPeer* peer = GetTablePeer())
        peer->ApplyOptions();
}

void QTableControl::SetControlSwitch(bool on)
{
    SetOption(&Options::editCells, on);
}

void QTableControl::SetColumnSortAllowed(bool on)
{
    SetOption(&Options::sortByHeader, on);
}

// GetHeaderMenu reads this flag too, but only for the entry that adds a column; the entries of the
// group-by strip do not depend on it.
void QTableControl::SetPaintSwitch(bool on)
{
    SetOption(&Options::groupByMenu, on);
}

void QTableControl::SetLayoutSwitch(bool on)
{
    SetOption(&Options::hideUnfocusedSelection, on);
}

void QTableControl::SetStripedRows(bool on)
{
    SetOption(&Options::stripedRows, on);
}

void QTableControl::SetControlValue(bool on)
{
    SetOption(&Options::stretchLastColumn, on);
}

void QTableControl::SetRowDragging(bool on)
{
    SetOption(&Options::dragRows, on);
}

void QTableControl::SetHeaderShown(bool on)
{
    SetOption(&Options::header, on);
}

void QTableControl::SetGridLines(bool on)
{
    SetOption(&Options::gridLines, on);
}

// The focused record is read when the callback runs, so a delayed call reports the focus of that
// moment and not the one at scheduling time.
void QTableControl::FireFocusCallback()
{
    if (m_focusCallback != nullptr)
        m_focusCallback(this, GetFocusedRecord());
}

void QTableControl::FireSelectionCallback()
{
    if (m_selectionCallback != nullptr)
        m_selectionCallback(this);
}

// Static because the manager takes a plain function and a data pointer; data must be the table
// that scheduled it.
void QTableControl::OnFocusDelayPassed(void* data)
{
    static_cast<QTableControl*>(data)->FireFocusCallback();
}

void QTableControl::OnSelectionDelayPassed(void* data)
{
    static_cast<QTableControl*>(data)->FireSelectionCallback();
}

// The virtual hook runs first, so an override that moves the focus does so before a callback reads
// it. The selection callback is run or scheduled ahead of the focus callback.
void QTableControl::NotifySelectionChanged()
{
    (void)OnSelectionChanged();
    // Opened ahead of the callbacks, so that undoable work done in an immediate callback falls
    // into the new batch.
    NUndoList::OpenBatch();
    if (m_selectionCallback != nullptr)
    {
        // The delay counts from the last change, so holding an arrow key down leads to one call at
        // the end rather than one per row.
        if (m_delaySelection)
            QDelayedCallbackManager::Get().Schedule(kCallbackDelay, &OnSelectionDelayPassed, this);
        else
            FireSelectionCallback();
    }
    // A changed selection also reports the focus, even if the focused row is the same as before.
    if (m_focusCallback != nullptr)
    {
        if (m_delayFocus)
            QDelayedCallbackManager::Get().Schedule(kCallbackDelay, &OnFocusDelayPassed, this);
        else
            FireFocusCallback();
    }
}

void QTableControl::NotifyFocusChanged()
{
    const QTableRowModel& rows = GetRows();
    const int position = rows.GetFocusedPosition();
    // This path is delayed whatever m_delayFocus says. A position below 0 means that no row has
    // the focus, and that is reported too.
    if (m_focusCallback != nullptr && (position < 0 || !rows.IsGroupRow(position)))
        QDelayedCallbackManager::Get().Schedule(kCallbackDelay, &OnFocusDelayPassed, this);
}

void QTableControl::NotifyColumnsChanged(QTableColumn* column)
{
    if (m_columnCallback != nullptr)
        m_columnCallback(this, column);
}

void QTableControl::NotifyDropped()
{
    if (m_dropCallback != nullptr)
        m_dropCallback(this);
}

void QTableControl::NotifyCopyKey()
{
    if (QControlsSupervisor* supervisor = GetSupervisor())
        supervisor->OnControlNotify(this, 0);
}

std::vector<QTableControl::MenuEntry> QTableControl::GetHeaderMenu(const QTableColumn* column,
                                                                   bool onGroupBy) const
{
    const QTableRowModel& rows = GetRows();
    std::vector<MenuEntry> entries;
    if (onGroupBy)
    {
        // Removal is offered only while another grouped column would remain; for a single one,
        // hiding the strip is the way out.
        if (column != nullptr && rows.GetGroupOrder().size() > 1)
            entries.push_back({kRemoveFromGroupBy, "Remove from group by"});
        if (column != nullptr || rows.IsGroupByShown())
            entries.push_back({kHideGroupBy, "Hide group by"});
        return entries;
    }
    // A column without a title, like a click beside the columns, gets no menu, since an empty list
    // makes TrackHeaderMenu return at once.
    if (column == nullptr || column->title.IsEmpty())
        return entries;
    entries.push_back({kBestFit, "Best fit"});
    entries.push_back({kBestFitAll, "Best fit All"});
    if (m_options.groupByMenu && column->groupable)
    {
        entries.push_back({0, ""});
        entries.push_back(
            {kAddToGroupBy, rows.IsGroupByShown() ? "Add to group by" : "Show in group by"});
    }
    // The histogram needs a report window that is a table report, a numeric column and an
    // installed handler; RunHeaderCommand tests all but the numeric column again.
    const QTableReportHost* host = GetReportHost();
    if (host != nullptr && host->IsTableReport() && column->numeric &&
        s_histogramHandler != nullptr)
    {
        entries.push_back({0, ""});
        entries.push_back({kShowHistogram, "Show Cumulative Histogram"});
    }
    return entries;
}

void QTableControl::HideGroupBy()
{
    QTableRowModel& rows = GetRows();
    // A copy, because each removal changes the model's own order. Every grouped column becomes
    // visible again, as grouping had hidden it.
    const std::vector<int> order = rows.GetGroupOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        rows.RemoveFromGroupOrder(*it);
        if (QTableColumn* grouped = rows.FindColumnOfItem(*it))
            grouped->visible = true;
    }
    rows.ShowGroupBy(false);
    Populate();
}

void QTableControl::RunHeaderCommand(int id, QTableColumn* column)
{
    QTableRowModel& rows = GetRows();
    QTableControlPeer* peer = GetTablePeer();
    switch (id)
    {
    // Commands may arrive without a column or peer, so each case tests what it needs; the redraw
    // at the end happens for any id.
    case kBestFit:
        if (column != nullptr && peer != nullptr)
            peer->BestFitColumn(column->item);
        break;
    case kBestFitAll:
        BestFitAllColumns();
        break;
    case kShowHistogram:
    {
        const QTableReportHost* host = GetReportHost();
        if (column != nullptr && host != nullptr && host->IsTableReport() &&
            s_histogramHandler != nullptr)
            s_histogramHandler(*this, *column);
        break;
    }
    case kHideGroupBy:
        HideGroupBy();
        break;
    case kAddToGroupBy:
        if (column == nullptr)
            break;
        // A grouped column leaves the ordinary columns until it is ungrouped. Order, visibility
        // and strip are all set before Populate, so that it sees the finished state.
        rows.AddToGroupOrder(column->item);
        column->visible = false;
        rows.ShowGroupBy(true);
        Populate();
        break;
    case kRemoveFromGroupBy:
        if (column == nullptr)
            break;
        rows.RemoveFromGroupOrder(column->item);
        column->visible = true;
        // With columns A and B grouped, removing A leaves B and only populates; removing B then
        // empties the order, and HideGroupBy takes the strip away and populates itself.
        if (rows.GetGroupOrder().empty())
            HideGroupBy();
        else
            Populate();
        break;
    default:
        break;
    }
    if (peer != nullptr)
        peer->Redraw();
}

void QTableControl::TrackHeaderMenu(QTableColumn* column, bool onGroupBy, const QPoint& screenPoint)
{
    const std::vector<MenuEntry> entries = GetHeaderMenu(column, onGroupBy);
    if (entries.empty())
        return;
    Menu menu;
    for (const MenuEntry& entry : entries)
    {
        if (entry.id == 0)
            menu.AddSeparator();
        else
            menu.AddItem(entry.id, NStr(entry.text));
    }
    PopUpMenu popUp(menu);
    QBaseWindow* window = GetParentWindow();
    // The rectangle has equal corners, so the menu is placed against a single point; without a
    // parent window the point is passed directly.
    const int chosen =
        window != nullptr
            ? popUp.TrackAtRect(*window, QRect(screenPoint.x, screenPoint.y, screenPoint.x,
                                               screenPoint.y))
            : popUp.Track(screenPoint);
    // Zero means that nothing was chosen, which is why the commands are numbered from 1 and 0 is
    // free to mark separators.
    if (chosen == 0)
        return;
    RunHeaderCommand(chosen, column);
    // Only the group-by commands are left, and they change the columns. The column may be null
    // after kHideGroupBy, so the column callback has to accept null.
    if (chosen != kBestFit && chosen != kBestFitAll && chosen != kShowHistogram)
        NotifyColumnsChanged(column);
}
