#pragma once

#include "reports/PlotReport.h"

#include <memory>
#include <vector>

class Data1dManager;
class Data1dOverlayManager;
class Gel;
class GelPane;
class OverlayAnnotation;
template <class T> class NDynamicArray;
class Data1dPlotPane;
class Data1dPlotPlotter;
class ScrollData1dPlotWithTextRootView;

/// The window of a mass spectrum or a chromatogram: it owns the curve list and its layers,
/// holds the display settings its plot reads, and keeps the full range and the shown interval.
class Data1dPlotReport : public PlotReport
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotReport, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    // The mouse tools.
    static constexpr int kMoveTool = 39300;
    static constexpr int kZoomTool = 39301;
    static constexpr int kSelectionTool = 39302;
    static constexpr int kOriginTool = 39303;
    static constexpr int kMarkerTool = 39304;
    // Peak shapes and their commands.
    static constexpr int kCentered = 0;
    static constexpr int kOutlined = 3;
    static constexpr int kNoShape = -1;
    static constexpr int kFurtherShape = 2;
    static constexpr int kBackgroundEntry = 64;

    /// The tool bar, the pane at placeholder 1200, colour-table background 64, the Move tool
    /// and centred peaks.
    Data1dPlotReport(Sheet* sheet, const NBaseString& title, int option,
                     const QWindowResource& resource, bool wideLayout);
    /// The layers go before the curves they draw.
    ~Data1dPlotReport() override;

    bool DoCommand(QMessage& message) override;
    /// The states of the synchronisation buttons.
    void UpdateCommand(QMenuBar& menuBar) override;
    [[nodiscard]] int GetDockingKind() const override;
    /// The plot is redrawn; true.
    bool FollowSheetSelection(GelObjects& objects) override;
    [[nodiscard]] PaneWithGrid* GetPane() const override;
    /// Stored as the window's background (the plot reads it), then the cells take it.
    void SetBackgroundColor(const QColor& color) override;

    /// Owned from now on, with new layers and a new plot cell.
    void SetCurves(std::unique_ptr<Data1dManager> curves);
    void SetTool(int tool);
    void SetPeakShape(int shape);
    void SetDrawPoints(bool on);
    void SetShowAnnotations(bool on);
    /// The shown interval applied to the plot; a list without curves clears the range.
    void Redraw();
    /// A curve of object joins the list (new layers); CurvesChanged follows by the caller.
    void AddCurve(OverlayAnnotation& object, int function);
    /// The units and full range from the curves (none: cleared), then Redraw.
    void CurvesChanged();
    /// The layers go before the list's curves are replaced, and come anew from them after.
    void ClearLayers();
    void RebuildLayers();
    /// The range bar's shown interval and whole range; (0, 0) without a range.
    void GetInterval(double& low, double& high) const;
    void GetFullRange(double& low, double& high) const;
    /// The plot shows [low, high].
    void SetInterval(double low, double high);
    /// Every other open plot of the same kind with curves shows this plot's interval.
    void GiveIntervalToOtherPlots();
    /// A plot of the other kind through the marker, one curve per curve of this one (same
    /// colour) at the start of its merged range; the marker and origin show the merged range.
    /// Says why when this plot has no curve or no marker. The new window, or null.
    Data1dPlotReport* OpenCrossProfile();
    /// The plotter of the pane's cell; null without one.
    [[nodiscard]] Data1dPlotPlotter* GetPlotter() const;
    /// The plot follows a change of the display orientation.
    void SwitchOrientation();

    /// Unless a refresh is queued: the listeners go and no curve keeps its peaks and
    /// annotations (they may be deleted before the rebuild).
    void RequestRefresh() override;
    /// Listeners on the peaks and annotations of every MS-Run of the sheet; curves whose object
    /// went are deleted; new layers; Redraw.
    void Rebuild() override;
    /// The curves become those of objects (last to first): a curve of the same annotation on
    /// the same MS-Run is kept (prepared again when its object moved), others are added, the
    /// rest deleted. Nothing without panes.
    void SetObjects(const NDynamicArray<OverlayAnnotation*>& objects,
                    const NDynamicArray<GelPane*>& panes, int& function);

    /// The interval a new plot of kind starts with: the visible part of pane's image (the whole
    /// image when it leaves it) along the profile axis, and the units; (0, 0) and units 0
    /// without an MS-Run or for a pane of another one.
    static void GetDefaultRange(const Gel* msRun, const GelPane* pane, int kind, double& low,
                                double& high, int& abscissaUnit, int& ordinateUnit,
                                int& mergedUnit);
    /// A new window of kind over the objects, starting on the first pane's default interval;
    /// false without objects.
    static bool CreatePlotReport(int kind, const NBaseString& title,
                                 const NDynamicArray<OverlayAnnotation*>& objects,
                                 Data1dPlotReport*& window, int& function);
    /// CreatePlotReport over the annotations selected in panes, each labelled "Plot1d".
    static bool CreatePlotFromSelection(int kind, const NBaseString& title,
                                        const NDynamicArray<GelPane*>& panes,
                                        Data1dPlotReport*& window);

    [[nodiscard]] Data1dManager* GetCurves() const { return m_curves.get(); }
    [[nodiscard]] Data1dOverlayManager* GetLayers() const { return m_layers.get(); }
    /// The range bar; null when the window has no placeholder for it.
    [[nodiscard]] ScrollData1dPlotWithTextRootView* GetRangeBar() const { return m_rangeBar; }
    /// Whether the curve list is a chromatogram (a list of either kind else).
    [[nodiscard]] bool IsChromatogram() const;
    [[nodiscard]] int GetTool() const { return m_tool; }
    [[nodiscard]] int GetPeakShape() const { return m_peakShape; }
    [[nodiscard]] bool DrawsPoints() const { return m_drawPoints; }
    [[nodiscard]] bool ShowsAnnotations() const { return m_showAnnotations; }

    // Settings of the scale dialogs and the interval exchange, read by the plot.
    bool syncToImages = false;
    bool syncFromImage = false;
    bool sameScale = true;
    bool fixedScale = false;
    double fixedLow = 0;
    double fixedHigh = -1.0;

private:
    void BuildToolBar();

    Data1dPlotPane* m_pane;                  // owned by the window
    std::unique_ptr<Data1dManager> m_curves; // the layers go first
    std::unique_ptr<Data1dOverlayManager> m_layers;
    ScrollData1dPlotWithTextRootView* m_rangeBar = nullptr; // owned by the window
    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_listeners;
    int m_tool = kMoveTool;
    bool m_drawPoints = false;
    bool m_showAnnotations = true;
    int m_peakShape = kNoShape;
    int m_option;      // the range bar's configuration
    bool m_wideLayout; // the range bar under the plot, else beside it
};

/// The wide window of a spectrum along x (resource 10165, docking kind 5).
class MassSpectrumPlotReport : public Data1dPlotReport
{
public:
    MassSpectrumPlotReport(Sheet* sheet, const NBaseString& title, int option);
    [[nodiscard]] int GetDockingKind() const override { return 5; }
};

/// The tall window of a curve along y (resource 10171, docking kind 4).
class ChromatogramPlotReport : public Data1dPlotReport
{
public:
    ChromatogramPlotReport(Sheet* sheet, const NBaseString& title, int option);
    [[nodiscard]] int GetDockingKind() const override { return 4; }
};

/// Whether a curve list of kind shows in the tall window: when the kind differs from the
/// "AxisInverted" preference.
[[nodiscard]] bool UsesChromatogramWindow(int kind, bool axisInverted);
/// Whether the data axis runs horizontally: a mass spectrum without "AxisInverted", a
/// chromatogram with it.
[[nodiscard]] bool IsDataHorizontal(int kind, bool axisInverted);
/// A new window of the class the rule above chooses, in the current sheet, with the curves,
/// docked and shown; null without a current sheet.
Data1dPlotReport* OpenPlotWindow(const NBaseString& title, std::unique_ptr<Data1dManager> curves,
                                 int option);
