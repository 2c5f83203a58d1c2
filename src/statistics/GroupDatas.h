#pragma once

#include "base/NDynamicArray.h"
#include "match/MatchGroups.h"
#include "prefs/StatisticSettings.h"
#include "statistics/GroupData.h"

#include <memory>
#include <utility>
#include <vector>

class Gel;
class GelObjects;
class Sheet;

/// The MS-Run analysis: one GroupData per row of the manager, over the MS-Runs of the sheet
/// that the match set knows (a value of a row and the MS-Run at the same position belong
/// together).
class GroupDatas
{
public:
    GroupDatas();
    virtual ~GroupDatas();
    GroupDatas(const GroupDatas&) = delete;
    GroupDatas& operator=(const GroupDatas&) = delete;

    /// The sheet's MS-Runs and a manager initialised on the sheet, then BuildFromManager.
    void Build(Sheet* sheet, const StatisticSettings& settings);
    /// The rows of manager over those of gels that its match set knows, in their order.
    void BuildFromManager(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                          const StatisticSettings& settings);
    /// BuildFromManager with the group index of each of gels given (-1: unknown to the match
    /// set, left out).
    void BuildFromGroups(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                         const std::vector<int>& indexes, const StatisticSettings& settings);
    /// Rows of given values (one per MS-Run of gels), as BuildFromManager gathers them; row i
    /// stands for match i. ratio chooses the ratio measures.
    void BuildFromValues(const NDynamicArray<Gel*>& gels,
                         const std::vector<std::vector<float>>& rows,
                         const StatisticSettings& settings, bool ratio);
    /// Types outside 0..3 act as 0; false when unchanged.
    bool SetValueType(int type);
    /// The other set's settings, value type, MS-Runs and manager, and clones of its rows.
    void CopyFrom(const GroupDatas& other);
    /// As CopyFrom, with clones of the listed rows only, in that order.
    void CopyRowsFrom(const GroupDatas& other, const std::vector<int>& rows);
    /// Deletes the rows; the header stays.
    void ClearRows();
    /// The peaks that the listed rows' matches hold in each MS-Run, tagged with the row.
    void SelectObjects(const std::vector<int>& rows, GelObjects& selection) const;

    [[nodiscard]] int GetRowCount() const { return int(m_rows.size()); }
    [[nodiscard]] GroupData& GetRow(int row) const { return m_rows[std::size_t(row)]; }
    [[nodiscard]] const NDynamicArray<Gel*>& GetGels() const { return m_gels; }
    [[nodiscard]] const GroupsManager& GetManager() const { return m_manager; }
    [[nodiscard]] const StatisticSettings& GetSettings() const { return m_settings; }
    [[nodiscard]] int GetValueType() const { return m_valueType; }
    [[nodiscard]] bool IsRatio() const { return m_ratio; }

private:
    /// Rows built in place, end to end in one block whose size is fixed before the first.
    class RowBlock
    {
    public:
        RowBlock() = default;
        ~RowBlock();
        RowBlock(const RowBlock&) = delete;
        RowBlock& operator=(const RowBlock&) = delete;
        RowBlock(RowBlock&& other) noexcept;
        RowBlock& operator=(RowBlock&& other) noexcept;

        /// Destroys the rows and makes room for capacity new ones.
        void Reset(std::size_t capacity);
        template <class... Args>
        GroupData& Add(Args&&... args);
        [[nodiscard]] std::size_t size() const { return m_size; }
        [[nodiscard]] GroupData& operator[](std::size_t i) const { return m_rows[i]; }

    private:
        GroupData* m_rows = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    /// The rows' arrays end to end: row r has the places offsets[r] to offsets[r + 1].
    struct FlatArrays
    {
        std::vector<std::size_t> offsets{0};
        std::vector<float> values;
        std::vector<float> displayed;
        std::vector<int> order;
        std::vector<OutlierManager::Entry> entries;

        /// Room for the rows whose offsets are set.
        void Allocate();
        /// The slices of row r.
        [[nodiscard]] GroupData::Slices Row(std::size_t r);
    };

    void CopyHeader(const GroupDatas& other);
    /// rowCount rows of count values each: fill(r, values) writes row r's values, match(r)
    /// gives its match.
    template <class Fill, class Match>
    void BuildRows(std::size_t rowCount, std::size_t count, Fill fill, Match match,
                   int reference);

    GroupsManager m_manager;
    int m_valueType = 0;
    StatisticSettings m_settings;
    NDynamicArray<Gel*> m_gels; // not owned
    FlatArrays m_arrays; // the rows' values and working arrays
    RowBlock m_rows;
    bool m_ratio = false;
};

/// The columns of the manager's flat match table that hold gels, -1 for a gel it does not
/// know.
void GetGroupIndexes(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                     std::vector<int>& out);
/// Puts into the selection the peaks that each (row, match) pair's match holds in each of the
/// gels, tagged with the row.
void SelectMatchedPeaksOfRows(const GroupsManager& manager, const NDynamicArray<Gel*>& gels,
                              const std::vector<std::pair<int, int>>& rowMatches,
                              GelObjects& selection);
/// Whether the manager's value kind is a ratio (kind 5).
[[nodiscard]] bool IsRatioKind(const GroupsManager& manager);
