#pragma once

#include "app/Application.h"
#include "app/CommandTable.h"
#include "app/MainFrameGalvora.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NTaskDialogPresenter.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/RefreshMSImageManager.h"
#include "native/XMainFrame.h"
#include "native/XMainStatusBar.h"
#include "native/XToolBar.h"
#include "ui/QFileDialog.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The native frame as the shell uses it, as the program gives it.
class ShellFrame : public MainFrameGalvora::Frame
{
public:
    explicit ShellFrame(XMainFrame& frame) : m_frame(frame) {}
    bool LoadMenu(int identifier) override { return m_frame.LoadMenu(identifier); }
    std::unique_ptr<QToolBar::Peer> MakeToolBarPeer(const NBaseString& title, int barId) override
    {
        return std::make_unique<XToolBar>(m_frame, wxString::FromUTF8(title.GetText()), barId);
    }
    bool RestoreBarLayout() override { return false; }
    void DockToolBarsInRow() override { m_frame.DockToolBarsInRow(); }
    bool SaveBarLayout() override { return true; }

private:
    XMainFrame& m_frame;
};

/// The program's main window with its shell, in a home of the test's own, made in the order of
/// the program's start. beforeShow runs just before the frame shows.
class ShellWindow
{
public:
    explicit ShellWindow(const std::filesystem::path& home,
                         const std::function<void(XMainFrame&)>& beforeShow = {})
    {
        (void)setenv("HOME", home.c_str(), 1);
        (void)setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
        frame = new XMainFrame("Spexia", wxPoint(0, 0), wxSize(1000, 700));
        XMainStatusBar& statusBar =
            frame->CreateMainStatusBar(StatusBarApplicationGalvora::kPaneCount);
        (void)frame->GetImageArea();
        (void)frame->LoadMenu(104);
        m_frame = std::make_unique<ShellFrame>(*frame);
        shell = std::make_unique<MainFrameGalvora>(*m_frame, statusBar);
        (void)shell->CreateToolBars();
        // The frames of the panes come from the refresh thread, as in the program.
        RefreshMSImageManager& refresh = RefreshMSImageManager::Get();
        shell->CreateApplication();
        frame->AttachTo(App());
        QApplication::Hooks hooks = App().GetHooks();
        hooks.installFinishedFrames = [&refresh] { refresh.InstallFinishedFrames(); };
        hooks.stopRefresh = [&refresh] { refresh.Shutdown(); };
        App().SetHooks(std::move(hooks));
        (void)shell->UpdateSheetMode();
        App().OpenStartupWorkspace();
        if (beforeShow)
            beforeShow(*frame);
        frame->Show();
        App().SetState(QApplication::State::Normal);
    }
    ~ShellWindow()
    {
        shell.reset();
        RefreshMSImageManager::Get().Shutdown();
        delete frame;
        // The program-wide history's records point at the commands that go now.
        NUndoList::GetGlobal().Clear();
        NCommandManager::Instance().DeleteAllCommands();
    }
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    Application& App() const { return *shell->GetApplication(); }

    XMainFrame* frame;
    std::unique_ptr<MainFrameGalvora> shell;

private:
    std::unique_ptr<ShellFrame> m_frame;
};

/// The open-file dialog, answered with the given files and the filter entry chosen.
class ChoosingFileDialog : public QFileDialog::Presenter
{
public:
    explicit ChoosingFileDialog(std::vector<std::string> files)
        : m_files(std::move(files)), m_previous(QFileDialog::Install(this))
    {
    }
    ~ChoosingFileDialog() override { (void)QFileDialog::Install(m_previous); }

    /// The next of savePaths, each asked title kept; false once they are used up.
    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        saveTitles.emplace_back(request.title.GetText());
        if (savePaths.empty())
            return false;
        path.Set(NFilePath::Empty(), NString(savePaths.front().c_str()));
        savePaths.erase(savePaths.begin());
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        ++runs;
        types = request.types.GetCount();
        for (const std::string& file : m_files)
        {
            NFilePath path;
            path.Set(NFilePath::Empty(), NString(file.c_str()));
            (void)paths.Add(path);
        }
        typeIndex = 0;
        return true;
    }

    int runs = 0;
    int types = 0;
    std::vector<std::string> savePaths;
    std::vector<std::string> saveTitles;

private:
    std::vector<std::string> m_files;
    QFileDialog::Presenter* m_previous;
};

/// Every box answered with its first button ("Yes"); their texts kept.
class FirstButton : public NTaskDialogPresenter
{
public:
    FirstButton() : m_previous(Install(this)) {}
    ~FirstButton() override { (void)Install(m_previous); }
    int RunTaskDialog(const Dialog& dialog) override
    {
        boxes.emplace_back(dialog.mainText.GetText());
        return kFirstButton;
    }
    std::vector<std::string> boxes;

private:
    NTaskDialogPresenter* m_previous;
};
