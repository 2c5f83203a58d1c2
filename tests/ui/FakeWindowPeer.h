#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "ui/QBaseWindow.h"
#include "ui/QClock.h"
#include "ui/QControl.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "ui/QWindowPeer.h"

#include "FakeRangePeers.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Stand-ins for what the native and docking layers give a window: a peer that keeps its state
// and logs what changes it, its factory, a toolbar, a docking pane and root panes.

using Events = std::vector<std::string>;

inline std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

class FakePeerFactory;

/// A native window: its client area is the outer rectangle less a fixed frame, and empty while
/// it is minimised. It changes nothing on its own and reports nothing back.
class FakeWindowPeer : public QWindowPeer
{
public:
    /// Border and caption: outer size minus client size.
    static constexpr QPoint kFrame{8, 30};

    explicit FakeWindowPeer(FakePeerFactory& factory);
    ~FakeWindowPeer() override;

    void ShowAndActivate() override
    {
        shown = true;
        minimized = false;
        events.push_back("show");
    }
    void ShowWithoutActivating() override
    {
        shown = true;
        minimized = false;
        events.push_back("show inactive");
    }
    void Hide() override
    {
        shown = false;
        events.push_back("hide");
    }
    void ShowMinimized() override
    {
        minimized = true;
        events.push_back("minimise");
    }
    void ShowMaximized() override
    {
        minimized = false;
        events.push_back("maximise");
    }
    void ShowRestored() override
    {
        minimized = false;
        events.push_back("restore");
    }
    bool IsMinimized() override { return minimized; }
    void Enable(bool enable) override { events.push_back(enable ? "enable" : "disable"); }

    void SetTitle(const NBaseString& text) override
    {
        title = text;
        events.push_back("title " + Std(text));
    }
    void GetTitle(NString& out) override { out = title; }
    bool SetMessageText(const NBaseString& text) override
    {
        if (!hasMessageLine)
            return false;
        message = text;
        return true;
    }
    void GetMessageText(NString& out) override
    {
        out.Clear();
        if (hasMessageLine)
            out = message;
    }

    QRect GetRect(bool /*inParent*/) override { return rect; }
    QPoint GetClientSize() override { return minimized ? QPoint() : rect.GetSize() - kFrame; }
    void Move(const QPoint& position, const QPoint& size) override
    {
        rect = QRect(position.x, position.y, position.x + size.x - 1, position.y + size.y - 1);
        events.push_back("move " + std::to_string(position.x) + "," + std::to_string(position.y) +
                         " " + std::to_string(size.x) + "x" + std::to_string(size.y));
    }
    void Redraw() override { redraws.push_back(QClock::GetNow()); }
    void SetColors(const QColor& background, const QColor& text) override
    {
        colors.push_back({background, text});
    }

    bool IsInSplitter() override { return inSplitter; }
    std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override;
    QCaptionPeer* CreateTextPeer(const QRect&, const NBaseString& text, bool) override
    {
        return new fake_range::CaptionPeer(text.GetText());
    }
    QSliderPeer* CreateSliderPeer(const QRect&) override { return new fake_range::SliderPeer(); }

    QRect rect;
    bool shown = false;
    bool minimized = false;
    bool inSplitter = false;
    bool hasMessageLine = true;
    int toolBarHeight = 0; // 0: the peer has no toolbar
    NString title;
    NString message;
    Events events;
    std::vector<QClock::TimePoint> redraws;
    std::vector<std::pair<QColor, QColor>> colors; // background, text per SetColors

private:
    FakePeerFactory& m_factory;
};

/// Installed while it lives; every peer starts with the same rectangle.
class FakePeerFactory : public QWindowPeer::Factory
{
public:
    FakePeerFactory() : m_previous(QWindowPeer::Install(this)) {}
    FakePeerFactory(const FakePeerFactory&) = delete;
    FakePeerFactory& operator=(const FakePeerFactory&) = delete;
    ~FakePeerFactory() override { QWindowPeer::Install(m_previous); }

    std::unique_ptr<QWindowPeer> Create(QBaseWindow& /*window*/,
                                        const QWindowResource& /*resource*/,
                                        QBaseWindow* /*parent*/) override
    {
        auto peer = std::make_unique<FakeWindowPeer>(*this);
        peer->rect = initialRect;
        peer->toolBarHeight = toolBarHeight;
        return peer;
    }

    QRect initialRect{0, 0, 199, 99};
    int toolBarHeight = 0;
    int alive = 0; // peers not yet destroyed

private:
    QWindowPeer::Factory* m_previous;
};

inline FakeWindowPeer::FakeWindowPeer(FakePeerFactory& factory) : m_factory(factory)
{
    ++m_factory.alive;
}

inline FakeWindowPeer::~FakeWindowPeer()
{
    --m_factory.alive;
}

/// Logs into its peer's events.
class FakeToolBar : public QBaseWindow::ToolBar
{
public:
    FakeToolBar(Events& events, int height) : m_events(events), m_height(height) {}
    void SetWidth(int width) override
    {
        m_events.push_back("toolbar width " + std::to_string(width));
    }
    int GetHeight() override { return m_height; }
    void Redraw() override { m_events.push_back("toolbar redraw"); }

private:
    Events& m_events;
    int m_height;
};

inline std::unique_ptr<QBaseWindow::ToolBar> FakeWindowPeer::CreateToolBar()
{
    if (toolBarHeight <= 0)
        return nullptr;
    return std::make_unique<FakeToolBar>(events, toolBarHeight);
}

/// Docks the window while it lives (or until the window undocks); pane operations set the
/// window's visible flag as the docking layer does.
class FakeDockingPane : public QBaseWindow::DockingPane
{
public:
    explicit FakeDockingPane(QBaseWindow& window) : m_window(&window)
    {
        window.SetDockingPane(this);
    }
    ~FakeDockingPane() override
    {
        if (m_window != nullptr)
            m_window->SetDockingPane(nullptr);
    }

    void Show() override
    {
        events.push_back("show");
        m_window->SetVisibleFlag(true);
    }
    void Hide() override
    {
        events.push_back("hide");
        m_window->SetVisibleFlag(false);
    }
    void SetTitle(const NBaseString& title) override { events.push_back("title " + Std(title)); }
    bool IsMinimized() override { return minimized; }
    void Minimize() override
    {
        minimized = true;
        events.push_back("minimise");
    }
    void Undock(QBaseWindow& window) override
    {
        window.SetDockingPane(nullptr);
        m_window = nullptr;
    }

    bool minimized = false;
    Events events;

private:
    QBaseWindow* m_window; // null once undocked
};

/// A root pane that answers CanClose as told, noting each question in a shared log; it joins
/// its window when made and leaves it when deleted (windows delete the panes left).
class FakeRootPane : public QBaseWindow::RootPane
{
public:
    FakeRootPane(QBaseWindow& window, std::string name, Events& asked, bool agrees)
        : m_window(window), m_name(std::move(name)), m_asked(asked), m_agrees(agrees)
    {
        window.AddRootPane(this);
    }
    ~FakeRootPane() override { m_window.RemoveRootPane(this); }

    bool CanClose() override
    {
        m_asked.push_back(m_name);
        return m_agrees;
    }
    QBaseWindow::Anchors GetAnchors() override { return anchors; }
    QRect GetPaneRect() override { return rect; }
    void PlacePane(const QRect& r) override { rect = r; }

    QBaseWindow::Anchors anchors;
    QRect rect;

private:
    QBaseWindow& m_window;
    std::string m_name;
    Events& m_asked;
    bool m_agrees;
};

/// A window on a stand-in resource that counts the changes of its visible flag.
class TestWindow : public QWindow
{
public:
    explicit TestWindow(QWindowContainer* container, QCommander* super = nullptr,
                        bool withToolBar = false)
        : QWindow(QWindowResource(4000), super, container, withToolBar)
    {
    }

    void OnVisibilityChanged() override { ++visibilityChanges; }

    int visibilityChanges = 0;
};

inline FakeWindowPeer& PeerOf(const QBaseWindow& window)
{
    return *static_cast<FakeWindowPeer*>(window.GetPeer());
}
