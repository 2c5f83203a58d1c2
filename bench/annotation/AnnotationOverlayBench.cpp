/*
 * Measures how fast the annotation layer of a gel pane draws, hides, hit-tests, deletes and closes
 * when the run carries 110 000 annotations. AnnotationWorld builds the scene in its constructor:
 * text metrics and model first, then the run, its panes and the random annotations, and last the
 * hiding of one category. The drawing, show/hide and press benchmarks share one single-pane world
 * that TheWorld builds on first use, so they have to leave it as they found it. The deletion and
 * closing benchmarks use their scene up, so they build a 4-pane world inside the loop with the
 * timer stopped.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "native/TextRaster.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "prefs/SharedCategoryData.h"
#include "view/DisplayPalettes.h"

#include "../display/BenchRun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// The annotation layer of a full-screen pane over the synthetic run: 10 000 shown point
// annotations with one label each (boxes and texts measured and drawn as in the program) and
// 100 000 of a category hidden in the pane. Drawing the layer against the same figures drawn
// straight through the context, switching the hidden category, a press that hits nothing,
// deleting 10 000 annotations while the run is shown in 4 panes, and closing those panes.
namespace
{
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kShown = 10000;
constexpr int kHidden = 100000;

// The constructor throws std::runtime_error if pane 0 does not fill the screen or does not show
// exactly kShown annotations, so no timing is taken from a wrong scene. It needs at least one
// pane, because the set-up reads m_panes[0].
class AnnotationWorld
{
public:
    explicit AnnotationWorld(int panes) : m_screen(QPoint(kScreenWidth, kScreenHeight))
    {
        BuildPalettes();
        BuildColourTable();
        // Passes the address of a member, installed before any label exists whose text would have
        // to be measured.
        QFont::SetTextMetrics(&m_text);
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        m_gel = benchrun::OpenRun();
        AnnotationManager& manager = *m_gel->GetAnnotationManager();
        (void)manager.FindOrCreateCategory(NStr("Shown"));
        (void)manager.FindOrCreateCategory(NStr("Hidden"));
        // The panes come before the annotations because the image area that pane 0 shows sets the
        // bounds of the random positions.
        for (int i = 0; i < panes; ++i)
        {
            auto pane = std::make_unique<GelPane>(*m_gel, nullptr);
            pane->SetParent(&m_screen);
            pane->ChangeState(NVisualObject::kVisibleNotSelected);
            m_panes.push_back(std::move(pane));
        }
        // The whole run fills the screen.
        const ZoomScale fill{float(kScreenWidth) / benchrun::kColumns,
                             float(kScreenHeight) / benchrun::kRows};
        // Only pane 0 is fitted to the screen and checked; further panes get no ShowFrame call.
        if (!benchrun::ShowFrame(*m_panes[0], fill, QPoint(0, 0)) ||
            m_panes[0]->GetSize() != QPoint(kScreenWidth, kScreenHeight))
            throw std::runtime_error("the pane does not fill the screen");
        // The annotations lie in the image area the pane shows.
        const QRect shown = m_panes[0]->ViewToModelRect(m_panes[0]->GetLocalBounds());
        // The fixed seed gives each world of the same build the same sequence of positions, so
        // runs can be compared.
        std::mt19937 random(2024);
        // Both ends of the range are included: a shown area from 0 to 1000 gives positions from 5
        // to 995. The area must be at least 10 units wide and high, or the lower bound would
        // exceed the upper one.
        std::uniform_int_distribution<int> xs(shown.left + 5, shown.right - 5);
        std::uniform_int_distribution<int> ys(shown.top + 5, shown.bottom - 5);
        // Label texts repeat: i % 500 yields s0 to s499, each carried by 20 of the 10 000
        // annotations.
        for (int i = 0; i < kShown; ++i)
        {
            Annotation* a = Annotation::CreateAt(manager, QRect(0, 0, 0, 0), nullptr);
            const int x = xs(random);
            const int y = ys(random);
            a->SetPosition(QPoint(x, y));
            (void)a->SetLabel(NStr("Shown"), NStr(("s" + std::to_string(i % 500)).c_str()));
        }
        // Here i % 1000 yields h0 to h999, each on 100 annotations. The pointers are kept in
        // creation order for the deletion benchmark.
        for (int i = 0; i < kHidden; ++i)
        {
            Annotation* a = Annotation::CreateAt(manager, QRect(0, 0, 0, 0), nullptr);
            a->SetPosition(QPoint(xs(random), ys(random)));
            (void)a->SetLabel(NStr("Hidden"), NStr(("h" + std::to_string(i % 1000)).c_str()));
            m_hidden.push_back(a);
        }
        // Hidden as a user hides a category: its annotations leave the display list.
        for (auto& pane : m_panes)
            OverlayAnnotationManager::Of(*pane)
                ->FindOverlayCategory(NStr("Hidden"))
                ->SetState(NVisualObject::kClearVisible);
        // Catches both a shown annotation that is missing and a hidden one still in the display
        // list.
        if (OverlayAnnotationManager::Of(*m_panes[0])->GetContainer()->GetVisibleCount() != kShown)
            throw std::runtime_error("not the shown annotations");
    }

    [[nodiscard]] GelPane& GetPane(int index = 0) { return *m_panes[std::size_t(index)]; }
    // Destroys the panes while the run and its annotations stay alive; GetPane must not be called
    // afterwards.
    void ClosePanes() { m_panes.clear(); }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }
    [[nodiscard]] std::vector<Annotation*>& GetHidden() { return m_hidden; }
    [[nodiscard]] AnnotationManager& GetManager() { return *m_gel->GetAnnotationManager(); }

private:
    TextRaster m_text; // the program's text metrics
    benchrun::Screen m_screen;
    // Declared before m_panes, so it is destroyed after them: the panes were built on *m_gel and
    // have m_screen as their parent.
    Ptr<Gel> m_gel;
    std::vector<std::unique_ptr<GelPane>> m_panes;
    // Plain pointers that are not updated when annotations are deleted through the manager.
    std::vector<Annotation*> m_hidden;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

// The static is built on the first call, which the benchmarks make ahead of their timed loop, and
// it then serves the later calls as well.
AnnotationWorld& TheWorld()
{
    static AnnotationWorld world(1);
    return world;
}

void BM_AnnotationOverlays_Draw(benchmark::State& state)
{
    AnnotationWorld& world = TheWorld();
    GelPane& pane = world.GetPane();
    const QRect bounds = pane.GetLocalBounds();
    for (auto _ : state)
    {
        // The context is made anew in each iteration here and in the baseline, so both timings
        // include its set-up.
        XBufferDrawContext context(world.GetRaster(), &pane);
        context.SetMappingView(&pane);
        pane.GetAnnotationOverlays().Draw(context, bounds);
        benchmark::DoNotOptimize(world.GetRaster());
    }
    // A rate counter is divided by the measured time: 50 iterations in 2 seconds are reported as
    // 25 fps.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                               benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnnotationOverlays_Draw)->Unit(benchmark::kMillisecond);

/// The same crosses, leader lines and label boxes straight through the drawing context.
void BM_AnnotationOverlays_Draw_Baseline(benchmark::State& state)
{
    AnnotationWorld& world = TheWorld();
    GelPane& pane = world.GetPane();
    OverlayAnnotationContainer& container = *OverlayAnnotationManager::Of(pane)->GetContainer();
    // Anchor, label origin and value are gathered before the timed loop, so the baseline pays for
    // drawing alone. The value pointer refers to a label of the world and holds only while that
    // label exists.
    struct Figure
    {
        QPoint anchor;
        QPoint origin;
        const CategoryLabel* value;
    };
    std::vector<Figure> figures;
    for (int i = 0; i < container.GetCount(); ++i)
    {
        const OverlayAnnotation& overlay = *container.GetOverlay(i);
        // Leaves out the hidden category, and guarantees that index 0 below exists.
        if (!overlay.IsVisible() || overlay.GetDrawLabels().GetCount() == 0)
            continue;
        QPoint p;
        overlay.ComputeAnchor(overlay.GetAnnotation().GetRect(), p, nullptr);
        const auto* label = static_cast<OverlayAnnotationLabel*>(overlay.GetDrawLabels()[0]);
        figures.push_back({p, overlay.GetLabelBlockOrigin(), &label->GetCategoryLabel()});
    }
    for (auto _ : state)
    {
        XBufferDrawContext context(world.GetRaster(), &pane);
        for (const Figure& figure : figures)
        {
            // Set for each figure, so the cross and line do not depend on the pen that the
            // previous label's Draw left behind.
            context.SetPen(kAnnotationDefaultColor, 1);
            context.DrawCross(figure.anchor, 5);
            context.DrawLine(figure.anchor, figure.origin);
            figure.value->Draw(context, figure.origin, 1);
        }
        benchmark::DoNotOptimize(world.GetRaster());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()),
                                               benchmark::Counter::kIsRate);
    // Should be read along with the time: the comparison with the layer holds only if this is near
    // the 10 000 shown annotations.
    state.counters["figures"] = double(figures.size());
}
BENCHMARK(BM_AnnotationOverlays_Draw_Baseline)->Unit(benchmark::kMillisecond);

/// Showing and hiding the hidden category in the pane (both in each iteration).
void BM_AnnotationOverlays_CategoryShowHide(benchmark::State& state)
{
    AnnotationWorld& world = TheWorld();
    OverlayAnnotationCategory& hidden =
        *OverlayAnnotationManager::Of(world.GetPane())->FindOverlayCategory(NStr("Hidden"));
    for (auto _ : state)
    {
        // Show first, then hide: each iteration starts and ends with the category hidden, the
        // state in which the other users of the shared world expect it.
        hidden.SetState(NVisualObject::kSetVisible);
        hidden.SetState(NVisualObject::kClearVisible);
    }
}
BENCHMARK(BM_AnnotationOverlays_CategoryShowHide)->Unit(benchmark::kMillisecond);

void BM_AnnotationOverlays_PressMiss(benchmark::State& state)
{
    AnnotationWorld& world = TheWorld();
    GelPane& pane = world.GetPane();
    OverlayAnnotationManager& layer = *OverlayAnnotationManager::Of(pane);
    // Pixel (1917, 2) in the top right corner; the annotation positions begin 5 image units inside
    // the shown area.
    const QPoint point(kScreenWidth - 3, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(layer.FindDrawableAt(point, pane, 1));
}
BENCHMARK(BM_AnnotationOverlays_PressMiss)->Unit(benchmark::kMicrosecond);

void BM_AnnotationOverlays_DeleteInFourPanes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<AnnotationWorld>(4);
        // Takes the first 10 000 of the hidden category, so kHidden must not be smaller than
        // kShown. Copying them stays outside the timing.
        std::vector<Annotation*> doomed(world->GetHidden().begin(),
                                        world->GetHidden().begin() + kShown);
        state.ResumeTiming();
        world->GetManager().GetContainer().DeleteAnnotations(doomed);
        state.PauseTiming();
        // Tearing the world down would swamp the deletion, so it happens while the timer is
        // stopped. The timer is started again before the loop comes round.
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnnotationOverlays_DeleteInFourPanes)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Closing the 4 panes after the large category was shown in each (after a drawing, as the
/// user sees the panes).
void BM_AnnotationOverlays_CloseFourPanes(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<AnnotationWorld>(4);
        for (int i = 0; i < 4; ++i)
        {
            // Each pane is drawn first and gets the large category afterwards, so the drawing
            // covers only the shown annotations. The context ends with each pass, before the pane
            // it refers to is closed.
            GelPane& pane = world->GetPane(i);
            XBufferDrawContext context(world->GetRaster(), &pane);
            pane.GetAnnotationOverlays().Draw(context, pane.GetLocalBounds());
            OverlayAnnotationManager::Of(pane)
                ->FindOverlayCategory(NStr("Hidden"))
                ->SetState(NVisualObject::kSetVisible);
        }
        state.ResumeTiming();
        // The only timed call: the run still holds its 110 000 annotations, so the time is that of
        // the panes letting go of them.
        world->ClosePanes();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AnnotationOverlays_CloseFourPanes)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
