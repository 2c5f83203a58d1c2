#pragma once

#include "base/QPoint.h"
#include "view/QMouseTrack.h"

class Data1dManager;
class Data1dPlotReport;
class EditDataDialog;
class GelPane;
class NBaseString;
class NMouseEvent;

/// The drag on an MS-Run pane that defines a new curve object: along x (horizontal, a
/// chromatogram's m/z) or along y (a mass spectrum's scans), with XOR ticks at both ends and
/// the line between them, or a cross for a click.
class IntervalMouseTask : public QMouseTrack
{
public:
    static constexpr int kFeedbackColor = 10;

    IntervalMouseTask(GelPane& pane, bool horizontal);

    /// In MS-Run pixels; current keeps start's coordinate across the axis.
    [[nodiscard]] const QPoint& GetStart() const { return m_start; }
    [[nodiscard]] const QPoint& GetCurrent() const { return m_current; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    void DrawFeedback();

    GelPane& m_pane;
    bool m_horizontal;
    QPoint m_start;
    QPoint m_current;
};

/// The "from next mouse click" mode of the image panes (mouse mode 6): the next click or drag
/// on an MS-Run image makes a curve object, which opens a new plot or joins the target plot.
namespace NextClickMode
{
/// Enters the mode for a plot kind (window: the plot that receives the curves, none for a new
/// one). The mouse mode in force is remembered unless the mode is on already. Without a dialog
/// while another plot's edit is pending, the user is asked first ("No": false, nothing done)
/// and the pending list goes. From "Displayed Data" (window and dialog), the dialog's rows
/// become the pending list of window's edit. True when the mode is on.
bool EnterMouseMode(int kind, const NBaseString& title, Data1dPlotReport* window,
                    EditDataDialog* dialog = nullptr);
/// The question before a pending edit of another plot is dropped: true for "Yes".
bool AskToDropPendingEdit();
/// The curves clicked for the edit of the target's "Displayed Data"; null when none.
[[nodiscard]] Data1dManager* GetPendingList();
void DeletePendingList();
/// The mode was entered from "Displayed Data".
[[nodiscard]] bool IsEditing();
void ClearTarget();
/// A press on pane in mode 6: right presses do nothing; Shift or Ctrl keeps the mode.
bool OnMouseModeClick(GelPane& pane, const NMouseEvent& event);
/// The remembered mouse mode again.
void RestoreMouseMode();
/// A plot window was made: the mode ends.
void OnPlotWindowCreated();
/// A plot window goes: it is no target any more.
void ForgetWindow(const Data1dPlotReport* window);
[[nodiscard]] Data1dPlotReport* GetTarget();
/// Installs OnMouseModeClick as the panes' handler of mode 6.
void Install();
} // namespace NextClickMode
