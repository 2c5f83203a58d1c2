/*
 * Turns a press or drag on an image pane into a curve for a one-dimensional plot. A mouse track
 * records and draws the interval; the click handler then makes an annotation from it and passes
 * its overlay object to the edited list, the target plot or a new plot. One shared state holds the
 * target, the pending list and the mouse mode to go back to, so entering the mode has to come
 * before a click, and a closing window has to be forgotten.
 */
#include "plots1d/IntervalMouseTask.h"

#include "annotation/Annotation.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QBusyState.h"
#include "command/CommandHost.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "base/QuestionKey.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/EditDataDialog.h"
#include "ui/ChooseIntervalFunction.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <memory>

namespace
{
// Comparing the host's current kind with this value is how the code tells that the click mode is
// already on.
constexpr int kPlotClickMode = 6;
constexpr int kMassSpectrumFromMouse = 40698;
constexpr int kChromatogramFromMouse = 40701;
constexpr double kHoldPeriod = 0.25;

// Shared by all functions of the mode. The pending list is owned here but target is only borrowed,
// so ForgetWindow must run before the plot window is gone.
struct ModeState
{
    int previousNumber = 20001;
    int previousKind = 0;
    int kind = Data1d::kChromatogram;
    NString title;
    Data1dPlotReport* target = nullptr;
    std::unique_ptr<Data1dManager> pending; // the curves of the target's edit
    // Stays true when DeletePendingList drops the list, so the click handler tests both this and
    // pending.
    bool editing = false;
};

ModeState& State()
{
    static ModeState state;
    return state;
}
} // namespace

IntervalMouseTask::IntervalMouseTask(GelPane& pane, bool horizontal)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane), m_horizontal(horizontal)
{
}

void IntervalMouseTask::Begin(const QPoint& pressPoint)
{
    // Both ends are kept in image coordinates and converted to view points at each drawing.
    m_start = m_pane.ViewToModelPoint(pressPoint);
    m_current = m_start;
}

void IntervalMouseTask::End()
{
    m_pane.Invalidate();
}

// Only the coordinate along the axis follows the mouse. In a horizontal drag from (100, 40) to
// (130, 52), current becomes (130, 40).
void IntervalMouseTask::Track(const QPoint& point)
{
    m_current = m_pane.ViewToModelPoint(point);
    if (m_horizontal)
        m_current.y = m_start.y;
    else
        m_current.x = m_start.x;
    DrawFeedback();
}

// With an XOR pen, drawing the same figure a second time removes it. This works only while m_start
// and m_current are still those of the last drawing.
void IntervalMouseTask::Erase()
{
    DrawFeedback();
}

void IntervalMouseTask::DrawFeedback()
{
    QDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    context->SetXorPen(kFeedbackColor, 1);
    const QPoint s = m_pane.ModelToViewPoint(m_start);
    const QPoint c = m_pane.ModelToViewPoint(m_current);
    // Compared in view points, so two different image pixels that fall on one screen pixel also
    // show the cross.
    if (s == c)
    {
        context->DrawLine(QPoint(s.x, s.y - 5), QPoint(s.x, s.y + 5));
        context->DrawLine(QPoint(s.x - 5, s.y), QPoint(s.x + 5, s.y));
        return;
    }
    if (m_horizontal)
    {
        context->DrawLine(QPoint(s.x, s.y - 5), QPoint(s.x, s.y + 4));
        context->DrawLine(QPoint(c.x, c.y - 5), QPoint(c.x, c.y + 5));
    }
    else
    {
        context->DrawLine(QPoint(s.x - 5, s.y), QPoint(s.x + 4, s.y));
        context->DrawLine(QPoint(c.x - 5, c.y), QPoint(c.x + 5, c.y));
    }
    context->DrawLine(s, c);
}

namespace NextClickMode
{
bool EnterMouseMode(int kind, const NBaseString& title, Data1dPlotReport* window,
                    EditDataDialog* dialog)
{
    ModeState& state = State();
    // Asked before any state changes, so that "No" leaves the mode, target and pending list as
    // they were.
    if (dialog == nullptr && state.pending != nullptr && state.target != nullptr &&
        !AskToDropPendingEdit())
        return false;
    CommandHost& host = CommandHost::Get();
    // Saved only when coming from another mode. Otherwise a second entry would remember the click
    // mode itself, and RestoreMouseMode could not leave it.
    if (host.GetMouseModeKind() != kPlotClickMode)
    {
        state.previousNumber = host.GetMouseMode();
        state.previousKind = host.GetMouseModeKind();
    }
    host.SetMouseMode(kind == Data1d::kMassSpectrum ? kMassSpectrumFromMouse
                                                    : kChromatogramFromMouse,
                      kPlotClickMode);
    state.kind = kind;
    state.title = NString(title);
    state.target = window;
    // Without a dialog there is no edit to collect for: later clicks go straight to the target, or
    // open a new plot when window is null.
    if (window == nullptr || dialog == nullptr)
    {
        state.pending.reset();
        state.editing = false;
        return true;
    }
    if (state.pending == nullptr)
    {
        state.pending = std::make_unique<Data1dManager>(kind, nullptr, 0, 0, 0);
        if (const Data1dManager* own = window->GetCurves())
            state.pending->CopyFrom(*own, false, false);
        // Applied after the copy of the plot's own curves, so that the dialog's rows have the last
        // word. The units follow, because only now is it settled which curve is first; an empty
        // list passes null.
        dialog->Apply(*state.pending);
        state.pending->SetUnitsFromMSRun(
            state.pending->GetCount() > 0 ? state.pending->GetCurve(0).GetMSRun() : nullptr);
    }
    state.editing = true;
    return true;
}

bool AskToDropPendingEdit()
{
    return AskQuestion(nullptr, QuestionKey::NoKey, NStr("Add from mouse"),
                       NStr("Do you want to continue?"),
                       NStr("You are already in mode 'Add from mouse' on another plot. If you "
                            "continue you will loose changes in other plot 'Edit Data'."),
                       NString(), true, NStr("Yes"), NStr("No"), false, false);
}

// The pointer is borrowed and ends with DeletePendingList, ForgetWindow of the target, or an entry
// into the mode without a dialog.
Data1dManager* GetPendingList()
{
    return State().pending.get();
}

void DeletePendingList()
{
    State().pending.reset();
}

bool IsEditing()
{
    return State().editing;
}

// Leaves the pending list and the editing flag alone. With no target, the next click opens a new
// plot.
void ClearTarget()
{
    State().target = nullptr;
}

// Reads the remembered mode without using it up, so a repeated call sets the same mode again.
// Target and pending list stay.
void RestoreMouseMode()
{
    const ModeState& state = State();
    CommandHost::Get().SetMouseMode(state.previousNumber, state.previousKind);
}

// Windows other than the target change nothing.
void ForgetWindow(const Data1dPlotReport* window)
{
    ModeState& state = State();
    if (state.target != window)
        return;
    // The pending edit was that window's.
    state.target = nullptr;
    state.pending.reset();
    state.editing = false;
}

Data1dPlotReport* GetTarget()
{
    return State().target;
}

// Returns true on every path, even when no curve results. If the annotation or its overlay object
// can't be had, the mouse mode stays on.
bool OnMouseModeClick(GelPane& pane, const NMouseEvent& event)
{
    if (event.button == NMouseEvent::kRight)
        return true;
    ModeState& state = State();
    const bool keep = (event.keys & (NMouseEvent::kShift | NMouseEvent::kControl)) != 0;
    const bool horizontal = state.kind == Data1d::kChromatogram;
    IntervalMouseTask task(pane, horizontal);
    task.Run(event.GetPositionIn(pane));
    QPoint first = task.GetStart();
    QPoint second = task.GetCurrent();
    // Puts the ends in ascending order: a horizontal drag from x = 130 back to 100 gives first.x =
    // 100 and second.x = 130.
    if (horizontal ? second.x < first.x : second.y < first.y)
        std::swap(first, second);
    int function = -1;
    // A click makes a one-pixel object; an interval asks how its values merge.
    if (first != second && !ChooseIntervalFunction(true, function, nullptr))
    {
        // Cancelling the choice ends the mode even with Shift or Ctrl held, and no annotation has
        // been made yet.
        RestoreMouseMode();
        return true;
    }
    const QBusyState busy;
    AnnotationManager* annotations = pane.GetGel().GetAnnotationManager();
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    if (annotations == nullptr || layer == nullptr || layer->GetContainer() == nullptr)
        return true;
    QRect rect;
    rect.SetFromPoints(first, second);
    Annotation* annotation = Annotation::CreateAt(*annotations, rect, nullptr);
    if (annotation == nullptr)
        return true;
    if (annotation->FindLabel(NStr("Plot1d")) == nullptr)
        (void)annotation->SetLabel(NStr("Plot1d"), NStr("0"));
    // Plots take the overlay object, not the annotation, so it is looked up by the new
    // annotation's id.
    OverlayAnnotation* object = layer->GetContainer()->FindOverlayOfAnnotation(annotation->GetId());
    if (object == nullptr)
        return true;
    if (state.target != nullptr && state.editing && state.pending != nullptr)
    {
        (void)state.pending->AddCurveForOverlay(*object, function);
        if (!keep)
        {
            // Restored before the dialog opens; afterwards, it would cancel a click mode entered
            // again from that dialog.
            RestoreMouseMode();
            ShowDisplayedData(*state.target);
        }
        return true;
    }
    if (state.target != nullptr)
    {
        state.target->AddCurve(*object, function);
        if (!keep)
            RestoreMouseMode();
        state.target->CurvesChanged();
        return true;
    }
    NDynamicArray<OverlayAnnotation*> objects;
    (void)objects.Add(object);
    // Filled in by CreatePlotReport and used below as the target when the mode is kept.
    Data1dPlotReport* window = nullptr;
    (void)Data1dPlotReport::CreatePlotReport(state.kind, state.title, objects, window, function);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(&pane);
    RecordUndoForEach(panes,
                      NCommandManager::Instance().FindCommand(
                          state.kind == Data1d::kMassSpectrum ? kMassSpectrumFromMouse
                                                              : kChromatogramFromMouse),
                      &EmptyUndo::CreateForCommand);
    // The new window ended the mode; Shift or Ctrl takes it up again for that window. Its
    // next curves join its own list: a pending copy of it would drop them at the next edit.
    if (keep)
    {
        state.target = window;
        CommandHost::Get().SetMouseMode(state.kind == Data1d::kMassSpectrum
                                            ? kMassSpectrumFromMouse
                                            : kChromatogramFromMouse,
                                        kPlotClickMode);
    }
    else
        RestoreMouseMode();
    return true;
}

// The check keeps plot windows created in other ways from changing the user's current mouse mode.
void OnPlotWindowCreated()
{
    if (CommandHost::Get().GetMouseModeKind() == kPlotClickMode)
        RestoreMouseMode();
}

void Install()
{
    (void)GelPane::InstallPlotClickHandler(&OnMouseModeClick);
}
} // namespace NextClickMode
