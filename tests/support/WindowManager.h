#pragma once

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/// openbox on the test's display while the object lives.
class WindowManager
{
public:
    WindowManager()
    {
        char name[] = "openbox";
        char* arguments[] = {name, nullptr};
        if (posix_spawnp(&m_pid, name, nullptr, nullptr, arguments, environ) != 0)
            m_pid = 0;
    }
    ~WindowManager()
    {
        if (m_pid <= 0)
            return;
        (void)kill(m_pid, SIGTERM);
        int status = 0;
        (void)waitpid(m_pid, &status, 0);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    [[nodiscard]] bool Started() const { return m_pid > 0; }
    /// The manager is up once it has named its check window on the root window.
    [[nodiscard]] static bool IsRunning()
    {
        return std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window") == 0;
    }

private:
    pid_t m_pid = 0;
};
