/*
 * Builds and copies the rows of an MS-Run analysis and finds the matched peaks behind them. The
 * values, displayed values, orders and statistics entries of the rows lie in flat arrays, and each
 * row works on its own slices of them. A build therefore fixes the sizes first, fills a row's
 * values next and constructs the row last, since the constructor already computes the statistics.
 * Rows must be destroyed before the arrays they point into are replaced.
 */
#include "statistics/GroupDatas.h"

#include "base/QBusyState.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/GelObjects.h"
#include "sheets/Sheet.h"
#include "statistics/GroupData.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>

namespace
{
// The -1 for an absent MS-Run is passed on to the rows, which then leave the reference value of
// their statistics alone.
int FindGel(const NDynamicArray<Gel*>& gels, const Gel* gel)
{
    for (int i = 0; i < gels.GetCount(); ++i)
        if (gels[i] == gel)
            return i;
    return -1;
}
} // namespace

void GetGroupIndexes(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                     std::vector<int>& out)
{
    // Each entry starts as unknown, so a manager whose match set has no tables yields only -1 and
    // the build that follows keeps no MS-Run.
    out.assign(std::size_t(gels.GetCount()), -1);
    MatchSetTables* tables = MatchSetTables::Of(manager.GetMatchSet());
    if (tables == nullptr)
        return;
    for (int i = 0; i < gels.GetCount(); ++i)
        out[std::size_t(i)] = tables->GetTable().FindColumnOfGel(gels[i]);
}

bool IsRatioKind(const GroupsManager& manager)
{
    return manager.GetValueKind().kind == 5;
}

GroupDatas::RowBlock::~RowBlock()
{
    Reset(0);
}

// The source is left with no block and zero sizes, so its destructor frees nothing.
GroupDatas::RowBlock::RowBlock(RowBlock&& other) noexcept
    : m_rows(std::exchange(other.m_rows, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

GroupDatas::RowBlock& GroupDatas::RowBlock::operator=(RowBlock&& other) noexcept
{
    if (&other != this)
    {
        // The own rows and block are released first, so the swaps hand the other block an empty
        // state.
        Reset(0);
        std::swap(m_rows, other.m_rows);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }
    return *this;
}

// Rows are destroyed from the last to the first. A block of the same capacity is kept for reuse;
// otherwise it is freed, and capacity 0 leaves none.
void GroupDatas::RowBlock::Reset(std::size_t capacity)
{
    while (m_size > 0)
        std::destroy_at(&m_rows[--m_size]);
    if (capacity == m_capacity && m_rows != nullptr)
        return;
    std::allocator<GroupData> allocator;
    if (m_rows != nullptr)
        allocator.deallocate(m_rows, m_capacity);
    m_rows = capacity > 0 ? allocator.allocate(capacity) : nullptr;
    m_capacity = capacity;
}

template <class... Args>
GroupData& GroupDatas::RowBlock::Add(Args&&... args)
{
    // The block does not grow: Reset must have made room for every row. That keeps row addresses
    // stable while rows are added.
    assert(m_size < m_capacity);
    GroupData* row = std::construct_at(m_rows + m_size, std::forward<Args>(args)...);
    // Counted only once built, so a constructor that throws leaves no half-made row for Reset to
    // destroy.
    ++m_size;
    return *row;
}

// Must run before any slice is taken, as resizing can move the arrays. The last offset is the
// total length, and the initial single 0 makes that 0 for a set without rows.
void GroupDatas::FlatArrays::Allocate()
{
    const std::size_t total = offsets.back();
    values.resize(total);
    displayed.resize(total);
    order.resize(total);
    entries.resize(total);
}

// With offsets 0, 3, 6, row 1 starts at 3 and has 6 - 3 = 3 places.
GroupData::Slices GroupDatas::FlatArrays::Row(std::size_t r)
{
    const std::size_t at = offsets[r];
    const std::size_t n = offsets[r + 1] - at;
    return GroupData::Slices{std::span<float>(values).subspan(at, n),
                             std::span<float>(displayed).subspan(at, n),
                             std::span<int>(order).subspan(at, n),
                             std::span<OutlierManager::Entry>(entries).subspan(at, n)};
}

GroupDatas::GroupDatas() = default;

// Members are destroyed in reverse order of declaration, so the rows go before the arrays they
// point into.
GroupDatas::~GroupDatas() = default;

template <class Fill, class Match>
void GroupDatas::BuildRows(std::size_t rowCount, std::size_t count, Fill fill, Match match,
                           int reference)
{
    // The old rows go first because their spans point into the arrays replaced on the next line.
    m_rows.Reset(rowCount);
    m_arrays = FlatArrays();
    m_arrays.offsets.resize(rowCount + 1);
    // One offset more than rows marks the end of the last: 2 rows of 3 values give 0, 3, 6.
    for (std::size_t r = 0; r <= rowCount; ++r)
        m_arrays.offsets[r] = r * count;
    m_arrays.Allocate();
    for (std::size_t r = 0; r < rowCount; ++r)
    {
        const GroupData::Slices slices = m_arrays.Row(r);
        // The values must be in place before Add, whose GroupData constructor sorts and measures
        // them at once.
        fill(r, slices.values);
        (void)m_rows.Add(this, match(r), m_ratio, slices, m_settings, reference);
    }
}

void GroupDatas::Build(Sheet* sheet, const StatisticSettings& settings)
{
    NDynamicArray<Gel*> gels;
    if (sheet != nullptr)
        sheet->GetAllGels(gels);
    GroupsManager manager;
    manager.Init(sheet);
    BuildFromManager(manager, gels, settings);
}

void GroupDatas::BuildFromManager(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                                  const StatisticSettings& settings)
{
    std::vector<int> indexes;
    GetGroupIndexes(manager, gels, indexes);
    BuildFromGroups(manager, gels, indexes, settings);
}

void GroupDatas::BuildFromGroups(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                                 const std::vector<int>& indexes, const StatisticSettings& settings)
{
    QBusyState busy;
    m_rows.Reset(0);
    m_settings = settings;
    m_manager = manager;
    m_ratio = IsRatioKind(manager);
    // Only the MS-Runs the match set knows: the list then pairs with the values by position.
    m_gels.SetCount(0);
    std::vector<int> groups;
    // Indexes 2, -1, 0 keep the first and third MS-Run with groups 2 and 0. Both lists grow
    // together, so position i means the same MS-Run in m_gels and in each row.
    for (int i = 0; i < gels.GetCount() && i < int(indexes.size()); ++i)
        if (indexes[std::size_t(i)] >= 0)
        {
            m_gels.Add(gels[i]);
            groups.push_back(indexes[std::size_t(i)]);
        }
    // Searched in the filtered list, not in gels, because the position is used to index a row's
    // values.
    const int reference = FindGel(m_gels, settings.GetReference());
    const std::vector<int>& matches = manager.GetGroups();
    std::vector<float> values;
    BuildRows(
        matches.size(), groups.size(),
        [&](std::size_t r, std::span<float> out)
        {
            manager.GetValues(matches[r], groups, values);
            // A row with fewer values than MS-Runs is padded with 0, and surplus values are
            // dropped.
            std::fill(out.begin(), out.end(), 0.0f);
            std::copy_n(values.begin(), std::min(values.size(), out.size()), out.begin());
        },
        [&](std::size_t r) { return matches[r]; }, reference);
    // Freshly built rows show their raw values, so the set's type has to go back to 0 with them.
    m_valueType = 0;
}

void GroupDatas::BuildFromValues(const NDynamicArray<Gel*>& gels,
                                 const std::vector<std::vector<float>>& rows,
                                 const StatisticSettings& settings, bool ratio)
{
    m_rows.Reset(0);
    m_settings = settings;
    // These rows come from no match set, so the manager of an earlier build is replaced by a
    // default one.
    m_manager = GroupsManager();
    m_ratio = ratio;
    m_gels = gels;
    const int reference = FindGel(m_gels, settings.GetReference());
    BuildRows(
        rows.size(), std::size_t(gels.GetCount()),
        [&](std::size_t r, std::span<float> out)
        {
            const std::vector<float>& values = rows[r];
            std::fill(out.begin(), out.end(), 0.0f);
            std::copy_n(values.begin(), std::min(values.size(), out.size()), out.begin());
        },
        [](std::size_t r) { return int(r); }, reference);
    m_valueType = 0;
}

bool GroupDatas::SetValueType(int type)
{
    // Mapped to 0 before the comparison, so an invalid type on a set already showing type 0
    // reports no change.
    if (type < 0 || type > 3)
        type = 0;
    if (type == m_valueType)
        return false;
    m_valueType = type;
    for (std::size_t row = m_rows.size(); row-- > 0;)
        m_rows[row].SetValueType(type);
    return true;
}

// Leaves rows and arrays alone; the caller has to bring in rows that fit the new MS-Run list.
void GroupDatas::CopyHeader(const GroupDatas& other)
{
    if (&other == this)
        return;
    m_settings = other.m_settings;
    m_valueType = other.m_valueType;
    m_gels = other.m_gels;
    m_manager = other.m_manager;
    m_ratio = other.m_ratio;
}

void GroupDatas::CopyFrom(const GroupDatas& other)
{
    std::vector<int> all;
    for (int i = 0; i < other.GetRowCount(); ++i)
        all.push_back(i);
    CopyRowsFrom(other, all);
}

void GroupDatas::CopyRowsFrom(const GroupDatas& other, const std::vector<int>& rows)
{
    // Clones first: other may be this set.
    std::vector<const GroupData*> sources;
    FlatArrays arrays;
    // Rows out of range are skipped, and a row listed twice is cloned twice. Offsets add up the
    // real lengths, so sources of 3 and 3 values give 0, 3, 6.
    for (int row : rows)
        if (row >= 0 && row < other.GetRowCount())
        {
            sources.push_back(&other.GetRow(row));
            arrays.offsets.push_back(arrays.offsets.back() + sources.back()->GetValues().size());
        }
    arrays.Allocate();
    RowBlock clones;
    clones.Reset(sources.size());
    for (std::size_t r = 0; r < sources.size(); ++r)
    {
        const GroupData::Slices slices = arrays.Row(r);
        const ValueRow values = sources[r]->GetValues();
        // The slice constructor takes over the measures but not the values, so these are copied in
        // beforehand.
        std::copy(values.begin(), values.end(), slices.values.begin());
        (void)clones.Add(this, *sources[r], slices);
    }
    CopyHeader(other);
    // Rows move before arrays: the old rows are destroyed while their arrays still exist. Moving
    // the vectors keeps their buffers, so the slices held by the clones stay valid.
    m_rows = std::move(clones);
    m_arrays = std::move(arrays);
}

void GroupDatas::ClearRows()
{
    // Rows first, as they hold slices of the arrays.
    m_rows.Reset(0);
    m_arrays = FlatArrays();
}

void GroupDatas::SelectObjects(const std::vector<int>& rows, GelObjects& selection) const
{
    std::vector<std::pair<int, int>> rowMatches;
    // Each match is paired with its row number here, since the peaks are looked up by match but
    // tagged by row.
    for (int row : rows)
        if (row >= 0 && row < GetRowCount())
            rowMatches.emplace_back(row, GetRow(row).GetRowMatch());
    SelectMatchedPeaksOfRows(m_manager, m_gels, rowMatches, selection);
}

void SelectMatchedPeaksOfRows(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                              const std::vector<std::pair<int, int>>& rowMatches,
                              GelObjects& selection)
{
    // Emptied before the tables are looked up, so a manager without tables leaves an empty
    // selection, not the previous one.
    selection.RemoveAll();
    MatchSetTables* tables = MatchSetTables::Of(manager.GetMatchSet());
    if (tables == nullptr)
        return;
    std::vector<BaseSpot*> peaks;
    for (Gel* gel : gels)
        for (const auto& [row, match] : rowMatches)
        {
            tables->GetTable().GetMatchesInGel(match, gel, peaks);
            // Skipping here keeps an MS-Run without matched peaks from getting an entry in the
            // selection.
            if (peaks.empty())
                continue;
            GelObjects::GelObject& entry = selection.FindOrAddGel(*gel, -1);
            for (BaseSpot* peak : peaks)
                (void)entry.AddObject(*peak, row);
        }
}
