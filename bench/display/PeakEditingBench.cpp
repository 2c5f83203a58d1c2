#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "display/EditSpotAddIsotopeTask.h"
#include "display/GelPane.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSRunCommandHost.h"
#include "msrun/PeptideEdits.h"
#include "msrun/SpotsManager.h"
#include "native/TextRaster.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "ui/QFont.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NView.h"

#include "BenchRun.h"
#include "PeakRun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

// The isotope tools over a full-screen pane of the synthetic run with 100 000 peaks: one step
// of the link drag and the undo and redo of a merge of two five-isotope peptides, beside the
// peak search of a click and the rebuild of the pane's whole peak layer.
namespace
{
constexpr int kPeaks = 100000;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

/// The runs' own undo lists; the benchmark run when the registry holds no object for it.
class RunCommandHost : public MSRunCommandHost
{
public:
    explicit RunCommandHost(Gel& gel) : m_gel(gel), m_previous(Install(this)) {}
    RunCommandHost(const RunCommandHost&) = delete;
    RunCommandHost& operator=(const RunCommandHost&) = delete;
    ~RunCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return 1; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return nullptr; }
    int GetSheetKind(Sheet&) override { return 3; }
    void GetSelectedPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Clear(out); }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    Gel* GetPaneGel(GelPane&) override { return nullptr; }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.GetUndoList(); }
    void CollectPaneUndoLists(GelPane&, NDynamicArray<NUndoList*>& out) override { Clear(out); }
    Gel* GetOpenGel(const NAction::GelIdentity& identity) override
    {
        Gel* open = MSRunCommandHost::GetOpenGel(identity);
        return open != nullptr ? open : &m_gel;
    }

private:
    template <class T> static void Clear(NDynamicArray<T>& out) { out.RemoveLast(out.GetCount()); }

    Gel& m_gel;
    CommandHost* m_previous;
};

/// A click command of the merge's records.
class MergeCmd : public NCmd
{
public:
    MergeCmd() : NCmd(NStr("Add Isotopes"), 16, 128, 15, -1, -1, false) {}
    int GetId() const override { return -1; }
    bool Execute(CommandContext&) override { return true; }
};

/// The run with its import axes and its peaks in a full-screen pane at 1:1, shown as the
/// program shows it (frame mapping through the axes, the program's text metrics), its panes'
/// layers kept by the host, and two peptides of five isotopes merged once.
class World
{
public:
    World()
    {
        BuildPalettes();
        BuildColourTable();
        QFont::SetTextMetrics(&m_text);
        m_previousGlyphs = QGlyphRaster::Install(&m_text);
        m_gel = benchrun::OpenRun();
        benchrun::SetImportAxes(*m_gel);
        m_commands = std::make_unique<RunCommandHost>(*m_gel);
        m_previousHost = GelHost::Install(&m_host);
        benchrun::AddPeaks(*m_gel, kPeaks);
        m_pane = std::make_unique<GelPane>(*m_gel, nullptr);
        m_pane->SetParent(&m_screen);
        m_pane->ChangeState(NVisualObject::kVisibleNotSelected);
        if (!benchrun::ShowView(*m_pane, ZoomScale{1.0f, 1.0f}, QPoint(-2000, -1000)))
            throw std::runtime_error("no frame");
        if (m_pane->GetFrameMapper() == nullptr || m_pane->GetSize().x < kScreenWidth ||
            m_pane->GetSize().y < kScreenHeight)
            throw std::runtime_error("the pane does not fill the screen through the run's axes");
        m_pane->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeOutlined);
        MakeMergedPeptides();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        GelHost::Install(m_previousHost);
        (void)QGlyphRaster::Install(m_previousGlyphs);
        QFont::SetTextMetrics(nullptr);
    }

    [[nodiscard]] GelPane& GetPane() { return *m_pane; }
    [[nodiscard]] Gel& GetGel() { return *m_gel; }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }
    /// A charge group's first isotope shown in the pane, in pane coordinates, and the next one.
    void GetShownGroup(QPoint& first, QPoint& second)
    {
        const QRect shown = m_pane->GetSpotOverlays().GetVisibleImageRect();
        for (BaseSpot* spot : m_gel->GetSpotsManager()->GetSpots())
            if (spot->GetKind() == BaseSpot::kCharge && spot->GetChildren().GetCount() >= 2 &&
                shown.Contains(spot->GetChildren()[0]->GetPosition()))
            {
                first = m_pane->ModelToViewPoint(spot->GetChildren()[0]->GetPosition());
                second = m_pane->ModelToViewPoint(spot->GetChildren()[1]->GetPosition());
                return;
            }
        throw std::runtime_error("no group shown");
    }

private:
    void MakeMergedPeptides()
    {
        NDynamicArray<BaseSpot*> peaks;
        Charge* made[2] = {};
        for (int p = 0; p < 2; ++p)
        {
            made[p] = new Charge();
            made[p]->SetCharge(2);
            for (int k = 0; k < 5; ++k)
            {
                auto* isotope = new Isotope();
                const QPoint at(2100 + 30 * k + 150 * p, 1100);
                isotope->SetPositionAndBox(at, QRect(at.x - 2, at.y - 2, at.x + 2, at.y + 2));
                isotope->SetMeasures(100.0f - float(10 * p + k), 1.0f, 1.0f, 0.0f);
                made[p]->AddChild(isotope);
                (void)peaks.Add(isotope);
            }
            (void)peaks.Add(made[p]);
        }
        (void)m_gel->AddSpots(nullptr, peaks, true, false);
        made[0]->UpdateFromIsotopes();
        made[1]->UpdateFromIsotopes();
        NUndoList::OpenBatch();
        (void)MergePeptides(nullptr, *made[0], *made[1], m_merge);
    }

    TextRaster m_text; // the program's text metrics and glyphs
    QGlyphRaster* m_previousGlyphs = nullptr;
    benchrun::Screen m_screen{QPoint(kScreenWidth, kScreenHeight)};
    Ptr<Gel> m_gel;
    std::unique_ptr<RunCommandHost> m_commands;
    PaneGelHost m_host;
    GelHost* m_previousHost = nullptr;
    MergeCmd m_merge;
    std::unique_ptr<GelPane> m_pane;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

World& TheWorld()
{
    static World world;
    return world;
}

/// One step of the link drag: the peak search with kind mask 6, the link check and the link
/// with its label drawn into the back buffer (the last one erased first).
void BM_PeakEditing_TrackStep(benchmark::State& state)
{
    World& world = TheWorld();
    GelPane& pane = world.GetPane();
    QPoint first;
    QPoint second;
    world.GetShownGroup(first, second);
    EditSpotAddIsotopeTask task(pane);
    task.BeginAt(first);
    XBufferDrawContext context(world.GetRaster(), &pane);
    const QPoint between((first.x + second.x) / 2, first.y + 40);
    task.StepInto(context, second);
    if (task.GetLabelText().IsEmpty() || task.GetLabelRect().IsEmpty())
        throw std::runtime_error("no verdict label drawn");
    bool toSecond = false;
    for (auto _ : state)
    {
        task.StepInto(context, toSecond ? second : between);
        toSecond = !toSecond;
        benchmark::DoNotOptimize(task.GetLabelText());
    }
}
BENCHMARK(BM_PeakEditing_TrackStep)->Unit(benchmark::kMicrosecond);

/// Its baseline: the layer's overlays in the 11 x 11 square of a press.
void BM_PeakEditing_TrackStep_Baseline(benchmark::State& state)
{
    World& world = TheWorld();
    SpotOverlayManager& layer = world.GetPane().GetSpotOverlays();
    QPoint first;
    QPoint second;
    world.GetShownGroup(first, second);
    const QPoint p = world.GetPane().ViewToModelPoint(second);
    NDynamicArray<BaseSpotOverlay*> found;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            layer.GetOverlaysInRegion(QRect(p.x - 5, p.y - 5, p.x + 5, p.y + 5), found));
}
BENCHMARK(BM_PeakEditing_TrackStep_Baseline)->Unit(benchmark::kMicrosecond);

/// Undo and redo of the merge of two peptides of five isotopes (two applies per iteration).
void BM_PeakEditing_MergeUndoRedo(benchmark::State& state)
{
    World& world = TheWorld();
    NUndoList& list = world.GetGel().GetUndoList();
    for (auto _ : state)
    {
        list.UndoRedoBatch(true, -1);
        list.UndoRedoBatch(false, -1);
    }
}
BENCHMARK(BM_PeakEditing_MergeUndoRedo)->Unit(benchmark::kMillisecond);

/// Its baseline: the pane's whole peak layer made again.
void BM_PeakEditing_MergeUndoRedo_Baseline(benchmark::State& state)
{
    World& world = TheWorld();
    SpotOverlayManager& layer = world.GetPane().GetSpotOverlays();
    for (auto _ : state)
    {
        layer.DeleteAllOverlays();
        layer.SyncOverlays();
    }
}
BENCHMARK(BM_PeakEditing_MergeUndoRedo_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
