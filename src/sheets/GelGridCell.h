#pragma once

#include "base/NDynamicArray.h"
#include "view/NClippingView.h"
#include "view/NGridCell.h"

#include <memory>

class GelPane;
class GelStackPane;
class LabelControl;
class OverviewInset;

/// The view that clips an MS-Run pane to the free area of its grid cell. Its anchors are the
/// cell's margins: (2, 2, -2, -2) while the cell is framed, (0, 0, 0, 0) otherwise. Taking the
/// pane out of it by any re-parenting removes the pane from its stack as well.
/// User-interface thread only.
class GelClippingPane : public NClippingView
{
public:
    using RuntimeClass = TRuntimeClass<GelClippingPane, NClippingView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit GelClippingPane(NBaseView* parent) : NClippingView(parent) {}

    /// When child is the cell's pane: no content, zero margins, and the stack removes the pane
    /// (which deletes the cell: nothing of this view is touched afterwards).
    void RemoveChild(NVisualObject* child) override;
    /// Passed to the cell.
    void OnMoved(NBaseView* view) override;

    /// Over the pane's overview inset the pointer shows cursor 14, elsewhere the arrow.
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    /// A press in the overview inset goes to the inset; others to the parent.
    bool OnMouseDown(const NMouseEvent& event) override;
    /// None over the overview inset, so that the clipping pane gets the pointer there.
    [[nodiscard]] NBaseView* FindChildViewAt(const QPoint& point, int minimumState) override;
    /// Then the pane's overview inset over them.
    void DrawChildren(QDrawContext& context, const QRect& windowRect) override;

    /// The cursor-table entry shown over the overview inset.
    static constexpr int kInsetCursor = 14;

private:
    /// The inset of the pane inside, when it contains the point (local coordinates).
    [[nodiscard]] OverviewInset* InsetAt(const QPoint& point) const;
};

/// The cell of an image stack's inner grid that frames one MS-Run pane: it is framed exactly
/// while it is at least 21 x 21 pixels, holds the pane in a clipping pane inset by the frame,
/// and takes panes of its own stack dropped on it. Only the stack creates cells.
/// User-interface thread only.
class GelGridCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<GelGridCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The smallest width and height of a framed cell.
    static constexpr int kMinFramedExtent = 21;
    /// Drag codes of MS-Run panes (DragAndDrop::Objects kinds), objects given as NVisualObject*.
    static constexpr int kDragSelectedPanes = 2;
    static constexpr int kDragFixedLayoutPane = 3;
    static constexpr int kDragDigePanes = 4;
    static constexpr int kDragDigeFixedLayoutPane = 5;

    /// The scroll range controls of a cell.
    enum class ScrollControl
    {
        Horizontal,
        Vertical,
        Corner,
    };
    /// A scroll control as the cell holds it: its view, and its update from what the pane
    /// shows, which the cell runs at every move.
    class ScrollPart
    {
    public:
        virtual ~ScrollPart() = default;
        [[nodiscard]] virtual NView& GetView() = 0;
        /// Nothing in the base.
        virtual void UpdateFromPane();
    };
    /// Makes a scroll range control of that kind on the cell for its pane (null: none); the
    /// range controls install it. The cell owns the part.
    using ScrollControlMaker = std::unique_ptr<ScrollPart> (*)(GelGridCell& cell, GelPane* pane,
                                                               ScrollControl kind);
    /// Refreshes what follows the visible area of a pane (the 1D plot windows); installed by
    /// what shows them.
    using VisibleAreaFollower = void (*)(GelPane& pane);
    /// Installs the maker (null: none, so cells get no scroll controls) and answers the one it
    /// replaces.
    static ScrollControlMaker InstallScrollControlMaker(ScrollControlMaker maker);
    /// Installs the follower (null: none) and answers the one it replaces.
    static VisibleAreaFollower InstallVisibleAreaFollower(VisibleAreaFollower follower);

    /// The thickness of a scroll bar along an area extent long: 0 for an empty area, the
    /// integer part of 0.175 x extent below 40, else 7.
    [[nodiscard]] static int BarThickness(int extent);

    /// pane (may be null) goes into the clipping pane; the cell starts framed.
    explicit GelGridCell(GelPane* pane);
    /// The pane still inside is deleted with the clipping pane, without leaving its stack.
    ~GelGridCell() override;

    /// The stack that holds the cell; null when the cell is in no grid.
    [[nodiscard]] GelStackPane* GetStackPane() const;
    [[nodiscard]] GelPane* GetPane() const { return m_pane; }
    [[nodiscard]] GelClippingPane& GetClippingPane() const { return *m_clip; }
    /// Clears the pane, detaches it from its parent and answers it; null without a pane.
    GelPane* TakePane();

    /// On: the missing scroll controls are made and the cell laid out; off: they are deleted
    /// and the cell laid out.
    void ShowScrollBars(bool on);
    /// The control of that kind; null while scroll bars are off or no maker made one.
    [[nodiscard]] NView* GetScrollControl(ScrollControl kind) const;

    /// The label naming the pane in the top-left corner.
    [[nodiscard]] LabelControl& GetLabel() const { return *m_label; }

    /// The clipping pane, then the scroll controls.
    void GetChildren(RBaseArray& children) const override;
    /// None over the label while a pane is shown: the cell takes the pointer there.
    [[nodiscard]] NBaseView* FindChildViewAt(const QPoint& point, int minimumState) override;
    /// The children, then the label over them.
    void DrawChildren(QDrawContext& context, const QRect& windowRect) override;
    /// The label's hover help.
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    /// The label's press when it takes it; else the base cell's.
    bool OnMouseDown(const NMouseEvent& event) override;

    /// Framing by the size rule, the clipping pane inset by its margins and shortened by the
    /// scroll bars, the bars along the bottom and right edges with the corner between them,
    /// the label at (3, 3) framed or (1, 1), then the pane's frame request and title for the
    /// new size, and OnMoved.
    void OnResized() override;
    /// The scroll controls follow the pane, the visible-area window when it is shown, the
    /// follower of the visible area after 0.3 s; then the stack's move.
    void OnMoved(NBaseView* view) override;
    /// Whether a selectable view is left below the cell.
    [[nodiscard]] bool IsEmpty() const override;
    /// The pane.
    [[nodiscard]] void* GetItem() override;
    /// Also the clipping margins: (2, 2, -2, -2) framed, else none.
    void PlaceContent(bool framed) override;
    /// This cell for panes (codes 2 to 5) that all are in this cell's stack; else the base rule.
    [[nodiscard]] NBaseView* GetDropTarget(const DragAndDrop::Objects& data,
                                           const QPoint& point) override;
    /// Refuses panes dragged from this cell or from inside it.
    [[nodiscard]] bool AcceptsDrop(const DragAndDrop::Objects& data, const QPoint& point) override;
    /// The dragged panes, the last first, join the stack when they are not in it and move to
    /// the index this cell had before the first move, without rotation.
    void Drop(const DragAndDrop::Objects& data, const QPoint& point) override;

private:
    void AddScrollBars();
    void RemoveScrollBars();

    GelPane* m_pane;
    GelClippingPane* m_clip; // the content; owned through the base cell
    std::unique_ptr<ScrollPart> m_scrollControls[3]; // by ScrollControl; null while off
    NDynamicArray<NVisualObject*> m_children;   // the clip, then the scroll controls
    std::unique_ptr<LabelControl> m_label;
};

/// The pane an object of a drag payload is: the failed-cast error for any other object.
GelPane& DraggedPane(void* object);
/// The pane an object of a drag payload is; null for any other object.
GelPane* DraggedPaneOrNull(void* object);
/// Whether the payload has objects and every one is a pane of stack.
bool AllDraggedPanesIn(const DragAndDrop::Objects& data, const GelStackPane& stack);
