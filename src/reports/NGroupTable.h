#pragma once

#include "reports/AnalysisPeakSets.h"
#include "reports/ColumnWithCallback.h"
#include "ui/NTable.h"

#include <memory>

class Gel;
class GroupData;
class GroupDatas;

/// The MS-Run analysis table: one row per match of the value set, with the measures of the
/// row's values, one check column per peak set of the current sheet, one value column per
/// MS-Run and one picture column per MS-Run. The table owns its value set.
class NGroupTable : public NTable
{
public:
    /// The report type of the table's column templates.
    static constexpr int kReportType = 4;
    /// The leading columns whose values come from the column functions.
    static constexpr int kCallbackColumnCount = 9;
    static constexpr int kValueProperty = 59;
    static constexpr int kImageProperty = 112;
    static constexpr int kHistogramProperty = 110;
    /// The pseudo-columns of the templates that stand for the per-MS-Run columns.
    static constexpr char kAllGels[] = "All Gels";
    static constexpr char kAllGelImages[] = "All Gel Images";

    /// The fixed columns with their value functions and the default template: those columns,
    /// then "All Gels" (visible) and "All Gel Images" (hidden).
    class DefaultColumn : public ColumnWithCallback<NGroupTable, GroupData>
    {
    public:
        DefaultColumn();
        [[nodiscard]] const NColumnArray& GetTemplate() const { return m_template; }

    private:
        NColumnArray m_template;
    };
    /// The program-wide set, built on first use.
    [[nodiscard]] static const DefaultColumn& GetDefaultColumns();

    /// No columns, no value set.
    NGroupTable();
    ~NGroupTable() override;

    /// Takes data (null: none) in place of the previous value set: the fixed columns, the
    /// peak-set columns of the current sheet, then one value and one picture column per MS-Run
    /// of the set; the peak-set membership from the current sheet.
    void SetData(std::unique_ptr<GroupDatas> data);
    /// Null without one.
    [[nodiscard]] GroupDatas* GetData() const { return m_data.get(); }
    [[nodiscard]] int GetPeakSetEnd() const { return m_peakSetEnd; }
    [[nodiscard]] int GetValueColumnEnd() const { return m_valueColumnEnd; }

    /// The pseudo-columns "All Gels" and "All Gel Images" of columns become the value and the
    /// picture columns of data's MS-Runs (none without data), with the pseudo-column's visible
    /// flag; other columns stay.
    static void ExpandColumns(const GroupDatas* data, NColumnArray& columns);
    /// The reverse, for saving a template: the value columns become one "All Gels", the picture
    /// columns one "All Gel Images", each at the place of the column captioned preferred (letter
    /// case ignored), else of the first one, with its visible flag; appended visible when none.
    static void FoldColumns(NColumnArray& columns, const NBaseString& preferred);
    /// The value and the picture column of an MS-Run.
    [[nodiscard]] static NColumn MakeValueColumn(const Gel& gel);
    [[nodiscard]] static NColumn MakeImageColumn(const Gel& gel);

    [[nodiscard]] NString GetName() const override;
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    /// With a value set: the group "Parameters" with the value kind and the statistics.
    void AddDescription(NDescription& description) override;
    /// A peak-set cell adds the row's match to the peak set or takes it out; other cells are
    /// ignored. Always true.
    bool SetItemValue(int row, int column, const ItemValue& value) override;
    [[nodiscard]] int GetRowCount() const override;
    void GetItemValue(int row, int column, ItemValue& out) override;
    /// A picture cell shows the first peak that the row's match holds in the column's MS-Run.
    void PositionViewCell(int row, int column, NView& view, const QRect& cell) override;
    /// A "Histogram" cell asks for its plot's preferred size; a picture cell asks nothing.
    [[nodiscard]] QPoint GetViewCellSize(int row, int column, NView& view) override;

private:
    std::unique_ptr<GroupDatas> m_data;
    int m_peakSetEnd = kCallbackColumnCount;
    int m_valueColumnEnd = kCallbackColumnCount;
    AnalysisPeakSets m_peakSets;
};

/// The text that tells an MS-Run's data file apart (its file identifier), the qualifier of the
/// MS-Run's columns.
[[nodiscard]] NString GetFileIdentifierText(const Gel& gel);
/// The "Parameters" entries common to both analysis tables: "Spot Value" (valueName), the
/// location, the reference MS-Run or the location percentage, the dispersion with its
/// percentage, the ratio percentage and "Normalization" (normalization).
void DescribeAnalysisParameters(NDescription& description, const NBaseString& valueName,
                                const struct StatisticSettings& settings,
                                const NBaseString& normalization);
