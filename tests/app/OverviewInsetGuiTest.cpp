#include "GuiLoop.h"
#include "PointerSteps.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/OverviewInset.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "native/XRootPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// "Show Overview" in the program's shell: the inset drawn over a pane, and its frame dragged
// with the pointer.
using namespace std::chrono_literals;

namespace
{
/// A 400 x 300 ramp at path, opened with its image read.
Ptr<Gel> WriteRamp(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(400, 300), 100.0, 0.5, 0.0, 1.0));
    std::vector<std::int32_t> row(400, 0);
    for (int y = 0; y < 300; ++y)
    {
        for (int x = 0; x < 400; ++x)
            row[std::size_t(x)] = (x * 7 + y * 13) % 4000;
        (void)writer.AddRow(row);
    }
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

void Shoot(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
}
} // namespace

TEST(OverviewInsetGuiTest, ShowOverviewDrawsTheInsetAndDraggingItsFrameMovesThePane)
{
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    Ptr<Gel> ramp = WriteRamp(home / "ramp.ims");
    Sheet* sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* pane = sheet->AddPane(*ramp, NStr("A"), 0);
    ASSERT_NE(pane, nullptr);
    sheet->SelectAllPanes(true);
    NCommandManager& commands = NCommandManager::Instance();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            return sheets->GetCurrentSheet() == sheet && pane->GetSize().x > 0 &&
                   !pane->IsFrameExtractionPending();
        }));
    // Zoomed in, so that the frame is a part of the thumbnail.
    commands.RunScript(NStr("Test"),
                       NStr("<?xml version=\"1.0\"?><Script><Zoom_Images_4/></Script>"));
    ASSERT_TRUE(RunLoopUntil([&] { return !pane->IsFrameExtractionPending(); }));

    // The View menu's entry.
    EXPECT_TRUE(window.App().HandleMenuCommand(40622));
    EXPECT_TRUE(sheets->GetShowOverview());
    const OverviewInset& inset = pane->GetOverviewInset();
    ASSERT_TRUE(RunLoopUntil([&] { return inset.GetPixmap() != nullptr; }));
    RunLoopFor(300ms);
    Shoot("overview-inset-shown.png");
    const QRect frame = inset.GetFrame();
    ASSERT_FALSE(frame.IsEmpty());
    ASSERT_LT(frame.GetSize().x, inset.GetInsetRect().GetSize().x);

    // Drag the frame 20 pixels left and 10 up from a point beside its centre.
    NBaseView* clip = pane->GetParentView();
    wxWindow* sheetsWindow = static_cast<XRootPane*>(sheets->GetPeer())->GetWindow();
    const QPoint grab = inset.GetFrameCenter() + QPoint(2, 1);
    const QPoint inWindow = clip->MapPointTo(grab, nullptr);
    const wxPoint start = sheetsWindow->ClientToScreen(wxPoint(inWindow.x, inWindow.y));
    const ZoomScale zoomBefore = pane->GetPaneZoom();
    const QPoint offsetBefore = pane->GetOffset();
    // Each move is tracked by the frame's mouse task before the next.
    std::vector<PointerStep> steps{MoveTo(start), PressIntoTask()};
    for (int step = 1; step <= 10; ++step)
        steps.push_back(TrackedMoveTo(wxPoint(start.x - 2 * step, start.y - step)));
    steps.push_back(Release());
    ASSERT_TRUE(RunPointerSteps(steps)) << "the drag's steps were not all taken";
    ASSERT_TRUE(RunLoopUntil([&] { return pane->GetOffset() != offsetBefore; }));
    ASSERT_TRUE(RunLoopUntil([&] { return !pane->IsFrameExtractionPending(); }));
    RunLoopFor(300ms);

    // The frame stands where it was dropped, and the pane shows what it framed.
    const QRect moved = inset.GetFrame();
    EXPECT_NEAR(moved.left, frame.left - 20, 1);
    EXPECT_NEAR(moved.top, frame.top - 10, 1);
    EXPECT_NEAR(pane->GetPaneZoom().x, zoomBefore.x, 0.1f * zoomBefore.x);
    EXPECT_GT(pane->GetOffset().x, offsetBefore.x) << "the pane shows an area further left";
    EXPECT_GT(pane->GetOffset().y, offsetBefore.y) << "and further up";
    Shoot("overview-inset-dragged.png");

    // Off again: no inset, its thumbnail let go at the next drawing.
    EXPECT_TRUE(window.App().HandleMenuCommand(40622));
    EXPECT_FALSE(sheets->GetShowOverview());
    EXPECT_TRUE(RunLoopUntil([&] { return inset.GetPixmap() == nullptr; }));
}
