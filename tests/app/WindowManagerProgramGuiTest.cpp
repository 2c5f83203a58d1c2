#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The built program under a window manager (openbox), as a user's desktop runs it: the window
// stacking is the manager's, read from the display.
namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// A window the manager has taken.
struct Client
{
    unsigned long id = 0;
    std::string title;
    unsigned long transientFor = 0; // 0 when none
};

/// The first window id after "# " in an xprop line; 0 when none.
unsigned long WindowAfterHash(const std::string& text)
{
    const std::size_t at = text.find("# ");
    return at == std::string::npos ? 0 : std::strtoul(text.c_str() + at + 2, nullptr, 16);
}

/// The windows the manager has taken, bottom of the stack first (_NET_CLIENT_LIST_STACKING).
std::vector<Client> StackedClients()
{
    std::vector<Client> clients;
    const std::string list = CommandOutput("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    const std::size_t hash = list.find("# ");
    if (hash == std::string::npos)
        return clients;
    std::istringstream ids(list.substr(hash + 2));
    for (std::string id; std::getline(ids, id, ',');)
    {
        Client client;
        client.id = std::strtoul(id.c_str(), nullptr, 16);
        const std::string hex = "0x" + [](unsigned long n)
        {
            std::ostringstream out;
            out << std::hex << n;
            return out.str();
        }(client.id);
        const std::string name = CommandOutput("xprop -id " + hex + " WM_NAME 2>/dev/null");
        const std::size_t open = name.find('"');
        const std::size_t close = name.rfind('"');
        if (open != std::string::npos && close > open)
            client.title = name.substr(open + 1, close - open - 1);
        client.transientFor =
            WindowAfterHash(CommandOutput("xprop -id " + hex + " WM_TRANSIENT_FOR 2>/dev/null"));
        clients.push_back(client);
    }
    return clients;
}

/// The place of the window titled title in the stack (0 the bottom); -1 when not taken.
int StackPlace(const std::vector<Client>& clients, const std::string& title)
{
    const auto at = std::find_if(clients.begin(), clients.end(),
                                 [&title](const Client& c) { return c.title == title; });
    return at == clients.end() ? -1 : int(at - clients.begin());
}

std::string Describe(const std::vector<Client>& clients)
{
    std::string text = "stack, bottom first:";
    for (const Client& c : clients)
        text += " [" + c.title + "]";
    return text;
}
} // namespace

// At a first start the program asks for a new project. Posted before the manager had taken
// the main window, the question ended up below it at most starts on a loaded machine: an
// empty program whose menus did not open. Each start, with a file to import or without one,
// now shows the question above the main window, transient for it, and the import window stays
// above the main window once the question is answered.
TEST(ProgramUnderAWindowManager, TheStartUpQuestionShowsAboveTheMainWindowAtEachStart)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    WindowManager manager;
    ASSERT_TRUE(manager.Started()) << "scripts/setup.sh installs openbox";
    ASSERT_TRUE(WaitUntil([] { return WindowManager::IsRunning(); }, 30s))
        << "openbox did not start";
    for (int start = 1; start <= 10; ++start)
    {
        const bool withFile = start % 2 == 1;
        SCOPED_TRACE("start " + std::to_string(start) + (withFile ? " with a file" : ""));
        TempFolder home;
        ProgramRun program(SPX_PROGRAM, home.Path());
        // As a user starts it: the question shows and waits.
        program.LeaveOutHook();
        const pid_t pid =
            program.Start(withFile ? std::vector<std::string>{kSample} : std::vector<std::string>{},
                          start);
        ASSERT_GT(pid, 0);
        std::vector<Client> clients;
        const bool taken = WaitUntil(
            [&clients]
            {
                clients = StackedClients();
                return StackPlace(clients, "Spexia") >= 0 &&
                       StackPlace(clients, "New Project") >= 0;
            },
            60s);
        ASSERT_TRUE(taken) << Describe(clients) << ReadFile(program.ErrorPath(start));
        const Client& frame = clients[std::size_t(StackPlace(clients, "Spexia"))];
        const Client& question = clients[std::size_t(StackPlace(clients, "New Project"))];
        EXPECT_GT(StackPlace(clients, "New Project"), StackPlace(clients, "Spexia"))
            << Describe(clients);
        EXPECT_EQ(question.transientFor, frame.id);

        // Cancelled, the question goes; the import window is above the main window.
        ASSERT_TRUE(Xdotool("windowactivate --sync " + std::to_string(question.id) +
                            " key Escape"));
        const bool answered = WaitUntil(
            [&clients, withFile]
            {
                clients = StackedClients();
                return StackPlace(clients, "New Project") < 0 &&
                       (!withFile ||
                        StackPlace(clients, "Import MS-Datas") > StackPlace(clients, "Spexia"));
            },
            60s);
        EXPECT_TRUE(answered) << Describe(clients);
        (void)kill(pid, SIGKILL);
        (void)ProgramRun::WaitForExit(pid, 30s);
    }
}
