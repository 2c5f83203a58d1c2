#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "view/NPlotterPane.h"

#include <memory>

class Data1dPlotCell;
class DrawingPointInfoContainer;
class NMouseEvent;
class Data1dPlotReport;
class Gel;
class GelPane;
template <class T> class NDynamicArray;

/// The plot area of a 1D plot: a data axis (m/z or retention time, laid out like the MS-Run
/// images) and an intensity axis, the shown interval, the origin and marker positions, and the
/// curves drawn through the report's layers.
class Data1dPlotPlotter : public NPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotPlotter, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The no-value position: minus the largest float.
    static constexpr double kNoValue = -3.4028234663852886e+38;
    /// Room of the axes and of the marker band.
    static constexpr int kRoom = 17;

    /// The content of cell; report null: a plot that does nothing.
    Data1dPlotPlotter(Data1dPlotCell* cell, Data1dPlotReport* report);
    ~Data1dPlotPlotter() override;

    /// The shown interval; the layers take new data (or are rebuilt for a modified list).
    void SetDataRange(double from, double to);
    /// The smallest width of an interval from the curves, and the range bar's whole range.
    void SetFullRange(double low, double high);
    /// The range bar shows [from, to] of its whole range, without an immediate redraw.
    void UpdateRangeBar(double from, double to);
    /// Every pane of the current sheet shows the plot's scale bounds along the data axis, with
    /// an undo record; unless quiet, no pane is reported.
    void ApplyIntervalToImages(bool quiet);
    /// The plot shows the data-axis extent of the visible parts of panes: in the command case
    /// (not synchronising) exactly one shown pane, else the reasons are reported; synchronising,
    /// the panes of the plot's MS-Runs, silently.
    void ApplyIntervalFromImages(const NDynamicArray<GelPane*>& panes, bool synchronising);
    void ApplyIntervalFromImage(GelPane* pane, bool synchronising);
    /// The rectangle a pane of run zooms onto to show [a, b] along a chromatogram's scans (top
    /// and bottom) or a mass spectrum's m/z (left and right); the rest of visible is kept and
    /// values outside the image stop at its edge.
    [[nodiscard]] static QRect IntervalRectOnImage(const Gel& run, const QRect& visible,
                                                   bool chromatogram, double a, double b);
    [[nodiscard]] double GetMinWidth() const { return m_minWidth; }

    /// The intensity axis from the fixed bounds or the layers' range; shown only with a common
    /// scale (fixed or the same for all).
    void UpdateIntensityAxis();
    /// The value snapped to the nearest data position; kNoValue clears it.
    void SetOrigin(double value, bool applyOffset);
    void ClearOrigin() { SetOrigin(kNoValue, true); }
    void SetMarker(double value);
    void ClearMarker() { m_marker = kNoValue; }
    /// The triangles and the XOR line of a position (drawn twice, the line goes).
    void DrawOriginLine(QDrawContext& context, const QRect& rect);
    void DrawMarkerLine(QDrawContext& context, const QRect& rect);
    /// The origin, marker and distance labels along the marker band, with the measuring line
    /// between the positions; unless keepOld, the former labels are erased first.
    void DrawPositionLabels(QDrawContext& context, const QRect& rect, bool keepOld);
    /// The distance label: 3 decimals, negative for a marker before the origin.
    [[nodiscard]] static NString DistanceText(double origin, double marker);
    [[nodiscard]] const QRect& GetLabelRect() const { return m_labelRect; }
    [[nodiscard]] const QRect& GetMeasureRect() const { return m_measureRect; }
    /// The cell laid out again and redrawn.
    void RefreshCell();
    /// The read-out under the plot: " <data unit> <value>,  <intensity unit> <intensity>".
    void ShowCursorValues(double dataValue, double intensity);
    void ClearCursorValues();
    /// The read-out's text for the values (6 significant digits).
    [[nodiscard]] NString GetCursorText(double dataValue, double intensity) const;
    /// The axes exchange directions; the report's interval is shown again.
    void SwitchOrientation();
    /// The curves of MS-Runs with a spectra file are prepared again (a mass spectrum with a new
    /// extractor); the window redraws when any was.
    void RefreshCurvesForMassStep();

    // The mouse tools of the report (Move, Zoom, Selection, Origin, Marker) and the wheel.
    /// The pointer's values in the read-out, the hover marks after 0.1 s, the cursor shape.
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    /// Always handled.
    bool OnMouseDown(const NMouseEvent& event) override;
    bool OnMouseWheel(const NMouseEvent& event) override;
    /// The cursor-table entry of the tool at a point (plotter coordinates).
    [[nodiscard]] int CursorEntryAt(const QPoint& point) const;
    void UpdateCursorShape(const QPoint& point);
    /// The data value and intensity at a point (plotter coordinates).
    [[nodiscard]] double DataValueAt(const QPoint& point) const;
    [[nodiscard]] double IntensityAt(const QPoint& point) const;
    /// The range bar's whole range; (0, 1) without one.
    void GetFullRange(double& low, double& high) const;
    /// [from, to] moved into [low, high] keeping its width where it fits.
    static void ClampKeepingWidth(double& from, double& to, double low, double high);
    /// The plot shows [from, to]; the range bar follows; the cell is laid out again when the
    /// axis scale changed.
    void ApplyInterval(double from, double to);
    /// The Selection tool's click (plotter coordinates): the annotations under it toggle, else
    /// the peaks under it.
    void SelectAt(const QPoint& point);
    /// The annotations and peaks under rect (plotter coordinates) become selected.
    void SelectInRect(const QRect& rect);
    /// Every annotation and peak of the curves is unselected.
    void ClearSelection();
    /// The hover marks and the tip go.
    void HideHoverInfo();
    /// The curve point within 5 pixels of point: its tip, and its marks on the images.
    void ShowHoverInfo(const QPoint& point);
    [[nodiscard]] const DrawingPointInfoContainer& GetHoverPoints() const { return *m_hover; }
    [[nodiscard]] const QPoint& GetLastMouse() const { return m_lastMouse; }

    /// The layers, the positions; nothing without a report.
    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    [[nodiscard]] bool IsEmpty() const override;

    [[nodiscard]] bool IsDataHorizontal() const { return IsFirstAxisHorizontal(); }
    [[nodiscard]] NPlotterAxe* GetDataAxis() const { return GetFirstAxis(); }
    [[nodiscard]] NPlotterAxe* GetIntensityAxis() const { return GetSecondAxis(); }
    [[nodiscard]] double GetFrom() const { return m_from; }
    [[nodiscard]] double GetTo() const { return m_to; }
    [[nodiscard]] double GetOrigin() const { return m_origin; }
    [[nodiscard]] double GetMarker() const { return m_marker; }
    [[nodiscard]] Data1dPlotReport* GetReport() const { return m_report; }

private:
    void SetUpAxes();
    void DrawLabel(QDrawContext& context, const QRect& box, const NString& text, int color,
                   bool horizontal);
    void DrawPosition(QDrawContext& context, double value, int color);

    Data1dPlotReport* m_report; // not owned; null: nothing to do
    double m_from = 0;
    double m_to = 0;
    double m_minWidth = 0;
    double m_origin = kNoValue;
    double m_marker = kNoValue;
    QRect m_measureRect = kEmptyRect; // last covered by the measuring line
    QRect m_labelRect = kEmptyRect;   // last covered by the labels
    QPoint m_lastMouse{0, 0};
    std::unique_ptr<DrawingPointInfoContainer> m_hover; // the points marked on the images
};
