#pragma once

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/// xmllint --noout on path: its exit status, or -1 when it cannot be started.
inline int RunXmllint(const std::string& path)
{
    std::vector<std::string> args = {"xmllint", "--noout", path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (!WIFEXITED(status))
        return -1;
    // 127: the child could not run the program.
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}
