#include "GuiLoop.h"
#include "ShellWindow.h"
#include "ShownMenuBars.h"
#include "StderrCapture.h"
#include "TempFolder.h"

#include "app/CommandTable.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "importwin/ParsingListDialogNew.h"
#include "native/XCommandIds.h"
#include "native/XMenuBarPeer.h"
#include "native/XMenuEntries.h"
#include "prefs/NUserPreferences.h"
#include "resources/MenuResources.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

struct MenuRow
{
    int menu;
    std::string path;
    int number;
    std::string kind;
};

const char* KindName(wxItemKind kind)
{
    switch (kind)
    {
    case wxITEM_CHECK:
        return "check";
    case wxITEM_RADIO:
        return "radio";
    default:
        return "normal";
    }
}

void CollectRows(int menu, const wxMenu& popup, const std::string& path, std::vector<MenuRow>& rows)
{
    for (const wxMenuItem* item : popup.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        const std::string label = item->GetItemLabelText().utf8_string();
        if (item->IsSubMenu())
            CollectRows(menu, *item->GetSubMenu(), path + " > " + label, rows);
        else
            rows.push_back({menu, path + " > " + label, XMenuEntries::GetNumber(*item),
                            KindName(item->GetKind())});
    }
}

/// The command table as the program builds it at start; the registry is emptied before and
/// after.
class ShellMenus : public ::testing::Test
{
protected:
    ShellMenus()
    {
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
    }
    ~ShellMenus() override { NCommandManager::Instance().DeleteAllCommands(); }
};
} // namespace

// The entries of both main menus as the menu bar shows them: only a toggle of the command table
// shows a check box; every other command its image or nothing.
TEST_F(ShellMenus, OnlyTogglesAreCheckEntries)
{
    std::vector<MenuRow> rows;
    for (const int id : {441, 104})
    {
        const MenuTemplate* menu = MenuResources::Find(id);
        ASSERT_NE(menu, nullptr) << id;
        wxMenuBar* bar = XMenuBarPeer::Build(*menu);
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
            CollectRows(id, *bar->GetMenu(i), bar->GetMenuLabelText(i).utf8_string(), rows);
        delete bar;
    }
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/menu-kinds.tsv");
    tsv << "menu\tcommand\tlabel\tkind\n";
    std::map<int, std::string> kinds;
    int toggles = 0;
    for (const MenuRow& row : rows)
    {
        tsv << row.menu << '\t' << row.number << '\t' << row.path << '\t' << row.kind << '\n';
        SCOPED_TRACE(std::to_string(row.menu) + " " + row.path);
        const NCmd* command = NCommandManager::Instance().FindCommand(row.number);
        const bool toggle = command != nullptr && command->IsToggle();
        toggles += toggle ? 1 : 0;
        EXPECT_EQ(row.kind != "normal", toggle) << row.number;
        kinds[row.number] = row.kind;
    }
    EXPECT_GT(toggles, 10);
    // The entries that were seen with an empty check box, and toggles of both menus.
    const std::map<int, std::string> named = {
        {2006, "normal"},  {41067, "normal"}, {41065, "normal"}, {41063, "normal"},
        {41059, "normal"}, {41058, "normal"}, {6201, "check"},   {40624, "check"},
        {40622, "check"},  {6222, "check"},   {40190, "check"},  {41057, "check"},
    };
    for (const auto& [number, kind] : named)
        EXPECT_EQ(kinds[number], kind) << number;
}

// The switch between the menus of no sheet and of a sheet replaces the bar at once: the window
// never shows two bars, neither right after a switch nor at any idle pass.
TEST(ShellMenuBar, TheWindowShowsOneBarFromTheStartOn)
{
    TempFolder home;
    std::vector<int> counts;
    ShellWindow window(home.Path(),
                       [&counts](XMainFrame& frame)
                       {
                           frame.Bind(wxEVT_IDLE,
                                      [&counts, &frame](wxIdleEvent& event)
                                      {
                                          event.Skip();
                                          counts.push_back(CountShownMenuBars(frame));
                                      });
                       });
    // Built with the menu of a sheet, then given that of no sheet before it shows.
    EXPECT_EQ(CountShownMenuBars(*window.frame), 1);
    EXPECT_EQ(window.frame->GetMenuBar()->GetMenuCount(), 6u);
    RunLoopFor(500ms);

    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    ASSERT_NE(sheets->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet), nullptr);
    ASSERT_TRUE(window.shell->UpdateSheetMode());
    EXPECT_EQ(window.frame->GetMenuBar()->GetMenuCount(), 7u);
    EXPECT_EQ(CountShownMenuBars(*window.frame), 1);
    RunLoopFor(500ms);

    ASSERT_FALSE(counts.empty());
    for (std::size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], 1) << "idle pass " << i;
}

// Start, a look through a menu, an import and the exit leave nothing on the error stream about
// drawing: no rectangle of negative size reaches the toolkit.
TEST(ShellDrawing, StartMenusImportAndExitDrawNoInvalidRectangle)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    FirstButton answers;
    StderrCapture errors(home / "stderr.txt");
    {
        ShellWindow window(home.Path());
        Application& application = window.App();
        application.GetUserPreferences().lcms.endImportMessage = false;
        RunLoopFor(300ms);

        // The menus' help goes to the first status pane, which is hidden without a sheet.
        wxMenu* file = window.frame->GetMenuBar()->GetMenu(0);
        for (const wxEventType type : {wxEVT_MENU_OPEN, wxEVT_MENU_HIGHLIGHT, wxEVT_MENU_CLOSE})
        {
            wxMenuEvent event(type, type == wxEVT_MENU_HIGHLIGHT ? XCommandIds::GetId(41058) : 0,
                              file);
            event.SetEventObject(window.frame);
            (void)window.frame->ProcessWindowEvent(event);
        }
        RunLoopFor(200ms);

        ChoosingFileDialog dialog({kSample});
        EXPECT_TRUE(application.HandleMenuCommand(41067));
        ParsingListDialogNew* importWindow = ParsingListDialogNew::FindInstance();
        ASSERT_NE(importWindow, nullptr);
        QMessage start(ParsingListDialogNew::kStartCommand);
        EXPECT_TRUE(importWindow->DoCommand(start));
        ASSERT_TRUE(RunLoopUntil(
            []
            {
                RunDelayedCallbacks();
                return !ParsingListDialogNew::IsImportRunning();
            },
            60s));
        importWindow->Hide();
        RunLoopFor(1s);

        EXPECT_TRUE(window.shell->Close());
        RunLoopFor(200ms);
    }
    const std::string text = errors.Text();
    EXPECT_EQ(text.find("Invalid rectangle"), std::string::npos) << text;
}
