#pragma once

#include "base/Thread.h"
#include "display/GelPaneMS.h"
#include "ui/DelayedCallback.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

/// Moves the reading of MS-Run pane frames to one worker thread and back. On the user-interface
/// thread panes ask for frames; the manager, run as a delayed callback, queues them for the
/// worker; the worker reads one pane at a time (the pane under the mouse first, then the visible
/// pane that waited longest, then the shown one, then any) and puts it in the done list; when
/// its queue runs empty it posts the thread message, and the idle work installs the finished
/// frames, also under a message box (its callbacks are display work). The worker lives from the
/// first queued pane to Shutdown.
///
/// Locks: the queue lock before the done lock, either before a pane's state lock; a pane's
/// frame lock alone. The queue lock also guards the panes' current requests. The worker holds
/// a pane (GelPaneMS::Hold) from taking it to its last touch; a pane's destructor waits for that.
class RefreshMSImageManager : public DelayedCallback
{
public:
    RefreshMSImageManager();
    /// Shutdown.
    ~RefreshMSImageManager() override;

    /// The one manager of the program.
    [[nodiscard]] static RefreshMSImageManager& Get();

    /// A pane asks for the frame of zoom and offset: its request replaces one not yet handed
    /// over, the pane takes the new geometry and previews its image there, and the manager is
    /// posted.
    void RequestFrame(GelPaneMS& pane, const ZoomScale& zoom, const QPoint& offset, bool force);
    /// The thread message: 4 posts the manager; other values do nothing.
    void OnThreadMessage(int wParam, int lParam);
    /// Hands the requests over to the worker (the delayed callback).
    void Run() override;
    /// Installs the finished frames into their panes; posts the manager again when any was.
    void InstallFinishedFrames();
    /// Forgets a pane: its nodes in the queue and the done list and its requests.
    void RemovePane(GelPaneMS* pane);
    /// Deletes every request and every node.
    void Clear();
    /// Stops the worker, waiting for a read in progress, then Clear.
    void Shutdown();
    /// pane.SetStateByTest(4 | 8, 32, 64) under the queue lock.
    void FlagForDeletion(GelPaneMS& pane);

    /// For tests: the panes queued for the worker, newest first, and those done.
    [[nodiscard]] std::vector<GelPaneMS*> GetQueue() const;
    [[nodiscard]] std::vector<GelPaneMS*> GetDone() const;
    [[nodiscard]] int GetRequestCount() const { return int(m_requests.size()); }

private:
    /// The worker loop.
    class RefreshMSImageThread : public Thread
    {
    public:
        explicit RefreshMSImageThread(RefreshMSImageManager& manager) : m_manager(manager) {}

    protected:
        bool Run() override;

    private:
        RefreshMSImageManager& m_manager;
    };

    /// Posted by the worker when its queue ran empty; runs OnThreadMessage(4, 0) unless the
    /// application is closing.
    class ThreadMessage : public DelayedCallback
    {
    public:
        explicit ThreadMessage(RefreshMSImageManager& manager)
            : DelayedCallback(true), m_manager(manager)
        {
        }
        void Run() override;

    private:
        RefreshMSImageManager& m_manager;
    };

    /// With the queue lock held: the node the worker reads next, or end.
    [[nodiscard]] std::list<GelPaneMS*>::iterator ChooseLocked();
    /// The worker's handling of one pane taken from the queue (queue lock released on return).
    void ExtractOne(std::unique_lock<std::mutex>& queueLock, GelPaneMS& pane);
    /// With the queue lock held.
    void RemovePaneLocked(GelPaneMS* pane);
    /// Starts the worker when it does not run yet; with the queue lock held.
    void StartWorkerLocked();

    RefreshMSImageThread m_thread{*this};
    std::list<GelPaneMS*> m_queue; // newest first
    mutable std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    bool m_stopping = false;
    bool m_workerStarted = false;
    std::list<GelPaneMS*> m_done; // newest first
    mutable std::mutex m_doneLock;
    std::vector<std::unique_ptr<GelPaneMS::ExtractFrameParam>> m_requests; // UI thread only
    ThreadMessage m_threadMessage{*this};
};
