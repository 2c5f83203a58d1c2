#include "GuiLoop.h"
#include "PoolImport.h"
#include "RunXmllint.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationManager.h"
#include "app/Application.h"
#include "app/CommandTable.h"
#include "app/MainFrameGalvora.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/NFilePathArray.h"
#include "base/NTaskDialogPresenter.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "native/XMainFrame.h"
#include "native/XMainStatusBar.h"
#include "native/XRootPane.h"
#include "native/XToolBar.h"
#include "prefs/NUserPreferences.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QFileDialog.h"
#include "ui/QMessage.h"
#include "ui/QTreeCtrl.h"
#include "ui/QWindowContainer.h"
#include "workspace/NWorkspaceWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

} // namespace

// The first command imports an MS data file; the run shows in the image pool, which the
// workspace keeps.
TEST(ImportIntoPoolGuiTest, ImportMSDataShowsTheRunInTheImagePoolAndTheWorkspaceKeepsIt)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    SheetsManager* sheets = application.GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    // The sheets' window fills the image area.
    RunLoopFor(300ms);
    wxWindow* area = window.frame->FindImageArea();
    ASSERT_NE(area, nullptr);
    wxWindow* sheetsWindow = static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    EXPECT_EQ(sheetsWindow->GetParent(), area);
    EXPECT_EQ(sheetsWindow->GetSize(), area->GetClientSize());
    EXPECT_EQ(application.GetApplicationMode(), 1);

    ChoosingFileDialog dialog({kSample});
    EXPECT_TRUE(application.HandleMenuCommand(41067));
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.types, 13) << "the MS data types, the MS-Run type and all files";
    ParsingListDialogNew* importWindow = ParsingListDialogNew::FindInstance();
    ASSERT_NE(importWindow, nullptr);
    EXPECT_EQ(importWindow->GetList().GetCount(), 1);
    QMessage start(ParsingListDialogNew::kStartCommand);
    EXPECT_TRUE(importWindow->DoCommand(start));
    EXPECT_TRUE(ParsingListDialogNew::IsImportRunning());
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        60s));
    importWindow->Hide();
    (void)WaitForPoolPanes(1);
    // The folder the import wrote into is kept as the user's output folder.
    const std::string outputFolder = application.GetUserPreferences().lcms.msOutputFolder.GetText();

    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(sheets->GetCurrentSheet(), pool);
    NDynamicArray<GelPane*> panes;
    pool->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());
    // A run without MS/MS scans has no precursor annotation.
    const AnnotationCategory* msms =
        panes[0]->GetGel().GetAnnotationManager()->FindCategory(NStr("MS/MS"));
    EXPECT_TRUE(msms == nullptr || msms->GetValueCount() == 0);
    // The run shows under "Image Pool" in the workspace tree, which marks the pool.
    NWorkspaceWindow* workspaceWindow = NWorkspaceWindow::Get();
    ASSERT_NE(workspaceWindow, nullptr);
    QTreeItem* poolItem = workspaceWindow->GetTree()->FindItem(nullptr, NStr("Image Pool"), 0, 0);
    ASSERT_NE(poolItem, nullptr);
    QTreeItemArray poolFiles;
    poolItem->GetChildren(poolFiles, 0, 0);
    ASSERT_EQ(poolFiles.GetCount(), 1);
    NString runName;
    panes[0]->GetGel().GetId().GetPath().GetNameOf(runName);
    NString label;
    poolFiles[0]->GetText(label);
    // A pool file item names its file without the extension.
    EXPECT_EQ(std::string(label.GetText()),
              std::filesystem::path(runName.GetText()).stem().string());
    // The image pool counts as no sheet: menu 441 stays.
    EXPECT_EQ(application.GetApplicationMode(), 1);
    // Selecting the pane recounts the status bar at the next redraw pass.
    pool->SelectAllPanes(true);
    wxStatusBar* bar = window.frame->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(RunLoopUntil([bar] { return bar->GetStatusText(0) == "MS-Runs 1"; }))
        << bar->GetStatusText(0);
    EXPECT_EQ(bar->GetStatusText(1), "Peaks 0");
    EXPECT_EQ(bar->GetStatusText(2), "Matches 0");

    const std::filesystem::path shot = OutputFolder() / "main-window-imported-run.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    const std::string workspace = application.GetWorkspace().GetFileIdentity().GetPath().GetText();
    ASSERT_TRUE(window.shell->Close());
    EXPECT_NE(std::find(answers.boxes.begin(), answers.boxes.end(), "Do you really want to exit?"),
              answers.boxes.end());
    const std::optional<std::string> path = RunXmllintXPath(
        workspace, "string(//Imported_Files/File[@Name='Files']/Path[@Status='8'])");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(std::filesystem::path(*path).filename(), "A1-0_A1.ims");
    EXPECT_TRUE(std::filesystem::exists(*path));
    ASSERT_FALSE(outputFolder.empty());
    EXPECT_TRUE(
        std::filesystem::equivalent(std::filesystem::path(*path).parent_path(), outputFolder));
}

// "Quit" closes the main window through its exit sequence once the command has returned, in
// the closing state; "No" to the exit question leaves the program running with its refresh.
TEST(ImportIntoPoolGuiTest, QuitClosesTheMainWindowAfterTheCommand)
{
    TempFolder home;
    int closes = 0;
    int stops = 0;
    QApplication::State stateWhileAsked = QApplication::State::Initial;
    ShellWindow window(home.Path());
    QApplication::Hooks hooks = window.App().GetHooks();
    hooks.stopRefresh = [&stops] { ++stops; };
    window.App().SetHooks(std::move(hooks));
    XMainFrame::Handlers handlers;
    // The exit refused, as "No" to the exit question does.
    handlers.close = [&closes, &stateWhileAsked]
    {
        ++closes;
        stateWhileAsked = QApplication::Get()->GetState();
        return false;
    };
    window.frame->SetHandlers(std::move(handlers));
    EXPECT_TRUE(window.App().HandleMenuCommand(2006));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(RunLoopUntil([&closes] { return closes > 0; }));
    RunLoopFor(100ms);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(stateWhileAsked, QApplication::State::Closing);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(XMainFrame::Get(), window.frame);
    EXPECT_EQ(window.App().GetState(), QApplication::State::Normal);
}

/// A window that refuses to close, counting the questions.
class RefusingWindow : public QBaseWindow
{
public:
    RefusingWindow() : QBaseWindow(nullptr) {}
    bool CanClose() override
    {
        ++asked;
        return false;
    }
    void CloseWindow() override {}
    int asked = 0;
};

// Every window is asked before any sheet closes: a refusing window leaves the sheets open.
TEST(ImportIntoPoolGuiTest, ARefusingWindowLeavesEverySheetOpen)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet), nullptr);
    auto* refusing = new RefusingWindow;
    QWindowContainer::GetApplicationContainer()->Register(refusing);
    EXPECT_FALSE(window.shell->Close());
    EXPECT_EQ(refusing->asked, 1);
    NDynamicArray<Sheet*> shown;
    sheets->GetSheets(shown);
    EXPECT_EQ(shown.GetCount(), 1);
    EXPECT_EQ(window.App().GetState(), QApplication::State::Normal);
}
