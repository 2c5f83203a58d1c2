#pragma once

// Steps the tests of the built program share: reading what it wrote, waiting for its windows and
// taking pictures of the screen.

#include "ProgramRun.h"
#include "TestOutput.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <vector>

/// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The first visible window titled exactly title (of the process pid when given); "" when none
/// shows within the time.
inline std::string WaitForWindow(const std::string& title, std::chrono::milliseconds limit,
                                 pid_t pid = 0)
{
    const std::string owner = pid > 0 ? "--all --pid " + std::to_string(pid) + " " : "";
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        const std::string found = CommandOutput("xdotool search --onlyvisible " + owner +
                                                "--name '^" + title + "$' 2>/dev/null | head -1");
        if (!found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return "";
}

/// Gives window (an X window number as xdotool writes it) the keyboard focus and waits until the
/// server has it there; false when it did not within limit. Keys typed then reach it.
inline bool FocusWindow(const std::string& window, std::chrono::milliseconds limit)
{
    if (window.empty() || !Xdotool("windowfocus " + window))
        return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        const std::string focus = CommandOutput("xdotool getwindowfocus 2>/dev/null");
        if (focus.substr(0, focus.find('\n')) == window)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

/// Asks the window manager to activate window (an X window number as xdotool writes it) and
/// waits until it is the active window and has the keyboard focus; false when that did not
/// come within limit. Keys typed then reach it.
inline bool ActivateWindow(const std::string& window, std::chrono::milliseconds limit)
{
    if (window.empty() || !Xdotool("windowactivate " + window))
        return false;
    const auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };
    const auto end = std::chrono::steady_clock::now() + limit;
    do
    {
        if (firstLine(CommandOutput("xdotool getactivewindow 2>/dev/null")) == window &&
            firstLine(CommandOutput("xdotool getwindowfocus 2>/dev/null")) == window)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

/// Waits until a visible window is titled exactly title, gives it the keyboard focus and types
/// keys (as xdotool names them) into it; false when the window did not show or take the focus
/// within limit. The caller waits for what the keys do.
inline bool KeysInWindow(const std::string& title, const std::string& keys,
                         std::chrono::milliseconds limit)
{
    return FocusWindow(WaitForWindow(title, limit), limit) && Xdotool("key --delay 80 " + keys);
}

/// Moves the pointer onto (x, y) and double-clicks the left button there, the clicks sent 80 ms
/// apart; true when xdotool did. The program takes the pointer's events in their order, so
/// nothing waits between; the caller waits for what the double click does. The toolkit's lists
/// pair the clicks by the server's times of them, the program's panes by when it takes them
/// (ProgramRun::SetLongDoubleClickTime).
inline bool DoubleClickAt(int x, int y)
{
    return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   " click --repeat 2 --delay 80 1");
}

/// Asks until condition holds or limit has passed; condition's last answer.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/// How many menus show: viewable windows directly under the screen's root that the toolkit
/// marks as a menu (a menu bar's, a pop-up's, a list's). A menu window maps when it opens and
/// unmaps when it closes; tips and dialogs, which may come and go meanwhile, do not count.
inline int OpenMenus()
{
    std::istringstream tree(CommandOutput("xwininfo -root -children 2>/dev/null"));
    int count = 0;
    for (std::string line; std::getline(tree, line);)
    {
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (id.rfind("0x", 0) != 0)
            continue;
        const std::string type =
            CommandOutput("xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null");
        const bool menu = type.find("_MENU") != std::string::npos ||
                          type.find("_NET_WM_WINDOW_TYPE_COMBO") != std::string::npos;
        if (menu && CommandOutput("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") !=
                        std::string::npos)
            ++count;
    }
    return count;
}

/// Clicks button at (x, y) of window (of the screen when window is ""), which opens a menu,
/// types keys into the menu once its window shows (an open menu holds the keyboard, so they
/// reach it in their order) and waits until it has closed; false when the menu did not show
/// or stayed open.
inline bool ChooseInMenu(const std::string& window, int button, int x, int y,
                         const std::vector<std::string>& keys)
{
    const int shown = OpenMenus();
    if (!Xdotool("mousemove " + (window.empty() ? std::string() : "--window " + window + " ") +
                 std::to_string(x) + " " + std::to_string(y) + " click " +
                 std::to_string(button)) ||
        !WaitUntil([shown] { return OpenMenus() > shown; }, std::chrono::seconds(30)))
        return false;
    for (const std::string& key : keys)
        if (!Xdotool("key " + key))
            return false;
    return WaitUntil([shown] { return OpenMenus() <= shown; }, std::chrono::seconds(30));
}

/// Waits until the program's splash picture has gone (it covers the middle of the screen);
/// false when it still shows after limit.
inline bool WaitForSplashGone(ProgramRun& program, std::chrono::milliseconds limit)
{
    const auto gone = [](const std::optional<std::vector<std::string>>& layout)
    { return ProgramRun::Find(layout, "splash ") == "0"; };
    return gone(program.RequestUntil({"layout"}, gone, limit));
}

/// Waits until the current sheet shows panes and none of them is still reading its frame (a
/// pane shows a preview until then); false when that did not come within limit.
inline bool WaitForPanesRead(ProgramRun& program, std::chrono::milliseconds limit)
{
    const auto read = [](const std::optional<std::vector<std::string>>& layout)
    {
        bool any = false;
        if (layout.has_value())
            for (const std::string& line : *layout)
                if (line.rfind("panestate ", 0) == 0)
                {
                    if (line.find(" reading 0 ") == std::string::npos)
                        return false;
                    any = true;
                }
        return any;
    };
    return read(program.RequestUntil({"layout"}, read, limit));
}

/// Waits until every pane of the current sheet is selected (a click on the sheet's tab selects
/// them); false when that did not come within limit.
inline bool WaitForPanesSelected(ProgramRun& program, std::chrono::milliseconds limit)
{
    const auto selected = [](const std::optional<std::vector<std::string>>& layout)
    {
        bool any = false;
        if (layout.has_value())
            for (const std::string& line : *layout)
                if (line.rfind("panestate ", 0) == 0)
                {
                    if (line.find(" selected 1") == std::string::npos)
                        return false;
                    any = true;
                }
        return any;
    };
    return selected(program.RequestUntil({"layout"}, selected, limit));
}

/// Clicks the middle of field and waits until the window holding the keyboard focus covers
/// that point; false when it did not within limit.
inline bool ClickIntoField(ProgramRun& program, const ScreenRect& field,
                           std::chrono::milliseconds limit)
{
    const int x = field.CenterX();
    const int y = field.CenterY();
    if (!Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"))
        return false;
    const auto focused = [x, y](const std::optional<std::vector<std::string>>& layout)
    {
        const ScreenRect focus = ScreenRect::After(ProgramRun::Find(layout, "focus "), "");
        return !focus.IsEmpty() && focus.x <= x && x < focus.x + focus.w && focus.y <= y &&
               y < focus.y + focus.h;
    };
    return focused(program.RequestUntil({"layout"}, focused, limit));
}

/// The whole screen as the PNG name in the tests' output folder; true when it was written.
inline bool ShootScreen(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    return std::system(("import -window root '" + shot.string() + "'").c_str()) == 0;
}

/// The whole screen as the PNG name once two pictures taken one after the other agree (the
/// program has painted what it shows); true when it was written.
inline bool ShootSettledScreen(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    const std::string earlier = shot.string() + ".earlier.png";
    const auto pixels = [](const std::string& path)
    { return CommandOutput("convert '" + path + "' rgb:- 2>/dev/null"); };
    std::filesystem::remove(shot);
    if (!ShootScreen(name))
        return false;
    const bool settled = WaitUntil(
        [&]
        {
            std::error_code error;
            std::filesystem::rename(shot, earlier, error);
            if (error || !ShootScreen(name))
                return false;
            return pixels(earlier) == pixels(shot.string());
        },
        std::chrono::seconds(30));
    std::filesystem::remove(earlier);
    return settled;
}
