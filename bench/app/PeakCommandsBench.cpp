// "Select All Peaks" and "Inverse Peak Selection" as the command table runs them, over a sheet of
// four selected panes of the display benchmarks' run with 100 000 peaks each, each against one
// pass over the same overlays flipping a flag per overlay (vs_flag_pass).
#include "app/CommandExecutes.h"
#include "app/CommandTable.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"

#include "BenchRun.h"
#include "PeakRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int kPeaks = 100000;
constexpr int kPanes = 4;
constexpr int kSelectAll = 5203;
constexpr int kInverse = 5208;

/// The sheets' command host in the sheet mode of an open sheet.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// A raw-data sheet of kPanes selected panes of one run with kPeaks peaks.
class PeakSheet
{
public:
    PeakSheet()
    {
        (void)CommandHost::Install(&m_host);
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        NCommandManager::Instance().DeleteAllCommands();
        BuildCommandTable();
        CommandExecutes::InstallShellExecutes();
        m_gel = benchrun::OpenRun();
        benchrun::AddPeaks(*m_gel, kPeaks);
        m_sheet = NewSheetOfKind(nullptr, NStr("Runs"), SheetsManager::kRawDataSheet);
        for (int i = 0; i < kPanes; ++i)
        {
            GelPane* pane = m_sheet->AddPane(*m_gel, NStr("Runs"), 0);
            if (pane == nullptr)
                throw std::runtime_error("no pane");
            pane->GetSpotOverlays().SyncOverlays();
        }
        RunDelayedCallbacks();
        m_sheet->SelectAllPanes(true);
        m_sheet->GetAllPanes(m_panes);
        m_context.Update(m_sheet);
        if (m_context.GetSelectedPanes().GetCount() != kPanes)
            throw std::runtime_error("the panes are not selected");
    }
    ~PeakSheet()
    {
        delete m_sheet;
        (void)CommandHost::Install(nullptr);
    }

    /// The command's execute with a new batch, as the manager runs it; in seconds. The undo
    /// records are dropped and the deferred selection update runs afterwards, untimed.
    double Run(int number)
    {
        NCmd* command = NCommandManager::Instance().FindCommand(number);
        if (command == nullptr)
            throw std::runtime_error("the command is not registered");
        NUndoList::OpenBatch();
        m_context.Update(m_sheet);
        const auto start = std::chrono::steady_clock::now();
        if (!command->Execute(m_context))
            throw std::runtime_error("the command did nothing");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        RunDelayedCallbacks();
        for (GelPane* pane : m_panes)
            pane->GetUndoList().Clear();
        return seconds;
    }

    [[nodiscard]] const NDynamicArray<GelPane*>& Panes() const { return m_panes; }
    [[nodiscard]] int CountSelected() const
    {
        int count = 0;
        for (GelPane* pane : m_panes)
            count += pane->GetSpotOverlays().GetSelectedCount();
        return count;
    }

private:
    SheetModeHost m_host; // the sheets' panes as the commands see them
    Ptr<Gel> m_gel;
    Sheet* m_sheet = nullptr;
    NDynamicArray<GelPane*> m_panes;
    CommandContext m_context;
};

PeakSheet& ThePeakSheet()
{
    static PeakSheet sheet;
    return sheet;
}

/// The baseline: one pass over every overlay of the four panes flipping a flag of its own after
/// reading the overlay's selected state; the best of five, in seconds.
double FlagPassSeconds(const PeakSheet& sheet)
{
    std::vector<std::vector<std::uint8_t>> flags;
    for (GelPane* pane : sheet.Panes())
        flags.emplace_back(std::size_t(pane->GetSpotOverlays().GetOverlayCount()), 0);
    double best = 0;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int p = 0; p < sheet.Panes().GetCount(); ++p)
        {
            const SpotOverlayManager& layer = sheet.Panes()[p]->GetSpotOverlays();
            std::vector<std::uint8_t>& paneFlags = flags[std::size_t(p)];
            for (int i = 0; i < layer.GetOverlayCount(); ++i)
                if (const BaseSpotOverlay* overlay = layer.GetOverlay(i))
                    paneFlags[std::size_t(i)] ^= std::uint8_t(overlay->IsSelected() ? 1 : 3);
        }
        benchmark::DoNotOptimize(flags.data());
        benchmark::ClobberMemory();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

/// Runs the command each iteration; its mean time against the flag pass.
void TimeCommand(benchmark::State& state, PeakSheet& sheet, int number)
{
    double total = 0;
    for (auto _ : state)
    {
        const double seconds = sheet.Run(number);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    const double baseline = FlagPassSeconds(sheet);
    state.counters["selected"] = sheet.CountSelected();
    state.counters["flag_pass_ms"] = baseline * 1e3;
    state.counters["vs_flag_pass"] = total / double(state.iterations()) / baseline;
    state.SetItemsProcessed(state.iterations() * kPanes * kPeaks);
}

void BM_PeakCommands_SelectAllPeaks(benchmark::State& state)
{
    TimeCommand(state, ThePeakSheet(), kSelectAll);
}
BENCHMARK(BM_PeakCommands_SelectAllPeaks)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PeakCommands_InversePeakSelection(benchmark::State& state)
{
    PeakSheet& sheet = ThePeakSheet();
    // Half the overlays selected; each run flips all of them.
    for (GelPane* pane : sheet.Panes())
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
            if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
                overlay->ChangeState(i % 2 == 0 ? NVisualObject::kSetSelected
                                                : NVisualObject::kClearSelected);
    }
    TimeCommand(state, sheet, kInverse);
}
BENCHMARK(BM_PeakCommands_InversePeakSelection)->Unit(benchmark::kMillisecond)->UseManualTime();
} // namespace
