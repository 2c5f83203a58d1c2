#pragma once

#include "reports/ColumnWithCallback.h"
#include "ui/NTable.h"

#include <vector>

class Gel;

/// The MS-Run table: one row per MS-Run of the current sheet, with fixed columns about its
/// files, image and calibration, then one column per MS-Run description category. Read only.
class NGelTable : public NTable
{
public:
    /// The report type of the table's column templates.
    static constexpr int kReportType = 1;

    /// The fixed columns with their value functions, and the built-in templates.
    class DefaultColumn : public ColumnWithCallback<NGelTable, Gel>
    {
    public:
        DefaultColumn();
        /// "Files", "Descriptions", "Calibration" (empty) or, for any other name, the full set;
        /// names compared with letter case.
        void GetTemplate(const NBaseString& name, NColumnArray& out) const;

    private:
        NColumnArray m_files;
        NColumnArray m_descriptions;
    };
    /// The program-wide set, built on first use.
    [[nodiscard]] static const DefaultColumn& GetDefaultColumns();

    NGelTable() = default;

    /// Columns: the fixed ones, then the description columns of the current sheet's MS-Runs;
    /// rows: gels in their order.
    void SetGels(const std::vector<Gel*>& gels);
    [[nodiscard]] const std::vector<Gel*>& GetGels() const { return m_gels; }

    [[nodiscard]] NString GetName() const override;
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    [[nodiscard]] int GetRowCount() const override { return int(m_gels.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override;

private:
    std::vector<Gel*> m_gels; // not owned
};

/// The size of a file as Size(KB) shows it: bytes / 1024 to the nearest integer, halves away
/// from zero.
[[nodiscard]] long long KilobytesOfSize(long long bytes);
/// The file time (100 ns since 1601) of a time in seconds and nanoseconds since 1970.
[[nodiscard]] std::uint64_t FileTimeOfUnix(long long seconds, long nanoseconds);
