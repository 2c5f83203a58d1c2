#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "native/XDockingManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QApplication.h"
#include "ui/QDockingManager.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "ui/QWindowContainer.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DReport.h"

#include <gtest/gtest.h>
#include <wx/panel.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// "3D View" in the program's window, docked in a tab group with another graphical window.
using namespace std::chrono_literals;

namespace
{
/// Another window docked as the graphical reports are.
class GraphicalWindow : public QWindow
{
public:
    GraphicalWindow() : QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false) {}
    [[nodiscard]] int GetDockingKind() const override { return 2; }
};

/// An MS image file of 120 x 80 points rising to the right.
void WriteRun(const std::string& path)
{
    MSImageFile::Writer writer;
    ASSERT_TRUE(writer.Open(NFilePath(NFilePath::Empty(), NStr(path.c_str())), QPoint(120, 80),
                            100.0, 0.5, 0.0, 1.0));
    std::vector<std::int32_t> row(120, 0);
    for (int y = 0; y < 80; ++y)
    {
        for (int x = 0; x < 120; ++x)
            row[std::size_t(x)] = 100 + x * 7 + (y % 9) * 20;
        ASSERT_TRUE(writer.AddRow(row));
    }
    ASSERT_TRUE(writer.Close());
}

/// The 3D views of the sheet, the last made first.
std::vector<Gel3DReport*> Views(Sheet& sheet)
{
    NDynamicArray<QBaseWindow*> windows;
    sheet.GetWindows().FindWindows(Gel3DReport::s_runtimeInfo, windows);
    std::vector<Gel3DReport*> views;
    for (QBaseWindow* window : windows)
        views.push_back(dynamic_cast<Gel3DReport*>(window));
    return views;
}

/// The selected pane of the window's tab group; null when it is not docked.
QDockingManager::Pane* SelectedOfGroup(const QBaseWindow& window)
{
    QDockingManager::Pane* pane = QDockingManager::PaneOf(window);
    NDynamicArray<QDockingManager::Pane*> group;
    return pane != nullptr ? pane->GetGroup(group) : nullptr;
}
} // namespace

// Another graphical window in the 3D view's tab group takes the front; "3D View" from the menu
// brings the one 3D view back to the front, shown on screen.
TEST(View3DWindowGui, RunningItAgainBringsTheViewToTheFrontOfItsTabGroup)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NO_FATAL_FAILURE(WriteRun(home / "run.ims"));
    Ptr<Gel> gel;
    CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr((home / "run.ims").c_str())), gel);
    ASSERT_TRUE(gel->EnsureImage());
    Sheet* sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    GelPane* pane = sheet->AddPane(*gel, NStr("A"), 0);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(RunLoopUntil(
        [&] { return sheets->GetCurrentSheet() == sheet && pane->GetSize().x > 0; }, 10s));
    pane->SetSelectionBox(QRect(10, 10, 90, 60), QPoint(10, 10));

    window.frame->SendCommandNumber(Gel3DReport::kOpenCommand);
    ASSERT_EQ(Views(*sheet).size(), 1u);
    Gel3DReport* report = Views(*sheet)[0];
    ASSERT_TRUE(RunLoopUntil([&] { return report->GetPane().GetRunCount() == 1; }, 10s));
    auto* docked = dynamic_cast<XDockingManager_Window*>(QDockingManager::PaneOf(*report));
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(SelectedOfGroup(*report), docked);

    // The other window docks on its own; the user drags its tab onto the 3D view's.
    auto* other = new GraphicalWindow();
    QDockingManager& docking = QDockingManager::GetDockingManager();
    docking.DockWindow(*other, false, false);
    ASSERT_NE(QDockingManager::PaneOf(*other), nullptr);
    docking.GetLayer()->AttachPane(*QDockingManager::PaneOf(*other), *docked);
    other->Show();
    EXPECT_EQ(docked->GetGroupCount(), 2) << "one tab group";
    ASSERT_TRUE(RunLoopUntil([&] { return !docked->GetPage()->IsShownOnScreen(); }, 3s));
    EXPECT_EQ(SelectedOfGroup(*report), QDockingManager::PaneOf(*other));

    window.frame->SendCommandNumber(Gel3DReport::kOpenCommand);
    ASSERT_EQ(Views(*sheet).size(), 1u);
    EXPECT_EQ(Views(*sheet)[0], report);
    EXPECT_EQ(SelectedOfGroup(*report), docked);
    EXPECT_TRUE(RunLoopUntil([&] { return docked->GetPage()->IsShownOnScreen(); }, 3s));
    EXPECT_EQ(report->GetPane().GetRunCount(), 1);
    // Beside the other report, the view draws over its tab's page below its toolbar.
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            return report->GetPane().GetSize().y >= docked->GetPage()->GetSize().y - 60 &&
                   report->GetPane().GetSize().y >= 200;
        },
        3s))
        << report->GetPane().GetSize().y << " of " << docked->GetPage()->GetSize().y;

    other->Close(false);
    RunLoopFor(100ms);
}
