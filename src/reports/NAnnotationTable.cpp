/*
 * Supplies the rows, columns and cell values of the annotation table. The first nine columns are
 * served by one value function each, from a shared list built once; category columns follow and
 * are looked up by caption. SetAnnotations brings both the rows and the category columns, so it
 * has to run again when either may have changed. Rows only observe their annotations, so reading,
 * editing and collecting objects go through GetAnnotation and handle null. SetItemValue turns a
 * tick into text, which then takes the path of typed text.
 */
#include "reports/NAnnotationTable.h"

#include "annotation/Annotation.h"
#include "base/NStr.h"
#include "command/ClickCmd.h"
#include "command/NUndoList.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/ImageAxes.h"
#include "reports/CategoryCells.h"
#include "reports/ColumnSync.h"
#include "reports/ColumnWithCallback.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>

namespace
{
using Value = NTable::ItemValue;

bool IsSet(int coordinate)
{
    return coordinate != Annotation::kNoPosition;
}

/// Width and height of the rectangle, each 0 when negative.
int WidthOf(const QRect& rect)
{
    // Both edges belong to the rectangle, hence the 1: left 10 and right 14 give 5, while left 10
    // and right 8 give -1 and so 0.
    return std::max(rect.right - rect.left + 1, 0);
}

int HeightOf(const QRect& rect)
{
    return std::max(rect.bottom - rect.top + 1, 0);
}

/// The axis value of the pixel on axis (0 or 1); kNoValue when there is none.
double AxisValue(const Annotation& annotation, int x, int y, int axis)
{
    const Gel* gel = annotation.GetGel();
    if (gel == nullptr)
        return kNoValue;
    // Preset so that an axis the conversion leaves unwritten counts as having no value.
    double values[2] = {kNoValue, kNoValue};
    gel->PixelToValue(QPoint(x, y), values);
    return values[axis];
}

void SetReal(double value, Value& out)
{
    if (value == kNoValue)
        out.SetUndefined(Value::kReal);
    else
        out.SetNumber(value, Value::kReal);
}

void FileName(Annotation& annotation, Value& out)
{
    const Gel* gel = annotation.GetGel();
    if (gel == nullptr)
        out.SetText(NStr::Empty());
    else
        out.SetGelName(gel->GetName(), gel->GetId().GetPath().GetString());
}

void PeakId(Annotation& annotation, Value& out)
{
    if (annotation.GetLinkedPeak() == nullptr)
        out.SetUndefined(Value::kInteger);
    else
        out.SetInt(annotation.GetLinkedPeakId());
}

void PixelX(Annotation& annotation, Value& out)
{
    const int left = annotation.GetRect().left;
    if (IsSet(left))
        out.SetInt(left);
    else
        out.SetUndefined(Value::kInteger);
}

void PixelY(Annotation& annotation, Value& out)
{
    const int top = annotation.GetRect().top;
    if (IsSet(top))
        out.SetInt(top);
    else
        out.SetUndefined(Value::kInteger);
}

void RealX(Annotation& annotation, Value& out)
{
    const QRect rect = annotation.GetRect();
    SetReal(AxisValue(annotation, rect.left, rect.top, 0), out);
}

void RealY(Annotation& annotation, Value& out)
{
    const QRect rect = annotation.GetRect();
    SetReal(AxisValue(annotation, rect.left, rect.top, 1), out);
}

void Type(Annotation& annotation, Value& out)
{
    const QRect rect = annotation.GetRect();
    const bool oneWide = WidthOf(rect) == 1;
    const bool oneHigh = HeightOf(rect) == 1;
    // Stays for whatever is not exactly one pixel in either direction; 1 wide by 5 high gives
    // Column, 5 by 1 Row and 1 by 1 Pixel.
    const char* type = "Rect";
    if (oneWide && oneHigh)
        type = "Pixel";
    else if (oneWide)
        type = "Column";
    else if (oneHigh)
        type = "Row";
    out.SetText(NStr(type));
}

/// The extent along axis between (left, top) and (right, bottom); none for an extent of one
/// pixel or without axis values.
void Extent(Annotation& annotation, int axis, Value& out)
{
    const QRect rect = annotation.GetRect();
    const int size = axis == 0 ? WidthOf(rect) : HeightOf(rect);
    const double from = AxisValue(annotation, rect.left, rect.top, axis);
    const double to = AxisValue(annotation, rect.right, rect.bottom, axis);
    // The difference runs from the first pixel's value to the last one's: pixels 10 to 14 span
    // four steps although the size is 5, and the result is negative where the axis values fall.
    // For a single pixel both ends are the same, so the cell stays undefined instead of showing 0.
    if (size == 1 || from == kNoValue || to == kNoValue)
        out.SetUndefined(Value::kReal);
    else
        out.SetNumber(to - from, Value::kReal);
}

void RealWidth(Annotation& annotation, Value& out)
{
    Extent(annotation, 0, out);
}

void RealHeight(Annotation& annotation, Value& out)
{
    Extent(annotation, 1, out);
}

/// The fixed columns with their value functions.
class FixedAnnotationColumns : public ColumnWithCallback<NAnnotationTable, Annotation>
{
public:
    FixedAnnotationColumns()
    {
        // The nine calls must agree with kFixedColumnCount: GetItemValue sends lower column
        // indexes to these functions and treats the rest as categories.
        AddColumn(2, &FileName, true);
        AddColumn(30, &PeakId, true);
        AddColumn(31, &PixelX, true);
        AddColumn(32, &PixelY, true);
        AddColumn(40, &RealX, true);
        AddColumn(41, &RealY, true);
        AddColumn(107, &Type, true);
        AddColumn(108, &RealWidth, true);
        AddColumn(109, &RealHeight, true);
    }
};

/// Built once, never changed afterwards.
const FixedAnnotationColumns& FixedColumns()
{
    static const FixedAnnotationColumns columns;
    return columns;
}

void OpenBatchOnIdle(void*)
{
    NUndoList::OpenBatch();
}
} // namespace

NAnnotationTable::NAnnotationTable()
{
    m_columns = FixedColumns().GetColumns();
}

const NColumnArray& NAnnotationTable::GetFixedColumns()
{
    return FixedColumns().GetColumns();
}

void NAnnotationTable::SetAnnotations(const std::vector<Annotation*>& annotations)
{
    // A copy, because the shared fixed list must not receive category columns.
    NColumnArray columns = FixedColumns().GetColumns();
    SyncCategoryColumns(columns);
    SetColumns(columns);
    m_rows.clear();
    for (Annotation* annotation : annotations)
        m_rows.emplace_back(annotation);
}

Annotation* NAnnotationTable::GetAnnotation(int row) const
{
    // Null for a row out of range and for one whose annotation was deleted; in the second case the
    // row count stays as it was.
    return row >= 0 && row < GetRowCount() ? m_rows[std::size_t(row)].Get() : nullptr;
}

NString NAnnotationTable::GetName() const
{
    return NString("Annotation Table");
}

void NAnnotationTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    out.RemoveAll();
    for (const int row : records)
    {
        Annotation* annotation = GetAnnotation(row);
        Gel* gel = annotation != nullptr ? annotation->GetGel() : nullptr;
        if (gel == nullptr)
            continue;
        // Annotation and linked peak carry the same row number, so either of them leads back to
        // the row.
        GelObjects::GelObject& entry = out.FindOrAddGel(*gel, -1);
        (void)entry.AddAnnotation(*annotation, row);
        if (BaseSpot* peak = annotation->GetLinkedPeak())
            (void)entry.AddObject(*peak, row);
    }
}

bool NAnnotationTable::SetItemValue(int row, int column, const ItemValue& value)
{
    if (column >= kFixedColumnCount && column < int(m_columns.size()) &&
        m_columns[std::size_t(column)].propertyId == kCategoryProperty)
    {
        // A tick is passed on as the category's own name: in a column captioned Keratin, 1 writes
        // the text Keratin and 0 an empty text.
        const NString text =
            value.GetValue() != 0.0 ? m_columns[std::size_t(column)].caption : NString();
        (void)SetItemText(row, column, NStr::Empty(), text);
        // Put off to idle time so that the new undo batch is opened after this edit has finished,
        // not during it.
        QDelayedCallbackManager::Get().Schedule(0, &OpenBatchOnIdle, nullptr);
    }
    return true;
}

bool NAnnotationTable::SetItemText(int row, int column, const NBaseString&,
                                   const NBaseString& newText)
{
    Annotation* annotation = GetAnnotation(row);
    if (annotation == nullptr)
        return false;
    // The edit may delete the annotation, after which GetAnnotation returns null for this row; the
    // local pointer must not be used past this call.
    return EditCategoryCell(GetClickCommand(ClickAction::EditLabel), *annotation, *this, column,
                            newText);
}

void NAnnotationTable::GetItemValue(int row, int column, ItemValue& out)
{
    Annotation* annotation = GetAnnotation(row);
    if (annotation == nullptr || column < 0 || column >= int(m_columns.size()))
    {
        out.SetUndefined(ItemValue::kText);
        return;
    }
    if (column < kFixedColumnCount)
    {
        (void)FixedColumns().GetValue(column, *annotation, out);
        return;
    }
    const NString& category = m_columns[std::size_t(column)].caption;
    GetLabelCellValue(annotation->FindLabel(category), category, out);
}
