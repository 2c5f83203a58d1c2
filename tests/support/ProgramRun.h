#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

/// The built program run as a separate process with a home of its own (HOME, XDG_CONFIG_HOME
/// and XDG_RUNTIME_DIR under home) and its test hook file (SPEXIA_TEST_HOOK), which the program
/// writes "ready <monotonic ns>", "box <main text>" and "exit" lines to.
class ProgramRun
{
public:
    ProgramRun(std::string program, std::string home)
        : m_program(std::move(program)), m_home(std::move(home))
    {
        (void)mkdir((m_home + "/run").c_str(), 0700);
    }

    [[nodiscard]] std::string HookPath() const { return m_home + "/hook.txt"; }
    /// A long double-click time (3 s) for later starts, as a user may set it in the toolkit's
    /// settings file: two clicks sent 80 ms apart then pair however late a loaded machine hands
    /// the program the second. False when the file could not be written.
    bool SetLongDoubleClickTime()
    {
        constexpr int ms = 3000;
        const std::string folder = m_home + "/config";
        (void)mkdir(folder.c_str(), 0700);
        (void)mkdir((folder + "/gtk-3.0").c_str(), 0700);
        std::ofstream out(folder + "/gtk-3.0/settings.ini");
        out << "[Settings]\ngtk-double-click-time = " << ms << "\n";
        return bool(out.flush());
    }
    /// Later starts run without the test hook, as a user's do: dialogs show and nothing polls.
    void LeaveOutHook() { m_withHook = false; }
    [[nodiscard]] std::string ErrorPath(int run) const
    {
        return m_home + "/stderr" + std::to_string(run) + ".txt";
    }

    /// Starts the program with arguments; its standard error goes to ErrorPath(run). -1 when it
    /// cannot be started.
    pid_t Start(const std::vector<std::string>& arguments, int run)
    {
        std::vector<std::string> environment = {"HOME=" + m_home,
                                                "XDG_CONFIG_HOME=" + m_home + "/config",
                                                "XDG_RUNTIME_DIR=" + m_home + "/run"};
        if (m_withHook)
            environment.push_back("SPEXIA_TEST_HOOK=" + HookPath());
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            // The data folder follows the home (~/.local/share).
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_RUNTIME_DIR" &&
                name != "XDG_DATA_HOME" && name != "SPEXIA_TEST_HOOK")
                environment.push_back(text);
        }
        std::vector<std::string> args = {m_program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, ErrorPath(run).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    /// The hook file's lines.
    [[nodiscard]] std::vector<std::string> HookLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(HookPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    /// Waits until a hook line starts with prefix; that line, or "" after timeout.
    [[nodiscard]] std::string WaitForLine(const std::string& prefix,
                                          std::chrono::milliseconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        do
        {
            for (const std::string& line : HookLines())
                if (line.rfind(prefix, 0) == 0)
                    return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
        return "";
    }

    /// Waits for the process to end; its exit status, or -1 when it did not end normally within
    /// timeout (it is then killed).
    static int WaitForExit(pid_t pid, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        for (;;)
        {
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (done < 0 || std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, &status, 0);
        return -1;
    }

    /// Hands a request (its verb and arguments, see the program's HookRequests) to the running
    /// program and waits for its answer: the answer lines without their token, or nullopt
    /// when "done" did not come within timeout.
    std::optional<std::vector<std::string>> Request(const std::vector<std::string>& fields,
                                                    std::chrono::milliseconds timeout)
    {
        const std::string token = "r" + std::to_string(++m_requests);
        std::string line = token;
        for (const std::string& field : fields)
            line += "\t" + field;
        const std::string path = HookPath() + ".req";
        {
            std::ofstream out(path + ".tmp");
            out << line << "\n";
        }
        if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0)
            return std::nullopt;
        if (WaitForLine("done " + token, timeout).empty())
            return std::nullopt;
        std::vector<std::string> answer;
        for (const std::string& hookLine : HookLines())
            if (hookLine.rfind(token + " ", 0) == 0)
                answer.push_back(hookLine.substr(token.size() + 1));
        return answer;
    }

    /// Repeats a request until accept takes its answer, for a state the program reaches in its
    /// own time (a step of the pointer taken, a window shown): that answer, or the last one
    /// (nullopt when none came) once timeout has passed.
    std::optional<std::vector<std::string>>
    RequestUntil(const std::vector<std::string>& fields,
                 const std::function<bool(const std::optional<std::vector<std::string>>&)>& accept,
                 std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::optional<std::vector<std::string>> answer;
        do
        {
            answer = Request(fields, std::chrono::milliseconds(10000));
            if (accept(answer))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return answer;
    }

    /// Waits until a mouse task holds the pointer (held true: a drag has begun, past the wait
    /// for a double click) or none does; false when that did not come within timeout.
    bool WaitForCapture(bool held, std::chrono::milliseconds timeout)
    {
        const char wanted = held ? '1' : '0';
        const auto taken = [wanted](const std::optional<std::vector<std::string>>& answer)
        { return Find(answer, "capture ").substr(0, 1) == std::string(1, wanted); };
        return taken(RequestUntil({"capture"}, taken, timeout));
    }

    /// Waits until the running mouse task has taken the pointer at (x, y) on the screen as its
    /// last step; false when it did not within timeout.
    bool WaitForTracked(int x, int y, std::chrono::milliseconds timeout)
    {
        const std::string wanted = "1 " + std::to_string(x) + " " + std::to_string(y);
        const auto taken = [&wanted](const std::optional<std::vector<std::string>>& answer)
        { return Find(answer, "capture ") == wanted; };
        return taken(RequestUntil({"capture"}, taken, timeout));
    }

    /// Hands a request to the running program without waiting for its answer (for one that
    /// opens a dialog, which later "modal" requests answer): its token, once the program has
    /// taken the request; "" when it did not within timeout.
    std::string Post(const std::vector<std::string>& fields, std::chrono::milliseconds timeout)
    {
        const std::string token = "p" + std::to_string(++m_requests);
        std::string line = token;
        for (const std::string& field : fields)
            line += "\t" + field;
        const std::string path = HookPath() + ".req";
        {
            std::ofstream out(path + ".tmp");
            out << line << "\n";
        }
        if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0)
            return "";
        const auto end = std::chrono::steady_clock::now() + timeout;
        struct stat info{};
        while (stat(path.c_str(), &info) == 0)
        {
            if (std::chrono::steady_clock::now() >= end)
                return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return token;
    }

    /// The first answer line of a request that starts with prefix, without it; "" when none.
    static std::string Find(const std::optional<std::vector<std::string>>& answer,
                            const std::string& prefix)
    {
        if (answer.has_value())
            for (const std::string& line : *answer)
                if (line.rfind(prefix, 0) == 0)
                    return line.substr(prefix.size());
        return "";
    }

    static std::uint64_t MonotonicNanoseconds()
    {
        timespec now{};
        (void)clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
    }

private:
    std::string m_program;
    std::string m_home;
    bool m_withHook = true;
    int m_requests = 0;
};

/// A screen rectangle as the program's layout request writes it ("x y w h").
struct ScreenRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    [[nodiscard]] int CenterX() const { return x + w / 2; }
    [[nodiscard]] int CenterY() const { return y + h / 2; }
    [[nodiscard]] bool IsEmpty() const { return w <= 0 || h <= 0; }

    /// The rectangle of the four numbers after word in text; empty when word is absent.
    static ScreenRect After(const std::string& text, const std::string& word)
    {
        ScreenRect rect;
        const std::size_t at = word.empty() ? 0 : text.find(word + " ");
        if (at == std::string::npos)
            return rect;
        std::istringstream numbers(text.substr(at + (word.empty() ? 0 : word.size() + 1)));
        numbers >> rect.x >> rect.y >> rect.w >> rect.h;
        return numbers ? rect : ScreenRect();
    }
};

/// A "sheets" line of the hook (DescribeSheets) without its first word and the panes' views
/// (the four numbers after each pane's name): "| name kind current [stack file ...] ...".
inline std::string SheetsWithoutViews(const std::string& line)
{
    static const std::regex view(R"(( -?[0-9.]+(e[-+]?[0-9]+)?){4}(?=[\] ]))");
    const std::size_t space = line.find(' ');
    return space == std::string::npos ? std::string()
                                      : std::regex_replace(line.substr(space + 1), view, "");
}

/// Runs xdotool with arguments (pointer and keys on the test's display); true when it succeeded.
inline bool Xdotool(const std::string& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

/// Runs a command line through the shell and answers its standard output.
inline std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        (void)pclose(pipe);
    }
    return out;
}

/// Waits until the program's running mouse task has taken the pointer where it now is (see
/// ProgramRun::WaitForTracked), as a hand rests before it lets go; false when it did not.
inline bool WaitForPointerTaken(ProgramRun& program, std::chrono::milliseconds timeout)
{
    std::istringstream location(CommandOutput("xdotool getmouselocation --shell"));
    int x = -1;
    int y = -1;
    for (std::string line; std::getline(location, line);)
        if (line.rfind("X=", 0) == 0)
            x = std::atoi(line.c_str() + 2);
        else if (line.rfind("Y=", 0) == 0)
            y = std::atoi(line.c_str() + 2);
    return x >= 0 && y >= 0 && program.WaitForTracked(x, y, timeout);
}
