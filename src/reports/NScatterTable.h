#pragma once

#include "base/NString.h"
#include "ui/NTable.h"

#include <vector>

class ScatterData;

/// The points of one scatter cell: one row per plotted match with its value in the y
/// (reference) and the x MS-Run and the distance of the point to the fitted line.
class NScatterTable : public NTable
{
public:
    /// Property numbers of the columns.
    static constexpr int kMatchProperty = 50;
    static constexpr int kYValueProperty = 26;
    static constexpr int kXValueProperty = 27;
    static constexpr int kFittingErrorProperty = 69;

    /// One row.
    struct Data
    {
        int match = 0;
        float yValue = 0.0f;
        float xValue = 0.0f;
        float fittingError = 0.0f;
    };

    NScatterTable();

    /// The four columns, each with its value function.
    [[nodiscard]] static const NColumnArray& GetFixedColumns();
    /// The perpendicular distance of (x, y) to the line y = slope x + intercept.
    [[nodiscard]] static float FittingError(float x, float y, float slope, float intercept);

    /// Refills the rows from data (not owned; null: no rows) with its two MS-Runs as the
    /// captions and identifiers of the value columns; the value kind is kept for the
    /// description.
    void SetData(int valueKind, const NBaseString& valueText, ScatterData* data);
    /// Forgets the data (it is going); rows and columns stay until the next SetData.
    void ClearData() { m_data = nullptr; }
    [[nodiscard]] ScatterData* GetData() const { return m_data; }
    [[nodiscard]] const Data& GetRow(int row) const { return m_rows[std::size_t(row)]; }

    [[nodiscard]] NString GetName() const override;
    /// The peaks of each row's match in both MS-Runs, tagged with the row; nothing without data.
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    /// "Parameters": "Spot Value", and "RefId" of the reference MS-Run while data is set.
    void AddDescription(NDescription& description) override;
    [[nodiscard]] int GetRowCount() const override { return int(m_rows.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override;

private:
    int m_valueKind = 3;
    NString m_valueText;
    std::vector<Data> m_rows;
    ScatterData* m_data = nullptr; // not owned
};
