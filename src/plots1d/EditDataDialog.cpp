/*
 * Edits the curve list of a plot as a table. The dialog works on copies of the curves, kept in
 * m_curves under a key that each row carries in its first cell, so rows can move while their
 * curves stay put. The commands add, remove, reorder or change these copies; Apply then writes the
 * cells back into them and moves them into the list. ShowDisplayedData drives the whole sequence
 * and has the window take up the new curves. Adding from the mouse closes the dialog and leaves a
 * pending list from which the next opening starts.
 */
#include "plots1d/EditDataDialog.h"

#include "annotation/Annotation.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "command/CommandHost.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "plots1d/ChooseCoordDlg.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/IntervalMouseTask.h"
#include "plots1d/Plot1dCoordinates.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr int kResourceId = 10180;
constexpr int kTablePlaceholder = 1100;
constexpr int kAdd = 39001;
constexpr int kFromMouse = 39331;
constexpr int kFromSelection = 39332;
constexpr int kByCoordinate = 39333;
constexpr int kRemove = 39602;
constexpr int kMoveUp = 39605;
constexpr int kMoveDown = 39606;
const char* const kPlotCategory = "Plot1d";
// The position of a name is the code its combo entry stores: choosing "Median" gives function 2. A
// changed order would change what the codes select.
const char* const kFunctions[] = {"Max", "Mean", "Median", "Sum"};

/// The dialogs that run, by the rows of their tables: the cells' callbacks know only the rows.
std::vector<std::pair<QTableRowModel*, EditDataDialog*>>& Dialogs()
{
    // Filled by the constructor and cleaned by the destructor, so an entry lives exactly as long
    // as its dialog.
    static std::vector<std::pair<QTableRowModel*, EditDataDialog*>> dialogs;
    return dialogs;
}

NString KindName(int kind)
{
    return NString(NStr(kind == Data1d::kChromatogram ? "Chromatogram" : "Mass Spectrum"));
}
} // namespace

EditDataDialog::EditDataDialog(Data1dPlotReport& window, const Data1dManager& list)
    : QDialog(QWindowResource(kResourceId), &window, QApplication::Get(), true, nullptr),
      m_window(window), m_table(new QTableControl(this, kTablePlaceholder, true)),
      m_addedCount(list.GetAddedCount()), m_kind(list.GetKind()), m_mergedUnit(list.GetMergedUnit())
{
    SetTitle(NStr("Displayed Data"));
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        // The split button comes first, because the three popup entries are attached to it by its
        // id kAdd.
        bar->AddSplitButton(ToolBarButton(kAdd, NStr("Add"), 307), false);
        bar->AddButtonToPopup(kAdd, ToolBarButton(kFromMouse, NStr("From next mouse click"), 0),
                              false);
        bar->AddButtonToPopup(kAdd, ToolBarButton(kFromSelection, NStr("From selected objects"), 0),
                              false);
        bar->AddButtonToPopup(kAdd, ToolBarButton(kByCoordinate, NStr("By coordinate..."), 0),
                              false);
        bar->AddButton(ToolBarButton(kRemove, NStr("Remove"), 637), false);
        bar->AddButton(ToolBarButton(kMoveDown, NStr("Move Down"), 634), true);
        bar->AddButton(ToolBarButton(kMoveUp, NStr("Move Up"), 633), false);
    }
    m_table->SetAnchors({true, true, true, true});
    m_table->SetColumns({NString(NStr("Annotation")), NString(NStr("Type")), NString(NStr("Coord")),
                         NString(NStr("MS-Run")), NString(NStr("Visible")), NString(NStr("Color"))},
                        false);
    m_table->SetColumnSortAllowed(false);
    m_table->SetRowDragging(true);
    QTableRowModel& rows = m_table->GetRows();
    // Sorting is off since the order of the rows is set by the user, by dragging or with Move Up
    // and Move Down, and becomes the order of the curves.
    for (int i = 0; i < rows.GetColumnCount(); ++i)
        rows.GetColumn(i)->sortable = false;
    if (QTableColumn* type = rows.FindColumnOfItem(kTypeItem))
    {
        type->editable = true;
        for (int code = 0; code < 4; ++code)
            type->constraints.push_back({NString(NStr(kFunctions[code])), code});
    }
    // "Coord" cells open the coordinate dialog from their edit button.
    if (QTableColumn* coord = rows.FindColumnOfItem(kCoordItem))
        coord->comboButton = true;
    rows.SetMultipleSelection(false);
    // OnCoordEdit finds its way back to this dialog through this entry.
    Dialogs().emplace_back(&rows, this);
    for (int i = 0; i < list.GetCount(); ++i)
    {
        const int key = m_nextKey++;
        // A copy, so edits to a row leave the plot's own curve alone until Apply, and the caller
        // may delete the list once the constructor is done.
        m_curves[key] = std::make_unique<Data1d>(list.GetCurve(i));
        FillRecord(rows.AddRecord(), key);
    }
    m_table->Populate();
    m_table->BestFitAllColumns();
    if (rows.GetRecordCount() > 0)
        m_table->SelectRecord(0);
    if (QControlPeer* peer = m_table->GetPeer())
        peer->SetFocus();
    if (CommandHost::Get().GetMouseModeKind() == 6)
        NextClickMode::RestoreMouseMode();
    MoveTo(QPoint(100, 150), nullptr);
    SetSize(QPoint(600, 400));
}

// Without this the table of running dialogs would keep a pointer to a destroyed one.
EditDataDialog::~EditDataDialog()
{
    auto& dialogs = Dialogs();
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                                 [this](const auto& entry) { return entry.second == this; }),
                  dialogs.end());
}

// Appends the cells in the order of the column titles; CommitRow later reads them back by item
// index, so a cell added or moved here must match there. The key must already be in m_curves, as
// at() throws otherwise.
void EditDataDialog::FillRecord(QTableRecord& record, int key)
{
    const Data1d& curve = *m_curves.at(key);
    NString text;
    curve.GetObjectName(text);
    // The first cell keeps the curve's key; it moves with the row.
    record.AddItem(text).SetValue(key);
    // A negative function means that there is nothing to combine, so the cell is a fixed dash
    // instead of a combo box. CommitRow reads such a cell back as -1.
    if (curve.GetFunction() < 0)
        record.AddItem(NStr("-")).editable = false;
    else
        (void)record.AddComboItem(curve.GetFunction());
    curve.GetRangeText(text);
    QTableCell& coord = record.AddItem(text);
    // The text can't be typed over; the edit button calls OnCoordEdit, which opens the coordinate
    // dialog.
    coord.editable = false;
    coord.editCallback = &OnCoordEdit;
    const Gel* run = curve.GetMSRun();
    record.AddItem(run != nullptr ? NString(run->GetName()) : NString()).editable = false;
    (void)record.AddCheckItem(curve.IsVisible());
    (void)record.AddColorItem(curve.GetColor());
}

// Gives -1 when the record or its first cell is missing.
int EditDataDialog::KeyOf(int record) const
{
    const QTableRecord* row = m_table->GetRows().GetRecord(record);
    const QTableCell* cell = row != nullptr ? row->GetCell(kAnnotationItem) : nullptr;
    return cell != nullptr ? cell->GetValue() : -1;
}

int EditDataDialog::GetRowCount() const
{
    return m_table->GetRows().GetRecordCount();
}

// Takes a position in the table, which is first translated to a record index; the other methods
// take the record index directly. Null when the row has no curve.
Data1d* EditDataDialog::GetRowCurve(int position) const
{
    const auto found = m_curves.find(KeyOf(m_table->GetRows().GetRecordAt(position)));
    return found != m_curves.end() ? found->second.get() : nullptr;
}

// Replaces a row by a freshly filled one in the same place. The key is read before the row goes,
// and the new row is appended and then moved back: with four records and record 1 rebuilt, the new
// one arrives at index 3 and moves to 1.
void EditDataDialog::RebuildRecord(int record)
{
    QTableRowModel& rows = m_table->GetRows();
    const int key = KeyOf(record);
    if (key < 0)
        return;
    rows.RemoveRecord(record);
    QTableRecord& added = rows.AddRecord();
    FillRecord(added, key);
    rows.MoveRecord(added.GetIndex(), record);
    m_table->Populate();
    m_table->SelectRecord(record);
}

bool EditDataDialog::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    case kFromMouse:
        // The rows become the pending list; the next click reopens the dialog.
        if (NextClickMode::EnterMouseMode(m_kind, NStr("Add from mouse"), &m_window, this))
        {
            m_addingFromMouse = true;
            EndDialog(kCancelled);
        }
        return true;
    case kFromSelection:
    {
        NDynamicArray<OverlayAnnotation*> objects;
        NDynamicArray<GelPane*> panes;
        if (Sheet* sheet = GetCurrentSheet())
            sheet->GetAllPanes(panes);
        // Gathers the selection from every pane of the sheet, not just from one image; AddObjects
        // drops the objects that already have a row.
        for (GelPane* pane : panes)
            if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
                if (layer->GetContainer() != nullptr)
                {
                    NDynamicArray<OverlayAnnotation*> selected;
                    layer->GetContainer()->GetSelectedOverlays(selected);
                    for (OverlayAnnotation* object : selected)
                        (void)objects.Add(object);
                }
        AddObjects(objects, -1);
        return true;
    }
    case kByCoordinate:
    {
        NDynamicArray<GelPane*> panes;
        if (Sheet* sheet = GetCurrentSheet())
            sheet->GetAllPanes(panes);
        int function = -1;
        NDynamicArray<OverlayAnnotation*> objects;
        if (CreateCoordinateObjects(m_kind, KindName(m_kind), panes, function, objects))
            AddObjects(objects, function);
        return true;
    }
    case kRemove:
        RemoveSelectedRow();
        return true;
    case kMoveUp:
    case kMoveDown:
        MoveSelectedRow(message.number == kMoveUp);
        return true;
    default:
        return QDialog::DoCommand(message);
    }
}

// Adds a row and a curve for each object, from last to first. Null objects and those that already
// have a curve are skipped; as m_curves grows during the loop, an object listed twice is added
// once.
void EditDataDialog::AddObjects(const NDynamicArray<OverlayAnnotation*>& objects, int function)
{
    QTableRowModel& rows = m_table->GetRows();
    const int firstNew = rows.GetRecordCount();
    Data1dManager* own = m_window.GetCurves();
    for (int i = objects.GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotation* object = objects[i];
        const bool shown = std::any_of(m_curves.begin(), m_curves.end(),
                                       [object](const auto& entry)
                                       { return entry.second->GetObject() == object; });
        if (object == nullptr || shown)
            continue;
        // While the window's list has no units, the object's MS-Run supplies them. They are set on
        // that list itself and copied to m_mergedUnit, which the new curve receives below.
        if (own != nullptr && own->GetMergedUnit() == 0)
        {
            own->SetUnitsFromMSRun(&object->GetPane().GetGel());
            m_mergedUnit = own->GetMergedUnit();
        }
        Annotation& annotation = object->GetAnnotation();
        // An existing label of this category keeps its value; only a missing one is set.
        if (annotation.FindLabel(NStr(kPlotCategory)) == nullptr)
            (void)annotation.SetLabel(NStr(kPlotCategory), NStr("0"));
        // The counter grows with each addition and isn't lowered by a removal. Starting from 0
        // with a palette of more than three colours, three additions and one removal leave it at
        // 3, so the next curve takes entry 3 and not the colour of the last one added.
        const QColor color = Data1dManager::kPalette[std::size_t(
            m_addedCount % int(Data1dManager::kPalette.size()))];
        ++m_addedCount;
        const int key = m_nextKey++;
        m_curves[key] = std::make_unique<Data1d>(object, m_kind, function, color, m_mergedUnit);
        FillRecord(rows.AddRecord(), key);
    }
    m_table->Populate();
    // The old row count is the index of the first new row. If every object was skipped, the
    // selection stays as it was.
    if (rows.GetRecordCount() > firstNew)
        m_table->SelectRecord(firstNew);
}

// The callback receives only the row model, so the dialog is looked up by the model's address; an
// unknown model is ignored.
void EditDataDialog::OnCoordEdit(QTableRowModel& rows, int record, int /*item*/)
{
    for (const auto& [model, dialog] : Dialogs())
        if (model == &rows)
        {
            dialog->EditCoordinate(record);
            return;
        }
}

void EditDataDialog::EditCoordinate(int record)
{
    const auto found = m_curves.find(KeyOf(record));
    if (found == m_curves.end())
        return;
    Data1d& curve = *found->second;
    const Gel* run = curve.GetMSRun();
    if (run == nullptr)
        return;
    // The object's range lies across the data: a chromatogram is extracted over a range along x, a
    // mass spectrum over one along y.
    const bool alongX = m_kind == Data1d::kChromatogram;
    const CoordChooser chooser(*run, alongX);
    NString name;
    curve.GetObjectName(name);
    const NString title(NStr("Edit '"), name, NStr("'"));
    // The chooser works in pixels, so the curve's stored axis values are converted before they are
    // passed in.
    ChooseCoordDlg dialog(*run, alongX, GetAxisUnitName(curve.GetMergedUnit()), title,
                          chooser.ToPixel(curve.GetObjectLow(), CoordChooser::kValueUnit),
                          chooser.ToPixel(curve.GetObjectHigh(), CoordChooser::kValueUnit));
    if (curve.GetFunction() >= 0)
        dialog.SetFunction(curve.GetFunction());
    // Equal ends open the dialog as a single coordinate instead of an interval.
    dialog.SetInterval(curve.GetObjectLow() != curve.GetObjectHigh());
    if (!dialog.RunModal())
        return;
    double low = 0.0;
    double high = 0.0;
    dialog.GetValues(low, &high);
    SetRowCoordinate(record, low, high, dialog.IsInterval(), dialog.GetFunction());
}

// Changes the copied curve and its row only; the annotation's rectangle follows in CommitRow.
void EditDataDialog::SetRowCoordinate(int record, double low, double high, bool interval,
                                      int function)
{
    const auto found = m_curves.find(KeyOf(record));
    if (found == m_curves.end())
        return;
    Data1d& curve = *found->second;
    // A single coordinate leaves nothing to combine, so both ends become low and the function
    // becomes -1, whatever was chosen. A true interval may come in either order: 700 and 500 are
    // stored as 500 to 700.
    if (!interval || low == high)
    {
        high = low;
        function = -1;
    }
    curve.SetObjectRange(std::min(low, high), std::max(low, high));
    curve.SetFunction(function);
    RebuildRecord(record);
}

void EditDataDialog::RemoveSelectedRow()
{
    std::vector<int> selected;
    m_table->GetSelectedRecords(selected, true);
    if (selected.size() != 1)
        return;
    const int record = selected[0];
    // The curve goes first, while the row that holds its key still exists.
    m_curves.erase(KeyOf(record));
    m_table->RemoveRecord(record);
    m_table->Populate();
    const int count = m_table->GetRows().GetRecordCount();
    // Selects the row that moved up into the gap, or the new last one: after removing record 3 of
    // four, min(3, 2) selects record 2.
    if (count > 0)
        m_table->SelectRecord(std::min(record, count - 1));
}

void EditDataDialog::MoveSelectedRow(bool up)
{
    std::vector<int> selected;
    m_table->GetSelectedRecords(selected, true);
    QTableRowModel& rows = m_table->GetRows();
    if (selected.size() != 1)
        return;
    const int record = selected[0];
    const int other = up ? record - 1 : record + 1;
    // The first row can't move up nor the last one down; the command then does nothing.
    if (other < 0 || other >= rows.GetRecordCount())
        return;
    // Only the row moves. Its curve stays in m_curves under the same key.
    rows.MoveRecord(record, other);
    m_table->Populate();
    m_table->SelectRecord(other);
}

// Brings the curve up to date with its row, then moves the annotation to the curve's range.
// Visibility, colour and function are taken over even when the curve has no annotation or MS-Run;
// the rectangle needs both.
void EditDataDialog::CommitRow(int record)
{
    const QTableRecord* row = m_table->GetRows().GetRecord(record);
    const auto found = m_curves.find(KeyOf(record));
    if (row == nullptr || found == m_curves.end())
        return;
    Data1d& curve = *found->second;
    if (const QTableCell* visible = row->GetCell(kVisibleItem))
        curve.SetVisible(visible->GetValue() != 0);
    if (const QTableCell* color = row->GetCell(kColorItem))
        curve.SetColor(color->GetColor());
    if (const QTableCell* type = row->GetCell(kTypeItem))
        curve.SetFunction(type->GetKind() == QTableCell::Kind::Combo ? type->GetValue() : -1);
    Annotation* annotation = curve.GetAnnotation();
    const Gel* run = curve.GetMSRun();
    if (annotation == nullptr || run == nullptr)
        return;
    const bool chromatogram = m_kind == Data1d::kChromatogram;
    // Index of the axis the object's range lies on, in the (x, y) pairs given to ValueToPixel; the
    // other value stays 0 and its pixel is not used.
    const int which = chromatogram ? 0 : 1;
    double low[2] = {0.0, 0.0};
    double high[2] = {0.0, 0.0};
    low[which] = curve.GetObjectLow();
    high[which] = curve.GetObjectHigh();
    const QPoint a = run->ValueToPixel(low);
    const QPoint b = run->ValueToPixel(high);
    // Starts from the present rectangle, so the two sides along the data direction stay as they
    // are.
    QRect rect = annotation->GetRect();
    if (chromatogram)
    {
        // Sorted again in pixels, since rising axis values need not mean rising pixels.
        rect.left = std::min(a.x, b.x);
        rect.right = std::max(a.x, b.x);
    }
    else
    {
        rect.top = std::min(a.y, b.y);
        rect.bottom = std::max(a.y, b.y);
    }
    // Two different values can fall on the same pixel: if both ends of a range land on column 120,
    // left equals right, and the curve becomes a single line with function -1.
    const bool single = chromatogram ? rect.left == rect.right : rect.top == rect.bottom;
    if (single)
        curve.SetFunction(-1);
    // Neither the range in pixels nor the function changed since the last preparation, so the data
    // needn't be prepared again.
    if (rect == annotation->GetRect() && curve.GetFunction() == curve.GetLastFunction())
        return;
    // The rectangle is set before Prepare, so that the data is prepared for the object's new
    // place.
    annotation->SetRect(rect);
    curve.Prepare();
}

// Replaces the contents of list by the curves of the rows, in record order. The curves are moved
// out of the dialog, so this works once per dialog. Redrawing is left to the caller, through
// CurvesChanged.
void EditDataDialog::Apply(Data1dManager& list)
{
    const bool own = &list == m_window.GetCurves();
    // The layers draw the curves about to go.
    if (own)
        m_window.ClearLayers();
    // The dialog's curves are copies, so emptying the list leaves them intact.
    list.Clear();
    QTableRowModel& rows = m_table->GetRows();
    for (int record = 0; record < rows.GetRecordCount(); ++record)
    {
        CommitRow(record);
        const auto found = m_curves.find(KeyOf(record));
        if (found == m_curves.end())
            continue;
        list.AddCurve(std::move(found->second));
        // The moved-from entry holds a null pointer, which the searches through m_curves would
        // dereference, so it is erased at once.
        m_curves.erase(found);
    }
    // Carries the colour counter over, so the next addition continues in the palette where this
    // dialog stopped.
    list.SetAddedCount(m_addedCount);
    // Comes last, because the new layers are made from the curves now in the list.
    if (own)
        m_window.RebuildLayers();
}

void ShowDisplayedData(Data1dPlotReport& window)
{
    Data1dManager* pending = NextClickMode::GetPendingList();
    // A pending edit belongs to the window it was started from. For another window the user must
    // agree to drop it, otherwise nothing opens.
    if (pending != nullptr && NextClickMode::GetTarget() != &window)
    {
        if (!NextClickMode::AskToDropPendingEdit())
            return;
        NextClickMode::DeletePendingList();
        pending = nullptr;
    }
    // Rows left over from adding by mouse take precedence over the window's own curves, so edits
    // made before the click are not lost.
    const Data1dManager* list = pending != nullptr ? pending : window.GetCurves();
    if (list == nullptr)
        return;
    EditDataDialog dialog(window, *list);
    // The order matters: the constructor has copied the curves by now, and the dialog may create a
    // new pending list while it runs, which must survive this call.
    NextClickMode::DeletePendingList();
    if (!dialog.RunModal())
        return;
    NextClickMode::ClearTarget();
    if (Data1dManager* own = window.GetCurves())
        dialog.Apply(*own);
    // Updates units and full range from the new curves and redraws, which Apply does not do.
    window.CurvesChanged();
    if (NextClickMode::GetPendingList() == nullptr)
        NextClickMode::ClearTarget();
}
