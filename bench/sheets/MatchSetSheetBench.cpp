#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/PaneMatchTable.h"
#include "display/RefreshMSImageManager.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "view/DisplayPalettes.h"

#include "../SyntheticMSRun.h"
#include "ViewFakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The match-set sheet's match numbers refreshed over 20 panes of 10 000 peaks, half of them in a
// match table written here, against a walk that only reads each peak's match; and the crop of a
// 4 000 x 2 000 box of the synthetic 20 000 x 4 000 run into a new leaf of its match set against
// the region crop to a new file alone.
namespace
{
constexpr int kPanes = 20;
constexpr int kPeaksPerPane = 10000;
constexpr int kSmallColumns = 2000;
constexpr int kSmallRows = 400;
constexpr int kColumns = 20000;
constexpr int kRows = 4000;

std::string TempRoot()
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root != nullptr && *root != 0 ? root : "/tmp");
}

NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NString(text.c_str()));
}

/// The synthetic run of that size, written once under the temporary folder.
std::string SyntheticRun(int width, int height)
{
    const std::string path = TempRoot() + "/spx-bench-gelpane-" + std::to_string(width) + "x" +
                             std::to_string(height) + ".ims";
    if (!std::filesystem::exists(path))
    {
        const std::string partial = path + ".part";
        WriteSyntheticMSRun(partial, width, height);
        std::filesystem::rename(partial, path);
    }
    return path;
}

/// Every second peak of the panes in a match of its own: the match table of the sheet.
class BenchMatchTable : public PaneMatchTable
{
public:
    int GetMatchCount() const override { return int(m_matches.size()); }
    int GetOwnMatchCount() const override { return int(m_matches.size()); }
    std::uint64_t GetModificationStamp() const override { return 1; }
    NModificationNotifier::Object& GetNotifier() override { return m_notifier; }
    void GetMatchesInGel(int, const Gel&, NDynamicArray<BaseSpot*>& out) override
    {
        out.RemoveLast(out.GetCount());
    }
    int GetMatchIndex(const BaseSpot& spot) override
    {
        const auto found = m_matches.find(&spot);
        return found != m_matches.end() ? found->second : -1;
    }
    void SelectPeakWithMatches(Sheet&, BaseSpot&, bool) override {}

    void Add(const BaseSpot& spot) { m_matches.emplace(&spot, int(m_matches.size())); }

private:
    std::unordered_map<const BaseSpot*, int> m_matches;
    NModificationNotifier::Object m_notifier;
};

/// The sheets' host, answering the bench's table for every pane.
class MatchedHost : public SheetPaneHost
{
public:
    PaneMatchTable* GetMatchTable(const GelPane&) override { return &table; }
    BenchMatchTable table;
};

/// A project in a temporary folder with a root match set "A".
class BenchProject
{
public:
    explicit BenchProject(const std::string& name)
        : m_folder(TempRoot() + "/spx-bench-" + name + "-" + std::to_string(::getpid())),
          project(std::make_unique<NProject>(NStr("P"), NStr("")))
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        project->SetPathInFolder(PathOf(m_folder + "/P"));
        (void)project->CreateFolders(false);
        root = NPopulation::NewNode(project.get(), NStr("A"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
    }
    ~BenchProject()
    {
        project.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    [[nodiscard]] std::string RawImages() const { return m_folder + "/P/Raw Images"; }

    /// A leaf of root on a copy of the run at source named name in "Raw Images".
    NPopulationLeaf* AddRun(const std::string& source, const std::string& name)
    {
        const std::string path = RawImages() + "/" + name + ".ims";
        std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
        // Saved once as an MS-Run, as an import leaves it.
        GelID image;
        {
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            if (!gel->EnsureImage() || !gel->Save(Gel::kDefaultParts))
                throw std::runtime_error("cannot save " + path);
            image = gel->GetId();
        }
        NPopulationLeaf* leaf =
            NPopulation::AddMSRun(root, image, Tree<NPopulation>::kLast, false);
        if (leaf == nullptr)
            throw std::runtime_error("cannot add " + path);
        return leaf;
    }

    std::string m_folder;
    std::unique_ptr<NProject> project;
    NPopulation* root = nullptr;
};

/// count random single isotopes inside width x height.
void AddPeaks(Gel& gel, int count, int width, int height, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> xs(4, width - 5);
    std::uniform_int_distribution<int> ys(4, height - 5);
    NDynamicArray<BaseSpot*> peaks;
    for (int i = 0; i < count; ++i)
    {
        const int x = xs(random);
        const int y = ys(random);
        auto* isotope = new Isotope();
        isotope->SetPosition(x, y);
        isotope->SetRects({QRect(x - 2, y - 2, x + 2, y + 2)});
        (void)peaks.Add(isotope);
    }
    (void)gel.AddSpots(nullptr, peaks, true, false);
}

/// The sheets manager and one match-set sheet whose panes are laid out.
struct SheetWorld
{
    SheetWorld()
    {
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        manager = std::make_unique<SheetsManager>();
        manager->SetSize(QPoint(1600, 1000));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        sheet = static_cast<MatchSetSheet*>(manager->CreateSheet(NStr("A"), Sheet::kMatchSetSheet));
        if (sheet == nullptr)
            throw std::runtime_error("no sheet");
        RunDelayedCallbacks();
    }
    ~SheetWorld()
    {
        delete sheet;
        RunDelayedCallbacks();
        manager.reset();
        RunDelayedCallbacks();
    }

    FakeRootPanePeerFactory peers;
    std::unique_ptr<SheetsManager> manager;
    MatchSetSheet* sheet = nullptr;
};

/// 20 panes of 10 000 peaks each with their match numbers shown, every second peak matched.
struct MatchWorld
{
    MatchWorld() : previous(GelPaneHost::Install(&host)), project("match")
    {
        const std::string source = SyntheticRun(kSmallColumns, kSmallRows);
        for (int i = 0; i < kPanes; ++i)
        {
            NPopulationLeaf* leaf = project.AddRun(source, "r" + std::to_string(i));
            Ptr<Gel> gel;
            if (!NPopulationLeaf::OpenGel(*leaf, gel))
                throw std::runtime_error("cannot open a run");
            AddPeaks(*gel, kPeaksPerPane, kSmallColumns, kSmallRows, 100 + std::uint32_t(i));
            gels.push_back(gel);
            GelPane* pane = sheets.sheet->AddPane(*gel, NStr("A"), 0);
            if (pane == nullptr)
                throw std::runtime_error("no pane");
        }
        RunDelayedCallbacks();
        NDynamicArray<GelPane*> panes;
        sheets.sheet->GetAllPanes(panes);
        for (GelPane* pane : panes)
        {
            SpotOverlayManager& layer = pane->GetSpotOverlays();
            for (int i = 0; i < layer.GetOverlayCount(); ++i)
                if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
                {
                    if (i % 2 == 0)
                        host.table.Add(overlay->GetSpot());
                    overlay->SetLabel(BaseSpotOverlay::kMatchLabel, true);
                    ++overlays;
                }
        }
    }
    ~MatchWorld() { (void)GelPaneHost::Install(previous); }

    MatchedHost host;
    GelPaneHost* previous;
    BenchProject project;
    std::vector<Ptr<Gel>> gels; // outlive the sheet
    SheetWorld sheets;
    int overlays = 0;
};

MatchWorld& TheMatchWorld()
{
    static MatchWorld world;
    return world;
}

void BM_MatchSetSheet_RefreshMatchIds(benchmark::State& state)
{
    MatchWorld& world = TheMatchWorld();
    for (auto _ : state)
        world.sheets.sheet->RefreshMatchIds();
    state.counters["overlays"] = world.overlays;
    state.SetItemsProcessed(state.iterations() * world.overlays);
}
BENCHMARK(BM_MatchSetSheet_RefreshMatchIds)->Unit(benchmark::kMillisecond);

// Baseline: every overlay's peak looked up in the table, the overlays untouched.
void BM_MatchSetSheet_RefreshMatchIds_Baseline(benchmark::State& state)
{
    MatchWorld& world = TheMatchWorld();
    NDynamicArray<GelPane*> panes;
    world.sheets.sheet->GetAllPanes(panes);
    for (auto _ : state)
    {
        long sum = 0;
        for (GelPane* pane : panes)
        {
            SpotOverlayManager& layer = pane->GetSpotOverlays();
            for (int i = 0; i < layer.GetOverlayCount(); ++i)
                if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
                    sum += world.host.table.GetMatchIndex(overlay->GetSpot());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["overlays"] = world.overlays;
    state.SetItemsProcessed(state.iterations() * world.overlays);
}
BENCHMARK(BM_MatchSetSheet_RefreshMatchIds_Baseline)->Unit(benchmark::kMillisecond);

/// Records the files whose row index a worker completed.
class IndexedFiles
{
public:
    IndexedFiles()
    {
        MSImageFile::SetRowIndexCompleteListener(
            [this](const NFilePath& path)
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_done.emplace_back(path.GetText());
                m_changed.notify_all();
            });
    }
    ~IndexedFiles() { MSImageFile::SetRowIndexCompleteListener(nullptr); }
    IndexedFiles(const IndexedFiles&) = delete;
    IndexedFiles& operator=(const IndexedFiles&) = delete;

    /// Waits (at most 60 s) until the index of the file at path is complete.
    void WaitFor(const std::string& path)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        (void)m_changed.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return std::find(m_done.begin(), m_done.end(), path) !=
                                              m_done.end(); });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_done;
};

/// The big run as the one leaf of a match set, with 20 000 peaks saved with it, in a sheet.
/// The world is made quiet before a crop is timed: the run's row index complete and the files
/// written here on the disk, so that neither the index worker nor the writeback of the setup's
/// copy runs inside the timed crop.
struct CropWorld
{
    CropWorld() : project("crop")
    {
        leaf = project.AddRun(SyntheticRun(kColumns, kRows), "big");
        if (!NPopulationLeaf::OpenGel(*leaf, gel))
            throw std::runtime_error("cannot open the run");
        AddPeaks(*gel, 20000, kColumns, kRows, 7);
        if (!project.root->Save())
            throw std::runtime_error("cannot save the match set");
        pane = sheets.sheet->AddPane(*gel, NStr("A"), 0);
        if (pane == nullptr)
            throw std::runtime_error("no pane");
        // The pane shows the whole run, so that a box in run pixels maps onto it.
        pane->ExtractWholeImage(false);
        for (int round = 0; round < 3000 && (pane->GetDisplayImage() == nullptr ||
                                             pane->HasPendingFrame());
             ++round)
        {
            RunDelayedCallbacks();
            RefreshMSImageManager::Get().InstallFinishedFrames();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pane->GetDisplayImage() == nullptr)
            throw std::runtime_error("the pane got no frame");
        indexed.WaitFor(project.RawImages() + "/big.ims");
        ::sync();
    }

    IndexedFiles indexed;
    // The run outlives the sheet, whose pane shows its peaks.
    BenchProject project;
    Ptr<Gel> gel;
    SheetWorld sheets;
    NPopulationLeaf* leaf = nullptr;
    GelPane* pane = nullptr;
};

const QRect kBox(8000, 1000, 11999, 2999);

/// The world's pane with the box, in panes.
void PrepareCrop(CropWorld& world, NDynamicArray<GelPane*>& panes)
{
    (void)panes.Add(world.pane);
    world.pane->SetSelectionBox(kBox, QPoint(kBox.left, kBox.top));
}

// Both benchmarks crop once untimed first: the first crop of the process also sets up the
// readers, their threads and the allocator's arenas, which would otherwise be charged to
// whichever of the two runs first.
void BM_MatchSetSheet_CropMSRuns(benchmark::State& state)
{
    {
        CropWorld warmUp;
        NDynamicArray<GelPane*> panes;
        PrepareCrop(warmUp, panes);
        warmUp.sheets.sheet->CropMSRuns(panes);
    }
    for (auto _ : state)
    {
        // A fresh match set each time: the crop's leaf and pane stay with it.
        state.PauseTiming();
        auto world = std::make_unique<CropWorld>();
        NDynamicArray<GelPane*> panes;
        PrepareCrop(*world, panes);
        state.ResumeTiming();
        world->sheets.sheet->CropMSRuns(panes);
        state.PauseTiming();
        const bool made = world->project.root->GetChildCount() == 2;
        world.reset();
        state.ResumeTiming();
        if (!made)
        {
            state.SkipWithError("no crop was made");
            break;
        }
    }
}
BENCHMARK(BM_MatchSetSheet_CropMSRuns)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline: the region crop to a new file alone.
void BM_MatchSetSheet_CropMSRuns_Baseline(benchmark::State& state)
{
    CropWorld world;
    const std::string target = world.project.RawImages() + "/baseline.ims";
    DecodedRowCache& rows = DecodedRowCache::Get();
    const std::size_t budget = rows.GetBudget();
    {
        Ptr<Gel> warmUp;
        (void)world.gel->CropTo(kBox, PathOf(target), warmUp);
        warmUp.Release();
        std::filesystem::remove(target);
    }
    for (auto _ : state)
    {
        // Read from the file each time, as the crop of a freshly opened run is: rows decoded by
        // the iteration before would otherwise be served from memory.
        state.PauseTiming();
        rows.SetBudget(budget);
        state.ResumeTiming();
        Ptr<Gel> written;
        const bool cropped = world.gel->CropTo(kBox, PathOf(target), written);
        state.PauseTiming();
        written.Release();
        std::filesystem::remove(target);
        state.ResumeTiming();
        if (!cropped)
        {
            state.SkipWithError("the crop failed");
            break;
        }
    }
}
BENCHMARK(BM_MatchSetSheet_CropMSRuns_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
