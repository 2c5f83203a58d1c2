#pragma once

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/// Sets (or, with no value, removes) an environment variable for one scope.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

/// A stand-in program: a shell script that writes each argument it receives on a line of its
/// own into a pipe this object reads, optionally waits until Release, then exits with a chosen
/// status. The script itself quotes "$@", so what it writes is exactly what it was given.
class StandInProgram
{
public:
    StandInProgram(const std::string& path, int exitStatus, bool waitForRelease = false)
        : m_path(path)
    {
        int output[2];
        int gate[2];
        if (pipe2(output, O_CLOEXEC) != 0 || pipe2(gate, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
        // The child inherits the output's write end and the gate's read end only.
        fcntl(output[1], F_SETFD, 0);
        fcntl(gate[0], F_SETFD, 0);
        m_read = output[0];
        m_write = output[1];
        m_gateRead = gate[0];
        m_gateWrite = gate[1];
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >&" +
                             std::to_string(m_write) + "\n";
        if (waitForRelease)
            script += "read line <&" + std::to_string(m_gateRead) + "\n";
        script += "exit " + std::to_string(exitStatus) + "\n";
        TempFolder::WriteBytes(path, script);
        chmod(path.c_str(), 0755);
    }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;
    ~StandInProgram()
    {
        Release();
        for (int descriptor : {m_read, m_write, m_gateRead})
            if (descriptor >= 0)
                close(descriptor);
    }

    [[nodiscard]] const std::string& Path() const { return m_path; }

    /// Lets a waiting script end.
    void Release()
    {
        if (m_gateWrite >= 0)
            close(m_gateWrite);
        m_gateWrite = -1;
    }

    /// The lines every started copy wrote, read until all of them have ended (at most 20 s).
    std::vector<std::string> ReadLines()
    {
        if (m_write >= 0)
            close(m_write);
        m_write = -1;
        std::string text;
        for (;;)
        {
            pollfd entry{m_read, POLLIN, 0};
            const int ready = poll(&entry, 1, 20000);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
            {
                ADD_FAILURE() << "the stand-in did not finish";
                break;
            }
            char buffer[512];
            const ssize_t n = read(m_read, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, std::size_t(n));
        }
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

private:
    std::string m_path;
    int m_read = -1;
    int m_write = -1;
    int m_gateRead = -1;
    int m_gateWrite = -1;
};

/// Arguments that a shell would split, expand or run; each must arrive as one unchanged argument.
inline std::vector<std::string> HostileArguments(const std::string& marker)
{
    return {"two words",
            "\"quoted\" and 'single'",
            "a;b && c | d",
            "$(touch " + marker + ")",
            "`touch " + marker + "`",
            "$HOME ${PATH} *",
            "-n",
            "",
            "back\\slash",
            "> redirected",
            "\xc3\xa9t\xc3\xa9 \xe2\x84\x96"};
}
