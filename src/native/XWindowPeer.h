#pragma once

#include "native/XResourceBinding.h"
#include "ui/QWindowPeer.h"

#include <vector>

struct DialogTemplate;
class wxFrame;
class wxKeyEvent;
class wxPanel;
class wxTopLevelWindow;
class wxWindow;

/// The native window of a window: a wxFrame with a client wxPanel, owned by its parent's native
/// window or the main frame (it floats above its owner and has no taskbar entry of its own),
/// built hidden from the window's dialog resource with its controls bound. It reports size
/// changes, the end of the user's moves and resizes, the close box and menu commands back to
/// its window, as QWindowPeer describes; Enter and Esc on the client panel act as the dialog
/// keys. User-interface thread only.
class XWindowPeer : public QWindowPeer
{
public:
    /// Builds the peers of windows, and of dialogs (XDialogPeer); the application installs one.
    class Factory : public QWindowPeer::Factory
    {
    public:
        /// Made when the toolkit has started: installs the compact control style before any
        /// control exists (wx keeps the first button's size as every button's minimum).
        Factory();
        /// The resource must exist (the assertion otherwise).
        [[nodiscard]] std::unique_ptr<QWindowPeer>
        Create(QBaseWindow& window, const QWindowResource& resource, QBaseWindow* parent) override;
    };

    /// A hidden frame for window, owned by owner (null: none), built from dialog (null: an
    /// empty frame).
    XWindowPeer(QBaseWindow& window, wxWindow* owner, const DialogTemplate* dialog);
    /// Destroys the native window.
    ~XWindowPeer() override;

    void ShowAndActivate() override;
    void ShowWithoutActivating() override;
    void Hide() override;
    void ShowMinimized() override;
    void ShowMaximized() override;
    void ShowRestored() override;
    [[nodiscard]] bool IsMinimized() override;
    void Enable(bool enable) override;

    void SetTitle(const NBaseString& title) override;
    void GetTitle(NString& out) override;
    /// The text of the control 1001 of the window's resource.
    bool SetMessageText(const NBaseString& text) override;
    void GetMessageText(NString& out) override;

    [[nodiscard]] QRect GetRect(bool inParent) override;
    [[nodiscard]] QPoint GetClientSize() override;
    void Move(const QPoint& position, const QPoint& size) override;
    void GrowClientArea(const QPoint& delta) override;
    void Redraw() override;
    void RedrawPending() override;
    void SetColors(const QColor& background, const QColor& text) override;
    /// Its client panel was adopted by a splitter of another window.
    [[nodiscard]] bool IsInSplitter() override;
    /// A QToolBar over an XToolBar at the top of the client panel.
    [[nodiscard]] std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override;
    /// A wxStaticText and a horizontal wxScrollBar in the client panel.
    [[nodiscard]] QCaptionPeer* CreateTextPeer(const QRect& rect, const NBaseString& text,
                                               bool rightAligned) override;
    [[nodiscard]] QSliderPeer* CreateSliderPeer(const QRect& rect) override;
    [[nodiscard]] QTrackBarPeer* CreateTrackBarPeer(const QRect& rect,
                                                    const QColor& background) override;

    /// The frame or dialog; null once it was destroyed.
    [[nodiscard]] wxTopLevelWindow* GetTopLevel() const;
    /// The frame; null for a dialog and once it was destroyed.
    [[nodiscard]] wxFrame* GetFrame() const;
    [[nodiscard]] wxPanel* GetClientPanel() const;
    /// The wx window the binding made for the control with that identifier, the last bound
    /// first; null when none (or when it went away).
    [[nodiscard]] wxWindow* FindNativeControl(int identifier) const;
    /// The controls the binding made, in template order.
    [[nodiscard]] const std::vector<XResourceBinding::BoundControl>& GetBoundControls() const
    {
        return m_bound;
    }
    /// The base units the window's controls were laid out with.
    [[nodiscard]] const XResourceBinding::BaseUnits& GetBaseUnits() const { return m_units; }
    /// The client size that holds every shown control as the window lays them out now, with
    /// the smallest left and top margins of its layout repeated on the right and at the bottom;
    /// (0, 0) without controls. Controls that follow no far side keep their place whatever the
    /// size, so a window sized below its resource may need more than its own client area.
    [[nodiscard]] wxSize GetLayoutExtent() const;

    /// The native window of window's peer when it is one of ours; null otherwise.
    [[nodiscard]] static wxWindow* GetNativeWindow(const QBaseWindow* window);
    /// Where a dialog for window goes: its native window, else the main frame while it is
    /// shown, else null.
    [[nodiscard]] static wxWindow* GetDialogParent(const QBaseWindow* window);

    /// Lets the toolkit lay out and paint what waits (size, show and paint events only: keys
    /// and clicks stay queued for the Esc poll), from a busy operation on the user-interface
    /// thread, before the main loop runs too.
    static void YieldToLayoutAndPaint();

    /// A command that no control handles (menus, toolbars, Enter and Esc without their
    /// button): the pending edit is delivered, a new undo batch opened, then the window gets
    /// QMessage(identifier, propagate set). True when it was handled.
    static bool SendWindowCommand(QBaseWindow& window, int identifier);

protected:
    enum class Kind
    {
        Frame,
        Dialog,
    };
    XWindowPeer(QBaseWindow& window, wxWindow* owner, const DialogTemplate* dialog, Kind kind);

    /// The default push button's identifier; -1 when none.
    [[nodiscard]] int GetDefaultId() const { return m_defaultId; }
    /// Makes the button with that identifier the default one, in look too.
    void SetDefaultId(int identifier);

private:
    class Native;
    template <class Base> class NativeWindow;

    void Build(const DialogTemplate& dialog);
    /// Gives the labels made too narrow by the dialog units the width of their texts
    /// (FitLabelWidth); the controls tied to the right edge follow a client area grown for them.
    void FitLabels();
    /// Enter and Esc: the command of the default button (else 1) or of 2; false when the key
    /// is not one of them or stays with the focused control.
    bool HandleDialogKey(const wxKeyEvent& event);
    /// The native window is going by other means than this peer's destruction.
    void OnNativeDestroyed();

    QBaseWindow& m_window;
    Native* m_native; // destroyed with the peer; null when it went by other means
    XResourceBinding::BaseUnits m_units;
    std::vector<XResourceBinding::BoundControl> m_bound;
    int m_defaultId = -1;
};
