#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "ui/QApplication.h"
#include "ui/QBaseWindow.h"

#include <memory>

class NRuntimeInfo;

/// A list of open windows, in registration order: the application holds one (as its window
/// list) and each sheet one for the report windows bound to it. A window is in one container at
/// most. Windows still listed are deleted with the container. User-interface thread only.
class QWindowContainer : public QApplication::WindowList
{
public:
    class DockingState;

    QWindowContainer();
    /// DeleteAll, then the docking state goes.
    ~QWindowContainer() override;

    /// The application's window list; null without an application or when it has none.
    [[nodiscard]] static QWindowContainer* GetApplicationContainer();

    /// Takes window over from the container it is in; it is listed once. The notifier tells.
    void Register(QBaseWindow* window);
    /// Only for a window of this container: its pane is forgotten by the docking state, it
    /// leaves the list and the notifier tells.
    void Unregister(QBaseWindow* window);
    /// From the last window to the first: a window in a splitter only takes the visible flag,
    /// a docked one is left to the docking state (which restores or hides all the panes), the
    /// others are shown or hidden.
    void ShowAll(bool show);
    /// Asks the windows, the last registered first; the first that refuses is shown and the
    /// answer is false.
    [[nodiscard]] bool CanCloseAll() override;
    /// While windows remain, the last leaves the list and is deleted.
    void DeleteAll();
    /// out emptied, then filled with every window of that kind, the last registered first.
    void FindWindows(const NRuntimeInfo& kind, NDynamicArray<QBaseWindow*>& out) const;

    [[nodiscard]] const NDynamicArray<QBaseWindow*>& GetWindows() const { return m_windows; }
    /// Notifies on every registration and unregistration.
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }
    /// The docking layer installs the state that hides and restores the docked windows' panes
    /// (null: none).
    void SetDockingState(std::unique_ptr<DockingState> state);

private:
    NDynamicArray<QBaseWindow*> m_windows; // deleted by DeleteAll
    std::unique_ptr<DockingState> m_dockingState;
    NModificationNotifier::Object m_notifier;
};

/// The panes of a container's docked windows hidden together, as the container uses them; the
/// docking layer implements it.
class QWindowContainer::DockingState
{
public:
    virtual ~DockingState() = default;
    /// Hides the panes and remembers them (and their tab groups).
    virtual void Hide(const NDynamicArray<QBaseWindow::DockingPane*>& panes) = 0;
    /// Shows every remembered pane again.
    virtual void Restore() = 0;
    virtual void Forget(QBaseWindow::DockingPane& pane) = 0;
};
