#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "view/NVisualObject.h"

class NBaseView;
class NMouseEvent;
class QDrawContext;
struct QDrawArea;

/// An object drawn inside a view that is not a view: it works in the own coordinates of the
/// view it is drawn in, may hold further drawables, and neither inherits visibility nor
/// selection from its parent (its effective state is its own state). It starts hidden and
/// deselected. The overlays derive from it. User-interface thread only.
class NDrawable : public NVisualObject
{
public:
    using RuntimeClass = TRuntimeClass<NDrawable, NVisualObject>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Own state 0; not registered with parent (a view or a drawable layer).
    explicit NDrawable(NVisualObject* parent);
    /// Hidden and deselected (ancestors updated), then detached.
    ~NDrawable() override;

    bool UpdateFromParent() override;

    /// The bounds in view's own coordinates; the maximal rectangle in the base.
    [[nodiscard]] virtual QRect GetBoundsIn(NBaseView& view) const;
    /// Whether point (view's own coordinates) hits this drawable itself; false in the base.
    [[nodiscard]] virtual bool HitTest(const QPoint& point, NBaseView& view) const;
    /// Null below minimumState or outside the bounds; else the first child's hit (index 0
    /// up), else this drawable when HitTest.
    [[nodiscard]] virtual NDrawable* FindDrawableAt(const QPoint& point, NBaseView& view,
                                                    int minimumState);
    /// Click selection: a plain click (no modifier, not the right button) first deselects the
    /// subtree; the drawable hit toggles its selection and answers OnClicked. False when
    /// nothing was hit.
    virtual bool OnMouseDown(const NMouseEvent& event);
    /// The parent drawable's; false without one.
    virtual bool OnClicked(const NMouseEvent& event);
    /// The parent drawable's; false without one. A container invalidates the drawable's bounds.
    virtual bool InvalidateObject(NDrawable& drawable);
    /// Nothing when hidden and deselected; else PrepareDraw, the drawable through the context
    /// (clipped to its bounds), then the children.
    virtual void DrawTo(QDrawContext& context, const QRect& rect);
    /// Every drawing child that is not in state 0, the last first (the first ends on top).
    virtual void DrawChildren(QDrawContext& context, const QRect& rect);
    /// Paints the drawable; nothing in the base.
    virtual void Draw(QDrawContext& context, const QDrawArea& area);
    /// Called before drawing; nothing in the base.
    virtual void PrepareDraw();
    [[nodiscard]] virtual NVisualObject* GetParentObject() const;
    virtual void GetDrawChildren(RBaseArray& children) const;
    /// The first child (index 0 up; drawing children unless minimumState is 0) with a hit.
    [[nodiscard]] virtual NDrawable* FindChildDrawableAt(const QPoint& point, NBaseView& view,
                                                         int minimumState);

private:
    [[nodiscard]] NDrawable* GetParentDrawable() const;
};
