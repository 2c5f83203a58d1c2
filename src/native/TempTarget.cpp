/*
 * Writes a file under a temporary name and puts it in the target's place by rename. The temporary
 * lies in the target's own folder, so the rename stays within one file system. A caller opens a
 * stream or takes the descriptor, writes, closes it and then calls Commit; the destructor unlinks
 * a file not committed.
 */
#include "native/TempTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

TempTarget::TempTarget(const char* path) : m_path(path)
{
    static std::atomic<unsigned> s_counter{0};
    const std::string::size_type slash = m_path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : m_path.substr(0, slash);
    const std::string name = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    if (name.empty())
        return;
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt)
    {
        // For "out/a.txt" in process 7 the first try can be "out/.a.txt.7-0.tmp".
        m_temp = folder + "/." + name + "." + std::to_string(getpid()) + "-" +
                 std::to_string(s_counter++) + ".tmp";
        m_fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        m_temp.clear();
}

TempTarget::~TempTarget()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_temp.empty())
        unlink(m_temp.c_str());
}

int TempTarget::TakeFd()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::FILE* TempTarget::OpenStream()
{
    if (!IsOpen())
        return nullptr;
    const int fd = TakeFd();
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr)
        close(fd);
    return file;
}

bool TempTarget::CloseStream(std::FILE* file, bool ok)
{
    // fflush must precede fsync, which sees only what stdio has handed to the kernel; fclose runs
    // even when ok is false.
    ok = ok && std::fflush(file) == 0 && std::ferror(file) == 0 && fsync(fileno(file)) == 0;
    return std::fclose(file) == 0 && ok;
}

bool TempTarget::Commit()
{
    if (m_temp.empty() || m_fd >= 0)
        return false;
    if (rename(m_temp.c_str(), m_path.c_str()) != 0)
        return false;
    m_temp.clear();
    return true;
}
