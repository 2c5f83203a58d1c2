/*
 * Supplies the value type for report cells and the default behaviour a table type inherits.
 * GetItemValue fills an ItemValue with a kind, a number or time and perhaps a text; ToString then
 * gives what is shown and Compare the order. CompareRows reaches Compare through CompareCells, so
 * overriding GetItemValue is enough to make a table sortable. The export flag is shared by all
 * tables: ExportScope sets it, and SetGelName reads it when the value is set, not when it is
 * shown.
 */
#include "ui/NTable.h"

#include "base/NNumberStr.h"
#include "base/NTime.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace
{
// User-interface thread only: one export at a time.
bool s_exportMode = false;

/// Equal values share a key; keys order as the values do. Reals round to multiples of the
/// tolerance where that is finite; beyond, the value itself decides (second key).
int CompareReals(double a, double b)
{
    constexpr double kScale = 1.0 / NTable::ItemValue::kTolerance;
    // Rounding to keys keeps equality transitive, which a plain difference test would not.
    // 0.123456781 and 0.123456784 both give key 12345678 and are equal; 0.123456786 gives 12345679
    // and sorts after them.
    const double keyA = std::nearbyint(a * kScale);
    const double keyB = std::nearbyint(b * kScale);
    if (keyA != keyB)
        return keyA < keyB ? -1 : 1;
    // The undefined value overflows to an infinite key, as do other huge numbers of its sign. The
    // direct comparison below still puts it before them and makes two undefined values equal.
    if (std::isfinite(keyA))
        return 0;
    return a < b ? -1 : a > b ? 1 : 0;
}
} // namespace

NTable::ItemValue::ItemValue() : m_text("-")
{
    NTime now = NTime::MakeNull();
    now.SetNow();
    m_time = now.GetFileTime();
}

NTable::ItemValue NTable::ItemValue::Boolean(bool value)
{
    ItemValue item;
    item.SetByte(value ? 1 : 0);
    return item;
}

NTable::ItemValue NTable::ItemValue::Integer(std::int64_t value)
{
    ItemValue item;
    // Whole numbers are exact up to 2^53 in magnitude, because they are stored as a double.
    item.SetInt(double(value));
    return item;
}

NTable::ItemValue NTable::ItemValue::Real(double value)
{
    ItemValue item;
    item.SetNumber(value, kReal);
    return item;
}

NTable::ItemValue NTable::ItemValue::Text(const NBaseString& value)
{
    ItemValue item;
    item.SetText(value);
    return item;
}

void NTable::ItemValue::SetUndefined(int kind)
{
    m_kind = kind;
    m_text = "-";
    m_hasText = true;
    m_sharedDash = true;
    m_value = kUndefinedValue;
}

void NTable::ItemValue::SetText(const NBaseString& text)
{
    m_kind = kText;
    SetOwnedText(text);
}

void NTable::ItemValue::SetOwnedText(const NBaseString& text)
{
    m_text = text;
    m_hasText = true;
    m_sharedDash = false;
}

void NTable::ItemValue::SetNumber(double value, int kind, const char* text)
{
    if (!std::isfinite(value))
    {
        // NaN and infinities from tests and ratios: shown and sorted as no value.
        SetUndefined(kind);
        // The caller's text replaces the dash, so IsUndefined answers false, yet the number stays
        // at the undefined value and still sorts first.
        if (text != nullptr)
            SetOwnedText(NStr(text));
        return;
    }
    m_kind = kind;
    m_value = value;
    m_sharedDash = false;
    // Without a text the flag must drop, or a reused value would show the previous cell's text
    // instead of this number.
    m_hasText = text != nullptr;
    m_text = text != nullptr ? NString(text) : NString();
}

void NTable::ItemValue::SetDate(std::uint64_t fileTime)
{
    NTime time = NTime::MakeNull();
    time.SetFileTime(fileTime);
    NString text;
    time.Format(text, true, NStr(" "));
    SetOwnedText(text);
    m_time = fileTime;
    m_kind = kDateTime;
}

void NTable::ItemValue::SetGelName(const NBaseString& name, const NBaseString& exportPath)
{
    SetText(IsExportMode() ? exportPath : name);
}

bool NTable::ItemValue::IsUndefined() const
{
    // Both tests are needed: SetText leaves the number alone, so a "-" set by a caller on a new
    // value still holds the undefined number and only the flag tells them apart.
    return m_sharedDash && m_value == kUndefinedValue;
}

int NTable::ItemValue::Compare(const ItemValue& other) const
{
    // Date-times carry the text bit as well (9 is 8 + 1), so this test must come first or two
    // dates would be ordered by their formatted text.
    if (m_kind == kDateTime && other.m_kind == kDateTime)
        return m_time < other.m_time ? -1 : m_time > other.m_time ? 1 : 0;
    if ((m_kind & kTextBit) != 0 && (other.m_kind & kTextBit) != 0)
    {
        NString a;
        NString b;
        ToString(a);
        other.ToString(b);
        const int order = a.CompareNatural(b);
        return (order > 0) - (order < 0);
    }
    return CompareReals(m_value, other.m_value);
}

void NTable::ItemValue::ToString(NString& out) const
{
    if (m_hasText)
    {
        out = m_text;
        return;
    }
    if (m_kind == kReal)
    {
        out = NNumberStr(m_value, 6, 3);
        return;
    }
    if (m_kind == kInteger || m_kind == kByte)
    {
        char buffer[32];
        const double whole = std::trunc(m_value);
        // A long long ends near 9.22e18 and converting a larger double is undefined behaviour, so
        // bigger values are printed as doubles.
        if (std::fabs(whole) < 9.2e18)
            (void)std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(whole));
        else
            (void)std::snprintf(buffer, sizeof buffer, "%.0f", whole);
        out = buffer;
        return;
    }
    out = "-";
}

NTable::ExportScope::ExportScope() : m_previous(s_exportMode)
{
    s_exportMode = true;
}

NTable::ExportScope::~ExportScope()
{
    // Restoring the earlier state instead of false lets scopes nest: an inner one ending leaves
    // the outer export running.
    s_exportMode = m_previous;
}

bool NTable::IsExportMode()
{
    return s_exportMode;
}

void NTable::AddDescription(NDescription& /*description*/) {}

bool NTable::SetItemValue(int /*row*/, int /*column*/, const ItemValue& /*value*/)
{
    return true;
}

bool NTable::SetItemText(int /*row*/, int /*column*/, const NBaseString& /*oldText*/,
                         const NBaseString& /*newText*/)
{
    return false;
}

void NTable::GetItemValue(int /*row*/, int /*column*/, ItemValue& /*out*/) {}

void NTable::GetItemDrawArgs(int /*row*/, int /*column*/, ItemDrawArgs& /*args*/) {}

int NTable::CompareRows(int column, int rowA, int rowB)
{
    return CompareCells(rowA, rowB, column);
}

void NTable::PositionViewCell(int /*row*/, int /*column*/, NView& /*view*/, const QRect& /*cell*/)
{
}

QPoint NTable::GetViewCellSize(int /*row*/, int /*column*/, NView& /*view*/)
{
    return QPoint(0, 0);
}

int NTable::FindColumn(const NBaseString& caption) const
{
    // Counting down makes the last of several equal captions win.
    for (int i = int(m_columns.size()) - 1; i >= 0; --i)
    {
        const NString& candidate = m_columns[std::size_t(i)].caption;
        // Equal lengths are required first; otherwise "Mass" would match the start of "Mass
        // Error".
        if (candidate.GetLength() == caption.GetLength() &&
            strncasecmp(candidate.GetText(), caption.GetText(), std::size_t(caption.GetLength())) ==
                0)
            return i;
    }
    return -1;
}

int NTable::CompareCells(int rowA, int rowB, int column)
{
    // Fresh values matter here: where GetItemValue sets nothing, both stay undefined and the rows
    // compare equal.
    ItemValue a;
    ItemValue b;
    GetItemValue(rowA, column, a);
    GetItemValue(rowB, column, b);
    return a.Compare(b);
}
