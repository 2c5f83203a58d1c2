#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

/// xmllint --xpath expression on path: what it prints without its last line break, or nothing
/// when it fails (no match, no xmllint). The output passes through a temporary file of its own,
/// never beside path, which may be a fixture other tests list.
inline std::optional<std::string> RunXmllintXPath(const std::string& path,
                                                  const std::string& expression)
{
    const char* folder = std::getenv("TMPDIR");
    std::string output = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                         "/xmllint-xpath-XXXXXX";
    const int fd = mkstemp(output.data());
    if (fd < 0)
        return std::nullopt;
    std::vector<std::string> args = {"xmllint", "--xpath", expression, path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xmllint", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    (void)close(fd);
    if (spawned != 0)
    {
        std::remove(output.c_str());
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
        {
            std::remove(output.c_str());
            return std::nullopt;
        }
    std::ifstream in(output, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(output.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
