#include "command/NCmd.h"
#include "command/NUndoList.h"
#include "display/AdaptiveGelPaneGridRuler.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneStatusHost.h"
#include "display/WarpingManager.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSRunCommandHost.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/NImage.h"
#include "prefs/GridLineSettings.h"
#include "view/DisplayPalettes.h"
#include "view/NView.h"

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

// The adaptive grid over a full-screen pane aligned on a reference, against the pane's own
// draw; and "Undo" down to the first of 1 000 move and zoom batches over 20 panes, against
// applying the same records one by one.
namespace
{
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kSheetPanes = 20;
constexpr int kBatches = 1000;

/// reference = image + shift: a linear warp whose frames keep their pixels.
class ShiftWarp : public WarpingManager
{
public:
    ShiftWarp(const QPoint& shift, const QRect& image) : m_shift(shift), m_image(image) {}

    QPoint ImageToReference(const QPoint& p) const override
    {
        return QPoint(p.x + m_shift.x, p.y + m_shift.y);
    }
    QPoint ReferenceToImage(const QPoint& p) const override
    {
        return QPoint(p.x - m_shift.x, p.y - m_shift.y);
    }
    QRect GetCoveredRange() const override
    {
        return QRect(m_image.left + m_shift.x, m_image.top + m_shift.y,
                     m_image.right + m_shift.x, m_image.bottom + m_shift.y);
    }
    bool WarpImage(const NImage<std::uint16_t>& frame, NImage<std::uint16_t>& out) override
    {
        return out.CopyFrom(frame, false);
    }

private:
    QPoint m_shift;
    QRect m_image;
};

std::unique_ptr<WarpingManager> MakeWarp(WarpZoomPane&, WarpZoomPane&)
{
    return std::make_unique<ShiftWarp>(QPoint(37, -23),
                                       QRect(0, 0, benchrun::kColumns - 1, benchrun::kRows - 1));
}

/// Some sheet's address: the panes only compare it with null.
Sheet* TheSheet()
{
    static int sheet = 0;
    return reinterpret_cast<Sheet*>(&sheet);
}

/// The pane sits in an aligned sheet whose reference is another pane.
class AlignedSheetHost : public GelPaneHost
{
public:
    AlignedSheetHost() : m_previous(Install(this)) {}
    AlignedSheetHost(const AlignedSheetHost&) = delete;
    AlignedSheetHost& operator=(const AlignedSheetHost&) = delete;
    ~AlignedSheetHost() override { Install(m_previous); }

    SheetState GetSheetState(const GelPane&) override { return state; }

    SheetState state;

private:
    GelPaneHost* m_previous;
};

/// The coordinate unit of the status bar, set by each case.
class UnitHost : public PaneStatusHost
{
public:
    UnitHost() : m_previous(Install(this)) {}
    UnitHost(const UnitHost&) = delete;
    UnitHost& operator=(const UnitHost&) = delete;
    ~UnitHost() override { Install(m_previous); }

    int GetCoordinateUnit() override { return unit; }

    int unit = 0;

private:
    PaneStatusHost* m_previous;
};

/// A sheet of panes: its own list, the panes' lists and their MS-Run's list.
class SheetCommandHost : public MSRunCommandHost
{
public:
    SheetCommandHost() : m_previous(Install(this)) {}
    SheetCommandHost(const SheetCommandHost&) = delete;
    SheetCommandHost& operator=(const SheetCommandHost&) = delete;
    ~SheetCommandHost() override { Install(m_previous); }

    int GetApplicationMode() override { return 2; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return TheSheet(); }
    int GetSheetKind(Sheet&) override { return 0; }
    void GetSelectedPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override
    {
        GetAllPanes(sheet, out);
    }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override
    {
        out.RemoveLast(out.GetCount());
        for (GelPane* pane : panes)
            (void)out.Add(pane);
    }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
        (void)out.Add(&sheetList);
    }
    Gel* GetPaneGel(GelPane& pane) override { return &pane.GetGel(); }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    NUndoList& GetPaneUndoList(GelPane& pane) override { return pane.GetUndoList(); }
    void CollectPaneUndoLists(GelPane& pane, NDynamicArray<NUndoList*>& out) override
    {
        out.RemoveLast(out.GetCount());
        (void)out.Add(&pane.GetUndoList());
    }

    std::vector<GelPane*> panes;
    NUndoList sheetList{nullptr, nullptr};

private:
    CommandHost* m_previous;
};

class ZoomCmd : public NCmd
{
public:
    ZoomCmd() : NCmd(NStr("Zoom Images 2"), 2, 1, 15, -1, -1, false) {}
    int GetId() const override { return 6274; }
    bool Execute(CommandContext&) override { return true; }
};

/// m/z 400 + 0.01 x across, 0.5 s a spectrum down, as an imported run has them.
void SetAxes(Gel& gel)
{
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    for (int i = 0; i < benchrun::kColumns; ++i)
        (void)x->GetValues().Add(400.0 + 0.01 * i);
    auto y = std::make_unique<MSAxis>();
    for (int i = 0; i < benchrun::kRows; ++i)
        (void)y->GetValues().Add(0.5 * i);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    gel.SetAxes(std::move(axes));
}

/// The benchmark run in a full-screen pane at 1:1, aligned on a pane of the same run.
class World
{
public:
    World()
    {
        BuildPalettes();
        BuildColourTable();
        m_previousMaker = WarpingManager::InstallMaker(MakeWarp);
        m_gel = benchrun::OpenRun();
        SetAxes(*m_gel);
        // Lines follow the warp only over runs of file kind 0.
        GetFileIDManager().SetKind(m_gel->GetId().GetEntry(), 0);
        m_reference = MakePane();
        m_pane = MakePane();
        const QPoint origin(-(benchrun::kColumns - kScreenWidth) / 2,
                            -(benchrun::kRows - kScreenHeight) / 2);
        if (!benchrun::ShowFrame(*m_reference, ZoomScale{1.0f, 1.0f}, origin) ||
            !m_pane->AlignImages(m_reference.get(), false) ||
            !benchrun::ShowFrame(*m_pane, ZoomScale{1.0f, 1.0f}, origin))
            throw std::runtime_error("no aligned frame");
        m_sheet.state.sheet = TheSheet();
        m_sheet.state.aligned = true;
        m_sheet.state.reference = m_reference.get();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() { (void)WarpingManager::InstallMaker(m_previousMaker); }

    [[nodiscard]] GelPane& GetPane() { return *m_pane; }
    [[nodiscard]] Gel& GetGel() { return *m_gel; }
    [[nodiscard]] XPixelBuffer& GetRaster() { return m_raster; }
    [[nodiscard]] UnitHost& GetUnits() { return m_units; }
    [[nodiscard]] std::unique_ptr<GelPane> MakePane()
    {
        auto pane = std::make_unique<GelPane>(*m_gel, nullptr);
        pane->SetParent(&m_screen);
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
        return pane;
    }

private:
    benchrun::Screen m_screen{QPoint(kScreenWidth, kScreenHeight)};
    Ptr<Gel> m_gel;
    std::unique_ptr<GelPane> m_reference;
    std::unique_ptr<GelPane> m_pane;
    AlignedSheetHost m_sheet;
    UnitHost m_units;
    WarpingManager::Maker m_previousMaker = nullptr;
    XPixelBuffer m_raster{kScreenWidth, kScreenHeight};
};

World& TheWorld()
{
    static World world;
    return world;
}

/// Baseline: one repaint of the pane without grid (its rows decoded already).
void GridRepaint_Baseline(benchmark::State& state)
{
    World& world = TheWorld();
    world.GetUnits().unit = int(state.range(0));
    GelPane& pane = world.GetPane();
    for (auto _ : state)
    {
        XBufferDrawContext context(world.GetRaster(), &pane);
        pane.Draw(context, pane.GetLocalBounds());
        benchmark::DoNotOptimize(world.GetRaster());
    }
}
BENCHMARK(GridRepaint_Baseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// The adaptive ruler's Configure and Draw for one repaint, in the unit of the argument
/// (0 m/z and time, 1 pixels, 2 m/z and spectrum identifier); its lines follow the warp.
void GridRepaint(benchmark::State& state)
{
    World& world = TheWorld();
    world.GetUnits().unit = int(state.range(0));
    GelPane& pane = world.GetPane();
    const GridLineSettings settings;
    std::unique_ptr<GelPaneGridRuler> made = BaseGelPaneGridRuler::MakeFor(pane, nullptr, settings);
    auto* ruler = dynamic_cast<AdaptiveGelPaneGridRuler*>(made.get());
    if (ruler == nullptr)
    {
        state.SkipWithError("no adaptive ruler");
        return;
    }
    const QRect area = pane.GetLocalBounds();
    for (auto _ : state)
    {
        ruler->Configure(pane, BaseGelPaneGridRuler::GetVisibleImageRect(pane),
                         settings.horizontalSubdivisions, settings.verticalSubdivisions);
        XBufferDrawContext context(world.GetRaster(), &pane);
        ruler->Draw(pane, context, area);
        benchmark::DoNotOptimize(world.GetRaster());
    }
    state.counters["lines"] = double(ruler->GetAxis(0).GetLineCount() +
                                     ruler->GetAxis(1).GetLineCount());
    state.counters["fileKind"] = double(pane.GetGel().GetId().GetKind());
}
BENCHMARK(GridRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

/// 20 panes of the run over a sheet, with kBatches move and zoom batches recorded on each.
class UndoWorld
{
public:
    UndoWorld()
    {
        for (int i = 0; i < kSheetPanes; ++i)
        {
            m_panes.push_back(TheWorld().MakePane());
            m_host.panes.push_back(m_panes.back().get());
        }
    }

    /// Clears every list, then records kBatches batches, each moving every pane; the first
    /// batch's number.
    int Record()
    {
        Clear();
        int first = 0;
        for (int b = 0; b < kBatches; ++b)
        {
            NUndoList::OpenBatch();
            if (b == 0)
                first = NUndoList::GetBatchNumber();
            for (GelPane* pane : m_host.panes)
            {
                RecordUndo(*pane, &m_command, GelMoveZoomUndo::Create);
                pane->SetZoomAndOffset(ZoomScale{1.0f + float(b % 4), 1.0f},
                                       QPoint(-(b % 50) * 10, -(b % 30) * 10));
            }
        }
        return first;
    }

    /// The records of every list, last pushed first.
    [[nodiscard]] std::vector<NAction*> RecordsNewestFirst() const
    {
        std::vector<NAction*> records;
        for (int i = kBatches - 1; i >= 0; --i)
            for (GelPane* pane : m_host.panes)
            {
                const NDynamicArray<NAction*>& stack = pane->GetUndoList().GetUndoStack();
                if (i < stack.GetCount())
                    records.push_back(stack[i]);
            }
        return records;
    }

    [[nodiscard]] int CountUndoable() const
    {
        int count = 0;
        for (GelPane* pane : m_host.panes)
            count += pane->GetUndoList().GetUndoStack().GetCount();
        return count;
    }

private:
    void Clear()
    {
        for (GelPane* pane : m_host.panes)
            pane->GetUndoList().Clear();
        m_host.sheetList.Clear();
        TheWorld().GetGel().GetUndoList().Clear();
        NUndoList::GetGlobal().Clear();
    }

    SheetCommandHost m_host;
    ZoomCmd m_command;
    std::vector<std::unique_ptr<GelPane>> m_panes;
};

UndoWorld& TheUndoWorld()
{
    static UndoWorld world;
    return world;
}

/// "Undo" with the first batch picked: batch after batch over the sheet's lists.
void UndoToFirstBatch(benchmark::State& state)
{
    UndoWorld& world = TheUndoWorld();
    int records = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const int first = world.Record();
        records = world.CountUndoable();
        state.ResumeTiming();
        while (UndoRedo(TheSheet(), true, 31) > first)
        {
        }
    }
    state.counters["records"] = double(records);
}
BENCHMARK(UndoToFirstBatch)->Unit(benchmark::kMillisecond);

/// Baseline: the same records applied one by one, newest first.
void UndoToFirstBatch_Baseline(benchmark::State& state)
{
    UndoWorld& world = TheUndoWorld();
    int records = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        (void)world.Record();
        const std::vector<NAction*> all = world.RecordsNewestFirst();
        records = int(all.size());
        state.ResumeTiming();
        for (NAction* record : all)
            record->Apply();
    }
    state.counters["records"] = double(records);
}
BENCHMARK(UndoToFirstBatch_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
