#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/QBaseWindow.h"

#include <memory>

class NParameterList;
class QMessage;
class QWindowContainer;
class QWindowResource;

/// The modeless window: every report, plot, tool and list window derives from it. It lives in
/// the process-wide list of all windows from construction to destruction, in a container, and is
/// known to scripts by its script identifier. Made with new: closing it deletes it.
/// User-interface thread only.
class QWindow : public QBaseWindow
{
public:
    using RuntimeClass = TRuntimeClass<QWindow, QBaseWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The window commands.
    static constexpr int kCloseCommand = 39013;
    static constexpr int kMaximizeCommand = 39950;
    static constexpr int kMinimizeCommand = 39951;
    static constexpr int kRestoreCommand = 39952;

    /// Builds the native window from the dialog resource through the installed peer factory
    /// (none: no peer), registers in container (null: the application's), joins the list of all
    /// windows and, withToolBar, installs the toolbar. The script identifier is the window
    /// number, or while a script replays the "Id" it recorded for the window.
    QWindow(const QWindowResource& resource, QCommander* superCommander,
            QWindowContainer* container, bool withToolBar);
    /// Hides, leaves the list of all windows and the container, deletes the root panes left.
    ~QWindow() override;

    /// The window commands; true for them even when the close was refused. Other numbers go up.
    bool DoCommand(QMessage& message) override;
    /// The focus commander becomes commander (null: the window), then the target goes up.
    void SetTarget(QCommander* commander) override;
    /// The peer's toolbar.
    [[nodiscard]] std::unique_ptr<ToolBar> CreateToolBar() override;
    /// Deletes the window.
    void CloseWindow() override;

    /// Shows the pane when docked, else the native window maximised.
    void Maximize();
    /// Shows the pane when docked, else the native window at its normal size.
    void Restore();

    /// The rectangle remembered for the window's kind (the nearest kind up its classes that has
    /// one), else 100, 100 - 300, 300.
    [[nodiscard]] QRect GetRememberedPlacement() const;
    /// Only when no kind up the window's classes has a rectangle: applies size (0, 0: the
    /// current size), centres the window on the screen and remembers its rectangle for its own
    /// class; true then.
    bool RememberFirstPlacement(const QPoint& size);
    /// RememberFirstPlacement, else the window takes the remembered rectangle.
    void RestorePlacement(const QPoint& defaultSize);
    /// The user finished moving or resizing: rect (screen, inclusive) replaces the remembered
    /// rectangle of the window's kind, unless the kind has none or rect covers the work area
    /// less 10 pixels or more both ways.
    void UpdateRememberedPlacement(const QRect& rect);

    [[nodiscard]] int GetScriptId() const { return m_scriptId; }

    /// Every window, in construction order.
    [[nodiscard]] static const NDynamicArray<QWindow*>& GetAllWindows();

private:
    int m_scriptId;
};

/// The window with that script identifier, searched from the most recently created; null.
[[nodiscard]] QWindow* FindWindowByScriptId(int id);
/// Enables or disables the native window of every window that is not docked, is visible and is
/// not minimised (the modal scopes).
void EnableAllWindows(bool enable);

/// While a script replays: the "Id" of the running command's "Window" parameters. False when no
/// script runs or they cannot be read.
[[nodiscard]] bool GetScriptWindowId(int& id);
/// The window the replayed command acts on, recorded again with the command; null when none.
[[nodiscard]] QWindow* GetScriptTarget();
/// Records the window's "Window" parameters with the running command.
void RecordWindow(const QWindow& window);
/// Records "Window" parameters naming no window (empty "Title", "Id" 0).
void RecordNoWindow();
/// The window named by the "Id" of a "Window" list; null when there is none.
[[nodiscard]] QWindow* GetWindowFromParameters(NParameterList& parameters);
/// "Title" and "Id" of window into a "Window" list.
void StoreWindowInParameters(const QWindow& window, NParameterList& parameters);

/// A window placement list holds left, top, width and height, in that order.
void GetPlacementFromParameters(NParameterList& parameters, QPoint& position, QPoint& size);
/// Left and top are stored raised to 0.
void StorePlacementInParameters(NParameterList& parameters, const QPoint& position,
                                const QPoint& size);
