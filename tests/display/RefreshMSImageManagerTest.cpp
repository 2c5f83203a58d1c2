/*
 * Checks the order in which the refresh manager reads panes, how it merges requests, and what
 * happens to panes deleted or a shutdown called in mid-read. The fixture keeps the refresh thread
 * inside one pane's read at a closed gate, so a test can queue requests and inspect the queue
 * without racing it. Opening the gate lets the reads run, and the gate's record of them gives the
 * order to check.
 */
#include "display/RefreshMSImageManager.h"

#include "msrun/Gel.h"

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
/// An MS-Run with a pane whose read is held at a closed gate, so that the refresh thread takes
/// nothing else until the test opens it.
class RefreshMSImageManagerTest : public ::testing::Test
{
protected:
    RefreshMSImageManagerTest()
    {
        WriteIms(m_folder / "run.ims", 40, 30);
        m_gel = OpenRun(m_folder / "run.ims");
        // Closed before the blocker asks for its frame; otherwise its read could slip through.
        m_gate.Close();
        m_blocker = NewPane();
        m_blocker->RequestFrame();
        m_pump.Pump();
        // Returns once the thread is inside the read. From here on, what the tests queue stays
        // queued.
        m_gate.WaitForReads(1);
    }
    ~RefreshMSImageManagerTest() override
    {
        // Opened before waiting, since a thread still held at the gate would never finish the
        // blocker. The blocker is null when a test has already deleted it.
        m_gate.Open();
        if (m_blocker != nullptr)
            m_pump.WaitForWorker({m_blocker.get()});
        m_blocker.reset();
    }

    std::unique_ptr<TestPane> NewPane()
    {
        return std::make_unique<TestPane>(&m_clip, *m_gel, &m_gate);
    }
    /// Asks for a frame at offset and hands it to the refresh thread.
    void Queue(TestPane& pane, const QPoint& offset)
    {
        RefreshMSImageManager::Get().RequestFrame(pane, ZoomScale{1.0f, 1.0f}, offset, true);
        // The request reaches the queue only when the delayed callbacks run.
        RunDelayedCallbacks();
    }

    TempFolder m_folder;
    IdlePump m_pump;
    Ptr<Gel> m_gel;
    ClipView m_clip{QPoint(20, 10)};
    // Declared before the blocker and so destroyed after it, as the pane is given its address.
    ReadGate m_gate;
    std::unique_ptr<TestPane> m_blocker;
};
} // namespace

TEST_F(RefreshMSImageManagerTest, TwoRequestsBeforeTheRunGiveOneNodeWithTheSecond)
{
    RefreshMSImageManager& manager = RefreshMSImageManager::Get();
    auto pane = NewPane();
    manager.RequestFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(0, 0), true);
    manager.RequestFrame(*pane, ZoomScale{1.0f, 1.0f}, QPoint(-5, -3), true);
    EXPECT_EQ(manager.GetRequestCount(), 1);
    RunDelayedCallbacks();
    EXPECT_EQ(manager.GetQueue(), std::vector<GelPaneMS*>{pane.get()});

    // Queued already: a third request only changes what the node will read.
    auto other = NewPane();
    Queue(*other, QPoint(0, 0));
    Queue(*pane, QPoint(-20, -20));
    // The queue is read from its back: pane stands last here and is read before other below. Its
    // repeated request did not cost it its turn.
    EXPECT_EQ(manager.GetQueue(), (std::vector<GelPaneMS*>{other.get(), pane.get()}));

    m_gate.Open();
    m_pump.WaitForWorker({pane.get(), other.get()});
    QRect rect;
    QPoint size;
    QPoint origin;
    // The rectangle tells which request was read: offset (-5, -3) would have started near (5, 3).
    pane->GetExtracted(rect, size, origin);
    EXPECT_EQ(rect, QRect(19, 19, 39, 29)); // (20, 20, 40, 30) moved into the image
    EXPECT_EQ(m_gate.Read(),
              (std::vector<const GelPaneMS*>{m_blocker.get(), pane.get(), other.get()}));
}

TEST_F(RefreshMSImageManagerTest, ReadsUnderTheMouseFirstThenVisibleOldestFirst)
{
    auto oldVisible = NewPane();
    auto hidden = NewPane();
    auto newVisible = NewPane();
    auto hovered = NewPane();
    // Both are hidden, so only the mouse can put hovered ahead of the visible panes.
    hidden->ChangeState(NVisualObject::kClearVisible);
    hovered->ChangeState(NVisualObject::kClearVisible);
    for (TestPane* pane : {oldVisible.get(), hidden.get(), newVisible.get(), hovered.get()})
        Queue(*pane, QPoint(0, 0));
    // The hover changes after queueing, so the order has to be worked out again while the thread
    // is still held.
    NVisualObject::SetHoverView(hovered.get());
    RunDelayedCallbacks();
    RefreshMSImageManager::Get().Run();
    // Cleared before the gate opens, yet hovered must still be read first: its place is already
    // settled.
    NVisualObject::SetHoverView(nullptr);

    m_gate.Open();
    m_pump.WaitForWorker({oldVisible.get(), hidden.get(), newVisible.get(), hovered.get()});
    EXPECT_EQ(m_gate.Read(),
              (std::vector<const GelPaneMS*>{m_blocker.get(), hovered.get(), oldVisible.get(),
                                             newVisible.get(), hidden.get()}));
}

TEST_F(RefreshMSImageManagerTest, APaneFlaggedWhileQueuedIsReleasedUnread)
{
    int ended = 0;
    auto pane = std::make_unique<TestPane>(&m_clip, *m_gel, &m_gate, &ended);
    Queue(*pane, QPoint(0, 0));
    pane->FlagForDeletion();
    // The queue still holds the pane, so flagging it only marks it; the thread has to release it
    // first.
    EXPECT_EQ(pane->GetState(), GelPaneMS::kDeletionWhileHeld);
    m_gate.Open();
    m_pump.WaitForWorker({pane.get()});
    EXPECT_EQ(pane->GetState(), GelPaneMS::kReleased);
    // Only the blocker was read; the flagged pane was dropped without touching the file.
    EXPECT_EQ(m_gate.Read(), std::vector<const GelPaneMS*>{m_blocker.get()});
    pane.reset();
    EXPECT_EQ(ended, 1);
}

TEST_F(RefreshMSImageManagerTest, APaneDeletedWhileReadWaitsForTheRead)
{
    // The pane asks again while it is read and is then deleted: the thread still writes into
    // it, so its end waits for the thread to let go.
    m_blocker->RequestFrame();
    EXPECT_EQ(m_blocker->GetState(), GelPaneMS::kRequested);
    m_blocker->FlagForDeletion();
    std::atomic<bool> deleted{false};
    // Deleting the pane can block until the read ends, and this thread is the one that opens the
    // gate, so the deletion needs a thread of its own.
    std::thread deleter(
        [&]
        {
            m_blocker.reset();
            deleted = true;
        });
    m_gate.Open();
    deleter.join();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(RefreshMSImageManager::Get().GetDone().empty());
}

TEST_F(RefreshMSImageManagerTest, ShutdownWaitsForTheReadInProgress)
{
    std::atomic<bool> endedBeforeReturn{false};
    std::mutex mutex;
    std::condition_variable entered;
    bool shuttingDown = false;
    std::thread stopper(
        [&]
        {
            {
                std::scoped_lock lock(mutex);
                shuttingDown = true;
                entered.notify_all();
            }
            RefreshMSImageManager::Get().Shutdown();
            // Sampled directly after Shutdown returns, when the read must be over.
            endedBeforeReturn = !m_blocker->TestState(GelPaneMS::kExtracting);
        });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a stopper that notified before this wait began. The flag is set
        // just before Shutdown is called, so it shows only that the call is imminent.
        entered.wait(lock, [&] { return shuttingDown; });
    }
    // The gate is still closed, so the read cannot have ended, whether or not Shutdown has been
    // entered.
    EXPECT_TRUE(m_blocker->TestState(GelPaneMS::kExtracting));
    m_gate.Open();
    stopper.join();
    EXPECT_TRUE(endedBeforeReturn);
}
