#pragma once

#include "ui/QFont.h"
#include "view/QDrawContext.h"

#include <cstdint>
#include <vector>

class XPixelBuffer;

/// The drawing context over our own pixel buffer: inclusive rectangles, lines without their
/// end pixel, even-odd polygon fills, dashed pens with opaque or transparent gaps, XOR/AND/OR
/// raster modes, inside-frame pens, nearest-neighbour stretch and constant-alpha blends.
/// Coordinates are the current view's; the origin and clip are applied at each operation.
class XBufferDrawContext : public QDrawContext
{
public:
    /// Draws into buffer (not owned, must outlive the context), set to view when given.
    XBufferDrawContext(XPixelBuffer& buffer, NBaseView* view);

    void SetPenRGB(const QColor& color, int width) override;
    void DrawLine(const QPoint& from, const QPoint& to) override;
    void FillRectRGB(const QRect& rect, const QColor& color) override;
    void SetRasterMode(int mode) override;
    void SetStyledPenRGB(const QColor& pen, const QColor& background, int style) override;
    void ReleasePen() override;
    void DrawPolyline(const QPoint* points, int count) override;
    void DrawPixelRuns(const PixelRun* runs, int count) override;
    void DrawPixelMask(const QPoint& topLeft, const std::uint64_t* rows, int count) override;
    void DrawRectangle(const QRect& rect) override;
    void DrawEllipse(const QRect& rect) override;
    void DrawFrame(const QRect& rect, int color, int width) override;
    void DrawEllipseFrame(const QRect& rect, int color, int width) override;
    void FillRectRop(const QPoint& topLeft, const QPoint& bottomRight, const QColor& color,
                     int mode) override;
    void FillPolygonRGB(const QPoint* points, int count, const QColor& fill, const QColor& pen,
                        int width) override;
    void XorFillPolygon(const QPoint* points, int count, int color) override;
    void DrawPixmap(const QPixmap& pixmap, const QRect& source, double zoomX, double zoomY,
                    const QPoint& position = kUnsetPoint, QRect* out = nullptr) override;
    void SaveArea(const QRect& rect, QPixmap& store) override;
    void RestoreArea(const QRect& rect, const QPixmap& store) override;
    void SetFont(const QFont& font) override;
    void ReleaseFont() override;
    [[nodiscard]] QPoint GetTextSize(const NBaseString& text) override;
    void DrawTextRGB(const QPoint& point, const QPoint& size, const NBaseString& text,
                     const QColor& textColor, const QColor& background, unsigned format) override;
    void DrawRotatedText(const QPoint& point, int angle, const NBaseString& text,
                         int color) override;
    using QDrawContext::FillPolygonRGB;

    /// The record text is drawn with when no font was set: bold sans-serif, 16 pixels high.
    [[nodiscard]] static QFontRecord DefaultFont();

    /// For text: composites width x height coverage bytes (255 full; rows stride bytes apart)
    /// whose top-left pixel is at topLeft, in color: blended by coverage in copy mode, in the
    /// other modes applied where the coverage is 128 or more.
    void CompositeCoverage(const QPoint& topLeft, int width, int height,
                           const std::uint8_t* coverage, int stride, const QColor& color);

    [[nodiscard]] int GetRasterMode() const { return m_mode; }
    /// For text: the target and the clip in buffer coordinates (within the buffer).
    [[nodiscard]] XPixelBuffer& GetBuffer() { return m_buffer; }
    [[nodiscard]] QRect GetDeviceClip() const { return DeviceClip(); }

private:
    struct Pen
    {
        bool present = false;
        std::uint32_t color = 0;
        std::uint32_t background = 0;
        bool transparentGaps = false;
        int width = 1;
        int style = kPenSolid;
    };

    [[nodiscard]] QRect DeviceClip() const;
    [[nodiscard]] QPoint ToDevice(const QPoint& p) const { return p + GetOrigin(); }
    void Put(int x, int y, std::uint32_t color, int mode);
    void FillSpan(int y, int x0, int x1, std::uint32_t color, int mode);
    void FillDeviceRect(const QRect& rect, std::uint32_t color, int mode);
    void BeginStroke();
    void PenPixel(int x, int y);
    void StrokeLine(const QPoint& a, const QPoint& b);
    void EndStroke();
    void FillPolygonDevice(const QPoint* points, int count, std::uint32_t color, int mode);
    /// Span of the ellipse inscribed in rect on row y; false when the row misses it.
    static bool EllipseSpan(const QRect& rect, int y, int& x0, int& x1);

    XPixelBuffer& m_buffer;
    Pen m_pen;
    QFontRecord m_font = DefaultFont();
    int m_mode = kModeCopy;
    QRect m_deviceClip;
    int m_dashPosition = 0;
    std::vector<std::uint64_t> m_widePixels;
    std::vector<double> m_crossings;
};
