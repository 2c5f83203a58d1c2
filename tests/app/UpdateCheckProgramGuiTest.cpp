// The built program's silent update check at start-up against a loopback server that answers
// after 3 s: the start is not held up, and the popup shows once the answer comes.

#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

// Answers every GET after three seconds with the block of a newer version; prints its port.
const char* const kSlowServer = R"(import http.server, time
class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        time.sleep(3)
        body = b"name Spexia\nVersion 9.9.9\nDownload https://example.org/spexia\n"
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";

/// Waits until a window titled title shows with no opacity below full; false when none did.
bool WaitForOpaqueWindow(const std::string& title, std::chrono::milliseconds limit)
{
    return WaitUntil(
        [&title]
        {
            const std::string window = WaitForWindow(title, 0ms);
            // xprop writes "name(CARDINAL) = value" only while the property is set.
            return !window.empty() &&
                   CommandOutput("xprop -id " + window + " _NET_WM_WINDOW_OPACITY 2>&1")
                           .find(" = ") == std::string::npos;
        },
        limit);
}

/// The server as a child process; its port once it listens.
class SlowServer
{
public:
    explicit SlowServer(const TempFolder& folder)
    {
        TempFolder::WriteBytes(folder / "slow.py", kSlowServer);
        int pipe[2];
        if (::pipe(pipe) != 0)
            ADD_FAILURE() << "no pipe";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        std::vector<std::string> args = {"/usr/bin/python3", folder / "slow.py"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            ADD_FAILURE() << "no server";
        posix_spawn_file_actions_destroy(&actions);
        close(pipe[1]);
        char c = 0;
        while (read(pipe[0], &c, 1) == 1 && c != '\n')
            port += c;
        close(pipe[0]);
    }
    ~SlowServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            int status = 0;
            (void)waitpid(m_pid, &status, 0);
        }
    }
    SlowServer(const SlowServer&) = delete;
    SlowServer& operator=(const SlowServer&) = delete;

    std::string port;

private:
    pid_t m_pid = 0;
};
} // namespace

TEST(UpdateCheckProgram, ReachesItsFirstIdlePassBeforeTheAnswerThenShowsThePopup)
{
    TempFolder home;
    SlowServer server(home);
    ASSERT_FALSE(server.port.empty());
    ProgramRun program(SPX_PROGRAM, home.Path());
    const std::string address = "http://127.0.0.1:" + server.port + "/update.dat";
    (void)setenv("SPEXIA_UPDATE_ADDRESS", address.c_str(), 1);
    const pid_t pid = program.Start({}, 1);
    (void)unsetenv("SPEXIA_UPDATE_ADDRESS");
    ASSERT_NE(program.WaitForLine("ready ", 30s), "");
    EXPECT_EQ(program.WaitForLine("update check ", 10s), "update check " + address);
    const std::string popup = program.WaitForLine("popup ", 20s);
    EXPECT_EQ(popup, "popup A new version of Spexia (9.9.9) is available.");
    const std::vector<std::string> lines = program.HookLines();
    const auto ready = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("ready ", 0) == 0; });
    const auto shown = std::find(lines.begin(), lines.end(), popup);
    EXPECT_LT(ready, shown);
    // The popup fades in over a second; fully opaque, its window drops the opacity property.
    EXPECT_TRUE(WaitForOpaqueWindow("Web Update", 30s));
    const std::filesystem::path shot = OutputFolder() / "update_popup.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The exit question is answered "Yes" under the hook.
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0);
}
