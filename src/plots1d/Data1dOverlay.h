#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <vector>

class Annotation;
class AnnotationLabel;
class Data1d;
class DrawingPointInfoContainer;
class NPlotterAxe;
class OverlayAnnotation;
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
    /// Peak shapes of the plot.
    static constexpr int kCentered = 0;
    static constexpr int kOutlined = 3;
    static constexpr int kNoShape = -1;

    /// The line, the peaks and (with showAnnotations) the annotations; nothing without an
    /// object.
    void Draw(QDrawContext& context, const QRect& updateRect, const NPlotterAxe& dataAxis,
              const NPlotterAxe& intensityAxis, bool common, int peakShape, bool showAnnotations,
              bool drawPoints) const;
    /// The curve line in the curve's colour (steps for an MS-Run with a spectra file along a
    /// horizontal data axis; crosses at the points with drawPoints).
    void DrawLine(QDrawContext& context, const NPlotterAxe& dataAxis,
                  const NPlotterAxe& intensityAxis, bool common, bool drawPoints) const;
    /// The peaks on the curve's line that meet the interval, by kind and shape.
    void DrawPeaks(QDrawContext& context, const NPlotterAxe& dataAxis,
                   const NPlotterAxe& intensityAxis, bool common, int peakShape) const;
    /// The annotations on the curve's line inside the interval: a cross on the curve and their
    /// labels in boxes beside it.
    void DrawAnnotations(QDrawContext& context, const NPlotterAxe& dataAxis,
                         const NPlotterAxe& intensityAxis, bool common) const;
    /// Selects (toggles with extend) the peaks drawn under rect (a single pixel: within 5
    /// pixels); without extend the others are unselected first. True when any was hit.
    bool SelectPeaksInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                           const NPlotterAxe& intensityAxis, bool common, int peakShape,
                           bool extend);
    /// The same for the annotations' crosses and, for a single pixel, their label boxes.
    bool SelectAnnotationsInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common, bool extend);
    /// The annotation whose cross lies within 5 pixels of point or whose label box holds it;
    /// null when none.
    [[nodiscard]] OverlayAnnotation* AnnotationAt(const QPoint& point, const NPlotterAxe& dataAxis,
                                                  const NPlotterAxe& intensityAxis,
                                                  bool common) const;
    /// The tip of the first point less than 5 pixels from point along both axes, appended to
    /// container with the band of [intervalStart, intervalEnd]; nothing for a hidden curve.
    void AddPointInfo(const QPoint& point, const NPlotterAxe& dataAxis,
                      const NPlotterAxe& intensityAxis, double intervalStart, double intervalEnd,
                      bool common, int dataUnit, int intensityUnit,
                      DrawingPointInfoContainer& container) const;

    /// A label box of an annotation beside its curve point.
    struct LabelBox
    {
        AnnotationLabel* label;
        QRect box;
    };
    /// The label boxes of annotation at the curve point a, in the plot font: right of a (left
    /// when they would reach the marker band) with a vertical data axis; above a (below, last
    /// label first, when they would reach the top band) with a horizontal one. connector gets
    /// the end of the line from a to the boxes.
    static void LayoutLabels(const Annotation& annotation, const QPoint& a, bool horizontalData,
                             int cellWidth, std::vector<LabelBox>& boxes, QPoint& connector);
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
    /// The first point at or after value, at most the last; -1 without points.
    [[nodiscard]] int IndexAt(double value) const;
    /// The curve point of the annotation's position; false without points.
    bool AnnotationPoint(const OverlayAnnotation& overlay, const NPlotterAxe& dataAxis,
                         const NPlotterAxe& intensityAxis, bool common, QPoint& a) const;
    /// The profile-axis values of a peak's centre, start and end, and the indices of their
    /// curve points; false without points or MS-Run.
    bool PeakIndices(const class BaseSpot& peak, double values[3], int indices[3]) const;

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
