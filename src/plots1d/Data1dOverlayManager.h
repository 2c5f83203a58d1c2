#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <memory>
#include <vector>

class Data1dManager;
class Data1dOverlay;
class DrawingPointInfoContainer;
class NPlotterAxe;
class OverlayAnnotation;
class QDrawContext;

/// The layers of a plot window's curves, one per curve in the curves' order: their updates for
/// the displayed interval, their drawing inside the marker band, and the lookups over all of
/// them.
class Data1dOverlayManager
{
public:
    /// Width of the band of the position markers along the plot's edge.
    static constexpr int kMarkerBand = 17;

    /// curves is not owned; it outlives the manager. Then Rebuild.
    explicit Data1dOverlayManager(Data1dManager& curves);
    Data1dOverlayManager(const Data1dOverlayManager&) = delete;
    Data1dOverlayManager& operator=(const Data1dOverlayManager&) = delete;
    virtual ~Data1dOverlayManager();

    /// One new layer per curve; the list is no longer modified.
    void Rebuild();
    /// Deletes every layer (before the curves go).
    void Clear();
    void SetDirty(bool dirty);
    /// The layers of the visible curves; true when any took new data.
    bool Update(double from, double to, int pixelCount);
    /// The visible curves, the last first, clipped to updateRect inside plotRect less the
    /// marker band (left and top with a horizontal data axis, right otherwise).
    void Draw(QDrawContext& context, const QRect& updateRect, const QRect& plotRect,
              const NPlotterAxe& dataAxis, const NPlotterAxe& intensityAxis, bool common,
              int peakShape, bool showAnnotations, bool drawPoints);
    /// The peaks (annotations) of every layer under rect; true when any layer hit one.
    bool SelectPeaksInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                           const NPlotterAxe& intensityAxis, bool common, int peakShape,
                           bool extend);
    bool SelectAnnotationsInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common, bool extend);
    /// The annotation under point over the layers, the last first; null when none.
    [[nodiscard]] OverlayAnnotation* AnnotationAt(const QPoint& point, const NPlotterAxe& dataAxis,
                                                  const NPlotterAxe& intensityAxis,
                                                  bool common) const;
    /// The Selection tool's double click: the annotation under point is selected and its labels
    /// edited ("Edit Annotation"); else a curve point within 5 pixels gets a new annotation.
    void DoubleClickAt(const QPoint& point, const NPlotterAxe& dataAxis,
                       const NPlotterAxe& intensityAxis, bool common);
    /// The tips of every layer's point near point, over the interval of the data axis's
    /// pixels 0 to dataAxisLength - 1.
    void AddPointInfos(const QPoint& point, const NPlotterAxe& dataAxis,
                       const NPlotterAxe& intensityAxis, int dataAxisLength, bool common,
                       DrawingPointInfoContainer& container) const;
    /// The layer holding the point nearest point (plotter x, y), and that point in (data pixel,
    /// intensity pixel); with within5 only points at most 5 pixels away along both axes. -1
    /// when none.
    [[nodiscard]] int NearestCurvePoint(const QPoint& point, const NPlotterAxe& dataAxis,
                                        const NPlotterAxe& intensityAxis, bool within5, bool common,
                                        QPoint& pixel) const;
    /// Over all layers, the snapped position closest to value; the no-value position without.
    [[nodiscard]] double SnapValue(double value) const;
    /// (0, 0) without layers; else the smallest low and largest high of all of them.
    void IntensityRange(double& low, double& high) const;

    [[nodiscard]] int GetCount() const { return int(m_overlays.size()); }
    [[nodiscard]] Data1dOverlay& GetOverlay(int index) const
    {
        return *m_overlays[std::size_t(index)];
    }

private:
    Data1dManager& m_curves; // not owned
    std::vector<std::unique_ptr<Data1dOverlay>> m_overlays;
};

/// Selects the annotation's labels for editing in the label editor titled "Edit Annotation";
/// confirmed, the label is set under the click command "Edit Label by Click", the MS-Run's
/// panes of the current sheet redraw and select the label there.
void EditAnnotationLabels(OverlayAnnotation& overlay);
