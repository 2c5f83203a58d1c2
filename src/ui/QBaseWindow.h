#pragma once

#include "base/NDynamicArray.h"
#include "base/QColor.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/QClock.h"
#include "ui/QCommander.h"
#include "ui/QControlsSupervisor.h"

#include <cstdint>
#include <memory>
#include <optional>

class Menu;
class NBaseString;
class NString;
class QWindowContainer;
class QWindowPeer;

/// The toolkit-neutral window from which every window and dialog derives: a link of the command
/// chain, the owner of its controls, and the holder of its native peer (QWindowPeer), its sizes
/// and limits, the root panes it hosts, its toolbar and, while docked, the docking pane that
/// holds it. A window exists before its peer: the derived class attaches one. Without a peer the
/// operations that need the native window do nothing. User-interface thread only.
class QBaseWindow : public QCommander, public QControlsSupervisor
{
public:
    using RuntimeClass = TRuntimeClass<QBaseWindow, QCommander, QControlsSupervisor>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    class ToolBar;
    class RootPane;
    class DockingPane;

    /// The sides of the window a root pane follows when the client area changes.
    struct Anchors
    {
        bool left = false;
        bool top = false;
        bool right = false;
        bool bottom = false;
    };

    /// Becomes the current controls supervisor; takes the next window number (1, 2, ...).
    explicit QBaseWindow(QCommander* superCommander);
    /// Deletes the toolbar, leaves the container, hides, deletes the controls, undocks, deletes
    /// the peer when it owns it and drops a pending refresh.
    ~QBaseWindow() override;

    // What windows and dialogs override.

    /// The window's toolbar, owned by the caller; none in the base.
    [[nodiscard]] virtual std::unique_ptr<ToolBar> CreateToolBar();
    /// Outer size in pixels. Resizes the native window when its outer size differs, stores the
    /// size, gives the toolbar the new width, and when the client area is not empty and changed,
    /// moves the anchored root panes and controls by the change.
    virtual void SetSize(const QPoint& size);
    /// Disables the controls, hides the pane or the native window, clears the visible flag.
    virtual void Hide();
    /// Shows the pane, or shows (restored) and activates the native window; sets the visible
    /// flag and enables the controls. A floating window shown for the first time without a
    /// place of its own opens centred on the main frame, inside the work area.
    virtual void Show();
    /// Minimises the pane when docked, else the native window.
    virtual void Minimize();
    /// The native window's title, and the pane's when docked.
    virtual void SetTitle(const NBaseString& title);
    /// Redraws the toolbar; repaints the native window when the window is visible and not
    /// minimised, at most once per 0.1 s: a call within that time repaints at the end of it.
    virtual void Refresh();
    /// True when every root pane agrees, asked from the last to the first.
    [[nodiscard]] virtual bool CanClose();
    /// Called on a window that is a tab page when its tab is selected; nothing in the base.
    virtual void OnPageSelected();
    /// The docking position code used when the window is docked; 12 in the base.
    [[nodiscard]] virtual int GetDockingKind() const;
    /// Called by the docking layer after the window's pane was maximised, restored, shown or
    /// hidden; nothing in the base.
    virtual void OnDockingStateChanged();
    /// Called by the docking layer after the pane's expanded state may have changed
    /// (QDockingManager::IsPaneExpanded); nothing in the base.
    virtual void OnPaneStateChanged();
    /// Closes the window without asking; nothing in the base (a QWindow deletes itself).
    virtual void CloseWindow();
    /// Called when the visible flag changes; nothing in the base.
    virtual void OnVisibilityChanged();
    /// The native window tells when the keyboard focus enters it (gained) or leaves it;
    /// nothing in the base.
    virtual void OnFocusChanged(bool gained);
    /// Fills the empty menu that the drop-down button with that identifier opens; adds
    /// nothing in the base.
    virtual void FillButtonMenu(Menu& menu, int identifier);

    /// With ask, CanClose first, and false when it refuses; else CloseWindow and true. A QWindow
    /// no longer exists after true.
    bool Close(bool ask);

    /// Null until a derived class attaches one, and after the native window went away.
    [[nodiscard]] QWindowPeer* GetPeer() const { return m_peer; }
    /// Forgets the peer without deleting it; the native layer calls it when the native window is
    /// destroyed by other means than the window's destruction.
    void ReleasePeer();

    [[nodiscard]] const QPoint& GetSize() const { return m_size; }
    [[nodiscard]] const QPoint& GetMinSize() const { return m_minSize; }
    [[nodiscard]] const QPoint& GetMaxSize() const { return m_maxSize; }
    /// Stores the minimum and applies the current size clamped to it.
    void SetMinSize(const QPoint& size);
    /// Each component raised to the minimum, then lowered to the maximum.
    [[nodiscard]] QPoint ClampSize(const QPoint& size) const;

    /// The native window's top-left corner on the screen, or with inParent in its parent's
    /// client coordinates; with relativeTo, minus that window's position taken the same way.
    /// (0, 0) without a peer.
    [[nodiscard]] QPoint GetPosition(bool inParent, const QBaseWindow* relativeTo) const;
    /// Moves the native window to position with the stored size; with relativeTo (when it is
    /// not minimised) the position counts from that window's screen position. Nothing when
    /// docked.
    void MoveTo(const QPoint& position, const QBaseWindow* relativeTo);
    /// Centres the window on relativeTo, else on the main frame unless it is minimised, else on
    /// the work area; then keeps it on the screen.
    void Center(bool horizontally, bool vertically, const QBaseWindow* relativeTo);
    /// Keeps the native window inside the work area: a window larger than it shrinks to it in
    /// that direction, and the window is moved in.
    void EnsureOnScreen();

    /// The pane's answer when docked, else whether the native window is minimised.
    [[nodiscard]] bool IsMinimized() const;
    [[nodiscard]] bool IsVisible() const { return m_visible; }
    /// Nothing when unchanged; else stores the flag and calls OnVisibilityChanged.
    void SetVisibleFlag(bool visible);

    /// The native window's title; empty without a peer.
    void GetTitle(NString& out) const;
    /// The message line of the window (the static text 1001 of its resource); nothing when
    /// there is none.
    void SetMessageText(const NBaseString& text);
    /// Empty when the window has no message line.
    void GetMessageText(NString& out) const;
    [[nodiscard]] bool HasMessageText() const;

    /// The background of the client area and its static controls; flag byte 1: the toolkit's
    /// own. Stores it, updates the brush and gives the native window its colours.
    void SetBackgroundColor(const QColor& color);
    [[nodiscard]] const QColor& GetBackgroundColor() const { return m_backgroundColor; }
    /// Flag byte 1 (the default): the toolkit's own.
    [[nodiscard]] const QColor& GetTextColor() const { return m_textColor; }
    /// No brush while the background colour is the toolkit's own; else a brush of that colour.
    void UpdateBackgroundBrush();
    /// The brush's colour; false when the window has no brush.
    [[nodiscard]] bool GetBackgroundBrush(QColor& out) const;

    /// Deletes the toolbar and installs the one CreateToolBar gives; the window grows by its
    /// height to make room for it.
    void InstallToolBar();
    [[nodiscard]] ToolBar* GetToolBar() const { return m_toolBar.get(); }

    /// Root panes call these when they attach to the window and when they go; not owned here
    /// (a QWindow deletes the ones left when it is destroyed).
    void AddRootPane(RootPane* pane);
    void RemoveRootPane(RootPane* pane);
    [[nodiscard]] const NDynamicArray<RootPane*>& GetRootPanes() const { return m_rootPanes; }
    /// The client area changed by delta: every anchored root pane, the last first, moves or
    /// stretches with the sides it follows.
    void ResizeRootPanes(const QPoint& delta);

    /// Unique per window and never reused; the docking pane's identifier.
    [[nodiscard]] int GetNumber() const { return m_number; }
    [[nodiscard]] QCommander* GetFocusCommander() const { return m_focusCommander; }
    [[nodiscard]] QWindowContainer* GetContainer() const { return m_container; }

    /// The docking layer sets the pane when it docks the window and clears it when it undocks.
    void SetDockingPane(DockingPane* pane) { m_dockingPane = pane; }
    [[nodiscard]] DockingPane* GetDockingPane() const { return m_dockingPane; }
    [[nodiscard]] bool IsDocked() const { return m_dockingPane != nullptr; }

protected:
    /// Takes the native window (null: none); with owns the window deletes it. Its outer and
    /// client sizes become the stored ones.
    void AttachPeer(QWindowPeer* peer, bool owns);
    /// Grows the window by (dx, dy), then moves every control by the same amount.
    void MakeRoomForToolBar(int dx, int dy);
    /// Empties the root-pane list, then deletes the panes that were in it, the last first.
    void DeleteRootPanes();
    /// Null: the window itself.
    void SetFocusCommander(QCommander* commander);
    /// The window's place is its own (a remembered one): the first Show keeps it.
    void KeepPlacement() { m_placement = Placement::Set; }

private:
    friend class QWindowContainer;

    /// Repaints the native window now when due; else makes sure a repaint runs when it is due.
    void RefreshNative();
    static void RefreshWhenDue(void* window);

    /// How the window got its place before it was first shown.
    enum class Placement : std::uint8_t
    {
        None,
        CentredOnMainFrame, // centred again at the first Show: size and frame may have changed
        Set,
    };

    bool m_visible = false;
    Placement m_placement = Placement::None;
    bool m_shownOnce = false;
    QCommander* m_focusCommander; // not owned; the window itself by default
    QPoint m_size;
    QPoint m_clientSize;
    QPoint m_minSize{100, 50};
    QPoint m_maxSize{10000, 10000};
    NDynamicArray<RootPane*> m_rootPanes; // not owned
    int m_number;
    QWindowContainer* m_container = nullptr; // not owned
    QWindowPeer* m_peer = nullptr;           // owned when m_ownsPeer
    bool m_ownsPeer = true;
    QClock::TimePoint m_refreshDue; // the throttle: no repaint before this time
    QColor m_backgroundColor{255, 255, 255, 1};
    QColor m_textColor{0, 0, 0, 1};
    std::optional<QColor> m_brush; // the background brush's colour; none without a brush
    std::unique_ptr<ToolBar> m_toolBar;
    DockingPane* m_dockingPane = nullptr; // not owned; null while the window floats
};

/// A window's toolbar as the window uses it; the toolbar layer implements it.
class QBaseWindow::ToolBar
{
public:
    virtual ~ToolBar() = default;
    /// The full width at the toolbar's natural height.
    virtual void SetWidth(int width) = 0;
    [[nodiscard]] virtual int GetHeight() = 0;
    virtual void Redraw() = 0;
};

/// A root pane hosted in a window, as the window uses it; the root pane implements it.
class QBaseWindow::RootPane
{
public:
    virtual ~RootPane() = default;
    /// Whether the pane lets its window close.
    [[nodiscard]] virtual bool CanClose() = 0;
    /// The sides the pane follows, copied from its placeholder; none for a pane made at an
    /// explicit rectangle.
    [[nodiscard]] virtual Anchors GetAnchors() = 0;
    /// Its native window's rectangle in the window's client coordinates.
    [[nodiscard]] virtual QRect GetPaneRect() = 0;
    /// Moves and sizes its native window without repainting, invalidates all of it and takes
    /// the new size.
    virtual void PlacePane(const QRect& rect) = 0;
};

/// The docking pane that holds a docked window, as the window uses it; the docking layer
/// implements it, and sets and clears the window's pane.
class QBaseWindow::DockingPane
{
public:
    virtual ~DockingPane() = default;
    /// Shows, selects and activates the pane; sets the window's visible flag.
    virtual void Show() = 0;
    /// Hides the pane; clears the window's visible flag.
    virtual void Hide() = 0;
    virtual void SetTitle(const NBaseString& title) = 0;
    [[nodiscard]] virtual bool IsMinimized() = 0;
    virtual void Minimize() = 0;
    /// The window is being destroyed: the pane lets it go and clears the window's pane.
    virtual void Undock(QBaseWindow& window) = 0;
};
