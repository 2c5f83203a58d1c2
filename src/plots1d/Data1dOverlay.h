#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <vector>

class Data1d;
class NPlotterAxe;
class QDrawContext;

/// The drawn layer of one curve: the points of the displayed interval at the plot's resolution
/// (asked of the curve's extractor only when the layer is dirty and the request changed), their
/// intensity range, the curve line, and the point lookups of the mouse. Points are drawn at
/// (data pixel, intensity pixel) when the data axis is horizontal, exchanged otherwise.
class Data1dOverlay
{
public:
    /// The no-value position: minus the largest float.
    static constexpr double kNoValue = -3.4028234663852886e+38;
    /// A pixel position of no point.
    static constexpr int kNoPixel = -32000;

    /// curve is not owned; it outlives the layer.
    explicit Data1dOverlay(Data1d& curve);
    Data1dOverlay(const Data1dOverlay&) = delete;
    Data1dOverlay& operator=(const Data1dOverlay&) = delete;
    virtual ~Data1dOverlay();

    /// Asks the extractor again when dirty and the request changed, and finds the first point
    /// drawn and the intensity range up to to. False only when the layer was not dirty.
    bool Update(double from, double to, int pixelCount);
    /// The curve line in the curve's colour (steps for an MS-Run with a spectra file along a
    /// horizontal data axis; crosses at the points with drawPoints). Nothing without an object.
    void Draw(QDrawContext& context, const QRect& updateRect, const NPlotterAxe& dataAxis,
              const NPlotterAxe& intensityAxis, bool common, bool drawPoints) const;
    /// Unless common, the intensity pixel p moved so that the layer's low and high span the
    /// intensity axis's range.
    [[nodiscard]] int Stretch(int pixel, const NPlotterAxe& intensityAxis, bool common) const;
    /// The pixel of point i (stretched), in (x, y) of the plotter.
    [[nodiscard]] QPoint PointPixel(int i, const NPlotterAxe& dataAxis,
                                    const NPlotterAxe& intensityAxis, bool common) const;
    /// The (data pixel, intensity pixel) of the point nearest point (given in that order) by
    /// squared pixel distance, the later point on a tie; (-32000, -32000) without points.
    void NearestPoint(const QPoint& point, const NPlotterAxe& dataAxis,
                      const NPlotterAxe& intensityAxis, bool common, QPoint& pixel) const;
    /// The position of the point nearest value; an end within 0.0001 outside the span; else
    /// (and without points) kNoValue.
    [[nodiscard]] double SnapValue(double value) const;

    void SetDirty(bool dirty) { m_dirty = dirty; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    [[nodiscard]] Data1d& GetCurve() const { return m_curve; }
    [[nodiscard]] const std::vector<double>& GetX() const { return m_x; }
    [[nodiscard]] const std::vector<double>& GetY() const { return m_y; }
    [[nodiscard]] double GetLow() const { return m_low; }
    [[nodiscard]] double GetHigh() const { return m_high; }
    [[nodiscard]] int GetFirst() const { return m_first; }
    [[nodiscard]] int GetPixelCount() const { return m_pixelCount; }

private:
    Data1d& m_curve; // not owned
    std::vector<double> m_x;
    std::vector<double> m_y;
    double m_from = 0;
    double m_to = 0;
    double m_low = 0;
    double m_high = 0;
    int m_first = 0;
    bool m_dirty = true;
    int m_pixelCount = 0;
};
