/*
 * Presents the rows of a GroupDatas as table cells, in four column ranges: fixed statistics, spot
 * set check boxes, one value per Gel and one image per Gel. SetData lays out these ranges and
 * stores their limits in m_peakSetEnd and m_valueColumnEnd, from which the cell methods work out
 * what a column index means, so the columns and both limits have to change together. Spot set
 * membership is kept in m_peakSets and edited through SetItemValue. Image and histogram cells
 * carry no value; their views are filled from the same row data.
 */
#include "reports/NGroupTable.h"

#include "base/NStr.h"
#include "base/NTagName.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "prefs/StatisticSettings.h"
#include "reports/ColumnSync.h"
#include "reports/DrawSpotPane.h"
#include "reports/GroupHistogramsPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/Statistics.h"
#include "tables/NDescription.h"
#include "ui/PropertyCatalogue.h"

#include <cmath>

namespace
{
using Value = NTable::ItemValue;

/// Magnitudes at or below it count as no value (no peak in the MS-Run).
constexpr float kPresent = 1e-8f;

NGroupTable::DefaultColumn* s_columns = nullptr;

void MatchId(GroupData& data, Value& out)
{
    out.SetInt(data.GetRowMatch());
}

// A central value of zero or below is shown as undefined, not as a number.
void CentralTendency(GroupData& data, Value& out)
{
    if (data.GetLocation() > 0.0f)
        out.SetNumber(data.GetLocation(), Value::kReal);
    else
        out.SetUndefined(Value::kReal);
}

void Dispersion(GroupData& data, Value& out)
{
    out.SetNumber(data.GetDispersion(), Value::kReal);
}

void CoefVariation(GroupData& data, Value& out)
{
    out.SetNumber(data.GetRelativeDispersion(), Value::kReal);
}

void RangeRatio(GroupData& data, Value& out)
{
    const float ratio = data.GetRatio();
    // A missing ratio is marked by the constant kUndefined, not by a flag, so the value is
    // compared with it within a small tolerance before it is shown.
    if (std::fabs(double(ratio) - double(Statistics::kUndefined)) <= 1e-8)
        out.SetUndefined(Value::kReal);
    else
        out.SetNumber(ratio, Value::kReal);
}

void Separability(GroupData& data, Value& out)
{
    out.SetNumber(data.GetStatistics().GetLargestStep(), Value::kReal);
}

void Max(GroupData& data, Value& out)
{
    const Statistics& sorted = data.GetStatistics();
    // The largest value is the last of the sorted ones, so five values are read at index 4. The
    // test keeps an empty set from asking for index -1.
    if (sorted.GetCount() > 0)
        out.SetNumber(sorted.GetSorted(sorted.GetCount() - 1), Value::kReal);
    else
        out.SetUndefined(Value::kReal);
}

void MatchCount(GroupData& data, Value& out)
{
    out.SetInt(data.CountPresentValues());
}

// Gives no value because the cell is drawn by a OneCellGroupHistogramsPane, which GetViewCellSize
// feeds with the row's data.
void Histogram(GroupData&, Value& out)
{
    out.SetUndefined(Value::kReal);
}
} // namespace

// GetItemValue hands every index below kCallbackColumnCount to these functions, so that constant
// has to agree with the nine columns added here, and their order is the order in the table.
NGroupTable::DefaultColumn::DefaultColumn()
{
    AddColumn(50, &MatchId, true);
    AddColumn(51, &CentralTendency, true);
    AddColumn(52, &Dispersion, true);
    AddColumn(53, &CoefVariation, true);
    AddColumn(54, &RangeRatio, false);
    AddColumn(55, &Separability, false);
    AddColumn(58, &Max, false);
    AddColumn(22, &MatchCount, false);
    AddColumn(kHistogramProperty, &Histogram, false);
    // The template is the fixed columns plus two placeholders. They carry property 0 and are known
    // only by their captions, which ExpandColumns looks for; the images start hidden.
    m_template = m_columns;
    m_template.emplace_back(0, true, NStr(kAllGels));
    m_template.emplace_back(0, false, NStr(kAllGelImages));
}

const NGroupTable::DefaultColumn& NGroupTable::GetDefaultColumns()
{
    if (s_columns == nullptr)
        s_columns = new DefaultColumn(); // lives for the whole run
    return *s_columns;
}

NString GetFileIdentifierText(const Gel& gel)
{
    return NString(gel.GetId().GetIdentifier().GetText());
}

// All value columns share one property id, so the file identifier is stored as the qualifier that
// tells them apart. The caption alone would not do, as it is only the Gel's name.
NColumn NGroupTable::MakeValueColumn(const Gel& gel)
{
    const NString identifier = GetFileIdentifierText(gel);
    NColumn column(kValueProperty, true, gel.GetName(), NStr::Empty(), identifier);
    column.qualifier = identifier;
    return column;
}

// Works like MakeValueColumn, with " Image" added to the caption and the identifier text: a Gel
// named A1 gets the caption "A1 Image". The qualifier stays the plain identifier, the same as that
// of the value column.
NColumn NGroupTable::MakeImageColumn(const Gel& gel)
{
    const NString identifier = GetFileIdentifierText(gel);
    NColumn column(kImageProperty, true, NString(gel.GetName(), NStr(" Image")), NStr::Empty(),
                   NString(identifier, NStr(" Image")));
    column.qualifier = identifier;
    return column;
}

NGroupTable::NGroupTable() = default;

// Defined here because deleting the data needs the full type of GroupDatas, which this source
// includes.
NGroupTable::~NGroupTable() = default;

// Takes ownership of data and lays the columns out anew. With 9 fixed columns, 2 spot sets and 3
// Gels, m_peakSetEnd is 11 and m_valueColumnEnd is 14, so columns 11 to 13 hold values and 14 to
// 16 images. Null data leaves just the fixed and spot set columns and no rows.
void NGroupTable::SetData(std::unique_ptr<GroupDatas> data)
{
    m_data.reset();
    m_peakSets.Clear();
    NColumnArray columns = GetDefaultColumns().GetColumns();
    (void)SyncPeakSetColumns(columns);
    m_peakSetEnd = int(columns.size());
    m_data = std::move(data);
    if (m_data != nullptr)
    {
        const NDynamicArray<Gel*>& gels = m_data->GetGels();
        for (const Gel* gel : gels)
            columns.push_back(MakeValueColumn(*gel));
        m_valueColumnEnd = int(columns.size());
        // A second loop, not one shared with the values, because the cell methods expect all value
        // columns together and then the images in the same Gel order.
        for (const Gel* gel : gels)
            columns.push_back(MakeImageColumn(*gel));
    }
    else
        m_valueColumnEnd = m_peakSetEnd;
    m_columns = std::move(columns);
    if (m_data != nullptr)
    {
        // One match identifier per row, in row order, so that a row number finds the same match in
        // m_peakSets as in the data.
        std::vector<int> matches(std::size_t(m_data->GetRowCount()));
        for (int row = 0; row < m_data->GetRowCount(); ++row)
            matches[std::size_t(row)] = m_data->GetRow(row).GetRowMatch();
        // Needs m_columns in place, since the spot sets are taken from them.
        m_peakSets.Build(GetCurrentSheet(), m_columns, matches);
    }
}

void NGroupTable::ExpandColumns(const GroupDatas* data, NColumnArray& columns)
{
    // The list is moved aside and rebuilt in place, because a placeholder can turn into several
    // columns or none.
    NColumnArray copy = std::move(columns);
    columns.clear();
    for (const NColumn& column : copy)
    {
        const bool values = column.caption.IsEqual(NStr(kAllGels));
        const bool images = !values && column.caption.IsEqual(NStr(kAllGelImages));
        if (!values && !images)
        {
            columns.push_back(column);
            continue;
        }
        // Without data there are no Gels to stand for, so the placeholder is dropped.
        if (data == nullptr)
            continue;
        for (const Gel* gel : data->GetGels())
        {
            NColumn& made = columns.emplace_back(values ? MakeValueColumn(*gel)
                                                        : MakeImageColumn(*gel));
            // The new columns take over the placeholder's visibility, so hiding the images once
            // hides them for each Gel.
            made.visible = column.visible;
        }
    }
}

void NGroupTable::FoldColumns(NColumnArray& columns, const NBaseString& preferred)
{
    // preferred may be a caption of columns, which the first fold rebuilds.
    const NString anchor(preferred);
    // The counterpart of ExpandColumns: columns are found by property here, while the expansion
    // finds the placeholders by caption.
    PlaceColumnOfProperty(kValueProperty, NStr(kAllGels), columns, anchor);
    PlaceColumnOfProperty(kImageProperty, NStr(kAllGelImages), columns, anchor);
}

NString NGroupTable::GetName() const
{
    return NString("Match Statistic Table");
}

void NGroupTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    // Cleared even when there is no data, so the caller does not keep objects of an earlier
    // selection.
    out.RemoveAll();
    if (m_data != nullptr)
        m_data->SelectObjects(records, out);
}

void DescribeAnalysisParameters(NDescription& description, const NBaseString& valueName,
                                const StatisticSettings& settings,
                                const NBaseString& normalization)
{
    const NTagName group(NStr("Parameters"));
    description.SetText(group, NTagName(NStr("Spot Value")), valueName);
    NString text;
    settings.GetLocationName(text, true);
    description.SetText(group, NTagName(NStr("Location")), text);
    // A location by reference is described by the file identifier of its Gel, empty when none is
    // set; a percentage is written only for the other locations.
    if (settings.location == StatisticSettings::kReference)
    {
        const Gel* reference = settings.GetReference();
        description.SetText(group, NTagName(NStr("Reference")),
                            reference != nullptr ? GetFileIdentifierText(*reference) : NString());
    }
    else
        description.SetInt(group, NTagName(NStr("Location Percentage")),
                           settings.locationPercentage);
    // The same text is used for both names, so it is emptied before the dispersion name is
    // fetched.
    text.Clear();
    settings.GetDispersionName(text);
    description.SetText(group, NTagName(NStr("Dispersion")), text);
    description.SetInt(group, NTagName(NStr("Dispersion Percentage")),
                       settings.dispersionPercentage);
    description.SetInt(group, NTagName(NStr("Ratio Percentage")), settings.ratioPercentage);
    description.SetText(group, NTagName(NStr("Normalization")), normalization);
}

void NGroupTable::AddDescription(NDescription& description)
{
    if (m_data == nullptr)
        return;
    DescribeAnalysisParameters(description, m_data->GetManager().GetValueName(),
                               m_data->GetSettings(),
                               NStr(GetGroupValueTypeName(m_data->GetValueType())));
}

// Only spot set cells can be changed; for other columns, bad rows or a missing sheet the call does
// nothing. It answers true in each case, so the result does not tell whether anything was changed.
bool NGroupTable::SetItemValue(int row, int column, const ItemValue& value)
{
    if (column < 0 || column >= int(m_columns.size()) ||
        m_columns[std::size_t(column)].propertyId != kSpotsSetProperty || m_data == nullptr ||
        row < 0 || row >= m_data->GetRowCount())
        return true;
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return true;
    const bool checked = value.GetBool();
    // The sheet is changed first, with the set found by the column's caption. Then the table's own
    // copy is updated, so that the cell shows the new state without another SetData.
    AnalysisPeakSets::SetMatchInPeakSet(*sheet, m_data->GetRow(row).GetRowMatch(),
                                        m_columns[std::size_t(column)].caption, checked);
    m_peakSets.Set(column - kCallbackColumnCount, row, checked);
    return true;
}

int NGroupTable::GetRowCount() const
{
    return m_data != nullptr ? m_data->GetRowCount() : 0;
}

// Tests the column against the range limits in ascending order, so each branch may assume that the
// earlier ranges are already excluded.
void NGroupTable::GetItemValue(int row, int column, ItemValue& out)
{
    if (m_data == nullptr || row < 0 || row >= m_data->GetRowCount() || column < 0 ||
        column >= int(m_columns.size()))
    {
        out.SetUndefined(ItemValue::kText);
        return;
    }
    GroupData& data = m_data->GetRow(row);
    if (column < kCallbackColumnCount)
    {
        if (!GetDefaultColumns().GetValue(column, data, out))
            out.SetUndefined(ItemValue::kText);
        return;
    }
    if (column < m_peakSetEnd)
    {
        bool member = false;
        // Get answers whether membership is known and puts the membership itself into member. An
        // unknown state is shown as undefined and not as an unchecked box.
        if (m_peakSets.Get(column - kCallbackColumnCount, row, member))
            out.SetByte(member ? 1 : 0);
        else
            out.SetUndefined(ItemValue::kByte);
        return;
    }
    if (column < m_valueColumnEnd)
    {
        const ValueRow values = data.GetDisplayedValues();
        // With m_peakSetEnd at 11, column 12 reads the second value, index 1.
        const std::size_t index = std::size_t(column - m_peakSetEnd);
        // The magnitude is tested, so negative values are shown, while anything within 1e-8 of
        // zero leaves the cell undefined. The size test covers rows with fewer values than there
        // are value columns.
        if (index < values.size() && std::fabs(values[index]) > kPresent)
            out.SetNumber(values[index], ItemValue::kReal);
        else
            out.SetUndefined(ItemValue::kReal);
        return;
    }
    out.SetUndefined(ItemValue::kReal);
}

// Handing the row to the histogram and measuring it are one step. An invalid row passes null, and
// any other kind of view gets the size (0, 0).
QPoint NGroupTable::GetViewCellSize(int row, int /*column*/, NView& view)
{
    auto* histogram = dynamic_cast<OneCellGroupHistogramsPane*>(&view);
    if (histogram == nullptr)
        return QPoint(0, 0);
    const bool valid = m_data != nullptr && row >= 0 && row < m_data->GetRowCount();
    return histogram->SetValues(valid ? &m_data->GetRow(row) : nullptr, view.GetBackgroundColor());
}

void NGroupTable::PositionViewCell(int row, int column, NView& view, const QRect&)
{
    // Called for its effect: it gives the histogram the values of this row, and the size it
    // answers is not needed.
    if (dynamic_cast<OneCellGroupHistogramsPane*>(&view) != nullptr)
    {
        (void)GetViewCellSize(row, column, view);
        return;
    }
    if (m_data == nullptr || row < 0 || row >= m_data->GetRowCount() ||
        column < m_valueColumnEnd || column >= int(m_columns.size()))
        return;
    auto* pane = dynamic_cast<DrawSpotPane*>(&view);
    // Counts the images from 0 in the order of the Gels: with m_valueColumnEnd at 14, column 15
    // belongs to the second Gel.
    const int index = column - m_valueColumnEnd;
    if (pane == nullptr || index >= m_data->GetGels().GetCount())
        return;
    // Emptied first, so that a return further down, or a match without a spot in this Gel, does
    // not leave the spot of another cell on display.
    pane->SetSpot(nullptr);
    Sheet* sheet = GetCurrentSheet();
    MatchSetTables* tables = sheet != nullptr ? MatchSetTables::Of(sheet->GetMatchSet()) : nullptr;
    if (tables == nullptr)
        return;
    std::vector<BaseSpot*> peaks;
    tables->GetTable().GetMatchesInGel(m_data->GetRow(row).GetRowMatch(),
                                       m_data->GetGels()[index], peaks);
    // A match can have several spots in one Gel; the pane shows the first.
    if (!peaks.empty())
        pane->SetSpot(peaks.front());
}
