/*
 * Runs the report around the 3D pane: it chooses what to show, turns commands into calls on the
 * pane and drives the two animations. Data goes from the sheet through CollectData, which uses
 * SheetRegions and CollectGel3DRegions, to UpdateData, which loads the runs. In Region mode
 * Rebuild and the region listeners start this path, in Peaks mode SelectObjects does. Display
 * settings are written to Gel3DSettings::Shared when they change, and the constructor of the next
 * report starts from them. The animation timers work on the report through Gel3DAnimated and take
 * their speed from the one slider in the toolbar.
 */
#include "view3d/Gel3DReport.h"

#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "base/Vocabulary.h"
#include "command/CommandHost.h"
#include "command/CommandIcons.h"
#include "display/BaseAlignCmd.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "reports/ReportModificationListener.h"
#include "reports/ReportOpening.h"
#include "sheets/Sheet.h"
#include "ui/NDialogSelector.h"
#include "ui/NDlgCheckSelector.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindowPeer.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/Gel3DRegions.h"
#include "view3d/Gel3DSettings.h"
#include "view3d/Gel3DToolBar.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <algorithm>
#include <string>
#include <utility>

namespace
{
namespace C = Gel3DCommand;

/// The user picks the reference in a selection dialog.
int RunReferenceDialog(const std::vector<NString>& names, int preselected)
{
    NStringArray texts;
    for (const NString& name : names)
        (void)texts.Add(name);
    const std::string label =
        std::string("Select a ") + GetRunTerm().GetText() + " for transparency mode.";
    NDialogSelector dialog(NStr(Gel3DReport::kTitle), NStr(label.c_str()), texts, false, nullptr);
    // No row is marked when no run is the reference yet, which ChooseReference passes as -1.
    if (preselected >= 0)
        dialog.SetRowSelected(preselected, true);
    // Stays the answer when the dialog is cancelled, and ChooseReference takes a negative index as
    // no choice.
    int index = -1;
    return dialog.SelectOne(index, nullptr) ? index : -1;
}

// Called through a variable so that InstallReferenceChooser can replace the dialog.
Gel3DReport::ReferenceChooser s_referenceChooser = &RunReferenceDialog;

/// The sheet's MS-Run panes as the region choice reads them.
class SheetRegions : public Gel3DRegionSource
{
public:
    SheetRegions(Gel3DReport& report, Sheet& sheet) : m_report(report)
    {
        // The pane list and the reference are read once, and the indices used by the region choice
        // refer to this list. CollectData therefore makes a new object for each collection instead
        // of keeping one while panes open and close.
        sheet.GetAllPanes(m_panes);
        m_reference = sheet.GetReference();
    }

    int GetPaneCount() override { return m_panes.GetCount(); }
    int GetReferenceIndex() override
    {
        for (int i = 0; i < m_panes.GetCount(); ++i)
            if (m_panes[i] == m_reference)
                return i;
        return -1;
    }
    bool IsHidden(int pane) override { return m_report.IsHidden(m_panes[pane]); }
    bool IsFramePending(int pane) override { return m_panes[pane]->IsFrameExtractionPending(); }
    // Only noted here. CollectData creates the actual listeners once the choice of regions has
    // succeeded.
    void ListenToRegion(int pane) override { listened.push_back(m_panes[pane]); }
    bool GetSelectionBox(int pane, QRect& out) override
    {
        if (!m_panes[pane]->HasSelectionBox())
            return false;
        out = m_panes[pane]->GetSelectionBox().GetRect();
        return true;
    }
    void GetSelectedPeakBounds(int pane, std::vector<QRect>& out) override
    {
        NDynamicArray<BaseSpot*> peaks;
        CollectSelectedPeaksOfMSRun(m_panes, m_panes[pane]->GetGel(), peaks);
        for (BaseSpot* peak : peaks)
            out.push_back(peak->GetBounds());
    }
    QPoint MapToReference(int pane, const QPoint& point) override
    {
        // Without a reference a point maps to itself, so the peaks of the panes are united in
        // plain image coordinates.
        if (m_reference == nullptr)
            return point;
        BaseAlignCmd align(*m_panes[pane]);
        align.SetTarget(m_reference->GetGel());
        return align.MapPoint(point, nullptr);
    }
    QPoint MapFromReference(int pane, const QPoint& point) override
    {
        if (m_reference == nullptr)
            return point;
        // The way back swaps the roles: the command starts from the reference's pane and targets
        // this pane's gel.
        BaseAlignCmd align(*m_reference);
        align.SetTarget(m_panes[pane]->GetGel());
        return align.MapPoint(point, nullptr);
    }
    QRect GetReferenceImageRect() override
    {
        return m_reference != nullptr ? m_reference->GetGel().GetImageRect() : QRect(0, 0, -1, -1);
    }
    QRect GelToPaneRect(int pane, const QRect& rect) override
    {
        return m_panes[pane]->GelToPaneRect(rect);
    }

    GelPane* GetPane(int index) const { return m_panes[index]; }

    std::vector<GelPane*> listened;

private:
    Gel3DReport& m_report;
    NDynamicArray<GelPane*> m_panes;
    GelPane* m_reference = nullptr;
};

/// The "3D View Visibility" check list.
class DisplayedImageDlg : public NDlgCheckSelector
{
public:
    explicit DisplayedImageDlg(QBaseWindow* parent)
        : NDlgCheckSelector(NStr("3D View Visibility"), parent, false, false)
    {
        SetMessageText(NStr("Choose the displayed views."));
    }
};

/// The user checks the views to show in the dialog.
bool RunVisibilityDialog(QBaseWindow* parent, const NStringArray& names, NDynamicArray<bool>& shown)
{
    DisplayedImageDlg dialog(parent);
    dialog.AddRows(names, shown);
    if (!dialog.RunModal())
        return false;
    // GetRows hands back names as well as checks. The names are already known to the caller, so
    // they go into a local array.
    NStringArray listed;
    dialog.GetRows(listed, shown);
    return true;
}

// Replaceable in the same way as s_referenceChooser, through InstallVisibilityChooser.
Gel3DReport::VisibilityChooser s_visibilityChooser = &RunVisibilityDialog;
} // namespace

/// A pane left out by the user, watched so that a closed pane no longer counts.
struct Gel3DReport::Hidden
{
    explicit Hidden(GelPane& pane) { watch.Observe(&pane.GetWatchers()); }
    Listener::Node watch;
};

const NRuntimeInfo CTrackBar::s_runtimeInfo("CTrackBar");

int CTrackBar::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CTrackBar::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CTrackBar::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

CTrackBar::CTrackBar(Gel3DReport& report)
    : QTrackBar(report.GetPeer() != nullptr
                    ? report.GetPeer()->CreateTrackBarPeer(QRect(0, 0, 49, 19), QColor(255, 0, 0))
                    : nullptr,
                &report, kIdentifier),
      m_report(report)
{
    SetRange(0, kMaximum);
    SetPosition(kStartPosition);
    // Set after the start position, so that positioning the slider here cannot reach
    // OnSpeedChanged. That method reads the report's m_speedSlider, which is still null while
    // BuildToolBar is constructing this object.
    SetMoveCallback([this](QTrackBar&) { m_report.OnSpeedChanged(); });
}

Gel3DReport::RegionListener::RegionListener(Gel3DReport& report, GelPane& pane)
    : Listener(&pane.GetSelectionBoxNotifier()), m_report(report)
{
}

void Gel3DReport::RegionListener::OnNotify()
{
    // The kind is not used, so a plain notification passes an arbitrary 0.
    OnNotifyKind(0);
}

void Gel3DReport::RegionListener::OnNotifyKind(int)
{
    // Listeners made in Region mode live until the next CollectData, so the mode is tested again
    // at each notification. Without the test, moving a selection box after a switch to Peaks mode
    // could remove the runs and queue a needless refresh.
    if (m_report.GetSynchronizationMode() == kRegion && !m_report.IsSynchronizationSuspended())
        m_report.RequestRefresh();
}

const NRuntimeInfo Gel3DReport::s_runtimeInfo("Gel3DReport");

int Gel3DReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Gel3DReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Gel3DReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The result of the opening is dropped, so the caller gets true in either case.
bool Gel3DReport::ShowForCurrentSheet()
{
    (void)OpenReportInSheet(GetCurrentSheet(), s_runtimeInfo,
                            [](Sheet* sheet) -> NBaseReport* { return Create(sheet); });
    return true;
}

Gel3DReport* Gel3DReport::Create(Sheet* sheet)
{
    auto* report = new Gel3DReport(sheet, NStr(kTitle));
    // The qualified call skips this class's RequestRefresh, which would first remove the runs; a
    // new report has loaded none.
    report->NBaseReport::RequestRefresh();
    return report;
}

Gel3DReport::Gel3DReport(Sheet* sheet, const NBaseString& title)
    : BasePlotReport(sheet, QWindowResource(kResourceId), title)
{
    // The order counts. The toolbar's combo shows the mode chosen here, and the pane must exist
    // before SelectTool and SelectPalette, which call it without a null test.
    ChooseSynchronisationMode();
    BuildToolBar();
    m_pane = new Gel3DPane(*this, *this);
    const Gel3DSettings& shared = Gel3DSettings::Shared();
    m_pane->SetPeakShape(shared.peakShape);
    m_pane->SetShowAxes(shared.axes);
    m_pane->SetShowGrid(shared.grid);
    m_pane->SetWireframe(shared.wireframe);
    m_pane->SetSmooth(shared.smooth);
    m_pane->SetLights(shared.lights);
    m_pane->SetPixels(shared.pixels);
    m_pane->SetShowCoordinates(shared.coordinates);
    m_pane->SetSquareSize(shared.squareSize);
    m_pane->SetNormalizedSize(shared.normalizedSize);
    m_pane->Invalidate();
    m_pane->ShowDefaultView();
    SelectTool(C::kToolRotation);
    SelectPalette(C::kPaletteGray);
    RestorePlacement(QPoint(700, 700));
    // Comes last, so that the buttons show the settings the pane has just been given.
    UpdateToolBar();
}

Gel3DReport::~Gel3DReport()
{
    // Whatever could still call into the report goes while its members are whole: first the queued
    // callbacks, then the timers, which hold this report as their target, then the slider they
    // took their speed from, and at last the listeners.
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_rotateTimer.reset();
    m_sequenceTimer.reset();
    m_speedSlider.reset();
    m_regionListeners.clear();
    m_modelListeners.clear();
    m_openClosePaneListener.reset();
    m_hiddenPanes.clear();
}

void Gel3DReport::ChooseSynchronisationMode()
{
    Gel3DSettings& shared = Gel3DSettings::Shared();
    // The mode last used is the starting point; the sheet overrides it below where its state gives
    // a clear answer.
    m_synchronisationMode = shared.synchronisationMode;
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    // An image pool sheet starts in Region mode whatever is selected, and BuildToolBar leaves out
    // the mode combo for it. The shared setting follows, so the next report starts from Region
    // mode as well.
    if (sheet->GetKind() == Sheet::kImagePoolSheet)
    {
        m_synchronisationMode = kRegion;
        shared.synchronisationMode = kRegion;
        return;
    }
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    const bool box = AnyPaneHasSelectionBox(panes);
    const bool peaks = CountSelectedPeaksOfPanes(panes) > 0;
    // Only a clear case decides: selected peaks without a box choose Peaks, a box without selected
    // peaks chooses Region. With both or neither, the stored mode stays.
    if (box != peaks)
    {
        m_synchronisationMode = peaks ? kPeaks : kRegion;
        shared.synchronisationMode = m_synchronisationMode;
    }
}

void Gel3DReport::BuildToolBar()
{
    QToolBar* bar = GetReportToolBar();
    AddSynchronizationCommands();
    if (bar != nullptr)
    {
        bar->AddStandardButtons(false, true, false, true);
        AddGel3DTools(*bar);
    }
    // Made even without a toolbar, because ToggleAnimation, ToggleAutoRotation and ShowSpeedSlider
    // use the slider without a null test.
    m_speedSlider = std::make_unique<CTrackBar>(*this);
    if (bar == nullptr)
        return;
    bar->AddWindowControl(*m_speedSlider);
    // Stays hidden until ShowSpeedSlider shows it for an animation.
    bar->ShowControl(*m_speedSlider, false);
    Sheet* sheet = GetSheet();
    if (sheet == nullptr || sheet->GetKind() != Sheet::kImagePoolSheet)
        AddGel3DSynchronisationCombo(*bar, m_synchronisationMode);
}

// Commands with a meaning of their own go through the switch, and number ranges that stand for one
// action are tested after it. What neither takes goes on to the base class, whose answer tells
// whether the command was handled.
bool Gel3DReport::DoCommand(QMessage& message)
{
    const int number = message.number;
    switch (number)
    {
    case C::kSynchronisation:
        if (QToolBar* bar = GetReportToolBar())
            SetSynchronisationMode(bar->GetComboSelection(C::kSynchronisation));
        return true;
    case C::kStack:
    case C::kStackPopup:
        ToggleStack();
        return true;
    case C::kVisibility:
        ChooseVisibleViews();
        return true;
    case C::kNext:
    case C::kPrevious:
        // While the runs are cycling, either button only stops the animation. Stepping to another
        // run takes a second press.
        if (m_animating)
            ToggleAnimation();
        else if (number == C::kNext)
            m_pane->NextRun();
        else
            m_pane->PreviousRun();
        return true;
    case C::kShapeCrossed:
        SetPeakShape(Gel3DPane::kCrossed);
        return true;
    case C::kShapeOutlined:
        SetPeakShape(Gel3DPane::kOutlined);
        return true;
    case C::kShapeFilled:
        SetPeakShape(Gel3DPane::kFilled);
        return true;
    case C::kShapeNone:
        SetPeakShape(Gel3DPane::kNoShape);
        return true;
    case C::kAxes:
    case C::kWireframe:
    case C::kSmooth:
    case C::kLights:
    case C::kPixels:
    case C::kSquare:
    case C::kNormalized:
    case C::kCoordinates:
    case C::kGrid:
        ToggleDisplaySetting(number);
        return true;
    case C::kToolRotation:
    case C::kToolZoom:
    // SelectTool has no table entry for this number: the checked button moves, but the pane keeps
    // the tool it had.
    case 39218:
    case C::kToolTranslateXY:
    case C::kToolTranslateX:
    case C::kToolTranslateY:
    case C::kToolTranslateZ:
    case C::kToolPeakSelection:
        SelectTool(number);
        return true;
    case C::kDefaultView:
        m_pane->ShowDefaultView();
        return true;
    case C::kRotateLeft:
        // The first argument of the pane's Rotate is the elevation step and the second the azimuth
        // step, so left and right change the second, up and down the first.
        m_pane->Rotate(0, 1);
        return true;
    case C::kRotateRight:
        m_pane->Rotate(0, -1);
        return true;
    case C::kRotateUp:
        m_pane->Rotate(-1, 0);
        return true;
    case C::kRotateDown:
        m_pane->Rotate(1, 0);
        return true;
    case C::kRotateDefault:
        m_pane->SetViewAngles(25, 45);
        return true;
    case C::kZoomIn:
        m_pane->Zoom(1);
        return true;
    case C::kZoomOut:
        m_pane->Zoom(-1);
        return true;
    case C::kZoomDefault:
        m_pane->SetZoom(1);
        return true;
    case C::kAutoRotate:
        ToggleAutoRotation();
        return true;
    case C::kContrastUp:
        m_pane->ChangeContrast(1);
        return true;
    case C::kContrastDown:
        m_pane->ChangeContrast(-1);
        return true;
    case C::kContrastDefault:
        m_pane->SetContrast(1);
        return true;
    case C::kMoreOpaque:
        m_pane->ChangeOpacity(1);
        return true;
    case C::kLessOpaque:
        m_pane->ChangeOpacity(-1);
        return true;
    case C::kOpacityDefault:
        m_pane->SetOpacity(0.7f);
        return true;
    case C::kTransparentMode:
        ToggleTransparentMode();
        return true;
    case C::kSetReference:
        (void)ChooseReference();
        return true;
    default:
        break;
    }
    // The same numbers serve as the icon frames that AdvanceNextIcon steps through. As commands
    // they are alike and toggle the animation.
    if (number >= C::kAnimate && number <= C::kAnimateLast)
    {
        ToggleAnimation();
        return true;
    }
    if (number >= C::kColourRed && number <= C::kColourNone)
    {
        // The index is the distance from kColourRed, so kColourRed itself gives 0.
        // SetTransparencyColour adds the base again to find the button.
        SetTransparencyColour(number - C::kColourRed);
        return true;
    }
    if (number >= C::kPaletteGray && number <= C::kPaletteWhite)
    {
        SelectPalette(number);
        return true;
    }
    return BasePlotReport::DoCommand(message);
}

int Gel3DReport::GetDockingKind() const
{
    return 2;
}

void Gel3DReport::UpdateToolBar()
{
    QToolBar* bar = GetReportToolBar();
    if (bar == nullptr || m_pane == nullptr)
        return;
    // The state is read from this pane and this report's flags, not from the shared settings,
    // which hold the latest change of whichever report made it.
    Gel3DToolState state;
    state.runCount = m_pane->GetRunCount();
    state.stacked = m_stacked;
    state.transparent = m_transparent;
    state.animating = m_animating;
    state.autoRotating = m_autoRotating;
    state.peakShape = m_pane->GetPeakShape();
    state.axes = m_pane->GetShowAxes();
    state.grid = m_pane->GetShowGrid();
    state.coordinates = m_pane->GetShowCoordinates();
    state.wireframe = m_pane->GetWireframe();
    state.smooth = m_pane->GetSmooth();
    state.lights = m_pane->GetLights();
    state.pixels = m_pane->GetPixels();
    state.squareSize = m_pane->GetSquareSize();
    state.normalizedSize = m_pane->GetNormalizedSize();
    state.transparencyColourCommand = m_transparencyColourCommand;
    UpdateGel3DToolStates(*bar, state);
}

NBaseView* Gel3DReport::GetPlotView()
{
    return m_pane;
}

void Gel3DReport::RequestRefresh()
{
    // The runs are removed at the first request, so no outdated data stays on view until the
    // refresh. While a refresh is queued, further requests leave the pane alone.
    if (m_pane != nullptr && !IsRefreshQueued())
        m_pane->RemoveAllRuns();
    NBaseReport::RequestRefresh();
}

void Gel3DReport::ShowUpdating()
{
    if (m_pane == nullptr)
        return;
    // Painted at once instead of waiting for the next paint, so that the updating state is visible
    // before the work goes on.
    m_pane->SetUpdating(true);
    m_pane->Invalidate();
    PaintNow();
}

void Gel3DReport::Rebuild()
{
    // The old listeners go before the sheet is looked at. A report without a sheet thus ends up
    // with none, and repeated rebuilds do not pile up several for one gel.
    m_modelListeners.clear();
    m_openClosePaneListener.reset();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
    {
        // No runs will be loaded without a sheet, so the state set by ShowUpdating has to be ended
        // here.
        if (m_pane != nullptr)
            m_pane->SetUpdating(false);
        return;
    }
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        m_modelListeners.push_back(
            std::make_unique<ReportModificationListener<_BaseGel>>(*gels[i], *this));
    // Both the match set and its root data may be missing; the report then listens to the gels
    // alone.
    if (MatchSet* matchSet = sheet->GetMatchSet())
        if (NPopulationRoot* root = matchSet->GetRoot().GetRootData())
            m_modelListeners.push_back(
                std::make_unique<ReportModificationListener<NPopulationRoot>>(*root, *this));
    if (sheet->GetKind() == Sheet::kImagePoolSheet)
        m_openClosePaneListener = std::make_unique<OpenClosePaneListener>(*sheet, *this);
    // Peaks mode loads nothing here, because its regions come from the selected peaks and
    // SelectObjects does the loading.
    if (m_synchronisationMode == kRegion)
        (void)UpdateData();
}

bool Gel3DReport::IsEmpty()
{
    return m_pane == nullptr || m_pane->GetRunCount() == 0;
}

int Gel3DReport::GetItemCount()
{
    return m_pane != nullptr ? m_pane->GetRunCount() : 0;
}

// On false the pane keeps the runs it has. That happens without a sheet, or while a pane still
// waits for its frame, in which case CollectData has already asked for another refresh.
bool Gel3DReport::UpdateData()
{
    std::vector<Data> data;
    if (!CollectData(data))
        return false;
    m_pane->LoadRuns(data);
    UpdateToolBar();
    return true;
}

bool Gel3DReport::CollectData(std::vector<Data>& out)
{
    out.clear();
    // Cleared first, so that a call leaves listeners only for the panes the region choice asked
    // for: those of the sheet in Region mode, none in Peaks mode or after a failure.
    m_regionListeners.clear();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return false;
    SheetRegions source(*this, *sheet);
    std::vector<Gel3DRegion> regions;
    if (!CollectGel3DRegions(source, m_synchronisationMode == kRegion, regions))
    {
        // Rebuilt once the frames are there: the refresh runs again at the next idle pass.
        RequeueRefresh();
        return false;
    }
    // This list can be longer than the regions, since panes that are hidden or have no box are
    // listened to as well.
    for (GelPane* pane : source.listened)
        m_regionListeners.push_back(std::make_unique<RegionListener>(*this, *pane));
    for (const Gel3DRegion& region : regions)
    {
        Data data;
        data.pane = source.GetPane(region.pane);
        data.region = region.rect;
        out.push_back(data);
    }
    return true;
}

void Gel3DReport::SetSynchronisationMode(int mode)
{
    // The current mode and unknown values are ignored, so choosing the same combo entry again does
    // not reload the runs.
    if (mode == m_synchronisationMode || (mode != kPeaks && mode != kRegion))
        return;
    m_synchronisationMode = mode;
    Gel3DSettings::Shared().synchronisationMode = mode;
    // Region mode can load at once from the boxes in the panes, while Peaks mode depends on the
    // sheet's selection and goes through that.
    if (mode == kRegion)
        (void)UpdateData();
    else
        ApplySheetSelection();
}

bool Gel3DReport::IsHidden(const GelPane* pane) const
{
    // A pane is recognised by the address of its watchers, which is what the Hidden entry
    // observes. An entry whose pane has closed has a null target and matches nothing. The
    // const_cast is there only to reach GetWatchers for the comparison.
    return pane != nullptr && std::any_of(m_hiddenPanes.begin(), m_hiddenPanes.end(),
                                          [pane](const std::unique_ptr<Hidden>& hidden) {
                                              return hidden->watch.GetTarget() ==
                                                     &const_cast<GelPane*>(pane)->GetWatchers();
                                          });
}

bool Gel3DReport::HasHiddenViews() const
{
    // Entries of closed panes stay in the list until SetHiddenPanes replaces it, so a non-empty
    // list alone does not mean that a view is hidden.
    return std::any_of(m_hiddenPanes.begin(), m_hiddenPanes.end(),
                       [](const std::unique_ptr<Hidden>& hidden)
                       { return hidden->watch.GetTarget() != nullptr; });
}

void Gel3DReport::SetHiddenPanes(const std::vector<GelPane*>& panes)
{
    // The list is replaced as a whole: panes missing from the argument become visible again, and
    // entries of closed panes go.
    m_hiddenPanes.clear();
    for (GelPane* pane : panes)
        m_hiddenPanes.push_back(std::make_unique<Hidden>(*pane));
    RequestRefresh();
}

void Gel3DReport::ChooseVisibleViews()
{
    Sheet* sheet = CommandHost::Get().GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    NStringArray names;
    NDynamicArray<bool> checks;
    for (GelPane* pane : panes)
    {
        (void)names.Add(pane->GetName());
        (void)checks.Add(!IsHidden(pane));
    }
    // A copy for the dialog to change; checks keeps the state before it for the comparison below.
    NDynamicArray<bool> shown = checks;
    if (!s_visibilityChooser(this, names, shown))
        return;
    bool changed = false;
    std::vector<GelPane*> hidden;
    // shown was filled by the chooser and could differ in length from panes, so the loop stops at
    // the shorter one.
    for (int i = 0; i < panes.GetCount() && i < shown.GetCount(); ++i)
    {
        changed = changed || shown[i] != checks[i];
        if (!shown[i])
            hidden.push_back(panes[i]);
    }
    // Confirming without a change must not reload, because SetHiddenPanes requests a refresh and
    // that removes the runs.
    if (changed)
        SetHiddenPanes(hidden);
}

void Gel3DReport::GetReportObjects(bool shownOnly, GelObjects& out)
{
    out.RemoveAll();
    for (int i = m_pane->GetRunCount() - 1; i >= 0; --i)
    {
        Gel3DPane_Gel* run = m_pane->GetRun(i);
        GelPane* pane = run->GetPane();
        RenderImage3D_Image* image = run->GetImage();
        // The gel is reached through the pane, so a run whose pane has closed contributes nothing,
        // even though its image is still in the scene.
        if (pane == nullptr || image == nullptr)
            continue;
        GelObjects::GelObject& entry = out.FindOrAddGel(pane->GetGel(), 0);
        const std::vector<const BaseSpotOverlay*>& overlays = image->GetOverlays();
        // The number stored with a spot is its index in the image's full overlay list. Skipped
        // overlays count too, so with shownOnly and the second of three not visible, the stored
        // numbers are 0 and 2.
        for (std::size_t j = 0; j < overlays.size(); ++j)
            if (!shownOnly || overlays[j]->IsVisible())
                (void)entry.AddObject(overlays[j]->GetSpot(), int(j));
    }
}

// The objects passed in are not used; SelectObjects reads the selection from the sheet's panes.
bool Gel3DReport::FollowSheetSelection(GelObjects&)
{
    return SelectObjects();
}

bool Gel3DReport::SelectObjects()
{
    // In Peaks mode the regions themselves depend on the selected peaks, so the runs are loaded
    // again. In Region mode the areas stay the same, and drawing the scene anew is enough to show
    // the changed selection.
    if (m_synchronisationMode == kPeaks && !UpdateData())
        return false;
    if (m_pane->GetRunCount() == 0)
        return false;
    m_pane->GetScene().dirty = true;
    m_pane->Invalidate();
    return true;
}

void Gel3DReport::FocusOnSelection()
{
    const QBusyState busy;
    for (int i = 0; i < m_pane->GetRunCount(); ++i)
        if (RenderImage3D_Image* image = m_pane->GetRun(i)->GetImage())
            image->FocusOnSelectedPeaks(m_pane->GetScene());
}

// The new value is the opposite of what this pane shows, and it is then stored as the shared
// setting. If another report has turned the shared axes off while this pane still shows them, the
// command turns them off here and does not flip the shared value back on.
void Gel3DReport::ToggleDisplaySetting(int command)
{
    Gel3DSettings& shared = Gel3DSettings::Shared();
    Gel3DPane& pane = *m_pane;
    switch (command)
    {
    case C::kAxes:
        shared.axes = !pane.GetShowAxes();
        pane.SetShowAxes(shared.axes);
        break;
    case C::kWireframe:
        shared.wireframe = !pane.GetWireframe();
        pane.SetWireframe(shared.wireframe);
        break;
    case C::kSmooth:
        shared.smooth = !pane.GetSmooth();
        pane.SetSmooth(shared.smooth);
        break;
    case C::kLights:
        shared.lights = !pane.GetLights();
        pane.SetLights(shared.lights);
        break;
    case C::kPixels:
        shared.pixels = !pane.GetPixels();
        pane.SetPixels(shared.pixels);
        break;
    case C::kSquare:
        shared.squareSize = !pane.GetSquareSize();
        pane.SetSquareSize(shared.squareSize);
        break;
    case C::kNormalized:
        shared.normalizedSize = !pane.GetNormalizedSize();
        pane.SetNormalizedSize(shared.normalizedSize);
        break;
    case C::kCoordinates:
        shared.coordinates = !pane.GetShowCoordinates();
        pane.SetShowCoordinates(shared.coordinates);
        break;
    case C::kGrid:
        shared.grid = !pane.GetShowGrid();
        pane.SetShowGrid(shared.grid);
        break;
    default:
        return;
    }
    pane.Invalidate();
    UpdateToolBar();
}

void Gel3DReport::SetPeakShape(int shape)
{
    Gel3DSettings::Shared().peakShape = shape;
    m_pane->SetPeakShape(shape);
    m_pane->Invalidate();
    UpdateToolBar();
}

void Gel3DReport::SelectTool(int command)
{
    QToolBar* bar = GetReportToolBar();
    // The old button is released before m_toolCommand changes, since that field is the only record
    // of which button is checked.
    if (bar != nullptr)
        bar->SetButtonChecked(m_toolCommand, false);
    m_toolCommand = command;
    if (bar != nullptr)
        bar->SetButtonChecked(m_toolCommand, true);
    const std::pair<int, int> tools[] = {
        {C::kToolRotation, Gel3DPane::kRotation},
        {C::kToolZoom, Gel3DPane::kZoomContrast},
        {C::kToolTranslateXY, Gel3DPane::kTranslateXY},
        {C::kToolTranslateX, Gel3DPane::kTranslateX},
        {C::kToolTranslateY, Gel3DPane::kTranslateY},
        {C::kToolTranslateZ, Gel3DPane::kTranslateZ},
        {C::kToolPeakSelection, Gel3DPane::kPeakSelection},
    };
    for (const auto& [number, tool] : tools)
        if (number == command)
            m_pane->SetTool(tool);
}

void Gel3DReport::SelectPalette(int command)
{
    QToolBar* bar = GetReportToolBar();
    if (bar != nullptr)
        bar->SetButtonChecked(m_paletteCommand, false);
    m_paletteCommand = command;
    // The palette index counts from kPaletteGray, so that command gives 0 and the following
    // numbers 1, 2 and so on.
    m_pane->SetPalette(command - C::kPaletteGray);
    m_pane->Invalidate();
    if (bar != nullptr)
        bar->SetButtonChecked(command, true);
}

void Gel3DReport::ToggleStack()
{
    m_stacked = !m_stacked;
    m_pane->SetStacked(m_stacked);
    // The run animation and the transparent mode belong to the stacked view, so leaving it ends
    // both. The flags and the pane change together here, and the toolbar is updated after that.
    if (!m_stacked)
    {
        if (m_animating)
            ToggleAnimation();
        if (m_transparent)
        {
            m_transparent = false;
            m_pane->SetTransparentMode(false);
        }
    }
    UpdateToolBar();
    m_pane->Invalidate();
}

void Gel3DReport::ToggleTransparentMode()
{
    // Transparency needs stacked runs, so stacking is turned on first. If the user then cancels
    // the choice of a reference, the method returns with the view stacked but not transparent.
    if (!m_transparent && !m_stacked)
        ToggleStack();
    if (!m_transparent && !EnsureReference())
        return;
    m_transparent = !m_transparent;
    m_pane->SetTransparentMode(m_transparent);
    UpdateToolBar();
}

bool Gel3DReport::EnsureReference()
{
    // The chooser opens only while no reference is set. The kSetReference command calls
    // ChooseReference directly and so asks each time.
    return m_pane->GetReferenceRun() != nullptr || ChooseReference();
}

bool Gel3DReport::ChooseReference()
{
    std::vector<NString> names;
    int preselected = -1;
    for (int i = 0; i < m_pane->GetRunCount(); ++i)
    {
        Gel3DPane_Gel* run = m_pane->GetRun(i);
        names.push_back(run->GetName());
        if (run == m_pane->GetReferenceRun())
            preselected = i;
    }
    const int chosen = s_referenceChooser(names, preselected);
    // A negative index means cancelled. The upper limit guards GetRun below, since an installed
    // chooser may return any number.
    if (chosen < 0 || chosen >= m_pane->GetRunCount())
        return false;
    Gel3DPane_Gel* run = m_pane->GetRun(chosen);
    m_pane->SetReferenceRun(run->GetPane());
    // The current run may just have become the reference. Moving on lets the transparent mode
    // compare two different runs where there are several.
    if (m_pane->GetCurrentRun() == m_pane->GetReferenceRun())
        m_pane->NextRun();
    return true;
}

Gel3DReport::ReferenceChooser Gel3DReport::InstallReferenceChooser(ReferenceChooser chooser)
{
    // Returns the chooser that was in place, so that a caller can put it back later; null brings
    // back the dialog.
    return std::exchange(s_referenceChooser, chooser != nullptr ? chooser : &RunReferenceDialog);
}

Gel3DReport::VisibilityChooser Gel3DReport::InstallVisibilityChooser(VisibilityChooser chooser)
{
    return std::exchange(s_visibilityChooser, chooser != nullptr ? chooser : &RunVisibilityDialog);
}

void Gel3DReport::SetTransparencyColour(int index)
{
    QToolBar* bar = GetReportToolBar();
    if (bar != nullptr)
        bar->SetButtonChecked(m_transparencyColourCommand, false);
    m_transparencyColourCommand = C::kColourRed + index;
    m_pane->SetTransparencyColour(index);
    m_pane->Invalidate();
    if (bar != nullptr)
        bar->SetButtonChecked(m_transparencyColourCommand, true);
}

void Gel3DReport::ToggleAnimation()
{
    m_animating = !m_animating;
    if (!m_animating)
    {
        // Cleared before the icon is reset, so that a later AdvanceNextIcon returns at once and
        // does not replace the normal icon.
        m_nextIconCycling = false;
        CommandIcons::Set(C::kNext, C::kNext);
        ShowSpeedSlider(false);
        m_sequenceTimer.reset();
    }
    else
    {
        m_nextIconCycling = true;
        // Must come before the timer is made: it puts the slider at kStartPosition, and the timer
        // takes its first speed from that position.
        ShowSpeedSlider(true);
        m_sequenceTimer = std::make_unique<SequenceThread>(static_cast<Gel3DAnimated&>(*this),
                                                           m_speedSlider->GetPosition(),
                                                           m_speedSlider->GetMaximum());
    }
    UpdateToolBar();
}

void Gel3DReport::ToggleAutoRotation()
{
    m_autoRotating = !m_autoRotating;
    if (!m_autoRotating)
    {
        ShowSpeedSlider(false);
        m_rotateTimer.reset();
    }
    else
    {
        // As in ToggleAnimation, the slider is reset first so that the rotation starts at the
        // start speed.
        ShowSpeedSlider(true);
        m_rotateTimer = std::make_unique<Rotate3DThread>(static_cast<Gel3DAnimated&>(*this),
                                                         m_speedSlider->GetPosition(),
                                                         m_speedSlider->GetMaximum());
    }
    UpdateToolBar();
    m_pane->Invalidate();
}

// One call stops one animation. When both run, the rotation stops first and the run animation
// needs a second call.
void Gel3DReport::StopAnimations()
{
    if (m_autoRotating)
        ToggleAutoRotation();
    else if (m_animating)
        ToggleAnimation();
}

void Gel3DReport::ShowSpeedSlider(bool show)
{
    if (QToolBar* bar = GetReportToolBar())
        bar->ShowControl(*m_speedSlider, show);
    // The position is set on showing only, so each start begins at the same speed whatever was
    // used the time before.
    if (show)
        m_speedSlider->SetPosition(CTrackBar::kStartPosition);
}

void Gel3DReport::OnSpeedChanged()
{
    const int position = m_speedSlider->GetPosition();
    const int maximum = m_speedSlider->GetMaximum();
    // Both timers share the slider. While the view rotates, the slider sets the rotation speed
    // only and the run animation keeps its own.
    if (m_autoRotating)
    {
        // m_autoRotating is set before ToggleAutoRotation makes the timer, and the slider is moved
        // between the two steps, so the timer may still be null.
        if (m_rotateTimer != nullptr)
            m_rotateTimer->SetSpeed(position, maximum);
    }
    else if (m_sequenceTimer != nullptr)
        m_sequenceTimer->SetSpeed(position, maximum);
}

QFont Gel3DReport::GetReportFont() const
{
    return QFont();
}

QPoint Gel3DReport::GetDockedMinSize() const
{
    return QPoint(240, 240);
}

bool Gel3DReport::HandlePaneCommand(QMessage& message)
{
    // Keys and menu commands of the pane take the same path as toolbar commands, including the
    // fallback to the base class.
    return DoCommand(message);
}

bool Gel3DReport::IsCurrentScene()
{
    return m_pane->IsCurrentScene();
}

void Gel3DReport::NextRun()
{
    m_pane->NextRun();
}

void Gel3DReport::AdvanceNextIcon()
{
    if (!m_nextIconCycling)
        return;
    // An icon from kAnimate up to the one before kAnimateLast moves on by one. Any other starts
    // again at kAnimate, which covers both the last frame and the normal kNext icon at the first
    // step.
    const int icon = CommandIcons::Find(C::kNext);
    CommandIcons::Set(C::kNext,
                      icon >= C::kAnimate && icon < C::kAnimateLast ? icon + 1 : C::kAnimate);
}

void Gel3DReport::GetViewAngles(double& azimuth, double& elevation)
{
    // The pane keeps whole-number angles, while the animation interface works with double.
    int a = 0;
    int e = 0;
    m_pane->GetViewAngles(a, e);
    azimuth = a;
    elevation = e;
}

void Gel3DReport::Rotate(double elevation, double azimuth)
{
    // The conversion cuts towards zero: a step of 0.9 does not turn the view at all, and -1.5
    // turns it by -1.
    m_pane->Rotate(int(elevation), int(azimuth));
}
