#pragma once

#include "reports/AnalysisPeakSets.h"
#include "reports/ColumnWithCallback.h"
#include "ui/NTable.h"

#include <array>
#include <memory>
#include <vector>

class ClassData;
class ClassDatas;

/// The class analysis table: one row per match of the value set, with a few measures, the
/// tests between two classes, one check column per peak set of the current sheet and one
/// (hidden) column per class. The table owns its value set.
class NClassTable : public NTable
{
public:
    /// The report type of the table's column templates.
    static constexpr int kReportType = 5;
    /// The leading columns whose values come from the column functions.
    static constexpr int kCallbackColumnCount = 4;
    /// Those and the three test columns.
    static constexpr int kFixedColumnCount = 7;
    static constexpr int kClassProperty = 60;
    static constexpr int kHistogramProperty = 110;
    /// The template pseudo-column that stands for the per-class columns.
    static constexpr char kAllClasses[] = "All Classes";

    /// The fixed columns (the test columns without a function) and the default template: those
    /// columns, then "All Classes" (visible).
    class DefaultColumn : public ColumnWithCallback<NClassTable, ClassData>
    {
    public:
        DefaultColumn();
        [[nodiscard]] const NColumnArray& GetTemplate() const { return m_template; }

    private:
        NColumnArray m_template;
    };
    [[nodiscard]] static const DefaultColumn& GetDefaultColumns();

    NClassTable();
    ~NClassTable() override;

    /// Takes data (null: none) in place of the previous value set: the fixed columns, the
    /// peak-set columns of the current sheet, then one hidden column per class; the tests and
    /// the peak-set membership.
    void SetData(std::unique_ptr<ClassDatas> data);
    [[nodiscard]] ClassDatas* GetData() const { return m_data.get(); }
    [[nodiscard]] int GetPeakSetEnd() const { return m_peakSetEnd; }
    /// The classes the pairwise tests compare; -1 without tests.
    [[nodiscard]] int GetTestClass(int which) const { return m_testClasses[std::size_t(which)]; }

    /// The tests of kinds 7, 1 and 2 per row, between the classes named by the settings' two
    /// class names (letter case ignored, the last of equal names) or classes 0 and 1; the
    /// pairwise test columns take the pair " (A,B) " as caption suffix. None with fewer than
    /// two classes.
    void ComputeTests();

    /// "All Classes" of columns becomes data's class columns with its visible flag.
    static void ExpandColumns(const ClassDatas* data, NColumnArray& columns);
    /// The class columns become one "All Classes" (see NGroupTable::FoldColumns).
    static void FoldColumns(NColumnArray& columns, const NBaseString& preferred);
    /// The column of class c of data, coloured as the class.
    [[nodiscard]] static NColumn MakeClassColumn(const ClassDatas& data, int c);

    [[nodiscard]] NString GetName() const override;
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    void AddDescription(NDescription& description) override;
    /// A peak-set cell adds the row's match to the peak set or takes it out; other cells are
    /// ignored. Always true.
    bool SetItemValue(int row, int column, const ItemValue& value) override;
    [[nodiscard]] int GetRowCount() const override;
    void GetItemValue(int row, int column, ItemValue& out) override;
    /// A "Histogram" cell's view shows the row's values.
    void PositionViewCell(int row, int column, NView& view, const QRect& cell) override;
    /// A "Histogram" cell asks for its plot's preferred size.
    [[nodiscard]] QPoint GetViewCellSize(int row, int column, NView& view) override;

private:
    /// Per test column, one value per row; empty when no test was computed.
    std::array<std::vector<float>, 3> m_tests;
    int m_peakSetEnd = kFixedColumnCount;
    std::unique_ptr<ClassDatas> m_data;
    AnalysisPeakSets m_peakSets;
    std::array<int, 2> m_testClasses{-1, -1};
};
