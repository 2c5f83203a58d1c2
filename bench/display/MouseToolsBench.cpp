#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/ScrollingMouseTask.h"
#include "msrun/Gel.h"
#include "native/XBufferDrawContext.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "ui/QClock.h"
#include "view/DisplayPalettes.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// The mouse tools over a sheet of 8 panes of 960 x 540 in two stacks of 4, all following the
// pressed one (Shift held), their rows decoded: a scroll drag step with its redraw of the
// panes, the pointer read-out with profiles, and a magnifier step.
namespace
{
constexpr int kPaneWidth = 960;
constexpr int kPaneHeight = 540;
constexpr int kPanes = 8;
constexpr int kStackSize = 4;

Sheet* TheSheet()
{
    static int sheet = 0;
    return reinterpret_cast<Sheet*>(&sheet);
}

/// One image-pool sheet holding every pane, in two stacks; profiles shown when asked.
class SheetHost : public GelPaneHost
{
public:
    SheetState GetSheetState(const GelPane&) override
    {
        SheetState state;
        state.sheet = TheSheet();
        state.kind = 3;
        return state;
    }
    void GetSheetPanes(Sheet&, NDynamicArray<GelPane*>& out) override
    {
        for (GelPane* pane : panes)
            (void)out.Add(pane);
    }
    void GetStackPanes(const GelPane& pane, NDynamicArray<GelPane*>& out) override
    {
        const auto at = std::find(panes.begin(), panes.end(), &pane);
        const std::size_t first = at == panes.end() ? 0 : std::size_t(at - panes.begin()) /
                                                              kStackSize * kStackSize;
        for (std::size_t i = first; i < first + kStackSize && i < panes.size(); ++i)
            (void)out.Add(panes[i]);
    }
    void GetStackTitle(const GelPane&, NString& out) override { out = "Group"; }
    bool ShowsProfiles() override { return profiles; }

    std::vector<GelPane*> panes;
    bool profiles = false;
};

/// A pane's place in its stack: a shown root view with the pane as its one child, its
/// background painted around it.
class Clip : public benchrun::Screen
{
public:
    Clip() : Screen(QPoint(kPaneWidth, kPaneHeight)) {}
    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_child != nullptr ? &m_child : nullptr, m_child != nullptr ? 1 : 0);
    }
    void AddChild(NVisualObject* child) override { m_child = child; }
    void RemoveChild(NVisualObject* child) override
    {
        if (child == m_child)
            m_child = nullptr;
    }
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        FillBackgroundExcept(context, rect,
                             m_child != nullptr ? static_cast<const NView*>(m_child->RuntimeCast(
                                                      NView::s_runtimeInfo))
                                                : nullptr);
    }

private:
    NVisualObject* m_child = nullptr; // not owned
};

/// Shift held, no button, no other key.
class ShiftHeld : public QInputDevice
{
public:
    bool GetMouseState(QPoint& screenPoint) override
    {
        screenPoint = QPoint(0, 0);
        return true;
    }
    int GetModifierKeys() override { return NMouseEvent::kShift; }
    bool IsKeyDown(int) override { return false; }
};

/// A clock a second further at every reading, so that no drawing is held back by a rate limit.
class SteppingClock : public QClock
{
public:
    TimePoint Now() override
    {
        m_now += std::chrono::seconds(1);
        return m_now;
    }

private:
    TimePoint m_now{};
};

/// The sheet: each pane in a clip of its own, all drawn into one raster of a pane's size.
class World
{
public:
    World()
    {
        BuildPalettes();
        m_gel = benchrun::OpenRun();
        m_previousHost = GelPaneHost::Install(&m_host);
        m_previousDevice = QInputDevice::Install(&m_input);
        for (int i = 0; i < kPanes; ++i)
        {
            m_clips[std::size_t(i)] = std::make_unique<Clip>();
            auto pane = std::make_unique<GelPane>(*m_gel, nullptr);
            pane->SetParent(m_clips[std::size_t(i)].get());
            pane->ChangeState(NVisualObject::kVisibleNotSelected);
            // Each pane at its own place of the run, one to one; its rows decoded now.
            const QPoint offset(-(1000 + 2000 * i), -(400 + 300 * i));
            if (!benchrun::ShowFrame(*pane, ZoomScale{1.0f, 1.0f}, offset))
                throw std::runtime_error("no frame");
            m_host.panes.push_back(pane.get());
            m_panes[std::size_t(i)] = std::move(pane);
        }
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        QInputDevice::Install(m_previousDevice);
        GelPaneHost::Install(m_previousHost);
    }

    [[nodiscard]] GelPane& GetPane(int i) { return *m_panes[std::size_t(i)]; }
    [[nodiscard]] NView& GetClip(int i) { return *m_clips[std::size_t(i)]; }
    [[nodiscard]] SheetHost& GetHost() { return m_host; }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }

    /// The pane's point under the clip's point.
    [[nodiscard]] QPoint PanePoint(int i, const QPoint& inClip)
    {
        return inClip - GetPane(i).MapPointTo(QPoint(0, 0), &GetClip(i));
    }

private:
    Ptr<Gel> m_gel;
    SheetHost m_host;
    ShiftHeld m_input;
    GelPaneHost* m_previousHost = nullptr;
    QInputDevice* m_previousDevice = nullptr;
    std::array<std::unique_ptr<Clip>, kPanes> m_clips;
    std::array<std::unique_ptr<GelPane>, kPanes> m_panes;
    XPixelBuffer m_raster{kPaneWidth, kPaneHeight};
};

World& TheWorld()
{
    static World world;
    return world;
}

/// The drag's steps, called one by one.
class ScrollDrag : public ScrollingMouseTask
{
public:
    using ScrollingMouseTask::ScrollingMouseTask;

    void Press(const QPoint& point)
    {
        SetPressPoint(point);
        Begin(point);
    }
    void Step(const QPoint& point) { Track(point); }
};

/// Pointer positions of a drag: back and forth along a small square, never twice the same.
QPoint DragPoint(const QPoint& press, std::int64_t step)
{
    const int t = int(step % 80);
    const int side = t / 20;
    const int along = t % 20 + 1;
    switch (side)
    {
    case 0:
        return press + QPoint(along, 0);
    case 1:
        return press + QPoint(20, along);
    case 2:
        return press + QPoint(20 - along, 20);
    default:
        return press + QPoint(0, 20 - along);
    }
}

/// One scroll drag step: the 8 panes moved and redrawn at once from their pixmaps.
void BM_MouseTools_ScrollStep(benchmark::State& state)
{
    World& world = TheWorld();
    XOffscreenTarget::Scope scope(world.GetRaster());
    const QPoint press(kPaneWidth / 2, kPaneHeight / 2);
    ScrollDrag drag(world.GetPane(0), &world.GetClip(0));
    drag.Press(press);
    std::int64_t step = 0;
    for (auto _ : state)
    {
        drag.Step(DragPoint(press, step++));
        benchmark::DoNotOptimize(world.GetRaster());
    }
    drag.Step(press); // every pane back where it was
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/// Baseline: the 8 panes' pixels copied once.
void BM_MouseTools_ScrollStep_Baseline(benchmark::State& state)
{
    std::vector<XPixelBuffer> sources(kPanes, XPixelBuffer(kPaneWidth, kPaneHeight, 0x204080));
    XPixelBuffer target(kPaneWidth, kPaneHeight);
    for (auto _ : state)
    {
        for (const XPixelBuffer& source : sources)
        {
            std::copy(source.GetPixels().begin(), source.GetPixels().end(), target.GetRow(0));
            benchmark::DoNotOptimize(target.GetRow(0));
        }
        benchmark::ClobberMemory();
    }
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/// The pointer's read-out with profiles drawn at every move.
void BM_MouseTools_ReadoutWithProfiles(benchmark::State& state)
{
    World& world = TheWorld();
    XOffscreenTarget::Scope scope(world.GetRaster());
    SteppingClock clock;
    QClock* previousClock = QClock::Install(&clock);
    world.GetHost().profiles = true;
    GelPane& pane = world.GetPane(0);
    const QPoint start(100, 100);
    std::int64_t step = 0;
    for (auto _ : state)
    {
        pane.UpdateCursorReadout(world.PanePoint(0, DragPoint(start, step++)));
        benchmark::DoNotOptimize(world.GetRaster());
    }
    GelPane::EraseProfiles();
    world.GetHost().profiles = false;
    QClock::Install(previousClock);
}

/// One magnifier step at zoom 1.
void BM_MouseTools_MagnifierStep(benchmark::State& state)
{
    World& world = TheWorld();
    XOffscreenTarget::Scope scope(world.GetRaster());
    GelPane& pane = world.GetPane(0);
    pane.ResetMagnifier();
    const QPoint start(kPaneWidth / 2, kPaneHeight / 2);
    std::int64_t step = 0;
    for (auto _ : state)
    {
        pane.DrawMagnifier(world.PanePoint(0, DragPoint(start, step++)));
        benchmark::DoNotOptimize(world.GetRaster());
    }
    pane.ResetMagnifier();
}

/// Baseline: a plain 256 x 256 nearest-neighbour stretch of 128 x 128 pixels.
void BM_MouseTools_MagnifierStep_Baseline(benchmark::State& state)
{
    constexpr int kSide = 256;
    XPixelBuffer source(kPaneWidth, kPaneHeight);
    for (int y = 0; y < kPaneHeight; ++y)
        for (int x = 0; x < kPaneWidth; ++x)
            source.GetRow(y)[x] = std::uint32_t(x * 2654435761u ^ y * 40503u);
    XPixelBuffer target(kPaneWidth, kPaneHeight);
    std::int64_t step = 0;
    for (auto _ : state)
    {
        const QPoint at = DragPoint(QPoint(300, 200), step++);
        for (int y = 0; y < kSide; ++y)
        {
            const std::uint32_t* from = source.GetRow(at.y + y / 2) + at.x;
            std::uint32_t* to = target.GetRow(at.y - kSide / 4 + y) + at.x - kSide / 4;
            for (int x = 0; x < kSide; ++x)
                to[x] = from[x / 2];
        }
        benchmark::DoNotOptimize(target.GetRow(0));
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_MouseTools_ScrollStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MouseTools_ScrollStep_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MouseTools_ReadoutWithProfiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MouseTools_MagnifierStep)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MouseTools_MagnifierStep_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();
