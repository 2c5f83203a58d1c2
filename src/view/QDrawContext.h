#pragma once

#include "base/QColor.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>
#include <memory>
#include <vector>

class NBaseString;
class NBaseView;
class NChainCode;
class NDrawable;
class QFont;
class QPixmap;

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

    /// Raster modes: how pens and brushes combine with the pixels under them.
    static constexpr int kModeXor = 7;
    static constexpr int kModeAnd = 9;
    static constexpr int kModeCopy = 13;
    static constexpr int kModeOr = 15;
    /// Pen styles.
    static constexpr int kPenSolid = 0;
    static constexpr int kPenDash = 1;
    static constexpr int kPenDot = 2;
    static constexpr int kPenDashDot = 3;
    static constexpr int kPenDashDotDot = 4;
    static constexpr int kPenNull = 5;
    /// Colour numbers the context uses itself.
    static constexpr int kColorWhite = 0;
    static constexpr int kColorDefaultXor = 7;

    /// The raster mode of the following pen and brush drawing.
    virtual void SetRasterMode(int mode);
    /// Shows at once what was drawn so far in rect (own coordinates; empty: everything), for
    /// drawing outside a paint, such as transient marks during a drag; nothing in the base.
    virtual void Flush(const QRect& rect);
    /// Pen of style and width 1, copy mode; gaps in background, or unpainted when its flag is set.
    virtual void SetStyledPenRGB(const QColor& pen, const QColor& background, int style);
    /// No pen any more (outlines draw nothing).
    virtual void ReleasePen();
    /// From the first point to each following one, the last end pixel left out.
    virtual void DrawPolyline(const QPoint* points, int count);
    /// A horizontal or vertical run of pixels from a to b inclusive.
    struct PixelRun
    {
        QPoint a;
        QPoint b;
    };
    /// Each run with the pen as its own line from a through b (a single pixel as the line from
    /// a to the pixel right of it): a styled pen starts its pattern at a for every run.
    virtual void DrawPixelRuns(const PixelRun* runs, int count);
    /// The dot pen's pattern from a line's first pixel: kDotOn pixels painted, kDotOff not.
    static constexpr int kDotOn = 3;
    static constexpr int kDotOff = 3;
    /// Bit x of rows[y] set: the pixel topLeft + (x, y), each such pixel once as a run of its own
    /// (a styled pen paints it as a dash).
    virtual void DrawPixelMask(const QPoint& topLeft, const std::uint64_t* rows, int count);
    /// Outline of the inclusive rectangle; nothing when empty.
    virtual void DrawRectangle(const QRect& rect);
    /// Outline of the ellipse inscribed in the inclusive rectangle.
    virtual void DrawEllipse(const QRect& rect);
    /// Outline of width pixels that stays inside the rectangle; the pen stays current.
    virtual void DrawFrame(const QRect& rect, int color, int width);
    /// Inscribed ellipse outline of width pixels inside the rectangle; the pen stays current.
    virtual void DrawEllipseFrame(const QRect& rect, int color, int width);
    /// Rectangle from topLeft to bottomRight (inclusive) with the current pen and a solid brush
    /// of color, in mode; the mode stays set.
    virtual void FillRectRop(const QPoint& topLeft, const QPoint& bottomRight, const QColor& color,
                             int mode);
    /// Even-odd fill and an outline of width pixels (no outline when width is 0 or less); the
    /// outline pen stays current.
    virtual void FillPolygonRGB(const QPoint* points, int count, const QColor& fill,
                                const QColor& pen, int width);
    /// Even-odd XOR fill, no outline; the mode stays XOR until the next pen operation.
    virtual void XorFillPolygon(const QPoint* points, int count, int color);
    /// Part source of the pixmap, scaled by the zoom factors; at position unless it is
    /// kUnsetPoint; out, when given, receives the destination.
    virtual void DrawPixmap(const QPixmap& pixmap, const QRect& source, double zoomX, double zoomY,
                            const QPoint& position = kUnsetPoint, QRect* out = nullptr);
    /// Copies the pixels under the inclusive rectangle into store (emptied when the rectangle
    /// is empty), for RestoreArea to put back at the rectangle's position.
    virtual void SaveArea(const QRect& rect, QPixmap& store);
    virtual void RestoreArea(const QRect& rect, const QPixmap& store);

    /// Font of the following text, from the font's record; it replaces the former font.
    virtual void SetFont(const QFont& font);
    /// Back to the default font.
    virtual void ReleaseFont();
    /// (width, height) of the text in the current font: widest line + 2, line height times
    /// the lines (a final line feed adds a line).
    [[nodiscard]] virtual QPoint GetTextSize(const NBaseString& text);
    /// Text in the box at point of size (width, height): the box is filled with background
    /// unless its flag is set, and the text drawn from one pixel right of its left edge with
    /// the format flags, in copy mode.
    virtual void DrawTextRGB(const QPoint& point, const QPoint& size, const NBaseString& text,
                             const QColor& textColor, const QColor& background, unsigned format);
    /// Text with its reference point at point, turned counter-clockwise by angle degrees, in
    /// the current font; transparent background.
    virtual void DrawRotatedText(const QPoint& point, int angle, const NBaseString& text,
                                 int color);

    /// DrawTextInBox with the size of GetTextSize.
    void DrawText(const QPoint& point, const NBaseString& text, int textColor, int background,
                  unsigned format);
    /// DrawTextRGB with the two table colours.
    void DrawTextInBox(const QPoint& point, const QPoint& size, const NBaseString& text,
                       int textColor, int background, unsigned format);
    /// DrawTextRGB with the size of GetTextSize.
    void DrawTextRGBAtPoint(const QPoint& point, const NBaseString& text, const QColor& textColor,
                            const QColor& background, unsigned format);

    void SetPen(int color, int width);
    void SetXorPen(int color, int width);
    void SetXorPenRGB(const QColor& color, int width);
    void SetStyledPen(int pen, int background, int style);
    void SetStyledXorPen(int pen, int background, int style);
    void SetDefaultXorPen();
    void DrawModelLine(const QPoint& from, const QPoint& to, const NBaseView& view);
    /// Four lines from the centre: left, right, up, down.
    void DrawCross(const QPoint& center, int halfSize);
    void DrawModelCross(const QPoint& center, int halfSize, const NBaseView& view);
    void FillRect(const QRect& rect, int color);
    void FillPolygon(const QPoint* points, int count, int color);
    void FillPolygon(const QPoint* points, int count, int fill, int pen, int width);
    void FillPolygonRGB(const QPoint* points, int count, const QColor& color);
    /// Outline of the chain walked from its start, codes from the last to the first, each
    /// model point mapped by the view; repeated view points are skipped.
    void DrawChainCode(const NChainCode& chain, const NBaseView& view);
    /// The region the chain encloses, filled and outlined in color.
    void FillChainCode(const NChainCode& chain, int color, const NBaseView& view);
    /// red | green << 8 | blue << 16 of the table entry.
    [[nodiscard]] static std::uint32_t ColourOf(int color);

protected:
    /// With a view, set to it as ClipToView does; without, origin (0, 0) and the maximal clip.
    explicit QDrawContext(NBaseView* view);

    /// Vertex buffer of the polygon operations; room for 1024 points from the start.
    std::vector<QPoint> m_points;

private:
    NBaseView* m_view = nullptr;        // not owned
    NBaseView* m_mappingView = nullptr; // not owned
    QPoint m_origin;
    QRect m_clip = kMaximalRect;
};
