#pragma once

// Times an outside program's picture from outside: the screen of $DISPLAY is read through shared
// memory every few milliseconds, and the time of each change kept, so that the picture's time is
// the last change before the screen stays still.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

/// Watches the whole screen on a thread of its own from construction to Stop.
class ScreenWatch
{
public:
    ScreenWatch() : m_thread([this] { Watch(); }) {}
    ScreenWatch(const ScreenWatch&) = delete;
    ScreenWatch& operator=(const ScreenWatch&) = delete;
    ~ScreenWatch() { Stop(); }

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    /// False when the screen could not be read.
    [[nodiscard]] bool Works() const { return m_works; }

    /// Monotonic time of the last change after since, once the screen has stayed still for
    /// quiet after it; 0 when it did not within timeout (or nothing changed after since).
    std::uint64_t WaitForStill(std::uint64_t since, std::chrono::milliseconds quiet,
                               std::chrono::milliseconds timeout) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        const std::uint64_t quietNs = std::uint64_t(quiet.count()) * 1000000u;
        while (std::chrono::steady_clock::now() < end && m_works)
        {
            std::uint64_t last = 0;
            {
                const std::scoped_lock lock(m_lock);
                for (const std::uint64_t change : m_changes)
                    if (change > since)
                        last = change;
            }
            if (last != 0 && Now() > last + quietNs)
                return last;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    static std::uint64_t Now()
    {
        timespec now{};
        (void)clock_gettime(CLOCK_MONOTONIC, &now);
        return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
    }

private:
    void Watch()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr || !XShmQueryExtension(display))
        {
            m_works = false;
            if (display != nullptr)
                (void)XCloseDisplay(display);
            return;
        }
        const int screen = DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        XShmSegmentInfo segment{};
        XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                        unsigned(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                        &segment, unsigned(DisplayWidth(display, screen)),
                                        unsigned(DisplayHeight(display, screen)));
        segment.shmid = image != nullptr
                            ? shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) *
                                                      std::size_t(image->height),
                                     IPC_CREAT | 0600)
                            : -1;
        if (segment.shmid < 0)
        {
            m_works = false;
            (void)XCloseDisplay(display);
            return;
        }
        segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
        segment.readOnly = False;
        (void)XShmAttach(display, &segment);
        (void)XSync(display, False);
        (void)shmctl(segment.shmid, IPC_RMID, nullptr); // goes once both have let go
        std::size_t previous = 0;
        bool first = true;
        while (!m_stop)
        {
            if (XShmGetImage(display, root, image, 0, 0, AllPlanes))
            {
                // Every fourth row: a change to the picture spans many, and the watch takes
                // less of the processors that both timed sides share with it.
                std::size_t hash = 0;
                for (int y = 0; y < image->height; y += 4)
                    hash = hash * 31 +
                           std::hash<std::string_view>()(std::string_view(
                               image->data + std::size_t(y) * std::size_t(image->bytes_per_line),
                               std::size_t(image->bytes_per_line)));
                if (!first && hash != previous)
                {
                    const std::scoped_lock lock(m_lock);
                    m_changes.push_back(Now());
                }
                previous = hash;
                first = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        (void)XShmDetach(display, &segment);
        (void)shmdt(segment.shmaddr);
        image->data = nullptr; // not the image's to free
        XDestroyImage(image);
        (void)XCloseDisplay(display);
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_works{true};
    mutable std::mutex m_lock;
    std::vector<std::uint64_t> m_changes; // monotonic ns
    std::thread m_thread;
};
