#pragma once

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// A named pipe that no program writes to: a reader that opens it as a file waits for ever.
class NamedPipe
{
public:
    explicit NamedPipe(std::string path) : m_path(std::move(path))
    {
        m_made = mkfifo(m_path.c_str(), 0600) == 0;
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe() { (void)unlink(m_path.c_str()); }

    [[nodiscard]] bool Made() const { return m_made; }
    [[nodiscard]] const std::string& Path() const { return m_path; }

    /// Runs read on a thread of its own; false when it still waits after a minute, which a
    /// writer opened then ends (so that the test can go on and fail).
    template <class Read> bool Returns(Read read)
    {
        std::future<void> done = std::async(std::launch::async, read);
        if (done.wait_for(std::chrono::minutes(1)) == std::future_status::ready)
            return true;
        const int writer = open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            (void)close(writer);
        done.wait();
        return false;
    }

private:
    std::string m_path;
    bool m_made = false;
};
