/*
 * Links the open 1D plots to the sheets, images and labels around them. InstallPlot1dHooks
 * registers the callbacks; later changes of the mass step or of a pane's visible area then reach
 * the plots through RefreshPlotsForMassStep and FollowPaneInPlots. These and the orientation
 * switch gather the windows anew through GetOpenPlotWindows on each call, so no list of plots is
 * kept between events. OpenPlotOfLabels works the other way round: from label values to
 * annotations, to their overlays in the current sheet, to a new plot.
 */
#include "plots1d/Plot1dHooks.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/CategoryLabel.h"
#include "annotation/Data1dPlotAnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/IntervalMouseTask.h"
#include "sheets/GelGridCell.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QWindowContainer.h"

namespace
{
// The history entry of a plot opened from labels uses this command for both kinds, chromatograms
// included.
constexpr int kMassSpectrumFromSelection = 40696;
} // namespace

// The callbacks are free functions without captured state, so they need no owner and stay valid as
// long as the program runs.
void InstallPlot1dHooks()
{
    (void)Sheet::InstallMassStepRefresh(&RefreshPlotsForMassStep);
    (void)Data1dPlotAnnotationManager::InstallLinkOpener(&OpenPlotOfLabels);
    (void)GelGridCell::InstallVisibleAreaFollower(&FollowPaneInPlots);
    NextClickMode::Install();
}

void FollowPaneInPlots(GelPane& pane)
{
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    // A plot whose syncFromImage is off keeps its interval, and a window without a plotter is
    // passed over.
    for (Data1dPlotReport* plot : plots)
        if (plot->syncFromImage)
            if (Data1dPlotPlotter* plotter = plot->GetPlotter())
                plotter->ApplyIntervalFromImage(&pane, true);
}

void GetOpenPlotWindows(NDynamicArray<Data1dPlotReport*>& out)
{
    // Emptied first, so a reused array holds no stale windows, and without a sheets manager the
    // result is an empty list.
    out.SetCount(0);
    SheetsManager* manager = GetSheetsManager();
    if (manager == nullptr)
        return;
    NDynamicArray<Sheet*> sheets;
    manager->GetSheets(sheets);
    // A sheet's window list is typed by the base class, so the cast picks out the plots and drops
    // the rest.
    for (Sheet* sheet : sheets)
        for (QBaseWindow* window : sheet->GetWindows().GetWindows())
            if (auto* plot = dynamic_cast<Data1dPlotReport*>(window))
                (void)out.Add(plot);
}

void RefreshPlotsForMassStep(void* /*data*/)
{
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    // Covers the plots of all sheets, as data is not used to narrow the choice.
    for (Data1dPlotReport* plot : plots)
        if (Data1dPlotPlotter* plotter = plot->GetPlotter())
            plotter->RefreshCurvesForMassStep();
}

void SwitchOrientationOfOpenPlots()
{
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    for (Data1dPlotReport* plot : plots)
        plot->SwitchOrientation();
}

void OpenPlotOfLabels(const std::vector<CategoryLabel*>& values)
{
    const bool massSpectrum = AskQuestion(
        nullptr, QuestionKey::NoKey, NStr("Plot 1d"), NStr("Choose one kind of plot"), NString(),
        NString(), true, NStr("Mass Spectrum"), NStr("Chromatogram"), false, true);
    // False stands for the Chromatogram button as well as for a cancelled question, so the dialog
    // manager has to tell them apart.
    if (!massSpectrum && NPopUpDialogManager::Get().IsQuestionCancelled())
        return;
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    NDynamicArray<OverlayAnnotation*> objects;
    for (const CategoryLabel* value : values)
    {
        std::vector<AnnotationLabel*> labels;
        value->GetUsers(labels);
        for (const AnnotationLabel* label : labels)
        {
            const Annotation& annotation = label->GetAnnotation();
            for (GelPane* pane : panes)
            {
                // Runs are compared by address: only panes showing the very run that owns the
                // value's category are searched for the annotation.
                if (&pane->GetGel() != &value->GetCategory().GetGel())
                    continue;
                OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
                OverlayAnnotation* object =
                    layer != nullptr && layer->GetContainer() != nullptr
                        ? layer->GetContainer()->FindOverlayOfAnnotation(annotation.GetId())
                        : nullptr;
                // An annotation carrying two of the values is met twice, but its overlay enters
                // the plot once.
                if (object != nullptr && objects.IndexOf(object) < 0)
                    (void)objects.Add(object);
            }
        }
    }
    const int kind = massSpectrum ? Data1d::kMassSpectrum : Data1d::kChromatogram;
    Data1dPlotReport* window = nullptr;
    int function = -1;
    (void)Data1dPlotReport::CreatePlotReport(
        kind, NStr(massSpectrum ? "Mass Spectrum" : "Chromatogram"), objects, window, function);
    // The window pointer, not the dropped return value, decides whether a plot came about. The
    // entry goes to every pane of the sheet, even one that supplied no object.
    if (window != nullptr)
        RecordUndoForEach(panes,
                          NCommandManager::Instance().FindCommand(kMassSpectrumFromSelection),
                          &EmptyUndo::CreateForCommand);
}
