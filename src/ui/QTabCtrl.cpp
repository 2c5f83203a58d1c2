/*
 * Puts a tab control in the place of a placeholder and turns whole windows into its pages. The
 * peer, made by the installed factory, keeps the tabs and the selection, while m_pages keeps the
 * owned windows. Both lists are filled in the same order, so after a successful AddPages a tab
 * index is also a page index. Without a factory there is no peer, and adding or selecting pages
 * does nothing.
 */
#include "ui/QTabCtrl.h"

#include "ui/QBaseWindow.h"
#include "ui/QControlsSupervisor.h"

namespace
{
QTabCtrlPeer::Factory* s_factory = nullptr; // not owned

QTabCtrlPeer* CreatePeer(QControlsSupervisor* supervisor, int identifier)
{
    auto* window = static_cast<QBaseWindow*>(supervisor->RuntimeCast(QBaseWindow::s_runtimeInfo));
    QRect rect;
    if (QControl* placeholder = supervisor->FindControl(identifier))
    {
        // The rectangle is read first because the placeholder is gone after the delete.
        rect = placeholder->GetRect();
        delete placeholder; // and its native window
    }
    if (s_factory == nullptr)
        return nullptr;
    // The tab control covers the placeholder's right and bottom edges too.
    return s_factory->Create(window, QRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1));
}
} // namespace

const NRuntimeInfo QTabCtrl::s_runtimeInfo("QTabCtrl");

int QTabCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTabCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTabCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QTabCtrl::QTabCtrl(QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kTabCtrl, identifier, CreatePeer(supervisor, identifier))
{
}

QTabCtrl::~QTabCtrl()
{
    // The base class part still exists while this body runs, so the peer can still be reached
    // here.
    if (QTabCtrlPeer* peer = GetTabPeer())
        peer->ReleasePages();
    for (int i = m_pages.GetCount() - 1; i >= 0; --i)
        delete m_pages[i];
}

QTabCtrlPeer::Factory* QTabCtrl::InstallPeerFactory(QTabCtrlPeer::Factory* factory)
{
    QTabCtrlPeer::Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}

QTabCtrlPeer* QTabCtrl::GetTabPeer() const
{
    return static_cast<QTabCtrlPeer*>(GetPeer());
}

bool QTabCtrl::AddPages(const NDynamicArray<QBaseWindow*>& windows)
{
    QTabCtrlPeer* peer = GetTabPeer();
    if (peer == nullptr)
        return false;
    // New tabs go behind the existing ones: with two tabs present, the new windows take positions
    // 2, 3 and so on.
    const int first = peer->GetTabCount();
    for (int i = 0; i < windows.GetCount(); ++i)
    {
        QBaseWindow& page = *windows[i];
        NString title;
        page.GetTitle(title);
        if (!peer->InsertTab(first + i, title, page))
            return false;
        // A page is shown by the tab control, not as a window: its controls take input.
        page.SetActive(true);
    }
    // Ownership passes only once every tab has been made; after the early return above, the
    // destructor deletes none of these windows.
    for (int i = 0; i < windows.GetCount(); ++i)
        (void)m_pages.Add(windows[i]);
    // The first page shows even when it was selected before.
    peer->SelectTab(-1);
    peer->SelectTab(0);
    return true;
}

void QTabCtrl::SelectPage(int index)
{
    QTabCtrlPeer* peer = GetTabPeer();
    if (peer == nullptr)
        return;
    peer->SelectTab(index >= 0 && index < peer->GetTabCount() ? index : -1);
}

int QTabCtrl::GetSelectedPage() const
{
    QTabCtrlPeer* peer = GetTabPeer();
    return peer != nullptr ? peer->GetSelectedTab() : -1;
}

void QTabCtrl::OnTabClicked(int index)
{
    // The bound is the page list, not the peer's tab count, since a stopped AddPages leaves tabs
    // that have no page.
    if (index >= 0 && index < m_pages.GetCount())
        m_pages[index]->OnPageSelected();
}
