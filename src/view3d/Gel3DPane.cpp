/*
 * Shows gel runs as height fields in one OpenGL scene and turns keys, wheel and mouse into changes
 * of that scene. LoadRuns reads a reduced image for each region of the report, AddRun wraps it as
 * a run, and the reference run, current run, heights and plane scales are settled once the last
 * one is in. View operations then change the scene or a run's ImageView3D, and Draw or DrawOpenGL
 * place the viewports and render. Picking places the viewports first too, so that it works on the
 * cells being shown. m_currentRun and m_referenceRun are plain pointers into m_runs, so code that
 * removes runs must also reset them.
 */
#include "view3d/Gel3DPane.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "command/ClickCmd.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/SelectionsUndo.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "native/XBufferDrawContext.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetSelectionsUndo.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/ShowProgress.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QGLSurface.h"
#include "view/QInputDevice.h"
#include "view/QViewServices.h"
#include "view3d/ContrastZoom3DTask.h"
#include "view3d/Gel3DPaneLayout.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"
#include "view3d/TranslateRotate3DTask.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kBackgroundColour = 64;
constexpr int kFocusedTextColour = 1;
constexpr int kTextColour = 15;
constexpr int kTextBackground = 44;
/// The undefined run point of the mouse position.
constexpr QPoint kNoPoint{-32000, -32000};
/// Height-field points over all runs: 645 x 645, the truncated root of 416666.67.
constexpr int kMaxSide = 645;

// Virtual keys.
constexpr int kEsc = 27;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kNumPad3 = 99;
constexpr int kNumPad4 = 100;
constexpr int kNumPadAdd = 107;
constexpr int kNumPadSubtract = 109;
constexpr int kF6 = 117;
constexpr int kF7 = 118;
constexpr int kF8 = 119;
constexpr int kF9 = 120;

/// Height over width of the displayed rectangle; false when the view shows nothing of the region
/// or cannot map it.
bool DisplayedAspect(const QRect& displayed, double& aspect)
{
    // One coordinate at the marker value is enough to reject the rectangle: a single unmapped
    // corner would still give a width and height, only meaningless ones.
    const bool mapped = displayed.left != kNoPoint.x && displayed.top != kNoPoint.y &&
                        displayed.right != kNoPoint.x && displayed.bottom != kNoPoint.y;
    const double dw = double(displayed.right - displayed.left + 1);
    const double dh = double(displayed.bottom - displayed.top + 1);
    if (!mapped || displayed.IsEmpty() || dw <= 0.0 || dh <= 0.0)
        return false;
    // The edges are inclusive, so a rectangle from 0 to 199 across and 0 to 99 down is 200 by 100
    // and gives 0.5. The caller's aspect is left untouched when the answer is false.
    aspect = dh / dw;
    return true;
}

/// The reduction of a region among count regions; below 1 when it is read smaller.
double Reduction(const QRect& region, int count)
{
    const int longer = std::max(region.right - region.left + 1, region.bottom - region.top + 1);
    // The runs share one budget of points: dividing the side by the root of the count divides the
    // points by the count. A region 2000 wide and 500 high among 4 runs gives 645 / 2000 / 2,
    // about 0.16. The count is raised to 1 at least, so zero cannot divide.
    return (double(kMaxSide) / double(longer)) / std::sqrt(double(std::max(count, 1)));
}

// A virtual key and the command it sends. OnKeyDown takes the first entry that matches, so a key
// should stand in the table once.
struct KeyCommand
{
    int key;
    int command;
};
constexpr KeyCommand kKeyCommands[] = {
    {kEnd, 39237},       {kHome, 39236},
    {kLeft, 39231},      {kUp, 39233},
    {kRight, 39232},     {kDown, 39234},
    {kNumPad3, 39246},   {kNumPad4, 39247},
    {kNumPadAdd, 39243}, {kNumPadSubtract, 39244},
    {kF6, 39216},        {kF7, 39217},
    {kF8, 39205},        {kF9, 39204},
};

// Commands of the context menu.
constexpr int kRotationCommand = 39216;
constexpr int kZoomContrastCommand = 39217;
constexpr int kTranslationCommand = 39219;
constexpr int kTranslateXYCommand = 39220;
constexpr int kTranslateXCommand = 39221;
constexpr int kTranslateYCommand = 39222;
constexpr int kTranslateZCommand = 39223;
constexpr int kPeakSelectionCommand = 39275;

// Negative values are mirrored before rounding, so 2.5 gives 3 and -2.5 gives -3; a plain
// floor(value + 0.5) would turn -2.5 into -2.
int RoundHalfAway(double value)
{
    return int(value < 0.0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}
} // namespace

// Hover picks: one at a time; the moves that come while one runs leave only their last point,
// which is picked next, so the read-out ends on the final position.
class Gel3DPane::HoverPick : public DelayedCallback
{
public:
    explicit HoverPick(Gel3DPane& pane) : m_pane(pane) {}
    void Run() override { m_pane.RunHoverPick(); }

    // The latest pointer position in pane coordinates. Each move overwrites it, which is how the
    // points in between are dropped.
    QPoint point;
    // Set by a move and cleared just before its pick, so a move that arrives during the pick sets
    // it again and gets a pick of its own.
    bool pending = false;
    // True while RunHoverPick is in its loop. OnMouseMove then posts nothing, because the loop
    // looks at pending again by itself.
    bool running = false;

private:
    Gel3DPane& m_pane;
};

// SheetDisplayChangeListener

Gel3DPane::SheetDisplayChangeListener::SheetDisplayChangeListener(Gel3DPane& pane, NGridPane& grid)
    : NModificationNotifier::Listener(&grid.GetNotifier()), m_pane(pane), m_grid(grid)
{
}

void Gel3DPane::SheetDisplayChangeListener::OnNotify()
{
    if (GetObject() == nullptr)
        return;
    Sheet* sheet = m_pane.GetReport().GetReportSheet();
    if (sheet != nullptr)
    {
        NDynamicArray<GelStackPane*> stacks;
        sheet->GetStacks(stacks);
        // The sheet's order is taken over only when its single stack holds this grid and as many
        // panes as there are runs. Otherwise the notification just repaints, since ReorderRuns
        // drops each run whose pane it does not find.
        if (stacks.GetCount() == 1 && &stacks[0]->GetInnerGrid() == &m_grid &&
            stacks[0]->GetPaneCount() == m_pane.GetRunCount())
            m_pane.ReorderRuns();
    }
    m_pane.Invalidate();
}

// Gel3DPane

const NRuntimeInfo Gel3DPane::s_runtimeInfo("Gel3DPane");

int Gel3DPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Gel3DPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Gel3DPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

Gel3DPane::Gel3DPane(QBaseWindow& window, Gel3DPaneReport& report)
    : QRootPane(window, QResource(kPlaceholderId), false, OpenGL{}), m_report(report)
{
    Construct();
}

Gel3DPane::Gel3DPane(Gel3DPaneReport& report) : QRootPane(false, true, OpenGL{}), m_report(report)
{
    Construct();
}

// Common part of both constructors. The base class has been built by then, so the scene can be
// given its OpenGL surface, and the listeners come after the layout, scene and hover pick exist.
void Gel3DPane::Construct()
{
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundColour));
    m_layout = std::make_unique<Gel3DPaneLayout>();
    m_scene = std::make_unique<RenderImage3D>(GetGLSurface());
    m_hoverPick = std::make_unique<HoverPick>(*this);
    RegisterSheetListeners();
    // Two lights whose elevation follows the view.
    const float followsView = -std::numeric_limits<float>::max();
    m_scene->AddLight(90, 90, 90, 20.0f, followsView, true, 180.0f);
    m_scene->AddLight(90, 90, 90, -20.0f, followsView, true, 180.0f);
    m_scene->SetAmbientLight(90, 90, 90);
    m_scene->material.Set(0.1f, 0.5f, 0.0f, 0.0f);
}

Gel3DPane::~Gel3DPane()
{
    // Whatever could call back into the pane goes first: the listeners, the hover pick and the
    // delayed callbacks. Only then are the runs and the scene taken apart.
    m_sheetListeners.clear();
    m_hoverPick.reset();
    // OnMouseWheel schedules RestoreCursor with this pane as its argument; a callback left in the
    // queue would run on a destroyed pane.
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_currentRun = m_referenceRun = nullptr;
    // The scene images go with the scene, which makes the shared context current for it.
    m_scene->RemoveAllImages();
    m_runs.clear();
    m_scene.reset();
    m_layout.reset();
}

// Adds one listener for the sheet's stack grid and one for the inner grid of each stack. It runs
// from Construct, so it covers the stacks the sheet has at that moment; without a report sheet
// there are no listeners.
void Gel3DPane::RegisterSheetListeners()
{
    Sheet* sheet = m_report.GetReportSheet();
    if (sheet == nullptr)
        return;
    m_sheetListeners.push_back(
        std::make_unique<SheetDisplayChangeListener>(*this, sheet->GetStackGrid()));
    NDynamicArray<GelStackPane*> stacks;
    sheet->GetStacks(stacks);
    for (int i = stacks.GetCount() - 1; i >= 0; --i)
        m_sheetListeners.push_back(
            std::make_unique<SheetDisplayChangeListener>(*this, stacks[i]->GetInnerGrid()));
}

// Runs

int Gel3DPane::IndexOfRun(const Gel3DPane_Gel* run) const
{
    for (std::size_t i = 0; i < m_runs.size(); ++i)
        if (m_runs[i].get() == run)
            return int(i);
    // StepRun relies on -1 for a run that is null or not held: one step forward from -1 lands on
    // 0, and one step back wraps to the last run.
    return -1;
}

// The image test keeps a null image, such as a click beside all cells may yield, from matching
// anything.
Gel3DPane_Gel* Gel3DPane::FindRun(const RenderImage3D_Image* image) const
{
    for (const auto& run : m_runs)
        if (image != nullptr && run->GetImage() == image)
            return run.get();
    return nullptr;
}

Gel3DPane_Gel* Gel3DPane::FindRunOfPane(const GelPane* gelPane) const
{
    if (gelPane == nullptr)
        return nullptr;
    for (const auto& run : m_runs)
        if (run->GetPane() == gelPane)
            return run.get();
    return nullptr;
}

// Puts the runs in the order of the sheet's panes. Each pane takes its run out of m_runs, which
// leaves a null pointer there; what is not null after the loop belongs to no pane of the sheet.
void Gel3DPane::ReorderRuns()
{
    Sheet* sheet = m_report.GetReportSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    std::vector<std::unique_ptr<Gel3DPane_Gel>> ordered;
    for (GelPane* gelPane : panes)
        for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it)
            if (*it != nullptr && (*it)->GetPane() == gelPane)
            {
                // The search goes from the back and stops at the first match, so if two runs share
                // a pane, the later one is taken. The moved-out slot stays in m_runs as null,
                // which is why both loops test for it.
                ordered.push_back(std::move(*it));
                break;
            }
    // Runs whose pane left the sheet keep their scene image until the next load, but no
    // longer count as runs.
    for (auto& run : m_runs)
        if (run != nullptr)
        {
            // A dropped run must not stay current or reference: the two pointers are expected to
            // name runs in m_runs, and IndexOfRun would no longer find it.
            if (run.get() == m_currentRun)
                m_currentRun = nullptr;
            if (run.get() == m_referenceRun)
                m_referenceRun = nullptr;
            // A viewport of zero size hides the image that the scene still holds. PlaceViewports
            // walks m_runs only, so it does not give the dropped run a size again.
            run->GetImage()->view.width = run->GetImage()->view.height = 0;
            // The run is kept alive here because its image is still in the scene; RemoveAllRuns
            // destroys it after the scene has let go of its images.
            m_droppedRuns.push_back(std::move(run));
        }
    m_runs = std::move(ordered);
}

// Empties the scene but remembers which panes were current and reference, so that LoadRuns can
// choose them again. The shared extents go back to zero, which also makes ChangeContrast and
// SetContrast return at once.
void Gel3DPane::RemoveAllRuns()
{
    const auto remember = [](Gel3DPane_Gel* run, GelPane*& pane, Listener::Node& watch)
    {
        // Without a run the earlier memory stays as it is, so a load that yields no runs does not
        // lose the choice for the one after it.
        if (run == nullptr)
            return;
        pane = run->GetPane();
        // The remembered pane is a bare pointer and may be destroyed before the next load.
        // LoadRuns uses it only while this watch still has a target.
        watch.Observe(pane != nullptr ? &pane->GetWatchers() : nullptr);
    };
    remember(m_currentRun, m_rememberedCurrent, m_currentWatch);
    remember(m_referenceRun, m_rememberedReference, m_referenceWatch);
    // The scene gives up its images before the runs are destroyed; the other way round it could be
    // left holding images of runs that no longer exist.
    m_scene->RemoveAllImages();
    m_runs.clear();
    m_droppedRuns.clear();
    m_currentRun = m_referenceRun = nullptr;
    m_maxRange = 0.0f;
    m_minBase = 0.0f;
    m_maxSize = 0;
    Invalidate();
}

// Appends a run and takes the image over; on false the image is gone as well. Heights and scales
// depend on all runs together, so they are not updated here: LoadRuns does it once after its loop.
bool Gel3DPane::AddRun(GelPane* gelPane, const QRect& region,
                       std::unique_ptr<NImage<std::uint16_t>> image)
{
    // A single row or column has no spacing to map the run's points with.
    if (image == nullptr || !RenderImage3D_Image::IsUsable(region, *image))
        return false;
    m_runs.push_back(std::make_unique<Gel3DPane_Gel>(*this, gelPane, region, std::move(image)));
    return true;
}

// The size at which a region is read. A region within its share of the points keeps its own size;
// a larger one gets its width from the reduction and its height from the displayed shape. With one
// run, 2000 by 500 shown as 800 by 400 becomes 645 by 322, and without a displayed shape 645 by
// 161.
QPoint Gel3DPane::ReducedSize(const QRect& region, const QRect& displayed, int count)
{
    int width = region.right - region.left + 1;
    int height = region.bottom - region.top + 1;
    const double s = Reduction(region, count);
    if (s < 1.0)
    {
        const int dataWidth = width;
        const int dataHeight = height;
        width = RoundHalfAway(width * s);
        // A view that shows nothing of the region, or cannot map it, has no aspect: the
        // data's then.
        double aspect = 0.0;
        if (DisplayedAspect(displayed, aspect))
            height = int(std::trunc(width * aspect));
        else
            height = int(std::trunc(double(width) * dataHeight / dataWidth));
        // A very flat shape can truncate to 0 or 1 rows, and a plane needs at least two to have
        // any spacing.
        height = std::max(height, 2);
    }
    return QPoint(width, height);
}

// Follows the region through frame, warp and zoom and stops at the first stage that fails. What it
// returns then is unmapped or empty, which DisplayedAspect answers with false, so callers need no
// separate error path.
QRect Gel3DPane::DisplayedRect(const GelPane& gelPane, const QRect& region)
{
    // A corner the frame or the warp cannot map stays unmapped: zooming would hide it.
    const auto unmapped = [](const QRect& r)
    {
        return r.left == kNoPoint.x || r.top == kNoPoint.y || r.right == kNoPoint.x ||
               r.bottom == kNoPoint.y;
    };
    const QRect frame = gelPane.GelToPaneRect(region);
    if (unmapped(frame))
        return frame;
    const QRect warped = gelPane.WarpRect(frame);
    if (unmapped(warped))
        return warped;
    if (warped.IsEmpty())
        return warped;
    // Through the zoom, as the selection box is drawn: the view pixels of the corner pixels'
    // centres.
    return gelPane.ModelToViewRect(region);
}

// Replaces all runs by those of data. An entry that has no pane, an inverted region, no data
// access, too small a target or a failed read is skipped without a message, and the rest still
// load.
void Gel3DPane::LoadRuns(const std::vector<Gel3DPaneReport::Data>& data)
{
    ShowProgress progress(NStr("3D View"), NStr("Updating 3D View. Please wait..."), 1, false, 0.1,
                          false, false, -1, ShowProgress::kStatusBar);
    RemoveAllRuns();
    // All entries count, including those skipped below, so with four entries and one failure the
    // other three are still read at the share of four.
    const int count = int(data.size());
    for (const Gel3DPaneReport::Data& entry : data)
    {
        if (entry.pane == nullptr || entry.region.right < entry.region.left ||
            entry.region.bottom < entry.region.top)
            continue;
        GelPane& gelPane = *entry.pane;
        Gel& gel = gelPane.GetGel();
        QRect region = entry.region;
        Sheet* sheet = gelPane.GetSheet();
        // With a display mass step one shown column stands for several data columns. The region is
        // widened to whole steps, from the first column of the left step to the last of the right
        // one, so that no shown column is built from part of its data.
        const bool massStep =
            gel.HasSpectraFile() && sheet != nullptr && sheet->UsesDisplayMassStep();
        if (massStep)
        {
            const double step = sheet->GetDisplayMassStep();
            int first = 0, middle = 0, last = 0;
            // A negative answer means that the edge has no step column; that edge then keeps the
            // requested position.
            const int leftColumn = gel.GetMassStepColumn(region.left, step);
            const int rightColumn = gel.GetMassStepColumn(region.right, step);
            if (leftColumn >= 0)
            {
                gel.GetMassStepColumnRange(leftColumn, step, first, middle, last);
                region.left = first;
            }
            if (rightColumn >= 0)
            {
                gel.GetMassStepColumnRange(rightColumn, step, first, middle, last);
                region.right = last;
            }
        }
        // The shape comes from the region as asked for, while the size to read comes from the
        // widened one.
        const QRect displayed = DisplayedRect(gelPane, entry.region);
        const QPoint target = ReducedSize(region, displayed, count);
        MSDataAccess* access = gel.GetDataAccess();
        // A plane needs two points each way, so a target narrower or lower than that is not read
        // at all.
        if (access == nullptr || target.x < 2 || target.y < 2)
            continue;
        NImage<std::int32_t> frame;
        if (!access->ReadRegion(region.left, region.top, region.right, region.bottom, target, frame,
                                nullptr))
            continue;
        auto image = std::make_unique<NImage<std::uint16_t>>();
        gel.BuildDisplayImage(region, frame, false, gelPane.IsTransposed(), *image);
        // The plane takes the shape the pane shows: the read keeps the data's scans, and the
        // display mass step rebins the columns.
        double aspect = 0.0;
        // The order of the two tests matters: m_runs.back() is this entry's run only if AddRun has
        // just appended it.
        if (AddRun(&gelPane, region, std::move(image)) && DisplayedAspect(displayed, aspect))
            m_runs.back()->SetDisplayedAspect(aspect);
    }
    // The reference run is set first because SetCurrentRun avoids it when it chooses. A pane
    // destroyed since the last load is passed as null, which selects the default run.
    SetReferenceRun(m_referenceWatch.GetTarget() != nullptr ? m_rememberedReference : nullptr);
    SetCurrentRun(m_currentWatch.GetTarget() != nullptr ? m_rememberedCurrent : nullptr);
    if (!m_runs.empty())
    {
        // NormaliseHeights comes first because it finds m_maxSize, which UpdateSizeMode divides by
        // when sizes are normalized.
        NormaliseHeights();
        UpdateSizeMode();
        m_scene->dirty = true;
    }
    // Runs on the empty path as well; otherwise a load without usable data would leave the pane
    // showing its updating text.
    SetUpdating(false);
}

// Current and reference run

void Gel3DPane::SetCurrentRun(GelPane* gelPane)
{
    Gel3DPane_Gel* run = FindRunOfPane(gelPane);
    if (run == nullptr || run == m_referenceRun)
    {
        run = nullptr;
        if (!m_runs.empty())
            run = m_runs[0].get() == m_referenceRun && m_runs.size() >= 2 ? m_runs[1].get()
                                                                          : m_runs[0].get();
    }
    m_currentRun = run;
    m_scene->currentImage = run != nullptr ? run->GetImage() : nullptr;
    Invalidate();
}

// Falls back to the second run, leaving the first for SetCurrentRun, and to none when there are
// fewer than two. The current run is not moved out of the way here, so set the reference before
// the current run.
void Gel3DPane::SetReferenceRun(GelPane* gelPane)
{
    Gel3DPane_Gel* run = FindRunOfPane(gelPane);
    if (run == nullptr)
        run = m_runs.size() >= 2 ? m_runs[1].get() : nullptr;
    m_referenceRun = run;
    m_scene->SetReferenceImage(run != nullptr ? run->GetImage() : nullptr);
    Invalidate();
}

// Moves the current run by one place and wraps at both ends; a direction of zero counts as
// backwards.
void Gel3DPane::StepRun(int direction)
{
    const int count = GetRunCount();
    if (count == 0)
    {
        m_currentRun = nullptr;
        m_scene->currentImage = nullptr;
        Invalidate();
        return;
    }
    int index = IndexOfRun(m_currentRun);
    const auto step = [&]
    {
        if (direction > 0)
            index = index + 1 >= count ? 0 : index + 1;
        else
            index = index - 1 < 0 ? count - 1 : index - 1;
    };
    step();
    // In transparent mode the current run is seen together with the reference, so the reference is
    // stepped over. One extra step is enough, as only one run is the reference: with three runs
    // and reference 1, going forward from 0 ends at 2.
    if (m_transparent)
    {
        m_scene->dirty = true;
        if (m_runs[std::size_t(index)].get() == m_referenceRun)
            step();
    }
    m_currentRun = m_runs[std::size_t(index)].get();
    m_scene->currentImage = m_currentRun->GetImage();
    Invalidate();
}

void Gel3DPane::NextRun()
{
    StepRun(1);
}

void Gel3DPane::PreviousRun()
{
    StepRun(-1);
}

// Stacked runs all get the whole pane as their viewport, and a click no longer changes the current
// run. Turning it on therefore picks the first run that is not the reference; turning it off keeps
// the current run.
void Gel3DPane::SetStacked(bool on)
{
    m_stacked = on;
    m_scene->stacked = on;
    if (on)
        for (const auto& run : m_runs)
            if (run.get() != m_referenceRun)
            {
                m_currentRun = run.get();
                m_scene->currentImage = run->GetImage();
                break;
            }
    Invalidate();
}

void Gel3DPane::SetTransparentMode(bool on)
{
    // The mode needs a current run that differs from the reference. With fewer than two runs the
    // call leaves the mode unchanged; turning it off has no such condition.
    if (on)
    {
        if (m_runs.size() < 2)
            return;
        for (const auto& run : m_runs)
            if (run.get() != m_referenceRun)
            {
                m_currentRun = run.get();
                m_scene->currentImage = run->GetImage();
                break;
            }
    }
    m_transparent = on;
    for (const auto& run : m_runs)
        run->GetImage()->ClearFocusHeight();
    m_scene->SetTransparentMode(on);
    Invalidate();
}

void Gel3DPane::SetTransparencyColour(int index)
{
    m_scene->SetTransparencyColor(index);
    Invalidate();
}

int Gel3DPane::GetTransparencyColour() const
{
    return m_scene->transparencyColour;
}

void Gel3DPane::SetOpacity(float alpha)
{
    m_scene->SetTransparency(alpha);
    Invalidate();
}

float Gel3DPane::GetOpacity() const
{
    return m_scene->transparency;
}

void Gel3DPane::ChangeOpacity(int steps)
{
    // One step is a tenth, and the ends hold: two steps up from 0.9 stay at 1.0.
    SetOpacity(std::clamp(m_scene->transparency + float(steps) * 0.1f, 0.0f, 1.0f));
}

// View operations

void Gel3DPane::SetViewAngles(int azimuth, int elevation)
{
    m_scene->SetViewAngles(float(azimuth), float(elevation));
    Invalidate();
}

void Gel3DPane::GetViewAngles(int& azimuth, int& elevation) const
{
    float a = 0.0f, e = 0.0f;
    m_scene->GetViewAngles(a, e);
    // Brings the azimuth into 0 to 359 for angles down to -360: -30 becomes 330 and 360 becomes 0.
    // The elevation is only rounded.
    azimuth = (RoundHalfAway(a) + 360) % 360;
    elevation = RoundHalfAway(e);
}

void Gel3DPane::Rotate(int elevationDelta, int azimuthDelta)
{
    int azimuth = 0, elevation = 0;
    GetViewAngles(azimuth, elevation);
    // The elevation stops at the horizon and straight above, while the azimuth turns freely. The
    // remainder keeps its sign, so 10 turned by -30 is set as -20 and read back by GetViewAngles
    // as 340.
    elevation = std::clamp(elevation + elevationDelta, 0, 90);
    azimuth = (azimuth + azimuthDelta) % 360;
    SetViewAngles(azimuth, elevation);
}

float Gel3DPane::GetZoom() const
{
    // SetZoom gives all three axes the same factor, so one of them stands for the zoom.
    return m_scene->GetZoom().x;
}

void Gel3DPane::SetZoom(float zoom)
{
    m_scene->SetZoom(Point3D(zoom, zoom, zoom));
    Invalidate();
}

// Steps multiply, so a zoom feels the same at any size: the 10 steps of one wheel notch enlarge by
// 1.005 to the 10th, about 5 percent. Steps down use the reciprocal, so they undo as many steps up
// unless the limits 0.1 and 100 cut in between.
void Gel3DPane::Zoom(int steps)
{
    if (steps == 0)
        return;
    (void)SetViewCursor(steps >= 1 ? 47 : 48);
    const double factor = steps > 0 ? std::pow(1.005, steps) : std::pow(1.0 / 1.005, -steps);
    SetZoom(float(std::clamp(double(GetZoom()) * factor, 0.1, 100.0)));
}

// The runs that contrast and translation act on, decided by the modifier keys at the time of the
// call. It is empty when the chosen run does not exist, and the callers' loops then do nothing.
std::vector<Gel3DPane_Gel*> Gel3DPane::TargetRuns() const
{
    std::vector<Gel3DPane_Gel*> runs;
    switch (GetTargetRuns())
    {
    case kCurrentRun:
        if (m_currentRun != nullptr)
            runs.push_back(m_currentRun);
        break;
    case kReferenceRun:
        if (m_referenceRun != nullptr)
            runs.push_back(m_referenceRun);
        break;
    default:
        for (const auto& run : m_runs)
            runs.push_back(run.get());
    }
    return runs;
}

void Gel3DPane::ChangeContrast(int steps)
{
    // The largest range is zero without runs or when all of them are flat; there is no height to
    // scale then.
    if (m_maxRange == 0.0f)
        return;
    const int target = GetTargetRuns();
    const bool up = steps > 0;
    int cursor = 0;
    // The last branch needs no variant for the opaque mode, because GetTargetRuns answers the
    // reference run only in transparent mode.
    if (target == kAllRuns)
        cursor = up ? 34 : 36;
    else if (target == kCurrentRun)
        cursor = m_transparent ? (up ? 40 : 41) : (up ? 35 : 37);
    else
        cursor = up ? 38 : 39;
    (void)SetViewCursor(cursor);
    // Up and down are not exact inverses: ten steps up give about 1.105 and ten down about 0.904,
    // together 0.999. Zero steps give a factor of 1.
    const double factor = up ? std::pow(1.01, steps) : std::pow(0.99, -steps);
    for (Gel3DPane_Gel* run : TargetRuns())
        run->SetContrast(float(double(run->GetContrast()) * factor));
    Invalidate();
}

void Gel3DPane::SetContrast(float value)
{
    if (m_maxRange == 0.0f)
        return;
    for (Gel3DPane_Gel* run : TargetRuns())
        run->SetContrast(value);
    Invalidate();
}

// Moves the focus of the target runs by a drag in pixels, along the axes that the tool allows. It
// asks for no repaint itself, so the caller has to draw afterwards.
void Gel3DPane::Translate(const QPoint& displacement)
{
    const int target = GetTargetRuns();
    (void)SetViewCursor(target == kAllRuns        ? 30
                        : target == kReferenceRun ? 32
                        : m_transparent           ? 33
                                                  : 31);
    int azimuth = 0, elevation = 0;
    GetViewAngles(azimuth, elevation);
    // Seen from straight above, a shift in height runs along the line of sight and has no
    // direction on the screen that a drag could follow.
    if (m_tool == kTranslateZ && elevation == 90)
        return;
    const double a = azimuth * M_PI / 180.0;
    const double e = elevation * M_PI / 180.0;
    const double dx = displacement.x;
    const double dy = displacement.y;
    // The drag is turned by the azimuth so that the runs follow the pointer however the plane is
    // rotated. At azimuth 90 a sideways drag of 10 gives dxr 0 and dyr 10, so it moves the other
    // plane axis.
    const double dxr = dx * std::cos(a) - dy * std::sin(a);
    const double dyr = dy * std::cos(a) + dx * std::sin(a);
    // Heights look shortened by the cosine of the elevation, so the drag is lengthened by it: at
    // 60 degrees 10 pixels count as 20. The floor of 0.01 keeps the division finite at 90 degrees,
    // where the height tool has already returned.
    const double dzr = dy / std::max(std::cos(e), 0.01);
    const double h = double(GetZoom()) * 0.5;
    for (Gel3DPane_Gel* run : TargetRuns())
    {
        ImageView3D& view = run->GetImage()->view;
        // Pixels per unit of focus, before the run's own scale. A viewport of 400 by 300 at zoom 2
        // gives 400, so a drag of 40 pixels at scale 1 moves the focus by 0.1. A hidden run has no
        // viewport and is passed over rather than divided by zero.
        const double d = h * std::max(view.width, view.height);
        if (d <= 0.0)
            continue;
        Point3D& focus = view.focus;
        const Point3D& scale = view.scale;
        if ((m_tool == kTranslateX || m_tool == kTranslateXY) && scale.x != 0.0f)
            focus.x = float(focus.x + dxr / (scale.x * d));
        if ((m_tool == kTranslateY || m_tool == kTranslateXY) && scale.z != 0.0f)
            focus.z = float(focus.z - dyr / (scale.z * d));
        if (m_tool == kTranslateZ && scale.y != 0.0f)
            focus.y = float(focus.y + dzr / (scale.y * d));
    }
}

void Gel3DPane::ShowDefaultView()
{
    SetViewAngles(25, 45);
    SetZoom(1.0f);
    SetContrast(1.0f);
    for (const auto& run : m_runs)
        run->GetImage()->view.focus = Point3D(0.5f, 0.0f, 0.5f);
}

// Two passes, because each run is placed relative to all of them: the first finds the largest
// range, the lowest base and the longest plane side, the second applies them. It has to be
// repeated whenever the set of runs changes.
void Gel3DPane::NormaliseHeights()
{
    m_maxRange = 0.0f;
    m_minBase = std::numeric_limits<float>::max();
    m_maxSize = 0;
    for (const auto& run : m_runs)
    {
        m_maxRange = std::max(m_maxRange, run->GetRange());
        m_minBase = std::min(m_minBase, run->GetBase());
        const QPoint plane = run->GetPlaneSize();
        m_maxSize = std::max({m_maxSize, plane.x, plane.y});
    }
    for (const auto& run : m_runs)
    {
        run->SetContrast(run->GetContrast());
        // A flat run lies on the plane: it has no range to lift its base by.
        const float range = run->GetRange();
        // Lifts a run by the distance of its base from the lowest one, in units of its own range.
        // With bases 100 and 300 and a range of 400, the second run gets -0.5 and the first stays
        // at 0.
        run->GetImage()->view.focus.y = range > 0.0f ? -(run->GetBase() - m_minBase) / range : 0.0f;
    }
}

// Sets the scale of each plane. For a plane of 200 by 100 the scales are 1 and 0.5; with
// normalized sizes and a longest side of 400 among the runs they are 0.5 and 0.25. Square size
// gives both axes the value of the longer one.
void Gel3DPane::UpdateSizeMode()
{
    for (const auto& run : m_runs)
    {
        const QPoint plane = run->GetPlaneSize();
        const int w = plane.x;
        const int h = plane.y;
        const int m = std::max(w, h);
        const int c = m_normalizedSize ? m_maxSize : m;
        if (c <= 0)
            continue;
        Point3D& scale = run->GetImage()->view.scale;
        if (m_squareSize)
            scale.x = scale.z = float(m) / float(c);
        else
        {
            scale.x = float(w) / float(c);
            scale.z = float(h) / float(c);
        }
    }
    // Comes after the loop so that the scene works out its depth range from the new scales of all
    // runs.
    m_scene->UpdateDepthRange();
}

// Tools and cursor

void Gel3DPane::SetTool(int tool)
{
    m_tool = tool;
    UpdateCursor();
}

int Gel3DPane::GetModifierKeys() const
{
    // During a drag the keys handed over by the mouse task count, not the keyboard's state, so
    // target runs and cursor follow what the task reported.
    return m_mouseTaskActive ? m_taskKeys : ::GetModifierKeys();
}

void Gel3DPane::SetMouseTaskActive(bool active, int keys)
{
    m_mouseTaskActive = active;
    m_taskKeys = active ? keys : 0;
}

int Gel3DPane::GetTargetRuns() const
{
    const int keys = GetModifierKeys();
    const bool shift = (keys & NMouseEvent::kShift) != 0;
    const bool ctrl = (keys & NMouseEvent::kControl) != 0;
    const bool any =
        (keys & (NMouseEvent::kShift | NMouseEvent::kControl | NMouseEvent::kAlt)) != 0;
    // Control means the current run in either mode. In opaque mode Shift and Alt mean it too; in
    // transparent mode Shift means the reference run, and Alt alone still leaves all runs as the
    // target.
    if (ctrl || (any && !m_transparent))
        return kCurrentRun;
    if (shift)
        return kReferenceRun;
    return kAllRuns;
}

int Gel3DPane::GetToolCursor() const
{
    switch (m_tool)
    {
    case kRotation:
        return 29;
    case kZoomContrast:
        return 46;
    case kPeakSelection:
        return 2;
    default:
        break;
    }
    // Only the translation tools get here; their cursor shows which runs would move. The numbers
    // match those in Translate and must be changed together.
    const int target = GetTargetRuns();
    if (target == kCurrentRun)
        return m_transparent ? 33 : 31;
    return target == kReferenceRun ? 32 : 30;
}

void Gel3DPane::UpdateCursor()
{
    (void)SetViewCursor(GetToolCursor());
}

// Has the plain function form that the delayed callback needs; the pointer must be the same pane
// that was given to Schedule.
void Gel3DPane::RestoreCursor(void* pane)
{
    static_cast<Gel3DPane*>(pane)->UpdateCursor();
}

// Display switches

void Gel3DPane::SetShowAxes(bool show)
{
    // This switch and the ones that follow, down to SetNormalizedSize, request no repaint
    // themselves, so several can be set before one frame is drawn.
    m_scene->SetShowAxes(show);
}

bool Gel3DPane::GetShowAxes() const
{
    return m_scene->showAxes;
}

void Gel3DPane::SetShowGrid(bool show)
{
    m_scene->SetShowGrid(show);
}

bool Gel3DPane::GetShowGrid() const
{
    return m_scene->showGrid;
}

void Gel3DPane::SetPeakShape(int shape)
{
    m_scene->SetPeakShape(shape);
}

int Gel3DPane::GetPeakShape() const
{
    return m_scene->peakShape;
}

void Gel3DPane::SetWireframe(bool on)
{
    m_scene->SetWireframe(on);
}

bool Gel3DPane::GetWireframe() const
{
    return m_scene->wireframe;
}

void Gel3DPane::SetSmooth(bool on)
{
    m_scene->SetSmooth(on);
}

bool Gel3DPane::GetSmooth() const
{
    return m_scene->smooth;
}

void Gel3DPane::SetLights(bool on)
{
    m_scene->SetLights(on);
}

bool Gel3DPane::GetLights() const
{
    return m_scene->lights;
}

void Gel3DPane::SetPixels(bool on)
{
    m_scene->SetPixels(on);
}

bool Gel3DPane::GetPixels() const
{
    return m_scene->pixels;
}

void Gel3DPane::SetPalette(int index)
{
    m_palette = index;
    m_scene->SetPalette(index);
}

void Gel3DPane::SetShowCoordinates(bool show)
{
    m_showCoordinates = show;
}

void Gel3DPane::SetSquareSize(bool on)
{
    m_squareSize = on;
    UpdateSizeMode();
}

void Gel3DPane::SetNormalizedSize(bool on)
{
    m_normalizedSize = on;
    UpdateSizeMode();
}

bool Gel3DPane::IsCurrentScene() const
{
    return RenderImage3D::GetCurrentScene() == m_scene.get();
}

// Drawing

NString Gel3DPane::GetEmptyText() const
{
    // The sentence is put together from parts. In region mode with hidden views it reads: Nothing
    // to draw in 3D View because no region is defined and displayed on the visible view.
    NString text("Nothing to draw in 3D View");
    const int mode = m_report.GetSynchronizationMode();
    if (mode == Gel3DPaneReport::kRegion)
        text.Append(NStr(" because no region is defined"));
    else if (mode == Gel3DPaneReport::kPeaks)
        text.Append(NStr(" because no peaks are selected"));
    text.Append(NStr(" and displayed"));
    if (m_report.HasHiddenViews())
        text.Append(NStr(" on the visible view"));
    text.Append(NStr("."));
    return text;
}

void Gel3DPane::SetUpdating(bool updating)
{
    if (updating == m_updating)
        return;
    m_updating = updating;
    Invalidate();
}

// Gives each run its part of the pane. It runs before each render and each pick, so that both use
// the present pane size and layout. Translate reads the same widths and heights for its pixel
// scale.
void Gel3DPane::PlaceViewports()
{
    const QPoint size = GetSize();
    m_scene->viewport = QRect(0, 0, size.x - 1, size.y - 1);
    if (!m_stacked)
        m_layout->Compute(*this);
    for (std::size_t i = 0; i < m_runs.size(); ++i)
    {
        ImageView3D& view = m_runs[i]->GetImage()->view;
        QRect cell = QRect(0, 0, size.x - 1, size.y - 1);
        // A run without a cell gets the empty rectangle and thereby a viewport of zero size, which
        // hides it instead of leaving it where it was last drawn.
        if (!m_stacked)
            cell = i < m_layout->cells.size() ? m_layout->cells[i] : kEmptyRect;
        view.x = cell.left;
        view.y = cell.top;
        view.width = cell.IsEmpty() ? 0 : cell.right - cell.left + 1;
        view.height = cell.IsEmpty() ? 0 : cell.bottom - cell.top + 1;
    }
}

void Gel3DPane::DrawEmpty(QDrawContext& context)
{
    const QPoint size = GetSize();
    context.FillRectRGB(QRect(0, 0, size.x - 1, size.y - 1), GetBackgroundColor());
    context.SetFont(m_report.GetReportFont());
    if (m_updating)
    {
        context.DrawText(QPoint(0, 0), NStr(" Updating..."), kFocusedTextColour, kTextBackground,
                         0);
        return;
    }
    // The peer may be null, in which case the text is drawn as without focus.
    const bool focused = GetPeer() != nullptr && GetPeer()->HasFocus();
    context.DrawText(QPoint(10, 10), GetEmptyText(), focused ? kFocusedTextColour : kTextColour,
                     kTextBackground, 0);
}

void Gel3DPane::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    if (m_runs.empty() || m_updating)
    {
        DrawEmpty(context);
        return;
    }
    PlaceViewports();
    // With an offscreen target current, the scene's picture has to end up in the given context, so
    // it is copied there. Otherwise the scene renders to its own surface, and only the clip of the
    // context is set.
    if (XOffscreenTarget::GetCurrent() != nullptr)
        m_scene->CopyImage(context);
    else
    {
        m_scene->Render();
        context.ClipToView(*this);
    }
}

void Gel3DPane::DrawOpenGL()
{
    if (!m_runs.empty() && !m_updating)
    {
        PlaceViewports();
        m_scene->Render();
        return;
    }
    // Without runs (or while updating) the text is drawn into a buffer that is copied into the back
    // buffer: a paint context on an OpenGL window is not reliable.
    const QPoint size = GetSize();
    QGLSurface* surface = GetGLSurface();
    // The GL calls below act on whichever context is current, so nothing is drawn unless this
    // pane's surface could be made current.
    if (size.x <= 0 || size.y <= 0 || surface == nullptr || !surface->MakeCurrent())
        return;
    XPixelBuffer buffer(size.x, size.y);
    {
        XBufferDrawContext context(buffer, this);
        DrawEmpty(context);
    }
    std::vector<std::uint32_t> rows(std::size_t(size.x) * std::size_t(size.y));
    // The rows are turned over because glDrawPixels starts at the bottom while the buffer starts
    // at the top: with a height of 100, output row 0 is buffer row 99.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(buffer.GetRow(size.y - 1 - y), size.x,
                    rows.begin() + std::ptrdiff_t(y) * size.x);
    // With both matrices at identity, the raster position (-1, -1) is the lower left corner of the
    // viewport, so the picture covers the pane exactly.
    glViewport(0, 0, size.x, size.y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Pixels drawn by glDrawPixels pass the depth test too; left on, depth values of an earlier
    // frame could hide parts of the text.
    glDisable(GL_DEPTH_TEST);
    glRasterPos2f(-1.0f, -1.0f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(size.x, size.y, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glEnable(GL_DEPTH_TEST);
    glFinish();
    surface->SwapBuffers();
    // The scene's state is to be applied again before its next frame.
    RenderImage3D::ForgetCurrentScene();
}

// Draws at once instead of waiting for a paint, so that wheel and hover show their effect
// immediately. Without an OpenGL surface it does nothing.
void Gel3DPane::RenderFrame()
{
    if (GetGLSurface() != nullptr)
        DrawOpenGL();
}

void Gel3DPane::NotifyHostFocus(bool focused)
{
    QRootPane::NotifyHostFocus(focused);
    // The colour of the empty text depends on the focus, so a change of focus needs a repaint.
    Invalidate();
}

// Input

bool Gel3DPane::OnKeyDown(int key)
{
    // Escape is handled here rather than through the table, as it stops the animations directly.
    // Each key is reported as handled, even one that has no command.
    if (key == kEsc)
    {
        m_report.StopAnimations();
        return true;
    }
    for (const KeyCommand& entry : kKeyCommands)
        if (entry.key == key)
        {
            QMessage message(entry.command, true);
            (void)m_report.HandlePaneCommand(message);
            break;
        }
    return true;
}

// The same pairs as OnKeyDown uses, for callers outside. The table is built on the first call and
// lives until the program ends, so the reference stays valid.
const std::vector<std::pair<int, int>>& Gel3DPane::GetKeyTable()
{
    static const std::vector<std::pair<int, int>> table = []
    {
        std::vector<std::pair<int, int>> t;
        for (const KeyCommand& entry : kKeyCommands)
            t.emplace_back(entry.key, entry.command);
        return t;
    }();
    return table;
}

bool Gel3DPane::OnMouseWheel(const NMouseEvent& event)
{
    // Zoom puts up a zoom cursor, and a wheel turn has no end that could take it back; the delayed
    // call restores the tool's cursor.
    QDelayedCallbackManager::Get().Schedule(0.5, &Gel3DPane::RestoreCursor, this);
    Zoom(10 * event.GetNotches());
    RenderFrame();
    return true;
}

// Gives the point to the run that owns image and the undefined point to the others, so at most one
// run shows a position; a null image clears them all. The loop does not stop at the first change,
// since the remaining runs must be updated as well.
bool Gel3DPane::SetMousePosition(const RenderImage3D_Image* image, const QPoint& point)
{
    bool changed = false;
    for (const auto& run : m_runs)
    {
        RenderImage3D_Image* own = run->GetImage();
        if (own->SetMousePosition(own == image ? point : kNoPoint))
            changed = true;
    }
    return changed;
}

bool Gel3DPane::PickForHover(const QPoint& point, RenderImage3D_Image*& image, QPoint& runPoint)
{
    PlaceViewports();
    return m_scene->PickRunPoint(point, true, image, runPoint);
}

void Gel3DPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    handled = true;
    // While a drag is running, cursor and frames belong to its task.
    if (m_mouseTaskActive)
        return;
    UpdateCursor();
    if (!m_showCoordinates || m_runs.empty())
        return;
    m_hoverPick->point = event.GetPositionIn(*this);
    m_hoverPick->pending = true;
    if (!m_hoverPick->running)
        DelayedCallback::Post(m_hoverPick.get());
}

// Picks until no newer point is waiting, then draws one frame for all of the changes. A drag that
// starts meanwhile ends the loop, and a point under which nothing is found clears the position.
void Gel3DPane::RunHoverPick()
{
    if (m_hoverPick->running)
        return;
    m_hoverPick->running = true;
    bool changed = false;
    try
    {
        while (m_hoverPick->pending && !m_mouseTaskActive)
        {
            // Cleared before the pick and not after it; otherwise a move that arrives during the
            // pick would be wiped out and the read-out would stop at an older position.
            m_hoverPick->pending = false;
            const QPoint point = m_hoverPick->point;
            RenderImage3D_Image* image = nullptr;
            QPoint runPoint = kNoPoint;
            if (!PickForHover(point, image, runPoint))
                image = nullptr;
            if (SetMousePosition(image, runPoint))
                changed = true;
        }
    }
    catch (...)
    {
        // If the flag stayed set after an exception, OnMouseMove would post no further pick and
        // the read-out would be dead from then on.
        m_hoverPick->running = false;
        throw;
    }
    m_hoverPick->running = false;
    if (changed)
        RenderFrame();
}

void Gel3DPane::OnMouseLeave()
{
    // Both are needed: clearing pending ends a loop that is already running, and Cancel withdraws
    // a pick that is posted but has not started.
    m_hoverPick->pending = false;
    m_hoverPick->Cancel();
    const bool changed = SetMousePosition(nullptr, kNoPoint);
    // The position is cleared in any case, but a frame is drawn only if a read-out was visible and
    // no drag is drawing its own frames.
    if (!m_mouseTaskActive && m_showCoordinates && changed)
        RenderFrame();
}

bool Gel3DPane::OnMouseDown(const NMouseEvent& event)
{
    if (m_runs.empty())
        return true;
    const QPoint point = event.GetPositionIn(*this);
    PlaceViewports();
    // In the stacked view the runs share one viewport, so the place of a click does not tell them
    // apart. Otherwise the clicked run becomes current before the tool starts, so the drag already
    // acts on it.
    if (!m_stacked)
        if (Gel3DPane_Gel* run = FindRun(m_scene->ImageAt(point, true)))
        {
            m_currentRun = run;
            m_scene->currentImage = run->GetImage();
        }
    if (event.button == NMouseEvent::kRight || event.button == NMouseEvent::kMiddle)
    {
        const int command = ShowToolMenu(MapToScreen(point));
        // Zero or less means that the menu was closed without a choice.
        if (command > 0)
        {
            QMessage message(command, true);
            (void)m_report.HandlePaneCommand(message);
        }
    }
    else if (m_tool == kPeakSelection)
    {
        // Taken from the event, so the keys are those held at the press itself. Shift, Control and
        // Alt all mean the same here: change this peak only.
        const int keys =
            event.keys & (NMouseEvent::kShift | NMouseEvent::kControl | NMouseEvent::kAlt);
        SelectPeakAt(point, keys != 0);
    }
    else
        RunMouseTask(point);
    Invalidate();
    return true;
}

int Gel3DPane::ShowToolMenu(const QPoint& screenPoint)
{
    auto* translation = new Menu();
    translation->Reset(kTranslationCommand, NStr("Translation"), 607, false);
    translation->AddItem(kTranslateZCommand, NStr("Z"), -1, m_tool == kTranslateZ)
        .AddItem(kTranslateYCommand, NStr("Y"), -1, m_tool == kTranslateY)
        .AddItem(kTranslateXCommand, NStr("X"), -1, m_tool == kTranslateX)
        .AddItem(kTranslateXYCommand, NStr("XY"), -1, m_tool == kTranslateXY);
    // Relies on the translation tools having consecutive values from kTranslateXY to kTranslateZ;
    // RunMouseTask tests the same range. A tool added between them would count as a translation.
    const bool translating = m_tool >= kTranslateXY && m_tool <= kTranslateZ;
    Menu menu;
    menu.AddItem(kRotationCommand, NStr("Rotation"), 606, m_tool == kRotation)
        .AddItem(kZoomContrastCommand, NStr("Zoom/Contrast"), 608, m_tool == kZoomContrast)
        .AddSubMenu(translation, translating)
        .AddItem(kPeakSelectionCommand, NStr("Peak selection"), 488, m_tool == kPeakSelection);
    PopUpMenu popUp(menu);
    return popUp.Track(screenPoint);
}

// Each task lives on the stack and so only for the length of this call. A tool outside both groups
// starts no task.
void Gel3DPane::RunMouseTask(const QPoint& point)
{
    if (m_tool == kZoomContrast)
    {
        ContrastZoom3DTask task(*this);
        task.Run(point);
    }
    else if (m_tool == kRotation || (m_tool >= kTranslateXY && m_tool <= kTranslateZ))
    {
        TranslateRotate3DTask task(*this);
        task.Run(point);
    }
}

// Peak selection

bool Gel3DPane::PickForSelection(const QPoint& point, RenderImage3D_Image*& image, QPoint& runPoint)
{
    PlaceViewports();
    return m_scene->PickRunPoint(point, true, image, runPoint);
}

// Finds the peak drawn under a point of the pane and passes it on. A miss is passed on as null and
// not dropped, because a plain click beside all peaks has a meaning too.
void Gel3DPane::SelectPeakAt(const QPoint& point, bool modifierHeld)
{
    const int shape = GetPeakShape();
    if (shape == kNoShape || m_report.IsSynchronizationSuspended())
        return;
    const BaseSpotOverlay* hit = nullptr;
    {
        // The busy state covers the pick and the search only; its scope ends before the
        // synchronizing, which shows its own progress.
        const QBusyState busy;
        RenderImage3D_Image* image = nullptr;
        QPoint runPoint = kNoPoint;
        if (PickForSelection(point, image, runPoint) && image != nullptr)
        {
            const std::vector<const BaseSpotOverlay*>& overlays = image->GetOverlays();
            // The hit test follows the shape on display: crossed peaks are tested in their own
            // mode, all other shapes as outlined or filled.
            const int mode = shape == kCrossed ? SpotOverlayManager::kModeCrossed
                                               : SpotOverlayManager::kModeOutlinedOrFilled;
            // Searched from the back, so where overlays overlap the last one in the list is
            // selected.
            for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
                if (*it != nullptr && (*it)->ContainsPoint(runPoint, mode))
                {
                    hit = *it;
                    break;
                }
        }
    }
    SelectAndSynchronize(hit, modifierHeld);
}

// A modified click toggles one peak and leaves the views alone. A plain click selects the peak,
// centres the panes on it and aligns those that cannot show it. A null overlay with a modifier
// changes nothing, so a near miss does not cost the user a selection built up peak by peak.
void Gel3DPane::SelectAndSynchronize(const BaseSpotOverlay* overlay, bool modifierHeld)
{
    Sheet* sheet = CommandHost::Get().GetCurrentSheet();
    if (overlay == nullptr)
    {
        if (!modifierHeld)
            PushSelectionsUndoOfSheet(sheet, nullptr, false, false);
        return;
    }
    GelPane& peakPane = overlay->GetLayer().GetPane();
    BaseSpot& spot = overlay->GetSpot();
    if (modifierHeld)
    {
        // The undo step is pushed before the selection changes, so that it holds the state to go
        // back to.
        PushSelectionsUndo(peakPane, &GetClickCommand(ClickAction::ModifyUserSelection), false);
        SetPeakSelectionInSheet(peakPane, spot, !overlay->IsSelected());
        return;
    }
    ShowProgress progress(NStr("Synchronize images"), NStr("Synchronizing images. Please wait..."),
                          1, false, 0.1, false, false, -1, ShowProgress::kStatusBar);
    NCmd* command = &GetClickCommand(ClickAction::SelectAndShowObjects);
    NDynamicArray<GelPane*> panes;
    // Without a current sheet the peak's own pane is the only one to move and to record.
    if (sheet != nullptr)
        sheet->GetAllPanes(panes);
    else
        (void)panes.Add(&peakPane);
    (void)PushSelectionsUndoOfPane(peakPane, command, true, false);
    // Selections and view positions are both recorded under the same command before the first of
    // them changes; recorded later, undo would bring back the new state.
    PushSelectionsUndoOfSheet(sheet, command, false, false);
    RecordUndoForEach(panes, command, &GelMoveZoomUndo::Create);
    SetPeakSelectionInSheet(peakPane, spot, true);
    NDynamicArray<GelPaneMS*> unaligned;
    // Panes that cannot centre on the peak by themselves are collected first and then aligned in
    // one call to the pane that was clicked, which by then has had its own turn in this loop if it
    // is on the sheet.
    for (GelPane* pane : panes)
        if (!pane->ShowPeakAtCenter(true))
            (void)unaligned.Add(pane);
    if (unaligned.GetCount() > 0)
        peakPane.SynchronizeOnCenter(unaligned);
    ShowPaneInStack(peakPane);
}
