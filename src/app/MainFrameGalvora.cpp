/*
 * Ties the main window's toolbars, menus, shortcut keys and status bar to the application object
 * and the current sheet. CreateToolBars loads the user's options and keys and builds the bars, and
 * CreateApplication hooks the refresh request, which leads through RefreshCommandBars to
 * UpdateSheetMode. When the mode it works out differs from the application's, ApplySheetMode
 * changes the menu and the bars that depend on the mode. ShowMenuShortcuts follows each menu load
 * or replay, so that the entries show the keys in use. Close and the destructor both go through
 * DeleteApplication, which gives the refresh hook back before the application goes.
 */
#include "app/MainFrameGalvora.h"

#include "app/Application.h"
#include "app/CursorTable.h"
#include "app/CommandTests.h"
#include "app/CustomizeDialog.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/DamagedFile.h"
#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/Vocabulary.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "display/PaneStatusHost.h"
#include "platform/NSettingsStore.h"
#include "prefs/NUserPreferences.h"
#include "resources/ToolBarResources.h"
#include "sheets/SheetsManager.h"
#include "ui/QCursor.h"
#include "ui/QMenuBar.h"
#include "ui/ToolBarOptions.h"

namespace
{
constexpr int kMainMenu = 104;
constexpr int kNoSheetMenu = 441;
constexpr int kMoveCommand = 20001;
constexpr int kLandmarkCommand = 20008;

MainFrameGalvora* s_frame = nullptr; // not owned

/// The sheet modes.
constexpr int kNoSheetMode = 1;
constexpr int kSheetMode = 2;
constexpr int kPeakEditingMode = 4;
constexpr int kDetectionMode = 8;

/// Whether the optional toolbar of that number may show in the mode.
bool IsAllowed(int barId, int mode)
{
    switch (barId)
    {
    case MainFrameGalvora::kEditPeaksBar:
        return mode == kPeakEditingMode;
    case MainFrameGalvora::kDetectAndMatchBar:
        return mode != kNoSheetMode;
    default:
        return true;
    }
}
} // namespace

/// The panes' read-outs in the frame's status bar, in the user's coordinate unit.
class MainFrameGalvora::PaneStatus : public PaneStatusHost
{
public:
    // Install hands back the host that was there before, and the destructor puts it in place
    // again. Hosts that replace one another must therefore be destroyed in the reverse order of
    // their making.
    explicit PaneStatus(MainFrameGalvora& frame) : m_frame(frame), m_previous(Install(this)) {}
    PaneStatus(const PaneStatus&) = delete;
    PaneStatus& operator=(const PaneStatus&) = delete;
    ~PaneStatus() override { (void)Install(m_previous); }

    void SetStatusText(int index, const NBaseString& text) override
    {
        m_frame.GetStatusBar().SetPaneText(index, text);
    }
    // Without an application, as before CreateApplication or after a completed Close, the base
    // class's unit is used.
    int GetCoordinateUnit() override
    {
        const Application* application = m_frame.GetApplication();
        return application != nullptr ? application->GetUserPreferences().displayedUnit
                                       : PaneStatusHost::GetCoordinateUnit();
    }
    void ShowMouseModeCursor() override
    {
        // Shown once: showing a cursor again may move the pointer's events round in a loop.
        const Application* application = m_frame.GetApplication();
        QCursor* cursor = application != nullptr ? application->GetMouseModeCursor() : nullptr;
        if (cursor != nullptr && QCursor::GetCurrent() != cursor)
            (void)cursor->Apply();
    }
    // An entry without a cursor leaves the pointer as it is, and a cursor already showing is not
    // applied again, for the reason given in ShowMouseModeCursor.
    void ShowTableCursor(int entry) override
    {
        QCursor* cursor = GetTableCursor(entry);
        if (cursor != nullptr && QCursor::GetCurrent() != cursor)
            (void)cursor->Apply();
    }

private:
    MainFrameGalvora& m_frame;
    PaneStatusHost* m_previous;
};

// PaneStatus writes through GetStatusBar, so m_statusBar has to exist before it. The order of the
// members in the class, not of this list, ensures that.
MainFrameGalvora::MainFrameGalvora(Frame& frame, QStatusBarPeer& statusBar)
    : m_frame(frame), m_statusBar(std::make_unique<StatusBarApplicationGalvora>(statusBar)),
      m_paneStatus(std::make_unique<PaneStatus>(*this))
{
    s_frame = this;
}

MainFrameGalvora::~MainFrameGalvora()
{
    // The installed callback holds this and must not outlive the frame. When a newer frame has
    // taken s_frame over, the pointer is left to it.
    if (s_frame == this)
    {
        s_frame = nullptr;
        ToolBarOptions::InstallShortcutText(nullptr);
    }
    // Taken out first, so that no read-out reaches this frame while the application is being
    // deleted.
    m_paneStatus.reset();
    DeleteApplication();
    // From the last, as they were made.
    while (!m_toolBars.empty())
        m_toolBars.pop_back();
}

MainFrameGalvora* MainFrameGalvora::Get()
{
    return s_frame;
}

bool MainFrameGalvora::CreateToolBars()
{
    // The user's options and keys before the bars that show them.
    NSettingsStore& store = NSettingsStore::Get();
    if (DamagedFile damaged; store.TakeDamagedFile(damaged))
        ShowDamagedFile(damaged);
    ToolBarOptions::Set(LoadToolBarOptions(store));
    m_shortcuts.Load(store);
    // The callback looks in m_shortcuts when it is called, so a later change of keys needs no new
    // install. It stands before the bars are made, and the destructor removes it.
    ToolBarOptions::InstallShortcutText([this](int number)
                                        { return m_shortcuts.GetKeyText(number); });
    ShowMenuShortcuts();
    // A second call starts afresh. m_toolBars and m_barIds are emptied and filled together, so
    // that one index names the same bar in both and in GetMainToolBars; FindToolBar and
    // ApplySheetMode rely on this.
    while (!m_toolBars.empty())
        m_toolBars.pop_back();
    m_barIds.clear();
    for (const ToolBarTemplate& bar : GetMainToolBars())
    {
        const std::vector<int> numbers(bar.numbers.begin(), bar.numbers.end());
        m_toolBars.push_back(std::make_unique<QToolBar>(
            m_frame.MakeToolBarPeer(NStr(bar.title), bar.barId), numbers));
        m_barIds.push_back(bar.barId);
    }
    // Comes after the loop because the saved layout finds the bars by their barId, so they must
    // all exist.
    if (!m_frame.RestoreBarLayout())
        m_frame.DockToolBarsInRow();
    return true;
}

void MainFrameGalvora::CreateApplication()
{
    m_application = std::make_unique<Application>();
    // The callback that was there before is kept for DeleteApplication. Calling this twice without
    // DeleteApplication between would keep the frame's own callback as the previous one.
    m_previousRefresh = SheetsManager::InstallCommandBarsRefresh([this] { RefreshCommandBars(); });
}

void MainFrameGalvora::DeleteApplication()
{
    // Makes a second call do nothing: the destructor calls this again after Close has done the
    // work.
    if (m_application == nullptr)
        return;
    (void)SheetsManager::InstallCommandBarsRefresh(std::move(m_previousRefresh));
    // A moved-from std::function has no specified content, so it is emptied by hand.
    m_previousRefresh = nullptr;
    m_application.reset();
}

void MainFrameGalvora::RefreshCommandBars()
{
    // Asked after a selection or a sheet changed: the counters first, then the tools.
    m_statusBar->UpdateCounters();
    (void)UpdateSheetMode();
    // Done even when the mode stayed the same, since a new selection alone can change which
    // commands are possible.
    for (auto it = m_toolBars.rbegin(); it != m_toolBars.rend(); ++it)
        (*it)->UpdateCommandStates();
}

QToolBar* MainFrameGalvora::FindToolBar(int barId) const
{
    for (std::size_t i = 0; i < m_barIds.size(); ++i)
    {
        if (m_barIds[i] == barId)
            return m_toolBars[i].get();
    }
    return nullptr;
}

// Looks at the current sheet and not at the application's mode, so it can answer before there is
// an application.
int MainFrameGalvora::GetMenuId() const
{
    CommandHost& host = CommandHost::Get();
    Sheet* sheet = host.GetCurrentSheet();
    return sheet != nullptr && host.GetSheetKind(*sheet) == kImagePoolSheet ? kNoSheetMenu
                                                                            : kMainMenu;
}

bool MainFrameGalvora::UpdateSheetMode()
{
    if (m_application == nullptr)
        return false;
    CommandHost& host = CommandHost::Get();
    Sheet* sheet = host.GetCurrentSheet();
    // Stands unless a test below matches, and the first match wins: with the detection window open
    // the mode is 8, and peak editing is not even asked about.
    int mode = kSheetMode;
    // Kind 10 is a sheet without MS-Runs of its own, as the image pool.
    if (sheet == nullptr || host.GetSheetKind(*sheet) == kImagePoolSheet ||
        host.GetSheetKind(*sheet) == 10)
        mode = kNoSheetMode;
    else if (host.IsDetectionWindowOpen())
        mode = kDetectionMode;
    else if (const SheetsManager* sheets = m_application->GetSheetsManager();
             sheets != nullptr && sheets->IsPeakEditing())
        mode = kPeakEditingMode;
    // Without this test each change of selection would load the menu again and set the mouse mode
    // back to "Move".
    if (mode == m_application->GetApplicationMode())
        return true;
    // Set before ApplySheetMode, which reads the mode back from the application.
    m_application->SetApplicationMode(mode);
    m_reportRefused = false;
    const bool applied = ApplySheetMode(nullptr);
    m_reportRefused = true;
    return applied;
}

bool MainFrameGalvora::ApplySheetMode(QToolBar* changed, bool shown)
{
    if (m_application == nullptr || m_application->GetApplicationMode() == 0)
        return false;
    const int mode = m_application->GetApplicationMode();
    (void)m_frame.LoadMenu(mode == kNoSheetMode ? kNoSheetMenu : kMainMenu);
    if (QToolBar* tools = FindToolBar(kToolsBar))
        tools->ShowButton(kLandmarkCommand, mode != kNoSheetMode);
    const auto templates = GetMainToolBars();
    for (std::size_t i = 0; i < m_toolBars.size(); ++i)
    {
        const int barId = m_barIds[i];
        // Only these two bars depend on the mode; the visibility of the others is not touched
        // here.
        if (barId != kEditPeaksBar && barId != kDetectAndMatchBar)
            continue;
        QToolBar& bar = *m_toolBars[i];
        const bool allowed = IsAllowed(barId, mode);
        // The user's wish is recorded only when the mode allows the bar. After a refused change
        // the earlier wish stands, and Show below hides the bar again.
        if (&bar == changed)
        {
            if (allowed)
                bar.SetWantedVisible(shown);
            else if (m_reportRefused)
            {
                // Off while the message is up, so that a call arriving in the meantime opens no
                // second message.
                m_reportRefused = false;
                ShowApplicationMessage(0, NStr("Customize Toolbar"),
                                       NString(NStr("Impossible to change '"),
                                               NStr(templates[i].title),
                                               NStr("' visibility in this sheet mode")),
                                       NStr(""), -1);
                m_reportRefused = true;
            }
        }
        bar.EnableAllButtons(allowed);
        // The wish and the permission are kept apart, so a bar comes back by itself: a wanted
        // kEditPeaksBar is hidden in mode 2 and shown again in mode 4.
        bar.Show(allowed && bar.IsWantedVisible());
    }
    m_application->SetMouseMode(kMoveCommand, 0);
    // Loading the menu replayed its edits; the toolbars follow the commands' states.
    ShowMenuShortcuts();
    RefreshToolBars();
    return true;
}

void MainFrameGalvora::RefreshToolBars()
{
    for (auto it = m_toolBars.rbegin(); it != m_toolBars.rend(); ++it)
        (*it)->UpdateCommandStates();
}

void MainFrameGalvora::ShowMenuShortcuts()
{
    // CreateToolBars can get here before there is an application, hence the quiet return.
    QApplication* application = QApplication::Get();
    if (application == nullptr)
        return;
    application->GetMenuBar().ShowShortcuts(
        [this](int number) { return NString(m_shortcuts.GetKeyText(number).c_str()); });
}

void MainFrameGalvora::ApplyCustomization()
{
    // The replay comes first, so that the shortcut texts are put on the entries as the edits leave
    // them.
    if (QApplication* application = QApplication::Get())
        application->GetMenuBar().Replay();
    ShowMenuShortcuts();
    RefreshToolBars();
}

// A key with a command counts as handled even when no application is there to run it or the
// command reports a failure, as the result of HandleMenuCommand is dropped.
bool MainFrameGalvora::RunAccelerator(int modifiers, int virtualKey)
{
    const int number = m_shortcuts.FindCommand(modifiers, virtualKey);
    if (number < 0)
        return false;
    if (m_application != nullptr)
        (void)m_application->HandleMenuCommand(number);
    return true;
}

bool MainFrameGalvora::Close()
{
    if (m_application == nullptr)
        return true;
    // Asked before anything is changed, so that a refusal leaves the frame as it was.
    if (!m_application->CanQuit())
        return false;
    // A layout that cannot be saved is reported, but does not stop the close.
    if (!m_frame.SaveBarLayout())
        ShowMessage(nullptr, NMessageKind::Error, GetProductName(),
                    NStr("The toolbar layout cannot be kept for the next start."),
                    NSettingsStore::Get().GetLastFailure(), -1);
    // Set before the deletion, so that code running during it can see that the program is closing.
    // Afterwards m_application is null, and another Close returns true at once.
    m_application->SetState(QApplication::State::Closing);
    DeleteApplication();
    NUndoList::GetGlobal().Clear();
    return true;
}
