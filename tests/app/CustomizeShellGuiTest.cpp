#include "DialogSteps.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"
#include "app/CustomizeDialog.h"
#include "base/NString.h"
#include "native/XMenuEntries.h"
#include "platform/NSettingsStore.h"
#include "ui/QCommander.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTabCtrl.h"
#include "ui/QTabDialog.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr int kCustomize = 41044;

/// A command target that notes what reaches it.
class RecordingTarget : public QCommander
{
public:
    explicit RecordingTarget(QCommander* parent) : QCommander(parent) {}
    bool DoCommand(QMessage& message) override
    {
        numbers.push_back(message.number);
        return true;
    }
    std::vector<int> numbers;
};

/// Ctrl with a letter handed to the frame as the toolkit hands a key.
void PressCtrl(XMainFrame& frame, int letter)
{
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = letter;
    key.m_controlDown = true;
    key.SetEventObject(&frame);
    (void)frame.GetEventHandler()->ProcessEvent(key);
}

/// How many colours the screen shows where window is.
int ScreenColours(wxWindow& window)
{
    const wxRect rect = window.GetScreenRect();
    wxBitmap bitmap(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(bitmap);
        (void)memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = bitmap.ConvertToImage();
    std::set<std::uint32_t> colours;
    const unsigned char* rgb = image.GetData();
    for (int i = 0; i < rect.width * rect.height; ++i)
        colours.insert(std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 |
                       rgb[3 * i + 2]);
    return int(colours.size());
}

/// The label of the frame's menu entry of number; "" when none.
std::string MenuLabel(XMainFrame& frame, int number)
{
    wxMenuBar* bar = frame.GetMenuBar();
    for (std::size_t i = 0; bar != nullptr && i < bar->GetMenuCount(); ++i)
        if (wxMenuItem* item = XMenuEntries::Find(*bar->GetMenu(i), number))
            return item->GetItemLabel().utf8_string();
    return "";
}
} // namespace

// "Tools > Customize..." of the program's frame: a key typed into the key field and OK, then
// the key pressed in the frame runs the command and shows in its menu entry.
TEST(CustomizeShell, ANewShortcutReachesItsCommandInTheRealFrame)
{
    TempFolder home;
    NSettingsStore store(NFilePath(NFilePath::Empty(), NStr((home / "Registry.xml").c_str())));
    NSettingsStore* previous = NSettingsStore::Install(&store);
    MessageRecorder boxes;
    {
        ShellWindow shell(home.Path());
        XMainFrame::Handlers handlers;
        handlers.key = [&shell](int modifiers, int key)
        { return shell.shell->RunAccelerator(modifiers, key); };
        shell.frame->SetHandlers(std::move(handlers));
        RunLoopFor(300ms);
        ASSERT_EQ(MenuLabel(*shell.frame, 4401), "&File...\tCtrl+O");

        int fieldColours = 0;
        std::optional<std::chrono::steady_clock::time_point> drawnBy;
        DialogSteps steps({
            [&](QDialog& dialog)
            {
                auto* keyboard = dynamic_cast<CustomizeKeyboardPage*>(
                    static_cast<QTabDialog&>(dialog).GetTabCtrl()->GetPage(0));
                ASSERT_NE(keyboard, nullptr);
                keyboard->SelectCategory(4); // "Tools"
                keyboard->SelectCommand(1);  // "Customize"
                wxTextCtrl* field = TextOf(*keyboard, 1300);
                ASSERT_NE(field, nullptr);
                wxKeyEvent key(wxEVT_KEY_DOWN);
                key.m_keyCode = 'K';
                key.m_controlDown = true;
                key.SetEventObject(field);
                (void)field->GetEventHandler()->ProcessEvent(key);
            },
            [&](QDialog& dialog)
            {
                auto* keyboard = dynamic_cast<CustomizeKeyboardPage*>(
                    static_cast<QTabDialog&>(dialog).GetTabCtrl()->GetPage(0));
                // What the screen shows of the key field, once the server shows it drawn: this
                // step is looked at again at each tick until then.
                fieldColours = ScreenColours(*TextOf(*keyboard, 1300));
                if (!drawnBy)
                    drawnBy = std::chrono::steady_clock::now() + kWaitLimit;
                if (fieldColours <= 2 && std::chrono::steady_clock::now() < *drawnBy)
                {
                    steps.Again();
                    return;
                }
                const std::filesystem::path shot = OutputFolder() / "customize-shell.png";
                std::filesystem::remove(shot);
                EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
                keyboard->GetPushText(4)->Click();
            },
            [&](QDialog& dialog) { dialog.GetPushText(1)->Click(); },
        });
        // Chosen from the menu, as the user does.
        shell.frame->CallAfter([&shell] { shell.frame->SendCommandNumber(kCustomize); });
        ASSERT_TRUE(RunLoopUntil([&] { return steps.GetDone() == 3 && RunningDialog() == nullptr; },
                                 2 * kWaitLimit));
        // The page shows while the dialog runs: the field's frame and text, not a blank page.
        EXPECT_GT(fieldColours, 2);
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_EQ(MenuLabel(*shell.frame, kCustomize), "Customize...\tCtrl+K");

        RecordingTarget target(&shell.App());
        target.MakeTarget();
        PressCtrl(*shell.frame, 'K');
        EXPECT_EQ(target.numbers, std::vector<int>{kCustomize});
        SetCommandTarget(&shell.App());
    }
    (void)NSettingsStore::Install(previous);
    EXPECT_TRUE(boxes.Messages().empty());
}
