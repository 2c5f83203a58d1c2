#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "ui/QClock.h"
#include "view/NMouseEvent.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"
#include "view/QRootPane.h"

#include "WithChildren.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Stand-ins for what the native and drawing layers give the view tree: a root-pane peer that
// keeps its state and logs what reaches the native window, a drawing context that logs what is
// drawn, the pointer and keyboard, a clock, and views that log what they are told.

using Log = std::vector<std::string>;

inline std::string Str(const QPoint& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

inline std::string Str(const QRect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

/// The native window of a root pane. Its client area sits at screenOffset on the screen; scroll
/// positions are clamped to their range and page as native bars do.
class FakeRootPanePeer : public QRootPane::Peer
{
public:
    explicit FakeRootPanePeer(const QPoint& size) : clientSize(size) {}

    QPoint GetClientSize() override { return clientSize; }
    void Invalidate(const QRect& rect) override { invalidated.push_back(rect); }
    void Validate(const QRect& rect) override { validated.push_back(rect); }
    QPoint ClientToScreen(const QPoint& point) override { return point + screenOffset; }
    QPoint ScreenToClient(const QPoint& point) override { return point - screenOffset; }
    bool HasFocus() override { return focused; }
    bool ContainsScreenPoint(const QPoint& point) override
    {
        const QPoint client = point - screenOffset;
        return visible && client.x >= 0 && client.y >= 0 && client.x < clientSize.x &&
               client.y < clientSize.y;
    }
    QRect GetRectInParent() override { return rectInParent; }
    void Place(const QRect& rect) override
    {
        rectInParent = rect;
        clientSize = rect.GetSize();
    }

    int GetScrollPosition(QRootPane::ScrollBar bar) override { return position[Index(bar)]; }
    void SetScrollPosition(QRootPane::ScrollBar bar, int value) override
    {
        const QRootPane::ScrollRange& r = range[Index(bar)];
        const int highest = std::max(r.minimum, r.maximum - std::max(r.page, 1) + 1);
        position[Index(bar)] = std::clamp(value, r.minimum, highest);
    }
    QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar bar) override
    {
        return range[Index(bar)];
    }
    void SetScrollRange(QRootPane::ScrollBar bar, const QRootPane::ScrollRange& r) override
    {
        range[Index(bar)] = r;
        ++rangeChanges;
    }
    void ScrollPixels(const QPoint& delta) override { scrolled.push_back(delta); }

    static int Index(QRootPane::ScrollBar bar) { return bar == QRootPane::ScrollBar::Vertical; }

    QPoint clientSize;
    QPoint screenOffset{1000, 500};
    QRect rectInParent;
    bool focused = false;
    bool visible = true;
    int position[2] = {0, 0};
    QRootPane::ScrollRange range[2];
    int rangeChanges = 0;
    std::vector<QRect> invalidated;
    std::vector<QRect> validated;
    std::vector<QPoint> scrolled;
};

/// Makes FakeRootPanePeers of the requested size (mainViewSize over the main view window);
/// installed while it lives. The last peer made stays reachable.
class FakeRootPanePeerFactory : public QRootPane::PeerFactory
{
public:
    FakeRootPanePeerFactory() : m_previous(QRootPane::InstallPeerFactory(this)) {}
    FakeRootPanePeerFactory(const FakeRootPanePeerFactory&) = delete;
    FakeRootPanePeerFactory& operator=(const FakeRootPanePeerFactory&) = delete;
    ~FakeRootPanePeerFactory() override { QRootPane::InstallPeerFactory(m_previous); }

    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow* window, bool, bool,
                                            const QPoint& position, const QPoint& size) override
    {
        if (refuse)
            return nullptr;
        const QPoint client = window != nullptr ? size : mainViewSize;
        auto peer = std::make_unique<FakeRootPanePeer>(client);
        peer->rectInParent =
            QRect(position.x, position.y, position.x + client.x - 1, position.y + client.y - 1);
        last = peer.get();
        return peer;
    }

    QPoint mainViewSize{640, 480};
    bool refuse = false;
    FakeRootPanePeer* last = nullptr; // owned by its pane

private:
    QRootPane::PeerFactory* m_previous;
};

/// Logs every drawing operation with the view it draws in ("name: op ..."); the clip and origin
/// are logged whenever a view is set. Rectangles are as passed (own coordinates).
class RecordingDrawContext : public QDrawContext
{
public:
    RecordingDrawContext(NBaseView& view, Log& log) : QDrawContext(&view), m_log(log)
    {
        m_log.push_back("context for " + NameOf(&view));
    }
    ~RecordingDrawContext() override { m_log.push_back("context released"); }

    void SetPenRGB(const QColor& color, int width) override
    {
        m_log.push_back("pen " + std::to_string(color.red) + "," + std::to_string(color.green) +
                        "," + std::to_string(color.blue) + " w" + std::to_string(width));
    }
    void DrawLine(const QPoint& from, const QPoint& to) override
    {
        m_log.push_back("line " + Str(from) + "-" + Str(to));
    }
    void FillRectRGB(const QRect& rect, const QColor& color) override
    {
        m_log.push_back("fill " + Str(rect) + " " + std::to_string(color.red) + "," +
                        std::to_string(color.green) + "," + std::to_string(color.blue));
    }

    /// The view's name when it is a NamedView, else "?".
    static std::string NameOf(const NBaseView* view);

private:
    Log& m_log;
};

/// Makes RecordingDrawContexts that log into log; installed while it lives.
class RecordingDrawContextFactory : public QDrawContext::Factory
{
public:
    explicit RecordingDrawContextFactory(Log& log)
        : m_log(log), m_previous(QDrawContext::Install(this))
    {
    }
    RecordingDrawContextFactory(const RecordingDrawContextFactory&) = delete;
    RecordingDrawContextFactory& operator=(const RecordingDrawContextFactory&) = delete;
    ~RecordingDrawContextFactory() override { QDrawContext::Install(m_previous); }

    std::unique_ptr<QDrawContext> Create(NBaseView& view) override
    {
        return std::make_unique<RecordingDrawContext>(view, m_log);
    }

private:
    Log& m_log;
    QDrawContext::Factory* m_previous;
};

/// The pointer and keyboard; installed while it lives.
class FakeInputDevice : public QInputDevice
{
public:
    FakeInputDevice() : m_previous(QInputDevice::Install(this)) {}
    ~FakeInputDevice() override { QInputDevice::Install(m_previous); }

    bool GetMouseState(QPoint& point) override
    {
        point = screenPoint;
        return buttonDown;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int) override { return false; }

    QPoint screenPoint;
    bool buttonDown = false;
    int keys = 0;

private:
    QInputDevice* m_previous;
};

/// Time that moves only when told; installed as the clock while it lives.
class FakeClock : public QClock
{
public:
    FakeClock() : m_previous(QClock::Install(this)) {}
    ~FakeClock() override { QClock::Install(m_previous); }

    TimePoint Now() override { return now; }
    void Advance(double seconds)
    {
        now +=
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
    }

    TimePoint now{std::chrono::hours(1)};

private:
    QClock* m_previous;
};

/// A view that logs what it is told ("name: what"). It can take presses, wheels and keys,
/// handle moves, and place itself by anchors.
class NamedView : public WithChildren<NView>
{
public:
    using RuntimeClass = TRuntimeClass<NamedView, NView>;
    static inline const NRuntimeInfo s_runtimeInfo{"NamedView"};
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    NamedView(std::string viewName, Log& viewLog)
        : WithChildren<NView>(nullptr), name(std::move(viewName)), log(viewLog)
    {
    }

    /// Registers with parent and takes rect (relative to the parent).
    void AttachTo(NBaseView& parent, const QRect& rect)
    {
        SetParent(&parent);
        SetRect(rect);
    }

    void Draw(QDrawContext& context, const QRect& rect) override
    {
        log.push_back(name + ": draw " + Str(rect) + " clip " + Str(context.GetClip()));
        if (onDraw)
            onDraw();
    }
    bool ClipsChildren() const override { return clips; }
    void OnMouseMove(const NMouseEvent& event, bool& handled) override
    {
        log.push_back(name + ": move " + Str(event.point));
        handled = handlesMoves;
    }
    void OnMouseLeave() override { log.push_back(name + ": leave"); }
    bool OnMouseDown(const NMouseEvent& event) override
    {
        if (!takesPresses)
            return NView::OnMouseDown(event);
        log.push_back(name + ": down " + Str(event.point) + " button " +
                      std::to_string(event.button) + " from " +
                      RecordingDrawContext::NameOf(event.view));
        return true;
    }
    bool OnMouseWheel(const NMouseEvent& event) override
    {
        if (!takesWheel)
            return NView::OnMouseWheel(event);
        log.push_back(name + ": wheel " + std::to_string(event.GetNotches()));
        return true;
    }
    bool OnKeyDown(int key) override
    {
        if (!takesKeys)
            return NView::OnKeyDown(key);
        log.push_back(name + ": key " + std::to_string(key));
        return true;
    }
    bool GetAnchors(QRect& out) const override
    {
        out = anchors;
        return anchored;
    }
    void OnResized() override { log.push_back(name + ": resized " + Str(GetSize())); }

    std::string name;
    Log& log;
    bool handlesMoves = false;
    bool takesPresses = false;
    bool takesWheel = false;
    bool takesKeys = false;
    bool anchored = false;
    bool clips = true;
    QRect anchors;
    std::function<void()> onDraw;
};

/// A root pane with children, hosted in no window (over the main view window).
class TestPane : public WithChildren<QRootPane>
{
public:
    TestPane() : WithChildren<QRootPane>(false, false) {}
};

inline std::string RecordingDrawContext::NameOf(const NBaseView* view)
{
    if (view == nullptr)
        return "none";
    if (const auto* named = static_cast<const NamedView*>(
            const_cast<NBaseView*>(view)->RuntimeCast(NamedView::s_runtimeInfo)))
        return named->name;
    if (const_cast<NBaseView*>(view)->RuntimeCast(QRootPane::s_runtimeInfo) != nullptr)
        return "pane";
    return "?";
}
