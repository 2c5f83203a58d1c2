/*
 * Keeps a window's stored sizes, visible flag and placement in step with a native peer that may be
 * absent or go away early, and lets the docking pane take over showing, hiding and minimising
 * while there is one. Layout follows from SetSize, which compares the peer's client area with the
 * one last laid out and hands the difference to the root panes and anchored controls. Repaints are
 * throttled through the delayed-callback manager, whose entries carry the raw window pointer, so
 * the destructor has to drop them.
 */
#include "ui/QBaseWindow.h"

#include "base/NString.h"
#include "platform/SystemServices.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QWindowContainer.h"
#include "ui/QWindowPeer.h"

#include <chrono>

namespace
{
int s_nextNumber = 1;

/// A window repaints its native window at most once in this time.
constexpr double kRefreshInterval = 0.1;

/// The main frame's rectangle when there is one to centre on.
bool GetMainFrameRect(QRect& out)
{
    QApplication* application = QApplication::Get();
    if (application == nullptr || application->IsMainWindowMinimized())
        return false;
    QPoint position;
    QPoint size;
    application->GetMainWindowRect(position, size);
    // GetMainWindowRect answers a size of (0, 0) when no main frame is installed, so this test
    // covers that case too.
    if (size.x <= 0 || size.y <= 0)
        return false;
    // The right and bottom edges are inclusive: a frame at x 100 that is 800 wide spans 100 to
    // 899.
    out = QRect(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
    return true;
}
} // namespace

const NRuntimeInfo QBaseWindow::s_runtimeInfo("QBaseWindow");

int QBaseWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QBaseWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QBaseWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The throttle already runs from construction: a Refresh within the first 0.1 s is put off to the
// end of that time instead of painting at once.
QBaseWindow::QBaseWindow(QCommander* superCommander)
    : QCommander(superCommander), m_focusCommander(this), m_number(s_nextNumber++),
      m_refreshDue(QClock::After(QClock::GetNow(), kRefreshInterval))
{
}

QBaseWindow::~QBaseWindow()
{
    m_toolBar.reset();
    if (m_container != nullptr)
        m_container->Unregister(this);
    // Runs while the controls, the pane and the peer are all still there, because it uses each of
    // them. Overrides in derived classes are out of reach by now, including that of
    // OnVisibilityChanged.
    QBaseWindow::Hide();
    DeleteAllControls();
    if (m_dockingPane != nullptr)
        m_dockingPane->Undock(*this);
    m_dockingPane = nullptr;
    if (m_ownsPeer)
        delete m_peer;
    m_peer = nullptr;
    // A pending entry holds this window as its argument, and RefreshWhenDue would otherwise run on
    // a destroyed object. Coming last, it also catches a repaint requested during the steps above.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

std::unique_ptr<QBaseWindow::ToolBar> QBaseWindow::CreateToolBar()
{
    return nullptr;
}

void QBaseWindow::SetSize(const QPoint& size)
{
    if (m_peer != nullptr)
    {
        // Compared with the native window's real rectangle, not m_size, so a size it already has
        // causes no second Move.
        const QRect rect = m_peer->GetRect(true);
        if (rect.GetSize() != size)
            m_peer->Move(QPoint(rect.left, rect.top), size);
    }
    m_size = size;
    if (m_toolBar != nullptr)
        m_toolBar->SetWidth(size.x);
    if (m_peer == nullptr)
        return;
    // An empty client area (not laid out yet, minimised, or the least size a native window
    // keeps when a splitter takes the window to size it) is no base for the layout: controls
    // cannot shrink below nothing, so they would not grow back to their places.
    const QPoint client = m_peer->GetClientSize();
    if (client.x <= 1 || client.y <= 1 || client == m_clientSize)
        return;
    // Measured against the last client size that was laid out, so sizes skipped by the test above
    // do not lose anything: 400 wide, then 0 while minimised, then 420 gives a delta of 20.
    const QPoint delta = client - m_clientSize;
    ResizeRootPanes(delta);
    ResizeAnchoredControls(delta.x, delta.y);
    m_clientSize = client;
}

void QBaseWindow::Hide()
{
    EnableControls(false);
    if (m_dockingPane != nullptr)
        m_dockingPane->Hide();
    else if (m_peer != nullptr)
        m_peer->Hide();
    // A docking pane clears the flag in its own Hide. This call then finds it unchanged, and
    // OnVisibilityChanged is not called twice.
    SetVisibleFlag(false);
}

void QBaseWindow::Show()
{
    // Left where the toolkit puts it, a window may open in a corner or past the screen's edge.
    if (!m_shownOnce && m_dockingPane == nullptr && m_peer != nullptr &&
        m_placement != Placement::Set && !m_peer->IsInSplitter())
        Center(true, true, nullptr);
    // Set for a docked window as well, so one first shown in a pane is not centred by a later Show
    // after it undocks.
    m_shownOnce = true;
    if (m_dockingPane != nullptr)
        m_dockingPane->Show();
    else if (m_peer != nullptr)
        m_peer->ShowAndActivate();
    SetVisibleFlag(true);
    EnableControls(true);
}

void QBaseWindow::Minimize()
{
    if (m_dockingPane != nullptr)
        m_dockingPane->Minimize();
    else if (m_peer != nullptr)
        m_peer->ShowMinimized();
}

void QBaseWindow::SetTitle(const NBaseString& title)
{
    if (m_peer != nullptr)
        m_peer->SetTitle(title);
    if (m_dockingPane != nullptr)
        m_dockingPane->SetTitle(title);
}

void QBaseWindow::Refresh()
{
    if (m_toolBar != nullptr)
        m_toolBar->Redraw();
    RefreshNative();
}

void QBaseWindow::RefreshNative()
{
    if (m_peer == nullptr || !m_visible || IsMinimized())
        return;
    QDelayedCallbackManager& callbacks = QDelayedCallbackManager::Get();
    const QClock::TimePoint now = QClock::GetNow();
    if (now < m_refreshDue)
    {
        // Dropping the call could leave the last change unpainted: one repaint follows when the
        // throttle allows it, however many calls come meanwhile.
        if (!callbacks.IsScheduled(&RefreshWhenDue, this))
        {
            // Rounded up, because a callback that fires before m_refreshDue would only schedule
            // itself again: 40.2 ms left becomes a wait of 0.041 s.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_refreshDue - now);
            callbacks.Schedule(double(wait.count()) / 1000.0, &RefreshWhenDue, this);
        }
        return;
    }
    // This repaint shows what the waiting one was meant to show, so the waiting one is taken out.
    callbacks.Remove(&RefreshWhenDue, this);
    m_refreshDue = QClock::After(now, kRefreshInterval);
    m_peer->Redraw();
}

// Goes back through RefreshNative because the window may have been hidden or minimised, or have
// lost its peer, since the call was scheduled.
void QBaseWindow::RefreshWhenDue(void* window)
{
    static_cast<QBaseWindow*>(window)->RefreshNative();
}

bool QBaseWindow::CanClose()
{
    // The first refusal ends the round, and the panes before it in the list are not asked.
    for (int i = m_rootPanes.GetCount() - 1; i >= 0; --i)
        if (!m_rootPanes[i]->CanClose())
            return false;
    return true;
}

void QBaseWindow::OnPageSelected() {}

int QBaseWindow::GetDockingKind() const
{
    return 12;
}

void QBaseWindow::OnDockingStateChanged() {}

void QBaseWindow::OnPaneStateChanged() {}

void QBaseWindow::CloseWindow() {}

void QBaseWindow::OnVisibilityChanged() {}

void QBaseWindow::OnFocusChanged(bool) {}

void QBaseWindow::FillButtonMenu(Menu&, int) {}

bool QBaseWindow::Close(bool ask)
{
    // An edit typed less than a second ago still counts before the window goes.
    QControl::DeliverPendingEdit();
    if (ask && !CanClose())
        return false;
    // The window may delete itself in here, so no member may be used afterwards.
    CloseWindow();
    return true;
}

void QBaseWindow::ReleasePeer()
{
    m_peer = nullptr;
}

void QBaseWindow::SetMinSize(const QPoint& size)
{
    m_minSize = size;
    SetSize(ClampSize(m_size));
}

QPoint QBaseWindow::ClampSize(const QPoint& size) const
{
    QPoint clamped = size;
    // The maximum is applied second and therefore wins where the two limits contradict each other.
    clamped.Max(m_minSize);
    clamped.Min(m_maxSize);
    return clamped;
}

QPoint QBaseWindow::GetPosition(bool inParent, const QBaseWindow* relativeTo) const
{
    if (m_peer == nullptr)
        return QPoint();
    const QRect rect = m_peer->GetRect(inParent);
    QPoint position(rect.left, rect.top);
    // The null argument ends the recursion after one level. A window at (300, 200) relative to one
    // at (100, 50) is at (200, 150).
    if (relativeTo != nullptr)
        position -= relativeTo->GetPosition(inParent, nullptr);
    return position;
}

void QBaseWindow::MoveTo(const QPoint& position, const QBaseWindow* relativeTo)
{
    if (m_dockingPane != nullptr || m_peer == nullptr)
        return;
    QPoint target = position;
    // While the other window is minimised its position is left out, and the given position counts
    // as a screen position.
    if (relativeTo != nullptr && !relativeTo->IsMinimized())
        target += relativeTo->GetPosition(false, nullptr);
    m_peer->Move(target, m_size);
    m_placement = Placement::Set;
}

void QBaseWindow::Center(bool horizontally, bool vertically, const QBaseWindow* relativeTo)
{
    QRect reference;
    if (relativeTo != nullptr)
    {
        // At 0, 0: the move below is relative to that window.
        const QPoint size = relativeTo->GetSize();
        reference = QRect(0, 0, size.x - 1, size.y - 1);
    }
    else if (!GetMainFrameRect(reference))
        reference = GetWorkArea();
    const QPoint referenceSize = reference.GetSize();
    // Starting from the present position keeps the coordinate of a direction that is not to be
    // centred.
    QPoint position = GetPosition(false, relativeTo);
    // For a reference starting at 100 and 800 wide, a window 400 wide goes to 100 + (800 - 400) /
    // 2 = 300. A window wider than the reference gets a start left of it, which EnsureOnScreen
    // corrects if it leaves the work area.
    if (horizontally)
        position.x = reference.left + (referenceSize.x - m_size.x) / 2;
    if (vertically)
        position.y = reference.top + (referenceSize.y - m_size.y) / 2;
    MoveTo(position, relativeTo);
    EnsureOnScreen();
    // MoveTo has just marked the place as Set, which would stop the first Show from centring. Full
    // centring without a reference window is marked as provisional again, so Show repeats it with
    // the sizes valid by then.
    if (relativeTo == nullptr && horizontally && vertically)
        m_placement = Placement::CentredOnMainFrame;
}

void QBaseWindow::EnsureOnScreen()
{
    if (m_peer == nullptr)
        return;
    // The work area need not start at the screen's corner (a panel above, a second monitor).
    const QRect area = GetWorkArea();
    const QPoint work = area.GetSize();
    QRect rect = m_peer->GetRect(false);
    if (rect.left >= area.left && rect.top >= area.top && rect.right <= area.right &&
        rect.bottom <= area.bottom)
        return;
    // Each direction on its own: a window only wider than the screen would keep a part out of
    // reach.
    QPoint size = rect.GetSize();
    size.Min(work);
    // The top-left corner stays while the size shrinks, so the rectangle fits the area before
    // MoveInto shifts it. In an area 1920 wide, a window 2000 wide becomes 1920, while a height
    // that fits is kept.
    rect.right = rect.left + size.x - 1;
    rect.bottom = rect.top + size.y - 1;
    rect.MoveInto(area);
    m_peer->Move(QPoint(rect.left, rect.top), size);
    // The Move above went straight to the peer; SetSize brings the stored size, the toolbar and
    // the layout into line with it.
    if (size != m_size)
        SetSize(size);
}

bool QBaseWindow::IsMinimized() const
{
    if (m_dockingPane != nullptr)
        return m_dockingPane->IsMinimized();
    return m_peer != nullptr && m_peer->IsMinimized();
}

void QBaseWindow::SetVisibleFlag(bool visible)
{
    if (visible == m_visible)
        return;
    // Stored before the call, so an override that asks IsVisible sees the new state.
    m_visible = visible;
    OnVisibilityChanged();
}

void QBaseWindow::GetTitle(NString& out) const
{
    out.Clear();
    if (m_peer != nullptr)
        m_peer->GetTitle(out);
}

void QBaseWindow::SetMessageText(const NBaseString& text)
{
    if (m_peer != nullptr)
        (void)m_peer->SetMessageText(text);
}

void QBaseWindow::GetMessageText(NString& out) const
{
    out.Clear();
    if (m_peer != nullptr)
        m_peer->GetMessageText(out);
}

bool QBaseWindow::HasMessageText() const
{
    NString text;
    GetMessageText(text);
    return !text.IsEmpty();
}

void QBaseWindow::SetBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    UpdateBackgroundBrush();
    if (m_peer != nullptr)
        m_peer->SetColors(m_backgroundColor, m_textColor);
}

void QBaseWindow::UpdateBackgroundBrush()
{
    if (m_backgroundColor.flags == 1)
    {
        m_brush.reset();
        return;
    }
    m_brush = QColor(m_backgroundColor.red, m_backgroundColor.green, m_backgroundColor.blue);
}

bool QBaseWindow::GetBackgroundBrush(QColor& out) const
{
    if (!m_brush)
        return false;
    out = *m_brush;
    return true;
}

void QBaseWindow::InstallToolBar()
{
    m_toolBar.reset();
    m_toolBar = CreateToolBar();
    if (m_toolBar != nullptr)
        MakeRoomForToolBar(0, m_toolBar->GetHeight());
}

void QBaseWindow::MakeRoomForToolBar(int dx, int dy)
{
    // The toolbar takes client area: the frame around it may not be known before it shows.
    if (m_peer != nullptr)
        m_peer->GrowClientArea(QPoint(dx, dy));
    // With a peer, the size passed is the one the native window has after growing, so SetSize has
    // nothing to resize and only updates the stored size, the toolbar and the layout. Without one,
    // the stored size grows by the same amount.
    SetSize(m_peer != nullptr ? m_peer->GetRect(true).GetSize() : m_size + QPoint(dx, dy));
    ShiftControlsForToolBar(dx, dy);
}

void QBaseWindow::AddRootPane(RootPane* pane)
{
    m_rootPanes.AddUnique(pane);
}

void QBaseWindow::RemoveRootPane(RootPane* pane)
{
    m_rootPanes.Remove(pane);
}

void QBaseWindow::ResizeRootPanes(const QPoint& delta)
{
    for (int i = m_rootPanes.GetCount() - 1; i >= 0; --i)
    {
        RootPane* pane = m_rootPanes[i];
        const Anchors anchors = pane->GetAnchors();
        if (!anchors.left && !anchors.top && !anchors.right && !anchors.bottom)
            continue;
        QRect rect = pane->GetPaneRect();
        // A right anchor alone moves the pane, and together with a left anchor it stretches it.
        // When the client area gets 30 wider, a pane from 10 to 109 ends at 40 to 139 in the first
        // case and at 10 to 139 in the second. Bottom and top work the same way.
        if (anchors.right)
        {
            if (!anchors.left)
                rect.left += delta.x;
            rect.right += delta.x;
        }
        if (anchors.bottom)
        {
            if (!anchors.top)
                rect.top += delta.y;
            rect.bottom += delta.y;
        }
            pane->PlacePane(rect);
    }
}

void QBaseWindow::AttachPeer(QWindowPeer* peer, bool owns)
{
    m_peer = peer;
    m_ownsPeer = owns;
    if (m_peer == nullptr)
        return;
    // These sizes are the base for later layouts: SetSize moves panes and controls only by what
    // changes from here on.
    m_size = m_peer->GetRect(false).GetSize();
    m_clientSize = m_peer->GetClientSize();
}

void QBaseWindow::DeleteRootPanes()
{
    NDynamicArray<RootPane*> panes;
    // A pane calls RemoveRootPane when it goes. With the list swapped out first, that call
    // searches an empty list and cannot shift the entries being deleted.
    panes.Swap(m_rootPanes);
    panes.DeleteAll();
}

void QBaseWindow::SetFocusCommander(QCommander* commander)
{
    m_focusCommander = commander != nullptr ? commander : this;
}
