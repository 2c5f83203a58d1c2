#include "annotation/AnnotationManager.h"
#include "annotation/LandmarkTool.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "prefs/SharedCategoryData.h"

#include "../display/BenchRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>

// One frame of a landmark drag over a full-screen pane of the synthetic run: the pointer snapped
// as the drag task snaps it, the feedback circle taken away and drawn again (XOR) in the pane's
// drawing, and the window refreshed from that drawing over the two circles' rectangle. The
// baseline refreshes the whole pane from its drawing, as one full repaint does.
namespace
{
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kFeedbackColour = 11;
constexpr int kRadius = 12;
constexpr int kPenWidth = 6;

class DragWorld
{
public:
    DragWorld() : m_screen(QPoint(kScreenWidth, kScreenHeight))
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        m_gel = benchrun::OpenRun();
        pane = std::make_unique<GelPane>(*m_gel, nullptr);
        pane->SetParent(&m_screen);
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
        const float z = std::min(float(kScreenWidth) / benchrun::kColumns,
                                 float(kScreenHeight) / benchrun::kRows);
        (void)benchrun::ShowFrame(*pane, ZoomScale{z, z}, QPoint(0, 0));
        XBufferDrawContext context(drawing, pane.get());
        pane->Draw(context, pane->GetLocalBounds());
    }

    /// Copies rect (inclusive, clipped to the drawing) from the pane's drawing to the window.
    void Refresh(const QRect& rect)
    {
        const int left = std::max(rect.left, 0);
        const int right = std::min(rect.right, kScreenWidth - 1);
        const int top = std::max(rect.top, 0);
        const int bottom = std::min(rect.bottom, kScreenHeight - 1);
        if (right < left || bottom < top)
            return;
        for (int y = top; y <= bottom; ++y)
            std::memcpy(window.GetRow(y) + left, drawing.GetRow(y) + left,
                        std::size_t(right - left + 1) * sizeof(std::uint32_t));
    }

    std::unique_ptr<GelPane> pane;
    XPixelBuffer drawing{kScreenWidth, kScreenHeight};
    XPixelBuffer window{kScreenWidth, kScreenHeight};

private:
    benchrun::Screen m_screen;
    Ptr<Gel> m_gel;
};

DragWorld& TheWorld()
{
    static DragWorld* world = new DragWorld();
    return *world;
}

QRect CircleRect(const QPoint& centre)
{
    return QRect(centre.x - kRadius, centre.y - kRadius, centre.x + kRadius, centre.y + kRadius);
}

void BM_LandmarkDrag_Frame(benchmark::State& state)
{
    DragWorld& world = TheWorld();
    GelPane& pane = *world.pane;
    QPoint pointer(600, 400);
    QPoint shown = pane.ModelToViewPoint(SnapLandmarkPoint(pane, pointer));
    {
        XBufferDrawContext context(world.drawing, &pane);
        DrawLandmarkCircle(context, shown, kFeedbackColour, kRadius, kPenWidth, true);
    }
    int step = 0;
    for (auto _ : state)
    {
        // Back and forth over 200 pixels, 3 pixels a frame.
        step = (step + 1) % 134;
        pointer = QPoint(600 + 3 * (step < 67 ? step : 133 - step), 400 + (step % 7));
        const QPoint next = pane.ModelToViewPoint(SnapLandmarkPoint(pane, pointer));
        XBufferDrawContext context(world.drawing, &pane);
        DrawLandmarkCircle(context, shown, kFeedbackColour, kRadius, kPenWidth, true);
        DrawLandmarkCircle(context, next, kFeedbackColour, kRadius, kPenWidth, true);
        QRect dirty = CircleRect(shown);
        const QRect added = CircleRect(next);
        dirty = QRect(std::min(dirty.left, added.left), std::min(dirty.top, added.top),
                      std::max(dirty.right, added.right), std::max(dirty.bottom, added.bottom));
        world.Refresh(dirty);
        shown = next;
        benchmark::DoNotOptimize(world.window.GetRow(shown.y));
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LandmarkDrag_Frame)->Unit(benchmark::kMicrosecond);

void BM_LandmarkDrag_FullRefresh_Baseline(benchmark::State& state)
{
    DragWorld& world = TheWorld();
    for (auto _ : state)
    {
        world.Refresh(QRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
        benchmark::DoNotOptimize(world.window.GetRow(0));
    }
}
BENCHMARK(BM_LandmarkDrag_FullRefresh_Baseline)->Unit(benchmark::kMicrosecond);
} // namespace
