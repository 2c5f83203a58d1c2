#pragma once

#include "base/NModificationNotifier.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QApplication.h"

#include <memory>

class CopyPasteManager;
class ApplicationPreferences;
class CommandHost;
class GelHost;
class NUserPreferences;
class NWorkspace;
class InfoDialog;
class NWorkspaceWindow;
class ProjectsManager;
struct WorkspaceLocations;
class QCursor;
class QViewServices;
class QuestionKey;
class SheetsManager;
class WorkspaceDesktop;

/// The program's application object: the root of the command chain and the owner of what lives
/// as long as the program (the preferences, the display tables, the menu bar's edits, the mouse
/// mode, the image area's sheets manager). It reads both preference files when built and writes
/// them when destroyed, and only then. While it lives it answers the view framework's services
/// (QViewServices) and gives the import window its preferences and the image pool. The workspace
/// window and the cursor information window are made with the start-up workspace. User-interface thread only.
class Application : public QApplication
{
public:
    /// Builds the display tables, registers the menu edits, reads the preferences (a missing or
    /// unreadable file leaves the defaults), sets the default folders, installs the command host,
    /// creates the sheets manager (the command target from then on) and runs "Move" (20001)
    /// through the main frame.
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    /// Writes the user preferences file, then the application preferences file; then releases
    /// what it built, the registered commands included.
    ~Application() override;

    /// The application; null when the running one is no Application.
    [[nodiscard]] static Application* Get();

    /// The exit question, the workspace's path kept as the user's last workspace, every open
    /// window asked, then every sheet (none closes unless all agree), the sheets closed, then the
    /// workspace file written; true when the program may close. Answering "No" or a refusal
    /// leaves every window and sheet open; a workspace file that cannot be written keeps the
    /// program open with an error message.
    [[nodiscard]] bool CanQuit() override;
    /// Writes the workspace file as the exit does (the desktop state, the workspace, its
    /// modified projects), so that what was just added survives a crash; a file that cannot be
    /// written is told. True, writing nothing, for a workspace without a file.
    bool SaveWorkspaceNow();
    /// Writes the desktop state, the workspace and its modified projects (through the workspace
    /// window when there is one); true when written.
    bool WriteWorkspaceFile();
    /// Opens the files by their kind under the title "Open files" (OpenFilesByType, any type).
    void OpenFiles(const NFilePathArray& files) override;
    /// Opens the user's start-up workspace, else the default one (OpenAtStartup), installs it,
    /// moves the unused files of its projects aside and starts the image area's disk watch.
    void OpenStartupWorkspace();
    /// Once after OpenStartupWorkspace: a project is offered when the workspace shows none.
    void OfferStartupProject();
    /// OpenFiles with the quoted paths of text (SplitCommandLine); nothing when it holds none.
    void OpenCommandLine(const NBaseString& text);

    /// Stores the mode and its kind's cursor, has the view under the pointer show it and queues
    /// the change notification.
    void SetMouseMode(int number, int kind);
    [[nodiscard]] int GetMouseModeNumber() const { return m_mouseModeNumber; }
    [[nodiscard]] int GetMouseModeKind() const { return m_mouseModeKind; }
    /// Not owned; null when the cursor table has none for the kind.
    [[nodiscard]] QCursor* GetMouseModeCursor() const { return m_mouseModeCursor; }
    /// The cursor-table entry of a mouse-mode kind.
    [[nodiscard]] static int GetMouseModeCursorEntry(int kind);

    [[nodiscard]] NUserPreferences& GetUserPreferences() const { return *m_userPreferences; }
    [[nodiscard]] ApplicationPreferences& GetApplicationPreferences() const
    {
        return *m_applicationPreferences;
    }
    /// The image area; null when its window could not be made.
    [[nodiscard]] SheetsManager* GetSheetsManager() const { return m_sheets.get(); }
    /// Created empty with the application; opened by OpenStartupWorkspace.
    [[nodiscard]] NWorkspace& GetWorkspace() const { return *m_workspace; }
    [[nodiscard]] ProjectsManager& GetProjectsManager() const { return *m_projects; }
    /// Null until OpenStartupWorkspace made it.
    [[nodiscard]] NWorkspaceWindow* GetWorkspaceWindow() const { return m_workspaceWindow; }
    /// Null before the start-up workspace opened.
    [[nodiscard]] InfoDialog* GetCursorInformationWindow() const { return m_infoDialog; }
    /// The cursor information window's rows from the "Current" columns of its report type (the
    /// built-in rows when that set is empty); with reset it is shown and lists the values of a
    /// pointer outside every MS-Run.
    void UpdateCursorInformationWindow(bool reset);
    void HideCursorInformationWindow();
    /// The window exists and is shown.
    [[nodiscard]] bool IsCursorInformationShown() const;
    /// Tells its listeners that the mouse mode changed.
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return *m_notifier; }

    /// The start-up edits of the menus: no "Test" and no "&Combine Images" pop-up, no entry
    /// 7203, the about entry worded by GetAboutMenuText, no "&Tutorials" pop-up.
    static void RegisterMenuEdits(QMenuBar& menuBar);
    /// The key shared by the application's questions and the exit question.
    [[nodiscard]] static const QuestionKey& GetQuestionKey();

private:
    /// Crop areas go to the data folder; workspaces and projects to the projects folder.
    void SetDefaultFolders();
    /// The projects folder and default workspace of the application preferences, and the
    /// per-user folder of imported files.
    [[nodiscard]] WorkspaceLocations GetWorkspaceLocations() const;

    int m_mouseModeKind = 0;
    int m_mouseModeNumber = 20001;
    QCursor* m_mouseModeCursor = nullptr; // not owned; the cursor table's
    std::unique_ptr<NModificationNotifier::Object> m_notifier;
    std::unique_ptr<class UserToolListener> m_userTool; // shows landmarks in the landmark mode
    std::unique_ptr<CommandHost> m_commandHost;
    CommandHost* m_previousHost = nullptr; // not owned
    std::unique_ptr<QViewServices> m_viewServices;
    QViewServices* m_previousViewServices = nullptr; // not owned
    std::unique_ptr<ApplicationPreferences> m_applicationPreferences;
    std::unique_ptr<NUserPreferences> m_userPreferences;
    std::unique_ptr<CopyPasteManager> m_copyPaste; // the labels' copy buffer
    std::unique_ptr<ProjectsManager> m_projects;
    std::unique_ptr<NWorkspace> m_workspace;
    NWorkspaceWindow* m_workspaceWindow = nullptr; // owned; a window, deleted before m_workspace
    InfoDialog* m_infoDialog = nullptr;            // owned; a window
    std::unique_ptr<GelHost> m_gelHost;
    GelHost* m_previousGelHost = nullptr; // not owned
    void (*m_previousPoolSave)() = nullptr; // the image pool's save before this application's
    std::unique_ptr<SheetsManager> m_sheets;
    std::unique_ptr<WorkspaceDesktop> m_desktop; // the sheets' state in the workspace file
    class ImportWatch;
    std::unique_ptr<ImportWatch> m_importWatch;
};
