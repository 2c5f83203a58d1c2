#pragma once

#include <dlfcn.h>

/// The pointer moved, its left button clicked and its wheel turned through the X test
/// extension, and nothing more: unlike the toolkit's action simulator, no call runs or yields an
/// event loop, so a step acting from inside a dialog's own loop leaves every event to that loop.
class RawPointer
{
public:
    RawPointer()
    {
        m_x11 = dlopen("libX11.so.6", RTLD_NOW);
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (m_x11 == nullptr || m_xtst == nullptr)
            return;
        m_open = reinterpret_cast<OpenDisplay>(dlsym(m_x11, "XOpenDisplay"));
        m_close = reinterpret_cast<CloseDisplay>(dlsym(m_x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<Flush>(dlsym(m_x11, "XFlush"));
        m_motion = reinterpret_cast<FakeMotion>(dlsym(m_xtst, "XTestFakeMotionEvent"));
        m_button = reinterpret_cast<FakeButton>(dlsym(m_xtst, "XTestFakeButtonEvent"));
        if (m_open != nullptr && m_close != nullptr && m_flush != nullptr && m_motion != nullptr &&
            m_button != nullptr)
            m_display = m_open(nullptr);
    }
    RawPointer(const RawPointer&) = delete;
    RawPointer& operator=(const RawPointer&) = delete;
    ~RawPointer()
    {
        if (m_display != nullptr)
            (void)m_close(m_display);
        if (m_xtst != nullptr)
            (void)dlclose(m_xtst);
        if (m_x11 != nullptr)
            (void)dlclose(m_x11);
    }

    [[nodiscard]] bool IsReady() const { return m_display != nullptr; }

    /// To (x, y) on the screen, by way of the pixel beside it, so that a move comes even when the
    /// pointer was there already (the toolkit may tell only the first of the two).
    void MoveTo(int x, int y)
    {
        (void)m_motion(m_display, -1, x + 1, y, 0);
        (void)m_motion(m_display, -1, x, y, 0);
        (void)m_flush(m_display);
    }

    /// The left button pressed and let go where the pointer is.
    void Click() { PressAndRelease(1); }

    /// One wheel notch at the pointer, away from the user (button 4) or toward (5): the
    /// toolkit's action simulator has no call for it.
    void Notch(bool away) { PressAndRelease(away ? 4 : 5); }

private:
    void PressAndRelease(unsigned button)
    {
        (void)m_button(m_display, button, 1, 0);
        (void)m_button(m_display, button, 0, 0);
        (void)m_flush(m_display);
    }

    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using Flush = int (*)(void*);
    using FakeMotion = int (*)(void*, int, int, int, unsigned long);
    using FakeButton = int (*)(void*, unsigned, int, unsigned long);

    void* m_x11 = nullptr;
    void* m_xtst = nullptr;
    OpenDisplay m_open = nullptr;
    CloseDisplay m_close = nullptr;
    Flush m_flush = nullptr;
    FakeMotion m_motion = nullptr;
    FakeButton m_button = nullptr;
    void* m_display = nullptr;
};
