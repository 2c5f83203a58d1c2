#include "GuiLoop.h"
#include "PointerSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "WindowShot.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "sheets/GelGridCell.h"
#include "sheets/ScrollImageDialog.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "view/RangeControl.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The cells' scroll bars and the visible-area window in the program's shell under the display:
// the switch, a real drag of a bar recorded as one "Zoom Image", "Undo Move/Zoom", a double
// click on the corner, and "Adjust Scrollbars" with typed percentages.
namespace
{
using namespace std::chrono_literals;
using Kind = GelGridCell::ScrollControl;

/// A ramp run of 64 x 48 at path, opened with its image read.
Ptr<Gel> WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    EXPECT_TRUE(writer.Open(file, QPoint(64, 48), 100.0, 0.5, 0.0, 1.0));
    for (int y = 0; y < 48; ++y)
    {
        std::vector<std::int32_t> row(64);
        for (int x = 0; x < 64; ++x)
            row[std::size_t(x)] = 100 + 40 * x + 20 * y;
        (void)writer.AddRow(row);
    }
    EXPECT_TRUE(writer.Close());
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// The screen's pixels of rect written as PNG.
bool SaveScreenRect(const QRect& rect, const std::filesystem::path& file)
{
    const int w = rect.right - rect.left + 1;
    const int h = rect.bottom - rect.top + 1;
    wxBitmap shot(w, h, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        (void)memory.Blit(0, 0, w, h, &screen, rect.left, rect.top);
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return shot.ConvertToImage().SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG);
}

int CellsWithControls(const std::vector<GelPane*>& panes)
{
    int count = 0;
    for (GelPane* pane : panes)
    {
        const GelGridCell* cell = pane->GetGridCell();
        if (cell != nullptr && cell->GetScrollControl(Kind::Horizontal) != nullptr &&
            cell->GetScrollControl(Kind::Vertical) != nullptr &&
            cell->GetScrollControl(Kind::Corner) != nullptr)
            ++count;
    }
    return count;
}

std::string Text(QEditField* field)
{
    NString text;
    field->GetText(text);
    return text.GetText();
}

/// The user types text into field: one edit of the whole text.
void Type(QEditField* field, const char* text)
{
    field->SetText(NStr(text));
    field->NotifyAction(false);
}
} // namespace

TEST(ScrollBarsGui, BarsDragsCornerAndTheVisibleAreaWindow)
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
    const std::vector<GelPane*> panes = {first, second};
    NCommandManager& commands = NCommandManager::Instance();
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            commands.UpdateContext();
            return sheets->GetCurrentSheet() == sheet && first->GetSize().x > 0 &&
                   second->GetSize().x > 0;
        }));
    RunLoopFor(300ms);

    // "Show/Hide Scrollbars" twice: off, then on again with every cell's controls.
    const bool before = sheets->GetShowScrollbars();
    ASSERT_TRUE(commands.RunCommand(40623));
    EXPECT_NE(sheets->GetShowScrollbars(), before);
    if (!sheets->GetShowScrollbars())
    {
        EXPECT_EQ(CellsWithControls(panes), 0);
        ASSERT_TRUE(commands.RunCommand(40623));
    }
    ASSERT_TRUE(sheets->GetShowScrollbars());
    EXPECT_EQ(CellsWithControls(panes), 2);

    // Zoomed in twice, so that the bars are shorter than their tracks.
    sheet->SelectAllPanes(true);
    commands.UpdateContext();
    ASSERT_TRUE(commands.RunCommand(6277)); // "Zoom Images 16"
    RunLoopFor(500ms);
    for (GelPane* pane : panes)
        if (GelGridCell* cell = pane->GetGridCell())
            cell->OnMoved(cell);
    RunLoopFor(300ms);
    std::filesystem::path output = OutputFolder();
    {
        const QRect area = first->GetGridCell()->MapRectToScreen(
            first->GetGridCell()->GetRectIn(first->GetGridCell()));
        EXPECT_TRUE(SaveScreenRect(area, output / "scroll-bars-cell.png"));
    }

    // A drag of the first cell's horizontal bar: one "Zoom Image" run, one record per pane it
    // moved (the other pane is in a stack of its own and does not follow).
    NView* bar = first->GetGridCell()->GetScrollControl(Kind::Horizontal);
    ASSERT_NE(bar, nullptr);
    auto* control = static_cast<RangeControl*>(bar->RuntimeCast(RangeControl::s_runtimeInfo));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->IsRangeSet());
    const QPoint offset = first->GetOffset();
    const ZoomScale zoom = first->GetPaneZoom();
    const QPoint secondOffset = second->GetOffset();
    const int undos = first->GetUndoList().GetUndoStack().GetCount();
    const int secondUndos = second->GetUndoList().GetUndoStack().GetCount();
    const int middle = int((control->GetStart() + control->GetEnd()) / 2.0);
    const QPoint press = bar->MapToScreen(QPoint(middle, bar->GetSize().y / 2));
    // The press waits the double-click time for a second one, then the drag loop runs: the
    // moves come once it does, each tracked by it before the next.
    std::vector<PointerStep> steps{MoveTo(wxPoint(press.x, press.y)), PressIntoTask()};
    for (int step = 1; step <= 4; ++step)
        steps.push_back(TrackedMoveTo(wxPoint(press.x + 5 * step, press.y)));
    steps.push_back(Release());
    ASSERT_TRUE(RunPointerSteps(steps, [&] { return first->GetOffset() != offset; }))
        << "the drag's steps were not all taken";
    EXPECT_EQ(first->GetPaneZoom().x, zoom.x);
    EXPECT_LT(first->GetOffset().x, offset.x) << "the bar went right: the view shows more right";
    EXPECT_EQ(second->GetOffset(), secondOffset);
    ASSERT_EQ(first->GetUndoList().GetUndoStack().GetCount(), undos + 1);
    EXPECT_EQ(second->GetUndoList().GetUndoStack().GetCount(), secondUndos);
    const NAction* record = first->GetUndoList().GetUndoStack()[undos];
    ASSERT_NE(record->GetCommand(), nullptr);
    EXPECT_EQ(record->GetCommand()->GetId(), 39901);

    // "Undo Move/Zoom" puts the view back.
    commands.UpdateContext();
    ASSERT_TRUE(commands.RunCommand(40678));
    (void)RunLoopUntil([&] { return first->GetOffset() == offset; });
    EXPECT_EQ(first->GetOffset(), offset);

    // A double click on the corner fits every pane.
    NView* corner = first->GetGridCell()->GetScrollControl(Kind::Corner);
    ASSERT_NE(corner, nullptr);
    const QPoint inCorner = corner->MapToScreen(QPoint(corner->GetSize().x / 2, corner->GetSize().y / 2));
    std::vector<PointerStep> doubleClick = DoubleClick();
    doubleClick.insert(doubleClick.begin(), MoveTo(wxPoint(inCorner.x, inCorner.y)));
    ASSERT_TRUE(RunPointerSteps(doubleClick)) << "the double click's steps were not all taken";
    ASSERT_TRUE(RunLoopUntil(
        [&] { return first->GetPaneZoom().x < zoom.x && second->GetPaneZoom().x < zoom.x; }));
    (void)RunLoopUntil(
        [&]
        {
            return std::all_of(panes.begin(), panes.end(),
                               [](GelPane* pane)
                               {
                                   const QPoint clip = pane->GetParentView()->GetSize();
                                   return std::abs(pane->GetPaneZoom().x - clip.x / 64.0) < 1e-3;
                               });
        });
    for (GelPane* pane : panes)
    {
        const QPoint clip = pane->GetParentView()->GetSize();
        EXPECT_NEAR(pane->GetPaneZoom().x, clip.x / 64.0, 1e-3);
        EXPECT_NEAR(pane->GetPaneZoom().y, clip.y / 48.0, 1e-3);
    }

    // "Adjust Scrollbars": the window on the first selected pane; 50 and 25 typed in percent.
    commands.UpdateContext();
    ASSERT_TRUE(commands.RunCommand(40542));
    ScrollImageDialog* dialog = ScrollImageDialog::Find();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ScrollImageDialog::IsShown());
    RunLoopFor(300ms);
    QPopUpList* units = dialog->GetPopUpList(ScrollImageDialog::kUnitListId);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetSelection(), 2);
    units->SetSelection(1);
    units->NotifyAction(false);
    ScrollImageWithTextRootView& x = dialog->GetFirstView();
    EXPECT_EQ(x.GetUnit(), 1);
    EXPECT_EQ(Text(x.GetFromField()), "0");
    EXPECT_EQ(Text(x.GetToField()), "100");
    dialog->UpdateState();
    EXPECT_FALSE(dialog->GetApplyButton()->IsActive());
    Type(x.GetFromField(), "50");
    Type(x.GetToField(), "25");
    EXPECT_EQ(Text(x.GetFromField()), "25");
    EXPECT_EQ(Text(x.GetToField()), "50");
    double s = 0.0;
    double e = 0.0;
    x.GetControl().GetRange(s, e);
    EXPECT_NEAR(s, 0.25, 1e-9);
    EXPECT_NEAR(e, 0.5, 1e-9);
    dialog->UpdateState();
    EXPECT_TRUE(dialog->GetApplyButton()->IsActive());
    RunLoopFor(300ms);
    EXPECT_TRUE(SaveClientShot(*dialog, output / "adjust-visible-area.png"));

    // Apply: every selected pane shows a quarter to half of the image's width, each with its
    // own undo record; the height stays as the panes showed it.
    const int beforeApply = second->GetUndoList().GetUndoStack().GetCount();
    const ZoomScale fittedY = second->GetPaneZoom();
    dialog->Apply();
    (void)RunLoopUntil(
        [&]
        {
            return second->GetUndoList().GetUndoStack().GetCount() == beforeApply + 1 &&
                   std::all_of(panes.begin(), panes.end(),
                               [](GelPane* pane)
                               {
                                   const QPoint clip = pane->GetParentView()->GetSize();
                                   return std::abs(pane->GetPaneZoom().x - clip.x / 17.0) < 1e-3;
                               });
        });
    EXPECT_EQ(second->GetUndoList().GetUndoStack().GetCount(), beforeApply + 1);
    for (GelPane* pane : panes)
    {
        const QPoint clip = pane->GetParentView()->GetSize();
        // Columns 15 .. 31 of 64 across the clipping pane.
        EXPECT_NEAR(pane->GetPaneZoom().x, clip.x / 17.0, 1e-3);
        EXPECT_NEAR(pane->GetPaneZoom().y, fittedY.y, 1e-3);
    }
    EXPECT_FALSE(x.IsModified());
    // The window follows the moved pane: the fields show what it now shows, from column 15
    // (its last column depends on how the clipping pane's width divides).
    EXPECT_TRUE(RunLoopUntil([&] { return Text(x.GetFromField()) == "23.81"; }))
        << Text(x.GetFromField());
    EXPECT_NE(Text(x.GetToField()), "50");

    // "Close" hides the window; the command shows the same one again, its unit kept.
    EXPECT_TRUE(dialog->Close(true));
    EXPECT_FALSE(ScrollImageDialog::IsShown());
    ASSERT_TRUE(commands.RunCommand(40542));
    EXPECT_EQ(ScrollImageDialog::Find(), dialog);
    EXPECT_TRUE(ScrollImageDialog::IsShown());
    EXPECT_EQ(units->GetSelection(), 1);
    EXPECT_EQ(dialog->GetSecondView().GetUnit(), 1);
    dialog->Hide();
}
