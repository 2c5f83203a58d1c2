#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageFile.h"
#include "ui/DelayedCallback.h"
#include "view/NView.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the pane tests share: an MS image file written by the test and its MS-Run, the clipping
// view a pane sits in, a pane whose reads can be held at a gate and are logged, and the idle
// pump of the user-interface thread.

/// The value of image pixel (x, y) in the test files: all differ, and stay below 65536.
inline std::int32_t PixelValue(int x, int y)
{
    return (y * 97 + x * 13) % 60000 + 1;
}

/// Writes a width x height MS image file of value(x, y) (PixelValue by default) at path.
inline void WriteIms(const std::string& path, int width, int height,
                     const std::function<std::int32_t(int, int)>& value = PixelValue)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    MSImageFile::Writer writer;
    ASSERT_TRUE(writer.Open(file, QPoint(width, height), 0.0, 1.0, 0.0, 1.0));
    std::vector<std::int32_t> row(std::size_t(width), 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            row[std::size_t(x)] = value(x, y);
        writer.AddRow(row);
    }
    ASSERT_TRUE(writer.Close());
}

/// The MS-Run of the file at path, its image opened.
inline Ptr<Gel> OpenRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, file, 1, id);
    Ptr<Gel> gel(new Gel(id));
    EXPECT_TRUE(gel->EnsureImage());
    return gel;
}

/// The clipping view of a grid cell: a visible root of its own tree.
class ClipView : public NView
{
public:
    explicit ClipView(const QPoint& size) : NView(nullptr, size)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(kVisibleNotSelected);
    }
    bool UpdateFromParent() override { return ComputeState(kVisible); }
};

/// Holds the panes' reads until it is opened; logs the panes in the order they were read.
class ReadGate
{
public:
    void Open()
    {
        std::scoped_lock lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// On the refresh thread: logs the pane, then waits while the gate is closed.
    void Pass(const GelPaneMS* pane)
    {
        std::unique_lock lock(m_mutex);
        m_read.push_back(pane);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    /// Waits until count reads began.
    void WaitForReads(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_read.size() >= count; });
    }
    std::vector<const GelPaneMS*> Read()
    {
        std::scoped_lock lock(m_mutex);
        return m_read;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    std::vector<const GelPaneMS*> m_read;

public:
    void Close()
    {
        std::scoped_lock lock(m_mutex);
        m_open = false;
    }
};

/// A pane of the tests: its reads pass the gate (when given) and its end is counted.
class TestPane : public GelPaneMS
{
public:
    TestPane(NBaseView* parent, Gel& gel, ReadGate* gate = nullptr, int* ended = nullptr)
        : GelPaneMS(parent, gel), m_gate(gate), m_ended(ended)
    {
        ChangeState(kVisibleNotSelected);
    }
    ~TestPane() override
    {
        ReleaseFromRefresh();
        if (m_ended != nullptr)
            ++*m_ended;
    }

    bool ExtractFrame(const ExtractFrameParam& request) override
    {
        if (m_gate != nullptr)
            m_gate->Pass(this);
        return GelPaneMS::ExtractFrame(request);
    }

private:
    ReadGate* m_gate;
    int* m_ended;
};

/// The user-interface thread's idle work as far as the panes need it, and a wait for the
/// refresh thread that is woken by its posts (no polling, no sleeps).
class IdlePump
{
public:
    IdlePump()
    {
        DelayedCallback::SetWakeHook(
            [this]
            {
                std::scoped_lock lock(m_mutex);
                ++m_wakes;
                m_woken.notify_all();
            });
    }
    IdlePump(const IdlePump&) = delete;
    IdlePump& operator=(const IdlePump&) = delete;
    ~IdlePump()
    {
        RefreshMSImageManager::Get().Shutdown();
        DelayedCallback::SetWakeHook({});
        RunDelayedCallbacks();
    }

    /// The delayed callbacks (the manager's run among them), then the finished frames.
    void Pump()
    {
        RunDelayedCallbacks();
        RefreshMSImageManager::Get().InstallFinishedFrames();
        RunDelayedCallbacks();
    }

    /// Waits until done() holds, checking it again at each post of another thread.
    void WaitUntil(const std::function<bool()>& done)
    {
        std::unique_lock lock(m_mutex);
        m_woken.wait(lock, done);
    }

    /// Waits until the refresh thread has nothing queued and reads none of panes.
    void WaitForWorker(const std::vector<GelPaneMS*>& panes)
    {
        WaitUntil(
            [&]
            {
                if (!RefreshMSImageManager::Get().GetQueue().empty())
                    return false;
                for (const GelPaneMS* pane : panes)
                    if (pane->TestState(GelPaneMS::kExtracting | GelPaneMS::kQueued))
                        return false;
                return true;
            });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
};
