#pragma once

#include "base/NString.h"
#include "base/QPoint.h"
#include "ui/QCommander.h"

#include <functional>
#include <memory>

class NFilePathArray;
class QMenuBar;
class QMouseTrack;
class QStatusBarPeer;

/// The application base: the root of every command chain, the holder of the application state,
/// the application mode, the list of open windows and the user's name, and the runner of the
/// deferred work of the user-interface thread. One exists at a time; the program's application
/// object derives from it. User-interface thread only.
///
/// Allocations that fail throw std::bad_alloc (nothrow new and the allocators' failure results
/// rely on it); the message loop shows it with the texts of QMemoryException.
class QApplication : public QCommander
{
public:
    enum class State : int
    {
        Initial = 0,
        ModalDialog = 1,
        MouseTask = 2,
        Normal = 3,
        Closing = 4, // final
    };

    /// The native main frame; the window layer installs one.
    class MainFrame
    {
    public:
        virtual ~MainFrame() = default;
        /// Hands the number to the frame as if its menu entry had been chosen.
        virtual void SendCommand(int number) = 0;
        /// Asks the frame to close; false when the frame refused (the program goes on).
        [[nodiscard]] virtual bool Close() = 0;
        /// Runs call once the event being handled is done, unless the frame is gone by then; a
        /// frame without an event queue runs it at once.
        virtual void CallAfterEvent(std::function<void()> call) { call(); }
        [[nodiscard]] virtual bool IsMinimized() = 0;
        virtual void ShowMaximized() = 0;
        /// The frame's outer rectangle as its top-left corner and its width and height.
        virtual void Move(const QPoint& position, const QPoint& size) = 0;
        virtual void GetRect(QPoint& position, QPoint& size) = 0;
        /// The main status bar; null when the frame has none.
        [[nodiscard]] virtual QStatusBarPeer* GetStatusBar() { return nullptr; }
    };

    /// The application's list of open windows, as far as the application uses it; the window
    /// layer's container implements it.
    class WindowList
    {
    public:
        virtual ~WindowList() = default;
        /// Asks the windows, most recent first, whether they may close; the first that refuses
        /// is shown and the answer is false.
        [[nodiscard]] virtual bool CanCloseAll() = 0;
    };

    /// Work of the layers above this one that the application runs at fixed points; each may be
    /// empty.
    struct Hooks
    {
        /// Full idle passes, after the due delayed calls.
        std::function<void()> redrawPendingViews;
        /// Full idle passes, after the redraw: the display frames finished by the refresh thread.
        std::function<void()> installFinishedFrames;
        /// Quit: stops the display refresh thread.
        std::function<void()> stopRefresh;
    };

    class ModalRunScope;
    class MouseTaskScope;

    /// Becomes the application and the command target; reads the user's name.
    QApplication();
    /// Stops being the application; deletes the window list and every scheduled delayed call.
    ~QApplication() override;

    /// The application; null before it is built and after it is destroyed.
    [[nodiscard]] static QApplication* Get();

    /// Asks the open windows whether they may close (none: true).
    [[nodiscard]] virtual bool CanQuit();
    /// Nothing in the base; the program opens every file of the list.
    virtual void OpenFiles(const NFilePathArray& files);

    /// The deferred work of the user-interface thread. Only when full: fires the due delayed
    /// calls, redraws the views queued for redraw and takes the finished display frames. Then
    /// always: delivers the pending change notifications and runs the queued DelayedCallbacks.
    void ProcessIdleWork(bool full);
    /// What a message box lets through of the idle work: the display frames finished by the
    /// refresh thread go into their panes, their titles follow and the views queued for redraw
    /// are drawn. Nothing else runs (RunDisplayCallbacks).
    void ProcessDisplayWork();

    /// The main frame's command entry: sends number to the command target; when somebody
    /// handled it the short idle pass runs. False when nobody handled it.
    bool HandleMenuCommand(int number);
    /// The root of the chain: the command manager sets the states of the registered commands.
    void UpdateCommand(QMenuBar& menuBar) override;
    /// The main frame's menu entry (its menu bar opens): every entry greyed, then the command
    /// target's chain (which ends here) sets the states.
    void UpdateCommands();
    /// The application's menu bar, made with it.
    [[nodiscard]] QMenuBar& GetMenuBar() const { return *m_menuBar; }

    /// The main frame's idle entry: forgets the remembered answers of questions, then runs a full
    /// idle pass.
    void HandleIdle();

    [[nodiscard]] State GetState() const { return m_state; }
    /// Nothing leaves the closing state.
    void SetState(State state);
    /// State MouseTask with task running.
    void BeginMouseTask(QMouseTrack* task);
    /// No task, state Normal.
    void EndMouseTask();
    /// Null unless a mouse task runs.
    [[nodiscard]] QMouseTrack* GetMouseTask() const { return m_mouseTask; }
    /// State Closing; the main frame is asked to close and the display refresh stops. When the
    /// frame refuses, the state is normal again and the refresh goes on.
    void Quit();

    /// The application-mode bit: 1 no sheet, 2 sheet, 4 peak editing, 8 detection window open.
    [[nodiscard]] int GetApplicationMode() const { return m_applicationMode; }
    void SetApplicationMode(int mode) { m_applicationMode = mode; }
    /// The logged-on user's name; empty when it cannot be read.
    [[nodiscard]] const NString& GetUserName() const { return m_userName; }

    /// Installs the main frame (null: none); not owned.
    void SetMainFrame(MainFrame* frame) { m_mainFrame = frame; }
    /// The main frame; null when none is installed.
    [[nodiscard]] MainFrame* GetMainFrame() const { return m_mainFrame; }
    /// Takes the window list (null: none).
    void SetWindows(std::unique_ptr<WindowList> windows);
    [[nodiscard]] WindowList* GetWindows() const { return m_windows.get(); }
    void SetHooks(Hooks hooks);
    [[nodiscard]] const Hooks& GetHooks() const { return m_hooks; }

    /// False without a main frame.
    [[nodiscard]] bool IsMainWindowMinimized() const;
    /// Set by ShowMainWindowMaximized; the main frame sets it again after each change of its
    /// size.
    [[nodiscard]] bool IsMainWindowMaximized() const { return m_mainWindowMaximized; }
    void SetMainWindowMaximized(bool maximized) { m_mainWindowMaximized = maximized; }
    void ShowMainWindowMaximized();
    void MoveMainWindow(const QPoint& position, const QPoint& size);
    /// (0, 0) and (0, 0) without a main frame.
    void GetMainWindowRect(QPoint& position, QPoint& size) const;
    /// The main frame's status bar; null without a frame or bar.
    [[nodiscard]] QStatusBarPeer* GetMainStatusBar() const;
    /// Sends the number the road of a menu command: through the main frame, or without one
    /// straight to HandleMenuCommand.
    void SendCommandToMainFrame(const QMessage& message);

private:
    bool m_mainWindowMaximized = false;
    int m_applicationMode = 0;
    State m_state = State::Initial;
    QMouseTrack* m_mouseTask = nullptr;    // not owned
    std::unique_ptr<WindowList> m_windows; // may be null
    NString m_userName;
    MainFrame* m_mainFrame = nullptr; // not owned
    Hooks m_hooks;
    std::unique_ptr<QMenuBar> m_menuBar;
};

/// Holds the application in the modal-dialog state while a dialog runs; the state is normal
/// again when the scope ends, also when an exception unwinds it. Nothing without an application.
class QApplication::ModalRunScope
{
public:
    ModalRunScope();
    ModalRunScope(const ModalRunScope&) = delete;
    ModalRunScope& operator=(const ModalRunScope&) = delete;
    ~ModalRunScope();
};

/// BeginMouseTask while a mouse task runs, EndMouseTask when the scope ends, also when an
/// exception unwinds it. Nothing without an application.
class QApplication::MouseTaskScope
{
public:
    explicit MouseTaskScope(QMouseTrack* task);
    MouseTaskScope(const MouseTaskScope&) = delete;
    MouseTaskScope& operator=(const MouseTaskScope&) = delete;
    ~MouseTaskScope();
};
