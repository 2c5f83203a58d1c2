#pragma once

#include "ui/NTable.h"

#include <memory>
#include <vector>

class Gel;
class NPopulation;
class Sheet;

/// The match statistics: one row per MS-Run of a sheet with how many of its peaks are matched
/// in a match-set node (or in the nodes below the MS-Runs' common one) and which share of its
/// peaks that is.
class NMatchTable : public NTable
{
public:
    /// One row.
    struct Data
    {
        Gel* gel = nullptr; // not owned
        int count = 0;
        double fraction = 0.0;
    };

    NMatchTable();

    /// The three columns, each with its value function.
    [[nodiscard]] static const NColumnArray& GetFixedColumns();

    /// Refills the rows for the sheet's MS-Runs (none without a sheet). The matched peaks are
    /// those the sheet's match set holds for node, or without one for the MS-Runs' common
    /// match-set node and every node below it that is no MS-Run data node (a box titled title
    /// tells when there is no common node). A peak matched at several nodes counts once.
    void SetMatchSet(const NBaseString& title, Sheet* sheet, NPopulation* node);

    [[nodiscard]] const Data& GetData(int row) const { return *m_rows[std::size_t(row)]; }

    [[nodiscard]] NString GetName() const override;
    /// Each row's MS-Run entry, tagged with the row.
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    [[nodiscard]] int GetRowCount() const override { return int(m_rows.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override;

private:
    std::vector<std::unique_ptr<Data>> m_rows;
};
