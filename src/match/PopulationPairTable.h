#pragma once

#include "match/PairCell.h"
#include "project/NodePairTable.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class BaseSpot;
class NPopulation;
class XMLNode;

/// The stored matches of one match-set node: one row per match group at this level, one column
/// per child node; a cell lists rows of the child's table (for an MS-Run leaf, peak positions in
/// the MS-Run's peak array ordered by identifier). The table of an MS-Run leaf has one row per
/// peak. User-interface thread only.
class PopulationPairTable : public NodePairTable
{
public:
    /// One cell's entries; their order carries no meaning.
    using Cell = PairCell;

    /// One row: a cell per column (only those written to are kept) and the row's identifier
    /// (-1 for none).
    class PairRow
    {
    public:
        PairRow(int cellCount, int id) : cells(std::size_t(cellCount)), id(id) {}

        /// Adds to each cell every entry of other's cell that the cell lacks.
        void Union(const PairRow& other);
        /// Empties every cell; the row stays.
        void Clear();
        void AddCells(int count);
        /// Drops the cells at indices (positions in the row before any is dropped).
        void RemoveCells(const std::vector<int>& indices);
        [[nodiscard]] int CountFilledCells() const;
        [[nodiscard]] bool IsEmpty() const { return CountFilledCells() == 0; }

        PairCells cells;
        int id = -1;
    };

    /// No rows, no columns, seed 0.
    explicit PopulationPairTable(NPopulation* owner);
    ~PopulationPairTable() override;
    PopulationPairTable(const PopulationPairTable&) = delete;
    PopulationPairTable& operator=(const PopulationPairTable&) = delete;

    /// The table node holds while its match set is loaded; null otherwise.
    [[nodiscard]] static PopulationPairTable* Of(const NPopulation* node);

    [[nodiscard]] NPopulation* GetOwner() const { return m_owner; }
    [[nodiscard]] int GetColumnCount() const override { return int(m_columns.size()); }
    [[nodiscard]] const std::vector<NPopulation*>& GetColumns() const { return m_columns; }
    [[nodiscard]] int GetRowCount() const override { return int(m_rows.size()); }
    [[nodiscard]] PairRow& GetRow(int row)
    {
        m_asRead = false;
        return m_rows[std::size_t(row)];
    }
    [[nodiscard]] const PairRow& GetRow(int row) const { return m_rows[std::size_t(row)]; }
    /// Rows of the whole table, for snapshots; changing them through here leaves modified alone
    /// (HoldsWhatWasRead turns false).
    [[nodiscard]] std::vector<PairRow>& GetRows()
    {
        m_asRead = false;
        return m_rows;
    }
    [[nodiscard]] const std::vector<PairRow>& GetRows() const { return m_rows; }
    [[nodiscard]] Cell& GetCell(int row, int column) { return GetRow(row).cells[std::size_t(column)]; }
    [[nodiscard]] std::int32_t GetRowIdSeed() const { return m_rowIdSeed; }
    /// The row of the parent's table that lists row, -1 for none (also outside the links).
    [[nodiscard]] int GetParentRow(int row) const;

    // Columns.
    /// Deletes every row; the columns become a copy of columns.
    void SetColumns(const std::vector<NPopulation*>& columns);
    /// Appends the nodes as columns and gives every row as many empty cells.
    void AddColumns(const std::vector<NPopulation*>& columns);
    /// Drops the columns of the nodes and their cells.
    void RemoveColumns(const std::vector<NPopulation*>& columns);
    void FollowChildren() override;
    /// Column of child, searched from the last; -1 when absent.
    [[nodiscard]] int FindGelColumn(const NPopulation* child) const override;

    // Rows.
    /// Appends a row of empty cells; sets modified. The new row.
    PairRow& AddRow(int id);
    void ClearRows();
    /// Rows with non-empty cells in both columns; 0 for a column outside the table.
    [[nodiscard]] int CountCommonPairs(int columnA, int columnB) const override;
    [[nodiscard]] int CountFilledRows(int column) const override;
    [[nodiscard]] std::span<const std::int32_t> GetEntries(int row, int column) const override;
    /// Unites source into row target and links the child rows of source to target.
    void MergeIntoRow(int target, const PairRow& source);

    // Match edits.
    /// Records the peaks as one match below this table. mode 0 takes the given child rows out
    /// of the matches holding them, mode 1 merges those matches. The row holding the match, or
    /// -1 when no peak reaches this table.
    int AddMatch(const std::vector<BaseSpot*>& peaks, int mode);
    /// AddMatch({first, second}, mode) for each pair in turn, with the same rows, entries and
    /// identifiers; the parent links of a table whose columns are all MS-Runs stay as AddMatch
    /// leaves them.
    void AddPairs(const std::vector<std::pair<BaseSpot*, BaseSpot*>>& pairs, int mode);
    /// Takes the peaks out of this table's matches; the reference child's entries stay.
    void RemovePeaks(const std::vector<BaseSpot*>& peaks);
    /// Whether every column is an MS-Run (no class tables below).
    [[nodiscard]] bool HasOnlyLeafColumns() const;
    /// Whether a row of this table lists one of peaks, as the parent links tell; for tables
    /// whose columns are all MS-Runs.
    [[nodiscard]] bool ListsAnyPeak(const std::vector<BaseSpot*>& peaks) const;

    // Maintenance.
    void RebuildParentLinks();
    /// Leaf tables follow the current peaks, all entries are renumbered. map receives, for
    /// each row the table had, its new index or -1.
    void Synchronise(std::vector<int>& map);
    /// Synchronise with the leaves' peaks as the last Synchronise left them and no entry added
    /// since: compacts the rows emptied in between. Whether a row of any table moved or went.
    bool Resynchronise(std::vector<int>& map);
    /// Deletes the rows whose cells are all empty; map as for Synchronise. Whether any went.
    bool Compact(std::vector<int>& map);
    void RemoveSingletonRows();
    /// Drops entries outside the child tables, below too; whether this table lost any.
    bool RemoveInvalidReferences();

    // Storage.
    void Write(XMLNode& nodeElement) override;
    /// Appends the rows of the node's "PairsTable"; false for a damaged element (the rows read
    /// before the damage stay). No element reads as success.
    [[nodiscard]] bool Read(const XMLNode& nodeElement) override;
    [[nodiscard]] bool IsModified() const override { return m_modified; }
    void SetModified(bool modified) override { m_modified = modified; }
    [[nodiscard]] bool HoldsWhatWasRead() const override { return m_asRead; }

    /// A table for node with no rows, its children as columns (a leaf: itself); the maker
    /// the tree uses for its tables (NodePairTable::Install).
    static std::unique_ptr<NodePairTable> Make(NPopulation& node);

private:
    /// An entry to take out of a row's cell.
    struct PairToRemove
    {
        int row;
        int column;
        std::int32_t entry;
    };
    /// Working rows and lists of one AddMatch, kept between the pairs of AddPairs.
    struct MatchScratch
    {
        explicit MatchScratch(int columnCount)
            : candidate(columnCount, -1), fresh(columnCount, -1)
        {
        }
        PairRow candidate; // the child rows of the match, a cell per column
        PairRow fresh;     // those no row of this table lists yet
        std::vector<int> existing;
        std::vector<PairToRemove> toRemove;
    };
    /// Records scratch.candidate as one match; the rest of AddMatch after the child rows.
    int PlaceMatch(MatchScratch& scratch, int mode);

    /// Synchronise; without checkPeaks as Resynchronise. Whether a row of this table moved
    /// or went; anyMoved is set when one of any table below did too.
    bool SynchroniseRows(std::vector<int>& map, bool checkPeaks, bool& anyMoved);

    NPopulation* m_owner;                // not owned; owns this table
    std::vector<NPopulation*> m_columns; // not owned; the owner's children
    std::vector<PairRow> m_rows;
    std::vector<int> m_parentRow; // never stored
    std::int32_t m_rowIdSeed = 0;
    int m_columnInParent = -1; // scratch of RemovePeaks
    bool m_modified = false;
    bool m_asRead = false; // cleared by every change and every non-const access to the rows
};

/// Gives node and every node below it a new pair table: columns from the children (a leaf's
/// own column), a leaf's rows from its MS-Run's peaks, an individually detected group's one row
/// per peak position. Stored rows are read afterwards (PopulationPairTable::Read).
void BuildPairTables(NPopulation* node);
/// node's table follows its children (built when it has none): children without a column get
/// one, and the columns of nodes that are no longer children go with their entries.
void UpdatePairTable(NPopulation* node);
/// Drops the pair tables of node and every node below it.
void DropPairTables(NPopulation* node);
/// Builds the tables of root's tree and reads the stored rows from the match-set file (none
/// without a file). Entries outside the child tables are dropped; when the root's table lost
/// some, "The matches seem to be corrupted." is shown once and the root's table is marked
/// modified, so that the repaired matches are saved. False when the file did not read whole.
bool LoadPairTables(NPopulation* root);
