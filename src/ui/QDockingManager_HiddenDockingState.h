#pragma once

#include "base/NDynamicArray.h"
#include "ui/QDockingManager.h"
#include "ui/QWindowContainer.h"

/// The panes of a container's windows hidden together, so that showing them again restores
/// every tab group with the tab it had selected. Owned by the container it serves.
class QDockingManager_HiddenDockingState : public QWindowContainer::DockingState
{
public:
    /// The panes of one tab group, in the group's order, and the one that was selected.
    struct Container
    {
        NDynamicArray<QDockingManager::Pane*> panes; // not owned
        QDockingManager::Pane* selected = nullptr;   // not owned; may be none
    };

    /// Works on manager's layer.
    explicit QDockingManager_HiddenDockingState(QDockingManager& manager) : m_manager(manager) {}
    ~QDockingManager_HiddenDockingState() override;

    /// Clear, then each pane leaves its place (noting whether it was auto-hidden) and its window
    /// is marked hidden; the panes of one tab group are kept together with its selected pane.
    void Hide(const NDynamicArray<QBaseWindow::DockingPane*>& panes) override;
    /// The groups from the last to the first, then the loose panes: each pane is shown; a
    /// group's selected pane is shown last, and put back into the auto-hide bar when it was
    /// there.
    void Restore() override;
    void Clear();
    /// The pane is remembered nowhere any more.
    void Forget(QBaseWindow::DockingPane& pane) override;

    [[nodiscard]] int GetContainerCount() const { return m_containers.GetCount(); }

private:
    void Show(QDockingManager::Pane& pane);
    void Put(QDockingManager::Pane& pane, NDynamicArray<QDockingManager::Pane*>& into);

    QDockingManager& m_manager;
    NDynamicArray<Container*> m_containers; // owned
    Container m_loose;
};
