/*
 * Registers, shows, queries and deletes a group of windows. Register and Unregister change the
 * list and the window's m_container together, then notify; docked windows also involve the docking
 * state, which hides and restores their panes as one set. The loops run from the newest window to
 * the oldest.
 */
#include "ui/QWindowContainer.h"

#include "base/NRuntimeInfo.h"
#include "ui/QControl.h"
#include "ui/QWindowPeer.h"

#include <new>
#include <utility>

QWindowContainer::QWindowContainer() = default;

QWindowContainer::~QWindowContainer()
{
    // Windows go first because one that unregisters during its deletion still needs m_dockingState
    // to forget its pane.
    DeleteAll();
    m_dockingState.reset();
}

QWindowContainer* QWindowContainer::GetApplicationContainer()
{
    QApplication* application = QApplication::Get();
    if (application == nullptr)
        return nullptr;
    return dynamic_cast<QWindowContainer*>(application->GetWindows());
}

void QWindowContainer::Register(QBaseWindow* window)
{
    // Leaving the old container first keeps a window from being listed, and later deleted, by two
    // containers.
    if (window->m_container != nullptr && window->m_container != this)
        window->m_container->Unregister(window);
    // Registering a listed window again adds no second entry, though the notifier still fires.
    if (m_windows.IndexOf(window) < 0 && !m_windows.Add(window))
        throw std::bad_alloc();
    window->m_container = this;
    m_notifier.Notify();
}

void QWindowContainer::Unregister(QBaseWindow* window)
{
    if (window->m_container != this)
        return;
    // The pane is forgotten while the window can still name it, so a later Restore does not reach
    // it.
    if (m_dockingState != nullptr && window->GetDockingPane() != nullptr)
        m_dockingState->Forget(*window->GetDockingPane());
    m_windows.Remove(window);
    window->m_container = nullptr;
    m_notifier.Notify();
}

void QWindowContainer::ShowAll(bool show)
{
    // Panes are gathered first, since Hide wants them in one call; Restore relies on what the
    // docking state remembered.
    NDynamicArray<QBaseWindow::DockingPane*> docked;
    for (int i = m_windows.GetCount() - 1; i >= 0; --i)
    {
        QBaseWindow* window = m_windows[i];
        if (window->IsDocked())
        {
            if (!docked.Add(window->GetDockingPane()))
                throw std::bad_alloc();
        }
        else if (window->GetPeer() != nullptr && window->GetPeer()->IsInSplitter())
        {
            window->SetVisibleFlag(show);
        }
        else if (show)
        {
            window->Show();
        }
        else
        {
            window->Hide();
        }
    }
    if (docked.GetCount() == 0 || m_dockingState == nullptr)
        return;
    if (show)
        m_dockingState->Restore();
    else
        m_dockingState->Hide(docked);
}

bool QWindowContainer::CanCloseAll()
{
    for (int i = m_windows.GetCount() - 1; i >= 0; --i)
    {
        QBaseWindow* window = m_windows[i];
        if (!window->CanClose())
        {
            window->Show();
            return false;
        }
    }
    return true;
}

void QWindowContainer::DeleteAll()
{
    // The last edit reaches its window while every window is still whole.
    QControl::DeliverPendingEdit();
    // The count is read afresh each turn, so a deletion that removes further windows does not
    // upset the loop.
    while (m_windows.GetCount() > 0)
    {
        QBaseWindow* window = m_windows.GetLast();
        m_windows.RemoveLast();
        delete window;
    }
}

void QWindowContainer::FindWindows(const NRuntimeInfo& kind, NDynamicArray<QBaseWindow*>& out) const
{
    out.SetCount(0);
    for (int i = m_windows.GetCount() - 1; i >= 0; --i)
        if (m_windows[i]->RuntimeCast(kind) != nullptr && !out.Add(m_windows[i]))
            throw std::bad_alloc();
}

void QWindowContainer::SetDockingState(std::unique_ptr<DockingState> state)
{
    m_dockingState = std::move(state);
}
