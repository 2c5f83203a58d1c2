#pragma once

#include "base/NDynamicArray.h"
#include "base/QColor.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "view/NVisualObject.h"

class NMouseEvent;
class PopUpMenu;
class QDrawContext;
class QMessage;
class QRootPane;

namespace DragAndDrop
{
class Objects;
} // namespace DragAndDrop

/// A rectangle of a view tree: an origin in its root pane's window, clip bounds, coordinate
/// mappings, invalidation, immediate drawing, hit testing and the default event routing, which
/// hands every event to the parent until some view takes it (the root answers false).
///
/// Coordinates: window coordinates are the client coordinates of the root pane's native
/// window (origins and bounds are kept in them); own coordinates count from the view's
/// top-left pixel; MoveTo takes positions relative to the parent. Children are front-most
/// first: hit tests try index 0 first, drawing paints the last index first.
/// User-interface thread only.
class NBaseView : public NVisualObject
{
public:
    using RuntimeClass = TRuntimeClass<NBaseView, NVisualObject>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Colour numbers answered by GetStateColor.
    static constexpr int kSelectedColor = 35;
    static constexpr int kSelectedColorAlternate = 36;
    static constexpr int kNormalColor = 38;
    static constexpr int kNormalColorAlternate = 39;

    /// Visible, origin (0, 0), position unset; not registered with parent.
    explicit NBaseView(NBaseView* parent);
    /// Stops being the mouse target and leaves the root panes' mouse state.
    ~NBaseView() override;

    /// The parent's root pane; null without one.
    [[nodiscard]] virtual QRootPane* GetRootPane() const;
    /// The unset point is stored at once; another point, relative to the parent, is stored in
    /// window coordinates when it changed, followed by OnMoved(this) and Invalidate.
    virtual void SetPosition(const QPoint& point);
    /// (0, 0): a base view has no size of its own.
    [[nodiscard]] virtual QPoint GetSize() const;
    /// Moves child so that its position relative to this view grows by offset.
    virtual void ScrollChild(NBaseView& child, const QPoint& offset);
    /// Clips bounds to this view, takes the result and passes it to the drawing children.
    virtual void SetRootPane(QRootPane* rootPane, const QRect& bounds);
    virtual void SetBounds(const QRect& bounds);
    /// True: the view clips itself and its children to its rectangle.
    [[nodiscard]] virtual bool ClipsChildren() const;
    /// rect intersected with the view's rectangle when it clips children.
    [[nodiscard]] virtual QRect ClipBounds(const QRect& rect) const;
    /// The part of the view its ancestors let it draw, in window coordinates.
    [[nodiscard]] virtual QRect GetBounds() const;

    // Model (for instance image) coordinates to own pixels and back; identity in the base.
    [[nodiscard]] virtual QRect ModelToViewRect(const QRect& rect) const;
    [[nodiscard]] virtual QPoint ModelToViewPoint(const QPoint& point) const;
    [[nodiscard]] virtual QRect ModelToViewArea(const QRect& rect) const;
    [[nodiscard]] virtual QRect ViewToModelRect(const QRect& rect) const;
    [[nodiscard]] virtual QPoint ViewToModelPoint(const QPoint& point) const;
    [[nodiscard]] virtual QRect ViewToModelArea(const QRect& rect) const;

    // Handed to the parent; false, 0 or nothing at the root.
    virtual bool HandleCommand(QMessage& message);
    /// A menu resource number; 0 for none.
    [[nodiscard]] virtual int GetContextMenu();
    /// Each view on the way may enable or check its commands.
    virtual void UpdateContextMenu(PopUpMenu& menu);
    /// Shows the pop-up of GetContextMenu at point, updated by UpdateContextMenu, and hands the
    /// chosen command to HandleCommand with propagate set: its answer. False without a menu, a
    /// root pane or a choice.
    bool ShowContextMenu(const QPoint& point);

    /// The children that are drawn (GetChildren in the base).
    virtual void GetDrawChildren(RBaseArray& children) const;
    /// The view's own content; rect is in own coordinates and already clipped.
    virtual void Draw(QDrawContext& context, const QRect& rect);
    virtual void OnResized();
    /// Anchored layout; nothing in the base.
    virtual void Layout();
    /// rect (own coordinates) in window coordinates, clipped to the bounds, propagated.
    virtual void InvalidateRect(const QRect& rect);
    /// Lets a parent take over the drawing of a child: DrawView of the child.
    virtual void DrawChild(QDrawContext& context, NBaseView& child, const QRect& rect);
    /// Hands the window rectangle to the parent while this view is effectively visible; the
    /// root pane invalidates its native window.
    virtual void PropagateInvalidate(const QRect& rect);

    /// A pointer move; the base makes the parent the mouse target and hands it the move. Set
    /// handled when the view showed its own cursor.
    virtual void OnMouseMove(const NMouseEvent& event, bool& handled);
    /// The pointer moved on to another view.
    virtual void OnMouseLeave();
    virtual bool OnMouseDown(const NMouseEvent& event);
    virtual bool OnMouseWheel(const NMouseEvent& event);
    virtual bool OnKeyDown(int key);
    virtual bool OnKeyUp(int key);
    /// The view that handles a drop of data at point (window coordinates); null at the root.
    [[nodiscard]] virtual NBaseView* GetDropTarget(const DragAndDrop::Objects& data,
                                                   const QPoint& point);
    /// True in the base.
    [[nodiscard]] virtual bool AcceptsDrop(const DragAndDrop::Objects& data, const QPoint& point);
    virtual void Drop(const DragAndDrop::Objects& data, const QPoint& point);
    /// Whether the view takes part in click selection; false in the base.
    [[nodiscard]] virtual bool IsSelectable() const;
    /// With alternate 36 when effectively selected, else 39; without 35 or 38.
    [[nodiscard]] virtual int GetStateColor(bool alternate) const;
    /// Handed up to the nearest view that implements selection; false at the root.
    virtual bool SelectView(NBaseView* view, int keys);
    /// Called with the view that moved or whose position changed.
    virtual void OnMoved(NBaseView* view);
    /// The first child (index 0 up; drawing children unless minimumState is 0) whose
    /// FindViewAt answers.
    [[nodiscard]] virtual NBaseView* FindChildViewAt(const QPoint& point, int minimumState);
    /// The first child (index 0 up) whose FindFocusView answers.
    [[nodiscard]] virtual NBaseView* FindFocusChild();
    /// The drawing children inside rect (window coordinates, clipped to this view), the last
    /// first, so index 0 ends on top.
    virtual void DrawChildren(QDrawContext& context, const QRect& windowRect);

    /// The parent when it is a view; else null.
    [[nodiscard]] NBaseView* GetParentView() const;
    [[nodiscard]] const QPoint& GetOrigin() const { return m_origin; }
    /// The reference point set by SetPosition (window coordinates), or kUnsetPoint.
    [[nodiscard]] const QPoint& GetPosition() const { return m_position; }

    /// In window coordinates: origin to origin + size - 1.
    [[nodiscard]] QRect GetRect() const;
    /// The view's rectangle in view's own coordinates; (0, 0, width - 1, height - 1) for
    /// itself.
    [[nodiscard]] QRect GetRectIn(const NBaseView* view) const;
    /// position relative to the parent. The whole subtree moves by the same offset, with
    /// bounds clipped anew; the old and new areas are invalidated, then OnMoved(this).
    void MoveTo(const QPoint& position);
    /// Adds offset to the origins of the subtree and clips each view's bounds from
    /// parentBounds down, without invalidating (scrolling moves the pixels).
    void ShiftSubtree(const QPoint& offset, const QRect& parentBounds);

    [[nodiscard]] QRect GetLocalBounds() const;
    /// The union of the view's rectangle and, when it does not clip, of its children's extents,
    /// in own coordinates; empty when nothing.
    [[nodiscard]] QRect GetExtent() const;
    /// The union of the children's extents, in own coordinates.
    [[nodiscard]] QRect GetChildrenExtent() const;

    /// A point of own coordinates in view's own coordinates; null: window coordinates.
    [[nodiscard]] QPoint MapPointTo(const QPoint& point, const NBaseView* view) const;
    [[nodiscard]] QRect MapRectTo(const QRect& rect, const NBaseView* view) const;
    /// Own coordinates to the screen through the root pane; window coordinates without one.
    [[nodiscard]] QPoint MapToScreen(const QPoint& point) const;
    [[nodiscard]] QRect MapRectToScreen(const QRect& rect) const;
    [[nodiscard]] QPoint MapFromScreen(const QPoint& point) const;

    /// The whole visible part.
    void Invalidate();

    /// Draws the view and its subtree now through a context of its own.
    void RedrawNow();
    void DrawInto(QDrawContext& context);
    /// Nothing unless effectively visible; rect (own coordinates) is clipped to the bounds,
    /// validated on the root pane and drawn with the subtree.
    void DrawView(QDrawContext& context, const QRect& rect);
    /// The view's part of windowRect, then the children.
    void DrawTreeInto(QDrawContext& context, const QRect& windowRect, bool checkVisibility);
    void RedrawThroughParent(QDrawContext& context);

    /// The front-most view at point (window coordinates) whose effective state reaches
    /// minimumState (0-3); null when none.
    [[nodiscard]] NBaseView* FindViewAt(const QPoint& point, int minimumState);

    /// Whether the root pane's native window has the keyboard focus.
    [[nodiscard]] bool HasFocus() const;
    /// This view when it has the focus, else FindFocusChild.
    [[nodiscard]] NBaseView* FindFocusView();

    /// Appends the selectable descendants (children from index 0 up; drawing children unless
    /// minimumState is 0) whose effective state reaches minimumState. With deepestFirst a
    /// selectable child's subtree is searched first, and when that found any, the collection
    /// stops there without the child.
    void CollectSelectableViews(bool deepestFirst, int minimumState,
                                NDynamicArray<NBaseView*>& out);
    [[nodiscard]] bool HasSelectableDescendant() const;

    /// The two colour numbers from the colour table, then Draw3DFrameRGB.
    static void Draw3DFrame(QDrawContext& context, const QRect& rect, int topLeftColor,
                            int bottomRightColor);
    /// One-pixel lines: left and top edges in the first colour, right and bottom in the second.
    static void Draw3DFrameRGB(QDrawContext& context, const QRect& rect, const QColor& topLeft,
                               const QColor& bottomRight);

    /// The view that last received OnMouseMove; null when none.
    [[nodiscard]] static NBaseView* GetMouseTarget();
    static void SetMouseTarget(NBaseView* view);

private:
    /// Returns true when the collection must stop.
    bool CollectSelectable(bool deepestFirst, int minimumState, NDynamicArray<NBaseView*>& out);

    QPoint m_origin;
    QPoint m_position = kUnsetPoint;
};
