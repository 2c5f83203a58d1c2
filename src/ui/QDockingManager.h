#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "ui/QBaseWindow.h"

class NInputXML;
class NOutputXML;

/// Where the last pane of each docking kind was: side, state and whether it shared a tab
/// group.
struct DockingEntry
{
    int side;      // QDockingManager::kTop .. kBottom
    int state;     // QDockingManager::kAutoHidden, kDocked or kFloating
    bool attached; // it shared a tab group when its state was last recorded
};

/// The one docking object of the application: the docking table of the kinds of docked windows,
/// read from and written with the user preferences. User-interface thread only.
class QDockingManager
{
public:
    /// Docking kinds with a table entry: 0 .. 6. 12 is a window not docked through the table.
    static constexpr int kKindCount = 7;
    static constexpr int kNotDockedKind = 12;

    /// Sides, then the placement codes beside them.
    static constexpr int kTop = 0;
    static constexpr int kLeft = 1;
    static constexpr int kRight = 2;
    static constexpr int kBottom = 3;
    static constexpr int kAttach = 4;
    static constexpr int kFloat = 5;
    static constexpr int kNoSide = 6;

    /// Pane states.
    static constexpr int kAutoHidden = 0;
    static constexpr int kDocked = 1;
    static constexpr int kFloating = 2;

    class Pane;
    class Layer;

    /// A pane event of the toolkit, as the frame hands it to OnDockingNotify.
    struct PaneEvent
    {
        int action = 0;         // 1 floated ... 19 auto-hidden
        bool cancel = false;    // set by the handler to refuse a docking or attaching
        Pane* pane = nullptr;   // the pane the event is about
        Pane* target = nullptr; // attaching: the selected pane of the target tab group
        int side = kNoSide;     // docking and docked: the side, kAttach for none
    };

    /// The table with its defaults.
    QDockingManager();
    QDockingManager(const QDockingManager&) = delete;
    QDockingManager& operator=(const QDockingManager&) = delete;
    ~QDockingManager();

    /// The application's one manager.
    [[nodiscard]] static QDockingManager& GetDockingManager();

    /// The kind's name in the saved table, e.g. "Workspace Window" (0 <= kind < kKindCount).
    [[nodiscard]] static const char* GetKindName(int kind);
    /// Kinds 0, 3, 6 and 8 are tool windows; every other kind is a report.
    [[nodiscard]] static bool IsToolWindowKind(int kind);

    /// The pane layer of the frame (null: none, nothing docks); not owned.
    void SetLayer(Layer* layer) { m_layer = layer; }
    [[nodiscard]] Layer* GetLayer() const { return m_layer; }

    /// Puts a window into the current sheet's window container; the sheets install it.
    using SheetAdder = void (*)(QBaseWindow& window);
    /// Installs adder (null: none) and answers the one it replaces.
    static SheetAdder InstallSheetAdder(SheetAdder adder);

    /// Docks a window of kind 0 .. 6 that has no pane yet as a pane of its kind: attached as a
    /// tab to an open pane of another window of its kind, else at the kind's side (next to the
    /// image area with besideImageArea), else to an open pane where the kind was last; a new
    /// pane without a target floats or auto-hides as the kind's state says. With addToSheet the
    /// window first joins the current sheet's windows (the installed adder), so that it follows
    /// the sheet's visibility.
    void DockWindow(QBaseWindow& window, bool addToSheet, bool besideImageArea);
    /// The same with the docking kind of other.
    void DockWindowAs(QBaseWindow& window, const QBaseWindow& other, bool addToSheet,
                      bool besideImageArea);
    /// Gives the window's native window back and clears the links; the pane is destroyed unless
    /// the application is closing (the toolkit then takes it down with the frame).
    void UndockWindow(QBaseWindow& window);

    /// kNoSide without a pane, kFloat when it floats, else its side.
    [[nodiscard]] static int GetPaneDirection(const QBaseWindow& window);
    /// From the application's last window to its first: the open pane of the first window of
    /// that kind; null when none.
    [[nodiscard]] static Pane* FindPaneOfKind(int kind);
    /// The same for the first open pane at that direction (GetPaneDirection).
    [[nodiscard]] static Pane* FindPaneAtDirection(int code);
    /// A tool window only at the left, a report anywhere but the left; with a target, only a
    /// pane of the same group.
    [[nodiscard]] static bool CanPlacePane(const Pane& pane, const Pane* target, int side);
    /// Only the pane FindPaneOfKind answers for its kind records: code (the target's direction
    /// when there is a target) 5 makes the state floating, any other docked and a side (0 .. 3)
    /// the side; in a tab group, attached says whether the group holds more than one pane.
    void RecordPaneState(Pane& pane, int code, const Pane* target);
    /// The frame's handler of the toolkit's docking notifications: kind 4 is a pane event (its
    /// reactions set the event's cancel flag or record the pane's place); others give 0.
    int OnDockingNotify(int kind, PaneEvent& event);

    /// The option bits of the window flags: bit 0 cannot close, bit 1 and 2 cannot float; bit
    /// 3 hides the size caption buttons.
    static void SetPaneFlags(Pane& pane, int flags);
    /// The pane's context menu at the screen point: "Dock" for a floating pane that may dock,
    /// "Undock" for a docked one that may float, "Close All" (unless noCloseAll) when it may
    /// close. -1 without a menu (no pane, not open, locked); else the command chosen (0: none),
    /// carried out on the pane's tab group.
    int ShowPaneMenu(bool noCloseAll, Pane* pane, const QPoint& point);
    /// Each pane that may close gets the closing event and, unless it was cancelled, the closed
    /// event (which closes its window).
    void CloseAllPanes(const NDynamicArray<Pane*>& panes);

    /// Floats the pane (its tab group when it has one) at rect; a pane alone in its group with a
    /// remembered rectangle keeps rect's top-left corner and takes the remembered size.
    void FloatPaneAt(Pane& pane, const QRect& rect);

    /// Caption buttons.
    static constexpr int kCloseButton = 9457;
    static constexpr int kMenuButton = 9460;
    static constexpr int kMinimizeButton = 19920;
    static constexpr int kMaximizeButton = 19921;
    static constexpr int kRestoreButton = 19922;
    /// Whether the pane shows the button; only for the menu and the three size buttons.
    [[nodiscard]] static bool GetCaptionButtonState(Pane& pane, int button);
    /// Minimize pins the pane's group to the edge, Maximize and Restore SetPaneMaximized; false
    /// for other buttons, which are the toolkit's.
    bool OnCaptionButton(Pane& pane, int button);
    /// Floating: its frame zoomed or restored. Auto-hidden: its slid-out window; restoring a pane
    /// maximised from docked docks it again. Docked: pinned to the edge, slid out and treated as
    /// auto-hidden (maximising marks it maximised from docked). The window hears of it.
    void SetPaneMaximized(Pane& pane, bool maximize);

    /// The pane of a docked window; null when the window has none.
    [[nodiscard]] static Pane* PaneOf(const QBaseWindow& window);
    /// Floating: its frame maximised. Auto-hidden: slid out. Docked: never.
    [[nodiscard]] static bool IsPaneExpanded(Pane& pane);
    /// False when the window is not docked.
    [[nodiscard]] static bool IsPaneExpanded(const QBaseWindow& window);
    /// Floating: its frame maximised or restored. Auto-hidden: slid out, or in (one maximised
    /// from docked is restored and docks again). Docked: expanding maximises it as
    /// SetPaneMaximized does (pinned to its edge and slid out at full size); collapsing leaves it.
    /// Then the window hears of it (OnDockingStateChanged, OnPaneStateChanged).
    void SetPaneExpanded(Pane& pane, bool expand);
    /// Nothing when the window is not docked.
    void SetPaneExpanded(QBaseWindow& window, bool expand);
    /// The window's pane takes the option bits of SetPaneFlags; nothing when it is not docked.
    static void SetPaneOptions(QBaseWindow& window, int options);

    /// The entry of kind (0 <= kind < kKindCount).
    [[nodiscard]] const DockingEntry& GetEntry(int kind) const { return m_table[kind]; }

    /// The table as the parameter list "Docking" under the writer's current element.
    void WriteDockingState(NOutputXML& writer) const;
    /// From the "Docking" element under the reader's current element: each sub-list holding its
    /// three values replaces its kind's entry; a missing element or sub-list, or one without all
    /// three values, leaves the entry. An unreadable value is reported as parameters report it.
    /// The reader's cursor does not move.
    void ReadDockingState(NInputXML& reader);

private:
    /// SetPaneMaximized without telling the window.
    void MaximizePane(Pane& pane, bool maximize);
    /// The window of the pane hears that its pane changed.
    static void TellWindow(Pane& pane);

    void DockAsKind(QBaseWindow& window, int kind, bool besideImageArea);
    /// Makes the pane for the window and places it: code 0, 2 or 3 docks it at that side (of
    /// target, else of the frame), 4 with a target attaches it, anything else docks it left.
    Pane* CreateWindowPane(QBaseWindow& window, int code, Pane* target, bool besideImageArea);

    DockingEntry m_table[kKindCount];
    Layer* m_layer = nullptr; // not owned
    Pane* m_attachTarget = nullptr; // the target an allowed attaching names, until attached
};

/// The pane of one docked window in the toolkit's layout. The layer makes it; it keeps the
/// program's flags and answers what the toolkit knows.
class QDockingManager::Pane : public QBaseWindow::DockingPane
{
public:
    explicit Pane(QBaseWindow& window, int creationSide)
        : m_window(&window), m_creationSide(creationSide)
    {
    }

    /// Whether the pane is in the layout (not closed).
    [[nodiscard]] virtual bool IsOpen() = 0;
    [[nodiscard]] virtual bool IsFloating() = 0;
    /// Its side, kNoSide when it is not docked at one.
    [[nodiscard]] virtual int GetSide() = 0;
    /// The panes of its tab group, in order; 0 when it lies in none.
    [[nodiscard]] virtual int GetGroupCount() = 0;
    /// Its screen rectangle (of the tab group it lies in, when it does).
    [[nodiscard]] virtual QRect GetScreenRect() = 0;
    /// Pinned to the frame's edge (in the auto-hide bar).
    [[nodiscard]] virtual bool IsAutoHidden() = 0;
    /// In the auto-hide bar and slid out over the frame.
    [[nodiscard]] virtual bool IsSlidOut() = 0;
    /// Its floating frame zoomed, or its slid-out window maximised.
    [[nodiscard]] virtual bool IsMaximized() = 0;
    /// out emptied, then the panes of its tab group in order (none when it lies in none);
    /// answers the group's selected pane (null when none).
    virtual Pane* GetGroup(NDynamicArray<Pane*>& out) = 0;

    /// The window is being destroyed: its manager undocks it.
    void Undock(QBaseWindow& window) override;

    /// Null once undocked.
    [[nodiscard]] QBaseWindow* GetWindow() const { return m_window; }
    void ClearWindow() { m_window = nullptr; }
    [[nodiscard]] int GetCreationSide() const { return m_creationSide; }

    /// The option word: kCannotClose, kCannotFloat, kCannotDock.
    [[nodiscard]] int GetOptions() const { return m_options; }
    [[nodiscard]] bool CanClose() const { return (m_options & kCannotClose) == 0; }
    /// Cannot move (float when docked, dock when floating) and cannot close: no menu.
    [[nodiscard]] bool IsLocked();

    static constexpr int kCannotClose = 1;
    static constexpr int kCannotFloat = 4;
    static constexpr int kCannotDock = 0x20;

    bool expanded = false;     // slid out of the auto-hide bar
    bool floated = false;      // a floated event was handled since it last docked
    bool maximizedFromDocked = false; // restoring docks it again
    bool noSizeButtons = false;       // no Minimize, Maximize or Restore caption buttons
    bool wasAutoHidden = false;       // when it was hidden with the others
    QRect rememberedRect{0, 0, -1, -1};

private:
    friend class QDockingManager;

    QBaseWindow* m_window; // not owned
    int m_creationSide;
    QDockingManager* m_manager = nullptr; // not owned; the one that docked the window
    int m_options = 0;
};

/// The toolkit's docking panes of the main frame, as the manager drives them.
class QDockingManager::Layer
{
public:
    virtual ~Layer() = default;
    /// A pane showing the window's native window, which loses its caption and sizing frame,
    /// with the window's title as caption, docked at side; owned by the layer. The window and
    /// the pane are not linked yet.
    [[nodiscard]] virtual Pane* CreatePane(QBaseWindow& window, int side) = 0;
    /// Docks the pane at side of relativeTo's place, of the image area with besideImageArea, else
    /// of the frame.
    virtual void DockPane(Pane& pane, int side, Pane* relativeTo, bool besideImageArea) = 0;
    /// Makes the pane a tab of target's tab group.
    virtual void AttachPane(Pane& pane, Pane& target) = 0;
    virtual void FloatPane(Pane& pane, const QRect& rect) = 0;
    /// Into the auto-hide bar, or back out of it.
    virtual void ToggleAutoHide(Pane& pane) = 0;
    /// The window gets its native window back (caption and frame too).
    virtual void ReleaseWindow(Pane& pane, QBaseWindow& window) = 0;
    /// Takes the pane out of the layout and deletes it.
    virtual void DestroyPane(Pane& pane) = 0;
    /// Floats the pane's tab group, all its panes.
    virtual void FloatGroup(Pane& pane) = 0;
    /// Docks the pane (its tab group) again where it was docked.
    virtual void Redock(Pane& pane) = 0;
    /// Shows the pane slid out of the auto-hide bar.
    virtual void SlideOut(Pane& pane) = 0;
    /// Back into the auto-hide bar when the pane is slid out.
    virtual void SlideIn(Pane& pane) = 0;
    /// Zooms or restores the floating frame, or the slid-out window, of the pane.
    virtual void SetMaximized(Pane& pane, bool maximize) = 0;
    /// Takes the pane out of its tab group or parent, keeping it for a later Show.
    virtual void Detach(Pane& pane) = 0;
};
