#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "view/QColor.h"

#include <memory>

class NBaseView;
class NDrawable;

/// The area handed to a drawable's drawing: in the view's pixels, and the same area in model
/// coordinates (the view's ViewToModelArea; equal to the first without a view).
struct QDrawArea
{
    QRect view;
    QRect model;
};

/// The drawing context through which the view tree draws, for one drawing pass. This base keeps
/// the current view, the mapping view, the origin (the device position of the view's pixel
/// (0, 0)) and the clip (device coordinates, inclusive); the drawing operations take the
/// current view's own coordinates and are the drawing layer's: it derives from this class,
/// applies the origin and clip at each operation, and installs a Factory.
class QDrawContext
{
public:
    /// Makes the contexts for views; the drawing layer installs one.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        /// A context that draws into the view's root-pane window (or the current off-screen
        /// target), set to the view as ClipToView does; null when none can be had.
        [[nodiscard]] virtual std::unique_ptr<QDrawContext> Create(NBaseView& view) = 0;
    };

    QDrawContext(const QDrawContext&) = delete;
    QDrawContext& operator=(const QDrawContext&) = delete;
    virtual ~QDrawContext() = default;

    /// A context for the view from the installed factory; null without one (nothing is drawn).
    [[nodiscard]] static std::unique_ptr<QDrawContext> Create(NBaseView& view);
    /// Installs factory (null: none) and answers the one it replaces; not owned.
    static Factory* Install(Factory* factory);

    /// SetView with the view's bounds.
    void ClipToView(NBaseView& view);
    /// View and mapping view become view; the origin becomes its origin and the clip is set.
    void SetView(NBaseView& view, const QRect& clip);
    void SetOrigin(const QPoint& origin) { m_origin = origin; }
    /// Replaces the clip; nothing intersects it with the former one.
    void SetClip(const QRect& clip) { m_clip = clip; }
    /// Changes only the view whose model mapping callers use.
    void SetMappingView(NBaseView* view) { m_mappingView = view; }

    /// The drawable's bounds in the mapping view, intersected with area (own coordinates);
    /// when not empty, the drawable's Draw with that area.
    void DrawDrawable(const QRect& area, NDrawable& drawable);

    [[nodiscard]] NBaseView* GetView() const { return m_view; }
    [[nodiscard]] NBaseView* GetMappingView() const { return m_mappingView; }
    [[nodiscard]] const QPoint& GetOrigin() const { return m_origin; }
    [[nodiscard]] const QRect& GetClip() const { return m_clip; }

    /// Solid pen of width pixels, copy mode; it replaces the former pen.
    virtual void SetPenRGB(const QColor& color, int width) = 0;
    /// With the current pen, from the first point to the second, the end pixel left out.
    virtual void DrawLine(const QPoint& from, const QPoint& to) = 0;
    /// Solid fill of the inclusive rectangle whatever the pen and mode; nothing when empty.
    virtual void FillRectRGB(const QRect& rect, const QColor& color) = 0;

protected:
    /// With a view, set to it as ClipToView does; without, origin (0, 0) and the maximal clip.
    explicit QDrawContext(NBaseView* view);

private:
    NBaseView* m_view = nullptr;        // not owned
    NBaseView* m_mappingView = nullptr; // not owned
    QPoint m_origin;
    QRect m_clip = kMaximalRect;
};
