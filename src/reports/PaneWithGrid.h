#pragma once

#include "base/NDynamicArray.h"
#include "view/QRootPane.h"

class NBaseReport;
class NGridPane;
class QMenuBar;
class QMessage;

/// The root pane of a plot report: it owns one grid of plot cells, lays it out when it is
/// resized, scrolls it with its own scroll bars, and answers the cell commands (copy of one
/// cell, the selected cells' action). User-interface thread only.
class PaneWithGrid : public QRootPane
{
public:
    using RuntimeClass = TRuntimeClass<PaneWithGrid, QRootPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The placeholder of every plot report's resource.
    static constexpr int kPlaceholderId = 1200;
    /// "Select by Value...": the grid acts on its selected cells.
    static constexpr int kActOnSelectedCommand = 39101;

    /// Over the placeholder 1200 of report's resource; no grid.
    explicit PaneWithGrid(NBaseReport& report);
    /// Inside parent's native window at origin with size; the owner is parent's window when it is
    /// a report. No grid.
    PaneWithGrid(NBaseView& parent, const QPoint& origin, const QPoint& size);
    /// Deletes the grid.
    ~PaneWithGrid() override;

    /// Owned from now on; the pane becomes its parent, and a change of its selection goes to
    /// the owner report's sheet.
    void SetGrid(NGridPane* grid);
    [[nodiscard]] NGridPane* GetGrid() const { return m_grid; }
    [[nodiscard]] NBaseReport* GetOwner() const { return m_owner; }

    /// Ascending; with allWhenNone and nothing selected, every index.
    void GetSelectedCells(NDynamicArray<int>& out, bool allWhenNone) const;
    /// Fixed cells of the largest preferred size, as many as fit, further ones on further pages.
    void FitCellsToContent();
    /// n columns by as many rows as all cells need, the grid following the pane.
    void SetColumns(int n);
    /// One cell at a time, the grid following the pane when anchored.
    void SetSingleCell(bool anchored);

    /// The cell commands; true when consumed. Commands of a grid without cells are consumed
    /// with the empty-report message.
    bool DoCommand(QMessage& message);
    /// Enables 39101 while a cell is selected.
    void UpdateCommand(QMenuBar& menuBar);

    void GetChildren(RBaseArray& children) const override;
    /// Nothing: the grid comes through SetGrid.
    void AddChild(NVisualObject* child) override;
    void RemoveChild(NVisualObject* child) override;
    /// The grid scrolls with the pane's scroll bars.
    void ScrollChild(NBaseView& child, const QPoint& offset) override;
    /// The background only where no cell draws (a grid without cells).
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// Lays the grid out again, keeping the first shown cell (or the first selected one when it
    /// lies beyond the page) on screen.
    void OnResized() override;
    /// Then the grid is redrawn, so that its selection follows the focus.
    void NotifyHostFocus(bool focused) override;

private:
    /// The empty-report message, titled with the owner's title.
    void WarnEmpty();

    NBaseReport* m_owner;                // not owned; the window of the pane
    NGridPane* m_grid = nullptr;         // owned
    NVisualObject* m_gridLink = nullptr; // m_grid as a child
    bool m_gridAnchored = false;         // the grid takes the pane's rectangle at each resize
};
