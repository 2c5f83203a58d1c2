#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

/// Runs command through /bin/sh with its output and errors collected; the exit status, or -1
/// when it cannot be started. Tests use it for the system's own tools (mv, cp, xmllint,
/// sha256sum, Debian's /usr/bin/python3).
inline int RunShell(const std::string& command, std::string& output)
{
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// "sha256  ./relative/path" lines of every file below folder, sorted: a fingerprint of the
/// tree on disk.
inline std::string TreeFingerprint(const std::string& folder)
{
    std::string output;
    (void)RunShell("cd '" + folder + "' && find . -type f -print0 | sort -z | xargs -0 -r sha256sum",
                   output);
    return output;
}
