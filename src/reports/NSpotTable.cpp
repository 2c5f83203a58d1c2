/*
 * Builds one row per enabled peak of the given MS-Runs and answers the control's reads and edits
 * of the cells. Fill lays the columns out in three ranges: fixed ones, one range for peak sets and
 * one for annotation categories. It also stores each row's match and set membership, so that those
 * cells need no search when read. GetItemValue, SetItemValue and SetItemText choose their path by
 * comparing the column with m_firstSetColumn and m_endSetColumn, so these bounds must always fit
 * m_columns. Category cells are not stored but read from the peak's linked annotations.
 */
#include "reports/NSpotTable.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/CategoryLabel.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "command/ClickCmd.h"
#include "command/NUndoList.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/ImageAxes.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "reports/CategoryCells.h"
#include "reports/ColumnSync.h"
#include "reports/DrawSpotPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"

#include <strings.h>
#include <unordered_map>

namespace
{
using Value = NTable::ItemValue;

// Compares the whole number, not single bits: a combined kind such as 3 gives "-".
const char* KindName(int kind)
{
    switch (kind)
    {
    case 1:
        return "Peptide";
    case 2:
        return "Isotope";
    case 4:
        return "Peak";
    case 8:
        return "Spot";
    default:
        return "-";
    }
}

// Zero and negative numbers become an undefined integer, so a peak without a charge or without
// children does not show a 0.
void PositiveInt(int value, Value& out)
{
    if (value > 0)
        out.SetInt(value);
    else
        out.SetUndefined(Value::kInteger);
}

// Looks at the peak itself when it is a charge group, otherwise at its direct parent only. The
// cast yields null for a parent of another type, and the result is then 0, which PositiveInt shows
// as undefined.
int ChargeOf(const BaseSpot& peak)
{
    const BaseSpot* group = peak.GetKind() == BaseSpot::kCharge ? &peak : peak.GetParent();
    const auto* charge = group != nullptr ? dynamic_cast<const Charge*>(group) : nullptr;
    return charge != nullptr ? charge->GetCharge() : 0;
}

// The array starts as kNoValue so that a peak without an MS-Run falls into the undefined branch.
// The axis is the index into the converted pair, 0 or 1.
void RealPosition(const BaseSpot& peak, int axis, Value& out)
{
    double values[2] = {kNoValue, kNoValue};
    if (const Gel* gel = peak.GetGel())
        gel->PixelToValue(peak.GetPosition(), values);
    if (values[axis] <= kNoValue)
        out.SetUndefined(Value::kReal);
    else
        out.SetNumber(values[axis], Value::kReal);
}

void OpenBatchOnIdle(void*)
{
    NUndoList::OpenBatch();
}

/// Letters compared ignoring case, lengths equal.
bool SameText(const NBaseString& a, const NBaseString& b)
{
    // Without the length test "Spot" would equal "Spots", because only the first four letters
    // would be compared.
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

NSpotTable::DefaultColumn* s_columns = nullptr;
} // namespace

// The order of the calls matters: GetItemValue recognises the match by its position, kMatchColumn,
// so a column inserted before property 50 would shift it.
NSpotTable::DefaultColumn::DefaultColumn()
{
    AddColumn(
        2,
        [](BaseSpot& p, Value& v)
        {
            const Gel* gel = p.GetGel();
            if (gel == nullptr)
                v.SetUndefined(Value::kText);
            else
                v.SetGelName(gel->GetName(), NStr(gel->GetId().GetPath().GetText()));
        },
        true);
    AddColumn(
        30, [](BaseSpot& p, Value& v) { v.SetInt(p.GetId()); }, true);
    AddColumn(
        89,
        [](BaseSpot& p, Value& v)
        {
            if (p.GetParent() != nullptr)
                v.SetInt(p.GetParent()->GetId());
            else
                v.SetUndefined(Value::kInteger);
        },
        true);
    // The match comes from the table's own map.
    AddColumn(50, nullptr, true);
    AddColumn(
        28, [](BaseSpot& p, Value& v) { v.SetInt(p.GetKind(), KindName(p.GetKind())); }, true);
    AddColumn(
        88, [](BaseSpot& p, Value& v) { PositiveInt(ChargeOf(p), v); }, true);
    AddColumn(
        7, [](BaseSpot& p, Value& v) { PositiveInt(p.GetChildren().GetCount(), v); }, true);
    AddColumn(
        31, [](BaseSpot& p, Value& v) { v.SetInt(p.GetX()); }, false);
    AddColumn(
        32, [](BaseSpot& p, Value& v) { v.SetInt(p.GetY()); }, false);
    AddColumn(
        40, [](BaseSpot& p, Value& v) { RealPosition(p, 0, v); }, true);
    AddColumn(
        41, [](BaseSpot& p, Value& v) { RealPosition(p, 1, v); }, true);
    AddColumn(
        39,
        [](BaseSpot& p, Value& v)
        { v.SetNumber(p.GetValue(_SpotValueType::kIntensity), Value::kReal); },
        true);
    AddColumn(
        38,
        [](BaseSpot& p, Value& v) { v.SetNumber(p.GetValue(_SpotValueType::kArea), Value::kReal); },
        false);
    AddColumn(
        36,
        [](BaseSpot& p, Value& v) { v.SetNumber(p.GetValue(_SpotValueType::kVol), Value::kReal); },
        false);
    // The cell has no value of its own; the picture is drawn by the DrawSpotPane that
    // PositionViewCell supplies with the peak.
    AddColumn(
        kImageProperty, [](BaseSpot&, Value& v) { v.SetUndefined(Value::kReal); }, false);
}

const NSpotTable::DefaultColumn& NSpotTable::GetDefaultColumns()
{
    if (s_columns == nullptr)
        s_columns = new DefaultColumn(); // lives for the whole run
    return *s_columns;
}

// A null result is acceptable to Fill, which then leaves every row without a match.
BasePairTable* NSpotTable::GetCurrentPairTable()
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return nullptr;
    MatchSetTables* tables = MatchSetTables::Of(sheet->GetMatchSet());
    return tables != nullptr ? &tables->GetTable() : nullptr;
}

// The argument has no effect; whether only isotopes are listed is decided by each call of Fill.
NSpotTable::NSpotTable(bool) {}

NSpotTable::~NSpotTable()
{
    // Takes back the callback SetItemValue may have scheduled; function and argument must be the
    // same pair as there.
    QDelayedCallbackManager::Get().Remove(&OpenBatchOnIdle, nullptr);
}

void NSpotTable::Fill(bool isotopesOnly)
{
    // Without a current sheet the previous rows and columns stay as they are.
    if (GetCurrentSheet() == nullptr)
        return;
    QBusyState busy;
    std::vector<Gel*> gels;
    GetCurrentSheetGels(gels);
    Fill(isotopesOnly, gels, GetCurrentPairTable());
}

void NSpotTable::Fill(bool isotopesOnly, const std::vector<Gel*>& gels,
                      const BasePairTable* pairs)
{
    NStringArray names;
    for (Gel* gel : gels)
        gel->GetSpotsSetManager().CollectNames(names);
    NColumnArray columns = GetDefaultColumns().GetColumns();
    // The two bounds are taken around the peak set step. With the 15 fixed columns and two set
    // columns added, first is 15 and end is 17: column 16 is the second set and 17 the first
    // category.
    m_firstSetColumn = int(columns.size());
    (void)SyncPeakSetColumns(columns, names);
    m_endSetColumn = int(columns.size());
    names.DeleteAll();
    CollectCategoryNames(gels, names);
    SyncCategoryColumns(columns, names);
    m_columns = std::move(columns);

    m_peaks.clear();
    // 1024 peaks per MS-Run is only a starting capacity; the vector grows beyond it when needed.
    m_peaks.reserve(gels.size() * 1024);
    for (Gel* gel : gels)
    {
        (void)gel->UpdatePeaksPresentFlag();
        const SpotsManager* spots = gel->GetSpotsManager();
        if (spots == nullptr)
            continue;
        const NDynamicArray<BaseSpot*>& list = spots->GetSpots();
        for (int i = 0; i < list.GetCount(); ++i)
        {
            BaseSpot* peak = list[i];
            if (!peak->IsEnabled())
                continue;
            // A bit test, so a kind that carries further bits still passes.
            if (isotopesOnly && (peak->GetKind() & BaseSpot::kGroupedIsotope) == 0)
                continue;
            // The row keeps the pointer, not a copy, so the table must be refilled before a row is
            // read whose peak has been deleted.
            m_peaks.push_back(peak);
        }
    }

    // One look-up per row, so that sorting by the match reads a stored number.
    m_matchOfRow.assign(m_peaks.size(), -1);
    // Rows keep -1 when there is no pair table. GetItemValue shows negative numbers as undefined,
    // while 0 counts as a real match.
    if (pairs != nullptr)
        for (std::size_t row = 0; row < m_peaks.size(); ++row)
            m_matchOfRow[row] = pairs->FindPairOfPeak(m_peaks[row]);

    // One bit vector per set column, indexed by column minus m_firstSetColumn and then by row. All
    // are sized here, after the rows are final, and start as false.
    m_setMembers.assign(std::size_t(m_endSetColumn - m_firstSetColumn),
                        std::vector<bool>(m_peaks.size(), false));
    for (int c = m_firstSetColumn; c < m_endSetColumn; ++c)
        m_columns[std::size_t(c)].editable = true;
    // Maps a peak back to its row, so that each set member costs one look-up instead of a scan
    // over the rows.
    std::unordered_map<const BaseSpot*, int> rowOf;
    rowOf.reserve(m_peaks.size());
    for (std::size_t row = 0; row < m_peaks.size(); ++row)
        rowOf.emplace(m_peaks[row], int(row));
    for (Gel* gel : gels)
        for (int c = m_firstSetColumn; c < m_endSetColumn; ++c)
        {
            NDynamicArray<BaseSpot*> members;
            // The column caption serves as the name of the set. Sets of the same name in several
            // MS-Runs therefore tick rows of one shared column.
            gel->GetSpotsSetManager().GetSetPeaks(m_columns[std::size_t(c)].caption, members);
            std::vector<bool>& bits = m_setMembers[std::size_t(c - m_firstSetColumn)];
            for (int i = 0; i < members.GetCount(); ++i)
            {
                // A set may contain peaks that were left out above, disabled ones or those that
                // are no grouped isotopes; they have no row and are passed over.
                const auto found = rowOf.find(members[i]);
                if (found != rowOf.end())
                    bits[std::size_t(found->second)] = true;
            }
        }
}

BaseSpot* NSpotTable::GetPeak(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_peaks[std::size_t(row)] : nullptr;
}

NString NSpotTable::GetName() const
{
    return NString("Peak Table");
}

void NSpotTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    out.RemoveAll();
    for (const int record : records)
    {
        BaseSpot* peak = GetPeak(record);
        // The objects are collected per MS-Run, so a peak without one cannot be added. The record
        // number goes along as the tag of the object.
        if (peak == nullptr || peak->GetGel() == nullptr)
            continue;
        (void)out.FindOrAddGel(*peak->GetGel(), -1).AddObject(*peak, record);
    }
}

void NSpotTable::GetItemValue(int row, int column, ItemValue& out)
{
    BaseSpot* peak = GetPeak(row);
    if (peak == nullptr || column < 0 || column >= int(m_columns.size()))
        return;
    if (column < m_firstSetColumn)
    {
        // Must come before the general look-up, since this column was registered without a value
        // function.
        if (column == kMatchColumn)
        {
            const int match = m_matchOfRow[std::size_t(row)];
            if (match >= 0)
                out.SetInt(match);
            else
                out.SetUndefined(ItemValue::kInteger);
            return;
        }
        (void)GetDefaultColumns().GetValue(column, *peak, out);
        return;
    }
    if (column < m_endSetColumn)
    {
        out.SetByte(m_setMembers[std::size_t(column - m_firstSetColumn)][std::size_t(row)] ? 1 : 0);
        return;
    }
    const NString& category = m_columns[std::size_t(column)].caption;
    // Searched from the end, so when several annotations have a label of this category the last
    // one linked is shown.
    const std::vector<Annotation*>& linked = peak->GetLinkedAnnotations();
    for (auto it = linked.rbegin(); it != linked.rend(); ++it)
        if (const AnnotationLabel* label = (*it)->FindLabel(category))
        {
            GetLabelCellValue(label, category, out);
            return;
        }
    GetEmptyCategoryValue(category, out);
}

bool NSpotTable::SetItemValue(int row, int column, const ItemValue& value)
{
    BaseSpot* peak = GetPeak(row);
    if (peak == nullptr || column < m_firstSetColumn || column >= int(m_columns.size()))
        return true;
    const NColumn& target = m_columns[std::size_t(column)];
    // A category cell is ticked by giving its label the category's own name as text and unticked
    // by replacing that text with NStr::Empty(). For a category "Checked", a tick asks SetItemText
    // to turn the empty text into "Checked".
    const bool ticked = value.GetBool();
    if (column < m_endSetColumn)
    {
        SetPeakMembership(*peak, target.caption, ticked);
        // The stored bit follows the edit at once, so the cell reads correctly without another
        // Fill.
        m_setMembers[std::size_t(column - m_firstSetColumn)][std::size_t(row)] = ticked;
    }
    else if (ticked)
        (void)SetItemText(row, column, NStr::Empty(), target.caption);
    else
        (void)SetItemText(row, column, target.caption, NStr::Empty());
    // The undo batch is opened from the delayed callback and not within this edit.
    QDelayedCallbackManager::Get().Schedule(0, &OpenBatchOnIdle, nullptr);
    return true;
}

bool NSpotTable::SetItemText(int row, int column, const NBaseString& oldText,
                             const NBaseString& newText)
{
    BaseSpot* peak = GetPeak(row);
    if (peak == nullptr || column < m_endSetColumn || column >= int(m_columns.size()))
        return false;
    const NString& category = m_columns[std::size_t(column)].caption;
    Annotation* edited = nullptr;
    // The loop does not stop at the first hit: of several labels with the old text the last one is
    // edited, matching the search from the end in GetItemValue.
    for (Annotation* annotation : peak->GetLinkedAnnotations())
    {
        const AnnotationLabel* label = annotation->FindLabel(category);
        if (label != nullptr && SameText(label->GetValue().GetText(), oldText))
            edited = annotation;
    }
    if (edited != nullptr)
        return EditCategoryCell(GetClickCommand(ClickAction::EditLabel), *edited, *this, column,
                                newText);
    if (newText.IsEmpty())
        return false; // no label to delete
    Gel* gel = peak->GetGel();
    AnnotationManager* manager = gel != nullptr ? gel->GetAnnotationManager() : nullptr;
    if (manager == nullptr)
        return false;
    // No label had the old text, so a new annotation is made at the peak's bounds and receives its
    // text through the same cell edit, under the command for creating instead of editing.
    Annotation* created = Annotation::CreateAt(*manager, peak->GetBounds(), peak);
    if (created == nullptr)
        return false;
    return EditCategoryCell(GetClickCommand(ClickAction::CreateAnnotation), *created, *this, column,
                            newText);
}

void NSpotTable::PositionViewCell(int row, int column, NView& view, const QRect&)
{
    if (column < 0 || column >= int(m_columns.size()) ||
        m_columns[std::size_t(column)].propertyId != kImageProperty)
        return;
    // Views of other types are left alone. For a row out of range GetPeak gives null, and the pane
    // is handed that null in place of its earlier peak.
    if (auto* pane = dynamic_cast<DrawSpotPane*>(&view))
        pane->SetSpot(GetPeak(row));
}
