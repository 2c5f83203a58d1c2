#pragma once

#include "reports/ColumnWithCallback.h"
#include "ui/NTable.h"

#include <vector>

class BaseSpot;
class Gel;
class BasePairTable;

/// The peak table (and, in isotope mode, the isotope table): one row per enabled peak of the
/// current sheet's MS-Runs, the fixed columns, then one check column per peak set (editing the
/// peak's membership) and one column per annotation category (editing the labels of the
/// annotations linked to the peak).
class NSpotTable : public NTable
{
public:
    /// The report types of the table's column templates.
    static constexpr int kReportType = 0;
    static constexpr int kIsotopeReportType = 7;
    /// The fixed columns of the match and of the picture.
    static constexpr int kMatchColumn = 3;
    static constexpr int kImageProperty = 111;

    /// The fixed columns with their value functions; no templates of their own.
    class DefaultColumn : public ColumnWithCallback<NSpotTable, BaseSpot>
    {
    public:
        DefaultColumn();
    };
    [[nodiscard]] static const DefaultColumn& GetDefaultColumns();
    /// The match table of the current sheet's match set; null without one.
    [[nodiscard]] static BasePairTable* GetCurrentPairTable();

    /// flag is the report's and not used by the model.
    explicit NSpotTable(bool flag = false);
    ~NSpotTable() override;

    /// Rebuilds columns and rows from the current sheet (nothing without one); isotopesOnly
    /// keeps the grouped isotope peaks only.
    void Fill(bool isotopesOnly);
    /// The same over gels (each once) with the matches of pairs (null: none).
    void Fill(bool isotopesOnly, const std::vector<Gel*>& gels, const BasePairTable* pairs);

    [[nodiscard]] BaseSpot* GetPeak(int row) const;
    [[nodiscard]] int GetFirstSetColumn() const { return m_firstSetColumn; }
    [[nodiscard]] int GetEndSetColumn() const { return m_endSetColumn; }

    [[nodiscard]] NString GetName() const override;
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    /// A peak-set cell edits the membership, a category cell the labels; a new undo batch
    /// starts at the next idle time. Always true.
    bool SetItemValue(int row, int column, const ItemValue& value) override;
    /// A category cell: the last linked annotation whose label of the category reads oldText
    /// (letter case ignored) takes newText ("Edit Label"); without one, a new annotation at the
    /// peak, linked to it, takes it ("Create Annotation").
    bool SetItemText(int row, int column, const NBaseString& oldText,
                     const NBaseString& newText) override;
    [[nodiscard]] int GetRowCount() const override { return int(m_peaks.size()); }
    void GetItemValue(int row, int column, ItemValue& out) override;
    /// A picture view of the "Image" column shows the row's peak.
    void PositionViewCell(int row, int column, NView& view, const QRect& cell) override;

private:
    std::vector<BaseSpot*> m_peaks; // not owned
    /// The match of each row in the sheet's match set at the fill; -1 for none.
    std::vector<int> m_matchOfRow;
    int m_firstSetColumn = 0;
    int m_endSetColumn = 0;
    /// One membership flag per row for each peak-set column.
    std::vector<std::vector<bool>> m_setMembers;
};
