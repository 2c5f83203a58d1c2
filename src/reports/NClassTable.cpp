/*
 * Serves the cells of the class analysis from a ClassDatas that the table owns. SetData lays the
 * columns out in four consecutive ranges: function columns, test columns, peak-set columns and
 * class columns. GetItemValue finds the source of a cell from the column index alone, so the order
 * of the ranges, the two column-count constants and m_peakSetEnd must agree. SetData also computes
 * the tests and the peak-set membership, both indexed by row, so they hold only for the value set
 * they were made from. Column templates carry one "All Classes" entry, which ExpandColumns and
 * FoldColumns convert to and from the class columns.
 */
#include "reports/NClassTable.h"

#include "base/NStr.h"
#include "msrun/GelObjects.h"
#include "reports/ColumnSync.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/NGroupTable.h"
#include "sheets/SheetsManager.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/GroupData.h"
#include "statistics/StatisticalTests.h"
#include "ui/PropertyCatalogue.h"

#include <cfloat>
#include <cmath>
#include <strings.h>

namespace
{
using Value = NTable::ItemValue;

/// The test kinds of the test columns, in column order.
constexpr int kTestKinds[3] = {kTestAnova, kTestMannWhitney, kTestKolmogorov};
/// The properties that carry the pair of compared classes.
constexpr int kPairProperties[] = {97, 98, 99, 101, 102, 103};

// Null until GetDefaultColumns is first called.
NClassTable::DefaultColumn* s_columns = nullptr;

void MatchId(ClassData& data, Value& out)
{
    out.SetInt(data.GetRowMatch());
}

void Max(ClassData& data, Value& out)
{
    // Starting at the lowest float lets a row of negative values give its true maximum: -3 and
    // -1.5 give -1.5, where a start at 0 would give 0.
    float largest = -FLT_MAX;
    for (const float v : data.GetDisplayedValues())
        largest = std::max(largest, v);
    out.SetNumber(largest, Value::kReal);
}

void MatchCount(ClassData& data, Value& out)
{
    // Counts classes, not values: the break leaves the inner loop at the first value that is not
    // practically zero. Classes with the values {0, 0}, {0, 2.5} and {1, 3} give 2.
    int count = 0;
    for (int c = 0; c < data.GetClassCount(); ++c)
        for (const float v : data.GetClass(c).GetValues())
            if (std::fabs(v) > 1e-8f)
            {
                ++count;
                break;
            }
    out.SetInt(count);
}

void Histogram(ClassData&, Value& out)
{
    // The cell has no value of its own; its picture is drawn by the pane that GetViewCellSize
    // fills.
    out.SetUndefined(Value::kReal);
}

bool EqualIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    // The lengths must be compared first, because strncasecmp looks at no more than the length of
    // a and would otherwise accept "Control" for "Control 2".
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

/// The last class named name (letter case ignored); 0 when none is.
int FindClass(const ClassDatas& data, const NBaseString& name)
{
    for (int c = data.GetClassCount() - 1; c >= 0; --c)
        if (EqualIgnoringCase(data.GetClassName(c), name))
            return c;
    return 0;
}
} // namespace

NClassTable::DefaultColumn::DefaultColumn()
{
    // The order is fixed: the four columns with a function must come first, to match
    // kCallbackColumnCount, and the three without one must follow the order of kTestKinds.
    // Together they make up kFixedColumnCount.
    AddColumn(50, &MatchId, true);
    AddColumn(58, &Max, true);
    AddColumn(22, &MatchCount, false);
    AddColumn(kHistogramProperty, &Histogram, false);
    AddColumn(104, nullptr, false);
    AddColumn(98, nullptr, false);
    AddColumn(99, nullptr, false);
    // Copied before "All Classes" is added, so the pseudo-column is in the template but not among
    // the real columns that SetData starts from.
    m_template = m_columns;
    m_template.emplace_back(0, true, NStr(kAllClasses));
}

const NClassTable::DefaultColumn& NClassTable::GetDefaultColumns()
{
    if (s_columns == nullptr)
        s_columns = new DefaultColumn(); // lives for the whole run
    return *s_columns;
}

NColumn NClassTable::MakeClassColumn(const ClassDatas& data, int c)
{
    NColumn column(kClassProperty, false, data.GetClassName(c));
    const QColor& colour = data.GetClassColor(c);
    column.SetOptions({colour.red, colour.green, colour.blue, colour.flags});
    return column;
}

// Constructor and destructor are defined here because ClassDatas is only forward-declared in the
// header, and the owning pointer needs the full type.
NClassTable::NClassTable() = default;

NClassTable::~NClassTable() = default;

void NClassTable::SetData(std::unique_ptr<ClassDatas> data)
{
    m_data.reset();
    m_peakSets.Clear();
    for (std::vector<float>& test : m_tests)
        test.clear();
    NColumnArray columns = GetDefaultColumns().GetColumns();
    (void)SyncPeakSetColumns(columns);
    // Taken before the class columns are appended, so it is also the index of the first of them.
    // With two peak sets it is 7 + 2 = 9, and class 0 is column 9.
    m_peakSetEnd = int(columns.size());
    m_data = std::move(data);
    if (m_data != nullptr)
        for (int c = 0; c < m_data->GetClassCount(); ++c)
            columns.push_back(MakeClassColumn(*m_data, c));
    // The columns must be in place before the next steps: ComputeTests writes caption suffixes
    // into them, and m_peakSets.Build reads them.
    m_columns = std::move(columns);
    if (m_data == nullptr)
        return;
    ComputeTests();
    // One match per row, in row order, so that membership can later be looked up by row index.
    std::vector<int> matches(std::size_t(m_data->GetRowCount()));
    for (int row = 0; row < m_data->GetRowCount(); ++row)
        matches[std::size_t(row)] = m_data->GetRow(row).GetRowMatch();
    m_peakSets.Build(GetCurrentSheet(), m_columns, matches);
}

void NClassTable::ComputeTests()
{
    for (std::vector<float>& test : m_tests)
        test.clear();
    m_testClasses = {-1, -1};
    if (m_data == nullptr || m_data->GetClassCount() <= 1)
        return;
    const int class1 = FindClass(*m_data, m_data->GetSettings().class1);
    int class2 = FindClass(*m_data, m_data->GetSettings().class2);
    // Two equal names, or two that match no class, lead to the same index. The second class then
    // moves: 0 and 0 become 0 and 1, while 2 and 2 become 2 and 0. This needs the two classes
    // checked for above.
    if (class1 == class2)
        class2 = class1 == 0 ? 1 : 0;
    m_testClasses = {class1, class2};
    const NString pair(NStr(" ("), m_data->GetClassName(class1), NStr(","),
                       m_data->GetClassName(class2), NStr(") "));
    for (int k = 2; k >= 0; --k)
        ComputeGroupTest(kTestKinds[k], *m_data, class1, class2, m_tests[std::size_t(k)]);
    // Of the fixed columns, properties 98 and 99 get the pair; 104, the first test column, is not
    // in kPairProperties and keeps its plain caption.
    for (NColumn& column : m_columns)
        for (const int property : kPairProperties)
            if (column.propertyId == property)
                column.captionSuffix = pair;
}

void NClassTable::ExpandColumns(const ClassDatas* data, NColumnArray& columns)
{
    // The columns are rebuilt in order from the old list, so the class columns land exactly where
    // "All Classes" stood.
    NColumnArray copy = std::move(columns);
    columns.clear();
    for (const NColumn& column : copy)
    {
        if (!column.caption.IsEqual(NStr(kAllClasses)))
        {
            columns.push_back(column);
            continue;
        }
        // Without a value set the pseudo-column is dropped and nothing takes its place.
        if (data == nullptr)
            continue;
        // MakeClassColumn yields a hidden column, so the flag of the pseudo-column is put over it.
        for (int c = 0; c < data->GetClassCount(); ++c)
            columns.emplace_back(MakeClassColumn(*data, c)).visible = column.visible;
    }
}

void NClassTable::FoldColumns(NColumnArray& columns, const NBaseString& preferred)
{
    const NString anchor(preferred); // may be a caption of columns
    PlaceColumnOfProperty(kClassProperty, NStr(kAllClasses), columns, anchor);
}

NString NClassTable::GetName() const
{
    return NString("Class Table");
}

void NClassTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    // Emptied even when there is no value set, so the caller never keeps objects of an earlier
    // call.
    out.RemoveAll();
    if (m_data != nullptr)
        m_data->SelectObjects(records, out);
}

void NClassTable::AddDescription(NDescription& description)
{
    if (m_data == nullptr)
        return;
    DescribeAnalysisParameters(description, m_data->GetManager().GetValueName(),
                               m_data->GetSettings(),
                               NStr(GetClassValueTypeName(m_data->GetValueType())));
}

bool NClassTable::SetItemValue(int row, int column, const ItemValue& value)
{
    if (column < 0 || column >= int(m_columns.size()) ||
        m_columns[std::size_t(column)].propertyId != kSpotsSetProperty || m_data == nullptr ||
        row < 0 || row >= m_data->GetRowCount())
        return true;
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return true;
    const bool checked = value.GetBool();
    // The sheet finds the peak set by its caption, while m_peakSets finds it by position: column 8
    // is peak set 1. Both are updated, so the cell shows the new state without another Build.
    AnalysisPeakSets::SetMatchInPeakSet(*sheet, m_data->GetRow(row).GetRowMatch(),
                                        m_columns[std::size_t(column)].caption, checked);
    m_peakSets.Set(column - kFixedColumnCount, row, checked);
    return true;
}

int NClassTable::GetRowCount() const
{
    return m_data != nullptr ? m_data->GetRowCount() : 0;
}

void NClassTable::GetItemValue(int row, int column, ItemValue& out)
{
    if (m_data == nullptr || row < 0 || row >= m_data->GetRowCount() || column < 0 ||
        column >= int(m_columns.size()))
    {
        out.SetUndefined(ItemValue::kText);
        return;
    }
    ClassData& data = m_data->GetRow(row);
    if (column < kCallbackColumnCount)
    {
        if (!GetDefaultColumns().GetValue(column, data, out))
            out.SetUndefined(ItemValue::kText);
        return;
    }
    if (column < kFixedColumnCount)
    {
        // Column 5 reads m_tests[1]. With fewer than two classes the vectors are empty, and the
        // size check below leaves the cell undefined.
        const std::vector<float>& test = m_tests[std::size_t(column - kCallbackColumnCount)];
        // A test that could not be computed shows no value rather than minus the largest float.
        if (std::size_t(row) < test.size() && test[std::size_t(row)] != kUndefinedTest)
            out.SetNumber(test[std::size_t(row)], ItemValue::kReal);
        else
            out.SetUndefined(ItemValue::kReal);
        return;
    }
    if (column < m_peakSetEnd)
    {
        bool member = false;
        if (m_peakSets.Get(column - kFixedColumnCount, row, member))
            out.SetByte(member ? 1 : 0);
        else
            out.SetUndefined(ItemValue::kByte);
        return;
    }
    const ValueRow values = data.GetDisplayedValues();
    const std::size_t index = std::size_t(column - m_peakSetEnd);
    // Values within 1e-5 of zero are shown as undefined rather than as 0.
    if (index < values.size() && std::fabs(values[index]) > 1e-5f)
        out.SetNumber(values[index], ItemValue::kReal);
    else
        out.SetUndefined(ItemValue::kReal);
}

// Called for its side effect: GetViewCellSize hands the row's values to the pane, and the size is
// not needed here.
void NClassTable::PositionViewCell(int row, int column, NView& view, const QRect& /*cell*/)
{
    (void)GetViewCellSize(row, column, view);
}

QPoint NClassTable::GetViewCellSize(int row, int /*column*/, NView& view)
{
    auto* histogram = dynamic_cast<OneCellGroupHistogramsPane*>(&view);
    if (histogram == nullptr)
        return QPoint(0, 0);
    const bool valid = m_data != nullptr && row >= 0 && row < m_data->GetRowCount();
    // A row out of range passes null, so a reused pane is not left with the values of another row.
    return histogram->SetValues(valid ? &m_data->GetRow(row) : nullptr, view.GetBackgroundColor());
}
