// The 3D scene on Mesa's llvmpipe, off screen (EGL pbuffer of 700 x 700): frames replaying the
// display lists, the build of a run and its lists, and picks, for a capped region (645 x 645),
// the cap split into four runs, a small region and one beyond the cap. Baselines in the same
// context: the same triangles from client vertex arrays, and a frame that only clears.
// Rates are wall-clock (the renderer's threads do the work): see the fps counters.
#include "EglSurface.h"
#include "GelWorld.h"
#include "base/NNumberStr.h"
#include "view3d/RenderImage3D.h"
#include "view3d/RenderImage3D_Image.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Side of the square surface in pixels. The viewport, the tile sizes and the picked point are all
// derived from it.
constexpr int kSurface = 700;

/// Each peak its own overlay address, colour 4.
class BenchRun : public RenderImage3D_Image::Owner
{
public:
    NString GetName() const override { return NString("bench"); }
    Gel* GetGel() const override { return gel.Get(); }
    const MappingImageToPixmap& GetContrastMapping() const override { return mapping; }
    // Hands out the spot's own address as its overlay, so no overlay objects are needed. The
    // pointer serves only as an identity: nothing in this class may read BaseSpotOverlay members
    // through it.
    const BaseSpotOverlay* GetSpotOverlay(const BaseSpot& spot) const override
    {
        return reinterpret_cast<const BaseSpotOverlay*>(&spot);
    }
    int GetOverlayColor(const BaseSpotOverlay&) const override { return 4; }
    // Looks the address up in the selected set. The benchmarks leave that set empty, so no peak
    // counts as selected.
    bool IsSelected(const BaseSpotOverlay& overlay) const override
    {
        return selected.count(&overlay) != 0;
    }
    // Undoes the cast of GetSpotOverlay, and so is valid only for references that came from there.
    QPoint GetPeakPosition(const BaseSpotOverlay& overlay) const override
    {
        return reinterpret_cast<const BaseSpot&>(overlay).GetPosition();
    }
    double GetIntensityRange() const override { return range; }
    bool ShowsCoordinates() const override { return coordinates; }
    double GetMaxRange() const override { return maxRange; }
    void GetCursorInfo(const QPoint& point, NString lines[3]) const override
    {
        lines[0] = NString("x ");
        lines[0].Append(NNumberStr(point.x, 0));
        lines[1] = NString("y ");
        lines[1].Append(NNumberStr(point.y, 0));
        lines[2] = NString("I\xC3\xA9");
    }

    // Must be set before an image is made on this run, since the image's constructor already
    // builds its overlays; Scene keeps to that order.
    Ptr<Gel> gel;
    std::set<const BaseSpotOverlay*> selected;
    double range = 10000.0;
    double maxRange = 5000.0;
    bool coordinates = true;
    MappingImageToPixmap mapping{0, 30000};
};

/// n x n: a few Gaussian peaks over noise (fixed seed).
std::unique_ptr<NImage<std::uint16_t>> SyntheticField(int n, unsigned seed)
{
    auto image = std::make_unique<NImage<std::uint16_t>>();
    (void)image->Allocate(QPoint(n, n), 0, false);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> where(0.0, n);
    std::uniform_real_distribution<double> noise(0.0, 300.0);
    struct Peak
    {
        double x, y, height, width;
    };
    std::vector<Peak> peaks;
    // Twelve peaks with heights from 5,000 to 27,000. The width grows with n, so small and large
    // fields have a similar look: for n = 645 it runs from 21.5 to 32.5 pixels.
    for (int k = 0; k < 12; ++k)
        peaks.push_back({where(random), where(random), 5000.0 + 2000.0 * k, n / 30.0 + k});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            double v = 500.0 + noise(random);
            for (const Peak& p : peaks)
                v += p.height *
                     std::exp(-((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y)) /
                              (2.0 * p.width * p.width));
            // One peak stays far below the 16-bit limit, but the twelve heights add up to 192,000,
            // so overlapping peaks could pass it. The clamp matters because converting an
            // out-of-range double to uint16_t is undefined.
            image->At(x, y) = std::uint16_t(std::min(v, 65535.0));
        }
    return image;
}

/// 200 isotope peaks spread over the region, boxes 5 pixels wide.
Ptr<Gel> PeaksIn(int n)
{
    Ptr<Gel> gel = MakeGel("bench");
    std::mt19937 random(11);
    // Centres stay 3 pixels from either edge, so a box reaching 2 pixels each way lies wholly
    // inside the region: for n = 200 the last centre is 196 and its box ends at 198. The range is
    // valid only for n of at least 7.
    std::uniform_int_distribution<int> where(3, n - 4);
    NDynamicArray<BaseSpot*> spots;
    for (int k = 0; k < 200; ++k)
        spots.Add(MakeIsotope(where(random), where(random), 2));
    gel->AddSpots(nullptr, spots, false, false);
    return gel;
}

/// The resident set now, and its peak so far (getrusage).
double ResidentMb()
{
    // The first two fields of statm are the total and the resident size, both in pages. The total
    // is read only to get past it.
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        // A short or malformed line gives 0, as does a file that cannot be opened.
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    // Pages to megabytes: 25,600 pages of 4,096 bytes make 100 MB.
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence the single division. It is the high-water mark
    // of the whole process, so a case also shows the peak of larger cases run before it.
    return double(usage.ru_maxrss) / 1024.0;
}

/// A scene of runs tiles regions of n x n over the surface (1 run, or 2 x 2).
struct Scene
{
    Scene(int n, int runs)
        : surface(kSurface, kSurface), scene(&surface), run(std::make_unique<BenchRun>())
    {
        // The gel comes first because the image constructors below build their overlays from the
        // run.
        run->gel = PeaksIn(n);
        scene.viewport = QRect(0, 0, kSurface - 1, kSurface - 1);
        // Only a count of 4 gives two columns. With 2 runs, side would be 1 and the second tile
        // would start at y = 700, outside the surface, so runs must be 1 or 4.
        const int side = runs == 4 ? 2 : 1;
        for (int k = 0; k < runs; ++k)
        {
            // The images share one owner, and so the same peaks, but each has its own seed and
            // therefore its own height field.
            auto image = std::make_unique<RenderImage3D_Image>(
                *run, QRect(0, 0, n - 1, n - 1), SyntheticField(n, unsigned(k + 1)), 0);
            // Tiles fill the surface row by row. For k = 3 of 4, both x and y are 350 and the tile
            // is 350 pixels square.
            image->view.x = (k % side) * kSurface / side;
            image->view.y = (k / side) * kSurface / side;
            image->view.width = kSurface / side;
            image->view.height = kSurface / side;
            scene.AddImage(std::move(image));
        }
        // A plain pointer into the scene's own list, taken once the images have been handed over.
        scene.currentImage = scene.GetImages().front().get();
        scene.AddLight(90, 90, 90, 20.0f, 1000.0f, true, 180.0f);
        scene.AddLight(90, 90, 90, -20.0f, 1000.0f, true, 180.0f);
    }

    // Declared before scene, which holds its address: members are destroyed in reverse order, so
    // the surface outlives the scene.
    EglSurface surface;
    RenderImage3D scene;
    std::unique_ptr<BenchRun> run;
};

// Made at the first call and kept until the process ends. The benchmarks that make a Scene call
// this first, so the host exists before the scene does.
TestCommandHost& Commands()
{
    static TestCommandHost commands;
    return commands;
}

// Needs a current context, as glGetString returns null without one; call it only after MakeCurrent
// has succeeded.
void Describe()
{
    // The benchmark library enters a benchmark function several times, for its cases and while it
    // settles the iteration count; the flag keeps the line from being printed each time.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("cores %u, LP_NUM_THREADS %s, renderer %s, version %s\n",
                std::thread::hardware_concurrency(), threads != nullptr ? threads : "(default)",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

// The rate comes from the wall-clock seconds summed by the caller: 120 iterations in 2 seconds
// give 60 fps. Zero seconds give 0 and not a division by zero.
void SetRate(benchmark::State& state, double seconds)
{
    state.counters["fps"] = seconds > 0 ? double(state.iterations()) / seconds : 0.0;
}

void BM_RenderImage3D_Frame(benchmark::State& state)
{
    (void)Commands();
    Scene s(int(state.range(0)), int(state.range(1)));
    if (!s.scene.MakeCurrent())
    {
        state.SkipWithError("no context");
        return;
    }
    Describe();
    s.scene.Frame(); // builds the lists
    // One replay outside the timing, so the loop measures only frames whose lists have already
    // been drawn once.
    s.scene.Frame();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        s.scene.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetRate(state, seconds);
}

// The clock starts before the Scene is made, so the seconds counter covers the surface, the peaks,
// the synthetic fields, the images and the first frame. Teardown falls after the clock is read: it
// is missing from that counter but is part of the time the library reports.
void BM_RenderImage3D_Build(benchmark::State& state)
{
    (void)Commands();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        Scene s(int(state.range(0)), int(state.range(1)));
        if (!s.scene.MakeCurrent())
        {
            state.SkipWithError("no context");
            return;
        }
        s.scene.Frame(); // Image3D::Build and BuildOverlays ran in the constructors; BuildList here
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Read while the Scene is still alive, so the figure includes its images and lists.
        state.counters["rss_MB"] = ResidentMb();
        state.counters["peak_rss_MB"] = PeakResidentMb();
    }
    state.counters["seconds"] = seconds / double(state.iterations());
}

void BM_RenderImage3D_Pick(benchmark::State& state)
{
    (void)Commands();
    Scene s(int(state.range(0)), int(state.range(1)));
    if (!s.scene.MakeCurrent())
    {
        state.SkipWithError("no context");
        return;
    }
    // Draws once so that building the lists is not charged to the first pick.
    s.scene.Frame();
    RenderImage3D_Image* image = nullptr;
    Point3D point;
    // The first pick is timed apart from the rest, so that any work done only once shows in
    // first_s and does not blur the mean in next_s.
    const auto first = std::chrono::steady_clock::now();
    (void)s.scene.PickPoint(QPoint(kSurface / 4, kSurface / 2), true, image, point);
    state.counters["first_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    double seconds = 0;
    for (auto _ : state)
    {
        // Repeats the same pick at (175, 350) with an unchanged scene, so next_s is the cost of a
        // repeated pick and not of one after a change of view.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            s.scene.PickPoint(QPoint(kSurface / 4, kSurface / 2), true, image, point));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["next_s"] = seconds / double(state.iterations());
}

/// The surface's triangles (the same walk as the drawing) from client vertex arrays.
void BM_RenderImage3D_Frame_VertexArrays(benchmark::State& state)
{
    (void)Commands();
    Scene s(int(state.range(0)), int(state.range(1)));
    if (!s.scene.MakeCurrent())
    {
        state.SkipWithError("no context");
        return;
    }
    s.scene.Frame();
    struct Arrays
    {
        std::vector<float> positions, normals, colours;
        std::vector<unsigned> indices;
    };
    std::vector<Arrays> all;
    for (const auto& image : s.scene.GetImages())
    {
        const Image3D& field = image->GetHeightField();
        const int w = field.GetWidth();
        const int h = field.GetHeight();
        // The grid has a vertex on each pixel and one halfway between neighbours, hence 2w - 1. A
        // width of 645 gives 1,289 columns, and the whole field about 1.66 million vertices and
        // 3.3 million triangles.
        const int gw = 2 * w - 1;
        const int gh = 2 * h - 1;
        Arrays a;
        a.positions.reserve(std::size_t(gw) * gh * 3);
        for (int gy = 0; gy < gh; ++gy)
            for (int gx = 0; gx < gw; ++gx)
            {
                float height = 0;
                Point3D normal;
                float colour[4];
                // Halving the grid index gives pixel coordinates, so odd indices sample between
                // two pixels.
                field.Sample(image->GetImage(), image->mapping, gx / 2.0, gy / 2.0, height, normal,
                             colour);
                // Depth runs backwards: grid row 0 lies at z = 1 and later rows move towards
                // smaller z.
                a.positions.insert(a.positions.end(),
                                   {gx / 2.0f * field.GetScale().x, height,
                                    1.0f - gy / 2.0f * field.GetScale().z});
                a.normals.insert(a.normals.end(), {normal.x, normal.y, normal.z});
                a.colours.insert(a.colours.end(), colour, colour + 4);
            }
        // Row-major numbering, which must match the loops above, where gx runs fastest. With gw =
        // 1,289, vertex (0, 1) has index 1,289.
        const auto at = [gw](int gx, int gy) { return unsigned(gy * gw + gx); };
        for (int i = 0; i + 1 < gw; ++i)
            for (int j = 1; j < gh; ++j)
            {
                const unsigned c = at(i, j - 1), b = at(i + 1, j - 1), e = at(i, j),
                               d = at(i + 1, j);
                // The diagonal alternates like a chessboard: even cells are split along b-e, odd
                // ones along c-d. All four triangles wind the same way, and a new order must keep
                // that, because the colours are applied to front faces only.
                if (((i + j) & 1) == 0)
                    a.indices.insert(a.indices.end(), {b, c, e, d, b, e});
                else
                    a.indices.insert(a.indices.end(), {d, b, c, e, d, c});
            }
        // Added in the order of GetImages, so the frame below can pair all[k] with image k.
        all.push_back(std::move(a));
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Draws one complete frame. The arrays stay in client memory and OpenGL gets only pointers to
    // them, so all must not change or go away while frames are drawn.
    const auto frame = [&]
    {
        glViewport(0, 0, kSurface, kSurface);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (std::size_t k = 0; k < all.size(); ++k)
        {
            RenderImage3D_Image& image = *s.scene.GetImages()[k];
            image.view.Apply(s.scene);
            s.scene.ApplyLights();
            // With lighting on, OpenGL ignores vertex colours unless colour material is enabled;
            // here they drive the ambient and diffuse material.
            glEnable(GL_COLOR_MATERIAL);
            glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
            glVertexPointer(3, GL_FLOAT, 0, all[k].positions.data());
            glNormalPointer(GL_FLOAT, 0, all[k].normals.data());
            glColorPointer(4, GL_FLOAT, 0, all[k].colours.data());
            glDrawElements(GL_TRIANGLES, GLsizei(all[k].indices.size()), GL_UNSIGNED_INT,
                           all[k].indices.data());
        }
        // Waits until the renderer is done. Without it the clock would measure little more than
        // handing over the commands.
        glFinish();
    };
    frame();
    frame();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Client state belongs to the context and not to a draw call, so it is switched off again once
    // the timing is over.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    SetRate(state, seconds);
}

// The floor for the frame rates: viewport, clear and finish on a bare surface, with no Scene at
// all.
void BM_RenderImage3D_Frame_ClearOnly(benchmark::State& state)
{
    EglSurface surface(kSurface, kSurface);
    if (!surface.MakeCurrent())
    {
        state.SkipWithError("no context");
        return;
    }
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        glViewport(0, 0, kSurface, kSurface);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    SetRate(state, seconds);
}

// (size, runs): the cap, the cap in four runs, a small region, beyond the cap.
#define SPX_SCENE_CASES                                                                          \
    Args({645, 1})->Args({323, 4})->Args({200, 1})->Args({1000, 1})->UseRealTime()->Unit(        \
        benchmark::kMillisecond)
// The four-run case holds nearly as many pixels as the single one (4 x 323 x 323 = 417,316 against
// 645 x 645 = 416,025), so the two differ mainly in the number of runs.
BENCHMARK(BM_RenderImage3D_Frame)->SPX_SCENE_CASES->MinTime(2.0);
BENCHMARK(BM_RenderImage3D_Frame_VertexArrays)->SPX_SCENE_CASES->MinTime(2.0);
// A single iteration, since each one sets up a complete scene from nothing.
BENCHMARK(BM_RenderImage3D_Build)->SPX_SCENE_CASES->Iterations(1);
BENCHMARK(BM_RenderImage3D_Pick)->SPX_SCENE_CASES->MinTime(1.0);
// Takes no size arguments, because the function never reads state.range.
BENCHMARK(BM_RenderImage3D_Frame_ClearOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
