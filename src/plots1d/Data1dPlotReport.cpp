/*
 * Runs the window of a 1D plot: its toolbar and commands, its curves, and the ways a plot is
 * opened from selected annotations and peaks or from another plot's marker. A selection goes
 * through CreatePlotFromSelection and CreatePlotReport to OpenPlotWindow, which picks the wide or
 * the tall window; SetObjects then matches curves to objects. SetCurves rebuilds the layers,
 * CurvesChanged renews units and full range, and Redraw passes the range bar's interval to the
 * pane. The range bar holds the shown interval, so the report keeps none itself. Layers refer to
 * the curves and must be cleared or deleted before a curve is removed.
 */
#include "plots1d/Data1dPlotReport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotCell.h"
#include "plots1d/Data1dPlotDialogs.h"
#include "plots1d/Data1dPlotPane.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/EditDataDialog.h"
#include "plots1d/IntervalMouseTask.h"
#include "plots1d/Plot1dHooks.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "reports/NAnnotationReport.h"
#include "reports/NSpotReport.h"
#include "reports/ReportModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDockingManager.h"
#include "ui/QControl.h"
#include "ui/QMenuBar.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NPlotterAxe.h"
#include "view/QViewServices.h"

namespace
{
// The window resources of the two report classes, then the control numbers at which the
// constructor looks for the range bar's placeholder in the wide and in the tall layout.
constexpr int kMassSpectrumResource = 10165;
constexpr int kChromatogramResource = 10171;
constexpr int kWideRangeBar = 1207;
constexpr int kTallRangeBar = 1208;

// Command numbers tie the toolbar entries to the cases of DoCommand, and the checked state of a
// button is set under the same number. They must stay distinct from each other and from the tool
// numbers, since one switch handles them all.
constexpr int kCrossProfile = 39305;
constexpr int kShapeFurther = 39306;
constexpr int kShapeCentered = 39307;
constexpr int kShapeOutlined = 39308;
constexpr int kShapeNone = 39309;
constexpr int kDrawPoints = 39310;
constexpr int kSetInterval = 39311;
constexpr int kShowAnnotations = 39312;
constexpr int kHideAnnotations = 39313;
constexpr int kSelectAnnotations = 39314;
constexpr int kUnselectAnnotations = 39315;
constexpr int kSelectPeaks = 39316;
constexpr int kUnselectPeaks = 39317;
constexpr int kDisplayedData = 39322;
constexpr int kSyncToImages = 39323;
constexpr int kSyncFromImage = 39324;
constexpr int kIntervalToImages = 39326;
constexpr int kIntervalFromImage = 39327;
constexpr int kPeakTable = 39318;
constexpr int kAnnotationTable = 39319;
constexpr int kIntervalToOtherPlots = 39328;
constexpr int kIntensityScale = 39329;
constexpr int kOptions = 39105;
constexpr int kDeleteAnnotations = 39330;
// Label category of the annotations made for plotting. CreatePlotFromSelection searches a peak's
// linked annotations for it, so labels must be set and looked up with the same text; otherwise a
// peak already plotted would be given another annotation.
const char* const kPlotCategory = "Plot1d";

ToolBarButton Button(int number, const char* text, int image)
{
    return ToolBarButton(number, NStr(text), image);
}
} // namespace

const NRuntimeInfo Data1dPlotReport::s_runtimeInfo("Data1dPlotReport");

int Data1dPlotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Data1dPlotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Data1dPlotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The order matters: the toolbar is built first because the setters at the end check its buttons,
// and the pane exists before SetPeakShape, which may call Redraw and so use m_pane.
Data1dPlotReport::Data1dPlotReport(Sheet* sheet, const NBaseString& title, int option,
                                   const QWindowResource& resource, bool wideLayout)
    : PlotReport(sheet, title, false, resource), m_option(option), m_wideLayout(wideLayout)
{
    BuildToolBar();
    m_pane = new Data1dPlotPane(*this);
    // The range bar at its placeholder: under the plot in the wide window, left of it in the
    // tall one, following the window's sides as the plot does.
    const int placeholder = wideLayout ? kWideRangeBar : kTallRangeBar;
    // If the window resource has no such control, no range bar is made. Methods that use
    // m_rangeBar therefore test it for null.
    if (QControl* control = FindControl(placeholder))
    {
        control->SetAnchors(wideLayout ? QControl::Anchors{true, false, true, true}
                                       : QControl::Anchors{true, true, false, true});
        m_rangeBar = new ScrollData1dPlotWithTextRootView(*this, placeholder, wideLayout, option);
    }
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
    NextClickMode::OnPlotWindowCreated();
    SetTool(kMoveTool);
    SetPeakShape(kCentered);
    SetDrawPoints(m_drawPoints);
}

// The layers are deleted explicitly before the curves they refer to, so the order does not depend
// on how the members are declared.
Data1dPlotReport::~Data1dPlotReport()
{
    NextClickMode::ForgetWindow(this);
    m_layers.reset();
    m_curves.reset();
}

// Fills the toolbar, or does nothing if the report has none. Sub-popup headings have number 0
// because they only open further entries. DoCommand handles more numbers than are added here, for
// instance kPeakTable and kCrossProfile.
void Data1dPlotReport::BuildToolBar()
{
    QToolBar* bar = GetReportToolBar();
    if (bar == nullptr)
        return;
    AddSynchronizationCommands();
    bar->AddStandardButtons(false, true, false, true);
    bar->AddButton(Button(kMoveTool, "Move", 624), true);
    bar->AddButton(Button(kZoomTool, "Zoom", 625), false);
    bar->AddButton(Button(kSelectionTool, "Selection", 626), false);
    bar->AddButton(Button(kOriginTool, "Origin", 628), false);
    bar->AddButton(Button(kMarkerTool, "Marker", 629), false);
    bar->AddButton(Button(kDisplayedData, "Displayed Data", 630), true);
    bar->AddSplitButton(Button(kOptions, "Options", 613), false);
    bar->AddSplitButton(Button(kIntervalToImages, "Interval to Images", 631), true);
    bar->AddSplitButton(Button(kIntervalFromImage, "Interval from Image", 632), false);

    // The first popup entry repeats the number of its split button, so pressing the button and
    // choosing Apply run the same case of DoCommand. Synchronize has its own number because it
    // switches a state instead of acting once.
    bar->AddButtonToPopup(kIntervalToImages, Button(kIntervalToImages, "Apply", 0), false);
    bar->AddButtonToPopup(kIntervalToImages, Button(kSyncToImages, "Synchronize", 0), false);
    bar->AddButtonToPopup(kIntervalFromImage, Button(kIntervalFromImage, "Apply", 0), false);
    bar->AddButtonToPopup(kIntervalFromImage, Button(kSyncFromImage, "Synchronize", 0), false);

    if (QToolBar::Entry* show = bar->AddSubPopup(kOptions, Button(0, "Show", 0), false))
    {
        bar->AddButtonToPopupControl(*show, Button(kSetInterval, "Set Interval...", 0), false);
        bar->AddButtonToPopupControl(*show, Button(kIntensityScale, "Intensity Scale...", 0),
                                     false);
        bar->AddButtonToPopupControl(*show, Button(kDrawPoints, "Draw Data Points", 0), false);
    }
    if (QToolBar::Entry* annotations =
            bar->AddSubPopup(kOptions, Button(0, "Annotations", 0), true))
    {
        bar->AddButtonToPopupControl(*annotations, Button(kShowAnnotations, "Show All", 0), false);
        bar->AddButtonToPopupControl(*annotations, Button(kHideAnnotations, "Hide All", 0), false);
        bar->AddButtonToPopupControl(*annotations, Button(kSelectAnnotations, "Select All", 0),
                                     true);
        bar->AddButtonToPopupControl(*annotations, Button(kUnselectAnnotations, "Unselect All", 0),
                                     false);
        bar->AddButtonToPopupControl(*annotations, Button(kDeleteAnnotations, "Delete", 0), true);
    }
    if (QToolBar::Entry* peaks = bar->AddSubPopup(kOptions, Button(0, "Peaks", 0), false))
    {
        QToolBar::Entry& shape = bar->AddSubPopup(*peaks, Button(0, "Peaks Shape", 0), false);
        bar->AddButtonToPopupControl(shape, Button(kShapeCentered, "Centered", 0), false);
        bar->AddButtonToPopupControl(shape, Button(kShapeOutlined, "Outlined", 0), false);
        bar->AddButtonToPopupControl(shape, Button(kShapeNone, "None", 0), false);
        bar->AddButtonToPopupControl(*peaks, Button(kSelectPeaks, "Select All", 0), true);
        bar->AddButtonToPopupControl(*peaks, Button(kUnselectPeaks, "Unselect All", 0), false);
    }
}

// Returns true for a command dealt with here, including the case where WarnIfEmpty stops it before
// the switch. Numbers without a case go to PlotReport. Cases that change curves test m_curves,
// since a window can be without a list.
bool Data1dPlotReport::DoCommand(QMessage& message)
{
    if (WarnIfEmpty())
        return true;
    const int number = message.number;
    switch (number)
    {
    case kMoveTool:
    case kZoomTool:
    case kSelectionTool:
    case kOriginTool:
    case kMarkerTool:
        SetTool(number);
        return true;
    case kShapeFurther:
        SetPeakShape(kFurtherShape);
        return true;
    case kShapeCentered:
        SetPeakShape(kCentered);
        return true;
    case kShapeOutlined:
        SetPeakShape(kOutlined);
        return true;
    case kShapeNone:
        SetPeakShape(kNoShape);
        return true;
    case kDrawPoints:
        // SetDrawPoints only stores the state and checks the button, so the redraw has to follow
        // here.
        SetDrawPoints(!m_drawPoints);
        Redraw();
        return true;
    case kShowAnnotations:
    case kHideAnnotations:
        SetShowAnnotations(number == kShowAnnotations);
        return true;
    case kSelectAnnotations:
    case kUnselectAnnotations:
        if (m_curves != nullptr)
            m_curves->SelectAllAnnotations(number == kSelectAnnotations);
        Redraw();
        return true;
    case kSelectPeaks:
    case kUnselectPeaks:
        if (m_curves != nullptr)
            m_curves->SelectAllPeaks(number == kSelectPeaks);
        Redraw();
        return true;
    case kPeakTable:
        (void)OpenPeakTable();
        return true;
    case kAnnotationTable:
        (void)OpenAnnotationTable();
        return true;
    case kSetInterval:
    {
        EditIntervalDlg dialog(*this);
        if (dialog.RunModal())
        {
            dialog.Apply();
            m_pane->Invalidate();
            Redraw();
        }
        return true;
    }
    case kIntensityScale:
    {
        EditIntensityScaleDlg dialog(*this);
        if (dialog.RunModal())
        {
            dialog.Apply();
            m_pane->Invalidate();
            Redraw();
        }
        return true;
    }
    case kDisplayedData:
        ShowDisplayedData(*this);
        return true;
    case kIntervalToOtherPlots:
        GiveIntervalToOtherPlots();
        return true;
    case kCrossProfile:
        (void)OpenCrossProfile();
        return true;
    case kDeleteAnnotations:
        if (m_curves != nullptr)
            m_curves->DeleteSelectedAnnotations();
        Redraw();
        return true;
    // The two synchronisations exclude each other: turning one on turns the other off, so the
    // interval passes in one direction at a time. Turning it on applies the plot's interval at
    // once, quietly; turning it off leaves the images as they are.
    case kSyncToImages:
        syncToImages = !syncToImages;
        if (syncToImages)
        {
            syncFromImage = false;
            if (Data1dPlotPlotter* plotter = GetPlotter())
                plotter->ApplyIntervalToImages(true);
        }
        return true;
    case kSyncFromImage:
        syncFromImage = !syncFromImage;
        if (syncFromImage)
        {
            syncToImages = false;
            Data1dPlotPlotter* plotter = GetPlotter();
            // Only the first curve's pane sets the interval, and only if that curve has an MS-Run.
            // Otherwise the synchronisation is still switched on, but the plot keeps its interval
            // for now.
            if (plotter != nullptr && m_curves != nullptr && m_curves->GetCount() > 0 &&
                m_curves->GetCurve(0).GetMSRun() != nullptr)
                plotter->ApplyIntervalFromImage(m_curves->GetCurve(0).GetPane(), true);
        }
        return true;
    case kIntervalToImages:
        if (Data1dPlotPlotter* plotter = GetPlotter())
            plotter->ApplyIntervalToImages(false);
        return true;
    case kIntervalFromImage:
        if (Data1dPlotPlotter* plotter = GetPlotter())
        {
            // All panes of the current sheet are offered; the plotter decides whether exactly one
            // shown pane is among them and reports the reason if not. Without a sheet the list
            // stays empty and takes the same path.
            NDynamicArray<GelPane*> panes;
            if (Sheet* sheet = GetCurrentSheet())
                sheet->GetAllPanes(panes);
            plotter->ApplyIntervalFromImages(panes, false);
        }
        return true;
    default:
        return PlotReport::DoCommand(message);
    }
}

// DoCommand flips the two synchronisation states without touching the menu; their check marks are
// brought up to date here.
void Data1dPlotReport::UpdateCommand(QMenuBar& menuBar)
{
    menuBar.SetChecked(kSyncToImages, syncToImages);
    menuBar.SetChecked(kSyncFromImage, syncFromImage);
    PlotReport::UpdateCommand(menuBar);
}

int Data1dPlotReport::GetDockingKind() const
{
    return 2;
}

// The selected objects are not examined. The pane is invalidated whatever they are, and true is
// returned.
bool Data1dPlotReport::FollowSheetSelection(GelObjects& /*objects*/)
{
    m_pane->Invalidate();
    return true;
}

PaneWithGrid* Data1dPlotReport::GetPane() const
{
    return m_pane;
}

// Both base versions are called by qualified name; an unqualified call would enter this method
// again.
void Data1dPlotReport::SetBackgroundColor(const QColor& color)
{
    QBaseWindow::SetBackgroundColor(color);
    PlotReport::SetBackgroundColor(color);
}

// Takes ownership of the list and builds new layers for it. Callers may pass the report's own list
// with std::move(m_curves): the argument then owns it while the old layers are deleted, and it is
// stored again afterwards. A null list leaves the window without curves and layers, but the cell
// is still rebuilt.
void Data1dPlotReport::SetCurves(std::unique_ptr<Data1dManager> curves)
{
    // The layers refer to the curves: they go first.
    m_layers.reset();
    m_curves = std::move(curves);
    if (m_curves != nullptr)
    {
        m_curves->SetReport(this);
        m_layers = std::make_unique<Data1dOverlayManager>(*m_curves);
        // A new list is drawn from new layers at its first interval.
        m_curves->SetModified();
    }
    m_pane->RebuildCell();
}

// Stores the tool and checks its button alone. The loop relies on the tool numbers being
// consecutive from kMoveTool to kMarkerTool; a tool numbered outside that range would never have
// its button checked or released.
void Data1dPlotReport::SetTool(int tool)
{
    m_tool = tool;
    if (QToolBar* bar = GetReportToolBar())
        for (int number = kMoveTool; number <= kMarkerTool; ++number)
            bar->SetButtonChecked(number, number == tool);
}

// The shapes behave like radio buttons: each of the four is set on or off by comparison with the
// new shape. Choosing the current shape again returns early, without a redraw.
void Data1dPlotReport::SetPeakShape(int shape)
{
    if (shape == m_peakShape)
        return;
    m_peakShape = shape;
    Redraw();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->SetButtonChecked(kShapeNone, shape == kNoShape);
        bar->SetButtonChecked(kShapeFurther, shape == kFurtherShape);
        bar->SetButtonChecked(kShapeCentered, shape == kCentered);
        bar->SetButtonChecked(kShapeOutlined, shape == kOutlined);
    }
}

void Data1dPlotReport::SetDrawPoints(bool on)
{
    m_drawPoints = on;
    if (QToolBar* bar = GetReportToolBar())
        bar->SetButtonChecked(kDrawPoints, on);
}

void Data1dPlotReport::SetShowAnnotations(bool on)
{
    if (on == m_showAnnotations)
        return;
    m_showAnnotations = on;
    Redraw();
}

// Brings the range bar in line with the curves, then shows its interval in the pane. Without
// curves the bar is cleared; a bar that is hidden while curves exist is set up again from the
// first curve's pane. A visible bar is left alone, so the interval chosen by the user survives a
// redraw.
void Data1dPlotReport::Redraw()
{
    if (m_rangeBar != nullptr)
    {
        if (m_curves == nullptr || m_curves->GetCount() == 0)
            m_rangeBar->Clear();
        else if (!m_rangeBar->IsVisible())
            m_rangeBar->SetPane(m_curves->GetCurve(0).GetPane());
    }
    double low = 0;
    double high = 0;
    GetInterval(low, high);
    m_pane->SetInterval(low, high);
}

// The interval is read from the range bar, its only keeper here. Without a bar the result is (0,
// 0), which callers cannot tell from a real empty interval.
void Data1dPlotReport::GetInterval(double& low, double& high) const
{
    low = high = 0.0;
    if (m_rangeBar != nullptr)
        m_rangeBar->GetInterval(low, high);
}

void Data1dPlotReport::GetFullRange(double& low, double& high) const
{
    low = high = 0.0;
    if (m_rangeBar != nullptr)
        m_rangeBar->GetFullRange(low, high);
}

bool Data1dPlotReport::IsChromatogram() const
{
    return m_curves != nullptr && m_curves->GetKind() == Data1d::kChromatogram;
}

// Adds the curve of one more object. The layers are cleared before the list changes, and passing
// the list through SetCurves then gives new layers that include the new curve. Without a list
// nothing happens.
void Data1dPlotReport::AddCurve(OverlayAnnotation& object, int function)
{
    if (m_curves == nullptr)
        return;
    if (m_layers != nullptr)
        m_layers->Clear();
    (void)m_curves->AddCurveForOverlay(object, function);
    SetCurves(std::move(m_curves));
}

void Data1dPlotReport::ClearLayers()
{
    if (m_layers != nullptr)
        m_layers->Clear();
}

// Passes the report's own list through SetCurves, which deletes the layers and makes new ones over
// the same curves. No curve is prepared again here.
void Data1dPlotReport::RebuildLayers()
{
    SetCurves(std::move(m_curves));
}

// To be called after curves were added or removed. It takes the units from the first curve's
// MS-Run and the full range from the whole list, then redraws. With no curves left it clears
// layers, units and range bar instead.
void Data1dPlotReport::CurvesChanged()
{
    if (m_curves == nullptr)
        return;
    if (m_curves->GetCount() == 0)
    {
        if (m_layers != nullptr)
            m_layers->Clear();
        m_curves->Clear();
        m_curves->SetUnitsFromMSRun(nullptr);
        if (m_rangeBar != nullptr)
            m_rangeBar->Clear();
    }
    else
    {
        m_curves->SetUnitsFromMSRun(m_curves->GetCurve(0).GetMSRun());
        double low = 0;
        double high = 0;
        m_curves->GetFullRange(low, high);
        // The plotter is preferred because its SetFullRange also works out the smallest width of
        // an interval from the curves. Before the pane has a cell there is no plotter, and the
        // range is given to the bar directly.
        if (Data1dPlotPlotter* plotter = GetPlotter())
            plotter->SetFullRange(low, high);
        else if (m_rangeBar != nullptr)
            m_rangeBar->SetFullRange(low, high);
        if (Data1dPlotCell* cell = m_pane->GetFirstCell())
            cell->Invalidate();
    }
    Redraw();
}

// Only open plots of the same kind with at least one curve take the interval, because an m/z
// interval has no meaning on a retention time axis. This window is skipped.
void Data1dPlotReport::GiveIntervalToOtherPlots()
{
    if (m_curves == nullptr || m_curves->GetCount() == 0)
        return;
    double low = 0;
    double high = 0;
    GetInterval(low, high);
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    for (Data1dPlotReport* plot : plots)
    {
        const Data1dManager* curves = plot->GetCurves();
        if (plot != this && curves != nullptr && curves->GetCount() > 0 &&
            curves->GetKind() == m_curves->GetKind())
            plot->SetInterval(low, high);
    }
}

// Opens a plot of the other kind through the marker: a chromatogram's marker gives mass spectra at
// that time, a mass spectrum's marker gives chromatograms at that m/z. For each usable curve it
// creates a point annotation on the MS-Run and plots it in the curve's colour. Without curves or
// without a marker it shows a message and returns null.
Data1dPlotReport* Data1dPlotReport::OpenCrossProfile()
{
    const int kind = m_curves != nullptr ? m_curves->GetKind() : Data1d::kChromatogram;
    const int newKind =
        kind == Data1d::kChromatogram ? Data1d::kMassSpectrum : Data1d::kChromatogram;
    const auto kindName = [](int k)
    { return NStr(k == Data1d::kChromatogram ? "Chromatogram" : "Mass Spectrum"); };
    const NString name(kindName(newKind));
    const NString title(name, NStr(" from "), kindName(kind));
    Data1dPlotPlotter* plotter = GetPlotter();
    if (m_curves == nullptr || m_curves->GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Error, name,
                    NString(NStr("No data to set in the new "), name, NStr(".")), NStr(""), -1);
        return nullptr;
    }
    const double marker = plotter != nullptr ? plotter->GetMarker() : Data1dPlotPlotter::kNoValue;
    if (marker == Data1dPlotPlotter::kNoValue)
    {
        ShowMessage(nullptr, NMessageKind::Error, name, NStr("No selection defined."), NStr(""),
                    -1);
        return nullptr;
    }
    auto curves = std::make_unique<Data1dManager>(newKind, nullptr, 0, 0, 0);
    const Data1d* last = nullptr;
    for (int i = 0; i < m_curves->GetCount(); ++i)
    {
        const Data1d& curve = m_curves->GetCurve(i);
        GelPane* pane = curve.GetPane();
        Gel* run = curve.GetMSRun();
        if (pane == nullptr || run == nullptr || run->GetAnnotationManager() == nullptr)
            continue;
        // (m/z, retention time) of the marker at the start of the merged range.
        double values[2];
        // Example: a mass spectrum merged over retention times 30 to 32 with its marker at m/z 500
        // gives (500, 30), and a chromatogram is made there. For a chromatogram merged over m/z
        // 500 to 501 with its marker at time 30 the pair is again (500, 30), now for a mass
        // spectrum.
        values[0] = newKind == Data1d::kChromatogram ? marker : curve.GetObjectLow();
        values[1] = newKind == Data1d::kChromatogram ? curve.GetObjectLow() : marker;
        const QPoint at = run->ValueToPixel(values);
        // A marker outside this MS-Run's image makes no object there.
        if (!run->GetImageRect().Contains(at))
            continue;
        Annotation* annotation = Annotation::CreateAt(*run->GetAnnotationManager(),
                                                      QRect(at.x, at.y, at.x, at.y), nullptr);
        if (annotation == nullptr)
            continue;
        (void)annotation->SetLabel(NStr(kPlotCategory), NStr("0"));
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        OverlayAnnotation* object =
            layer != nullptr ? layer->GetContainer()->GetOverlay(annotation->GetIndex()) : nullptr;
        if (object == nullptr)
            continue;
        curves->AddCurveForOverlay(*object, -1).SetColor(curve.GetColor());
        last = &curve;
    }
    double low = 0;
    double high = 0;
    int abscissa = 0;
    int ordinate = 0;
    int merged = 0;
    if (last != nullptr)
        GetDefaultRange(last->GetMSRun(), last->GetPane(), newKind, low, high, abscissa, ordinate,
                        merged);
    // The last curve that gave an object also supplies the new window's interval and positions.
    // These values and hasCurves are read now because the new list is moved into OpenPlotWindow
    // below, after which curves is null.
    const double objectLow = last != nullptr ? last->GetObjectLow() : 0.0;
    const double objectHigh = last != nullptr ? last->GetObjectHigh() : 0.0;
    const bool hasCurves = curves->GetCount() > 0;
    Data1dPlotReport* window = OpenPlotWindow(title, std::move(curves), 2);
    if (window == nullptr)
        return nullptr;
    // CurvesChanged comes before SetInterval: it replaces the zero units given to the new list and
    // sets the full range within which the interval is shown.
    window->CurvesChanged();
    if (high >= low && hasCurves)
        window->SetInterval(low, high);
    if (Data1dPlotPlotter* other = window->GetPlotter())
    {
        // The positions snap to the new curves' points.
        const NPlotterAxe& data = *other->GetDataAxis();
        if (Data1dOverlayManager* layers = window->GetLayers())
            (void)layers->Update(data.GetScaleMin(), data.GetScaleMax(), data.GetLength());
        // The merged range of the source curve becomes the positions in the new plot. Merged over
        // 30 to 32, the marker goes to 32 and the origin to 30; if both ends are equal, only the
        // marker is set.
        other->SetMarker(objectHigh);
        if (objectHigh != objectLow)
            other->SetOrigin(objectLow, true);
    }
    return window;
}

void Data1dPlotReport::SetInterval(double low, double high)
{
    m_pane->SetInterval(low, high);
}

// Null as long as the pane has no cell, so every caller has to test the result.
Data1dPlotPlotter* Data1dPlotReport::GetPlotter() const
{
    Data1dPlotCell* cell = m_pane->GetFirstCell();
    return cell != nullptr ? cell->GetPlotter() : nullptr;
}

void Data1dPlotReport::SwitchOrientation()
{
    if (Data1dPlotPlotter* plotter = GetPlotter())
        plotter->SwitchOrientation();
}

// The first request drops the listeners and calls ClearObjects on each curve; further requests
// skip this while a refresh is queued. Rebuild is the counterpart: it makes new listeners and has
// each curve look up its object again.
void Data1dPlotReport::RequestRefresh()
{
    if (!IsRefreshQueued())
    {
        m_listeners.clear();
        if (m_curves != nullptr)
            for (int i = 0; i < m_curves->GetCount(); ++i)
                m_curves->GetCurve(i).ClearObjects();
    }
    PlotReport::RequestRefresh();
}

// Listeners are made for every MS-Run of the sheet, whether or not a curve uses it, after the old
// ones are dropped so that no run is watched twice. Curves whose UpdateFromObject fails are then
// removed, and the rest get new layers.
void Data1dPlotReport::Rebuild()
{
    m_listeners.clear();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> runs;
    sheet->GetAllGels(runs);
    for (Gel* run : runs)
    {
        if (SpotsManager* peaks = run->GetSpotsManager())
            m_listeners.push_back(
                std::make_unique<ReportModificationListener<SpotsManager>>(*peaks, *this));
        if (AnnotationManager* annotations = run->GetAnnotationManager())
            m_listeners.push_back(std::make_unique<ReportModificationListener<AnnotationManager>>(
                *annotations, *this));
    }
    if (m_curves == nullptr)
        return;
    // The layers refer to the curves about to be deleted.
    if (m_layers != nullptr)
        m_layers->Clear();
    // Runs downwards because removing a curve shifts the ones after it; the indices still to be
    // visited stay valid.
    for (int i = m_curves->GetCount() - 1; i >= 0; --i)
        if (!m_curves->GetCurve(i).UpdateFromObject())
            m_curves->RemoveCurve(i);
    SetCurves(std::move(m_curves));
    Redraw();
}

// Makes the curves match the given objects: a curve with the same annotation and MS-Run is kept, a
// missing one is added, and one without an object is removed. Each curve can be matched once only,
// so the list should hold no object twice. An empty panes list leaves the plot unchanged.
void Data1dPlotReport::SetObjects(const NDynamicArray<OverlayAnnotation*>& objects,
                                  const NDynamicArray<GelPane*>& panes, int& function)
{
    if (panes.GetCount() == 0 || m_curves == nullptr)
        return;
    // The flags run parallel to the curve list. A flag is pushed for every added curve, so the new
    // curve is neither matched by a later object nor removed by the final loop.
    std::vector<bool> matched(std::size_t(m_curves->GetCount()), false);
    if (m_layers != nullptr)
        m_layers->Clear();
    for (int k = objects.GetCount() - 1; k >= 0; --k)
    {
        OverlayAnnotation& object = *objects[k];
        const Annotation& annotation = object.GetAnnotation();
        const Gel& run = object.GetPane().GetGel();
        bool found = false;
        for (int i = int(matched.size()) - 1; i >= 0 && !found; --i)
        {
            Data1d& curve = m_curves->GetCurve(i);
            const Annotation* own = curve.GetAnnotation();
            if (matched[std::size_t(i)] || own == nullptr || curve.GetMSRun() == nullptr ||
                own->GetId() != annotation.GetId() || curve.GetMSRun() != &run)
                continue;
            matched[std::size_t(i)] = true;
            found = true;
            const double low = curve.GetObjectLow();
            const double high = curve.GetObjectHigh();
            // InitRanges may change the object's range. The curve is prepared again only if either
            // end differs from before, which spares the work for objects that did not move.
            curve.InitRanges();
            if (curve.GetObjectLow() != low || curve.GetObjectHigh() != high)
                curve.Prepare();
        }
        if (!found)
        {
            (void)m_curves->AddCurveForOverlay(object, function);
            matched.push_back(true);
        }
    }
    // Curves of objects no longer given.
    for (int i = int(matched.size()) - 1; i >= 0; --i)
        if (!matched[std::size_t(i)])
            m_curves->RemoveCurve(i);
    SetCurves(std::move(m_curves));
    CurvesChanged();
    Show();
}

// Finds the data interval and units a new plot starts with, from the part of the MS-Run the pane
// shows. Without a run, or with a pane of another run, the interval is (0, 0) and only the
// ordinate has a unit.
void Data1dPlotReport::GetDefaultRange(const Gel* msRun, const GelPane* pane, int kind, double& low,
                                       double& high, int& abscissaUnit, int& ordinateUnit,
                                       int& mergedUnit)
{
    low = high = 0;
    abscissaUnit = mergedUnit = 0;
    ordinateUnit = Data1dManager::kIntensityUnit;
    if (msRun == nullptr || (pane != nullptr && &pane->GetGel() != msRun))
        return;
    const QRect image = msRun->GetImageRect();
    QRect rect = image;
    if (pane != nullptr)
    {
        // The part of the run's own image the pane shows: an aligned pane's visible rectangle
        // lies on the reference's grid.
        const QRect& visible = pane->GetExtractionRect();
        // The visible rectangle is used only if it lies wholly inside the image. If the image ends
        // at pixel 999 and the rectangle at 1200, the whole image is taken instead of a clipped
        // part.
        if (!visible.IsEmpty() && visible.left >= image.left && visible.top >= image.top &&
            visible.right <= image.right && visible.bottom <= image.bottom)
            rect = visible;
    }
    double first[2];
    double last[2];
    msRun->PixelToValue(QPoint(rect.left, rect.top), first);
    msRun->PixelToValue(QPoint(rect.right, rect.bottom), last);
    const MSImageAxes* axes = msRun->GetAxes();
    const int xUnit = axes != nullptr ? axes->GetXUnit() : 0;
    const int yUnit = axes != nullptr ? axes->GetYUnit() : 0;
    // Index 0 of a value pair is m/z and index 1 is retention time. The corners are sorted because
    // values need not grow with the pixels: corner times of 40 at the top and 20 at the bottom
    // give 20 to 40.
    const int which = kind == Data1d::kChromatogram ? 1 : 0;
    low = std::min(first[which], last[which]);
    high = std::max(first[which], last[which]);
    abscissaUnit = kind == Data1d::kChromatogram ? yUnit : xUnit;
    mergedUnit = kind == Data1d::kChromatogram ? xUnit : yUnit;
}

// Opens a window for the objects and fills it. It returns false, with window null, if there are no
// objects or no window could be opened. The first object's pane alone decides the starting
// interval and units.
bool Data1dPlotReport::CreatePlotReport(int kind, const NBaseString& title,
                                        const NDynamicArray<OverlayAnnotation*>& objects,
                                        Data1dPlotReport*& window, int& function)
{
    window = nullptr;
    if (objects.GetCount() == 0)
        return false;
    NDynamicArray<GelPane*> panes;
    for (OverlayAnnotation* object : objects)
        if (panes.IndexOf(&object->GetPane()) < 0)
            (void)panes.Add(&object->GetPane());
    const GelPane* pane = panes[0];
    double low = 0;
    double high = 0;
    int abscissa = 0;
    int ordinate = 0;
    int merged = 0;
    GetDefaultRange(&pane->GetGel(), pane, kind, low, high, abscissa, ordinate, merged);
    window = OpenPlotWindow(
        title, std::make_unique<Data1dManager>(kind, nullptr, abscissa, ordinate, merged), 2);
    if (window == nullptr)
        return false;
    // SetObjects sets the full range through CurvesChanged, so the narrower interval visible in
    // the pane has to be applied after it.
    window->SetObjects(objects, panes, function);
    if (high >= low && window->GetCurves() != nullptr && window->GetCurves()->GetCount() > 0)
        window->SetInterval(low, high);
    return true;
}

// Collects the selected annotations of the panes, then the objects standing for selected peaks,
// and plots them together. It returns true even if nothing was selected; window is null then, so
// callers must test window, not the result.
bool Data1dPlotReport::CreatePlotFromSelection(int kind, const NBaseString& title,
                                               const NDynamicArray<GelPane*>& panes,
                                               Data1dPlotReport*& window)
{
    NDynamicArray<OverlayAnnotation*> objects;
    const auto addObject = [&objects](OverlayAnnotation* object)
    {
        if (objects.IndexOf(object) < 0)
            (void)objects.Add(object);
    };
    for (GelPane* pane : panes)
        if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
        {
            NDynamicArray<OverlayAnnotation*> selected;
            layer->GetContainer()->GetSelectedOverlays(selected);
            for (OverlayAnnotation* object : selected)
                addObject(object);
        }
    // A selected peak is plotted through its first "Plot1d" annotation, made when it has none.
    NDynamicArray<BaseSpot*> peaks;
    // Several panes can show the same MS-Run, so each peak is kept once. Otherwise one peak
    // without a plot annotation could be handled repeatedly.
    for (GelPane* pane : panes)
    {
        NDynamicArray<BaseSpotOverlay*> selected;
        pane->GetSpotOverlays().GetSelectedOverlays(selected);
        for (BaseSpotOverlay* overlay : selected)
            if (peaks.IndexOf(&overlay->GetSpot()) < 0)
                (void)peaks.Add(&overlay->GetSpot());
    }
    for (BaseSpot* peak : peaks)
    {
        Annotation* annotation = nullptr;
        for (Annotation* linked : peak->GetLinkedAnnotations())
            if (linked->FindLabel(NStr(kPlotCategory)) != nullptr)
            {
                annotation = linked;
                break;
            }
        Gel* run = peak->GetGel();
        if (annotation == nullptr && run != nullptr && run->GetAnnotationManager() != nullptr)
        {
            const QPoint at = peak->GetPosition();
            annotation = Annotation::CreateAt(*run->GetAnnotationManager(),
                                              QRect(at.x, at.y, at.x, at.y), peak);
            if (annotation != nullptr)
                (void)annotation->SetLabel(NStr(kPlotCategory), NStr("0"));
        }
        if (annotation == nullptr)
            continue;
        // Every given pane that shows the peak's run contributes its own overlay, so a peak
        // visible in two panes can give two curves. addObject drops an overlay already collected
        // as a selected annotation.
        for (GelPane* pane : panes)
            if (&pane->GetGel() == run)
                if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
                    if (OverlayAnnotation* object =
                            layer->GetContainer()->GetOverlay(annotation->GetIndex()))
                        addObject(object);
    }
    int function = -1;
    (void)CreatePlotReport(kind, title, objects, window, function);
    return true;
}

// The wide window, with the range bar under the plot. Its sizes are those of
// ChromatogramPlotReport with width and height exchanged.
MassSpectrumPlotReport::MassSpectrumPlotReport(Sheet* sheet, const NBaseString& title, int option)
    : Data1dPlotReport(sheet, title, option, QWindowResource(kMassSpectrumResource), true)
{
    SetSize(QPoint(280, 180));
    RestorePlacement(QPoint(400, 300));
}

ChromatogramPlotReport::ChromatogramPlotReport(Sheet* sheet, const NBaseString& title, int option)
    : Data1dPlotReport(sheet, title, option, QWindowResource(kChromatogramResource), false)
{
    SetSize(QPoint(180, 280));
    RestorePlacement(QPoint(300, 400));
}

// True for the tall window: a chromatogram with normal axes or a mass spectrum with inverted ones.
// The other two combinations use the wide window.
bool UsesChromatogramWindow(int kind, bool axisInverted)
{
    return (kind == Data1d::kChromatogram) != axisInverted;
}

// The exact opposite of UsesChromatogramWindow, so the data axis is vertical in the tall window
// and horizontal in the wide one. The two tests must be changed together.
bool IsDataHorizontal(int kind, bool axisInverted)
{
    return (kind == Data1d::kChromatogram) == axisInverted;
}

// Opens a window on the current sheet for a list that may still be empty. Without a sheet or list
// it returns null, and a list passed in is deleted with the argument. The kind is read before the
// list is moved, and the curves are set before the window is docked and shown.
Data1dPlotReport* OpenPlotWindow(const NBaseString& title, std::unique_ptr<Data1dManager> curves,
                                 int option)
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr || curves == nullptr)
        return nullptr;
    Data1dPlotReport* window = nullptr;
    // "AxisInverted" is what the view services answer for vertical mass spectra.
    if (UsesChromatogramWindow(curves->GetKind(), AreMassSpectraVertical()))
        window = new ChromatogramPlotReport(sheet, title, option);
    else
        window = new MassSpectrumPlotReport(sheet, title, option);
    window->SetCurves(std::move(curves));
    QDockingManager::GetDockingManager().DockWindow(*window, true, false);
    window->Show();
    return window;
}
