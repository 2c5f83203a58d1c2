/*
 * Takes a set of docking panes out of the layout together and later shows them again, tab group by
 * tab group. Hide sorts the panes into a Container per tab group, or into m_loose when they lie in
 * none, and Put detaches each one. Restore reads those lists and leaves them filled until the next
 * Hide or Clear. The panes are held as plain pointers, so one that is about to be destroyed must
 * go through Forget first, or Restore would use a dangling pointer.
 */
#include "ui/QDockingManager_HiddenDockingState.h"

#include <memory>
#include <new>

QDockingManager_HiddenDockingState::~QDockingManager_HiddenDockingState()
{
    Clear();
}

// The auto-hide state is read while the pane is still in its place, since Detach takes it out.
void QDockingManager_HiddenDockingState::Put(QDockingManager::Pane& pane,
                                             NDynamicArray<QDockingManager::Pane*>& into)
{
    pane.wasAutoHidden = pane.IsAutoHidden();
    if (QDockingManager::Layer* layer = m_manager.GetLayer())
        layer->Detach(pane);
    if (QBaseWindow* window = pane.GetWindow())
        window->SetVisibleFlag(false);
    if (!into.Add(&pane))
        throw std::bad_alloc();
}

void QDockingManager_HiddenDockingState::Hide(const NDynamicArray<QBaseWindow::DockingPane*>& panes)
{
    Clear();
    NDynamicArray<QDockingManager::Pane*> left;
    for (int i = 0; i < panes.GetCount(); ++i)
        if (auto* pane = dynamic_cast<QDockingManager::Pane*>(panes[i]))
            if (!left.Add(pane))
                throw std::bad_alloc();
    NDynamicArray<QDockingManager::Pane*> group;
    // Each pass removes at least the first pane, so the loop ends. With A, B and C where A and C
    // share a group, the first pass moves A and C into one container, and the second handles B.
    while (left.GetCount() > 0)
    {
        QDockingManager::Pane* first = left[0];
        // Must come before the first Put, because detaching panes changes the group.
        QDockingManager::Pane* selected = first->GetGroup(group);
        if (group.GetCount() == 0)
        {
            left.RemoveAt(0);
            Put(*first, m_loose.panes);
            continue;
        }
        auto container = std::make_unique<Container>();
        container->selected = selected;
        for (int i = 0; i < group.GetCount(); ++i)
        {
            const int at = left.IndexOf(group[i]);
            // A group member that was not handed to Hide is not detached.
            if (at < 0)
                continue;
            left.RemoveAt(at);
            Put(*group[i], container->panes);
        }
        // A pane that its group does not list still leaves the list.
        const int stray = left.IndexOf(first);
        if (stray >= 0)
        {
            left.RemoveAt(stray);
            Put(*first, container->panes);
        }
        // Until Add succeeds the unique_ptr still owns the container and frees it on the throw.
        if (!m_containers.Add(container.get()))
            throw std::bad_alloc();
        (void)container.release();
    }
}

void QDockingManager_HiddenDockingState::Show(QDockingManager::Pane& pane)
{
    pane.Show();
    if (QBaseWindow* window = pane.GetWindow())
        window->SetVisibleFlag(true);
}

void QDockingManager_HiddenDockingState::Restore()
{
    for (int i = m_containers.GetCount() - 1; i >= 0; --i)
    {
        Container& container = *m_containers[i];
        for (int j = 0; j < container.panes.GetCount(); ++j)
            Show(*container.panes[j]);
        if (container.selected == nullptr)
            continue;
        Show(*container.selected);
        // The call is a toggle, so it is made only when Put noted the pane as auto-hidden.
        if (container.selected->wasAutoHidden)
            if (QDockingManager::Layer* layer = m_manager.GetLayer())
                layer->ToggleAutoHide(*container.selected);
    }
    for (int j = 0; j < m_loose.panes.GetCount(); ++j)
        Show(*m_loose.panes[j]);
}

void QDockingManager_HiddenDockingState::Clear()
{
    m_containers.DeleteAll();
    m_containers.SetCount(0);
    m_loose.panes.SetCount(0);
    m_loose.selected = nullptr;
}

void QDockingManager_HiddenDockingState::Forget(QBaseWindow::DockingPane& pane)
{
    auto* forgotten = dynamic_cast<QDockingManager::Pane*>(&pane);
    if (forgotten == nullptr)
        return;
    const auto forget = [forgotten](Container& container)
    {
        // Removes duplicates too; an emptied container stays in the list.
        for (int at = container.panes.IndexOf(forgotten); at >= 0;
             at = container.panes.IndexOf(forgotten))
            container.panes.RemoveAt(at);
        if (container.selected == forgotten)
            container.selected = nullptr;
    };
    for (int i = 0; i < m_containers.GetCount(); ++i)
        forget(*m_containers[i]);
    forget(m_loose);
}
