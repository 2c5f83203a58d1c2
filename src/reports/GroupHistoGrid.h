#pragma once

#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"

#include <memory>

class ClassDatas;
class GroupHistoData;
class GroupHistoGrid;
class GroupHistoPlotter;

/// The horizontal axis of a histogram: bars are lettered, and the pointer over a letter shows
/// what the bar stands for as a title tip.
class GroupAxe : public NPlotterAxe
{
public:
    explicit GroupAxe(NPlotterPane* pane);

    /// The letter of the bar at tick i (sorted as the grid sorts); empty for negative positions
    /// or without values.
    [[nodiscard]] const NBaseString& GetLabel(int i) override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;

    /// The bar under a pixel of the plot along the axis.
    [[nodiscard]] int BarAtPixel(int pixel) const;

private:
    [[nodiscard]] GroupHistoPlotter& Plotter() const;

    NPlotterPane* m_plotter; // the parent
    NString m_label;
};

/// The bar plot of one analysis row: one bar per MS-Run or per class, drawn by the values.
class GroupHistoPlotter : public NPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<GroupHistoPlotter, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The content of cell; values are not owned (null: none).
    GroupHistoPlotter(NGridCell* cell, GroupHistoData* values);

    /// Stores values and sets the axes up with their own range.
    void SetData(GroupHistoData* values);
    /// n bars (2 without values) 10 pixels each by 100; the letter axis 0 to n - 1; with
    /// withRange the value axis takes the values' own range.
    void SetupAxes(bool withRange);
    /// An empty range (max < min) is the values' own one (0 to 0 without values).
    void SetValueRange(float min, float max);
    [[nodiscard]] int GetSortedIndex(int i) const;
    void GetItemLabel(int i, NString& text) const;
    void GetItemColour(int i, int n, QColor& colour) const;

    [[nodiscard]] GroupHistoData* GetData() const { return m_values; }
    /// Whether the bars are sorted: the grid's flag, or false outside a histogram grid.
    [[nodiscard]] bool IsSorted() const;
    /// Without values.
    [[nodiscard]] bool IsEmpty() const override;
    /// Background, then the bars.
    void Draw(QDrawContext& context, const QRect& rect) override;

    [[nodiscard]] NPlotterAxe* GetLetterAxis() const { return GetFirstAxis(); }
    [[nodiscard]] NPlotterAxe* GetValueAxis() const { return GetSecondAxis(); }

private:
    GroupHistoData* m_values; // not owned
};

/// One analysis row in a histogram grid: its number in the corner over a bar plot.
class GroupHistoCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<GroupHistoCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Framed, with its plotter over values (not owned).
    GroupHistoCell(int number, GroupHistoData* values);

    /// The frame and the plot, then the italic number at the top right while the grid shows
    /// numbers and the plot has values.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The plot with its axes plus 5 pixels across and 11 down.
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    /// The plot with its axes 3 pixels from the left, below the number's line.
    void PlaceContent(bool framed) override;

    [[nodiscard]] GroupHistoPlotter* GetPlotter() const;
    /// The plotter's rectangle with its axes', in the cell's coordinates.
    [[nodiscard]] QRect GetFullExtent() const;
};

/// The grid of a histogram pane: it owns the value set, one cell per row, and the display
/// mode (value kind, sorted bars, one scale per plot or a common one).
class GroupHistoGrid : public NGridPane
{
public:
    using RuntimeClass = TRuntimeClass<GroupHistoGrid, NGridPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// msRunKind: bars stand for MS-Runs (every class's values get the value kind); else the
    /// value set takes the kind. pageControl may be null.
    GroupHistoGrid(NBaseView* parent, NGridPageControl* pageControl, bool msRunKind);
    ~GroupHistoGrid() override;

    /// The cells, then the value set.
    void DeleteAllCells() override;
    /// SelectObjectsOfCells.
    void ActOnSelectedCells(const NDynamicArray<int>& indices) override;

    /// Owned from now on (null: none); no cell is made here.
    void TakeData(std::unique_ptr<ClassDatas> data);
    /// Nothing when kind is the current one; else ApplyValueKind.
    void SetValueKind(int kind);
    /// The kind to the values, then AdjustGradations without progress.
    void ApplyValueKind();
    /// The sorted flag; then the gradations (same kind) or the new kind.
    void SetDisplayMode(int kind, bool sorted, bool adaptive);
    /// Every plot its own range (adaptive) or the range common to all.
    void AdjustGradations(bool adaptive, bool withProgress);
    /// The value set's objects of these cells' rows become the current sheet's selection.
    void SelectObjectsOfCells(const NDynamicArray<int>& indices);

    [[nodiscard]] ClassDatas* GetData() const { return m_data.get(); }
    [[nodiscard]] bool IsMSRunKind() const { return m_msRunKind; }
    [[nodiscard]] int GetValueKind() const { return m_valueKind; }
    [[nodiscard]] bool IsSorted() const { return m_sorted; }
    [[nodiscard]] bool IsAdaptive() const { return m_adaptive; }
    [[nodiscard]] bool ShowsNumbers() const { return m_showNumber; }
    void SetShowNumbers(bool show) { m_showNumber = show; }
    /// The plot of cell index; null when it has none.
    [[nodiscard]] GroupHistoPlotter* GetPlotter(int index) const;

private:
    std::unique_ptr<ClassDatas> m_data;
    bool m_msRunKind;
    int m_valueKind = 0;
    bool m_sorted = false;
    bool m_adaptive = true;
    bool m_showNumber = true;
};
