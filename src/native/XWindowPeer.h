#pragma once

#include "ui/QWindowPeer.h"

class wxFrame;
class wxPanel;
class wxWindow;

/// The native window of a window or dialog: a wxFrame with a client wxPanel, owned by its
/// parent's native window or the main frame (it floats above its owner and has no taskbar entry
/// of its own). It reports size changes, the end of the user's moves and resizes, the close box
/// and menu commands back to its window, as QWindowPeer describes. User-interface thread only.
class XWindowPeer : public QWindowPeer
{
public:
    /// Builds XWindowPeers; the application installs one.
    class Factory : public QWindowPeer::Factory
    {
    public:
        [[nodiscard]] std::unique_ptr<QWindowPeer>
        Create(QBaseWindow& window, const QWindowResource& resource, QBaseWindow* parent) override;
    };

    /// A hidden frame for window, owned by owner (null: none).
    XWindowPeer(QBaseWindow& window, wxWindow* owner);
    /// Destroys the frame.
    ~XWindowPeer() override;

    void ShowAndActivate() override;
    void Hide() override;
    void ShowMinimized() override;
    void ShowMaximized() override;
    void ShowRestored() override;
    [[nodiscard]] bool IsMinimized() override;
    void Enable(bool enable) override;

    void SetTitle(const NBaseString& title) override;
    void GetTitle(NString& out) override;
    bool SetMessageText(const NBaseString& text) override;
    void GetMessageText(NString& out) override;

    [[nodiscard]] QRect GetRect(bool inParent) override;
    [[nodiscard]] QPoint GetClientSize() override;
    void Move(const QPoint& position, const QPoint& size) override;
    void Redraw() override;

    /// The frame; null once it was destroyed.
    [[nodiscard]] wxFrame* GetFrame() const;
    [[nodiscard]] wxPanel* GetClientPanel() const;

    /// The native window of window's peer when it is one of ours; null otherwise.
    [[nodiscard]] static wxWindow* GetNativeWindow(const QBaseWindow* window);

private:
    class Frame;
    friend class Frame;

    /// The frame is going by other means than this peer's destruction.
    void OnFrameDestroyed();

    QBaseWindow& m_window;
    Frame* m_frame; // destroyed with the peer; null when it went by other means
};
