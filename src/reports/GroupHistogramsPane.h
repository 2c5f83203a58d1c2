#pragma once

#include "reports/PaneWithGrid.h"
#include "view/NView.h"

#include <memory>
#include <vector>

class ClassDatas;
class GroupHistoCell;
class GroupHistoData;
class GroupHistoGrid;
class NGridPageControl;

/// The pane of a histogram report: a grid of one histogram cell per analysis row, or the text
/// "Nothing to draw" and what the analysis was made of.
class GroupHistogramsPane : public PaneWithGrid
{
public:
    using RuntimeClass = TRuntimeClass<GroupHistogramsPane, PaneWithGrid>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Over the report's placeholder, with its grid.
    GroupHistogramsPane(NBaseReport& report, NGridPageControl* pageControl, bool msRunKind);

    /// The old cells and value set go; one cell per row of data (owned, null: none), then the
    /// grid's value kind is applied.
    void SetData(std::unique_ptr<ClassDatas> data);
    /// Exactly the cells of these rows are selected; the first is shown.
    void SelectRows(const std::vector<int>& rows);
    /// The background; without rows, "Nothing to draw" and the MS-Runs or classes.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The empty-report text as drawn.
    [[nodiscard]] NString GetEmptyText() const;
    /// While set, the pane shows " Updating..." in place of anything else.
    void SetUpdating(bool updating) { m_updating = updating; }
    [[nodiscard]] bool IsUpdating() const { return m_updating; }

    [[nodiscard]] GroupHistoGrid& GetHistoGrid() const;

private:
    bool m_updating = false;
};

/// The histogram of one row that a table cell shows: a grid of one unframed cell without its
/// number. The table gives it a row's values before it draws.
class OneCellGroupHistogramsPane : public NView
{
public:
    using RuntimeClass = TRuntimeClass<OneCellGroupHistogramsPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// 50 x 50 with its grid and cell, no values.
    OneCellGroupHistogramsPane();
    ~OneCellGroupHistogramsPane() override;

    /// The values to draw (not owned; null: none) on the background colour; the cell is laid
    /// out in the pane. Answers the cell's preferred size.
    QPoint SetValues(GroupHistoData* values, const QColor& background);

    [[nodiscard]] GroupHistoGrid& GetHistoGrid() const { return *m_grid; }
    [[nodiscard]] GroupHistoCell& GetCell() const { return *m_cell; }

    void GetChildren(RBaseArray& children) const override;
    void AddChild(NVisualObject* child) override;
    void RemoveChild(NVisualObject* child) override;
    /// Without a parent the pane is its own root, as a table draws it without a window.
    bool UpdateFromParent() override;
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The table's cell colour, kept for the plot (white until set).
    [[nodiscard]] QColor GetBackgroundColor() const override { return m_background; }
    void SetBackgroundColor(const QColor& color) override { m_background = color; }

private:
    QColor m_background{255, 255, 255};
    GroupHistoGrid* m_grid;              // owned
    NVisualObject* m_gridLink = nullptr; // m_grid as a child
    GroupHistoCell* m_cell;              // owned by the grid
};
