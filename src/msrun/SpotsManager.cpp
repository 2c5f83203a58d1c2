/*
 * Holds the peaks of an MS-Run in one list sorted by identifier and answers lookups by identifier,
 * point, region and kind. Adding and removing peaks mark the order, the numbering and the grid of
 * SpatialIndex as stale, and a lookup brings up to date what it needs. m_sorted tells whether the
 * list is in order, m_indexed whether the peaks' own indexes and the top-level list fit it, and
 * m_indexValid whether the grid does. The grid stores list indexes, so a new order makes it stale
 * too. The free functions at the end gather linked, enabled or to-be-deleted peaks from given
 * lists.
 */
#include "msrun/SpotsManager.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/NormalizationParameter.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <vector>

namespace
{
template <class T> void Add(NDynamicArray<T>& array, const T& item)
{
    if (!array.Add(item))
        throw QMemoryException();
}

template <class T> void Reserve(NDynamicArray<T>& array, int count)
{
    if (count > array.GetCapacity() && !array.Reserve(count))
        throw QMemoryException();
}

template <class T> void Empty(NDynamicArray<T>& array)
{
    array.RemoveLast(array.GetCount());
}

bool ById(const BaseSpot* a, const BaseSpot* b)
{
    return a->GetId() < b->GetId();
}

/// Keeps the entries not stamped with removed, in order.
void Compact(NDynamicArray<BaseSpot*>& list, int removed)
{
    // The write place never passes the read place, so the list is packed within itself: 1 2 3 4
    // with 2 and 3 stamped becomes 1 4, and RemoveLast cuts the two places left over. The order
    // stays, and with it m_sorted.
    int kept = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i]->GetVisitStamp() != removed)
            list[kept++] = list[i];
    list.RemoveLast(list.GetCount() - kept);
}

// Stands for 1000 pixels. FindSpotAt accepts only smaller values, so a hit 600 across and 800 down
// (360000 + 640000) is already refused.
constexpr std::int64_t kFarthestHit = 1000000; // squared distance of FindSpotAt
constexpr int kHitMargin = 3;                  // the largest reach of a peak's hit test
} // namespace

/// Buckets the peaks of the list over a grid of square cells: by the area their hit test can
/// answer true in (their bounds and positions, widened by the hit margin), and by position.
/// Entries are list indexes.
class SpotsManager::SpatialIndex
{
public:
    // Works in three passes: the extents and the grid size, the hit table, the table of positions.
    // The tables hold places in the list, so they fit only while its order and the geometry of its
    // peaks stay as they are.
    void Build(const NDynamicArray<BaseSpot*>& spots)
    {
        const int n = spots.GetCount();
        m_count = n;
        // Needed only while building: the memory goes back at once.
        std::vector<QRect> extents(static_cast<std::size_t>(n));
        m_large.clear();
        // The bounds start inverted so that the first extent replaces them, and have 64 bits
        // because right - left can exceed the 32-bit range.
        std::int64_t left = std::numeric_limits<std::int32_t>::max();
        std::int64_t top = left;
        std::int64_t right = std::numeric_limits<std::int32_t>::min();
        std::int64_t bottom = right;
        for (int i = 0; i < n; ++i)
        {
            const BaseSpot& spot = *spots[i];
            QRect extent = spot.GetBounds();
            extent.Include(spot.GetPosition());
            for (const BaseSpot* child : spot.GetChildren())
            {
                extent.Include(child->GetPosition());
                // A group's links run between its members' boxes.
                if (!child->GetBounds().IsEmpty())
                    extent.Unite(child->GetBounds());
            }
            extent.Inset(-kHitMargin, -kHitMargin);
            extents[std::size_t(i)] = extent;
            left = std::min<std::int64_t>(left, extent.left);
            top = std::min<std::int64_t>(top, extent.top);
            right = std::max<std::int64_t>(right, extent.right);
            bottom = std::max<std::int64_t>(bottom, extent.bottom);
        }
        if (n == 0)
            left = top = right = bottom = 0;
        m_left = left;
        m_top = top;
        m_cell = 16;
        // Doubles the cell side until the grid fits kMaxCells (4194304). For an extent of 100000
        // by 100000, side 16 gives 6251 x 6251 cells and 32 gives 3126 x 3126, both too many; 64
        // gives 1563 x 1563 and is kept.
        while (((right - left) / m_cell + 1) * ((bottom - top) / m_cell + 1) > kMaxCells)
            m_cell *= 2;
        m_columns = int((right - left) / m_cell + 1);
        m_rows = int((bottom - top) / m_cell + 1);

        // Hit cells: count, offsets, fill (a compressed bucket table).
        const std::size_t cells = std::size_t(m_columns) * std::size_t(m_rows);
        // Each cell is counted one place further on, so that the running sum turns counts into
        // starts: cells with 2, 0 and 1 entries are stored as 0 2 0 1 and become 0 2 2 3. The
        // extra last element ends up as the total.
        std::vector<int> counts(cells + 1, 0);
        std::vector<char> large(std::size_t(n), 0);
        for (int i = 0; i < n; ++i)
        {
            const CellRange r = Cells(extents[std::size_t(i)]);
            // Bounds the copies of one peak in the table. An extent of 16 by 16 cells (256) is
            // still entered; 17 by 16 makes 272, and the peak goes to m_large instead.
            if (std::int64_t(r.c1 - r.c0 + 1) * (r.r1 - r.r0 + 1) > kMaxCellsPerItem)
            {
                large[std::size_t(i)] = 1;
                m_large.push_back(i);
                continue;
            }
            for (int row = r.r0; row <= r.r1; ++row)
                for (int column = r.c0; column <= r.c1; ++column)
                    ++counts[CellOf(column, row) + 1];
        }
        for (std::size_t c = 0; c < cells; ++c)
            counts[c + 1] += counts[c];
        // The starts are saved before the fill below, which uses counts as write positions and
        // moves them forward.
        m_hitStart = counts;
        m_hits.assign(std::size_t(counts[cells]), 0);
        for (int i = 0; i < n; ++i)
        {
            if (large[std::size_t(i)] != 0)
                continue;
            const CellRange r = Cells(extents[std::size_t(i)]);
            for (int row = r.r0; row <= r.r1; ++row)
                for (int column = r.c0; column <= r.c1; ++column)
                    m_hits[std::size_t(counts[CellOf(column, row)]++)] = i;
        }

        // Positions: one cell each.
        std::vector<int> positionCounts(cells + 1, 0);
        // Large peaks are entered here as well, since a position takes a single cell.
        for (int i = 0; i < n; ++i)
            ++positionCounts[PositionCell(*spots[i]) + 1];
        for (std::size_t c = 0; c < cells; ++c)
            positionCounts[c + 1] += positionCounts[c];
        m_positionStart = positionCounts;
        m_positions.assign(std::size_t(n), 0);
        for (int i = 0; i < n; ++i)
            m_positions[std::size_t(positionCounts[PositionCell(*spots[i])]++)] = i;
    }

    /// Calls f(index) for every peak whose hit area may hold p.
    template <class F> void ForEachHitCandidate(const QPoint& p, F f) const
    {
        // Large peaks are in no hit cell, so they are offered first, even when p lies off the
        // grid.
        for (int i : m_large)
            f(i);
        const std::int64_t column = (std::int64_t(p.x) - m_left);
        const std::int64_t row = (std::int64_t(p.y) - m_top);
        // The sign is tested before dividing: -5 / 16 is 0 in C++, which would put a point left of
        // the grid into column 0.
        if (column < 0 || row < 0 || column / m_cell >= m_columns || row / m_cell >= m_rows)
            return;
        const std::size_t cell = CellOf(int(column / m_cell), int(row / m_cell));
        for (int k = m_hitStart[cell]; k < m_hitStart[cell + 1]; ++k)
            f(m_hits[std::size_t(k)]);
    }

    /// Calls f(index), once each, for every peak whose hit area meets rect, in no set order;
    /// false when rect covers more cells than there are peaks (scan the list instead).
    template <class F> bool ForEachHitCandidateIn(const QRect& rect, F f) const
    {
        const std::int64_t x0 = std::max<std::int64_t>(rect.left, m_left);
        const std::int64_t y0 = std::max<std::int64_t>(rect.top, m_top);
        const std::int64_t x1 = std::min<std::int64_t>(rect.right, m_left + m_columns * m_cell - 1);
        const std::int64_t y1 = std::min<std::int64_t>(rect.bottom, m_top + m_rows * m_cell - 1);
        // These calls come before the size check below, so f may have run even when the answer is
        // false; the caller then has to drop what it gathered, as GetSpotsInRegion does.
        for (int i : m_large)
            f(i);
        if (x1 < x0 || y1 < y0)
            return true;
        const int c0 = ColumnOf(x0);
        const int c1 = ColumnOf(x1);
        const int r0 = RowOf(y0);
        const int r1 = RowOf(y1);
        // Visiting more cells than there are peaks is taken to cost more than a plain scan: with
        // 50 peaks, 7 by 7 cells are visited and 8 by 8 are refused.
        if (std::int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > std::int64_t(m_count))
            return false;
        // An extent over several cells is met in each of them; the marks let f see it once. They
        // belong to the index, so f must not start another region lookup on it.
        m_seen.assign(std::size_t(m_count), 0);
        for (int i : m_large)
            m_seen[std::size_t(i)] = 1;
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
            {
                const std::size_t cell = CellOf(column, row);
                for (int k = m_hitStart[cell]; k < m_hitStart[cell + 1]; ++k)
                {
                    const int i = m_hits[std::size_t(k)];
                    if (m_seen[std::size_t(i)] == 0)
                    {
                        m_seen[std::size_t(i)] = 1;
                        f(i);
                    }
                }
            }
        return true;
    }

    /// Calls f(index) for every peak whose position may lie within radius of p; false when
    /// the area covers more cells than peaks (scan the list instead).
    template <class F> bool ForEachPositionNear(const QPoint& p, double radius, F f) const
    {
        // Rounding up and adding a pixel keeps near positions from being missed: radius 2.5 gives
        // a reach of 4. The cells offer more than the circle holds, so f has to test the exact
        // distance.
        const double reach = std::ceil(radius) + 1.0;
        const double x0 = std::max(double(p.x) - reach, double(m_left));
        const double y0 = std::max(double(p.y) - reach, double(m_top));
        const double x1 =
            std::min(double(p.x) + reach, double(m_left) + double(m_columns) * m_cell);
        const double y1 = std::min(double(p.y) + reach, double(m_top) + double(m_rows) * m_cell);
        if (x1 < x0 || y1 < y0)
            return true;
        const int c0 = ColumnOf(std::int64_t(x0));
        const int c1 = ColumnOf(std::int64_t(x1));
        const int r0 = RowOf(std::int64_t(y0));
        const int r1 = RowOf(std::int64_t(y1));
        // Refuses before the first call of f, so the caller can scan the whole list without
        // meeting a peak twice.
        if (std::int64_t(c1 - c0 + 1) * (r1 - r0 + 1) > std::int64_t(m_positions.size()))
            return false;
        for (int row = r0; row <= r1; ++row)
            for (int column = c0; column <= c1; ++column)
            {
                const std::size_t cell = CellOf(column, row);
                for (int k = m_positionStart[cell]; k < m_positionStart[cell + 1]; ++k)
                    f(m_positions[std::size_t(k)]);
            }
        return true;
    }

private:
    static constexpr std::int64_t kMaxCells = 1 << 22;
    static constexpr std::int64_t kMaxCellsPerItem = 256;

    struct CellRange
    {
        int c0, r0, c1, r1;
    };

    // Coordinates off the grid are pulled to the edge column. ForEachPositionNear relies on this,
    // as its right limit can lie one pixel past the last column.
    [[nodiscard]] int ColumnOf(std::int64_t x) const
    {
        return int(std::clamp<std::int64_t>((x - m_left) / m_cell, 0, m_columns - 1));
    }
    [[nodiscard]] int RowOf(std::int64_t y) const
    {
        return int(std::clamp<std::int64_t>((y - m_top) / m_cell, 0, m_rows - 1));
    }
    [[nodiscard]] std::size_t CellOf(int column, int row) const
    {
        return std::size_t(row) * std::size_t(m_columns) + std::size_t(column);
    }
    [[nodiscard]] std::size_t PositionCell(const BaseSpot& spot) const
    {
        const QPoint p = spot.GetPosition();
        return CellOf(ColumnOf(p.x), RowOf(p.y));
    }
    [[nodiscard]] CellRange Cells(const QRect& r) const
    {
        return {ColumnOf(r.left), RowOf(r.top), ColumnOf(r.right), RowOf(r.bottom)};
    }

    std::int64_t m_left = 0;
    std::int64_t m_top = 0;
    std::int64_t m_cell = 16;
    int m_columns = 1;
    int m_rows = 1;
    int m_count = 0;          // peaks indexed
    std::vector<int> m_large; // peaks spanning too many cells, tested at every lookup
    // The entries of cell c are those of m_hits from m_hitStart[c] up to, not including,
    // m_hitStart[c + 1], in rising list order. m_positionStart and m_positions are laid out alike.
    std::vector<int> m_hitStart;
    std::vector<int> m_hits;
    std::vector<int> m_positionStart;
    std::vector<int> m_positions;
    mutable std::vector<char> m_seen; // peaks met by ForEachHitCandidateIn
};

// gel may be null: AddSpots then leaves the identifiers alone, and the host is not told of changed
// layers.
SpotsManager::SpotsManager(Gel* gel) : m_gel(gel) {}

SpotsManager::~SpotsManager()
{
    for (int i = m_spots.GetCount() - 1; i >= 0; --i)
        m_spots[i]->Delete();
    Empty(m_spots);
    Empty(m_topLevel);
    Empty(m_pairs);
    ClearMovedIsotopes();
}

void SpotsManager::MembersChanged()
{
    m_indexed = false;
    m_modified = true;
    ChangedPeaks();
}

// Both peaks get a reference, held until ClearMovedIsotopes gives it back.
void SpotsManager::AddMovedIsotope(BaseSpot* group, BaseSpot* isotope)
{
    group->AddRef();
    isotope->AddRef();
    m_moved.emplace_back(group, isotope);
}

void SpotsManager::ClearMovedIsotopes()
{
    for (auto& [group, isotope] : m_moved)
    {
        group->Release();
        isotope->Release();
    }
    m_moved.clear();
}

// Only an identifier smaller than the last one breaks the order; an equal one does not. The flag
// is only cleared here, so a fitting peak added later cannot hide an earlier break.
void SpotsManager::Append(BaseSpot* spot)
{
    if (m_spots.GetCount() > 0 && spot->GetId() < m_spots.GetLast()->GetId())
        m_sorted = false;
    Add(m_spots, spot);
    m_indexValid = false;
}

void SpotsManager::SortIfNeeded()
{
    if (m_sorted)
        return;
    // Peaks are mostly appended in order: sort the tail after the sorted prefix and merge.
    BaseSpot** sortedEnd = std::is_sorted_until(m_spots.begin(), m_spots.end(), ById);
    // A tail appended in strictly falling order (AddSpots appends from the list's last) only
    // turns.
    if (std::adjacent_find(sortedEnd, m_spots.end(),
                           [](const BaseSpot* a, const BaseSpot* b)
                           { return !ById(b, a); }) == m_spots.end())
        std::reverse(sortedEnd, m_spots.end());
    else
        std::stable_sort(sortedEnd, m_spots.end(), ById);
    // With identifiers 1 4 9 8 6 5 the prefix ends after 9, the falling tail 8 6 5 is turned into
    // 5 6 8, and merging gives 1 4 5 6 8 9. Equal identifiers keep their order, because a tail
    // holding some is not strictly falling and goes to the stable sort.
    std::inplace_merge(m_spots.begin(), sortedEnd, m_spots.end(), ById);
    m_sorted = true;
    m_indexed = false;
    m_indexValid = false;
}

// Searches from place from on, which must lie in 0 .. count. When an identifier occurs twice
// there, the first peak is answered; -1 when none has it.
int SpotsManager::FindIndex(std::int32_t id, int from)
{
    SortIfNeeded();
    const auto begin = m_spots.begin() + from;
    const auto it = std::lower_bound(
        begin, m_spots.end(), id, [](const BaseSpot* s, std::int32_t v) { return s->GetId() < v; });
    if (it == m_spots.end() || (*it)->GetId() != id)
        return -1;
    return int(it - m_spots.begin());
}

void SpotsManager::GetIdRange(std::int32_t& low, std::int32_t& high)
{
    SortIfNeeded();
    // An empty list answers 0 .. -1, a range without identifiers.
    low = 0;
    high = -1;
    if (m_spots.GetCount() > 0)
    {
        low = m_spots[0]->GetId();
        high = m_spots.GetLast()->GetId();
    }
}

BaseSpot* SpotsManager::FindSpot(std::int32_t id)
{
    const int index = FindIndex(id, 0);
    return index >= 0 ? m_spots[index] : nullptr;
}

// hint is both a guess and a result: after the call, found or not, it is the place of the first
// identifier not below id, or the count. Lookups in rising order can thus end in the two quick
// checks; a hint outside the list is pulled into it.
BaseSpot* SpotsManager::FindSpotNear(std::int32_t id, int& hint)
{
    SortIfNeeded();
    const int count = m_spots.GetCount();
    const auto idAt = [this](int i) { return m_spots[i]->GetId(); };
    // The first position whose identifier is not below id lies in [low, high]: galloped from
    // the hint, then bisected. Below low every identifier is below id; at high (unless the
    // end) none is.
    const int at = std::clamp(hint, 0, count);
    // Most lookups ask for the hint's place or the next one.
    const bool afterBelow = at == 0 || idAt(at - 1) < id;
    if (afterBelow && (at == count || idAt(at) >= id))
    {
        hint = at;
        return at < count && idAt(at) == id ? m_spots[at] : nullptr;
    }
    if (at < count && idAt(at) < id && (at + 1 == count || idAt(at + 1) >= id))
    {
        hint = at + 1;
        return at + 1 < count && idAt(at + 1) == id ? m_spots[at + 1] : nullptr;
    }
    int low = 0;
    int high = count;
    if (at < count && idAt(at) < id)
    {
        // The steps double until a probe reaches id. From place 0 to an identifier at place 10 of
        // a long list, the probes are 1, 3, 7 and 15, which leaves 8 .. 15 to bisect. Running off
        // the end leaves high at the count.
        low = at + 1;
        for (int step = 1; low + step - 1 < count; step *= 2)
        {
            const int probe = low + step - 1;
            if (idAt(probe) >= id)
            {
                high = probe;
                break;
            }
            low = probe + 1;
        }
    }
    else
    {
        // The same backwards: from place 20 to an identifier at place 10 the probes are 19, 17, 13
        // and 5, which leaves 6 .. 13.
        high = at;
        for (int step = 1; high - step >= 0; step *= 2)
        {
            const int probe = high - step;
            if (idAt(probe) < id)
            {
                low = probe + 1;
                break;
            }
            high = probe;
        }
    }
    const auto first = std::lower_bound(m_spots.begin() + low, m_spots.begin() + high, id,
                                        [](const BaseSpot* s, std::int32_t v)
                                        { return s->GetId() < v; });
    hint = int(first - m_spots.begin());
    return hint < count && (*first)->GetId() == id ? *first : nullptr;
}

// Sorts the caller's ids in place; out then runs parallel to the sorted ids, with null where no
// peak has the identifier. An identifier asked for twice gets the same peak twice, because from
// stays at its place instead of moving past it.
void SpotsManager::FindSpots(NDynamicArray<std::int32_t>& ids, NDynamicArray<BaseSpot*>& out)
{
    std::sort(ids.begin(), ids.end());
    SortIfNeeded();
    Empty(out);
    Reserve(out, ids.GetCount());
    int from = 0;
    for (std::int32_t id : ids)
    {
        const auto it =
            std::lower_bound(m_spots.begin() + from, m_spots.end(), id,
                             [](const BaseSpot* s, std::int32_t v) { return s->GetId() < v; });
        from = int(it - m_spots.begin());
        Add(out,
            it != m_spots.end() && (*it)->GetId() == id ? *it : static_cast<BaseSpot*>(nullptr));
    }
}

// Sorting comes first, since it would move the peaks the grid has numbered. The grid is rebuilt
// when the list changed or the geometry epoch moved on since the last Build.
SpotsManager::SpatialIndex& SpotsManager::GetIndex()
{
    SortIfNeeded();
    if (!m_index)
        m_index = std::make_unique<SpatialIndex>();
    if (!m_indexValid || m_indexEpoch != BaseSpot::GetGeometryEpoch())
    {
        m_index->Build(m_spots);
        m_indexEpoch = BaseSpot::GetGeometryEpoch();
        m_indexValid = true;
    }
    return *m_index;
}

BaseSpot* SpotsManager::FindSpotAt(const QPoint& point)
{
    int best = -1;
    std::int64_t bestDistance = kFarthestHit;
    GetIndex().ForEachHitCandidate(point,
                                   [&](int i)
                                   {
                                       BaseSpot* spot = m_spots[i];
                                       // The grid only narrows the choice; Contains decides. Large
                                       // peaks are offered before those of the cell, so a tie has
                                       // to be settled by index and not by order of arrival.
                                       if (!spot->Contains(point, false))
                                           return;
                                       const std::int64_t dx = std::int64_t(spot->GetX()) - point.x;
                                       const std::int64_t dy = std::int64_t(spot->GetY()) - point.y;
                                       const std::int64_t d = dx * dx + dy * dy;
                                       // The list is examined from its end: a tie goes to the later
                                       // peak.
                                       if (d < bestDistance ||
                                           (d == bestDistance && best >= 0 && i > best))
                                       {
                                           bestDistance = d;
                                           best = i;
                                       }
                                   });
    return best >= 0 ? m_spots[best] : nullptr;
}

BaseSpot* SpotsManager::FindNearestSpot(const QPoint& point, double radius)
{
    int best = -1;
    // The comparison below is strict, so a peak exactly at radius is not found: with radius 5, a
    // peak 3 across and 4 down has 25, which is not below 25. Asking for best >= 0 keeps the tie
    // rule from letting it in.
    double bestDistance = radius * radius;
    const auto consider = [&](int i)
    {
        const BaseSpot* spot = m_spots[i];
        const double dx = double(spot->GetX()) - point.x;
        const double dy = double(spot->GetY()) - point.y;
        const double d = dx * dx + dy * dy;
        if (d < bestDistance || (d == bestDistance && best >= 0 && i > best))
        {
            bestDistance = d;
            best = i;
        }
    };
    if (!GetIndex().ForEachPositionNear(point, radius, consider))
        for (int i = m_spots.GetCount() - 1; i >= 0; --i)
            consider(i);
    return best >= 0 ? m_spots[best] : nullptr;
}

bool SpotsManager::GetSpotsInRegion(const QRect& region, bool byPosition,
                                    NDynamicArray<BaseSpot*>& out)
{
    Empty(out);
    // The index answers when the region is small against the run; a peak can only be in a
    // region that meets its hit area (its bounds, its members' and their positions).
    std::vector<int> found;
    bool indexed = false;
    if (!region.IsEmpty())
        indexed = GetIndex().ForEachHitCandidateIn(region,
                                                   [&](int i)
                                                   {
                                                       if (m_spots[i]->IsInRegion(region,
                                                                                  byPosition))
                                                           found.push_back(i);
                                                   });
    // Taken for an empty region and when the grid refuses. found may then already hold large peaks
    // and is left unused, so that none is listed twice.
    if (!indexed)
    {
        for (int i = m_spots.GetCount() - 1; i >= 0; --i)
            if (m_spots[i]->IsInRegion(region, byPosition))
                Add(out, m_spots[i]);
        return out.GetCount() > 0;
    }
    // Falling indexes give the order of the scan above, so callers get the same sequence either
    // way.
    std::sort(found.begin(), found.end(), std::greater<int>());
    for (int i : found)
        Add(out, m_spots[i]);
    return out.GetCount() > 0;
}

// A peak is taken when its kind shares at least one bit with mask. out is emptied first, so it
// must not be the list being read.
void SpotsManager::GetSpotsOfKind(const NDynamicArray<BaseSpot*>& list, int mask,
                                  NDynamicArray<BaseSpot*>& out)
{
    Empty(out);
    for (BaseSpot* spot : list)
        if ((spot->GetKind() & mask) != 0)
            Add(out, spot);
}

bool SpotsManager::GetEnabledSpots(NDynamicArray<BaseSpot*>& out) const
{
    Empty(out);
    for (BaseSpot* spot : m_spots)
        if (spot->IsEnabled())
            Add(out, spot);
    return out.GetCount() > 0;
}

// Answers the manager's own list, not a copy: later removals and renumbering change it in the
// caller's hands.
const NDynamicArray<BaseSpot*>& SpotsManager::GetTopLevelSpots()
{
    Reindex();
    return m_topLevel;
}

bool SpotsManager::GetEnabledTopLevelSpots(NDynamicArray<BaseSpot*>& out)
{
    Reindex();
    Empty(out);
    for (BaseSpot* spot : m_topLevel)
        if (spot->IsEnabled())
            Add(out, spot);
    return out.GetCount() > 0;
}

void SpotsManager::SetAllEnabled(bool enabled)
{
    for (int i = m_spots.GetCount() - 1; i >= 0; --i)
        m_spots[i]->SetEnabled(enabled);
}

// Runs from the last entry to the first, so new identifiers are given out from the end: of three
// peaks the third is numbered first. With keepIds, or without an MS-Run, the peaks keep theirs; a
// rising list then arrives falling, which SortIfNeeded undoes by turning the tail.
void SpotsManager::AddSpots(const NDynamicArray<BaseSpot*>& list, bool keepIds)
{
    Reserve(m_spots, m_spots.GetCount() + list.GetCount());
    // The peaks lie anywhere in memory: each asks for one a few places ahead.
    constexpr int kAhead = 8;
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        if (i >= kAhead)
            __builtin_prefetch(list[i - kAhead]);
        BaseSpot* spot = list[i];
        spot->SetGel(m_gel);
        if (!keepIds && m_gel != nullptr)
            spot->SetId(m_gel->NextPeakIdentifier());
        Append(spot);
        // An enabled peak joins the enabled states kept with the peak sets.
        if (spot->IsEnabled())
        {
            m_modified = true;
            m_enabledChanged = true;
        }
    }
    m_indexed = false;
    if (m_gel != nullptr)
        GelHost::Get().PeakLayersChanged(*m_gel, true);
    ChangedPeaks();
}

// The former peaks leave the lists without being deleted, so whoever replaces them must hold them
// already. m_sorted has to be set before AddSpots, because Append only clears it.
void SpotsManager::ReplaceSpots(const NDynamicArray<BaseSpot*>& list)
{
    Empty(m_spots);
    Empty(m_topLevel);
    m_sorted = true;
    m_indexed = true;
    m_indexValid = false;
    AddSpots(list, true);
}

void SpotsManager::RemoveSpots(const NDynamicArray<BaseSpot*>& list)
{
    // Membership by visit stamps: the removed peaks, then the parents kept.
    const int removed = NextSpotVisitEpoch();
    // Groups before their members, so that a member deleted later has no group left to update.
    NDynamicArray<BaseSpot*> unique(list.GetCount());
    NDynamicArray<BaseSpot*> childless(list.GetCount());
    for (BaseSpot* spot : list)
        if (spot != nullptr && spot->GetVisitStamp() != removed)
        {
            spot->SetVisitStamp(removed);
            Add(spot->GetChildren().GetCount() > 0 ? unique : childless, spot);
        }
    for (BaseSpot* spot : childless)
        Add(unique, spot);
    if (unique.GetCount() == 0)
        return;
    const int listed = NextSpotVisitEpoch();
    NDynamicArray<BaseSpot*> parents;
    for (BaseSpot* spot : unique)
    {
        // The parents are noted before the deletions, while the links can still be read. Parents
        // that are removed themselves are passed over: with the new stamp, Compact would keep
        // them.
        BaseSpot* parent = spot->GetParent();
        if (parent != nullptr && parent->GetVisitStamp() != removed &&
            parent->GetVisitStamp() != listed)
        {
            parent->SetVisitStamp(listed);
            Add(parents, parent);
        }
    }
    Compact(m_spots, removed);
    // An empty list is in order, however it was before.
    if (m_spots.GetCount() == 0)
        m_sorted = true;
    Compact(m_topLevel, removed);
    m_indexed = false;
    // Pairs are bare pointers, so they go before the peaks they name are deleted.
    DropPairsOf(unique);
    m_indexValid = false;
    for (BaseSpot* spot : unique)
        spot->Delete();
    NDynamicArray<BaseSpot*> failing;
    for (BaseSpot* parent : parents)
        if (!parent->KeepsChildrenWithout(nullptr, false))
            Add(failing, parent);
    // A group that cannot stand without the removed members goes too, and so may the group above
    // it: nested groups are taken away from the inside out. Each round removes at least one more
    // peak, so this ends.
    if (failing.GetCount() > 0)
        RemoveSpots(failing);
}

void SpotsManager::DeleteSpots(const NDynamicArray<BaseSpot*>& list)
{
    RemoveSpots(list);
    // The host is told once, after all rounds of RemoveSpots.
    if (m_gel != nullptr)
        GelHost::Get().PeakLayersChanged(*m_gel, false);
    m_indexed = false;
    ChangedPeaks();
}

// groups and others must together hold each peak of the list once: the list is emptied without
// comparing them, and a peak left out would be neither deleted nor set aside.
void SpotsManager::DeleteEvery(std::span<BaseSpot* const> groups,
                               std::span<BaseSpot* const> others, bool keepLinks)
{
    // RemoveSpots over every peak: no peak stays, no parent is left to check. The top-level
    // list is rebuilt on its next read.
    Empty(m_spots);
    m_sorted = true;
    Empty(m_topLevel);
    m_indexed = false;
    if (m_pairs.GetCount() > 0)
    {
        NDynamicArray<BaseSpot*> list(int(groups.size() + others.size()));
        for (BaseSpot* spot : groups)
            Add(list, spot);
        for (BaseSpot* spot : others)
            Add(list, spot);
        DropPairsOf(list);
    }
    m_indexValid = false;
    // The peaks lie anywhere in memory: each deletion asks for one a few places ahead.
    // A group lets go of its members: those of a group half as far ahead are asked for once
    // the group itself is at hand.
    const auto deleteAll = [keepLinks](std::span<BaseSpot* const> spots)
    {
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < spots.size(); ++i)
        {
            if (i + kAhead < spots.size())
            {
                // Setting a peak aside changes only its first and third lines.
                const auto* bytes = reinterpret_cast<const char*>(spots[i + kAhead]);
                __builtin_prefetch(bytes);
                __builtin_prefetch(bytes + 128);
                if (!keepLinks)
                {
                    __builtin_prefetch(bytes + 64);
                    __builtin_prefetch(bytes + 192);
                }
            }
            if (keepLinks)
            {
                spots[i]->SetAside();
                continue;
            }
            // At i = 10 the members of peak 14 are asked for; that peak was itself asked for at i
            // = 6, so its list of children is likely at hand.
            if (i + kAhead / 2 < spots.size())
                for (const BaseSpot* member : spots[i + kAhead / 2]->GetChildren())
                    __builtin_prefetch(member);
            spots[i]->Delete();
        }
    };
    deleteAll(groups);
    deleteAll(others);
    if (m_gel != nullptr)
        GelHost::Get().PeakLayersChanged(*m_gel, false);
    m_indexed = false;
    ChangedPeaks();
}

void SpotsManager::DeleteAll()
{
    // The list is emptied first: a peak's deletion may look at the peaks of its MS-Run.
    NDynamicArray<BaseSpot*> spots;
    spots.Swap(m_spots);
    // Pairs of peaks held outside the list (a detection window's) stay.
    DropPairsOf(spots);
    Empty(m_topLevel);
    // An empty list counts as sorted and numbered, but the grid still names places that are gone
    // and must be rebuilt.
    m_sorted = true;
    m_indexed = true;
    m_indexValid = false;
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        spots[i]->Delete();
    if (m_gel != nullptr)
        GelHost::Get().PeakLayersChanged(*m_gel, false);
    ChangedPeaks();
}

void SpotsManager::DropPairsOf(const NDynamicArray<BaseSpot*>& removed)
{
    if (m_pairs.GetCount() == 0)
        return;
    const std::unordered_set<BaseSpot*> gone(removed.begin(), removed.end());
    int kept = 0;
    for (int i = 0; i + 1 < m_pairs.GetCount(); i += 2)
    {
        // A pair falls when either end is gone. From A B, B C, D E with C removed, A B D E move
        // together and the last two entries are cut.
        if (gone.count(m_pairs[i]) != 0 || gone.count(m_pairs[i + 1]) != 0)
            continue;
        m_pairs[kept++] = m_pairs[i];
        m_pairs[kept++] = m_pairs[i + 1];
    }
    m_pairs.RemoveLast(m_pairs.GetCount() - kept);
}

// Sorting comes before the test because it may clear m_indexed. Each peak then learns its place in
// the list, and m_topLevel is refilled in the same order of identifiers.
void SpotsManager::Renumber()
{
    SortIfNeeded();
    if (m_indexed)
        return;
    m_indexed = true;
    Empty(m_topLevel);
    for (int i = 0; i < m_spots.GetCount(); ++i)
    {
        BaseSpot* spot = m_spots[i];
        spot->SetIndex(i);
        if ((spot->GetKind() & BaseSpot::kTopLevelMask) != 0)
            Add(m_topLevel, spot);
    }
    m_indexValid = false;
}

void SpotsManager::ChangedPeaks()
{
    Changed();
}

// Only setting the flag reaches the host, and only for an MS-Run with a leaf; clearing it sends no
// notice.
void SpotsManager::SetModified(bool modified)
{
    m_modified = modified;
    if (modified && m_gel != nullptr && m_gel->GetLeaf() != nullptr)
        GelHost::Get().NotifyMatchSetData(*m_gel->GetLeaf());
}

// Takes over record, which replaces the former one. The values are stored before the two
// notifications, so a listener that reads them gets the new ones.
void SpotsManager::SetNormalization(float slope, float offset,
                                    std::unique_ptr<NormalizationParameter> record)
{
    m_normalization.Set(slope, offset);
    m_normalized = true;
    m_record = std::move(record);
    Notify();
    if (m_gel != nullptr)
        m_gel->GetNotifier().Notify();
}

// Without a normalization in force nobody is notified. The record object is kept and put to its
// defaults.
void SpotsManager::ResetNormalization()
{
    if (!m_normalized)
        return;
    m_normalization.Reset();
    m_normalized = false;
    if (m_record)
        m_record->SetDefaults();
    Notify();
    if (m_gel != nullptr)
        m_gel->GetNotifier().Notify();
}

void SpotsManager::GetNormalizationText(NString& out) const
{
    float slope = 1.0f;
    float offset = 0.0f;
    m_normalization.Get(slope, offset);
    NBigString text(32);
    text.Append(NNumberStr(slope, 3, 3), NStr(" *X "));
    // The sign is written apart from the size: an offset of -5 gives a minus, a blank and then 5.
    // An offset of 0 leaves only the slope term.
    if (offset != 0.0f)
        text.Append(NStr(offset > 0 ? "+" : "-"), NStr(" "),
                    NNumberStr(std::fabs(double(offset)), 3, 3));
    out = text;
}

// Two neighbouring entries make a pair, so the count stays even. No reference is taken, unlike in
// AddMovedIsotope, which is why DropPairsOf runs before peaks are deleted.
void SpotsManager::AddPair(BaseSpot* a, BaseSpot* b)
{
    Add(m_pairs, a);
    Add(m_pairs, b);
}

// Writes the identifiers in list order, two for each pair. Without pairs the answer is null, which
// ReadPairs takes as no pairs.
std::unique_ptr<char[]> SpotsManager::WritePairs() const
{
    if (m_pairs.GetCount() == 0)
        return nullptr;
    NBigString text(m_pairs.GetCount() * 8);
    for (const BaseSpot* spot : m_pairs)
        AppendSpotField(text, spot->GetId());
    auto copy = std::make_unique<char[]>(std::size_t(text.GetLength()) + 1);
    std::memcpy(copy.get(), text.GetText(), std::size_t(text.GetLength()) + 1);
    return copy;
}

// The peaks have to be in the list first, since FindSpot resolves the identifiers. The former
// pairs go in any case. Identifiers 3, 8, 5 make the pair 3 and 8 and then fail for want of a
// partner for 5; the pair already read stays.
bool SpotsManager::ReadPairs(const char* text)
{
    Empty(m_pairs);
    if (text == nullptr)
        return true;
    SpotTextReader reader(text);
    while (true)
    {
        std::int32_t first = 0;
        if (!reader.ReadInt(first))
        {
            // Only blanks and line ends may remain.
            for (const char* c = text + reader.GetPosition(); *c != 0; ++c)
                if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                    return false;
            return true;
        }
        std::int32_t second = 0;
        if (!reader.ReadInt(second))
            return false;
        BaseSpot* a = FindSpot(first);
        BaseSpot* b = FindSpot(second);
        if (a == nullptr || b == nullptr)
            return false;
        AddPair(a, b);
    }
}

// Takes the topmost ancestor and the childless descendants; groups in between are left out. For a
// group G of a and b, listing a with both flags gives G, a, and listing G gives G, b, a. The visit
// stamps keep out repeats. out must not be list, as it is emptied first.
void CollectLinkedSpots(const NDynamicArray<BaseSpot*>& list, bool withParents, bool withChildren,
                        NDynamicArray<BaseSpot*>& out)
{
    const int epoch = NextSpotVisitEpoch();
    Empty(out);
    // Guesses five entries for each listed peak; the product is formed in 64 bits and capped at
    // 2^30 so that it fits an int.
    Reserve(out, int(std::min<std::int64_t>(5 * std::int64_t(list.GetCount()), 1 << 30)));
    const auto take = [&](BaseSpot* spot)
    {
        if (spot->GetVisitStamp() == epoch)
            return;
        spot->SetVisitStamp(epoch);
        Add(out, spot);
    };
    std::vector<BaseSpot*> stack;
    for (BaseSpot* spot : list)
    {
        if (withParents)
        {
            BaseSpot* top = spot;
            while (top->GetParent() != nullptr)
                top = top->GetParent();
            take(top);
        }
        if (withChildren)
        {
            stack.assign(1, spot);
            while (!stack.empty())
            {
                BaseSpot* s = stack.back();
                stack.pop_back();
                const NDynamicArray<BaseSpot*>& children = s->GetChildren();
                if (children.GetCount() == 0)
                {
                    take(s);
                    continue;
                }
                // Last child first: pushed in order, popped from the end.
                for (BaseSpot* child : children)
                    stack.push_back(child);
            }
        }
    }
}

// Finds the groups to delete along with list: those that cannot do without the listed members,
// then the listed groups themselves. It leaves the peaks unchanged, so it can be asked before a
// deletion.
void CollectChargesToDelete(const NDynamicArray<BaseSpot*>& list, bool any,
                            NDynamicArray<BaseSpot*>& out)
{
    Empty(out);
    NDynamicArray<BaseSpot*> parents;
    for (BaseSpot* spot : list)
    {
        BaseSpot* parent = spot->GetParent();
        if (parent != nullptr && list.IndexOf(parent) < 0 && parents.IndexOf(parent) < 0)
            Add(parents, parent);
    }
    for (BaseSpot* parent : parents)
        if (!parent->KeepsChildrenWithout(&list, any))
            Add(out, parent);
    if (out.GetCount() > 0)
    {
        // A failing group may be a member of another, so the search is repeated as if it were
        // listed too. If p belongs to G and G to H, listing p can bring in G and then H. It ends
        // when no further group fails; IndexOf keeps out repeats.
        NDynamicArray<BaseSpot*> extended(list);
        extended.Append(out);
        NDynamicArray<BaseSpot*> more;
        CollectChargesToDelete(extended, any, more);
        for (BaseSpot* spot : more)
            if (out.IndexOf(spot) < 0)
                Add(out, spot);
    }
    for (BaseSpot* spot : list)
        if (spot->GetChildren().GetCount() > 0 && out.IndexOf(spot) < 0)
            Add(out, spot);
}

// Each entry of gels must be an MS-Run with its peak manager. The result follows the order of
// gels, and within one MS-Run the order of its list; enabled is emptied by each call, so it can be
// reused.
void CollectEnabledSpots(const NDynamicArray<Gel*>& gels, NDynamicArray<BaseSpot*>& out)
{
    Empty(out);
    Reserve(out, 1024);
    NDynamicArray<BaseSpot*> enabled;
    for (Gel* gel : gels)
    {
        gel->GetSpotsManager()->GetEnabledSpots(enabled);
        for (BaseSpot* spot : enabled)
            Add(out, spot);
    }
}
