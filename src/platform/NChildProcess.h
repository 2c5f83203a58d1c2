#pragma once

#include <sys/types.h>

class NBaseString;
class NStringArray;

/// A program started by this one with an argument vector, never through a shell: every argument
/// reaches the program as it is, whatever blanks, quotes or shell signs it holds. A child still
/// running when its object goes is left to run and reaped once it ends.
class NChildProcess
{
public:
    NChildProcess() = default;
    NChildProcess(const NChildProcess&) = delete;
    NChildProcess& operator=(const NChildProcess&) = delete;
    virtual ~NChildProcess();

    /// Starts program (looked up in $PATH unless it holds a '/') with arguments after it. The
    /// child gets this program's environment, an empty signal mask and the default action for
    /// SIGPIPE. false, with GetError, when it cannot start (nothing found, not executable, ...).
    bool Start(const NBaseString& program, const NStringArray& arguments);
    /// The errno value of the last failed start; 0 after a start.
    [[nodiscard]] int GetError() const { return m_error; }
    [[nodiscard]] bool IsStarted() const { return m_pid > 0; }

    /// Waits at most milliseconds (0: only looks) for the child to end. true once it has ended,
    /// with exitCode its exit status, or 128 plus the signal that ended it.
    bool Wait(int milliseconds, int& exitCode);

    /// Ends a running child: SIGTERM, then SIGKILL when it has not ended after graceMilliseconds,
    /// then reaps it. true once it has ended (at once when it had already), with its exit code as
    /// Wait gives it; false when no child was started.
    bool Terminate(int graceMilliseconds = 2000);
    [[nodiscard]] pid_t GetProcessId() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_error = 0;
    bool m_ended = false;
    int m_exitCode = 0;
};
