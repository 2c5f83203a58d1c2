#include "display/GelPane.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/MSImageFile.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "native/QGrayPixmap.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view/DisplayPalettes.h"
#include "view/NView.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace
{
using benchrun::kColumns;
using benchrun::kRows;
using benchrun::ShowFrame;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

/// The benchmark run shown in a pane of the screen.
class World
{
public:
    World()
    {
        BuildPalettes();
        m_gel = benchrun::OpenRun();
        m_pane = std::make_unique<GelPane>(*m_gel, nullptr);
        m_pane->SetParent(&m_screen);
        m_pane->ChangeState(NVisualObject::kVisibleNotSelected);
    }

    [[nodiscard]] Gel& GetGel() { return *m_gel; }
    [[nodiscard]] GelPane& GetPane() { return *m_pane; }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }

private:
    benchrun::Screen m_screen{QPoint(kScreenWidth, kScreenHeight)};
    Ptr<Gel> m_gel;
    std::unique_ptr<GelPane> m_pane;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

World& TheWorld()
{
    static World world;
    return world;
}

/// The views the user moves between: zoom and offset of the pane in the screen.
enum class View
{
    kFitted,
    kOneToOne,
    kFourToOne,
    kOneAndAHalf,
    kFittedPan,
    kOneToOnePan,
};

class Views
{
public:
    explicit Views(View view) : m_view(view) {}

    /// The next view: a random position at the zoom of the case.
    void Next(ZoomScale& zoom, QPoint& offset)
    {
        const float fitted = std::min(float(kScreenWidth) / kColumns, float(kScreenHeight) / kRows);
        float z = 1.0f;
        switch (m_view)
        {
        case View::kFitted:
            zoom = ZoomScale{fitted, fitted};
            offset = QPoint(0, 0);
            return;
        case View::kFittedPan:
        {
            zoom = ZoomScale{fitted, fitted};
            const int spare = kScreenHeight - int(kRows * fitted);
            offset = QPoint(0, std::uniform_int_distribution<int>(0, std::max(spare, 0))(m_random));
            return;
        }
        case View::kOneToOnePan:
        {
            // Dragged: a step of up to a tenth of the screen each way from the last view.
            zoom = ZoomScale{1.0f, 1.0f};
            if (!m_started)
            {
                m_x = kColumns / 2;
                m_y = kRows / 2;
                m_started = true;
            }
            std::uniform_int_distribution<int> stepX(-kScreenWidth / 10, kScreenWidth / 10);
            std::uniform_int_distribution<int> stepY(-kScreenHeight / 10, kScreenHeight / 10);
            m_x = std::clamp(m_x + stepX(m_random), 0, kColumns - kScreenWidth);
            m_y = std::clamp(m_y + stepY(m_random), 0, kRows - kScreenHeight);
            offset = QPoint(-m_x, -m_y);
            return;
        }
        case View::kOneToOne:
            z = 1.0f;
            break;
        case View::kFourToOne:
            z = 4.0f;
            break;
        case View::kOneAndAHalf:
            z = 1.5f;
            break;
        }
        zoom = ZoomScale{z, z};
        const int x =
            std::uniform_int_distribution<int>(0, kColumns - int(kScreenWidth / z))(m_random);
        const int y =
            std::uniform_int_distribution<int>(0, kRows - int(kScreenHeight / z))(m_random);
        offset = QPoint(-int(float(x) * z), -int(float(y) * z));
    }

private:
    View m_view;
    std::mt19937 m_random{4242};
    bool m_started = false;
    int m_x = 0;
    int m_y = 0;
};

/// One frame as the user waits for it: read, installed with its display image and pixmap
/// through the contrast mapping, and the whole pane drawn into the raster.
void Frames(benchmark::State& state, View view)
{
    World& world = TheWorld();
    // The arguments: threads of the region read (0 as many as the machine has), and 1 to
    // empty the decoded-row cache before every frame (each view seen for the first time).
    MSImageFile::ReaderInfo::SetReadThreads(int(state.range(0)));
    const bool cold = state.range(1) != 0;
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    GelPane& pane = world.GetPane();
    Views views(view);
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
            state.ResumeTiming();
        }
        ZoomScale zoom;
        QPoint offset;
        views.Next(zoom, offset);
        if (!ShowFrame(pane, zoom, offset))
        {
            state.SkipWithError("no frame");
            break;
        }
        XBufferDrawContext context(world.GetRaster(), &pane);
        pane.Draw(context, pane.GetLocalBounds());
        benchmark::DoNotOptimize(world.GetRaster());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/// Puts the run's row index in the state SPX_ROW_INDEX names: "off" (not used), "full" (built
/// whole) or "half" (half its rows built, the worker stopped); built whole when unset. False
/// for another name, or when the index did not come to that state.
bool SetRowIndexState()
{
    const char* state = std::getenv("SPX_ROW_INDEX");
    const std::string name = state != nullptr ? state : "";
    MSImageFile::SetRowIndexEnabled(name != "off");
    MSDataAccess& access = *TheWorld().GetGel().GetDataAccess();
    if (name == "full")
        access.BuildRowIndex();
    else if (name == "half")
        access.BuildRowIndex(kRows / 2);
    if (name == "half")
        return !access.IsRowIndexComplete() && access.GetRowIndexBytes() > 0;
    if (name == "off")
        return !access.IsRowIndexComplete();
    return (name.empty() || name == "full") && access.IsRowIndexComplete();
}

/// With SPX_FRAME_HASHES set to a file path, one more case writes a hash of every frame of a
/// fixed walk through all views there (one line per frame), to compare two builds, the states
/// of the row index (SetRowIndexState) or read threads (SPX_READ_THREADS), pixel by pixel.
void BM_GelPane_FrameHashes(benchmark::State& state)
{
    if (!SetRowIndexState())
    {
        state.SkipWithError("SPX_ROW_INDEX is off, full or half, and the index came to it");
        return;
    }
    World& world = TheWorld();
    GelPane& pane = world.GetPane();
    // SPX_READ_THREADS: the threads of the region reads (as the cases' first argument).
    if (const char* threads = std::getenv("SPX_READ_THREADS"))
        MSImageFile::ReaderInfo::SetReadThreads(std::atoi(threads));
    std::FILE* out = std::fopen(std::getenv("SPX_FRAME_HASHES"), "w");
    if (out == nullptr)
    {
        state.SkipWithError("cannot write the hashes");
        return;
    }
    for (auto _ : state)
    {
        for (const View view : {View::kFitted, View::kOneToOne, View::kFourToOne,
                                View::kOneAndAHalf, View::kFittedPan, View::kOneToOnePan})
        {
            Views views(view);
            for (int frame = 0; frame < 12; ++frame)
            {
                // Every frame decoded, none taken from the rows of the frames before.
                DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
                ZoomScale zoom;
                QPoint offset;
                views.Next(zoom, offset);
                if (!ShowFrame(pane, zoom, offset))
                {
                    state.SkipWithError("no frame");
                    std::fclose(out);
                    return;
                }
                XPixelBuffer& raster = world.GetRaster();
                raster.Resize(kScreenWidth, kScreenHeight, 0x123456);
                XBufferDrawContext context(raster, &pane);
                pane.Draw(context, pane.GetLocalBounds());
                std::uint64_t hash = 14695981039346656037ull;
                for (int y = 0; y < kScreenHeight; ++y)
                    for (int x = 0; x < kScreenWidth; ++x)
                        hash = (hash ^ raster.Get(x, y)) * 1099511628211ull;
                std::fprintf(out, "%d %d %016llx\n", int(view), frame,
                             static_cast<unsigned long long>(hash));
            }
        }
    }
    std::fclose(out);
}

[[maybe_unused]] const bool s_hashesRegistered =
    std::getenv("SPX_FRAME_HASHES") != nullptr &&
    benchmark::RegisterBenchmark("BM_GelPane_FrameHashes", BM_GelPane_FrameHashes)
            ->Iterations(1) != nullptr;

void BM_GelPane_Fitted(benchmark::State& state)
{
    Frames(state, View::kFitted);
}

void BM_GelPane_OneToOne(benchmark::State& state)
{
    Frames(state, View::kOneToOne);
}

void BM_GelPane_FourToOne(benchmark::State& state)
{
    Frames(state, View::kFourToOne);
}

void BM_GelPane_OneAndAHalfToOne(benchmark::State& state)
{
    Frames(state, View::kOneAndAHalf);
}

void BM_GelPane_FittedPan(benchmark::State& state)
{
    Frames(state, View::kFittedPan);
}

void BM_GelPane_OneToOneDragged(benchmark::State& state)
{
    Frames(state, View::kOneToOnePan);
}

/// Baseline: the region read alone, a screen of the run at 1:1.
void BM_GelPane_RegionRead_Baseline(benchmark::State& state)
{
    World& world = TheWorld();
    MSImageFile::ReaderInfo::SetReadThreads(int(state.range(0)));
    const bool cold = state.range(1) != 0;
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    MSDataAccess* access = world.GetGel().GetDataAccess();
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> anyX(0, kColumns - kScreenWidth);
    std::uniform_int_distribution<int> anyY(0, kRows - kScreenHeight);
    NImage<std::int32_t> image;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
            state.ResumeTiming();
        }
        const int x = anyX(random);
        const int y = anyY(random);
        float merge = 0;
        if (!access->ReadRegion(x, y, x + kScreenWidth - 1, y + kScreenHeight - 1,
                                QPoint(kScreenWidth, kScreenHeight), image, &merge))
        {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(image[0]);
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/// Baseline: a screen of 16-bit values through the level-to-colour table, blitted at 1:1.
void BM_GelPane_ColorTableBlit_Baseline(benchmark::State& state)
{
    World& world = TheWorld();
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(0, 4000, 2.0f, 0, false));
    QLevelColorTable colors;
    if (!colors.Update(mapping))
    {
        state.SkipWithError("no colour table");
        return;
    }
    NImage<std::uint16_t> image;
    if (!image.Allocate(QPoint(kScreenWidth, kScreenHeight), 1, false))
    {
        state.SkipWithError("no memory");
        return;
    }
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> value(0, 5000);
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            image[y][x] = std::uint16_t(value(random));
    const QRect whole(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    XBufferDrawContext context(world.GetRaster(), nullptr);
    for (auto _ : state)
    {
        QGrayPixmap pixmap;
        if (!pixmap.Build(image, colors, whole))
        {
            state.SkipWithError("no pixmap");
            break;
        }
        context.DrawPixmap(pixmap, whole, 1.0, 1.0, QPoint(0, 0));
        benchmark::DoNotOptimize(world.GetRaster());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

/// The cases of a frame or read: one thread or all, the row cache kept or emptied each time.
void BothReadsAndCaches(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
}
} // namespace

BENCHMARK(BM_GelPane_Fitted)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_OneToOne)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_FourToOne)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_OneAndAHalfToOne)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_FittedPan)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_OneToOneDragged)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_RegionRead_Baseline)
->Apply(BothReadsAndCaches);
BENCHMARK(BM_GelPane_ColorTableBlit_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();
