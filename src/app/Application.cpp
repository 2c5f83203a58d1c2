#include "app/Application.h"

#include "annotation/AnnotationManager.h"
#include "app/ActionClipboard.h"
#include "annotation/CategoryConstraints.h"
#include "annotation/AnnotationImport.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/LabelQuestions.h"
#include "app/AnnotationImportCommands.h"
#include "app/CategoryEditorDialogs.h"
#include "annotation/OverlayAnnotationManager.h"
#include "annotation/PrecursorAnnotationMaker.h"
#include "app/ClickCommandsGelHost.h"
#include "app/CommandExecutes.h"
#include "app/CommandLine.h"
#include "app/CursorTable.h"
#include "app/ImageToolCommands.h"
#include "app/OpenFiles.h"
#include "app/ProjectCommandExecutes.h"
#include "view/DisplayPalettes.h"
#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NStringArray.h"
#include "base/NFolder.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "detection/BaseDetectDialog.h"
#include "display/CursorInformation.h"
#include "display/BaseGelPaneGridRuler.h"
#include "display/GelPane.h"
#include "importwin/ParsingList.h"
#include "display/InfoDialog.h"
#include "display/WarpingManager.h"
#include "importwin/ParsingListDialogNew.h"
#include "match/AlignWarp.h"
#include "match/LandmarkManager.h"
#include "annotation/LandmarkTool.h"
#include "app/UserToolListener.h"
#include "match/MatchSetTables.h"
#include "match/Warping1DManager.h"
#include "msrun/GelInfo.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "reports/AnnotationMatchReports.h"
#include "reports/CumulativeHistogramReport.h"
#include "prefs/SharedCategoryData.h"
#include "prefs/UserParameterInformation.h"
#include "project/NWorkspace.h"
#include "reports/ReportColumnSets.h"
#include "reports/ReportSettings.h"
#include "reports/NTableReport.h"
#include "results/QuorinResults.h"
#include "results/SuperHirnRun.h"
#include "app/ResultsCommands.h"
#include "sheets/GelScrollControls.h"
#include "sheets/ImagePool.h"
#include "sheets/GrayMappingDialog.h"
#include "sheets/ScrollImageDialog.h"
#include "sheets/DesktopState.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QMenuBar.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"
#include "view/NView.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/SpotShapeUndo.h"
#include "workspace/NWorkspaceWindow.h"

namespace
{
constexpr int kMoveCommand = 20001;
constexpr NFileType::Type kCropAreaFiles = 36;
constexpr NFileType::Type kWorkspaceFiles = 17;
/// The report type whose "Current" columns are the cursor information window's rows.
constexpr int kCursorInformationReportType = 2;
constexpr int kCursorInformationCommand = 6222;
constexpr NFileType::Type kProjectFiles = 18;
constexpr int kAllFilesType = 51;

/// The command library's view of the application: the sheets half answers from the sheets
/// manager, the application keeps the mode and the mouse mode.
class ApplicationCommandHost : public SheetsCommandHost
{
public:
    explicit ApplicationCommandHost(Application& application) : m_application(application) {}

    int GetLabelClipboardCount() override
    {
        const CopyPasteManager* copyPaste = CopyPasteManager::Get();
        return copyPaste != nullptr ? int(copyPaste->GetBuffer().size()) : 0;
    }

    int GetApplicationMode() override
    {
        // 0 until the frame first computes it: nothing may run before.
        return m_application.GetApplicationMode();
    }

    int GetMouseMode() override { return m_application.GetMouseModeNumber(); }
    int GetMouseModeKind() override { return m_application.GetMouseModeKind(); }
    void SetMouseMode(int number, int kind) override { m_application.SetMouseMode(number, kind); }
    bool IsToolWindowShown(int number) override
    {
        if (number == kCursorInformationCommand)
            return GetSheetsManager() != nullptr && m_application.IsCursorInformationShown();
        return SheetsCommandHost::IsToolWindowShown(number);
    }
    bool HasUnsavedChanges() override
    {
        // The workspace window's changes (its own and the workspace's), else any open sheet's.
        const NWorkspaceWindow* window = m_application.GetWorkspaceWindow();
        if (window != nullptr ? window->IsModified() : m_application.GetWorkspace().IsModified())
            return true;
        SheetsManager* sheets = m_application.GetSheetsManager();
        if (sheets == nullptr)
            return false;
        NDynamicArray<Sheet*> all;
        sheets->GetSheets(all);
        for (Sheet* sheet : all)
            if (sheet->IsModified())
                return true;
        return false;
    }

private:
    Application& m_application;
};

/// What the view framework asks of the application: the cursor table, the user preferences and
/// the image area. No current sheet restricts switching a grid's last move yet.
class ApplicationViewServices : public QViewServices
{
public:
    explicit ApplicationViewServices(Application& application) : m_application(application) {}

    QCursor::State SetTableCursor(int entry) override { return SetGlobalCursor(entry); }
    bool IsSelectionOutlinerOn() override
    {
        return m_application.GetUserPreferences().selectionOutliner;
    }
    bool AreMassSpectraVertical() override
    {
        return m_application.GetUserPreferences().lcms.axisInverted;
    }
    void OnGridRelaidOut(NGridPane&) override
    {
        if (SheetsManager* sheets = m_application.GetSheetsManager())
            sheets->Invalidate();
    }
    bool MaySwitchLastMove(NGridPane&) override { return true; }

private:
    Application& m_application;
};

/// The grid ruler of the user's grid settings (the defaults without an application).
std::unique_ptr<GelPaneGridRuler> MakeGridRuler(GelPane& pane,
                                                std::unique_ptr<GelPaneGridRuler> current)
{
    const Application* application = Application::Get();
    const GridLineSettings settings =
        application != nullptr ? application->GetUserPreferences().grid : GridLineSettings();
    return BaseGelPaneGridRuler::MakeFor(pane, std::move(current), settings);
}
/// A category among offered or a new one defined in the "Create Category" dialog.
bool AskCategoryThroughDialogs(const NBaseString& title, const std::vector<CategoryData*>& offered,
                               const CategoryFilter& filter, const NBaseString& word,
                               CategoryData& out)
{
    return CreateCategoryWithConstraints(title, offered, filter, NStringArray(), word, out, false);
}

/// "Settings..." of the cursor information window: its columns in a dialog titled as the
/// window, then its rows again, shown with the values for a pointer outside every pane.
void RunCursorInformationSettings()
{
    Application* application = Application::Get();
    InfoDialog* window =
        application != nullptr ? application->GetCursorInformationWindow() : nullptr;
    if (window == nullptr)
        return;
    NString title;
    window->GetTitle(title);
    if (RunCursorInformationColumnsSettings(title))
        application->UpdateCursorInformationWindow(true);
}

void SaveWorkspaceAfterPoolChange()
{
    if (Application* application = Application::Get())
        (void)application->SaveWorkspaceNow();
}

void TellWorkspaceNotSaved(const NFilePath& path, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, GetProductName(),
                NString(NStr("The workspace could not be saved to "), NStr(path.GetText()), NStr(".")),
                detail, -1);
}
} // namespace

/// The disk watch of the image area waits while the import window writes files.
class Application::ImportWatch : public SheetsManager::ImportMonitor
{
public:
    ImportWatch() : m_previous(SheetsManager::InstallImportMonitor(this)) {}
    ImportWatch(const ImportWatch&) = delete;
    ImportWatch& operator=(const ImportWatch&) = delete;
    ~ImportWatch() override { (void)SheetsManager::InstallImportMonitor(m_previous); }

    bool IsImportRunning() override { return ParsingListDialogNew::IsImportRunning(); }

private:
    SheetsManager::ImportMonitor* m_previous;
};

Application::Application() : m_notifier(std::make_unique<NModificationNotifier::Object>())
{
    m_commandHost = std::make_unique<ApplicationCommandHost>(*this);
    m_previousHost = CommandHost::Install(m_commandHost.get());
    SetWindows(std::make_unique<QWindowContainer>());
    Hooks hooks;
    hooks.redrawPendingViews = [] { RedrawPendingViews(); };
    SetHooks(std::move(hooks));
    SetStampUserName(GetUserName());
    UserParameterInformation::SetStampUserName(GetUserName());

    BuildPalettes();
    BuildColourTable();
    RegisterMenuEdits(GetMenuBar());
    BuildCursorTable();
    // The report tables' default columns fill the templates the preferences start from.
    InstallObjectTableColumnSets();
    InstallAnalysisTableColumnSets();
    m_applicationPreferences = std::make_unique<ApplicationPreferences>();
    m_applicationPreferences->InitializeLocations();
    m_applicationPreferences->ResetToDefaults();
    InstallAnnotationColumnDefaults();
    m_userPreferences = std::make_unique<NUserPreferences>(*m_applicationPreferences);
    // Read before the built-in categories are made: one of them takes its engine from the file.
    // A missing or unreadable file leaves the defaults; nothing is told here.
    (void)m_applicationPreferences->ReadFile();
    // The built-in categories exist before the user's permanent ones are read.
    InitCategoryRegistry(m_applicationPreferences->identificationEngineUrl);
    InstallAnnotationModel(&m_userPreferences->annotationLinkFolder);
    // Identification labels link to their page through the results' address scheme.
    InstallQuorinLinks();
    // A failed superHirn run's trace is shown as a text report.
    InstallSuperHirnTraceReport();
    // MS-Run panes show their annotations through the annotation library's layer.
    InstallAnnotationOverlays();
    // The precursors of the MS-Runs an import makes become their "MS/MS" annotations.
    static PrecursorAnnotationMaker precursors;
    (void)ParsingList::InstallPrecursorAnnotations(&precursors);
    // Labels loaded into a sheet are checked against their categories' constraints.
    (void)LoadPaneManager::InstallConstraintsCheck(&CheckCategoryConstraints);
    // The label questions choose or define their category through the preferences' dialogs.
    (void)InstallCategoryDefinitionAsker(&AskCategoryThroughDialogs);
    // A category that an imported table names is defined in the "Create Category" dialog.
    (void)InstallImportCategoryAsker(&DefineImportedCategory);
    m_copyPaste = std::make_unique<CopyPasteManager>();
    (void)CopyPasteManager::Install(m_copyPaste.get());
    // A missing or unreadable file leaves the defaults; nothing is told here.
    (void)m_userPreferences->ReadFile();
    Sheet::SetUserPreferences(m_userPreferences.get());
    SetDefaultFolders();
    m_projects = std::make_unique<ProjectsManager>();
    m_workspace = std::make_unique<NWorkspace>(*m_projects, GetWorkspaceLocations());
    m_viewServices = std::make_unique<ApplicationViewServices>(*this);
    m_previousViewServices = QViewServices::Install(m_viewServices.get());
    CommandExecutes::InstallShellExecutes();
    InstallProjectCommandExecutes();
    m_gelHost = std::make_unique<ClickCommandsGelHost>();
    MatchSetTables::Install();
    LandmarkManager::InstallLoaderHolders();
    m_previousGelHost = GelHost::Install(m_gelHost.get());
    // MS-Runs open in panes of the sheets; the image area makes itself the command target.
    GelPane::InstallFactory();
    // The tables of a sheet redraw when a pane's peak display changes.
    (void)GelPane::InstallPeakDisplayHook(&NTableReport::RedrawTablesOfPaneSheet);
    CumulativeHistogramReport::InstallHistogramHandler();
    InstallGelScrollControls();
    (void)GelPaneGridRuler::InstallMaker(&MakeGridRuler);
    InstallAlignWarp();
    Warping1DManager::Install();
    InstallLandmarkTool();
    m_userTool = std::make_unique<UserToolListener>(m_notifier.get());
    m_sheets = std::make_unique<SheetsManager>();
    // The "Detect Peaks" windows: the sheets and match sets ask them, "Last" reads the
    // preferences and OK writes them.
    InstallDetectPeaksWindowFinder();
    BaseDetectDialog::SetUserPreferences(m_userPreferences.get());
    m_desktop = std::make_unique<SheetsDesktop>();
    m_workspace->SetDesktop(m_desktop.get());
    m_importWatch = std::make_unique<ImportWatch>();
    ConnectImportWindow(&m_userPreferences->lcms);
    // Imported runs and runs moved from the pool into match sets are kept over a crash.
    ParsingListDialogNew::SetWorkspaceSave(&SaveWorkspaceAfterPoolChange);
    m_previousPoolSave = InstallPoolChangeSave(&SaveWorkspaceAfterPoolChange);
    (void)InstallPoolOpenFilesDialog(&OpenMSDataFiles);
    SetMouseMode(kMoveCommand, 0);
    QMessage move(kMoveCommand, true);
    SendCommandToMainFrame(move);
}

Application::~Application()
{
    // superHirn processes still running are ended with their runs.
    SuperHirn::DeleteAllSuperHirnRuns();
    (void)QViewServices::Install(m_previousViewServices);
    m_viewServices.reset();
    (void)m_userPreferences->WriteFile();
    (void)m_applicationPreferences->WriteFileIfChanged();
    delete m_infoDialog;
    m_infoDialog = nullptr;
    ScrollImageDialog::DestroyInstance();
    GrayMappingDialog::InstallHost(false);
    GrayMappingDialog::DestroyInstance();
    // The workspace window shows the workspace and follows the sheets: it goes before both.
    delete m_workspaceWindow;
    m_workspaceWindow = nullptr;
    // The detection windows give back the peaks they preview while the panes still exist.
    BaseDetectDialog::DeleteWindows();
    BaseDetectDialog::SetUserPreferences(nullptr);
    UninstallDetectPeaksWindowFinder();
    // The import window and the image area go before the preferences they read.
    ConnectImportWindow(nullptr);
    ParsingListDialogNew::SetWorkspaceSave(nullptr);
    (void)InstallPoolChangeSave(m_previousPoolSave);
    (void)InstallPoolOpenFilesDialog(nullptr);
    m_importWatch.reset();
    m_workspace->SetDesktop(nullptr);
    m_desktop.reset();
    m_sheets.reset();
    UninstallImageToolHost();
    (void)GelHost::Install(m_previousGelHost);
    (void)LoadedMatches::Install(nullptr);
    m_gelHost.reset();
    // File links no longer open in the folder of the preferences that go.
    InstallAnnotationModel(nullptr);
    (void)ParsingList::InstallPrecursorAnnotations(nullptr);
    (void)InstallCategoryDefinitionAsker(nullptr);
    (void)InstallImportCategoryAsker(nullptr);
    (void)CopyPasteManager::Install(nullptr);
    m_copyPaste.reset();
    (void)GelPaneGridRuler::InstallMaker(nullptr);
    (void)GelPane::InstallPeakDisplayHook(nullptr);
    (void)WarpingManager::InstallMaker(nullptr);
    Sheet::SetUserPreferences(nullptr);
    m_userPreferences.reset();
    m_applicationPreferences.reset();
    DestroyCategoryRegistry();
    InstallWorkspace(nullptr);
    m_workspace.reset();
    m_projects.reset();
    // Every window still open goes, from the last.
    SetWindows(nullptr);
    ReleaseCursorTable();
    ReleasePalettesAndColours();
    NCommandManager::Instance().DeleteAllCommands();
    (void)CommandHost::Install(m_previousHost);
    m_commandHost.reset();
    m_userTool.reset();
    m_notifier.reset();
}

Application* Application::Get()
{
    return dynamic_cast<Application*>(QApplication::Get());
}

const QuestionKey& Application::GetQuestionKey()
{
    return GetApplicationQuestionKey();
}

bool Application::CanQuit()
{
    const NString thanks(NStr("Thank you for using "), GetProductName(), NStr("."));
    if (!AskQuestion(nullptr, GetQuestionKey(), GetProductName(),
                     NStr("Do you really want to exit?"), thanks, NStr(""), true, NStr("Yes"),
                     NStr("No"), false, false))
        return false;
    // A workspace never opened has no file to write.
    const NFilePath path = m_workspace->GetFileIdentity().GetPath();
    if (!path.IsEmpty())
        m_userPreferences->lastWorkspace = path;
    // The desktop state of the sheets comes with the sheets' state files.
    NWorkspaceWriter writer(*m_workspace);
    writer.WriteDesktop(m_workspace->GetDesktop());
    // Every window, then every sheet, is asked before anything closes, so that a refusal leaves
    // all as it was.
    if (!QApplication::CanQuit())
        return false;
    if (m_sheets != nullptr && !m_sheets->CloseAll())
        return false;
    // Its document goes while the XML library still runs.
    ActionClipboard::Clear();
    const bool written = m_workspaceWindow != nullptr ? m_workspaceWindow->SaveWorkspace(writer)
                                                      : writer.WriteWorkspace();
    if (path.IsEmpty() || written)
        return true;
    // The program stays open rather than lose the workspace's changes.
    TellWorkspaceNotSaved(path, NStr("Spexia stays open so that nothing is lost."));
    return false;
}

bool Application::WriteWorkspaceFile()
{
    if (m_workspaceWindow != nullptr)
        return m_workspaceWindow->SaveWorkspace();
    const QBusyState busy;
    NWorkspaceWriter writer(*m_workspace);
    writer.WriteDesktop(m_workspace->GetDesktop());
    return writer.WriteWorkspace();
}

bool Application::SaveWorkspaceNow()
{
    const NFilePath path = m_workspace->GetFileIdentity().GetPath();
    if (path.IsEmpty())
        return true;
    const bool written = WriteWorkspaceFile();
    if (!written)
        TellWorkspaceNotSaved(path, NStr(""));
    return written;
}

void Application::OpenFiles(const NFilePathArray& files)
{
    OpenFilesByType(NStr("Open files"), files, kAllFilesType);
}

void Application::OpenStartupWorkspace()
{
    NFilePath path;
    m_userPreferences->GetStartupWorkspacePath(path);
    // A workspace that cannot be opened gives way to the default one; a damaged default file
    // is kept and a new workspace made beside it.
    if (!m_workspace->Open(path))
        m_workspace->OpenAtStartup();
    InstallWorkspace(m_workspace.get());
    m_workspace->RemoveUnusedFiles();
    if (m_workspaceWindow == nullptr)
        m_workspaceWindow = new NWorkspaceWindow();
    GrayMappingDialog::InstallHost(true);
    if (m_infoDialog == nullptr)
    {
        m_infoDialog = new InfoDialog(NStr("Cursor Information"), NStr(""));
        InfoDialog::InstallSettingsHandler(&RunCursorInformationSettings);
        UpdateCursorInformationWindow(false);
    }
    (void)m_workspace->ReadDesktopAndView();
    // With no sheet to look at, the workspace tree is where the user starts.
    if ((m_sheets == nullptr || m_sheets->GetCurrentSheet() == nullptr) &&
        m_workspaceWindow->IsMinimized())
        m_workspaceWindow->Show();
    if (m_sheets != nullptr)
        m_sheets->StartDiskWatch();
}

void Application::UpdateCursorInformationWindow(bool reset)
{
    if (m_infoDialog == nullptr)
        return;
    NColumnArray columns;
    if (!m_userPreferences->templates.ApplyReportColumnsTemplate(
            kCursorInformationReportType, NStr("Current"), columns) ||
        columns.empty())
        CursorInformation::GetDefaultRows(columns);
    m_infoDialog->SetRows(columns);
    if (!reset)
        return;
    m_infoDialog->Show();
    m_infoDialog->SetCursorInformation(CursorInformation());
}

void Application::HideCursorInformationWindow()
{
    if (m_infoDialog != nullptr)
        m_infoDialog->Hide();
}

bool Application::IsCursorInformationShown() const
{
    return m_infoDialog != nullptr && m_infoDialog->IsShown();
}

void Application::OfferStartupProject()
{
    if (m_workspaceWindow != nullptr)
        m_workspaceWindow->OfferStartupProject();
}

WorkspaceLocations Application::GetWorkspaceLocations() const
{
    WorkspaceLocations locations;
    m_applicationPreferences->GetProjectsFolder(locations.projectsFolder);
    m_applicationPreferences->GetDefaultWorkspacePath(locations.defaultWorkspace);
    // The tutorial projects ship as archives in the program folder's "Tutorials".
    if (!m_applicationPreferences->GetProgramFolder().IsEmpty())
        locations.tutorials =
            NFilePath(m_applicationPreferences->GetProgramFolder(), NStr("Tutorials"));
    // Without the folder of imported files the workspace keeps no imported file.
    if (!GetImportedFilesFolder(locations.importedFiles))
        locations.importedFiles = NFolder();
    if (!GetEarlierImportedFilesFolder(locations.earlierImportedFiles))
        locations.earlierImportedFiles = NFolder();
    return locations;
}

void Application::OpenCommandLine(const NBaseString& text)
{
    if (text.IsEmpty())
        return;
    NFilePathArray paths;
    SplitCommandLine(text, paths);
    if (paths.GetCount() > 0)
        OpenFiles(paths);
}

int Application::GetMouseModeCursorEntry(int kind)
{
    switch (kind)
    {
    case 0:
        return 5;
    case 1:
        return 4;
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 18:
        return 1;
    case 3:
        return 2;
    case 6:
        return 49;
    case 16:
        return 23;
    case 17:
        return 24;
    default:
        return kind >= 9 && kind <= 15 ? kind + 7 : 0;
    }
}

void Application::SetMouseMode(int number, int kind)
{
    m_mouseModeKind = kind;
    m_mouseModeNumber = number;
    m_mouseModeCursor = GetTableCursor(GetMouseModeCursorEntry(kind));
    PostMouseLocationUpdate();
    m_notifier->Changed();
}

void Application::RegisterMenuEdits(QMenuBar& menuBar)
{
    menuBar.RemoveItem({-1, NString("Test")});
    menuBar.RemoveItem({-1, NString("&Combine Images")});
    menuBar.RemoveItem({7203, NString()});
    menuBar.SetText(7201, GetAboutMenuText());
    menuBar.RemoveItem({-1, NString("&Tutorials")});
}

void Application::SetDefaultFolders()
{
    NFileType::DefaultFolderManager& folders = NFileType::DefaultFolderManager::Get();
    NFolder data;
    m_applicationPreferences->GetDataFolder(data);
    folders.SetFolder(kCropAreaFiles, data);
    NFolder projects;
    m_applicationPreferences->GetProjectsFolder(projects);
    if (!projects.Exists())
        (void)projects.Create();
    folders.SetFolder(kWorkspaceFiles, projects);
    folders.SetFolder(kProjectFiles, projects);
}
