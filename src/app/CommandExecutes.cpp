#include "app/CommandExecutes.h"

#include "annotation/AnnotationCommands.h"
#include "annotation/AnnotationImport.h"
#include "annotation/CategoryCommands.h"
#include "annotation/LabelCommands.h"
#include "annotation/MatchedAnnotations.h"
#include "app/AnnotationImportCommands.h"
#include "app/ResultsCommands.h"
#include "app/Application.h"
#include "app/CommandTests.h"
#include "app/HistoryCommands.h"
#include "app/ImageAreaCommands.h"
#include "app/ImageToolCommands.h"
#include "app/MatchEditCommands.h"
#include "app/MatchingCommands.h"
#include "app/ObjectReportCommands.h"
#include "app/Plot1dCommands.h"
#include "app/View3DCommands.h"
#include "app/PeakCommands.h"
#include "app/PeakSetCommands.h"
#include "app/ViewCommands.h"
#include "app/OpenFiles.h"
#include "app/CustomizeDialog.h"
#include "app/OptionsDialog.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/EmptyUndo.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "detection/BaseDetectDialog.h"
#include "display/ConstrastMappingParam.h"
#include "display/ContrastWindowHost.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/MoveGelParam.h"
#include "display/RemapMSRuns.h"
#include "display/ZoomWindow.h"
#include "display/ZoomGelParam.h"
#include "sheets/ScrollImageDialog.h"
#include "numeric/MappingImageToPixmap.h"
#include "reports/GroupsScatterPlot.h"
#include "reports/NAnnotationReport.h"
#include "reports/NMatchReport.h"
#include "reports/RatioHistogramReport.h"
#include "reports/OpenTableReport.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "workspace/AddFilesToProject.h"

#include <map>

namespace
{
// User-interface thread only.
std::map<int, CommandExecutes::Function>& Executes()
{
    static std::map<int, CommandExecutes::Function> executes;
    return executes;
}

bool SetMouseMode(NCmd& command, CommandContext&)
{
    const int kind = GetMouseModeKind(command.GetId());
    if (kind < 0)
        return false;
    CommandHost::Get().SetMouseMode(command.GetId(), kind);
    return true;
}

// "Export to tiff", and the two commands under which the detection window records its
// deisotoping: they exist to be named, and have no effect of their own.
bool NoEffect(NCmd&, CommandContext&)
{
    return true;
}
constexpr int kWithoutEffect[] = {40777, 40658, 40659};
constexpr int kContrastMappingCommand = SheetsCommandHost::kContrastWindow;

// "Quit": once the command has returned (closing deletes the application and its commands),
// the application quits: state "closing", the main window's close with its exit questions,
// then the refresh stop. "No" to the exit question leaves the program as it was.
bool Quit(NCmd&, CommandContext&)
{
    QApplication* application = QApplication::Get();
    if (application == nullptr || application->GetMainFrame() == nullptr)
        return false;
    application->GetMainFrame()->CallAfterEvent(
        []
        {
            if (QApplication* current = QApplication::Get())
                current->Quit();
        });
    return true;
}

// "Import MS-Data": the chosen MS data files go to the import window.
bool ImportMSData(NCmd&, CommandContext&)
{
    (void)OpenMSDataFiles();
    return true;
}

// "Move Image" and "Zoom Image" replay the moves and zooms the mouse recorded: scripts only.
// Every selected pane of the current sheet gets an undo record and the recorded view.
void GetSelectedPanesOfSheet(NDynamicArray<GelPane*>& panes)
{
    CommandHost& host = CommandHost::Get();
    if (Sheet* sheet = host.GetCurrentSheet())
        host.GetSelectedPanes(*sheet, panes);
}

bool MoveImage(NCmd& command, CommandContext&)
{
    QPoint image;
    QPoint screen;
    if (!MoveGelParam::GetFromScript(image, screen))
        return false;
    NDynamicArray<GelPane*> panes;
    GetSelectedPanesOfSheet(panes);
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    for (GelPane* pane : panes)
        pane->ShowImagePointAt(image, screen, pane->GetPaneZoom());
    return true;
}

bool ZoomImage(NCmd& command, CommandContext&)
{
    QPoint image;
    QPoint screen;
    float zoomX = 0.0f;
    float zoomY = 0.0f;
    if (!ZoomGelParam::GetFromScript(image, screen, zoomX, zoomY))
        return false;
    NDynamicArray<GelPane*> panes;
    GetSelectedPanesOfSheet(panes);
    RecordUndoForEach(panes, &command, GelMoveZoomUndo::Create);
    // The recorded zoom is the pane's own (SetZoom would change the pixmap's scale only).
    for (GelPane* pane : panes)
        pane->ShowImagePointAt(image, screen, ZoomScale{zoomX, zoomY});
    return true;
}

// "Detect Peaks": the window of the current detector opens on the context's sheet.
bool DetectPeaks(NCmd&, CommandContext& context)
{
    if (Sheet* sheet = context.GetSheet())
        OpenDetectPeaksWindow(sheet);
    return true;
}

bool AddFiles(NCmd&, CommandContext&)
{
    AddFilesToProject();
    return true;
}

// A display switch of the sheets: an empty undo record, then the sheets manager takes the
// toggle's state and applies it when it changed.
bool ApplyDisplaySwitch(NCmd& command, CommandContext& context,
                        bool (SheetsManager::*get)() const, void (SheetsManager::*set)(bool),
                        void (SheetsManager::*apply)())
{
    (void)EmptyUndo::Create(&command);
    SheetsManager* manager = context.GetSheetsManager();
    if (manager == nullptr)
        return false;
    const bool show = command.GetToggleState();
    if (show != (manager->*get)())
    {
        (manager->*set)(show);
        (manager->*apply)();
    }
    return true;
}

// "Show/Hide Profiles": the profiles along the panes' edges.
bool ShowHideProfiles(NCmd& command, CommandContext& context)
{
    return ApplyDisplaySwitch(command, context, &SheetsManager::GetShowProfiles,
                              &SheetsManager::SetShowProfiles, &SheetsManager::ApplyProfiles);
}

// "Show/Hide Scrollbars": the cells' scroll controls in every stack of every sheet.
bool ShowHideScrollbars(NCmd& command, CommandContext& context)
{
    return ApplyDisplaySwitch(command, context, &SheetsManager::GetShowScrollbars,
                              &SheetsManager::SetShowScrollbars, &SheetsManager::ApplyScrollbars);
}

// "Adjust Scrollbars": the visible-area window, shown when a pane of the current sheet is
// selected.
bool AdjustScrollbars(NCmd&, CommandContext&)
{
    ScrollImageDialog& dialog = ScrollImageDialog::Instance();
    if (dialog.UpdateForPane(nullptr))
    {
        dialog.UpdateState();
        dialog.Show();
    }
    return true;
}

// "Show/Hide Overview": the current sheet drawn again with or without the insets.
bool ShowHideOverview(NCmd& command, CommandContext& context)
{
    return ApplyDisplaySwitch(command, context, &SheetsManager::GetShowOverview,
                              &SheetsManager::SetShowOverview, &SheetsManager::RedrawCurrentSheet);
}

// "Contrast Mapping": off, the contrast window closes; on, a script's mapping goes to the
// context's selected MS-Runs without the window, else the window shows the current sheet.
bool ContrastMapping(NCmd& command, CommandContext& context)
{
    ContrastWindowHost& window = ContrastWindowHost::Get();
    if (!command.GetToggleState())
    {
        window.Close();
        return true;
    }
    MappingImageToPixmap mapping;
    if (ConstrastMappingParam::ReadScriptParameters(mapping))
    {
        RemapMSRuns(context.GetSelectedGels(), mapping, &command);
        return true;
    }
    return window.Open();
}

// "Zoom Window": one more zoom window.
bool OpenZoomWindow(NCmd& command, CommandContext&)
{
    (void)ZoomWindow::Open();
    (void)EmptyUndo::Create(&command);
    return true;
}

// "Zoom Window Factor": the replayed factor to the window the script names.
bool ZoomWindowFactor(NCmd&, CommandContext&)
{
    ZoomWindow* window = nullptr;
    float factor = 0.0f;
    if (!ZoomParam::ReadFromScript(window, factor))
        return false;
    window->SetZoomFactor(factor);
    return true;
}

// "Cursor Information Window": on, the window is shown with the outside values; off, hidden.
bool CursorInformationWindow(NCmd& command, CommandContext&)
{
    Application* application = Application::Get();
    if (application == nullptr)
        return false;
    if (command.GetToggleState())
        application->UpdateCursorInformationWindow(true);
    else
        application->HideCursorInformationWindow();
    return true;
}

// "Annotation Table" and "Match Statistics Table": open or bring forward the current sheet's.
bool AnnotationTable(NCmd& command, CommandContext& context)
{
    if (OpenAnnotationTable() == nullptr)
        return false;
    // Listed in the history of each selected pane.
    RecordUndoForEach(context.GetSelectedPanes(), &command, &EmptyUndo::CreateForCommand);
    return true;
}

// Done without a current sheet too, as the other report commands.
bool MatchStatisticsTable(NCmd&, CommandContext&)
{
    (void)OpenReportOfSheet(NMatchReport::s_runtimeInfo);
    return true;
}

bool ScatterPlots(NCmd&, CommandContext&)
{
    (void)OpenScatterPlots();
    return true;
}

bool HistogramRatio(NCmd&, CommandContext&)
{
    (void)OpenRatioHistogramReport();
    return true;
}
} // namespace

void CommandExecutes::Set(int number, Function function)
{
    if (function == nullptr)
        Executes().erase(number);
    else
        Executes()[number] = function;
}

CommandExecutes::Function CommandExecutes::Find(int number)
{
    const auto found = Executes().find(number);
    return found == Executes().end() ? nullptr : found->second;
}

bool CommandExecutes::Run(NCmd& command, CommandContext& context)
{
    const Function function = Find(command.GetId());
    return function != nullptr && function(command, context);
}

void CommandExecutes::InstallShellExecutes()
{
    for (const int number : {20001, 20005, 20002, 20003, 20007, 20008, 20015, 20016})
        Set(number, SetMouseMode);
    for (const int number : kWithoutEffect)
        Set(number, NoEffect);
    Set(41067, ImportMSData);
    Set(GelPane::kMoveImageCommand, MoveImage);
    Set(GelPane::kZoomImageCommand, ZoomImage);
    Set(SheetsCommandHost::kProfilesSwitch, ShowHideProfiles);
    Set(SheetsCommandHost::kScrollbarsSwitch, ShowHideScrollbars);
    Set(40542, AdjustScrollbars);
    Set(SheetsCommandHost::kOverviewSwitch, ShowHideOverview);
    Set(kContrastMappingCommand, ContrastMapping);
    Set(ZoomWindow::kOpenCommand, OpenZoomWindow);
    Set(ZoomWindow::kFactorCommand, ZoomWindowFactor);
    Set(6222, CursorInformationWindow);
    Set(2006, Quit);
    InstallImageAreaExecutes();
    InstallPeakCommandExecutes();
    InstallPeakSetExecutes();
    InstallViewCommandExecutes();
    InstallHistoryCommandExecutes();
    Set(6710, AddFiles);
    Set(40657, DetectPeaks);
    InstallOptionsExecutes();
    InstallCustomizeExecute();
    InstallMatchingExecutes();
    InstallMatchEditExecutes();
    InstallObjectReportExecutes();
    InstallImageToolExecutes();
    InstallPlot1dExecutes();
    InstallView3DExecutes();
    Set(40082, AddAnnotationCommand);
    Set(41048, AddLabelsCommand);
    Set(40083, EditLabelsCommand);
    Set(40992, AddAnnotationFromBoxCommand);
    Set(40120, CopyLabelsCommand);
    Set(40148, PasteLabelsCommand);
    Set(40187, DuplicateLabelsCommand);
    Set(40141, CopyMatchedAnnotationsCommand);
    Set(40131, ShowAllAnnotationsCommand);
    Set(40090, HideAllAnnotationsCommand);
    Set(7111, ShowLinkedDataCommand);
    Set(40376, SetCategoryVisibilityCommand);
    Set(40121, SelectLabelsByContentCommand);
    Set(40122, SelectLabelsByCategoryCommand);
    Set(40146, SelectCommonLabelsCommand);
    Set(40086, SelectAllAnnotationsCommand);
    Set(5441, UnselectAllCommand);
    Set(40993, RegionFromAnnotationsCommand);
    Set(40166, LinkAnnotationsCommand);
    Set(40167, UnlinkAnnotationsCommand);
    Set(40149, RenameCategoryCommand);
    Set(41052, DeleteCategoryCommand);
    Set(40084, DeleteLabelsCommand);
    Set(41047, DeleteAnnotationsCommand);
    Set(41025, DeleteAllLandmarksCommand);
    Set(40133, AnnotationTable);
    Set(5716, MatchStatisticsTable);
    Set(5956, ScatterPlots);
    Set(40559, HistogramRatio);
    Set(40209, ImportAnnotationsCommand);
    Set(41069, ImportAnnotationsAndCreatePeaksCommand);
    Set(41068, ImportDescriptionsCommand);
    Set(40861, ImportQuorinIdentificationsCommand);
    Set(41074, ImportSuperHirnAndMSDataCommand);
    Set(41075, ImportSuperHirnResultsCommand);
    Set(40630, AddDescriptionCommand);
    Set(40650, DeleteDescriptionCommand);
}
