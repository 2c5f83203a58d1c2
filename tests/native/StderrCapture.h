#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>

/// While it lives, whatever the process writes on its standard error (the toolkit's and the C
/// libraries' warnings too) goes to a file of its own instead; Text reads what came so far.
class StderrCapture
{
public:
    explicit StderrCapture(std::filesystem::path file) : m_file(std::move(file))
    {
        (void)std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int fd = open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            (void)dup2(fd, STDERR_FILENO);
            (void)close(fd);
        }
    }
    ~StderrCapture()
    {
        (void)std::fflush(stderr);
        if (m_saved >= 0)
        {
            (void)dup2(m_saved, STDERR_FILENO);
            (void)close(m_saved);
        }
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    [[nodiscard]] std::string Text() const
    {
        (void)std::fflush(stderr);
        std::ifstream in(m_file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};
