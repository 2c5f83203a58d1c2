/*
 * Keeps peak matches as one table per node of a population tree. A column stands for a child
 * population, a row for a match, and a cell lists row numbers of the child's table; in a leaf's
 * table the row number is the peak's position in its MS-Run. The way back up is m_parentRow, kept
 * in the child's table but written by its parent. Edits find existing matches through these links,
 * and synchronising carries row changes from the leaves upwards. Dropping or renumbering rows does
 * not renew the links, so RebuildParentLinks has to run before the next edit relies on them.
 */
#include "match/PopulationPairTable.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "base/XMLNode.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>

namespace
{
// The texts below are the element and attribute names of the stored form, shared by Write and
// Read. Changing one makes tables stored earlier unreadable; with another table name Read would
// even report success and leave the table without rows. Each tag is built at its first use.
const NTagName& TagPairsTable()
{
    static const NTagName tag(NStr("PairsTable"));
    return tag;
}

const NTagName& TagRowIdSeed()
{
    static const NTagName tag(NStr("Row ID Seed"));
    return tag;
}

const NTagName& TagColumns()
{
    static const NTagName tag(NStr("Columns"));
    return tag;
}

const NTagName& TagColumn()
{
    static const NTagName tag(NStr("Column"));
    return tag;
}

const NTagName& TagIndex()
{
    static const NTagName tag(NStr("index"));
    return tag;
}

// Serves twice: as the child element holding a column's identifier, and as the attribute holding a
// row's id.
const NTagName& TagId()
{
    static const NTagName tag(NStr("Id"));
    return tag;
}

const NTagName& TagGroups()
{
    static const NTagName tag(NStr("Groups"));
    return tag;
}

const NTagName& TagGroup()
{
    static const NTagName tag(NStr("Group"));
    return tag;
}

const NTagName& TagColumnCount()
{
    static const NTagName tag(NStr("column cnt"));
    return tag;
}

const NTagName& TagGroupCount()
{
    static const NTagName tag(NStr("group cnt"));
    return tag;
}

bool Contains(const PopulationPairTable::Cell& cell, std::int32_t value)
{
    return std::find(cell.begin(), cell.end(), value) != cell.end();
}

// The cast is unchecked, so node must be a leaf. The result can be null, and callers test it
// before using the MS-Run.
Gel* OpenGelOf(const NPopulation* node)
{
    return static_cast<const NPopulationLeaf*>(node)->GetOpenGel();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
} // namespace

// Rows.

void PopulationPairTable::PairRow::Union(const PairRow& other)
{
    // Adds the entries this row lacks, so {3, 5} united with {5, 7} gives {3, 5, 7}. Columns
    // beyond the shorter of the two rows are ignored; leaving the loop at the first such column
    // relies on Entries() being in ascending column order.
    const std::size_t n = std::min(cells.size(), other.cells.size());
    for (const PairCells::Entry& entry : other.cells.Entries())
    {
        if (std::size_t(entry.column) >= n)
            break;
        if (entry.cell.empty())
            continue;
        Cell& cell = cells[std::size_t(entry.column)];
        for (std::int32_t v : entry.cell)
            if (!Contains(cell, v))
                cell.push_back(v);
    }
}

void PopulationPairTable::PairRow::Clear()
{
    // PlaceMatch and AddPairs index into a row by column right after clearing it, so the number of
    // columns has to survive this call.
    cells.ClearCells();
}

void PopulationPairTable::PairRow::AddCells(int count)
{
    // A negative count is taken as zero; converted to an unsigned size it would ask for a huge
    // row.
    cells.resize(cells.size() + std::size_t(std::max(count, 0)));
}

// Erases from the highest index down, because each erasure shifts the columns behind it: with {1,
// 3}, erasing 1 first would move column 3 to 2. Duplicates are dropped beforehand so that no
// second column is lost, and negative indices are skipped.
void PopulationPairTable::PairRow::RemoveCells(const std::vector<int>& indices)
{
    std::vector<int> sorted(indices);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (*it >= 0)
            cells.EraseColumn(std::size_t(*it));
}

// Counts by content, not by the number of entries kept: a cell whose last entry was erased can
// still be listed, but is not filled.
int PopulationPairTable::PairRow::CountFilledCells() const
{
    int count = 0;
    for (const PairCells::Entry& entry : cells.Entries())
        if (!entry.cell.empty())
            ++count;
    return count;
}

// The table.

PopulationPairTable::PopulationPairTable(NPopulation* owner) : m_owner(owner) {}

PopulationPairTable::~PopulationPairTable() = default;

// The cast assumes that a match table set on a node is a PopulationPairTable. Gives null for a
// null node and for a node without a table, so callers can test one result for both.
PopulationPairTable* PopulationPairTable::Of(const NPopulation* node)
{
    return node != nullptr ? static_cast<PopulationPairTable*>(node->GetMatchTable()) : nullptr;
}

// m_parentRow may be shorter than m_rows, since AddRow does not extend it. A row past its end
// therefore counts as unlinked, the same as a stored -1.
int PopulationPairTable::GetParentRow(int row) const
{
    if (row < 0 || std::size_t(row) >= m_parentRow.size())
        return -1;
    return m_parentRow[std::size_t(row)];
}

// Rows go first, since their cells are laid out for the old columns. As ClearRows sets the
// modified mark, a caller that is merely setting up the table has to reset it afterwards.
void PopulationPairTable::SetColumns(const std::vector<NPopulation*>& columns)
{
    m_asRead = false;
    ClearRows();
    m_columns = columns;
}

// New columns go to the end, so existing column numbers stay valid, and every row is widened by as
// many empty cells to keep row width and column count equal.
void PopulationPairTable::AddColumns(const std::vector<NPopulation*>& columns)
{
    m_asRead = false;
    if (columns.empty())
        return;
    m_columns.insert(m_columns.end(), columns.begin(), columns.end());
    for (PairRow& row : m_rows)
        row.AddCells(int(columns.size()));
}

// The columns have to be given in table order. Walking the list from the back then finds each one
// at its original index, although earlier finds are already erased: of A, B, C, removing {A, C}
// records 2 and then 0, which is what RemoveCells needs. Nodes that are not columns are skipped.
void PopulationPairTable::RemoveColumns(const std::vector<NPopulation*>& columns)
{
    m_asRead = false;
    std::vector<int> removed;
    for (auto it = columns.rbegin(); it != columns.rend(); ++it)
    {
        const int c = FindGelColumn(*it);
        if (c < 0)
            continue;
        m_columns.erase(m_columns.begin() + c);
        removed.push_back(c);
    }
    if (removed.empty())
        return;
    for (PairRow& row : m_rows)
        row.RemoveCells(removed);
    m_modified = true;
}

// Brings the columns in line with the owner's children while keeping the rows. Added children land
// behind the existing columns, so column order may differ from child order; use FindGelColumn to
// get from one to the other.
void PopulationPairTable::FollowChildren()
{
    m_asRead = false;
    if (m_owner->IsLeaf())
        return;
    const std::vector<NPopulation*>& children = m_owner->GetChildren();
    std::vector<NPopulation*> added;
    for (NPopulation* child : children)
        if (FindGelColumn(child) < 0)
            added.push_back(child);
    AddColumns(added);
    // The columns to remove are gathered first because RemoveColumns erases from m_columns, which
    // this loop walks. Gathering them this way also yields the table order it requires.
    std::vector<NPopulation*> removed;
    for (NPopulation* column : m_columns)
        if (std::find(children.begin(), children.end(), column) == children.end())
            removed.push_back(column);
    RemoveColumns(removed);
}

int PopulationPairTable::FindGelColumn(const NPopulation* child) const
{
    for (int c = GetColumnCount() - 1; c >= 0; --c)
        if (m_columns[std::size_t(c)] == child)
            return c;
    return -1;
}

// The reference is good only until the next row is added, as the vector may move its rows. The new
// row has no link to a parent row yet.
PopulationPairTable::PairRow& PopulationPairTable::AddRow(int id)
{
    m_asRead = false;
    m_rows.emplace_back(GetColumnCount(), id);
    m_modified = true;
    return m_rows.back();
}

// Drops this table's own links to its parent along with the rows. Links that the children hold to
// the dropped rows remain, which is why users of GetParentRow check the result against the row
// count.
void PopulationPairTable::ClearRows()
{
    m_asRead = false;
    m_rows.clear();
    m_parentRow.clear();
    m_modified = true;
}

// Counts the rows in which both columns are filled, however many entries the cells hold. The same
// column given twice yields its number of filled rows, and a column out of range yields 0.
int PopulationPairTable::CountCommonPairs(int columnA, int columnB) const
{
    const int n = GetColumnCount();
    if (columnA < 0 || columnA >= n || columnB < 0 || columnB >= n)
        return 0;
    int count = 0;
    for (const PairRow& row : m_rows)
        if (!row.cells[std::size_t(columnA)].empty() && !row.cells[std::size_t(columnB)].empty())
            ++count;
    return count;
}

// The span looks straight into the cell, so it must not be kept across a change to the row or the
// table. An index out of range gives an empty span, just as an empty cell does.
std::span<const std::int32_t> PopulationPairTable::GetEntries(int row, int column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return {};
    const Cell& cell = m_rows[std::size_t(row)].cells[std::size_t(column)];
    return {cell.data(), cell.size()};
}

// A leaf's table has the leaf itself as its single column. No rows are made here, unlike in
// BuildPairTables, and the modified mark set by SetColumns is taken back.
std::unique_ptr<NodePairTable> PopulationPairTable::Make(NPopulation& node)
{
    auto table = std::make_unique<PopulationPairTable>(&node);
    if (node.IsLeaf())
        table->SetColumns({&node});
    else
        table->SetColumns(node.GetChildren());
    table->SetModified(false);
    return table;
}

int PopulationPairTable::CountFilledRows(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    int count = 0;
    for (const PairRow& row : m_rows)
        if (!row.cells[std::size_t(column)].empty())
            ++count;
    return count;
}

// Adds source's entries to row target and points the child rows they name at target. Target must
// be a valid row. Links are written for source's entries only; those already in the row are
// expected to have theirs.
void PopulationPairTable::MergeIntoRow(int target, const PairRow& source)
{
    m_asRead = false;
    m_rows[std::size_t(target)].Union(source);
    const std::size_t n = std::min(source.cells.size(), m_columns.size());
    for (const PairCells::Entry& entry : source.cells.Entries())
    {
        const std::size_t c = std::size_t(entry.column);
        if (c >= n)
            break;
        PopulationPairTable* child = Of(m_columns[c]);
        if (child == nullptr)
            continue;
        for (std::int32_t e : entry.cell)
        {
            if (e < 0 || e >= child->GetRowCount())
                continue;
            // Rows added since the links were last written have no slot yet; they get one holding
            // -1 before the link is stored.
            if (child->m_parentRow.size() < child->m_rows.size())
                child->m_parentRow.resize(child->m_rows.size(), -1);
            child->m_parentRow[std::size_t(e)] = target;
        }
    }
}

// Match edits.

int PopulationPairTable::AddMatch(const std::vector<BaseSpot*>& peaks, int mode)
{
    // Works from the leaves up: each column turns the peaks into rows of its child's table, then
    // PlaceMatch makes or extends the row here. Returns that row, or -1 when none of the peaks
    // lies below this node. Mode 1 merges the old matches involved, any other value takes just the
    // given entries out of them.
    m_asRead = false;
    const int columnCount = GetColumnCount();
    MatchScratch scratch(columnCount);
    PairRow& candidate = scratch.candidate;
    const NPopulation::RootData* rootData = m_owner->GetTreeRootData();
    const bool eachRun =
        rootData != nullptr && rootData->detectionType == NPopulation::kDetectEachRun;
    Cell cell;
    for (int c = columnCount - 1; c >= 0; --c)
    {
        NPopulation* child = m_columns[std::size_t(c)];
        cell.clear();
        if (child->IsLeaf())
        {
            Gel* gel = OpenGelOf(child);
            for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
                if (gel != nullptr && (*it)->GetGel() == gel)
                    cell.push_back((*it)->GetIndex());
        }
        else if (eachRun && child->GetKind() == NPopulation::kDige)
        {
            // Here a peak's position is itself taken as the child's row, and the child's table is
            // not edited. Peaks at position 4 in two runs of the same child therefore give a
            // single entry 4, hence the check for duplicates.
            for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
            {
                Gel* gel = (*it)->GetGel();
                NPopulationLeaf* leaf = gel != nullptr ? gel->GetLeaf() : nullptr;
                if (leaf == nullptr || leaf->GetParent() != child)
                    continue;
                const std::int32_t position = (*it)->GetIndex();
                if (!Contains(cell, position))
                    cell.push_back(position);
            }
        }
        else if (PopulationPairTable* table = Of(child))
        {
            // The child settles its own match first, possibly adding a row, and the row it returns
            // becomes this table's entry. With -1 the child has none of the peaks and its cell
            // stays empty.
            const int r = table->AddMatch(peaks, mode);
            if (r >= 0)
                cell.push_back(r);
        }
        // Only the filled cells are kept in the row.
        if (!cell.empty())
            candidate.cells[std::size_t(c)] = cell;
    }
    return PlaceMatch(scratch, mode);
}

void PopulationPairTable::AddPairs(const std::vector<std::pair<BaseSpot*, BaseSpot*>>& pairs,
                                   int mode)
{
    // Gives the same result as calling AddMatch for each pair, but looks up the MS-Runs once and
    // reuses the working rows. With no pairs the table is not touched at all.
    if (pairs.empty())
        return;
    if (!HasOnlyLeafColumns())
    {
        // A column with a table of its own below must place the pair there first, which only
        // AddMatch does.
        for (const auto& [first, second] : pairs)
            (void)AddMatch({first, second}, mode);
        return;
    }
    // Every column an MS-Run: a pair's child rows are its peaks' positions, in the columns of
    // their MS-Runs; the working rows serve every pair.
    m_asRead = false;
    const int columnCount = GetColumnCount();
    std::vector<Gel*> gels(std::size_t(columnCount), nullptr);
    for (int c = 0; c < columnCount; ++c)
        gels[std::size_t(c)] = OpenGelOf(m_columns[std::size_t(c)]);
    m_rows.reserve(m_rows.size() + pairs.size());
    m_parentRow.reserve(m_rows.size() + pairs.size());
    MatchScratch scratch(columnCount);
    for (const auto& [first, second] : pairs)
    {
        // The working row still holds the previous pair; without clearing it, that pair's peaks
        // would join this match.
        scratch.candidate.Clear();
        const Gel* firstGel = first->GetGel();
        const Gel* secondGel = second->GetGel();
        for (int c = columnCount - 1; c >= 0; --c)
        {
            const Gel* gel = gels[std::size_t(c)];
            if (gel == nullptr || (secondGel != gel && firstGel != gel))
                continue;
            Cell& cell = scratch.candidate.cells[std::size_t(c)];
            // Second goes before first, the order AddMatch gets by walking its peaks from the
            // back. When both peaks lie in the same MS-Run, the cell receives both positions.
            if (secondGel == gel)
                cell.push_back(second->GetIndex());
            if (firstGel == gel)
                cell.push_back(first->GetIndex());
        }
        (void)PlaceMatch(scratch, mode);
    }
}

// Sorts the candidate's entries into those without a row here (fresh) and those linked to one
// (existing). Exactly one existing row is extended by the fresh entries; with none or several a
// new row is made. Say entry 4 belongs to row 2 and entry 7 to row 5: mode 1 moves everything from
// rows 2 and 5 into the new row, while another mode takes out just 4 and 7 and pairs them there.
int PopulationPairTable::PlaceMatch(MatchScratch& scratch, int mode)
{
    const int columnCount = GetColumnCount();
    PairRow& candidate = scratch.candidate;
    PairRow& fresh = scratch.fresh;
    std::vector<int>& existing = scratch.existing;
    std::vector<PairToRemove>& toRemove = scratch.toRemove;
    fresh.Clear();
    existing.clear();
    toRemove.clear();
    int seen = 0;
    const std::span<const PairCells::Entry> entries = std::as_const(candidate.cells).Entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        const int c = entry->column;
        if (c >= columnCount)
            continue;
        const PopulationPairTable* child = Of(m_columns[std::size_t(c)]);
        for (std::int32_t v : entry->cell)
        {
            ++seen;
            // An entry outside the child's rows, or one whose link points past this table's rows,
            // is treated as not matched yet.
            const int l = child != nullptr && v < child->GetRowCount() ? child->GetParentRow(v) : -1;
            if (l < 0 || l >= GetRowCount())
            {
                fresh.cells[std::size_t(c)].push_back(v);
                continue;
            }
            if (std::find(existing.begin(), existing.end(), l) == existing.end())
                existing.push_back(l);
            toRemove.push_back({l, c, v});
        }
    }
    // Without any entry no row is made, so an unsuccessful match leaves no empty row behind.
    if (seen == 0)
        return -1;

    int target;
    const PairRow* source;
    if (existing.size() == 1)
    {
        target = existing.front();
        source = &fresh;
    }
    else
    {
        if (mode == 1)
        {
            for (int l : existing)
            {
                // The union has to come before the clearing, or the old row's entries would be
                // lost. The emptied row keeps its place, so the numbers of other rows and the
                // links to them stay valid until Compact drops it.
                candidate.Union(m_rows[std::size_t(l)]);
                m_rows[std::size_t(l)].Clear();
            }
        }
        else
        {
            // Find is used because the link may name a row that holds no cell in this column;
            // there is then nothing to take out.
            for (const PairToRemove& r : toRemove)
                if (Cell* cell = m_rows[std::size_t(r.row)].cells.Find(std::size_t(r.column)))
                    (void)cell->Erase(r.entry);
        }
        m_modified = true;
        // The seed holds the last id given out, so it is raised before use: after 12 the new row
        // gets 13. It is stored with the table, which lets numbering go on after loading.
        ++m_rowIdSeed;
        AddRow(m_rowIdSeed);
        // Rows added earlier through AddRow alone may lack a link slot; they are filled with -1
        // together with the new row's.
        m_parentRow.resize(m_rows.size(), -1);
        m_parentRow.back() = -1;
        // The target is kept as an index, since AddRow may have moved the rows. The source lies in
        // the scratch rows and is not affected by that.
        target = GetRowCount() - 1;
        source = &candidate;
    }
    MergeIntoRow(target, *source);
    m_modified = true;
    return target;
}

// Takes peaks out of this node's matches in two steps: each peak is followed up the links to a row
// of one of the owner's direct children, then that row is erased from its match here. Tables
// further down keep their rows. The links must be up to date, since they are the only way up.
void PopulationPairTable::RemovePeaks(const std::vector<BaseSpot*>& peaks)
{
    m_asRead = false;
    const int columnCount = GetColumnCount();
    // Each child's table remembers its column here, so the climb below can file a row without
    // searching the columns for every peak.
    for (int c = 0; c < columnCount; ++c)
        if (PopulationPairTable* child = Of(m_columns[std::size_t(c)]))
            child->m_columnInParent = FindGelColumn(m_columns[std::size_t(c)]);
    // An entry is taken out only of a row with two filled cells or more: without such a row
    // (a table just made, say) the peaks need not be looked at.
    if (std::none_of(m_rows.begin(), m_rows.end(),
                     [](const PairRow& row) { return row.CountFilledCells() > 1; }))
    {
        m_modified = true;
        return;
    }
    std::vector<std::vector<int>> childRows(static_cast<std::size_t>(columnCount));

    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
    {
        Gel* gel = (*it)->GetGel();
        NPopulation* q = gel != nullptr ? gel->GetLeaf() : nullptr;
        if (q == nullptr || q->GetParent() == nullptr)
            continue;
        // At the leaf the index is the peak's position; each step up replaces it by the linked row
        // in the next table. If position 3 of a leaf links to row 8 of its parent, and that parent
        // is a child of the owner, 8 is filed under the parent's column. A link of -1 ends the
        // climb: the peak is not matched at that level.
        int index = (*it)->GetIndex();
        while (index >= 0)
        {
            const PopulationPairTable* table = Of(q);
            if (q->GetParent() == m_owner)
            {
                if (table != nullptr && table->m_columnInParent >= 0 &&
                    table->m_columnInParent < columnCount)
                    childRows[std::size_t(table->m_columnInParent)].push_back(index);
                break;
            }
            index = table != nullptr ? table->GetParentRow(index) : -1;
            q = q->GetParent();
            // The top was reached without passing a direct child of the owner, so the peak belongs
            // to another branch.
            if (q->GetParent() == nullptr)
                break;
        }
    }

    const NPopulation* reference = m_owner->GetReference();
    const std::vector<NPopulation*>& children = m_owner->GetChildren();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
    {
        // Entries of the reference population are kept even if their peaks are in the list.
        if (*child == reference)
            continue;
        const int c = FindGelColumn(*child);
        const PopulationPairTable* table = Of(*child);
        if (c < 0 || table == nullptr)
            continue;
        const std::vector<int>& rows = childRows[std::size_t(c)];
        for (auto idx = rows.rbegin(); idx != rows.rend(); ++idx)
        {
            const int r = table->GetParentRow(*idx);
            if (r < 0 || r >= GetRowCount())
                continue;
            PairRow& row = m_rows[std::size_t(r)];
            // The count is taken anew for each entry, as an earlier erasure may have emptied a
            // cell. If a row has two filled cells of one entry each and both are to go, the one
            // met first is erased and the other stays, so this loop never empties a row.
            if (row.CountFilledCells() > 1)
                if (Cell* cell = row.cells.Find(std::size_t(c)))
                    (void)cell->Erase(*idx);
        }
    }
    m_modified = true;
}

// Maintenance.

bool PopulationPairTable::HasOnlyLeafColumns() const
{
    // Also true for a table without columns. AddPairs depends on this answer before it treats the
    // columns as MS-Runs.
    for (const NPopulation* column : m_columns)
        if (!column->IsLeaf())
            return false;
    return true;
}

// Needs leaf columns and current links. A peak's position is its row in the leaf's table, so a
// valid link from that row means that a match here holds the peak; the cells themselves are not
// searched.
bool PopulationPairTable::ListsAnyPeak(const std::vector<BaseSpot*>& peaks) const
{
    for (const NPopulation* column : m_columns)
    {
        const PopulationPairTable* child = Of(column);
        Gel* gel = OpenGelOf(column);
        if (child == nullptr || gel == nullptr)
            continue;
        for (const BaseSpot* peak : peaks)
        {
            if (peak->GetGel() != gel || peak->GetIndex() >= child->GetRowCount())
                continue;
            const int row = child->GetParentRow(peak->GetIndex());
            if (row >= 0 && row < GetRowCount())
                return true;
        }
    }
    return false;
}

// Derives the links of the whole subtree from the cells, overwriting what was there. A leaf has
// nothing to do: its only column is itself, and its links are written by its parent.
void PopulationPairTable::RebuildParentLinks()
{
    if (m_owner->IsLeaf())
        return;
    // The top table has no parent to write its links, so they are set to -1 here. Below the top,
    // the parent's call has already filled them in.
    if (m_owner->GetParent() == nullptr)
        m_parentRow.assign(m_rows.size(), -1);
    const std::size_t columnCount = m_columns.size();
    std::vector<PopulationPairTable*> children(columnCount);
    for (std::size_t i = 0; i < columnCount; ++i)
    {
        children[i] = Of(m_columns[i]);
        // All links start at -1, so a child row that no cell lists any more ends up unlinked.
        if (children[i] != nullptr)
            children[i]->m_parentRow.assign(children[i]->m_rows.size(), -1);
    }
    // Rows from the last, so that a child row listed twice ends linked to the lowest; one pass
    // over the rows keeps each row's cells together in memory.
    for (int j = GetRowCount() - 1; j >= 0; --j)
    {
        const PairRow& row = m_rows[std::size_t(j)];
        for (const PairCells::Entry& entry : row.cells.Entries())
        {
            const std::size_t i = std::size_t(entry.column);
            if (i >= columnCount)
                break;
            PopulationPairTable* child = children[i];
            if (child == nullptr)
                continue;
            // An entry outside the child's rows is passed over, since there is no link slot to
            // write. For a child row 4 listed in rows 2 and 9, the 9 is written first and then
            // replaced by 2.
            const int childRows = child->GetRowCount();
            for (std::int32_t v : entry.cell)
                if (v >= 0 && v < childRows)
                    child->m_parentRow[std::size_t(v)] = j;
        }
    }
    // Each child now does the same for its own children; its own links, written above, are left
    // alone by that call.
    for (std::size_t i = columnCount; i-- > 0;)
        if (children[i] != nullptr)
            children[i]->RebuildParentLinks();
}

// Compares the leaves with their peaks and carries the outcome up. On return map gives the new
// number of each old row of this table, or -1 for a row that is gone.
void PopulationPairTable::Synchronise(std::vector<int>& map)
{
    bool anyMoved = false;
    (void)SynchroniseRows(map, true, anyMoved);
}

// Leaves the leaves as they are and only drops empty rows in the tables above them, renumbering
// entries to match. Returns whether rows moved in this table or in one below it.
bool PopulationPairTable::Resynchronise(std::vector<int>& map)
{
    bool anyMoved = false;
    return SynchroniseRows(map, false, anyMoved) || anyMoved;
}

// Children go first. A leaf merges its rows with the peak list by id; a node above rewrites its
// cells through the maps its children return, then drops the rows left empty. The return value
// speaks of this table's rows only, while anyMoved gathers the tables below.
bool PopulationPairTable::SynchroniseRows(std::vector<int>& map, bool checkPeaks,
                                          bool& anyMoved)
{
    m_asRead = false;
    // The answer when no row moved: each old row maps to itself.
    const auto same = [&map]()
    {
        for (std::size_t k = 0; k < map.size(); ++k)
            map[k] = int(k);
        return false;
    };
    if (m_owner->IsLeaf())
    {
        map.assign(m_rows.size(), -1);
        Gel* gel = OpenGelOf(m_owner);
        // Without its MS-Run the leaf cannot tell which peaks went: keep every row.
        if (gel == nullptr || !checkPeaks)
            return same();
        SpotsManager& spots = *gel->GetSpotsManager();
        spots.Reindex();
        const NDynamicArray<BaseSpot*>& peaks = spots.GetSpots();
        if (int(m_rows.size()) == peaks.GetCount())
        {
            // Usually the peaks did not change: every row keeps its place.
            bool kept = true;
            constexpr int kAhead = 8; // the peaks lie anywhere in memory
            for (int k = 0; k < peaks.GetCount() && kept; ++k)
            {
                // Only a hint to fetch the peak early; the bound keeps the look ahead inside the
                // list.
                if (k + kAhead < peaks.GetCount())
                    __builtin_prefetch(peaks[k + kAhead]);
                kept = m_rows[std::size_t(k)].id == peaks[k]->GetId();
            }
            if (kept)
                return same();
        }
        std::vector<PairRow> old;
        old.swap(m_rows);
        m_rows.reserve(std::size_t(peaks.GetCount()));
        const int peakCount = peaks.GetCount();
        const int oldCount = int(old.size());
        bool moved = false;
        int i = 0;
        int j = 0;
        // A merge that expects rows and peaks in ascending id order. Rows with ids 1, 2, 4 against
        // peaks 1, 4, 5 give the map {0, -1, 1} and a new row for peak 5 at position 2. Each step
        // that takes a peak appends exactly one row, so a row's number equals its peak's position.
        while (i < peakCount || j < oldCount)
        {
            if (i + 8 < peakCount)
                __builtin_prefetch(peaks[i + 8]);
            if (j >= oldCount || (i < peakCount && old[std::size_t(j)].id > peaks[i]->GetId()))
            {
                // A new peak does not count as a move in itself. Appended at the end it leaves the
                // old numbers valid; inserted earlier it shows up as i != j in the rows that
                // follow.
                PairRow& row = AddRow(peaks[i]->GetId());
                if (!row.cells.empty())
                    row.cells.front().push_back(i);
                ++i;
            }
            else if (i >= peakCount || old[std::size_t(j)].id < peaks[i]->GetId())
            {
                map[std::size_t(j)] = -1;
                m_modified = true;
                moved = true;
                ++j;
            }
            else
            {
                m_rows.push_back(std::move(old[std::size_t(j)]));
                map[std::size_t(j)] = i;
                moved = moved || i != j;
                ++i;
                ++j;
            }
        }
        return moved;
    }

    const std::size_t columnCount = m_columns.size();
    std::vector<std::vector<int>> childMaps(columnCount);
    // Entries of a column are mapped when its child's rows moved, and checked against the
    // child's rows whenever the peaks are.
    std::vector<bool> remap(columnCount, false);
    bool anyRemap = false;
    for (std::size_t i = columnCount; i-- > 0;)
        if (PopulationPairTable* child = Of(m_columns[i]))
        {
            // The call stands on its own line so that every child is synchronised; placed behind
            // the || it would be skipped once anyMoved is true.
            const bool moved = child->SynchroniseRows(childMaps[i], checkPeaks, anyMoved);
            anyMoved = anyMoved || moved;
            remap[i] = moved || checkPeaks;
            anyRemap = anyRemap || remap[i];
        }
    for (PairRow& row : m_rows)
    {
        if (!anyRemap)
            break;
        for (PairCells::Entry& entry : row.cells.Entries())
        {
            const std::size_t i = std::size_t(entry.column);
            if (i >= columnCount)
                break;
            if (!remap[i])
                continue;
            const std::vector<int>& childMap = childMaps[i];
            Cell& cell = entry.cell;
            const std::size_t before = cell.size();
            std::size_t kept = 0;
            // Rewrites the cell in place, which is safe for the unread part because kept never
            // passes the entry being read. With 2 mapped to 1, 5 to -1 and 6 to 4, {2, 5, 6}
            // becomes {1, 4}.
            for (std::int32_t v : cell)
            {
                // An entry outside the child's rows went with them.
                const int mapped = v >= 0 && std::size_t(v) < childMap.size()
                                       ? childMap[std::size_t(v)]
                                       : -1;
                if (mapped >= 0)
                    cell[kept++] = mapped;
            }
            cell.resize(kept);
            if (kept != before)
                m_modified = true;
        }
    }
    return Compact(map);
}

// Closes the gaps left by empty rows, keeping the order: filled, empty, filled gives the map {0,
// -1, 1}. Returns whether a row was dropped. The parent's entries still hold the old numbers and
// must be put through map, as SynchroniseRows does.
bool PopulationPairTable::Compact(std::vector<int>& map)
{
    m_asRead = false;
    map.assign(m_rows.size(), -1);
    std::size_t a = 0;
    for (std::size_t j = 0; j < m_rows.size(); ++j)
    {
        if (m_rows[j].IsEmpty())
        {
            m_modified = true;
            continue;
        }
        // Without the test a row already in place would be moved onto itself, which may lose its
        // cells.
        if (a != j)
            m_rows[a] = std::move(m_rows[j]);
        map[j] = int(a);
        ++a;
    }
    const bool dropped = a != m_rows.size();
    // Resize only shrinks here; the row given is the fill value the call asks for and is never
    // inserted.
    m_rows.resize(a, PairRow(0, -1));
    return dropped;
}

// Empties rows with a single filled cell, since they pair nothing, unless a filled row of the
// parent table uses them. It reads the parent links, so these must be current. Rows are cleared
// but not erased, which keeps the row numbers; Compact removes them later.
void PopulationPairTable::RemoveSingletonRows()
{
    m_asRead = false;
    // Individually detected nodes are left as they are, with everything below them.
    if (NPopulation::IsIndividuallyDetected(m_owner))
        return;
    const PopulationPairTable* parent = Of(m_owner->GetParent());
    for (int i = 0; i < GetRowCount(); ++i)
    {
        if (parent != nullptr)
        {
            const int l = GetParentRow(i);
            if (l >= 0 && l < parent->GetRowCount() && !parent->GetRow(l).IsEmpty())
                continue;
        }
        PairRow& row = m_rows[std::size_t(i)];
        if (row.CountFilledCells() < 2 && !row.IsEmpty())
        {
            row.Clear();
            m_modified = true;
        }
    }
    // Children come after this table, because a row emptied above no longer protects the child
    // rows it listed.
    for (int c = GetColumnCount() - 1; c >= 0; --c)
        if (PopulationPairTable* child = Of(m_columns[std::size_t(c)]))
            child->RemoveSingletonRows();
}

// Erases entries that name no row of the child's table: for a child of 10 rows, -1 and 10 go while
// 9 stays. Rows emptied by this remain in place. The result covers this table alone; the children
// are checked too, but their answers are not passed on.
bool PopulationPairTable::RemoveInvalidReferences()
{
    m_asRead = false;
    if (NPopulation::IsIndividuallyDetected(m_owner))
        return false;
    bool removed = false;
    // The row counts of the child tables, -1 for a column without one; the children's own
    // checks drop entries only, so the counts hold throughout.
    const std::size_t columnCount = m_columns.size();
    std::vector<int> childRows(columnCount, -1);
    for (std::size_t i = 0; i < columnCount; ++i)
        if (const PopulationPairTable* child = Of(m_columns[i]))
            childRows[i] = child->GetRowCount();
    for (PairRow& row : m_rows)
        for (PairCells::Entry& entry : row.cells.Entries())
        {
            const std::size_t i = std::size_t(entry.column);
            if (i >= columnCount)
                break;
            const int rows = childRows[i];
            if (rows < 0)
                continue;
            const std::size_t erased =
                entry.cell.EraseIf([rows](std::int32_t v) { return v < 0 || v >= rows; });
            if (erased > 0)
            {
                m_modified = true;
                removed = true;
            }
        }
    for (std::size_t i = columnCount; i-- > 0;)
        if (PopulationPairTable* child = Of(m_columns[i]))
            (void)child->RemoveInvalidReferences();
    return removed;
}

// Storage.

void PopulationPairTable::Write(XMLNode& nodeElement)
{
    // Stores the row id seed, the column identifiers in table order and one text per row.
    // Identifiers rather than bare positions let Read find the columns again when their order has
    // changed.
    XMLNode table = nodeElement.AddElement(TagPairsTable());
    (void)table.SetAttributeInt(TagRowIdSeed(), m_rowIdSeed);
    XMLNode columns = table.AddElement(TagColumns());
    for (int c = 0; c < GetColumnCount(); ++c)
    {
        XMLNode column = columns.AddElement(TagColumn());
        (void)column.SetAttributeInt(TagIndex(), c);
        (void)column.AddElementWithText(TagId(), m_columns[std::size_t(c)]->GetIdentifier().GetText());
    }
    XMLNode groups = table.AddElement(TagGroups());
    (void)groups.SetAttributeInt(TagColumnCount(), GetColumnCount());
    (void)groups.SetAttributeInt(TagGroupCount(), GetRowCount());
    std::string text;
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion always fits
    // and its error code needs no check.
    char number[16];
    for (const PairRow& row : m_rows)
    {
        // Each column's entries, each followed by a blank, then ';'.
        text.clear();
        std::size_t column = 0;
        for (const PairCells::Entry& entry : row.cells.Entries())
        {
            // Writes a ';' for each empty column skipped since the last entry. With three columns
            // holding {4, 7}, nothing and {2}, the text is "4 7 ;;2 ;". The subtraction relies on
            // entries coming in ascending column order.
            text.append(std::size_t(entry.column) - column, ';');
            for (std::int32_t v : entry.cell)
            {
                const auto result = std::to_chars(number, number + sizeof number, v);
                text.append(number, result.ptr);
                text.push_back(' ');
            }
            text.push_back(';');
            column = std::size_t(entry.column) + 1;
        }
        // Trailing empty columns get their ';' as well, so each row's text has as many as the row
        // has columns.
        text.append(row.cells.size() - column, ';');
        XMLNode group = groups.AddElementWithText(TagGroup(), NStr(text.data(), int(text.size())));
        (void)group.SetAttributeInt(TagId(), row.id);
    }
    m_modified = false;
}

// Adds the stored rows to the table, whose columns must be set beforehand. An element without a
// pair table counts as success. On false the rows read so far remain, and the modified mark is
// cleared only on success.
bool PopulationPairTable::Read(const XMLNode& nodeElement)
{
    m_asRead = false;
    XMLNode table;
    if (!nodeElement.FindChild(TagPairsTable(), table))
        return true;
    // Whether the table will hold exactly what the element holds: it held nothing before, and
    // every count, identifier and entry of the element is read into its place.
    bool faithful = m_rows.empty();
    int seed = 0;
    const bool hasSeed = table.GetAttributeInt(TagRowIdSeed(), seed);
    m_rowIdSeed = hasSeed ? seed : 0;
    faithful = faithful && hasSeed;

    XMLNode columns;
    if (!table.FindChild(TagColumns(), columns))
        return false;
    // Maps each stored column to the table's column with the same identifier, or to -1. If the
    // file lists B, A and the table has A, B, the map is {1, 0}. Entries of an unknown column are
    // still parsed, to stay in step with the text, but are not kept.
    std::vector<int> columnMap;
    {
        std::vector<XMLNode> list;
        columns.GetChildrenNamed(TagColumn(), list);
        columnMap.reserve(list.size());
        for (std::size_t j = 0; j < list.size(); ++j)
        {
            int column = -1;
            XMLNode idNode;
            NString text;
            GlobalID id;
            if (list[j].FindChild(TagId(), idNode) && idNode.GetText(text) &&
                id.FromString(text))
            {
                for (int c = GetColumnCount() - 1; c >= 0; --c)
                    if (m_columns[std::size_t(c)]->GetIdentifier() == id)
                    {
                        column = c;
                        break;
                    }
            }
            // A reordered column can be read, but the table then no longer equals what is stored.
            faithful = faithful && column == int(j);
            columnMap.push_back(column);
        }
    }
    faithful = faithful && int(columnMap.size()) == GetColumnCount();

    XMLNode groupsNode;
    if (!table.FindChild(TagGroups(), groupsNode))
        return false;
    // The counts come from the file: the column groups read are bounded by the "Column"
    // elements, the room reserved by the "Group" elements there are.
    int columnGroups = 0;
    if (!groupsNode.GetAttributeInt(TagColumnCount(), columnGroups))
    {
        columnGroups = int(columnMap.size());
        faithful = false;
    }
    columnGroups = std::max(columnGroups, 0);
    int groupCount = 0;
    if (!groupsNode.GetAttributeInt(TagGroupCount(), groupCount))
    {
        groupCount = 0;
        faithful = false;
    }

    std::vector<XMLNode> groups;
    groupsNode.GetChildrenNamed(TagGroup(), groups);
    const int groupNodes = int(groups.size());
    faithful = faithful && columnGroups == int(columnMap.size()) && groupCount == groupNodes;
    m_rows.reserve(m_rows.size() + std::size_t(std::clamp(groupCount, 0, groupNodes)));
    NBigString text;
    // A row's cells are read here first, then handed to the row in one piece.
    PairCells cells{std::size_t(GetColumnCount())};
    for (const XMLNode& group : groups)
    {
        int id = -1;
        if (!group.GetAttributeInt(TagId(), id))
        {
            id = -1;
            faithful = false;
        }
        PairRow& row = AddRow(id);
        if (!group.GetLongText(text))
            return false;
        cells.ClearCells();
        const char* p = text.GetText();
        const char* end = p + std::max(text.GetLength(), 0);
        // Column group b ends at its ';'; blanks stand only before and after numbers.
        const auto columnOf = [&columnMap](int b)
        { return std::size_t(b) < columnMap.size() ? columnMap[std::size_t(b)] : -1; };
        int b = 0;
        int column = columnOf(b);
        while (b < columnGroups && p < end)
        {
            if (*p == ';')
            {
                // A run of empty column groups is passed at once, up to the last group read.
                const char* q = p + 1;
                const char* stop = q + std::min<std::ptrdiff_t>(end - q, columnGroups - b - 1);
                while (q < stop && *q == ';')
                    ++q;
                // With four column groups and the text ";;;5 ", the first pass steps over three
                // ';' at once and reaches group 3 at the digit. The limit on stop keeps b from
                // going past columnGroups.
                b += int(q - p);
                p = q;
                column = columnOf(b);
                continue;
            }
            while (p < end && IsBlank(*p))
                ++p;
            if (p == end)
                break;
            std::int32_t value = 0;
            // from_chars does not accept a leading plus sign, so it is stepped over here.
            const char* start = *p == '+' ? p + 1 : p;
            const auto result = std::from_chars(start, end, value);
            if (result.ec != std::errc())
            {
                // Text that is no number, or one too large for 32 bits, ends the reading. The
                // entries parsed before it are still handed to the row.
                row.cells = cells;
                return false;
            }
            p = result.ptr;
            if (column >= 0)
                cells[std::size_t(column)].push_back(value);
            while (p < end && IsBlank(*p))
                ++p;
        }
        while (p < end && IsBlank(*p))
            ++p;
        // Text left over after the last column group is no error, but it means the table does not
        // hold all that was stored.
        faithful = faithful && p == end;
        // The cells go to the row as they are; the next row starts with as much room.
        const std::size_t kept = cells.Entries().size();
        row.cells = std::move(cells);
        // The cells were moved away, so a new set with the full number of columns is made for the
        // next row.
        cells = PairCells{std::size_t(GetColumnCount())};
        cells.Reserve(kept);
    }
    m_modified = false;
    // Must come after the last AddRow, which resets m_asRead and sets the modified mark.
    m_asRead = faithful;
    return true;
}

// Gives node and everything below it new tables, replacing those set before. Parent links are not
// filled in here. The tables count as unmodified afterwards, since they hold only what the peaks
// themselves imply.
void BuildPairTables(NPopulation* node)
{
    auto table = std::make_unique<PopulationPairTable>(node);
    // Ownership goes to the node on the next line; the reference is what is used from then on.
    PopulationPairTable& t = *table;
    node->SetMatchTable(std::move(table));
    if (node->IsLeaf())
    {
        t.SetColumns({node});
        std::vector<int> map;
        // On a table without rows this adds one row for each peak, or none if the MS-Run is not
        // open.
        t.Synchronise(map);
        t.SetModified(false);
        return;
    }
    t.SetColumns(node->GetChildren());
    for (NPopulation* child : node->GetChildren())
        BuildPairTables(child);
    // Here matches follow from position alone: row i pairs the peaks at position i of the open
    // runs. Runs of 3 and 5 peaks give 5 rows, the last two filled in the second run's column
    // only. These rows take no id from the seed and carry -1.
    if (NPopulation::IsIndividuallyDetected(node))
    {
        int rows = 0;
        for (NPopulation* child : node->GetChildren())
            if (child->IsLeaf())
                if (Gel* gel = OpenGelOf(child))
                    rows = std::max(rows, gel->GetSpotsManager()->GetCount());
        for (int i = 0; i < rows; ++i)
        {
            PopulationPairTable::PairRow& row = t.AddRow(-1);
            for (int c = 0; c < t.GetColumnCount(); ++c)
            {
                const NPopulation* child = t.GetColumns()[std::size_t(c)];
                Gel* gel = child->IsLeaf() ? OpenGelOf(child) : nullptr;
                if (gel != nullptr && i < gel->GetSpotsManager()->GetCount())
                    row.cells[std::size_t(c)].push_back(i);
            }
        }
    }
    t.SetModified(false);
}

// Adjusts a node's columns after its children changed, keeping the rows that exist. A child that
// already has a table keeps it, while one without gets a new one built.
void UpdatePairTable(NPopulation* node)
{
    PopulationPairTable* table = PopulationPairTable::Of(node);
    if (table == nullptr)
    {
        BuildPairTables(node);
        return;
    }
    const std::vector<NPopulation*>& children = node->GetChildren();
    std::vector<NPopulation*> added;
    for (NPopulation* child : children)
        if (table->FindGelColumn(child) < 0)
        {
            added.push_back(child);
            if (PopulationPairTable::Of(child) == nullptr)
                BuildPairTables(child);
        }
    table->AddColumns(added);
    // Every child has a column by now, so equal counts mean that no column is left over from a
    // child that is gone.
    if (table->GetColumnCount() == int(children.size()))
        return;
    std::vector<NPopulation*> removed;
    for (NPopulation* column : table->GetColumns())
        if (std::find(children.begin(), children.end(), column) == children.end())
            removed.push_back(column);
    table->RemoveColumns(removed);
}

// Removes the tables of the whole subtree; a table pointer obtained earlier must not be used after
// this.
void DropPairTables(NPopulation* node)
{
    node->SetMatchTable(nullptr);
    for (NPopulation* child : node->GetChildren())
        DropPairTables(child);
}

// Builds empty matches from the peaks, reads the stored ones into them and repairs what does not
// fit. Returns true only if the reading succeeded and the top table needed no repair.
bool LoadPairTables(NPopulation* root)
{
    // Taken before the tables are built and read, so that an earlier unsaved change can be marked
    // again at the end.
    const bool wasModified = root->GetOwnModified();
    BuildPairTables(root);
    bool loaded = root->ReadStoredMatches(false);
    if (!loaded)
    {
        // What was read stays in the tables and is saved repaired; the file is not read into
        // them a second time.
        std::vector<NPopulation*> nodes;
        NPopulation::CollectAllNodes(root, nodes);
        for (NPopulation* node : nodes)
            if (!node->IsLeaf() && !NPopulation::IsDigeOfEachRunTree(node))
                node->SetPairTableLoaded(true);
    }
    PopulationPairTable* table = PopulationPairTable::Of(root);
    if (table == nullptr)
    {
        // A failed read dropped what it had read: start over with empty tables.
        BuildPairTables(root);
        table = PopulationPairTable::Of(root);
    }
    // The check stands first so that it also repairs the tables after a failed read. The message
    // appears only when the read had succeeded, as a failure is already known from loaded.
    if (table->RemoveInvalidReferences() && loaded)
    {
        static const QuestionKey key;
        ShowMessage(nullptr, NMessageKind::Error, NStr("Load MatchSet"),
                    NString(NStr("Reading error when loading '"), root->GetName(), NStr("'")),
                    NStr("The matches seem to be corrupted."), key.GetNumber());
        loaded = false;
    }
    if (wasModified)
        root->SetModified(true);
    // Marks the table as changed so that the repaired state differs from the stored one and gets
    // saved.
    if (!loaded)
        table->SetModified(true);
    return loaded;
}
