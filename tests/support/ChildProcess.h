#pragma once

#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/// Everything that can be read from descriptor until its end; the descriptor is closed.
inline std::string ReadToEnd(int descriptor)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(descriptor);
    return text;
}

/// Runs body (returning a std::string) in a child process that then exits normally, so that
/// its exit-time clean-up runs; answers what body returned ("" when no child could be made).
template <class Body> std::string RunInChild(Body body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "";
    const pid_t child = fork();
    if (child < 0)
        return "";
    if (child == 0)
    {
        close(pipeEnds[0]);
        const std::string text = body();
        (void)!write(pipeEnds[1], text.data(), text.size());
        close(pipeEnds[1]);
        std::exit(0);
    }
    close(pipeEnds[1]);
    const std::string text = ReadToEnd(pipeEnds[0]);
    int status = 0;
    (void)waitpid(child, &status, 0);
    return text;
}

/// The id of a process that has ended and been reaped.
inline pid_t EndedProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}
