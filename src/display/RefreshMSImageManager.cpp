/*
 * Carries each frame request through a round trip steered by the pane's state: requested, queued,
 * extracting, extracted, idle. RequestFrame stores the request and previews the new geometry, Run
 * moves requests into the queue, the worker's loop chooses a pane and reads it in ExtractOne, and
 * InstallFinishedFrames puts the result into the pane. A newer request changes the state, and the
 * older frame is then dropped at the next state test instead of being cancelled. Deletion works
 * the same way, through two states of its own.
 */
#include "display/RefreshMSImageManager.h"

#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "ui/QApplication.h"

#include <algorithm>

namespace
{
using Wide = long double;

// Both ends count: 10 to 19 gives 10, and a reversed range gives 0, which the divisions in
// RequestFrame test for.
int Extent(int first, int last)
{
    return last >= first ? last - first + 1 : 0;
}

bool Meets(const QRect& a, const QRect& b)
{
    return !(a.left > b.right || a.right < b.left || a.top > b.bottom || a.bottom < b.top);
}
} // namespace

RefreshMSImageManager::RefreshMSImageManager() : DelayedCallback(true) {}

RefreshMSImageManager::~RefreshMSImageManager()
{
    // The worker uses locks and lists declared after m_thread, which are destroyed before it, so
    // it has to be stopped while they still exist.
    Shutdown();
}

RefreshMSImageManager& RefreshMSImageManager::Get()
{
    static RefreshMSImageManager manager;
    return manager;
}

void RefreshMSImageManager::RequestFrame(GelPaneMS& pane, const ZoomScale& zoom,
                                         const QPoint& offset, bool force)
{
    using P = GelPaneMS;
    if (pane.TestState(P::kDeletionWhileHeld | P::kReleased))
        return;
    const P::FrameGeometry g = pane.ComputeFrameGeometry(zoom, offset);
    // A frame wholly outside the image is not asked for; the pane keeps its state and geometry.
    if (!Meets(g.visible, pane.GetImageRectInView()))
        return;
    (void)pane.TestAndSetState(P::kIdle | P::kRequested | P::kExtracting | P::kExtracted |
                                   P::kDeletionWhileHeld | P::kReleased,
                               P::kRequested);
    // Each pane has at most one request here; a second one overwrites the first, so only the
    // latest geometry is read.
    auto found = std::find_if(m_requests.begin(), m_requests.end(),
                              [&](const auto& request) { return request->pane == &pane; });
    if (found == m_requests.end())
    {
        m_requests.push_back(std::make_unique<P::ExtractFrameParam>());
        found = m_requests.end() - 1;
    }
    **found = P::ExtractFrameParam{&pane, g.extraction, g.size, g.origin, force};

    // The pixmap zoom: screen pixels per frame pixel, never below 1.
    const bool transposed = pane.IsTransposed();
    const QRect& e = g.extraction;
    // On a transposed pane the screen's horizontal axis runs along the extraction's vertical one.
    // An extraction 100 wide and 50 high shown at 400 by 100 gives first 50 and second 100, so the
    // zoom is 8 by 1.
    const int first = transposed ? Extent(e.top, e.bottom) : Extent(e.left, e.right);
    const int second = transposed ? Extent(e.left, e.right) : Extent(e.top, e.bottom);
    const Wide rx = first != 0 ? Wide(g.size.x) / first : 1;
    const Wide ry = second != 0 ? Wide(g.size.y) / second : 1;
    const ZoomScale m{float(rx > 1 ? rx : 1), float(ry > 1 ? ry : 1)};
    // The frame's size in its own pixels. 1000 image pixels on 400 screen pixels would give a
    // ratio of 0.4; the zoom stays 1 and the frame gets 400 pixels, each standing for 2.5 image
    // pixels.
    const QPoint grid(NearestInt(g.size.x / Wide(m.x)), NearestInt(g.size.y / Wide(m.y)));
    pane.SetZoom(m);
    // This must follow SetZoom, since PixmapPane::SetZoom sizes the view by the old pixmap.
    pane.SetSize(QPoint(NearestInt(grid.x * Wide(m.x)), NearestInt(grid.y * Wide(m.y))));
    pane.MoveTo(g.origin);

    Gel& gel = pane.GetGel();
    const MSImageAxes* axes = gel.GetAxes();
    // Without axes values (an image of no import) frame and image pixels are the same.
    if (axes != nullptr && axes->GetXAxis() != nullptr && axes->GetYAxis() != nullptr &&
        axes->GetXAxis()->GetSize() > 0 && axes->GetYAxis()->GetSize() > 0 && !e.IsEmpty())
    {
        // The mapper takes its size in image axis order, so a transposed grid of 50 by 100 is
        // passed as 100 by 50.
        const QPoint size = transposed ? QPoint(grid.y, grid.x) : grid;
        axes->BuildFrameMapper(gel.GetAxesImageInfo(), e, size.x, size.y, transposed,
                               pane.m_mapper);
    }
    else
    {
        pane.m_mapper.reset();
    }
    ++pane.m_mappingEpoch;
    pane.m_viewSizeAtRequest = pane.GetParentSize();
    pane.m_visible = g.visible;
    pane.m_extraction = g.extraction;
    pane.m_margins = g.margins;
    pane.Preview(g);
    pane.PublishShown();
    pane.PublishViewState();
    DelayedCallback::Post(this);
}

void RefreshMSImageManager::OnThreadMessage(int wParam, int /*lParam*/)
{
    if (wParam == 4)
        DelayedCallback::Post(this);
}

void RefreshMSImageManager::ThreadMessage::Run()
{
    const QApplication* application = QApplication::Get();
    if (application != nullptr && application->GetState() == QApplication::State::Closing)
        return;
    m_manager.OnThreadMessage(4, 0);
}

void RefreshMSImageManager::Run()
{
    using P = GelPaneMS;
    // Backwards, so that erasing an entry does not shift those still to be visited. What stays in
    // m_requests after this loop is queued below.
    for (int i = int(m_requests.size()) - 1; i >= 0; --i)
    {
        if (i >= int(m_requests.size()))
            continue;
        P::ExtractFrameParam& request = *m_requests[std::size_t(i)];
        P& pane = *request.pane;
        std::unique_lock queueLock(m_queueLock);
        const int state = pane.GetState();
        if (state == P::kQueued)
        {
            // The pane still waits in the queue, so it keeps its place and just gets the new
            // parameters. They are copied before the erase, which destroys the request; without
            // the erase the pane would be queued twice.
            pane.m_currentRequest = request;
            m_requests.erase(m_requests.begin() + i);
        }
        else if (state == P::kExtracting)
        {
            // The worker throws the older frame away.
            pane.SetState(P::kIdle);
        }
        else if (state == P::kExtracted)
        {
            {
                std::scoped_lock doneLock(m_doneLock);
                // This finished frame is already outdated; its request stays in m_requests and is
                // queued again below.
                m_done.remove(&pane);
            }
            pane.SetState(P::kIdle);
        }
        else if (state == P::kDeletionWhileHeld || state == P::kReleased)
        {
            RemovePaneLocked(&pane);
            pane.SetState(P::kReleased);
        }
    }
    {
        std::scoped_lock queueLock(m_queueLock);
        for (const auto& request : m_requests)
        {
            // The pane gets its own copy because the requests are deleted after the loop.
            request->pane->m_currentRequest = *request;
            // Pushing at the front keeps the queue newest first, the order ChooseLocked counts on.
            m_queue.push_front(request->pane);
            request->pane->SetState(P::kQueued);
            request->pane->PublishViewState();
        }
        m_requests.clear();
        // Under the mouse and visibility may have changed since the panes asked.
        for (GelPaneMS* pane : m_queue)
            pane->PublishViewState();
        if (!m_queue.empty())
            StartWorkerLocked();
    }
}

void RefreshMSImageManager::StartWorkerLocked()
{
    // A running worker is just woken. If Start fails the flag stays false, and the next hand-over
    // tries again.
    if (!m_workerStarted)
    {
        m_stopping = false;
        m_workerStarted = m_thread.Start();
    }
    m_queueChanged.notify_all();
}

void RefreshMSImageManager::InstallFinishedFrames()
{
    int taken = 0;
    std::unique_lock doneLock(m_doneLock);
    while (!m_done.empty())
    {
        GelPaneMS* pane = m_done.front();
        m_done.pop_front();
        ++taken;
        // Installing runs without the done lock, so the worker can add frames meanwhile; the loop
        // picks those up too.
        doneLock.unlock();
        // A newer request or a deletion may have changed the state since the frame was read; such
        // a frame is dropped but still counted as taken.
        if (pane->TestState(GelPaneMS::kExtracted))
        {
            QRect rect;
            QPoint size;
            QPoint origin;
            pane->GetExtracted(rect, size, origin);
            (void)pane->InstallFrame(rect, size, origin);
            pane->SetState(GelPaneMS::kIdle);
        }
        doneLock.lock();
    }
    doneLock.unlock();
    if (taken != 0)
        DelayedCallback::Post(this);
}

void RefreshMSImageManager::RemovePane(GelPaneMS* pane)
{
    std::scoped_lock queueLock(m_queueLock);
    // The lock is not recursive, so Run, which already holds it, calls RemovePaneLocked directly.
    RemovePaneLocked(pane);
}

void RefreshMSImageManager::RemovePaneLocked(GelPaneMS* pane)
{
    // The queue nodes go too: the worker must never meet a pane that is being destroyed.
    m_queue.remove(pane);
    {
        std::scoped_lock doneLock(m_doneLock);
        m_done.remove(pane);
    }
    std::erase_if(m_requests, [pane](const auto& request) { return request->pane == pane; });
}

void RefreshMSImageManager::FlagForDeletion(GelPaneMS& pane)
{
    // The worker takes a pane under this lock too, so the flag falls either before it is taken or
    // after it is marked as extracting, not in between.
    std::scoped_lock queueLock(m_queueLock);
    (void)pane.SetStateByTest(GelPaneMS::kQueued | GelPaneMS::kExtracting,
                              GelPaneMS::kDeletionWhileHeld, GelPaneMS::kReleased);
}

void RefreshMSImageManager::Clear()
{
    m_requests.clear();
    std::scoped_lock queueLock(m_queueLock);
    m_queue.clear();
    std::scoped_lock doneLock(m_doneLock);
    m_done.clear();
}

void RefreshMSImageManager::Shutdown()
{
    {
        // Set under the lock, so that a worker about to wait cannot miss it. The lock is released
        // before Stop because the worker needs it to see the flag and leave.
        std::scoped_lock queueLock(m_queueLock);
        m_stopping = true;
        m_queueChanged.notify_all();
    }
    (void)m_thread.Stop();
    {
        std::scoped_lock queueLock(m_queueLock);
        // Lets a later hand-over start the worker again.
        m_workerStarted = false;
    }
    Clear();
}

std::vector<GelPaneMS*> RefreshMSImageManager::GetQueue() const
{
    std::scoped_lock queueLock(m_queueLock);
    return std::vector<GelPaneMS*>(m_queue.begin(), m_queue.end());
}

std::vector<GelPaneMS*> RefreshMSImageManager::GetDone() const
{
    std::scoped_lock doneLock(m_doneLock);
    return std::vector<GelPaneMS*>(m_done.begin(), m_done.end());
}

// With A visible, B shown and C visible from front to back, C is chosen: each kind keeps its last
// node, and visible goes before shown. A pane under the mouse ends the search at once.
std::list<GelPaneMS*>::iterator RefreshMSImageManager::ChooseLocked()
{
    const auto none = m_queue.end();
    auto visible = none;
    auto shown = none;
    auto other = none;
    // Newest first: the last node met of a kind is the one that waited longest.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
    {
        const GelPaneMS& pane = **it;
        if (pane.IsUnderMouseForWorker())
            return it;
        const int visibility = pane.GetVisibilityForWorker();
        if ((visibility & 1) != 0)
            visible = it;
        else if ((visibility & 2) != 0)
            shown = it;
        else
            other = it;
    }
    return visible != none ? visible : shown != none ? shown : other;
}

void RefreshMSImageManager::ExtractOne(std::unique_lock<std::mutex>& queueLock, GelPaneMS& pane)
{
    using P = GelPaneMS;
    // A pane flagged while it waited becomes released here without being read.
    if (pane.TestAndSetState(P::kDeletionWhileHeld, P::kReleased) || !pane.TestState(P::kQueued))
    {
        queueLock.unlock();
        return;
    }
    pane.SetState(P::kExtracting);
    // A copy, since Run may store the next request in the pane while this one is being read.
    const P::ExtractFrameParam request = pane.m_currentRequest;
    pane.Hold();
    // Reading goes on without the queue lock, so the user-interface thread can queue panes
    // meanwhile.
    queueLock.unlock();
    if (pane.ExtractFrame(request))
    {
        // The state change and the push share one hold of the done lock: when Run sees an
        // extracted pane and takes this lock, the pane is already in the list to be removed.
        std::scoped_lock doneLock(m_doneLock);
        if (!pane.TestAndSetState(P::kDeletionWhileHeld, P::kReleased) &&
            pane.TestAndSetState(P::kExtracting, P::kExtracted))
            m_done.push_front(&pane);
    }
    else if (!pane.TestAndSetState(P::kExtracting, P::kIdle))
    {
        (void)pane.TestAndSetState(P::kDeletionWhileHeld, P::kReleased);
    }
    pane.Release();
}

bool RefreshMSImageManager::RefreshMSImageThread::Run()
{
    RefreshMSImageManager& m = m_manager;
    // Stays true from the first pane taken until the message is posted, so waking without work
    // posts nothing.
    bool worked = false;
    for (;;)
    {
        if (worked)
        {
            bool drained = false;
            {
                std::scoped_lock queueLock(m.m_queueLock);
                drained = m.m_queue.empty() && !m.m_stopping;
            }
            // One message each time the queue runs empty; posted outside the manager's locks.
            if (drained)
            {
                DelayedCallback::Post(&m.m_threadMessage);
                worked = false;
            }
        }
        std::unique_lock queueLock(m.m_queueLock);
        m.m_queueChanged.wait(queueLock, [&] { return m.m_stopping || !m.m_queue.empty(); });
        // Panes still waiting are dropped unread.
        if (m.m_stopping)
        {
            m.m_queue.clear();
            return true;
        }
        const auto node = m.ChooseLocked();
        GelPaneMS* pane = *node;
        // Taking the node out and leaving the queued state happen under one hold of the lock, so
        // when Run finds a pane queued, it really is in the queue.
        m.m_queue.erase(node);
        worked = true;
        m.ExtractOne(queueLock, *pane);
    }
}
