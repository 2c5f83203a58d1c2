#include "platform/NChildProcess.h"

#include "base/NStringArray.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
/// Children whose objects went while they ran; each is reaped when it has ended, checked
/// whenever another child starts, so that none stays a zombie for long.
class Orphans
{
public:
    static Orphans& Get()
    {
        static Orphans orphans;
        return orphans;
    }

    void Add(pid_t pid)
    {
        const std::scoped_lock lock(m_mutex);
        m_pids.push_back(pid);
    }

    void ReapEnded()
    {
        const std::scoped_lock lock(m_mutex);
        std::erase_if(m_pids,
                      [](pid_t pid)
                      {
                          int status = 0;
                          const pid_t result = waitpid(pid, &status, WNOHANG);
                          return result == pid || (result < 0 && errno == ECHILD);
                      });
    }

private:
    std::mutex m_mutex;
    std::vector<pid_t> m_pids;
};

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

/// Waits up to milliseconds for pid to become waitable, through a process descriptor; false
/// when the kernel offers none.
bool PollChild(pid_t pid, int milliseconds)
{
#ifdef SYS_pidfd_open
    const int descriptor = int(syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0)
        return false;
    pollfd entry{descriptor, POLLIN, 0};
    int result;
    do
        result = poll(&entry, 1, milliseconds);
    while (result < 0 && errno == EINTR);
    close(descriptor);
    return true;
#else
    (void)pid;
    (void)milliseconds;
    return false;
#endif
}
} // namespace

NChildProcess::~NChildProcess()
{
    int exitCode = 0;
    if (m_pid > 0 && !Wait(0, exitCode))
        Orphans::Get().Add(m_pid);
}

bool NChildProcess::Start(const NBaseString& program, const NStringArray& arguments)
{
    int exitCode = 0;
    if (m_pid > 0 && !Wait(0, exitCode))
        Orphans::Get().Add(m_pid);
    m_pid = -1;
    m_ended = false;
    m_exitCode = 0;
    Orphans::Get().ReapEnded();

    if (program.IsEmpty())
    {
        m_error = ENOENT;
        return false;
    }
    const NString file(program);
    std::vector<char*> argv;
    argv.reserve(std::size_t(arguments.GetCount()) + 2);
    argv.push_back(const_cast<char*>(file.GetText()));
    for (const NString* argument : arguments)
        argv.push_back(const_cast<char*>(argument->GetText()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
    {
        m_error = ENOMEM;
        return false;
    }
    // Worker threads may block signals, and SIGPIPE may be ignored here: the child starts clean.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error =
        posix_spawnp(&pid, file.GetText(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
    {
        m_error = error;
        return false;
    }
    m_pid = pid;
    m_error = 0;
    return true;
}

bool NChildProcess::Wait(int milliseconds, int& exitCode)
{
    if (m_pid <= 0)
        return false;
    if (!m_ended)
    {
        if (milliseconds > 0 && !PollChild(m_pid, milliseconds))
        {
            // No process descriptors: look every 10 ms until the time is up.
            for (int waited = 0; waited < milliseconds; waited += 10)
            {
                int status = 0;
                if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                {
                    m_ended = true;
                    m_exitCode = ExitCodeOf(status);
                    break;
                }
                const timespec step{0, 10000000};
                nanosleep(&step, nullptr);
            }
        }
        int status = 0;
        pid_t result;
        do
            result = m_ended ? m_pid : waitpid(m_pid, &status, WNOHANG);
        while (result < 0 && errno == EINTR);
        if (!m_ended && result == m_pid)
        {
            m_ended = true;
            m_exitCode = ExitCodeOf(status);
        }
        else if (result < 0)
        {
            // Reaped elsewhere: it has ended, with an unknown status.
            m_ended = true;
            m_exitCode = -1;
        }
    }
    if (m_ended)
        exitCode = m_exitCode;
    return m_ended;
}

bool NChildProcess::Terminate(int graceMilliseconds)
{
    if (m_pid <= 0)
        return false;
    int exitCode = 0;
    if (Wait(0, exitCode))
        return true;
    (void)kill(m_pid, SIGTERM);
    if (Wait(std::max(graceMilliseconds, 0), exitCode))
        return true;
    (void)kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught: the child ends as soon as the kernel delivers it.
    while (!Wait(1000, exitCode))
    {
    }
    return true;
}
