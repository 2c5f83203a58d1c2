// The desktop state of 10 raw-data sheets of 5 stacks x 10 panes (500 panes) over 50 small
// MS-Runs written beside this program, each run shown in 10 panes: written into a workspace
// document, then read back with its sheet building, identity resolution and display restore.
// The baseline loads the same 500 panes into the same sheets with LoadPaneManager::LoadAll
// alone, so that the ratio minus 1 is the state's own share of "Reload State".
#include "base/NBigString.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "sheets/DesktopState.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"

// The view fakes' root pane shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "GelWorld.h"
#include "MSImageReference.h"
#include "WorkspaceFixture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kRuns = 50;
constexpr int kSheets = 10;
constexpr int kStacks = 5;
constexpr int kPanesPerStack = 10;

/// The sheets manager over fake peers, a workspace and the runs, made once.
class DesktopBenchWorld
{
public:
    DesktopBenchWorld()
    {
        GelPane::InstallFactory();
        manager->SetSize(QPoint(1600, 1200));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        for (int r = 0; r < kRuns; ++r)
        {
            const std::string path = w.temp / ("run" + std::to_string(r) + ".ims");
            if (!msimage_test::WriteImage(
                    path, msimage_test::RandomImage(64, 48, std::uint32_t(r + 1), false)))
                std::abort();
            // Saved as an MS-Run, so that the file opens with all its parts.
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            if (!gel->EnsureImage() || !gel->Save(Gel::kDefaultParts))
                std::abort();
            runs.push_back(path);
        }
    }

    /// The sheets of the state, each pane loaded by its file.
    void LoadSheets()
    {
        for (int s = 0; s < kSheets; ++s)
        {
            Sheet* sheet = manager->CreateSheet(NStr(("Sheet " + std::to_string(s)).c_str()),
                                                Sheet::kRawDataSheet);
            LoadPaneManager loader;
            for (int k = 0; k < kStacks; ++k)
                for (int p = 0; p < kPanesPerStack; ++p)
                {
                    const int run = (s * 7 + k * kPanesPerStack + p) % kRuns;
                    loader.AddFile(PathOf(runs[std::size_t(run)]),
                                   NStr(("Stack " + std::to_string(k)).c_str()), NStr(""));
                }
            if (!loader.LoadAll(*sheet, false, true))
                std::abort();
        }
    }
    void CloseSheets()
    {
        if (!manager->CloseAll())
            std::abort();
        RunDelayedCallbacks();
    }
    std::string Write()
    {
        NOutputXML writer{NTagName(NStr("Workspace"))};
        WriteDesktopState(manager.get(), writer);
        NBigString text;
        if (!writer.WriteToString(text))
            std::abort();
        return text.GetText();
    }
    void Read(const std::string& text)
    {
        NInputXML reader;
        reader.IgnoreCase(true);
        if (!reader.OpenText(NStr(text.c_str()), NTagName(NStr("Workspace")), NStr("bench"),
                             false) ||
            !ReadDesktopState(reader, manager.get()))
            std::abort();
    }
    [[nodiscard]] int PaneCount() const
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        int count = 0;
        for (Sheet* sheet : sheets)
        {
            NDynamicArray<GelPane*> panes;
            sheet->GetAllPanes(panes);
            count += panes.GetCount();
        }
        return count;
    }

    TestCommandHost commands;
    WorkspaceFixture w;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::vector<std::string> runs;
};

DesktopBenchWorld& World()
{
    static DesktopBenchWorld world;
    return world;
}

void BM_DesktopState_Restore(benchmark::State& state)
{
    DesktopBenchWorld& world = World();
    world.LoadSheets();
    for (auto _ : state)
    {
        const std::string text = world.Write();
        state.PauseTiming();
        world.CloseSheets();
        state.ResumeTiming();
        world.Read(text);
        benchmark::DoNotOptimize(text.size());
    }
    state.counters["panes"] = double(world.PaneCount());
    world.CloseSheets();
}
BENCHMARK(BM_DesktopState_Restore)->Unit(benchmark::kMillisecond);

void BM_DesktopState_Restore_Baseline(benchmark::State& state)
{
    DesktopBenchWorld& world = World();
    for (auto _ : state)
    {
        world.LoadSheets();
        state.PauseTiming();
        world.CloseSheets();
        state.ResumeTiming();
    }
    world.LoadSheets();
    state.counters["panes"] = double(world.PaneCount());
    world.CloseSheets();
}
BENCHMARK(BM_DesktopState_Restore_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
