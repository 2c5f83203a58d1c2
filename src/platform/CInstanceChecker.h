#pragma once

#include "base/NString.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

/// Keeps one running instance of the program per user. The first instance holds a lock file
/// and listens on a Unix-domain socket, both in a folder of the user's runtime folder that only
/// the user may enter (mode 0700); a later instance finds the lock held, hands its command line
/// over the socket and ends. A message is a 32-bit little-endian byte count followed by that
/// many bytes of text; the listener takes it only from a peer of the same user, refuses a count
/// above kMaxMessage and a text holding a zero byte, and answers one byte once the text was
/// handed on. A lock and a socket left by an instance that died are taken over.
class CInstanceChecker
{
public:
    /// The largest command line carried, in bytes.
    static constexpr std::uint32_t kMaxMessage = 256 * 1024;
    /// Runs on the listening thread for each command line accepted.
    using Receiver = std::function<void(const NString& commandLine)>;

    /// key names the lock and socket files. folder: where they go; empty: "Spexia" in
    /// $XDG_RUNTIME_DIR, or without one "spexia-<uid>" in the temporary folder.
    explicit CInstanceChecker(const NBaseString& key, const NBaseString& folder = NStr());
    CInstanceChecker(const CInstanceChecker&) = delete;
    CInstanceChecker& operator=(const CInstanceChecker&) = delete;
    /// Stops listening and removes the socket; the lock goes with its descriptor.
    ~CInstanceChecker();

    /// True when another instance holds the lock; otherwise this one holds it from now on.
    /// False as well when the folder cannot be made safe (the guard is then off).
    [[nodiscard]] bool PreviousInstanceRunning();
    /// Only after PreviousInstanceRunning answered false: listens for later instances, handing
    /// each accepted command line to receiver. False when the socket cannot be made.
    [[nodiscard]] bool TrackFirstInstanceRunning(Receiver receiver);
    /// Sends commandLine to the first instance and waits (at most a few seconds) until it has
    /// taken it; false when nobody listens or the hand-over failed.
    [[nodiscard]] bool ActivatePreviousInstance(const NBaseString& commandLine);

    /// Stops handing command lines on; later instances then find nobody listening.
    void StopListening();

    [[nodiscard]] const NString& GetFolder() const { return m_folder; }
    [[nodiscard]] const NString& GetSocketPath() const { return m_socketPath; }

private:
    /// Makes the folder (mode 0700) or checks that an existing one is a directory of this
    /// user; false, with a line on stderr, otherwise.
    bool PrepareFolder();
    void Listen();
    void Serve(int connection);

    NString m_folder;
    NString m_lockPath;
    NString m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_stopFd = -1; // an eventfd that wakes the listener to stop
    Receiver m_receiver;
    std::thread m_listener;
};
