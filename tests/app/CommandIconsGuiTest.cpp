#include "BitmapPixels.h"
#include "ShellWindow.h"

#include "app/CommandTable.h"
#include "app/MainFrameGalvora.h"
#include "app/StatusBarApplicationGalvora.h"
#include "base/NString.h"
#include "command/ClickCmd.h"
#include "command/CommandIcons.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "native/XCommandBitmaps.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "native/XMainStatusBar.h"
#include "native/XToolBar.h"
#include "resources/ToolBarResources.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// The command registry as the program builds it at start; emptied before and after.
class CommandTableWorld : public ::testing::Test
{
protected:
    CommandTableWorld()
    {
        NCommandManager::Instance().DeleteAllCommands();
        RegisterGlobalClickCommands();
        BuildCommandTable();
    }
    ~CommandTableWorld() override { NCommandManager::Instance().DeleteAllCommands(); }
};

/// One button of a main toolbar: its command and its image.
struct Button
{
    int number;
    wxBitmap image;
};

void ExpectVisible(const wxBitmap& bitmap, int side, const std::string& what)
{
    ASSERT_TRUE(bitmap.IsOk()) << what;
    EXPECT_EQ(bitmap.GetSize(), wxSize(side, side)) << what;
    EXPECT_EQ(bitmap.GetLogicalSize(), wxSize(side, side)) << what;
    const std::vector<std::uint8_t> rgba = RgbaOf(bitmap);
    EXPECT_GE(CountOpaque(rgba), side * side / 8) << what;
    EXPECT_GE(CountColours(rgba), 2) << what;
}

// Every icon the command table names shows a picture in the menus and on the main toolbars,
// and the program has its own picture of it for a desktop whose theme lacks the icon. The
// pictures are drawn into command-icons.png: each command as the menus show it, then the
// program's own picture.
TEST_F(CommandTableWorld, EveryIconOfTheCommandTableShowsAPicture)
{
    const NDynamicArray<NCmd*>& commands = NCommandManager::Instance().GetCommands();
    std::vector<int> numbers;
    for (int i = 0; i < commands.GetCount(); ++i)
    {
        const int number = commands[i]->GetId();
        const int icon = number >= 0 ? CommandIcons::Find(number) : -1;
        if (icon < 0)
            continue;
        numbers.push_back(number);
        const std::string what = std::to_string(number) + " (icon " + std::to_string(icon) + ")";
        ExpectVisible(XCommandBitmaps::Get(number, 16), 16, what);
        ExpectVisible(XCommandBitmaps::Get(number, 24), 24, what);
        ExpectVisible(XCommandBitmaps::GetResource(icon, 16), 16, what + " of our own");
    }
    EXPECT_GE(numbers.size(), 90u);

    constexpr int kColumns = 12, kCell = 48;
    const int rows = (int(numbers.size()) + kColumns - 1) / kColumns;
    wxBitmap sheet(kColumns * kCell, rows * kCell, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
        dc.Clear();
        dc.SetFont(wxFont(wxFontInfo(7)));
        for (std::size_t i = 0; i < numbers.size(); ++i)
        {
            const int x = int(i) % kColumns * kCell, y = int(i) / kColumns * kCell;
            const wxBitmap shown = XCommandBitmaps::Get(numbers[i], 16);
            const wxBitmap own = XCommandBitmaps::GetResource(CommandIcons::Find(numbers[i]), 16);
            if (shown.IsOk())
                dc.DrawBitmap(shown, x + 4, y + 4, true);
            if (own.IsOk())
                dc.DrawBitmap(own, x + 24, y + 4, true);
            dc.DrawText(wxString::Format("%d", numbers[i]), x + 4, y + 26);
        }
    }
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(
        sheet.SaveFile(std::string(SPX_TEST_OUTPUT_DIR) + "/command-icons.png", wxBITMAP_TYPE_PNG));
}

// The four toolbars of the main window, as the shell builds them, drawn side by side into
// toolbars.png (each bar's buttons at the toolbar's size, then at the menus' size): no two
// buttons share an image.
TEST_F(CommandTableWorld, TheFourToolbarsShowADifferentImageOnEveryButton)
{
    auto* frame = new XMainFrame("Spexia3", wxPoint(0, 0), wxSize(1000, 700));
    XMainStatusBar& statusBar = frame->CreateMainStatusBar(StatusBarApplicationGalvora::kPaneCount);
    std::vector<std::vector<Button>> bars;
    std::vector<std::string> titles;
    {
        ShellFrame shellFrame(*frame); // only its toolbars are made; the frame is never shown
        MainFrameGalvora shell(shellFrame, statusBar);
        ASSERT_TRUE(shell.CreateToolBars());
        for (const ToolBarTemplate& bar : GetMainToolBars())
        {
            wxWindow* window = frame->GetAuiManager().GetPane(XToolBar::PaneName(bar.barId)).window;
            auto* native = dynamic_cast<wxAuiToolBar*>(window);
            ASSERT_NE(native, nullptr) << bar.title;
            titles.emplace_back(bar.title);
            bars.emplace_back();
            for (std::size_t i = 0; i < native->GetToolCount(); ++i)
            {
                const wxAuiToolBarItem* tool = native->FindToolByIndex(int(i));
                int number = 0;
                if (tool->GetKind() != wxITEM_NORMAL ||
                    !XCommandIds::FindNumber(tool->GetId(), number))
                    continue;
                bars.back().push_back({number, tool->GetBitmapBundle().GetBitmap(wxDefaultSize)});
            }
        }
    }
    // Deleted at once: a frame left for the idle time would outlive the test.
    delete frame;

    std::vector<const Button*> buttons;
    for (const auto& bar : bars)
        for (const Button& button : bar)
            buttons.push_back(&button);
    EXPECT_EQ(buttons.size(), 24u) << "6 tools, 11 display switches, 2 peak edits, 5 detections";

    constexpr int kTitle = 180, kCell = 28, kRow = 34;
    std::size_t widest = 0;
    for (const auto& bar : bars)
        widest = std::max(widest, bar.size());
    wxBitmap sheet(kTitle + int(widest) * (kCell + 20) + 16, int(bars.size()) * kRow, 24);
    {
        wxMemoryDC dc(sheet);
        dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
        dc.Clear();
        for (std::size_t row = 0; row < bars.size(); ++row)
        {
            const int y = int(row) * kRow;
            dc.DrawText(wxString::FromUTF8(titles[row]), 6, y + 9);
            for (std::size_t i = 0; i < bars[row].size(); ++i)
            {
                const Button& button = bars[row][i];
                ExpectVisible(button.image, 24, std::to_string(button.number));
                if (button.image.IsOk())
                    dc.DrawBitmap(button.image, kTitle + int(i) * kCell, y + 5, true);
                const wxBitmap menu = XCommandBitmaps::Get(button.number, 16);
                if (menu.IsOk())
                    dc.DrawBitmap(menu, kTitle + int(widest) * kCell + 16 + int(i) * 20, y + 9,
                                  true);
            }
        }
    }
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(
        sheet.SaveFile(std::string(SPX_TEST_OUTPUT_DIR) + "/toolbars.png", wxBITMAP_TYPE_PNG));

    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j)
        {
            EXPECT_NE(RgbaOf(buttons[i]->image), RgbaOf(buttons[j]->image))
                << buttons[i]->number << " and " << buttons[j]->number << " on the toolbars";
            EXPECT_NE(RgbaOf(XCommandBitmaps::Get(buttons[i]->number, 16)),
                      RgbaOf(XCommandBitmaps::Get(buttons[j]->number, 16)))
                << buttons[i]->number << " and " << buttons[j]->number << " in the menus";
        }
}
} // namespace
