#include "GuiLoop.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// The view and navigation commands run by scripts over real panes of the program's shell.
namespace
{
/// A flat run of 40 x 20 at path, opened with its image read.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(40, 20), 100.0, 0.5, 0.0, 1.0));
    const std::vector<std::int32_t> row(40, 100);
    for (int y = 0; y < 20; ++y)
        (void)writer.AddRow(row);
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

void RunSteps(const std::string& body)
{
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr(("<?xml version=\"1.0\"?><Script>" + body + "</Script>").c_str()));
}
} // namespace

TEST(ViewCommandsGuiTest, AScriptMovesZoomsUndoesAndSetsTheSheetAndGrid)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    Ptr<Gel> alpha = WriteRun(home / "alpha.ims");
    Ptr<Gel> beta = WriteRun(home / "beta.ims");
    Sheet* sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* first = sheet->AddPane(*alpha, NStr("A"), 0);
    GelPane* second = sheet->AddPane(*beta, NStr("B"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    sheet->SelectAllPanes(true);
    const std::vector<GelPane*> panes = {first, second};
    // Until the sheet is laid out, shown and current.
    NCommandManager& commands = NCommandManager::Instance();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            return sheets->GetCurrentSheet() == sheet && first->GetSize().x > 0 &&
                   second->GetSize().x > 0 && commands.FindCommand(6274)->CanRun() &&
                   commands.FindCommand(40651)->CanRun();
        }));
    RunLoopFor(std::chrono::milliseconds(200));

    // Fixed zoom: absolute, about the visible centre.
    RunSteps("<Zoom_Images_2/>");
    for (GelPane* pane : panes)
        EXPECT_EQ(pane->GetZoom(), (ZoomScale{2.0f, 2.0f}));
    std::vector<QPoint> zoomed;
    for (GelPane* pane : panes)
        zoomed.push_back(pane->GetOffset());
    RunSteps("<Zoom_Images_2/>");
    for (GelPane* pane : panes)
        EXPECT_EQ(pane->GetZoom(), (ZoomScale{2.0f, 2.0f})) << "the factor is absolute";

    // Half a view to the left, then back with "Undo Move/Zoom", run by number as keys run them.
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(6007));
    for (std::size_t i = 0; i < panes.size(); ++i)
        EXPECT_NE(panes[i]->GetOffset(), zoomed[i]) << i;
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(40678));
    for (std::size_t i = 0; i < panes.size(); ++i)
    {
        EXPECT_EQ(panes[i]->GetOffset(), zoomed[i]) << i;
        EXPECT_EQ(panes[i]->GetZoom(), (ZoomScale{2.0f, 2.0f}));
    }

    // The sheet's display modes, each with its undo record.
    RunSteps("<Dual_Color/>");
    EXPECT_TRUE(sheet->IsDualColor());
    RunSteps("<Show_Peak_Overlapped_Shape_Crossed/>");
    EXPECT_EQ(sheet->GetOverlappedShape(), 2);

    // Grid settings from the script, shown on every pane.
    RunSteps("<Edit_Grid_Lines><Grid><Grid_Type>1</Grid_Type><Grid_Units>0</Grid_Units><Horizontal_Subdivisions>5"
        "</Horizontal_Subdivisions><Vertical_Subdivisions>7</Vertical_Subdivisions></Grid>"
        "</Edit_Grid_Lines>");
    const GridLineSettings& grid = window.App().GetUserPreferences().grid;
    EXPECT_EQ(grid.gridType, 1);
    EXPECT_EQ(grid.horizontalSubdivisions, 5);
    EXPECT_EQ(grid.verticalSubdivisions, 7);
    EXPECT_TRUE(sheets->GetShowGridLines());
    for (GelPane* pane : panes)
        EXPECT_TRUE(pane->HasGridRuler());

    // A type outside its definition stops the script and is never stored.
    answers.boxes.clear();
    RunSteps("<Edit_Grid_Lines><Grid><Grid_Type>7</Grid_Type><Grid_Units>0</Grid_Units><Horizontal_Subdivisions>3"
        "</Horizontal_Subdivisions><Vertical_Subdivisions>3</Vertical_Subdivisions></Grid>"
        "</Edit_Grid_Lines>");
    EXPECT_EQ(grid.gridType, 1);
    EXPECT_EQ(grid.horizontalSubdivisions, 5);
    ASSERT_FALSE(answers.boxes.empty());
    EXPECT_EQ(answers.boxes.back(), "The script was stopped at the command: Edit Grid Lines.");
    answers.boxes.clear();

    // "Show/Hide Grid Lines" toggles off.
    // (Names with "/" have no element form in scripts; run by number.)
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(6201));
    EXPECT_FALSE(sheets->GetShowGridLines());
    for (GelPane* pane : panes)
        EXPECT_FALSE(pane->HasGridRuler());
    RunLoopFor(std::chrono::milliseconds(100));
    for (const std::string& box : answers.boxes)
        EXPECT_EQ(box.find("Do you want"), 0u) << box;
    // A script turns a toggle as a key does: "Dual Color" on, then off again.
    RunSteps("<Dual_Color/>");
    EXPECT_FALSE(sheet->IsDualColor());
}

