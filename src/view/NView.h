#pragma once

#include "view/NBaseView.h"

/// A view with its own size, stored bounds and root-pane link, anchored layout, and the redraw
/// that callers queue and that runs at idle time (RedrawPendingViews): every pane and plot
/// derives from it. User-interface thread only.
class NView : public NBaseView
{
public:
    using RuntimeClass = TRuntimeClass<NView, NBaseView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The parent's size ((0, 0) without parent) and root pane; empty bounds. None of the
    /// constructors registers the view with its parent.
    explicit NView(NBaseView* parent);
    NView(NBaseView* parent, const QPoint& size);
    /// Then MoveTo(position).
    NView(NBaseView* parent, const QPoint& position, const QPoint& size);
    /// Invalidates its area and leaves the redraw queue.
    ~NView() override;

    /// Invalidates the old area, changes the parent, takes the new parent's root pane and
    /// bounds, lands at (0, 0) of the parent (also for the same parent) and lays itself out.
    void SetParent(NVisualObject* parent) override;
    [[nodiscard]] QRootPane* GetRootPane() const override;
    [[nodiscard]] QPoint GetSize() const override;
    void SetRootPane(QRootPane* rootPane, const QRect& bounds) override;
    void SetBounds(const QRect& bounds) override;
    [[nodiscard]] QRect GetBounds() const override;
    /// Anchored layout: the anchors of GetAnchors place the view in its parent; a negative
    /// anchor counts from the parent's far edge (v + size - 1).
    void Layout() override;

    /// The parent's; colour-table entry 1 without a parent view.
    [[nodiscard]] virtual QColor GetBackgroundColor() const;
    /// Nothing in the base.
    virtual void SetBackgroundColor(const QColor& color);
    /// False: no anchored layout in the base.
    virtual bool GetAnchors(QRect& anchors) const;
    /// The view's own content over its whole rectangle; not its children.
    virtual void Redraw(QDrawContext& context);

    /// Nothing when the size is unchanged. Otherwise the view is invalidated, resized, its
    /// bounds recomputed and invalidated again; each child's bounds are recomputed and the child
    /// lays itself out; then OnResized.
    void SetSize(const QPoint& size);
    /// rect relative to the parent: MoveTo its top-left, then SetSize.
    void SetRect(const QRect& rect);

    /// Fills rect (own coordinates) with the background colour, except excluded's rectangle.
    void FillBackgroundExcept(QDrawContext& context, const QRect& rect, const NView* excluded);

    /// Appends view to the redraw queue; nothing when it is queued or not effectively visible.
    static void QueueRedraw(NView* view);
    /// Takes view out of the redraw queue (and out of a pass that has not drawn it yet).
    static void UnqueueRedraw(NView* view);
    /// When view is queued: takes it out and, when visible, redraws it now.
    static void RedrawIfQueued(NView* view);

private:
    /// The view's Redraw through a context of its own.
    static void RedrawQueued(NView& view);
    friend void RedrawPendingViews();

    QPoint m_size;
    QRect m_bounds = kEmptyRect;
    QRootPane* m_rootPane = nullptr; // not owned
};

/// Draws every queued view once, in queuing order, with a context each: the queue is taken
/// first, so a view queued during the pass waits for the next one; a view no longer visible is
/// skipped. The application's idle work runs it.
void RedrawPendingViews();
