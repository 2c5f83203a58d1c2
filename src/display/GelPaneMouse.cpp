// The MS-Run pane's presses: the dispatch by mouse mode, scrolling, zooming and measuring, with
// the measure texts.

#include "display/GelPane.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "command/CommandHost.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/DeltaMouseTask.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPaneHost.h"
#include "display/MagnifyMouseTask.h"
#include "display/MagnifyZoneSelectionMouseTask.h"
#include "display/MoveGelParam.h"
#include "display/PaneStatusHost.h"
#include "display/ScrollingMouseTask.h"
#include "display/WarpingManager.h"
#include "display/ZoomGelParam.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "view/NMouseEvent.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
/// Mouse modes the pane acts on.
constexpr int kMoveMode = 0;
constexpr int kZoomMode = 1;
constexpr int kRegionMode = 2;
constexpr int kSelectionMode = 3;
constexpr int kPlotClickMode = 6;
constexpr int kMeasureMode = 7;
constexpr int kLandmarkMode = 8;
constexpr int kAddIsotopesMode = 16;
constexpr int kRemoveIsotopesMode = 17;

/// Shared by every pane and sheet; user-interface thread only.
QPoint s_measureReference = kUnsetPoint;
// One handler serves all panes. While it is null, OnMouseDown reports a press in plot-click mode
// as not handled.
GelPane::PlotClickHandler s_plotClickHandler = nullptr;

NCmd* FindCommand(int number)
{
    return NCommandManager::Instance().FindCommand(number);
}

NView* AsView(NBaseView* view)
{
    // A null view is passed through as null, so ScrollPress can hand over the parent view without
    // testing it first.
    return view != nullptr ? static_cast<NView*>(view->RuntimeCast(NView::s_runtimeInfo))
                           : nullptr;
}

// ScrollPress takes this position before and after its drag; the two points describe the move that
// the followers repeat.
QPoint PositionInParent(const GelPane& pane)
{
    return pane.MapPointTo(QPoint(0, 0), pane.GetParentView());
}

/// The text of an axis extent: 6 significant digits, or "-" without a value at the start.
NString ValueExtent(double start, double end, const NBaseString& unit)
{
    // The extent has no sign: 500.25 to 502.75 and 502.75 to 500.25 both give 2.5. Only the start
    // is tested for a missing value.
    NString text;
    if (start >= 0.0)
        text = NNumberStr(std::fabs(end - start), 6, 3);
    else
        text = "-";
    text.Append(NStr("["), unit, NStr("]"));
    return text;
}

NString PixelExtent(int extent)
{
    NString text(NNumberStr(extent, 0));
    text.Append(NStr("[pix]"));
    return text;
}
} // namespace

// Returns the handler that was installed before, so that a caller can put it back later.
GelPane::PlotClickHandler GelPane::InstallPlotClickHandler(PlotClickHandler handler)
{
    return std::exchange(s_plotClickHandler, handler);
}

// The first taker wins: the middle button scrolls in every mode, then the landmark manager, then
// the delegates, and only then the mouse mode decides. True means that the press was used up,
// which includes presses that are swallowed without effect.
bool GelPane::OnMouseDown(const NMouseEvent& event)
{
    if (event.button == NMouseEvent::kMiddle)
        return ScrollPress(event);
    const int mode = CommandHost::Get().GetMouseModeKind();
    // Offered in every mode, with a flag that tells whether landmark mode is on, so the manager
    // can take a press before the delegates or the mode see it.
    if (GelPaneHost::Get().OfferLandmarkPress(*this, event, mode == kLandmarkMode))
        return true;
    if (NDelegateDrawing::DispatchMouseDown(m_delegates, event))
        return true;
    switch (mode)
    {
    case kMoveMode:
        return ScrollPress(event);
    case kZoomMode:
        return MagnifyPress(event);
    case kRegionMode:
        return RegionPress(event);
    case kSelectionMode:
        return SelectionPress(event);
    case kMeasureMode:
        return MeasurePress(event);
    case kPlotClickMode:
        return s_plotClickHandler != nullptr && s_plotClickHandler(*this, event);
    case kLandmarkMode:
        return true; // the landmark manager had its chance
    case kAddIsotopesMode:
        return AddIsotopes(event);
    // The result is dropped: RemoveIsotopes gives false when no peptide lies under the press, but
    // the press still counts as handled in this mode.
    case kRemoveIsotopesMode:
        (void)RemoveIsotopes(event);
        return true;
    default:
        return false;
    }
}

// Shows the reason itself when it refuses, so callers just return. Alignment is tested first and
// blocks every caller. A DIGE gel blocks only with checkDige set and allowOnDige clear:
// AddIsotopes passes (false, true) and is refused there, RemoveIsotopes passes (true, true) and
// goes on.
bool GelPane::CheckPeakEditing(bool allowOnDige, bool checkDige, QBaseWindow* parent) const
{
    const NStr title("Peak Editing");
    if (GelPaneHost::Get().GetSheetState(*this).aligned)
    {
        ShowMessage(nullptr, NMessageKind::Warning, title,
                    NStr("Peaks cannot be edited when MS-Runs are aligned"),
                    NStr("Please unalign this gel if you want to modify peaks."), -1);
        return false;
    }
    if (checkDige && GetGel().IsDige() && !allowOnDige)
    {
        ShowMessage(parent, NMessageKind::Error, title,
                    NStr("You can not edit peaks on a DIGE MS-Run."), NStr(""), -1);
        return false;
    }
    return true;
}

QPoint GelPane::GetMeasureReference()
{
    return s_measureReference;
}

void GelPane::SetMeasureReference(const QPoint& point)
{
    s_measureReference = point;
}

// A right press is swallowed, a double click brings the other panes of the sheet to the clicked
// point, and any other press drags the pane.
bool GelPane::ScrollPress(const NMouseEvent& event)
{
    if (event.button == NMouseEvent::kRight)
        return true;
    NCmd* command = FindCommand(kMoveImageCommand);
    // The event is const, so double-click detection works on a copy, and the positions below are
    // read from that copy.
    NMouseEvent press = event;
    press.DetectDoubleClick();
    if (press.doubleClick)
    {
        NDynamicArray<GelPane*> others;
        const GelPaneHost::SheetState state = GelPaneHost::Get().GetSheetState(*this);
        if (state.sheet != nullptr)
            GelPaneHost::Get().GetSheetPanes(*state.sheet, others);
        // This pane is the one the others are brought to, so it must not be in the list itself.
        const int self = others.IndexOf(this);
        if (self >= 0)
            (void)others.RemoveAt(self);
        // Each pane's old view has to be saved before SynchronizeOnPoint changes it.
        for (int i = others.GetCount() - 1; i >= 0; --i)
            others[i]->PushMoveZoomUndo(command);
        SynchronizeOnPoint(others, ViewToModelPoint(press.GetPositionIn(*this)));
        return true;
    }

    // The drag runs in the stack view, or in the parent when there is none; without either the
    // press is swallowed and nothing is saved for undo.
    NView* stack = GelPaneHost::Get().GetStackView(*this);
    if (stack == nullptr)
        stack = AsView(GetParentView());
    if (stack == nullptr)
        return true;
    // These three are read before the drag because the task moves the pane: afterwards the same
    // press would map to another point of the parent.
    const QPoint inPane = press.GetPositionIn(*this);
    const QPoint inParent = MapPointTo(inPane, GetParentView());
    const QPoint before = PositionInParent(*this);
    ScrollingMouseTask task(*this, stack);
    const NCommandManager::Record record(command);
    PushMoveZoomUndo(command);
    task.Run(press.GetPositionIn(*stack));
    // A press without movement changes no view, so the undo step pushed just before the drag is
    // taken back.
    if (!task.HasMoved())
    {
        DropPressUndo();
        return true;
    }
    const QPoint after = PositionInParent(*this);
    // A drag that ends where it began scrolls neither this pane nor the followers, but its undo
    // step stays and the move is still recorded.
    if (after != before)
    {
        ScrollBy(before, after);
        NDynamicArray<GelPane*> followers;
        GetFollowers(followers, event.keys, false);
        for (GelPane* follower : followers)
            follower->ScrollBy(before, after);
    }
    // The image point the move brought under the press point, found as "Move Image" places
    // points (ShowImagePointAt undone), so that a script placing it there repeats the move.
    const ZoomScale zoom = GetPaneZoom();
    // The offset is read after ScrollBy, so it belongs to the new view. With inParent.x 300,
    // offset.x -100 and zoom.x 2 the point is 400 / 2 = 200. Rounding down matters left of the
    // image: -2.5 becomes -3, where the cast alone would give -2.
    const QPoint offset = GetOffset();
    const QPoint moved(int(std::floor((inParent.x - offset.x) / double(zoom.x))),
                       int(std::floor((inParent.y - offset.y) / double(zoom.y))));
    // In a transposed pane the view's x runs along the image's y, so the pair is swapped back into
    // image order.
    MoveGelParam::Record(IsTransposed() ? QPoint(moved.y, moved.x) : moved, inParent);
    return true;
}

// Control opens the magnifier and leaves undo and command recording alone. Otherwise a large left
// drag fits the dragged zone, and anything else zooms by one step around the press: in for the
// left button, out for the others.
bool GelPane::MagnifyPress(const NMouseEvent& event)
{
    if ((event.keys & NMouseEvent::kControl) != 0)
    {
        ResetMagnifier();
        MagnifyMouseTask task(*this);
        task.Run(event.GetPositionIn(*this));
        return true;
    }
    NCmd* command = FindCommand(kZoomImageCommand);
    const NCommandManager::Record record(command);
    // Pushed once for both outcomes below, which is why FitRect is told not to record undo itself.
    PushMoveZoomUndo(command);
    const QPoint inPane = event.GetPositionIn(*this);
    if (event.button == NMouseEvent::kLeft)
    {
        MagnifyZoneSelectionMouseTask task(*this);
        task.Run(inPane);
        // A zone that is not large counts as a plain click and falls through to ZoomAtPress.
        if (task.IsLarge())
        {
            // Converted to image pixels before FitRect, which changes the zoom that the conversion
            // depends on.
            const QRect zone = ViewToModelRect(task.GetZone());
            FitRect(zone, false);
            // Recorded as the zone's centre shown at the parent's centre at the fitted zoom,
            // so that a script brings the same view back.
            const NBaseView* parent = GetParentView();
            const QPoint center = parent != nullptr ? parent->GetRectIn(parent).GetCenter()
                                                    : QPoint(0, 0);
            ZoomGelParam::Record(ToReference(zone.GetCenter()), center, GetPaneZoom().x,
                                 GetPaneZoom().y);
            NDynamicArray<GelPane*> followers;
            GetFollowers(followers, event.keys, false);
            // AddLinkedPanes takes an array of the base class, so the followers are copied over.
            // They are brought along only after this pane's next frame, hence their undo is pushed
            // first.
            NDynamicArray<GelPaneMS*> linked;
            for (int i = followers.GetCount() - 1; i >= 0; --i)
                followers[i]->PushMoveZoomUndo(command);
            for (GelPane* follower : followers)
                (void)linked.Add(follower);
            AddLinkedPanes(linked);
            return true;
        }
    }
    ZoomAtPress(inPane, event.button == NMouseEvent::kLeft, event.keys, command);
    return true;
}

// A plain press measures from the press point and stores it as the reference. Shift or Control
// measures from the stored reference, which all panes share, so a measurement can go on in another
// pane.
bool GelPane::MeasurePress(const NMouseEvent& event)
{
    if (event.button == NMouseEvent::kRight)
        return true;
    DeltaMouseTask task(*this);
    const QPoint inPane = event.GetPositionIn(*this);
    if ((event.keys & (NMouseEvent::kShift | NMouseEvent::kControl)) != 0)
    {
        if (s_measureReference != kUnsetPoint)
        {
            // The reference is kept in image pixels and converted at each use, so it stays on the
            // same image point when the zoom or offset changes.
            task.Run(ModelToViewPoint(s_measureReference));
        }
        else
        {
            task.Run(inPane);
            s_measureReference = ViewToModelPoint(inPane);
        }
        // Shift chains measurements, as the end of this one starts the next; Control alone keeps
        // the reference where it was. With both held, Shift decides.
        if ((event.keys & NMouseEvent::kShift) != 0)
            s_measureReference = task.GetCurrent();
        return true;
    }
    task.Run(inPane);
    s_measureReference = ViewToModelPoint(inPane);
    return true;
}

// Only the sign of the notches counts: one event is one zoom step, however many notches it
// carries.
bool GelPane::OnMouseWheel(const NMouseEvent& event)
{
    NCmd* command = FindCommand(kZoomImageCommand);
    const NCommandManager::Record record(command);
    PushMoveZoomUndo(command);
    ZoomAtPress(event.GetPositionIn(*this), event.GetNotches() > 0, event.keys, command);
    return true;
}

// Callers push this pane's undo and open the command record first; the followers' undo is pushed
// here, before they are moved.
void GelPane::ZoomAtPress(const QPoint& inPane, bool zoomIn, int keys, NCmd* command)
{
    // All three points are taken before ZoomBy, since the mapping they go through changes with the
    // zoom. The zoom recorded afterwards is the new one.
    const QPoint imagePoint = ViewToModelPoint(inPane);
    const QPoint zoomPoint = ToReference(imagePoint);
    const QPoint inParent = MapPointTo(inPane, GetParentView());
    ZoomBy(zoomPoint, inPane, 2.0f, zoomIn);
    ZoomGelParam::Record(zoomPoint, inParent, GetPaneZoom().x, GetPaneZoom().y);
    NDynamicArray<GelPane*> followers;
    GetFollowers(followers, keys, false);
    for (int i = followers.GetCount() - 1; i >= 0; --i)
        followers[i]->PushMoveZoomUndo(command);
    SynchronizeOnPoint(followers, imagePoint);
}

// Image pixels stay as they are unless the pane has a warp and is aligned.
QPoint GelPane::ToReference(const QPoint& point) const
{
    const WarpingManager* warp = GetWarp();
    if (warp == nullptr || !IsAlignedToReference())
        return point;
    return warp->ImageToReference(point);
}

void GelPane::PushMoveZoomUndo(NCmd* command)
{
    if (command == nullptr)
        RecordMoveAndZoomUndo();
    else
        m_undo->Push(GelMoveZoomUndo::Create(command));
}

// Drops the whole batch of the newest action, so it is right only while the press's own step is
// still the newest.
void GelPane::DropPressUndo()
{
    if (const NAction* last = m_undo->GetLast())
        m_undo->DropBatch(last->GetBatch());
}

// Unit 0 gives both axes as values, 2 gives x as a value and a fixed text for y, 1 gives pixels,
// and other units give dashes.
void GelPane::FormatDelta(const QRect& rect, bool swap, NString& xText, NString& yText,
                          NString& text) const
{
    const int unit = PaneStatusHost::Get().GetCoordinateUnit();
    if (unit == 0 || unit == 2)
    {
        double start[2];
        double end[2];
        GetGel().PixelToValue(QPoint(rect.left, rect.top), start);
        GetGel().PixelToValue(QPoint(rect.right, rect.bottom), end);
        const MSImageAxes* axes = GetGel().GetAxes();
        // Without axes, or without this axis, the unit name is looked up for unit 0.
        const int xUnit = axes != nullptr && axes->GetXAxis() ? axes->GetXAxis()->GetUnit() : 0;
        const int yUnit = axes != nullptr && axes->GetYAxis() ? axes->GetYAxis()->GetUnit() : 0;
        xText = ValueExtent(start[0], end[0], GetAxisUnitName(xUnit));
        if (unit == 0)
            yText = ValueExtent(start[1], end[1], GetAxisUnitName(yUnit));
        else
            yText = "-[SpectrumID]";
    }
    else if (unit == 1)
    {
        // This is the distance between the edges, not the inclusive pixel count: 10 to 25 gives
        // 15. The drag may run in either direction.
        xText = PixelExtent(std::abs(rect.right - rect.left));
        yText = PixelExtent(std::abs(rect.bottom - rect.top));
    }
    else
    {
        xText = "-";
        yText = "-";
    }
    // The finished texts are swapped, so each number keeps its own unit.
    if (swap)
    {
        const NString x = xText;
        xText = yText;
        yText = x;
    }
    text.AssignConcat(NStr("Delta "), xText, NStr(" "), yText);
}

void GelPane::ShowDelta(const QRect& rect) const
{
    NString xText;
    NString yText;
    NString text;
    FormatDelta(rect, IsAxisInverted(), xText, yText, text);
    PaneStatusHost::Get().SetStatusText(PaneStatusHost::kMeasurePane, text);
}

// Empties the same status field that ShowDelta writes.
void GelPane::ClearDeltaStatus()
{
    PaneStatusHost::Get().SetStatusText(PaneStatusHost::kMeasurePane, NString());
}
