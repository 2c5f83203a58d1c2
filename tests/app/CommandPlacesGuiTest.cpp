/*
 * Compares the command registry with the places where the user interface offers commands, and
 * checks when menu entries are enabled. The first test walks menus and toolbars into one map from
 * command number to places, then looks up each numbered command in it and writes the result to a
 * table file. The second opens a run written by WriteRun, puts it in a sheet and reads the
 * entries' state with no pane selected and then with all selected. Both need the event loop to run
 * between a change and its check, because the shell finishes part of its work there.
 */
#include "GuiLoop.h"
#include "PoolPanes.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "display/ZoomWindow.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "native/XCommandIds.h"
#include "native/XMenuEntries.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/SheetsTabCtrl.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

// Every command of the table that a user runs is offered by the menu bar, a toolbar or a menu
// of the sheet tab bar; the commands that only replay or name recorded steps are listed apart.
namespace
{
using namespace std::chrono_literals;

/// Commands that no menu offers, each with the reason.
const std::map<int, const char*> kUnoffered = {
    {39900, "replays a pane move made with the mouse"},
    {39901, "replays a pane zoom made with the mouse"},
    {39014, "replays a command given inside a window"},
    {39902, "replays a factor change made with a zoom window's buttons"},
    {39108, "replays the displayed value chosen in an analysis report"},
    {39110, "replays the columns chosen in a table report"},
    {39113, "replays a report opened from another report"},
    {39114, "replays the factor analysis opened from the analysis table's toolbar"},
    {39115, "replays the display mode chosen in a histogram report"},
    {39116, "replays a selection made in a report"},
    {39128, "replays the statistics chosen in a report"},
    {40658, "names the undo steps of the detection window's deisotoping; does nothing"},
    {40659, "names the undo steps of a combined detection; does nothing"},
    {40889, "image tool whose menu is taken out at start; run by number from scripts"},
    {40890, "image tool whose menu is taken out at start; run by number from scripts"},
    {40891, "image tool whose menu is taken out at start; run by number from scripts"},
    {40892, "image tool whose menu is taken out at start; run by number from scripts"},
    {40893, "image tool whose menu is taken out at start; run by number from scripts"},
    {40894, "image tool whose menu is taken out at start; run by number from scripts"},
    {40895, "image tool whose menu is taken out at start; run by number from scripts"},
};

using Places = std::map<int, std::vector<std::string>>;

// Recurses through submenus and extends the path with each label, so a nested entry is recorded as
// "bar Menu > Submenu > Entry". A submenu's own item only lends its label to the path and gets no
// place of its own.
void CollectMenu(const wxMenu& menu, const std::string& path, Places& places)
{
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        const std::string label = path + " > " + item->GetItemLabelText().utf8_string();
        if (item->IsSubMenu())
            CollectMenu(*item->GetSubMenu(), label, places);
        else
            places[XMenuEntries::GetNumber(*item)].push_back(label);
    }
}

// Called once per sheet mode with a different name; the places add up in the same map, so a
// command offered in just one of the modes still counts as offered.
void CollectMenuBar(const wxMenuBar& bar, const std::string& name, Places& places)
{
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
        CollectMenu(*bar.GetMenu(i), name + " " + bar.GetMenuLabelText(i).utf8_string(), places);
}

// Unlike CollectMenu, this records a parent entry's number as well as those of its nested entries,
// all under the same unextended path.
void CollectToolEntries(const std::vector<std::unique_ptr<QToolBar::Entry>>& entries,
                        const std::string& path, Places& places)
{
    for (const auto& entry : entries)
    {
        places[entry->number].push_back(path);
        CollectToolEntries(entry->entries, path, places);
    }
}

void CollectPopUp(const Menu& menu, const std::string& path, Places& places)
{
    for (int i = 0; i < menu.GetItems().GetCount(); ++i)
    {
        const MenuItem& item = *menu.GetItems()[i];
        // The submenu's title is not added to the path, so its entries are listed directly under
        // the name of the outer menu. Items without a positive number are skipped, as they stand
        // for no command.
        if (item.GetSubMenu() != nullptr)
            CollectPopUp(*item.GetSubMenu(), path, places);
        else if (item.GetNumber() > 0)
            places[item.GetNumber()].push_back(path + " > " + item.GetText().GetText());
    }
}

std::string Name(const NCmd& command)
{
    return command.GetName().GetName().GetText();
}

// Writes a run of 300 x 200 points, each of intensity 100, and saves it again with axes. The
// assertions are fatal only to this function: they return from it, not from the calling test,
// which therefore has to ask HasFatalFailure() before using the file.
void WriteRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    {
        // The inner block destroys the writer before the same file is opened as a gel.
        MSImageFile::Writer writer;
        ASSERT_TRUE(writer.Open(file, QPoint(300, 200), 400.0, 0.01, 0.0, 1.0));
        std::vector<std::int32_t> row(300, 100);
        for (int y = 0; y < 200; ++y)
            (void)writer.AddRow(row);
        ASSERT_TRUE(writer.Close());
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    ASSERT_TRUE(gel->EnsureImage());
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    // Same start and step as given to the writer: 400.0 + 0.01 * i runs from 400.0 to 402.99 over
    // the 300 columns. The y axis likewise counts 0 to 199 for the 200 rows.
    for (int i = 0; i < 300; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < 200; ++i)
        (void)y->GetValues().Add(double(i));
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel->SetAxes(std::move(axes));
    ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
}

/// Whether the menu bar's entry of the command is enabled after the menus' update; false when
/// the bar has no such entry.
bool MenuEntryEnabled(XMainFrame& frame, int number)
{
    // The order matters: the context is brought up to date first, then the frame's entries are
    // updated, and only then is the item's state read. Without both updates the answer could be
    // that of an earlier selection.
    NCommandManager::Instance().UpdateContext();
    frame.UpdateCommands();
    // The menu bar is searched by wx identifier, not by command number, hence the translation.
    const wxMenuItem* item = frame.GetMenuBar()->FindItem(XCommandIds::GetId(number));
    return item != nullptr && item->IsEnabled();
}
} // namespace

// The menus of both sheet modes, every toolbar (shown or not) and the tab bar's menus are
// walked; the places found are written out, one line per command, to be looked at.
TEST(CommandPlaces, EveryCommandAUserRunsIsInAMenuOrOnAToolbar)
{
    // Declared before the window so that it is destroyed after it: the folder outlives the shell
    // that uses it.
    TempFolder home;
    ShellWindow window(home.Path());
    RunLoopFor(300ms);
    Places places;
    CollectMenuBar(*window.frame->GetMenuBar(), "no sheet:", places);

    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet), nullptr);
    ASSERT_TRUE(window.shell->UpdateSheetMode());
    RunLoopFor(300ms);
    CollectMenuBar(*window.frame->GetMenuBar(), "sheet:", places);

    for (const auto& bar : window.shell->GetToolBars())
        CollectToolEntries(bar->GetEntries(), "toolbar", places);
    const SheetsTabCtrl* tabs = sheets->GetTabBar();
    ASSERT_NE(tabs, nullptr);
    CollectPopUp(tabs->GetLayoutMenu(), "tab bar layout", places);
    // Entered by hand, because only the layout menu of the tab bar is walked here.
    places[SheetsTabCtrl::kCloseCommand].push_back("tab menu > Close");

    std::ofstream tsv(OutputFolder() / "command-places.tsv");
    tsv << "command\tname\tplace\n";
    int checked = 0;
    for (NCmd* command : NCommandManager::Instance().GetCommands())
    {
        const int number = command->GetId();
        // The click commands are registered with -1 instead of a number, so they cannot be looked
        // up in the map.
        if (number == -1)
            continue;
        ++checked;
        SCOPED_TRACE(std::to_string(number) + " " + Name(*command));
        const auto found = places.find(number);
        const auto unoffered = kUnoffered.find(number);
        if (unoffered != kUnoffered.end())
        {
            tsv << number << '\t' << Name(*command) << "\tnone: " << unoffered->second << '\n';
            // The message reads found->second only when the check fails, which is exactly when
            // found points to an entry.
            EXPECT_TRUE(found == places.end())
                << "listed as unoffered but found in " << found->second.front();
            continue;
        }
        // A command without a place is reported and skipped, so the loop goes on to list the rest
        // and never dereferences the end iterator below.
        if (found == places.end())
        {
            ADD_FAILURE() << "in no menu and on no toolbar";
            tsv << number << '\t' << Name(*command) << "\tmissing\n";
            continue;
        }
        for (const std::string& place : found->second)
            tsv << number << '\t' << Name(*command) << '\t' << place << '\n';
    }
    // Keeps the test from passing on an empty or partly filled registry, where the loop would have
    // little to check.
    EXPECT_GE(checked, 214);
    // Catches entries of the list whose command no longer exists; the loop above would not notice
    // them.
    for (const auto& [number, reason] : kUnoffered)
        EXPECT_NE(NCommandManager::Instance().FindCommand(number), nullptr) << number;
}

// The new entries follow their commands' enable rules: greyed without selected MS-Runs or
// outside a match set, live once the sheet's panes are selected; "Zoom Window" opens a window.
TEST(CommandPlaces, EntriesAreGreyedUntilTheirCommandCanRun)
{
    TempFolder home;
    const std::string run = home / "run.ims";
    WriteRun(run);
    ASSERT_FALSE(HasFatalFailure());
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    // The path is quoted because SplitCommandLine takes no unquoted ones.
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> pooled;
    ASSERT_TRUE(WaitForPoolPanes(pool, pooled, 1))
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    Sheet* sheet =
        application.GetSheetsManager()->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane& pane = *sheet->AddPane(pooled[0]->GetGel(), NStr("A"), 0);
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            // Finished frames are installed on each poll, so that the pane can reach the idle
            // state with an image that the condition below waits for.
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        }));
    ASSERT_TRUE(window.shell->UpdateSheetMode());
    sheet->SelectAllPanes(false);
    XMainFrame& frame = *window.frame;
    (void)RunLoopUntil([&] { return !MenuEntryEnabled(frame, 5711); });

    // Needing selected MS-Runs, then needing selected peaks or a match set; the peak shapes
    // need only a pane in the sheet.
    const std::vector<int> onSelectedRuns = {
        5711, 5712, 5714, 5201, 40881, 40992, 40717, 40232, 6273, 6278,
    };
    // Checked only after the panes are selected, so that a missing selection cannot be what greys
    // them.
    const std::vector<int> never = {5713, 5403, 5431};
    for (const int number : onSelectedRuns)
        EXPECT_FALSE(MenuEntryEnabled(frame, number)) << number;
    // Enabled although no pane is selected; this shows that the greyed entries above are not
    // greyed merely because the whole menu bar is.
    for (const int number : {6221, 40883, 40395, 40189, 40410})
        EXPECT_TRUE(MenuEntryEnabled(frame, number)) << number;

    sheet->SelectAllPanes(true);
    (void)RunLoopUntil(
        [&]
        {
            return std::all_of(onSelectedRuns.begin(), onSelectedRuns.end(),
                               [&](int number) { return MenuEntryEnabled(frame, number); });
        });
    for (const int number : onSelectedRuns)
        EXPECT_TRUE(MenuEntryEnabled(frame, number)) << number;
    for (const int number : never)
        EXPECT_FALSE(MenuEntryEnabled(frame, number)) << number;

    // Compared as a difference, so zoom windows already registered do not disturb the check.
    const int zoomWindows = ZoomedAreaPane::GetRegistry().GetCount();
    frame.SendCommandNumber(6221);
    ASSERT_TRUE(
        RunLoopUntil([&] { return ZoomedAreaPane::GetRegistry().GetCount() == zoomWindows + 1; }));
}
