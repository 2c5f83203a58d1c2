/*
 * Runs the 3D report in real windows on a display, with two runs made from public samples by the
 * console importer. The tests send commands, keys and clicks, then run the event loop until the
 * report reaches the expected state, because refreshing, painting and closing happen in later
 * events. DialogSteps holds the actions for a modal dialog and is set up before the command that
 * opens it. A report is closed, and the loop run for a moment, before its sheet is destroyed. Some
 * tests also save screenshots in the output folder.
 */
#include "view3d/Gel3DReport.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "native/XCommandIds.h"
#include "native/XGLRootPane.h"
#include "native/XTableControl.h"
#include "native/XTableGridTable.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "ui/CtrlCheckSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/NDlgCheckSelector.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"
#include "view3d/Gel3DPane.h"
#include "view3d/Gel3DPane_Gel.h"
#include "view3d/Gel3DSettings.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// The "3D View" window over two imported public samples: stacked display, F9 on the canvas,
// then transparent mode over the reference the user picks.
namespace
{
// The samples are looked up below the samples folder given at build time; the import helper fails
// with a hint when one is not there.
const std::string kExamples =
    std::string(SPX_SAMPLES_DIR) + "/usr/lib/R/site-library/readMzXmlData/Examples/";

/// The sample's one spectrum as five scans a second apart, so that the run is a surface.
std::string FiveScans(const std::string& sample, const std::string& path)
{
    std::ifstream in(sample, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t begin = text.find("<scan ");
    // The 7 is the length of the closing tag, so that the cut ends behind it and the text after it
    // is kept whole.
    const std::size_t end = text.find("</scan>") + 7;
    const std::string scan = text.substr(begin, end - begin);
    std::string scans;
    for (int i = 1; i <= 5; ++i)
    {
        std::string copy = scan;
        // The lengths passed to replace are those of the searched texts: num="1" has 7 characters
        // and the time 13. Copy 3 gets num="3" and PT3.00000000S.
        copy.replace(copy.find("num=\"1\""), 7, "num=\"" + std::to_string(i) + "\"");
        copy.replace(copy.find("PT0.00000000S"), 13, "PT" + std::to_string(i) + ".00000000S");
        scans += copy + "\n";
    }
    std::string out = text.substr(0, begin) + scans + text.substr(end);
    // The count in the header has to agree with the scans that follow. Only the first match is
    // changed, and it keeps its length.
    out.replace(out.find("scanCount=\"1\""), 13, "scanCount=\"5\"");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the importer is started on it.
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// Registers the file under a newly generated identifier and opens the run by the id that the
// manager hands back. The same path opened twice would thus be entered under two identifiers. A
// failure to load the image is reported, yet the run is still returned.
Ptr<Gel> OpenRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, file, 1, id);
    Ptr<Gel> gel(new Gel(id));
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// The reference dialog's stand-in picks the second run.
int PickSecond(const std::vector<NString>& names, int)
{
    // With fewer than two runs there is no second one to pick, and -1 cancels the choice.
    return names.size() > 1 ? 1 : -1;
}

bool Command(Gel3DReport& report, int number)
{
    QMessage message(number);
    return report.DoCommand(message);
}

/// The public samples A1-0_A1 and A1-0_A2 as runs of five scans, imported by the console
/// importer into folder.
void ImportFiveScanRuns(const TempFolder& folder, std::vector<std::string>& runs)
{
    for (const char* sample : {"A1-0_A1", "A1-0_A2"})
    {
        const std::string source = kExamples + sample + ".mzXML";
        ASSERT_TRUE(std::filesystem::exists(source)) << "scripts/setup.sh fetches the samples";
        const std::string run = folder / (std::string(sample) + ".ims");
        std::string output;
        // The mzXML file is written while the command line is being put together, so it exists
        // when the shell starts. The quotes keep paths with spaces in one piece, and the tool's
        // output is printed if it fails.
        ASSERT_EQ(RunShell("'" SPX_IMPORT_TOOL "' '" +
                               FiveScans(source, folder / (std::string(sample) + ".mzXML")) +
                               "' '" + run + "'",
                           output),
                  0)
            << output;
        runs.push_back(run);
    }
}

/// The sheets' command host with the test's current sheet; installed while it lives.
class CurrentSheetHost : public SheetsCommandHost
{
public:
    // Installing returns the host that was there before, which the destructor puts back, so hosts
    // must be destroyed in the reverse order of their creation. Copying is ruled out because a
    // copy would put the old host back a second time.
    explicit CurrentSheetHost(Sheet* current) : sheet(current), m_previous(Install(this)) {}
    CurrentSheetHost(const CurrentSheetHost&) = delete;
    CurrentSheetHost& operator=(const CurrentSheetHost&) = delete;
    ~CurrentSheetHost() override { (void)Install(m_previous); }
    int GetApplicationMode() override { return 0; }
    Sheet* GetCurrentSheet() override { return sheet; }

    // Not owned. It may be null, which means that there is no current sheet, and can be set after
    // the host is installed.
    Sheet* sheet;

private:
    CommandHost* m_previous;
};

/// The rows of the running check list, "name" or "name-" when unticked.
std::vector<std::string> CheckRows(QDialog& dialog)
{
    NStringArray names;
    NDynamicArray<bool> checks;
    // The cast to a reference throws if the running dialog is not a check list, so a wrong dialog
    // ends the step instead of being read as something else.
    dynamic_cast<NDlgCheckSelector&>(dialog).GetRows(names, checks);
    std::vector<std::string> rows;
    for (int i = 0; i < names.GetCount(); ++i)
        rows.push_back(std::string(names[i]->GetText()) + (checks[i] ? "" : "-"));
    return rows;
}

/// A click on the check box of the running check list's row.
void ClickCheck(QDialog& dialog, int row)
{
    QTableControl* table = dynamic_cast<NDlgCheckSelector&>(dialog).GetSelector().GetTable();
    auto* peer = static_cast<XTableControl*>(table->GetTablePeer());
    wxGrid* grid = peer->GetGrid();
    // The table's first column need not be the grid's first one, so its place in the grid is asked
    // for.
    const int col = peer->GetGridTable().GetGridColumn(0);
    const wxRect rect = grid->CellToRect(row, col);
    // The cell's rectangle is in the coordinates of the whole, unscrolled grid, while a click is
    // in those of the visible window. The offset of 4 pixels puts the point inside the cell's
    // upper left corner, on the check box.
    const wxPoint at = grid->CalcScrolledPosition(wxPoint(rect.x + 4, rect.y + 4));
    // The event goes straight to the grid's handlers, so the click depends neither on the mouse
    // pointer nor on which window lies on top.
    wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, row, col, at.x, at.y);
    (void)grid->ProcessWindowEvent(click);
}
} // namespace

TEST(Gel3DReportWindow, StackStepsWithF9AndShowsTheRunOverTheReference)
{
    // Makes Mesa render in software, so the test needs no graphics hardware; it has to be set
    // before the 3D canvas is created.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    TempFolder folder;
    std::vector<std::string> runs;
    ASSERT_NO_FATAL_FAILURE(ImportFiveScanRuns(folder, runs));

    ShownApplication app;
    GelPane::InstallFactory();
    SheetPaneHost::Ensure();
    Gel3DSettings::ResetShared();
    const Gel3DReport::ReferenceChooser previous =
        Gel3DReport::InstallReferenceChooser(&PickSecond);
    std::vector<Ptr<Gel>> gels;
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), 0));
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        gels.push_back(OpenRun(runs[i]));
        GelPane* pane = sheet->AddPane(*gels.back(), NStr(i == 0 ? "A1" : "A2"), 0);
        ASSERT_NE(pane, nullptr);
        const QRect image = gels.back()->GetImageRect();
        // The box covers rows 0 to 4, the five scans, and at most the columns 0 to 300, which
        // keeps the surface small. For a narrower image its own right edge is the limit.
        const QRect box(0, 0, std::min(image.right, 300), 4);
        pane->SetSelectionBox(box, QPoint(box.left, box.top));
    }

    // The boxes without selected peaks choose the Region mode; the first refresh loads them.
    Gel3DReport* report = Gel3DReport::Create(sheet.get());
    ASSERT_EQ(report->GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    Gel3DPane& pane = report->GetPane();
    report->Show();
    ASSERT_TRUE(RunLoopUntil([&] { return pane.GetRunCount() == 2; }));
    auto* peer = static_cast<XGLRootPane*>(pane.GetPeer());
    wxWindow* canvas = peer->GetWindow();
    ASSERT_TRUE(RunLoopUntil([&] { return canvas->IsShownOnScreen(); }));
    // The canvas being on the screen does not mean that the scene has been drawn; waiting for the
    // current scene and then half a second more keeps an empty window out of the picture.
    ASSERT_TRUE(RunLoopUntil([&] { return pane.IsCurrentScene(); }));
    RunLoopFor(500ms);
    ASSERT_EQ(std::system(
                  ("import -window root " + (OutputFolder() / "3d-view-side-by-side.png").string())
                      .c_str()),
              0);

    ASSERT_TRUE(Command(*report, 39202));
    ASSERT_TRUE(report->IsStacked());
    const Gel3DPane_Gel* first = pane.GetCurrentRun();
    ASSERT_NE(first, nullptr);
    // A simulated key goes to whichever window has the focus, so the test waits until the canvas
    // really has it before pressing F9.
    canvas->SetFocus();
    ASSERT_TRUE(RunLoopUntil([&] { return canvas->HasFocus(); }));
    (void)wxUIActionSimulator().Char(WXK_F9);
    ASSERT_TRUE(RunLoopUntil([&] { return pane.GetCurrentRun() != first; }));

    ASSERT_TRUE(Command(*report, 39249));
    EXPECT_TRUE(report->IsTransparent());
    EXPECT_EQ(pane.GetReferenceRun(), pane.GetRun(1));
    // The second run is the reference, so whichever run F9 left current, the current run must be
    // the first one; the two may not be the same in transparent mode.
    EXPECT_EQ(pane.GetCurrentRun(), pane.GetRun(0));

    pane.Invalidate();
    ASSERT_TRUE(RunLoopUntil([&] { return pane.IsCurrentScene(); }));
    RunLoopFor(800ms);
    const std::filesystem::path shot = OutputFolder() / "3d-view-stack-transparent.png";
    // Removes the picture of an earlier run, so that the check below can only succeed with one
    // taken now.
    std::filesystem::remove(shot);
    ASSERT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(shot));

    report->Close(false);
    RunLoopFor(100ms);
    (void)Gel3DReport::InstallReferenceChooser(previous);
    // The sheet goes last: the report shows the sheet's panes, and closing is completed by the
    // loop run just before.
    sheet.reset();
}

/// A shown "3D View" of a sheet of two panes, "A1-0_A1" and "A1-0_A2", each with a box over
/// the five scans of its run; the sheet is the current one.
class TwoRunView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        std::vector<std::string> runs;
        // A failed import ends SetUp here with report still null. The test body is then skipped,
        // but TearDown still runs.
        ASSERT_NO_FATAL_FAILURE(ImportFiveScanRuns(folder, runs));
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        Gel3DSettings::ResetShared();
        sheet.reset(NewSheetOfKind(nullptr, NStr("Runs"), 0));
        // The host was built without a sheet, as the sheet can be made only after the pane
        // factories are installed. The visibility command works on this current sheet.
        host.sheet = sheet.get();
        for (std::size_t i = 0; i < runs.size(); ++i)
        {
            gels.push_back(OpenRun(runs[i]));
            panes.push_back(sheet->AddPane(*gels.back(), NStr(i == 0 ? "A1" : "A2"), 0));
            ASSERT_NE(panes.back(), nullptr);
            const QRect image = gels.back()->GetImageRect();
            const QRect box(0, 0, std::min(image.right, 300), 4);
            panes.back()->SetSelectionBox(box, QPoint(box.left, box.top));
        }
        report = Gel3DReport::Create(sheet.get());
        report->Show();
        // Test bodies may rely on both runs being loaded; the refresh that loads them comes only
        // with the event loop.
        ASSERT_TRUE(RunLoopUntil([&] { return Pane().GetRunCount() == 2; }));
    }

    void TearDown() override
    {
        // Null when SetUp stopped before the report was created.
        if (report != nullptr)
            report->Close(false);
        RunLoopFor(100ms);
        sheet.reset();
    }

    Gel3DPane& Pane() const { return report->GetPane(); }

    // Members are destroyed from the bottom up, so the sheet goes before the runs its panes show,
    // and the application and the folder with the run files go after both.
    TempFolder folder;
    ShownApplication app;
    CurrentSheetHost host{nullptr};
    std::vector<Ptr<Gel>> gels;
    std::unique_ptr<Sheet> sheet;
    std::vector<GelPane*> panes;
    Gel3DReport* report = nullptr; // deletes itself when closed
};

// "Visibility..." in the window: the check list "3D View Visibility" names the sheet's panes,
// all ticked (its resource has no message line for "Choose the displayed views."); cancelled
// with a box unticked it changes nothing; confirmed, the unticked pane's run leaves the view,
// and it comes back when ticked again.
TEST_F(TwoRunView, TheVisibilityDialogLeavesOutTheUntickedViews)
{
    Gel3DPane& pane = Pane();
    std::string title;
    std::vector<std::string> offered;
    std::vector<std::string> unticked;
    {
        // The steps are ready before the command, because the command returns only when the dialog
        // has closed. Everything the step reads goes into the variables outside, to be compared
        // afterwards.
        DialogSteps cancel({[&](QDialog& dialog)
                            {
                                NString text;
                                dialog.GetTitle(text);
                                title = text.GetText();
                                offered = CheckRows(dialog);
                                ClickCheck(dialog, 1);
                                unticked = CheckRows(dialog);
                                dialog.EndDialog(QDialog::kCancelled);
                            }});
        ASSERT_TRUE(Command(*report, 39203));
        EXPECT_EQ(cancel.GetDone(), 1u);
        EXPECT_FALSE(cancel.HadToCancel());
    }
    EXPECT_EQ(title, "3D View Visibility");
    // The rows carry the names of the runs' files, not the short titles "A1" and "A2" given to
    // AddPane.
    EXPECT_EQ(offered, (std::vector<std::string>{"A1-0_A1", "A1-0_A2"}));
    EXPECT_EQ(unticked, (std::vector<std::string>{"A1-0_A1", "A1-0_A2-"}));
    EXPECT_FALSE(report->HasHiddenViews());
    // Cancelling must not even queue a refresh; the number of runs alone would not show that,
    // since it changes only when the refresh starts.
    EXPECT_FALSE(report->IsRefreshQueued());
    EXPECT_EQ(pane.GetRunCount(), 2);

    {
        DialogSteps hide({[&](QDialog& dialog)
                          {
                              ClickCheck(dialog, 1);
                              dialog.GetPushText(1)->Click();
                          }});
        ASSERT_TRUE(Command(*report, 39203));
        EXPECT_FALSE(hide.HadToCancel());
    }
    EXPECT_TRUE(report->IsHidden(panes[1]));
    EXPECT_FALSE(report->IsHidden(panes[0]));
    // Both conditions are needed: a refresh first empties the view and then loads, so the count
    // passes through other values while the request is still open.
    ASSERT_TRUE(
        RunLoopUntil([&] { return !report->IsRefreshQueued() && pane.GetRunCount() == 1; }));
    // One run would also be left if the wrong pane had been hidden, so the remaining run is traced
    // back to its pane.
    EXPECT_EQ(pane.GetRun(0)->GetPane(), panes[0]);

    {
        DialogSteps show({[&](QDialog& dialog)
                          {
                              offered = CheckRows(dialog);
                              ClickCheck(dialog, 1);
                              dialog.GetPushText(1)->Click();
                          }});
        ASSERT_TRUE(Command(*report, 39203));
        EXPECT_FALSE(show.HadToCancel());
    }
    // The dialog opens with the state last confirmed, so the second row now starts unticked and
    // one click ticks it again.
    EXPECT_EQ(offered, (std::vector<std::string>{"A1-0_A1", "A1-0_A2-"}));
    EXPECT_FALSE(report->HasHiddenViews());
    EXPECT_TRUE(
        RunLoopUntil([&] { return !report->IsRefreshQueued() && pane.GetRunCount() == 2; }));
}

// "Set Reference..." in transparent mode: the selection dialog "3D View" asks for the MS-Run
// with the current reference selected; the first run chosen becomes the reference and the
// current run moves on to the other; cancelled, nothing changes.
TEST_F(TwoRunView, SetReferenceTakesTheRunChosenInTheSelectionDialog)
{
    Gel3DPane& pane = Pane();
    // The second run is already the reference before transparent mode is switched on, which is why
    // the command below has no need to ask.
    ASSERT_EQ(pane.GetReferenceRun(), pane.GetRun(1));
    {
        // No steps are given, so a dialog opening here would have to be cancelled by the helper
        // and show up in HadToCancel. The short run of the loop gives a late dialog time to
        // appear.
        DialogSteps none({});
        ASSERT_TRUE(Command(*report, 39249));
        RunLoopFor(150ms);
        EXPECT_FALSE(none.HadToCancel()) << "a reference is there: no dialog";
    }
    ASSERT_TRUE(report->IsTransparent());
    ASSERT_EQ(pane.GetCurrentRun(), pane.GetRun(0));

    std::string title;
    std::string label;
    std::vector<int> preselected;
    int rows = 0;
    {
        DialogSteps choose({[&](QDialog& dialog)
                            {
                                auto& selector = dynamic_cast<NDialogSelector&>(dialog);
                                NString text;
                                dialog.GetTitle(text);
                                title = text.GetText();
                                dialog.GetMessageText(text);
                                label = text.GetText();
                                rows = selector.GetRowCount();
                                NDynamicArray<int> selected;
                                selector.GetSelectedRows(selected);
                                for (const int row : selected)
                                    preselected.push_back(row);
                                selector.SetRowSelected(0, true);
                                dialog.GetPushText(1)->Click();
                            }});
        ASSERT_TRUE(Command(*report, 39256));
        EXPECT_EQ(choose.GetDone(), 1u);
        EXPECT_FALSE(choose.HadToCancel());
    }
    EXPECT_EQ(title, "3D View");
    EXPECT_EQ(label, "Select a MS-Run for transparency mode.");
    EXPECT_EQ(rows, 2);
    // Row numbers match run numbers: the preselected row 1 is the present reference, and row 0,
    // chosen in the step, is run 0.
    EXPECT_EQ(preselected, std::vector<int>{1});
    EXPECT_EQ(pane.GetReferenceRun(), pane.GetRun(0));
    // Run 0 was the current one until it became the reference, so the current run has to give way
    // to run 1.
    EXPECT_EQ(pane.GetCurrentRun(), pane.GetRun(1));

    {
        DialogSteps cancel({[&](QDialog& dialog)
                            {
                                // A different row is selected before cancelling, so that the test
                                // would notice a selection taken over in spite of the cancel.
                                dynamic_cast<NDialogSelector&>(dialog).SetRowSelected(1, true);
                                dialog.EndDialog(QDialog::kCancelled);
                            }});
        ASSERT_TRUE(Command(*report, 39256));
        EXPECT_EQ(cancel.GetDone(), 1u);
    }
    EXPECT_EQ(pane.GetReferenceRun(), pane.GetRun(0));
    EXPECT_EQ(pane.GetCurrentRun(), pane.GetRun(1));
    EXPECT_TRUE(report->IsTransparent());
}

// The speed slider shows on the toolbar while the scene turns, on its red ground, at 7 of 9.
TEST(Gel3DReportWindow, TheSpeedSliderShowsOnARedGround)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ShownApplication app;
    GelPane::InstallFactory();
    SheetPaneHost::Ensure();
    Gel3DSettings::ResetShared();
    // The sheet has no panes: the slider depends only on the rotation, so no runs need to be
    // imported.
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), 0));
    Gel3DReport* report = Gel3DReport::Create(sheet.get());
    report->Show();
    auto* slider = static_cast<wxWindow*>(report->GetSpeedSlider().GetPeer()->GetNativeWindow());
    ASSERT_NE(slider, nullptr);
    // A check that something stays hidden cannot wait for a change, so the loop gets a fixed time
    // in which a wrongly shown slider would appear.
    RunLoopFor(200ms);
    EXPECT_FALSE(slider->IsShownOnScreen());

    ASSERT_TRUE(Command(*report, 39239));
    ASSERT_TRUE(RunLoopUntil([&] { return slider->IsShownOnScreen(); }));
    EXPECT_EQ(report->GetSpeedSlider().GetPosition(), 7);
    wxSize size;
    std::vector<std::uint32_t> pixels;
    std::size_t red = 0;
    // The slider paints in its own time.
    (void)RunLoopUntil(
        [&]
        {
            pixels = Grab(slider, size);
            // The condition is called again and again until it holds, so the count has to start
            // from zero with each new picture.
            red = 0;
            for (const std::uint32_t pixel : pixels)
                red +=
                    (pixel >> 16 & 0xFF) >= 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) < 60;
            // More than a quarter of the pixels must be red, as the thumb, ticks and track cover
            // part of the ground. For 800 pixels, 200 red ones are too few and 201 are enough.
            return !pixels.empty() && red * 4 > pixels.size();
        });
    ASSERT_FALSE(pixels.empty());
    // Repeats the condition because the result of the wait was dropped; a timeout thus fails here
    // with the counted pixels and the size in the message.
    EXPECT_GT(red * 4, pixels.size())
        << red << " red pixels of " << pixels.size() << " (" << size.x << " x " << size.y << ")";
    ASSERT_EQ(std::system(
                  ("import -window root " + (OutputFolder() / "3d-view-speed-slider.png").string())
                      .c_str()),
              0);

    ASSERT_TRUE(Command(*report, 39239));
    EXPECT_TRUE(RunLoopUntil([&] { return !slider->IsShownOnScreen(); }));
    report->Close(false);
    RunLoopFor(100ms);
    sheet.reset();
}

// "Auto Rotate" in the "Tools" pop-up shows "1" on its right as key text; the key is bound to
// nothing, even while the pop-up shows.
TEST(Gel3DReportWindow, AutoRotateShowsItsKeyTextWithoutBindingTheKey)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ShownApplication app;
    GelPane::InstallFactory();
    SheetPaneHost::Ensure();
    Gel3DSettings::ResetShared();
    std::unique_ptr<Sheet> sheet(NewSheetOfKind(nullptr, NStr("Runs"), 0));
    Gel3DReport* report = Gel3DReport::Create(sheet.get());
    report->Show();
    RunLoopFor(200ms);
    wxAuiToolBar* bar = nullptr;
    // The bar is looked for among the native children of the client panel, since the drop-down
    // event below has to be sent to the wxWidgets control itself.
    for (wxWindow* child : PeerOf(*report).GetClientPanel()->GetChildren())
        if (auto* found = dynamic_cast<wxAuiToolBar*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr);

    std::string label;
    std::string shown;
    std::string key;
    bool opened = false;
    // The item can be examined only while the pop-up is open, so this happens in the menu's own
    // event. The handler writes to local variables of the test, and the bar must therefore be gone
    // before they are.
    bar->Bind(wxEVT_MENU_OPEN,
              [&](wxMenuEvent& event)
              {
                  // Lets the other handlers of the event run as usual.
                  event.Skip();
                  // Only the first menu counts; a further open event must not overwrite the texts
                  // or send the keys twice.
                  if (opened || event.GetMenu() == nullptr)
                      return;
                  opened = true;
                  wxMenuItem* item = event.GetMenu()->FindItem(XCommandIds::GetId(39239));
                  if (item == nullptr)
                      return;
                  // The full label keeps the tab and the key text behind it, while the label text
                  // below leaves them out; the two together show that "1" is a key text and not
                  // part of the name.
                  label = item->GetItemLabel().utf8_string();
                  shown = item->GetItemLabelText().utf8_string();
                  if (wxAcceleratorEntry* accel = item->GetAccel())
                  {
                      key = accel->ToString().utf8_string();
                      // GetAccel returns a new object that belongs to the caller.
                      delete accel;
                  }
                  // The keys have to come after this event, when the pop-up is up and takes input.
                  // The test itself is held up while the pop-up is open, so the Escape sent here
                  // is what closes it and lets the test go on.
                  wxTheApp->CallAfter(
                      []
                      {
                          wxUIActionSimulator keys;
                          (void)keys.Char('1');
                          wxMilliSleep(100);
                          (void)keys.Char(WXK_ESCAPE);
                      });
              });
    // Sends the drop-down event of the "Tools" button directly, which opens the pop-up without a
    // click at a screen position.
    wxAuiToolBarEvent drop(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, XCommandIds::GetId(39271));
    drop.SetEventObject(bar);
    (void)bar->GetEventHandler()->ProcessEvent(drop);
    (void)RunLoopUntil([&] { return opened; });
    // Checked on its own, so that a pop-up that never opened is told apart from one with a wrong
    // item, which would leave the texts empty too.
    EXPECT_TRUE(opened);
    EXPECT_EQ(label, "Auto Rotate\t1");
    EXPECT_EQ(shown, "Auto Rotate");
    EXPECT_EQ(key, "1");
    EXPECT_FALSE(report->IsAutoRotating()) << "the key ran the command";

    report->Close(false);
    RunLoopFor(100ms);
    sheet.reset();
}
