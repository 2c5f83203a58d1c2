/*
 * Holds the rows of a scatter cell as copied numbers and serves them to the table control. SetData
 * takes the match, both values and the fit distance of each point from a ScatterData and renames
 * the two value columns after its MS-Runs. GetItemValue then reads only the copied rows, through
 * the column functions registered in FixedScatterColumns. GetObjects and AddDescription go back to
 * the ScatterData itself, so ClearData must be called before that object goes.
 */
#include "reports/NScatterTable.h"

#include "base/NStr.h"
#include "base/NTagName.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "prefs/ValueTypes.h"
#include "reports/ColumnWithCallback.h"
#include "reports/NGroupTable.h"
#include "statistics/ScatterData.h"
#include "tables/NDescription.h"

#include <cmath>

namespace
{
using Value = NTable::ItemValue;

void MatchId(NScatterTable::Data& data, Value& out)
{
    out.SetInt(data.match);
}

void YValue(NScatterTable::Data& data, Value& out)
{
    out.SetNumber(data.yValue, Value::kReal);
}

void XValue(NScatterTable::Data& data, Value& out)
{
    out.SetNumber(data.xValue, Value::kReal);
}

void FittingErrorValue(NScatterTable::Data& data, Value& out)
{
    out.SetNumber(data.fittingError, Value::kReal);
}

class FixedScatterColumns : public ColumnWithCallback<NScatterTable, NScatterTable::Data>
{
public:
    FixedScatterColumns()
    {
        AddColumn(NScatterTable::kMatchProperty, &MatchId, true);
        AddColumn(NScatterTable::kYValueProperty, &YValue, true);
        AddColumn(NScatterTable::kXValueProperty, &XValue, true);
        AddColumn(NScatterTable::kFittingErrorProperty, &FittingErrorValue, true);
    }
};

/// Built once, never changed afterwards.
const FixedScatterColumns& FixedColumns()
{
    static const FixedScatterColumns columns;
    return columns;
}

/// The value column of property named after gel.
void NameColumn(NColumnArray& columns, int property, const Gel* gel)
{
    // Without an MS-Run the column keeps the caption it has in the fixed set.
    if (gel == nullptr)
        return;
    for (NColumn& column : columns)
        if (column.propertyId == property)
        {
            column.caption = gel->GetName();
            column.identifier = GetFileIdentifierText(*gel);
        }
}
} // namespace

NScatterTable::NScatterTable()
{
    m_columns = FixedColumns().GetColumns();
}

const NColumnArray& NScatterTable::GetFixedColumns()
{
    return FixedColumns().GetColumns();
}

float NScatterTable::FittingError(float x, float y, float slope, float intercept)
{
    // The slope is widened to double so that the square and the root lose no precision. For slope
    // 0.75, intercept 1 and the point (2, 5), d is 1.25 and the result is |4 / 1.25 - 0.6 * 2| =
    // 2.
    const double a = slope;
    const double d = std::sqrt(1 + a * a);
    return float(std::fabs((y - intercept) / d - (a / d) * x));
}

void NScatterTable::SetData(int valueKind, const NBaseString& valueText, ScatterData* data)
{
    m_rows.clear();
    m_valueKind = valueKind;
    m_valueText = NString(valueText);
    m_data = data;
    if (data == nullptr)
        return;
    // Starting again from the fixed columns drops the names of the previous pair, which would
    // otherwise stay when a run is null.
    m_columns = FixedColumns().GetColumns();
    NameColumn(m_columns, kYValueProperty, data->GetYRun());
    NameColumn(m_columns, kXValueProperty, data->GetXRun());
    const std::vector<int>& matches = data->GetRows();
    const int count = data->GetCount();
    m_rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        Data row;
        // The match list may be shorter than the point count; the points beyond its end get match
        // 0.
        row.match = std::size_t(i) < matches.size() ? matches[std::size_t(i)] : 0;
        row.xValue = data->GetX()[i];
        row.yValue = data->GetY()[i];
        row.fittingError =
            FittingError(row.xValue, row.yValue, data->GetSlope(), data->GetIntercept());
        m_rows.push_back(row);
    }
}

NString NScatterTable::GetName() const
{
    return NString("Scatter Table");
}

void NScatterTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    if (m_data == nullptr)
        return;
    out.RemoveAll();
    // Records can be passed on as they are, because SetData makes row i from point i and skips
    // none.
    m_data->SelectObjects(records, out);
}

void NScatterTable::AddDescription(NDescription& description)
{
    const NTagName group(NStr("Parameters"));
    const ValueTypeChoice kind(m_valueKind, m_valueText);
    description.SetText(group, NTagName(NStr("Spot Value")), kind.GetName());
    if (m_data != nullptr && m_data->GetYRun() != nullptr)
        description.SetText(group, NTagName(NStr("RefId")),
                            GetFileIdentifierText(*m_data->GetYRun()));
}

void NScatterTable::GetItemValue(int row, int column, ItemValue& out)
{
    // The row is tested first, so m_rows is not indexed out of range; a column without a value
    // function ends in the same undefined text.
    if (row < 0 || row >= GetRowCount() ||
        !FixedColumns().GetValue(column, m_rows[std::size_t(row)], out))
        out.SetUndefined(ItemValue::kText);
}
