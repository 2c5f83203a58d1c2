/*
 * Keeps the one current application object and ties menu commands, idle work, main window calls
 * and shutdown together. A menu command goes to the current command target and, once handled, is
 * followed by a light idle pass; the full idle pass and the display pass also run the optional
 * hooks given to SetHooks. The scope objects move m_state into and out of modal dialogs and mouse
 * tasks, and Quit moves it to Closing, which SetState then leaves alone.
 */
#include "ui/QApplication.h"

#include "base/NModificationNotifier.h"
#include "base/NPopUpDialogManager.h"
#include "command/NCommandManager.h"
#include "platform/SystemServices.h"
#include "ui/DelayedCallback.h"
#include "ui/QAssertion.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMenuBar.h"
#include "ui/QMessage.h"

#include <utility>

namespace
{
QApplication* s_application = nullptr; // not owned

// Hooks are optional, and calling an empty std::function would throw.
void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}
} // namespace

QApplication::QApplication() : QCommander(nullptr), m_menuBar(std::make_unique<QMenuBar>())
{
    s_application = this;
    SetCommandTarget(this);
    // The handler only reports: a failed allocation stays std::bad_alloc, which nothrow new and
    // every "false when no memory" path depend on.
    SetOutOfMemoryHandler(nullptr);
    // From now on a failed assertion asks whether to continue instead of ending the process.
    QAssertion::Install();
    ::GetUserName(m_userName);
}

QApplication::~QApplication()
{
    if (s_application == this)
        s_application = nullptr;
    // The windows go after s_application is cleared, so code in their destructors no longer gets
    // this half-destroyed application from Get().
    m_windows.reset();
    QDelayedCallbackManager::Get().DeleteAll();
}

QApplication* QApplication::Get()
{
    return s_application;
}

bool QApplication::CanQuit()
{
    return m_windows == nullptr || m_windows->CanCloseAll();
}

void QApplication::OpenFiles(const NFilePathArray& /*files*/) {}

void QApplication::ProcessIdleWork(bool full)
{
    if (full)
    {
        QDelayedCallbackManager::Get().FireDue();
        Run(m_hooks.redrawPendingViews);
        Run(m_hooks.installFinishedFrames);
    }
    NModificationNotifier::DeliverPending();
    RunDelayedCallbacks();
}

void QApplication::ProcessDisplayWork()
{
    // Requests go to the refresh thread; reads that ended without a frame take their titles.
    RunDisplayCallbacks();
    // Frames are installed before the redraw below, so the views are drawn with the frames that
    // have just arrived.
    Run(m_hooks.installFinishedFrames);
    // The titles of the panes whose frames went in.
    RunDisplayCallbacks();
    Run(m_hooks.redrawPendingViews);
}

void QApplication::UpdateCommand(QMenuBar& menuBar)
{
    NCommandManager::Instance().UpdateMenuStates(menuBar);
}

void QApplication::UpdateCommands()
{
    // Everything starts greyed and the target then enables what it can run, so an entry that
    // nobody claims stays greyed.
    m_menuBar->EnableAll(false);
    QCommander* target = GetCommandTarget();
    (target != nullptr ? target : this)->UpdateCommand(*m_menuBar);
}

bool QApplication::HandleMenuCommand(int number)
{
    QMessage message(number, true);
    if (!SendCommandToTarget(message))
        return false;
    // Only the light pass: pending notifications and delayed callbacks run at once, while the
    // redraw and frame hooks wait for a full pass.
    ProcessIdleWork(false);
    return true;
}

void QApplication::HandleIdle()
{
    NPopUpDialogManager::Get().ClearAnswers();
    ProcessIdleWork(true);
}

void QApplication::SetState(State state)
{
    // A modal or mouse scope that ends during shutdown therefore cannot set the state back to
    // Normal.
    if (m_state != State::Closing)
        m_state = state;
}

void QApplication::BeginMouseTask(QMouseTrack* task)
{
    m_mouseTask = task;
    SetState(State::MouseTask);
}

void QApplication::EndMouseTask()
{
    m_mouseTask = nullptr;
    SetState(State::Normal);
}

void QApplication::Quit()
{
    // The way back to Normal below assigns m_state directly, because SetState refuses to leave
    // Closing.
    m_state = State::Closing;
    // A frame that closes deletes the application: what follows uses no member.
    const std::function<void()> stopRefresh = m_hooks.stopRefresh;
    if (m_mainFrame != nullptr && !m_mainFrame->Close())
    {
        // The user kept the program: nothing of it may stay half shut down.
        m_state = State::Normal;
        return;
    }
    Run(stopRefresh);
}

QStatusBarPeer* QApplication::GetMainStatusBar() const
{
    return m_mainFrame != nullptr ? m_mainFrame->GetStatusBar() : nullptr;
}

void QApplication::SetWindows(std::unique_ptr<WindowList> windows)
{
    m_windows = std::move(windows);
}

void QApplication::SetHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

bool QApplication::IsMainWindowMinimized() const
{
    return m_mainFrame != nullptr && m_mainFrame->IsMinimized();
}

void QApplication::ShowMainWindowMaximized()
{
    if (m_mainFrame != nullptr)
        m_mainFrame->ShowMaximized();
    // Recorded even when there is no main frame to maximize.
    m_mainWindowMaximized = true;
}

void QApplication::MoveMainWindow(const QPoint& position, const QPoint& size)
{
    if (m_mainFrame != nullptr)
        m_mainFrame->Move(position, size);
}

void QApplication::GetMainWindowRect(QPoint& position, QPoint& size) const
{
    position = QPoint();
    size = QPoint();
    if (m_mainFrame != nullptr)
        m_mainFrame->GetRect(position, size);
}

void QApplication::SendCommandToMainFrame(const QMessage& message)
{
    // Without a main frame the command takes the menu path, and whether it was handled is not
    // reported.
    if (m_mainFrame != nullptr)
        m_mainFrame->SendCommand(message.number);
    else
        HandleMenuCommand(message.number);
}

QApplication::ModalRunScope::ModalRunScope()
{
    if (QApplication* application = QApplication::Get())
        application->SetState(State::ModalDialog);
}

QApplication::ModalRunScope::~ModalRunScope()
{
    // The application is looked up again rather than remembered, since quitting inside the dialog
    // may have deleted it.
    if (QApplication* application = QApplication::Get())
        application->SetState(State::Normal);
}

QApplication::MouseTaskScope::MouseTaskScope(QMouseTrack* task)
{
    if (QApplication* application = QApplication::Get())
        application->BeginMouseTask(task);
}

QApplication::MouseTaskScope::~MouseTaskScope()
{
    if (QApplication* application = QApplication::Get())
        application->EndMouseTask();
}
