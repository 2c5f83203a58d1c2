#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "view/NGridCell.h"

#include <cstdint>
#include <memory>

class GelPane;
class NGridPane;
class Sheet;
class StackControlPane;

/// One image stack of a sheet: a cell of the sheet's grid holding MS-Run panes, each in a
/// GelGridCell of an inner grid whose columns and rows are the stack's layout (0 or less:
/// automatic). The inner grid drags cells and wraps around; panes beyond the first page are
/// reached by turning pages, and the order of addition is kept to return to.
/// User-interface thread only.
class GelStackPane : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<GelStackPane, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Layout counts are clamped to this range before columns x rows is formed.
    static constexpr int kMinLayoutCount = -1;
    static constexpr int kMaxLayoutCount = 100;

    /// Drag codes of stacks (DragAndDrop::Objects kinds), objects given as NVisualObject*: the
    /// selected stacks of an automatic sheet grid, or the one stack of a fixed one.
    static constexpr int kDragSelectedStacks = 8;
    static constexpr int kDragFixedStack = 9;

    /// A stack of sheet (not owned; may be null) named name, its inner grid sized to layout.
    GelStackPane(Sheet* sheet, const NBaseString& name, std::uint32_t colour,
                 const QPoint& layout);
    /// Deletes the inner grid with its cells and the panes still in them.
    ~GelStackPane() override;

    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }
    [[nodiscard]] NGridPane& GetInnerGrid() const { return *m_grid; }
    /// The strip above the inner grid naming the stack.
    [[nodiscard]] StackControlPane& GetNameStrip() const { return *m_nameStrip; }
    /// The strip below the inner grid naming the panes off its first page.
    [[nodiscard]] StackControlPane& GetPageStrip() const { return *m_pageStrip; }
    /// A strip's preferred height changed: the stack lays out again (not while it does).
    void OnStripHeightChanged();

    // Panes.
    [[nodiscard]] int GetPaneCount() const;
    /// Null for an index outside the grid.
    [[nodiscard]] GelPane* GetPaneAt(int index) const;
    /// Searched from the end; -1 when absent.
    [[nodiscard]] int IndexOfPane(const GelPane* pane) const;
    /// Replaces out by the panes in grid order; answers the count.
    int GetPanes(NDynamicArray<GelPane*>& out) const;
    /// The pane's index when it is in the stack already; else a new cell at the last place of
    /// the shown page, and the index at which it was appended.
    int AddPane(GelPane& pane);
    /// AddPane for each, in order; answers the count.
    int AddPanes(const NDynamicArray<GelPane*>& panes);
    /// The pane leaves its cell, the cell is deleted; an emptied stack is deselected.
    void RemovePane(GelPane& pane);
    /// Every pane, the last first, gets the selected state.
    void SelectAllPanes(bool selected);
    /// The panes return to the order in which they were added.
    void RestoreOrder();
    /// Counts clamped to -1..100; 0 or less is automatic; the name strip is redrawn.
    void SetLayout(int columns, int rows);
    /// (columns, rows), 0 for an automatic count.
    [[nodiscard]] QPoint GetLayout() const;
    /// Columns and rows exchanged.
    void TransposeLayout();
    /// Every cell shows or removes its scroll controls.
    void ShowScrollBars(bool on);
    /// Forward: the last page's panes come to the front; back: the second page's. Nothing when
    /// every pane is on the first page.
    void TurnPage(bool forward);

    // Views.
    /// While enabled the panes below the stack get the state; then the stack itself.
    void SetSelected(bool selected) override;
    /// The inner grid's selection mode: extended while enabled, multiple otherwise.
    void SetEnabled(bool enabled);
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    /// A change of the selected state is a selection change of the sheet.
    void OnStateChanged(int previousState) override;
    /// Passed to the sheet.
    void OnMoved(NBaseView* view) override;
    /// The inner grid, the name strip and the page strip.
    void GetChildren(RBaseArray& children) const override;
    /// The name strip on top and the page strip at the bottom, each at its preferred height
    /// plus one row, the inner grid between them.
    void OnResized() override;
    /// Whether any pane is left.
    [[nodiscard]] bool IsEmpty() const override;
    [[nodiscard]] bool IsSelectable() const override;
    /// The name strip showing this stack's name: its own while on the sheet grid's shown page,
    /// else the strip of a shown stack that names it; null when none.
    [[nodiscard]] StackControlPane* GetNameStripOwner() const;
    /// Every name strip of the sheet grid, then this stack's page strip, drops its highlight.
    void ClearDropHighlights();

    /// A stack (code 9): the stack named under the point by the strip that names this one, or
    /// the strip's own stack. A pane of a fixed layout (codes 3, 5): the cell of the page-strip
    /// name under the point. Both highlight the name. Panes (codes 2 and 4) all of this stack:
    /// none when dragged from inside this stack, this stack otherwise; else the base rule.
    [[nodiscard]] NBaseView* GetDropTarget(const DragAndDrop::Objects& data,
                                           const QPoint& point) override;
    /// Panes (codes 2 and 4), the last first, join the stack and are shown first; other drags
    /// as the base cell.
    void Drop(const DragAndDrop::Objects& data, const QPoint& point) override;

private:
    Sheet* m_sheet;                 // not owned
    NGridPane* m_grid;              // the content; owned through the base cell
    NDynamicArray<GelPane*> m_panes; // the order of addition; not owned
    bool m_enabled = true;
    bool m_layingOut = false;
    std::unique_ptr<StackControlPane> m_pageStrip;
    std::unique_ptr<StackControlPane> m_nameStrip;
    NDynamicArray<NVisualObject*> m_children; // the grid, the name strip, the page strip
};

/// Rotates grid by the smallest signed shift that puts one of the cells at indices (-1: none)
/// on the shown page, between equal shifts the index given last; nothing when one is shown.
void RotateToShowOne(NGridPane& grid, const NDynamicArray<int>& indices);
/// Brings panes into view: each stack of the panes (each once) rotates its inner grid to show
/// one of its given panes (RotateToShowOne), then the stacks are shown in their sheets
/// (ShowStacksInSheets).
void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes);
