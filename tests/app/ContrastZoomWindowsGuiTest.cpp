#include "ConvertListing.h"
#include "GuiLoop.h"
#include "ManualClock.h"
#include "PointerSteps.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "ShellSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/ActionLists.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/ActionHistory.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "command/UndoBatchChooser.h"
#include "display/GelPane.h"
#include "display/GrayMappingViews.h"
#include "display/ZoomWindow.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "native/QGrayPixmap.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "native/XDockingManager.h"
#include "native/XRootPane.h"
#include "native/XWindowPeer.h"
#include <wx/panel.h>
#include <wx/textctrl.h>
#include "numeric/MappingImageToPixmap.h"
#include "sheets/GrayMappingDialog.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QWindowContainer.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QTrackBar.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The contrast window and the zoom windows in the program's shell.
using namespace std::chrono_literals;

namespace
{
/// A 400 x 300 MS-Run whose intensities run over 100 .. 1100, opened with its image read.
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
            row[std::size_t(x)] = 100 + (x * 7 + y * 13) % 1001;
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

/// The colour of a pixel of a screenshot, as convert lists it.
std::uint32_t ScreenPixel(const std::string& shot, const wxPoint& at)
{
    std::string listing;
    EXPECT_EQ(RunShell("/usr/bin/convert '" + shot + "' -crop 1x1+" + std::to_string(at.x) + "+" +
                           std::to_string(at.y) + " +repage -depth 8 txt:-",
                       listing),
              0)
        << listing;
    const ConvertPixels pixels = ParseConvertListing(listing);
    return pixels.empty() ? 0xFFFFFFFFu : pixels.begin()->second;
}

/// The view drawn alone into a raster of its size.
XPixelBuffer Draw(NView& view)
{
    const QPoint size = view.GetSize();
    XPixelBuffer buffer(size.x, size.y, 0);
    XBufferDrawContext context(buffer, &view);
    view.Draw(context, QRect(0, 0, size.x - 1, size.y - 1));
    return buffer;
}

std::string TextOf(QEditField* field)
{
    NString text;
    if (field != nullptr)
        field->GetText(text);
    return text.GetText();
}

/// The screen point of a view point.
wxPoint ScreenPoint(NBaseView& view, const QPoint& point)
{
    QRootPane* root = view.GetRootPane();
    const QPoint inWindow = view.MapPointTo(point, nullptr);
    wxWindow* window = static_cast<XRootPane*>(root->GetPeer())->GetWindow();
    return window->ClientToScreen(wxPoint(inWindow.x, inWindow.y));
}

/// A shell with one sheet showing the ramp in one selected pane, its frame installed.
class ContrastZoomWindowsGuiTest : public ::testing::Test
{
protected:
    ContrastZoomWindowsGuiTest() : window(home.Path())
    {
        sheets = window.App().GetSheetsManager();
        ramp = WriteRamp(home / "ramp.ims");
        sheet = sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
        pane = sheet->AddPane(*ramp, NStr("A"), 0);
        sheet->SelectAllPanes(true);
        NCommandManager& commands = NCommandManager::Instance();
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                commands.UpdateContext();
                return sheets->GetCurrentSheet() == sheet && pane->GetSize().x > 0 &&
                       !pane->IsFrameExtractionPending() && pane->GetDisplayImage() != nullptr;
            }));
    }

    int RunRecords() { return ramp->GetUndoList().GetUndoStack().GetCount(); }
    std::string LastRunRecord()
    {
        const auto& stack = ramp->GetUndoList().GetUndoStack();
        return stack.GetCount() > 0 ? stack[stack.GetCount() - 1]->GetCommandName().GetText() : "";
    }

    TempFolder home;
    FirstButton answers;
    ShellWindow window;
    SheetsManager* sheets = nullptr;
    Ptr<Gel> ramp;
    Sheet* sheet = nullptr;
    GelPane* pane = nullptr;
};
} // namespace

TEST_F(ContrastZoomWindowsGuiTest, ContrastFromTheMenuDocksAndAHandleDragPreviewsAndUndoes)
{
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(window.App().HandleMenuCommand(GrayMappingDialog::kContrastCommand));
    GrayMappingDialog* dialog = GrayMappingDialog::Find();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_NE(QDockingManager::PaneOf(*dialog), nullptr) << "the window is docked";
    EXPECT_EQ(dialog->GetCurrentMSRun(), ramp.Get());
    EXPECT_EQ(dialog->GetHistogram().GetFirst(), 100);
    EXPECT_EQ(dialog->GetHistogram().GetLast(), 1100);
    GrayMappingRootView* root = dialog->GetRootView();
    ASSERT_NE(root, nullptr);
    RunLoopFor(300ms);
    Shoot("contrast-window-shown.png");

    // A window inside the histogram, so that the max handle stands inside the docked pane.
    dialog->SetRange(100, 600, true, true);
    const MappingImageToPixmap applied = dialog->GetEditedMapping();
    ASSERT_TRUE(RunLoopUntil([&] { return ramp->GetContrastMapping()->maxGray == 600; }));
    RunLoopFor(200ms);
    QEditField* maxField = dialog->GetEditField(GrayMappingDialog::kMaxFieldId);
    const std::string maxBefore = TextOf(maxField);
    const XPixelBuffer before = Draw(*pane);
    const int records = RunRecords();

    // The max handle dragged 20 pixels to the left.
    ContrastMappingRangeControl& range = root->GetRange();
    const int x = range.GetMaxPosition();
    ASSERT_GT(x, range.GetMinPosition() + 40) << "room for the drag";
    const wxPoint start = ScreenPoint(range, QPoint(x, range.GetBar().top + 2));
    // Each move is tracked by the handle's mouse task before the next.
    std::vector<PointerStep> steps{MoveTo(start), PressIntoTask()};
    for (int step = 1; step <= 10; ++step)
        steps.push_back(TrackedMoveTo(wxPoint(start.x - 2 * step, start.y)));
    steps.push_back(Release());
    ASSERT_TRUE(RunPointerSteps(steps)) << "the drag's steps were not all taken";
    EXPECT_NEAR(range.GetMaxPosition(), x - 20, 1);
    EXPECT_NE(TextOf(maxField), maxBefore);
    ASSERT_TRUE(RunLoopUntil([&] { return RunRecords() == records + 1; }));
    // A deliberate pause: a second record, which must not come, would come within it.
    RunLoopFor(700ms);
    EXPECT_EQ(RunRecords(), records + 1) << "one application for the whole drag";
    EXPECT_EQ(LastRunRecord(), "Contrast Mapping");
    EXPECT_LT(ramp->GetContrastMapping()->maxGray, 1100);
    ASSERT_TRUE(RunLoopUntil([&] { return Draw(*pane).GetPixels() != before.GetPixels(); }));
    Shoot("contrast-window-dragged.png");

    // Undo brings the mapping and the pixels back.
    OneStepChooser oneStep;
    NCommandManager::Instance().UpdateContext();
    EXPECT_TRUE(window.App().HandleMenuCommand(40257));
    EXPECT_TRUE(RunLoopUntil([&] { return Draw(*pane).GetPixels() == before.GetPixels(); }));
    EXPECT_EQ(ramp->GetContrastMapping()->minGray, applied.minGray);
    EXPECT_EQ(ramp->GetContrastMapping()->maxGray, applied.maxGray);

    // The toggle closes the window: hidden, not deleted.
    EXPECT_TRUE(window.App().HandleMenuCommand(GrayMappingDialog::kContrastCommand));
    EXPECT_EQ(GrayMappingDialog::Find(), dialog);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetCurrentMSRun(), nullptr);
}

TEST_F(ContrastZoomWindowsGuiTest, WindowRulesFieldsBendingAndTheDelayedPreview)
{
    ASSERT_NE(pane, nullptr);
    ManualClock clock;
    EXPECT_TRUE(window.App().HandleMenuCommand(GrayMappingDialog::kContrastCommand));
    GrayMappingDialog* dialog = GrayMappingDialog::Find();
    ASSERT_NE(dialog, nullptr);
    QDelayedCallbackManager& delayed = QDelayedCallbackManager::Get();
    delayed.RemoveAll(dialog);
    QEditField* minField = dialog->GetEditField(GrayMappingDialog::kMinFieldId);
    QEditField* maxField = dialog->GetEditField(GrayMappingDialog::kMaxFieldId);
    QTrackBar* bending = dialog->GetTrackBar(GrayMappingDialog::kBendingId);
    ASSERT_NE(maxField, nullptr);
    ASSERT_NE(bending, nullptr);

    // Percent fields over the histogram 100 .. 1100; the window's own writing runs no handler.
    EXPECT_EQ(dialog->GetUnit(), GrayMappingDialog::kPercent);
    dialog->SetRange(350, 1100, true, true);
    EXPECT_EQ(TextOf(minField), "25");
    EXPECT_EQ(TextOf(maxField), "100");
    EXPECT_EQ(dialog->GetEditedMapping().minGray, 350);
    // Typing 50 into the maximum field sets max 600.
    maxField->SetText(NStr("50"));
    dialog->OnFieldsEdited(NStr("25"), NStr("50"));
    EXPECT_EQ(dialog->GetEditedMapping().maxGray, 600);
    EXPECT_EQ(dialog->GetEditedMapping().minGray, 350);
    dialog->OnFieldsEdited(NStr("abc"), NStr("70"));
    EXPECT_EQ(dialog->GetEditedMapping().maxGray, 600) << "unparsable text changes nothing";

    // Track bar and bending both ways.
    dialog->OnTrackBar(10);
    EXPECT_FLOAT_EQ(dialog->GetEditedMapping().bending, 5.0f);
    dialog->OnTrackBar(-10);
    EXPECT_FLOAT_EQ(dialog->GetEditedMapping().bending, 0.2f);
    dialog->SetBending(0.5);
    EXPECT_EQ(bending->GetPosition(), -3);
    dialog->SetBending(0.0); // outside input: the least bending, never a division by zero
    EXPECT_GT(dialog->GetEditedMapping().bending, 0.0f);
    dialog->SetBending(1.0);

    // Three changes within half a second apply once: one record on the run.
    clock.Advance(1.0);
    delayed.FireDue();
    const int records = RunRecords();
    dialog->SetRange(300, 900, true, true);
    clock.Advance(0.2);
    delayed.FireDue();
    dialog->SetColours(4, true);
    clock.Advance(0.2);
    delayed.FireDue();
    dialog->SetRange(300, 800, true, true);
    clock.Advance(0.4);
    delayed.FireDue();
    EXPECT_EQ(RunRecords(), records) << "not yet 0.5 s after the last change";
    clock.Advance(0.2);
    delayed.FireDue();
    EXPECT_EQ(RunRecords(), records + 1);
    EXPECT_EQ(LastRunRecord(), "Contrast Mapping");
    EXPECT_EQ(ramp->GetContrastMapping()->minGray, 300);
    EXPECT_EQ(ramp->GetContrastMapping()->maxGray, 800);
    EXPECT_EQ(ramp->GetContrastMapping()->colorTable, 4);
    EXPECT_TRUE(ramp->GetContrastMapping()->invert);

    // "Apply to Selection" with nothing selected does nothing.
    sheet->SelectAllPanes(false);
    dialog->SetRange(200, 700, true, true);
    delayed.RemoveAll(dialog);
    dialog->Apply(true);
    EXPECT_EQ(RunRecords(), records + 1);
    sheet->SelectAllPanes(true);
    dialog->Apply(true);
    EXPECT_EQ(RunRecords(), records + 2);

    // A table the list does not offer is shown by the views, the list left as it was.
    const int listed = dialog->GetPopUpList(GrayMappingDialog::kColorsListId)->GetSelection();
    MappingImageToPixmap scripted;
    scripted.SetMapping(ColorMapping(100, 1000, 1.0f, 12, false));
    (void)ramp->SetContrastMapping(scripted, false);
    dialog->SetCurrentMSRun(ramp.Get());
    EXPECT_EQ(dialog->GetEditedMapping().colorTable, 12);
    EXPECT_EQ(dialog->GetPopUpList(GrayMappingDialog::kColorsListId)->GetSelection(), listed);

    // No MS-Run: a flat histogram, fractions 0, nothing divides by zero.
    dialog->SetCurrentMSRun(nullptr);
    EXPECT_EQ(dialog->GetRootView()->GetRange().GetMinFraction(), 0.0);
    EXPECT_EQ(dialog->GetRootView()->GetRange().GetMaxFraction(), 0.0);
    EXPECT_EQ(dialog->GetRootView()->GetHistogram().GetCurve().GetCount(), 0);
    (void)Draw(dialog->GetRootView()->GetRange());
    delayed.RemoveAll(dialog);
}

// A limit typed into a field applies as it is typed and is previewed on the run, and again on
// Enter and on leaving the field (keys and clicks as a user gives them); the histogram shows the
// run's whole range of values.
TEST_F(ContrastZoomWindowsGuiTest, TypedLimitsApplyOnEnterAndOnLeavingTheField)
{
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(window.App().HandleMenuCommand(GrayMappingDialog::kContrastCommand));
    GrayMappingDialog* dialog = GrayMappingDialog::Find();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetUnit(), GrayMappingDialog::kPercent);
    dialog->SetRange(100, 1100, true, true);
    RunLoopFor(300ms);
    auto* peer = static_cast<XWindowPeer*>(dialog->GetPeer());
    wxWindow* minText = peer->FindNativeControl(GrayMappingDialog::kMinFieldId);
    wxWindow* maxText = peer->FindNativeControl(GrayMappingDialog::kMaxFieldId);
    ASSERT_NE(minText, nullptr);
    ASSERT_NE(maxText, nullptr);
    const auto centre = [](wxWindow* w)
    { return w->GetScreenRect().GetPosition() + w->GetSize() / 2; };
    wxUIActionSimulator user;

    // 50 % of 100 .. 1100 typed into the maximum field, then Enter.
    (void)user.MouseMove(centre(maxText));
    (void)user.MouseClick();
    ASSERT_TRUE(RunLoopUntil([&] { return maxText->HasFocus(); }));
    static_cast<wxTextCtrl*>(maxText)->SelectAll();
    (void)user.Text("50");
    ASSERT_TRUE(
        RunLoopUntil([&] { return static_cast<wxTextCtrl*>(maxText)->GetValue() == "50"; }));
    EXPECT_TRUE(RunLoopUntil([&] { return dialog->GetEditedMapping().maxGray == 600; }))
        << "typing alone applies the limit: " << dialog->GetEditedMapping().maxGray;
    EXPECT_TRUE(RunLoopUntil([&] { return ramp->GetContrastMapping()->maxGray == 600; }))
        << "and the run previews it";
    (void)user.Char(WXK_RETURN);
    EXPECT_TRUE(RunLoopUntil([&] { return dialog->GetEditedMapping().maxGray == 600; }))
        << dialog->GetEditedMapping().maxGray;

    // 10 % typed into the minimum field, which is then left for the maximum field.
    (void)user.MouseMove(centre(minText));
    (void)user.MouseClick();
    ASSERT_TRUE(RunLoopUntil([&] { return minText->HasFocus(); }));
    static_cast<wxTextCtrl*>(minText)->SelectAll();
    (void)user.Text("10");
    ASSERT_TRUE(
        RunLoopUntil([&] { return static_cast<wxTextCtrl*>(minText)->GetValue() == "10"; }));
    (void)user.MouseMove(centre(maxText));
    (void)user.MouseClick();
    EXPECT_TRUE(RunLoopUntil([&] { return dialog->GetEditedMapping().minGray == 200; }))
        << dialog->GetEditedMapping().minGray;
    EXPECT_EQ(dialog->GetEditedMapping().maxGray, 600);

    // Bars over most of the histogram's columns.
    HistogramView& histogram = dialog->GetRootView()->GetHistogram();
    const XPixelBuffer drawn = Draw(histogram);
    const QRect inner = histogram.GetInner();
    int barColumns = 0;
    for (int x = inner.left; x <= inner.right; ++x)
        barColumns += (drawn.GetPixels()[std::size_t(inner.bottom) * std::size_t(drawn.GetWidth()) +
                                         std::size_t(x)] & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_GT(barColumns, (inner.right - inner.left + 1) * 3 / 4);
    RunLoopFor(300ms);
    Shoot("contrast-window-typed.png");
    QDelayedCallbackManager::Get().RemoveAll(dialog);
}

TEST_F(ContrastZoomWindowsGuiTest, AZoomWindowFollowsThePointerAndRecordsItsFactorChanges)
{
    ASSERT_NE(pane, nullptr);
    // The pane at zoom 1: one view pixel per image pixel.
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr("<?xml version=\"1.0\"?><Script><Zoom_Images_1/></Script>"));
    ASSERT_TRUE(RunLoopUntil([&] { return !pane->IsFrameExtractionPending(); }));
    NUndoList& global = NUndoList::GetGlobal();
    const int globalRecords = global.GetUndoStack().GetCount();
    EXPECT_TRUE(NCommandManager::Instance().RunCommand(ZoomWindow::kOpenCommand));
    ASSERT_FALSE(ZoomedAreaPane::GetRegistry().GetCount() == 0);
    ZoomedAreaPane* area =
        ZoomedAreaPane::GetRegistry()[ZoomedAreaPane::GetRegistry().GetCount() - 1];
    auto* zoom = static_cast<ZoomWindow*>(area->GetWindow());
    EXPECT_FLOAT_EQ(zoom->GetZoomFactor(), 2.0f);
    // Opening records no factor change.
    for (int i = globalRecords; i < global.GetUndoStack().GetCount(); ++i)
        EXPECT_NE(std::string(global.GetUndoStack()[i]->GetCommandName().GetText()),
                  "Zoom Window Factor");

    // The pointer over the pane: the zoomed area shows the pixels around it.
    // Away from the zoom window, which opens over the middle of the main window.
    const QPoint local(40, 30);
    const wxPoint screen = ScreenPoint(*pane, local);
    wxUIActionSimulator mouse;
    (void)mouse.MouseMove(screen.x, screen.y);
    ASSERT_TRUE(RunLoopUntil([&] { return area->GetSourcePane() == pane; }));
    RunLoopFor(300ms);
    Shoot("zoom-window-following.png");
    const QPoint cursor = area->GetCursorPoint();
    const QPoint underPointer = pane->PaneToGelPixel(pane->ViewToModelPoint(local));
    EXPECT_NEAR(cursor.x, underPointer.x, 2);
    EXPECT_NEAR(cursor.y, underPointer.y, 2);
    // Read back from the screen: the zoomed area's pixel of the cursor point is the pane's
    // pixmap pixel there. The cross-hair covers q itself; q - (1, 1) lies in the same magnified
    // pixel.
    const QPoint q = area->ModelToViewPoint(cursor);
    const QPoint c = pane->GelToPanePixel(cursor);
    const std::uint32_t expected = pane->GetPixmap()->GetRow(c.y)[c.x] & 0xFFFFFF;
    const std::string shot = (OutputFolder() / "zoom-window-following.png").string();
    EXPECT_EQ(ScreenPixel(shot, ScreenPoint(*area, QPoint(q.x - 1, q.y - 1))), expected);
    EXPECT_EQ(ScreenPixel(shot, ScreenPoint(*area, QPoint(q.x - 1 - 2 * 5, q.y - 1 - 2 * 4))),
              pane->GetPixmap()->GetRow(c.y - 4)[c.x - 5] & 0xFFFFFF)
        << "five columns left and four rows up, at factor 2";

    // The + button: one "Zoom Window Factor" record with the new factor.
    ControlPane* strip = zoom->GetControlPane();
    const QRect plus = strip->GetPlusButton();
    strip->Press(QPoint((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2));
    EXPECT_FLOAT_EQ(zoom->GetZoomFactor(), 3.0f);
    EXPECT_FLOAT_EQ(area->GetFactor(), 3.0f);
    ASSERT_GT(global.GetUndoStack().GetCount(), 0);
    EXPECT_EQ(std::string(global.GetUndoStack()[global.GetUndoStack().GetCount() - 1]
                              ->GetCommandName()
                              .GetText()),
              "Zoom Window Factor");

    // A scripted factor names its window; from just below 1, + stops at 32.
    const auto factorScript = [](int id, const char* factor)
    {
        return "<?xml version=\"1.0\"?><Script><Zoom_Window_Factor><Window><Title>Zoom "
               "window</Title><Id>" +
               std::to_string(id) + "</Id></Window><Zoom_Factor>" + factor +
               "</Zoom_Factor></Zoom_Window_Factor></Script>";
    };
    NCommandManager::Instance().RunScript(NStr("Test"),
                                          NStr(factorScript(zoom->GetScriptId(), "0.99").c_str()));
    EXPECT_FLOAT_EQ(zoom->GetZoomFactor(), 0.99f);
    strip->Press(QPoint((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2));
    EXPECT_FLOAT_EQ(zoom->GetZoomFactor(), 32.0f);
    // A window that does not exist: nothing changes.
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr(factorScript(zoom->GetScriptId() + 77, "5").c_str()));
    EXPECT_FLOAT_EQ(zoom->GetZoomFactor(), 32.0f);
    Shoot("zoom-window-factor.png");

    // A second window at factor 8 shows the same point at its own scale.
    EXPECT_TRUE(NCommandManager::Instance().RunCommand(ZoomWindow::kOpenCommand));
    const NDynamicArray<ZoomedAreaPane*>& registry = ZoomedAreaPane::GetRegistry();
    ZoomedAreaPane* second = registry[registry.GetCount() - 1];
    ASSERT_NE(second, area);
    auto* secondWindow = static_cast<ZoomWindow*>(second->GetWindow());
    secondWindow->SetZoomFactor(8.0f);
    UpdateZoomWindows(pane, QPoint(120, 90));
    EXPECT_EQ(area->GetCursorPoint(), QPoint(120, 90));
    EXPECT_EQ(second->GetCursorPoint(), QPoint(120, 90));
    // The first stands at 32 now: it shows fewer pixels than the second at 8.
    EXPECT_GT(second->GetVisibleArea().GetSize().x, area->GetVisibleArea().GetSize().x);

    // Leaving the pane empties the zoomed areas; closing a window leaves the other working.
    UpdateZoomWindows(nullptr, QPoint(0, 0));
    EXPECT_EQ(area->GetSourcePane(), nullptr);
    EXPECT_EQ(second->GetSourcePane(), nullptr);
    const int count = ZoomedAreaPane::GetRegistry().GetCount();
    zoom->CloseWindow();
    EXPECT_EQ(ZoomedAreaPane::GetRegistry().GetCount(), count - 1);
    UpdateZoomWindows(pane, QPoint(60, 40));
    EXPECT_EQ(second->GetSourcePane(), pane);
    EXPECT_EQ(second->GetCursorPoint(), QPoint(60, 40));
    secondWindow->CloseWindow();
}

TEST_F(ContrastZoomWindowsGuiTest, ZoomedAreaAtFourEqualsImageMagicksSampleOfTheSourceArea)
{
    ASSERT_NE(pane, nullptr);
    NCommandManager::Instance().RunScript(
        NStr("Test"), NStr("<?xml version=\"1.0\"?><Script><Zoom_Images_1/></Script>"));
    ASSERT_TRUE(RunLoopUntil([&] { return !pane->IsFrameExtractionPending(); }));
    EXPECT_TRUE(NCommandManager::Instance().RunCommand(ZoomWindow::kOpenCommand));
    ASSERT_FALSE(ZoomedAreaPane::GetRegistry().GetCount() == 0);
    ZoomedAreaPane* area =
        ZoomedAreaPane::GetRegistry()[ZoomedAreaPane::GetRegistry().GetCount() - 1];
    auto* zoom = static_cast<ZoomWindow*>(area->GetWindow());
    zoom->SetZoomFactor(4.0f);
    UpdateZoomWindows(pane, QPoint(200, 150));
    (void)RunLoopUntil([&] { return area->GetSourcePane() == pane; });
    ASSERT_EQ(area->GetSourcePane(), pane);
    const QRect visible = area->GetVisibleArea();
    ASSERT_FALSE(visible.IsEmpty());
    const int w = visible.right - visible.left + 1;
    const int h = visible.bottom - visible.top + 1;

    // The source: the pane's pixmap as it stands at zoom 1.
    const QGrayPixmap* pixmap = pane->GetPixmap();
    ASSERT_NE(pixmap, nullptr);
    const QPoint size = pixmap->GetSize();
    XPixelBuffer source(size.x, size.y, 0);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            source.GetRow(y)[x] = pixmap->GetRow(y)[x] & 0xFFFFFF;
    const std::filesystem::path out = OutputFolder();
    const std::string panePng = (out / "zoom-source-pane.png").string();
    const std::string areaPng = (out / "zoom-area-4.png").string();
    const std::string samplePng = (out / "zoom-area-4-sampled.png").string();
    ASSERT_TRUE(WritePNG(ViewOf(source), panePng.c_str()));
    ASSERT_TRUE(WritePNG(ViewOf(Draw(*area)), areaPng.c_str()));

    // What the zoomed area draws besides pixels is painted over in both: the cross-hair's box
    // and the source pane's outline, a pixel either side of its lines.
    const QPoint q = area->ModelToViewPoint(area->GetCursorPoint());
    const int r = ZoomedAreaPane::kOuterCross + 1;
    std::string masks = " -fill black -draw 'rectangle " + std::to_string(q.x - r) + "," +
                        std::to_string(q.y - r) + " " + std::to_string(q.x + r) + "," +
                        std::to_string(q.y + r) + "'";
    const QRect shown = pane->ViewToModelRect(pane->GetLocalBounds());
    const QRect outline = area->ModelToViewRect(shown);
    const auto line = [&](int x0, int y0, int x1, int y1)
    {
        masks += " -draw 'rectangle " + std::to_string(x0 - 1) + "," + std::to_string(y0 - 1) +
                 " " + std::to_string(x1 + 1) + "," + std::to_string(y1 + 1) + "'";
    };
    line(outline.left, outline.top, outline.right, outline.top);
    line(outline.left, outline.bottom, outline.right, outline.bottom);
    line(outline.left, outline.top, outline.left, outline.bottom);
    line(outline.right, outline.top, outline.right, outline.bottom);

    const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" +
                             std::to_string(visible.left) + "+" + std::to_string(visible.top);
    const std::string zoomed = std::to_string(4 * w) + "x" + std::to_string(4 * h) + "+0+0";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/convert '" + panePng + "' -crop " + crop +
                           " +repage -sample 400% " + masks + " '" + samplePng + "'",
                       output),
              0)
        << output;
    const std::string maskedArea = (out / "zoom-area-4-masked.png").string();
    ASSERT_EQ(RunShell("/usr/bin/convert '" + areaPng + "' -crop " + zoomed + " +repage " + masks +
                           " '" + maskedArea + "'",
                       output),
              0)
        << output;
    // compare exits 1 when pixels differ; the count goes to standard error.
    (void)RunShell("/usr/bin/compare -metric AE '" + maskedArea + "' '" + samplePng + "' null: 2>&1",
                   output);
    EXPECT_EQ(output, "0") << "crop " << crop;
    zoom->CloseWindow();
}

TEST_F(ContrastZoomWindowsGuiTest, TwoFactorChangesSaveAsAValidHistoryWithTheirFactors)
{
    ASSERT_NE(pane, nullptr);
    // Records left by earlier tests name the commands of their shells.
    NUndoList::GetGlobal().Clear();
    EXPECT_TRUE(NCommandManager::Instance().RunCommand(ZoomWindow::kOpenCommand));
    ASSERT_FALSE(ZoomedAreaPane::GetRegistry().GetCount() == 0);
    ZoomedAreaPane* area =
        ZoomedAreaPane::GetRegistry()[ZoomedAreaPane::GetRegistry().GetCount() - 1];
    auto* zoom = static_cast<ZoomWindow*>(area->GetWindow());
    ControlPane* strip = zoom->GetControlPane();
    const QRect plus = strip->GetPlusButton();
    strip->Press(QPoint((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2));
    strip->Press(QPoint((plus.left + plus.right) / 2, (plus.top + plus.bottom) / 2));
    ASSERT_FLOAT_EQ(zoom->GetZoomFactor(), 4.0f);

    NDynamicArray<GelPane*> panes;
    panes.Add(pane);
    const ActionHistory history(false, sheet, panes, true, true);
    std::vector<const NAction*> actions;
    ListHistoryActions(
        history.GetGroupCount(),
        [&history](int index) -> const NDynamicArray<NAction*>& { return history.GetGroup(index); },
        kFilterAll, actions);
    NBigString text(1024);
    ASSERT_TRUE(WriteActionList(NStr("History"), actions, text));
    const std::string path = (home / "zoom.hst");
    std::ofstream(path) << text.GetText();
    EXPECT_EQ(RunXmllint(path), 0);
    EXPECT_EQ(RunXmllintXPath(path, "count(/History/Zoom_Window_Factor)"), "2");
    EXPECT_EQ(RunXmllintXPath(path, "number(/History/Zoom_Window_Factor[1]/Zoom_Factor)"), "3");
    EXPECT_EQ(RunXmllintXPath(path, "number(/History/Zoom_Window_Factor[2]/Zoom_Factor)"), "4");
    zoom->CloseWindow();
}

TEST_F(ContrastZoomWindowsGuiTest, DockedAloneTheContrastWindowShowsItsWholeLayout)
{
    ASSERT_NE(pane, nullptr);
    // The workspace's pane closed: the contrast window docks in a group of its own, made from
    // its 210-pixel window, narrower than its resource here.
    QWindowContainer* windows = QWindowContainer::GetApplicationContainer();
    ASSERT_NE(windows, nullptr);
    for (int i = 0; i < windows->GetWindows().GetCount(); ++i)
        if (windows->GetWindows()[i]->GetDockingKind() == 0)
            if (QBaseWindow::DockingPane* docking = windows->GetWindows()[i]->GetDockingPane())
                docking->Hide();
    RunLoopFor(200ms);
    EXPECT_TRUE(window.App().HandleMenuCommand(GrayMappingDialog::kContrastCommand));
    GrayMappingDialog* dialog = GrayMappingDialog::Find();
    ASSERT_NE(dialog, nullptr);
    auto* docked = dynamic_cast<XDockingManager_Window*>(QDockingManager::PaneOf(*dialog));
    ASSERT_NE(docked, nullptr);
    EXPECT_EQ(docked->GetGroupCount(), 1);
    auto* peer = dynamic_cast<XWindowPeer*>(dialog->GetPeer());
    ASSERT_NE(peer, nullptr);
    RunLoopFor(500ms);
    Shoot("contrast-window-docked.png");

    // Every control inside the page; none under the histogram or over another.
    const wxRect page = docked->GetPage()->GetScreenRect();
    std::vector<std::pair<int, wxRect>> shown;
    for (const XResourceBinding::BoundControl& bound : peer->GetBoundControls())
        if (bound.window->IsShown())
            shown.emplace_back(bound.identifier, bound.window->GetScreenRect());
    ASSERT_EQ(shown.size(), 13u);
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        SCOPED_TRACE(shown[i].first);
        EXPECT_TRUE(page.Contains(shown[i].second))
            << "page " << page.x << "," << page.y << " " << page.width << "x" << page.height
            << "; control " << shown[i].second.x << "," << shown[i].second.y << " "
            << shown[i].second.width << "x" << shown[i].second.height;
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].second.Intersects(shown[j].second)) << "with " << shown[j].first;
    }
    // The histogram and the colour strip fill their places.
    wxWindow* histogram =
        static_cast<XRootPane*>(dialog->GetRootView()->GetRootPane()->GetPeer())->GetWindow();
    EXPECT_EQ(histogram->GetScreenRect(), peer->FindNativeControl(1201)->GetScreenRect());
    // The edit fields stand at the two ends of the page, as the resource has them.
    const wxRect minField = peer->FindNativeControl(GrayMappingDialog::kMinFieldId)->GetScreenRect();
    const wxRect maxField = peer->FindNativeControl(GrayMappingDialog::kMaxFieldId)->GetScreenRect();
    EXPECT_EQ(minField.GetLeft() - page.GetLeft(), page.GetRight() - maxField.GetRight());
}
