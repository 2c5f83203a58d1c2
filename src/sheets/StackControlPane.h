#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "ui/DragAndDrop.h"
#include "view/NView.h"

#include <memory>
#include <vector>

class GelStackPane;
class NGridPane;
class NPopulation;
class NMouseEvent;
class QFont;

/// A strip of name cells over an image stack: the name strip above it names the stack (and, on
/// the last place of the sheet's first page, the stacks off that page); the page strip below it
/// names the panes off the stack's first page and turns pages with two arrow buttons. A click
/// brings the named object forward, a drag carries it elsewhere, hovering shows a title tip.
/// User-interface thread only.
class StackControlPane : public NView, public DragAndDrop::DragSource
{
public:
    using RuntimeClass = TRuntimeClass<StackControlPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// One name cell: the grid index it names and its rectangle (strip coordinates).
    struct NameCtrl
    {
        int index;
        QRect rect;
    };

    /// Moves a cell of a grid from one index to another, with rotation when the grid wraps.
    class ActionCellMove : public NVisualObject::Action
    {
    public:
        ActionCellMove(NGridPane& grid, int from, int to) : m_grid(grid), m_from(from), m_to(to) {}
        void Perform() override;
        [[nodiscard]] NVisualObject* GetTarget() override;

    private:
        NGridPane& m_grid; // not owned
        int m_from;
        int m_to;
    };

    /// Names nearer than this share the name strip's room no further.
    static constexpr int kMinShare = 20;
    /// Width of an arrow button of the page strip.
    static constexpr int kArrowWidth = 10;

    /// A strip of stack: its page strip (naming the inner grid's cells) or its name strip
    /// (naming cells of the sheet's grid of stacks). stack outlives the strip.
    StackControlPane(GelStackPane& stack, bool pageStrip);
    ~StackControlPane() override;

    /// The strip font: the default font description.
    [[nodiscard]] static const QFont& GetFont();

    [[nodiscard]] bool IsPageStrip() const { return m_pageStrip; }
    /// The grid whose cells the strip names; null for a name strip of a stack in no grid.
    [[nodiscard]] NGridPane* GetNamedGrid() const;

    /// Rebuilds the name cells for the strip's size and the grid's order.
    void LayoutNames();
    /// 0 for a page strip without names, else the strip font's line height + 2.
    [[nodiscard]] int GetPreferredHeight() const;
    /// The grid index of the name cell at point (searched from the last); -1 when none.
    [[nodiscard]] int NameAt(const QPoint& point) const;
    /// The position of the name cell of index in the name list; -1 when none.
    [[nodiscard]] int FindName(int index) const;
    /// The object of the grid cell at index: a pane or a stack; null outside the grid.
    [[nodiscard]] NVisualObject* ObjectAt(int index) const;
    /// The subtitle of the grid cell at index.
    [[nodiscard]] NString NameText(int index) const;

    [[nodiscard]] const std::vector<NameCtrl>& GetNames() const { return m_names; }
    [[nodiscard]] const QRect& GetOwnNameRect() const { return m_ownName; }
    [[nodiscard]] const QRect& GetEllipsisRect() const { return m_ellipsis; }
    [[nodiscard]] const QRect& GetLeftArrowRect() const { return m_leftArrow; }
    [[nodiscard]] const QRect& GetRightArrowRect() const { return m_rightArrow; }
    [[nodiscard]] int GetFirstIndex() const { return m_firstIndex; }
    /// Drop feedback: the former highlight is drawn plainly and the name of index (-1: none)
    /// filled with the highlight colour, at once; the next layout drops it.
    void SetHighlightedIndex(int index);
    [[nodiscard]] int GetHighlightedIndex() const { return m_highlighted; }

    /// An image of the own name cell of a name strip: its bitmap, its place (strip coordinates)
    /// and, in a match-set sheet, the match-set node it stands for.
    struct SetImage
    {
        int bitmap;
        QRect rect;
        NPopulation* node;
    };
    /// The match-set images of the own name (the match set of the stack's first MS-Run and the
    /// nodes above it while each is the first child of its parent) in a match-set sheet; the
    /// class image in an analysis-set sheet; none otherwise. Valid after a layout.
    [[nodiscard]] std::vector<SetImage> GetSetImages() const;
    /// The layout image of the own name: by the stack's layout, greyed for one pane.
    [[nodiscard]] int GetLayoutIconId() const;

    /// The title tip over point: by the sheet kind, for name strips only; empty for none.
    [[nodiscard]] NString GetHoverText(const QPoint& point) const;

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;

    /// A pane of a page strip or the stacks of a name strip under point; null when none.
    [[nodiscard]] std::unique_ptr<DragAndDrop::Objects> CreateDragObjects(const QPoint& point,
                                                                          void* context) override;

private:
    void DrawName(QDrawContext& context, const NameCtrl& name);
    /// Draws the name of index now, when it has a cell and a context can be had.
    void DrawNameNow(int index);
    [[nodiscard]] QRect TextRect(const NameCtrl& name) const;
    /// The box at the right end of the own name that opens the layout menu.
    [[nodiscard]] bool InLayoutMenuBox(const QPoint& point) const;
    /// Selects, in place of the selection, the sheet's panes of the MS-Runs below node.
    void SelectPanesOfNode(NPopulation& node);
    /// The stack's layout menu at the press; every entry disabled for a stack of one pane.
    void OpenLayoutMenu(const NMouseEvent& event);

    GelStackPane& m_stack; // owns the strip
    bool m_pageStrip;
    QRect m_ownName = QRect(0, 0, -1, -1);
    int m_firstIndex = -1;
    int m_highlighted = -1;
    std::vector<NameCtrl> m_names;
    QRect m_rightArrow;
    QRect m_leftArrow;
    QRect m_ellipsis = QRect(0, 0, -1, -1);
};
