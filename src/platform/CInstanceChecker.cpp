/*
 * The first process of a user locks a file, then serves a Unix socket from its own thread; a later
 * process finds the lock taken and sends its command line through that socket. Control runs from
 * PreviousInstanceRunning to either TrackFirstInstanceRunning or ActivatePreviousInstance. The
 * lock decides who is first and the socket only carries text, so the socket path is touched for
 * listening only while the lock is held. Folder, lock path and socket path are fixed at
 * construction, and both processes must derive the same ones to meet.
 */
#include "platform/CInstanceChecker.h"

#include "base/NFilePath.h"
#include "platform/SystemServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
/// How long one side waits for the other's bytes.
constexpr int kTimeoutSeconds = 5;

// Reports errno, so it must run before any cleanup call that could overwrite it.
void Warn(const char* what, const NBaseString& path)
{
    std::fprintf(stderr, "Single instance: %s %s: %s\n", what, path.GetText(),
                 std::strerror(errno));
}

// The limit applies to each send or recv call, not to the whole exchange; a blocked call then
// fails and ends WriteAll or ReadAll.
void SetTimeouts(int fd)
{
    timeval timeout{};
    timeout.tv_sec = kTimeoutSeconds;
    (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    (void)setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0)
    {
        // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that
        // has gone into an error return instead of a SIGPIPE that could end the process.
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0)
    {
        const ssize_t n = recv(fd, bytes, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed before all the bytes came, which counts as failure. A size of
        // 0 never gets here and succeeds.
        if (n <= 0)
            return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

/// false when the path does not fit a socket address.
bool MakeAddress(const NString& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, because the zeroed array must keep one byte as terminator
    // after the copy.
    if (std::size_t(path.GetLength()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.GetText(), std::size_t(path.GetLength()));
    return true;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        (void)close(fd);
    // The -1 makes a repeated close harmless, so StopListening can run by hand and again in the
    // destructor.
    fd = -1;
}
} // namespace

// Only builds the paths and creates nothing on disk. With no folder given, no absolute
// XDG_RUNTIME_DIR and /tmp as the temporary folder, user 1000 and key "k" get
// /tmp/spexia-1000/k.lock and k.sock beside it.
CInstanceChecker::CInstanceChecker(const NBaseString& key, const NBaseString& folder)
{
    if (!folder.IsEmpty())
        m_folder = folder;
    else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
             runtime != nullptr && runtime[0] == '/')
        m_folder = NString(NStr(runtime), NStr("/Spexia"));
    else
    {
        NFilePath temp;
        if (!GetTempFolder(temp))
            temp = NFilePath(NFilePath::Empty(), NStr("/tmp"));
        const std::string name = "spexia-" + std::to_string(getuid());
        m_folder = NString(temp.GetString(), NStr("/"), NStr(name.c_str()));
    }
    m_lockPath = NString(m_folder, NStr("/"), key, NStr(".lock"));
    m_socketPath = NString(m_folder, NStr("/"), key, NStr(".sock"));
}

CInstanceChecker::~CInstanceChecker()
{
    // The socket goes while the lock is still held. In the other order a new instance could lock
    // and bind its own socket, and the unlink would then remove that one.
    StopListening();
    CloseFd(m_lockFd);
}

void CInstanceChecker::StopListening()
{
    // The write makes the eventfd readable, which wakes poll in Listen. The join comes before the
    // descriptors close because the thread still uses them; it also waits for a running receiver,
    // so this must not be called from the receiver.
    if (m_listener.joinable())
    {
        const std::uint64_t one = 1;
        (void)write(m_stopFd, &one, sizeof one);
        m_listener.join();
    }
    // An instance that never listened must leave the path alone, since it belongs to the first
    // instance.
    if (m_listenFd >= 0)
        (void)unlink(m_socketPath.GetText());
    CloseFd(m_listenFd);
    CloseFd(m_stopFd);
}

bool CInstanceChecker::PrepareFolder()
{
    if (mkdir(m_folder.GetText(), 0700) != 0 && errno != EEXIST)
    {
        Warn("cannot create", m_folder);
        return false;
    }
    struct stat status
    {
    };
    // lstat does not follow a symbolic link, so a link fails the directory test below.
    if (lstat(m_folder.GetText(), &status) != 0)
    {
        Warn("cannot inspect", m_folder);
        return false;
    }
    // Somebody else's folder, or a link to one, could take or fake our messages.
    if (!S_ISDIR(status.st_mode) || status.st_uid != getuid())
    {
        std::fprintf(stderr, "Single instance: %s is not a folder of this user\n",
                     m_folder.GetText());
        return false;
    }
    if ((status.st_mode & 0777) != 0700 && chmod(m_folder.GetText(), 0700) != 0)
    {
        Warn("cannot restrict", m_folder);
        return false;
    }
    return true;
}

bool CInstanceChecker::PreviousInstanceRunning()
{
    // Asking again while holding the lock must not reopen the file: flock treats a second open as
    // a rival, and this instance would take itself for another one.
    if (m_lockFd >= 0)
        return false;
    if (!PrepareFolder())
        return false;
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this process ended.
    const int fd = open(m_lockPath.GetText(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        Warn("cannot open", m_lockPath);
        return false;
    }
    // The lock dies with its holder, so a file left by a crash is simply taken over.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Taken from errno at once, before the calls below can change it. Only EWOULDBLOCK means
        // another holder.
        const bool held = errno == EWOULDBLOCK;
        if (!held)
            Warn("cannot lock", m_lockPath);
        (void)close(fd);
        return held;
    }
    m_lockFd = fd;
    return false;
}

bool CInstanceChecker::TrackFirstInstanceRunning(Receiver receiver)
{
    if (m_lockFd < 0 || m_listenFd >= 0)
        return false;
    sockaddr_un address{};
    if (!MakeAddress(m_socketPath, address))
    {
        std::fprintf(stderr, "Single instance: socket path too long: %s\n", m_socketPath.GetText());
        return false;
    }
    // We hold the lock: a socket still there was left by an instance that died.
    (void)unlink(m_socketPath.GetText());
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0 ||
        bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 8) != 0)
    {
        Warn("cannot listen on", m_socketPath);
        CloseFd(m_listenFd);
        return false;
    }
    m_stopFd = eventfd(0, EFD_CLOEXEC);
    if (m_stopFd < 0)
    {
        Warn("cannot make the stop event for", m_socketPath);
        (void)unlink(m_socketPath.GetText());
        CloseFd(m_listenFd);
        return false;
    }
    // The receiver and both descriptors are in place before the thread starts, so it reads them
    // without a lock.
    m_receiver = std::move(receiver);
    m_listener = std::thread([this] { Listen(); });
    return true;
}

void CInstanceChecker::Listen()
{
    for (;;)
    {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is tested first, so connections still waiting are not accepted once it is
        // signalled.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int connection = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(connection);
        (void)close(connection);
    }
}

// Runs on the listening thread, one connection at a time. Each early return closes the connection
// without the answer byte, which the sender sees as a failed hand-over.
void CInstanceChecker::Serve(int connection)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid())
        return;
    SetTimeouts(connection);
    std::uint8_t header[4];
    if (!ReadAll(connection, header, sizeof header))
        return;
    // Lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300. The bound is checked before that much
    // memory is allocated.
    const std::uint32_t count = std::uint32_t(header[0]) | std::uint32_t(header[1]) << 8 |
                                std::uint32_t(header[2]) << 16 | std::uint32_t(header[3]) << 24;
    if (count > kMaxMessage)
        return;
    std::string text(count, '\0');
    if (!ReadAll(connection, text.data(), count) || text.find('\0') != std::string::npos)
        return;
    NString commandLine;
    commandLine.SetText(text.data(), int(count));
    if (m_receiver)
        m_receiver(commandLine);
    // Sent only after the receiver returns, so a receiver slower than kTimeoutSeconds lets the
    // sender's wait run out.
    const std::uint8_t taken = 1;
    (void)WriteAll(connection, &taken, 1);
}

bool CInstanceChecker::ActivatePreviousInstance(const NBaseString& commandLine)
{
    const std::uint32_t count = std::uint32_t(commandLine.GetLength());
    sockaddr_un address{};
    if (count > kMaxMessage || !MakeAddress(m_socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    SetTimeouts(fd);
    const std::uint8_t header[4] = {std::uint8_t(count), std::uint8_t(count >> 8),
                                    std::uint8_t(count >> 16), std::uint8_t(count >> 24)};
    std::uint8_t taken = 0;
    // The steps follow the order in which Serve reads and answers, and the first failure skips the
    // rest.
    const bool sent =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        WriteAll(fd, header, sizeof header) && WriteAll(fd, commandLine.GetText(), count) &&
        ReadAll(fd, &taken, 1) && taken == 1;
    (void)close(fd);
    return sent;
}
