#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/LabelCommands.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/CommandContext.h"
#include "BenchCommands.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageFile.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/CategoryData.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"

#include "MessageRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Four MS-Runs of 25 000 annotations each, shown in four selected panes with every annotation
// selected: "Paste Labels" from a script of a buffer with a "Text" entry and an entry of a
// unique "Number" category, and "Duplicate Labels" of the "Text" labels into a new category,
// each against Annotation::SetLabel of the same values in a plain loop.
namespace
{
constexpr int kRuns = 4;
constexpr int kPerRun = 25000;
constexpr int kSide = 400;

using annotation_bench::Command;
using annotation_bench::Host;

std::string GeneText(int i)
{
    return "g" + std::to_string(i % 1000);
}

class World
{
public:
    World()
    {
        (void)CommandHost::Install(&m_host);
        (void)CopyPasteManager::Install(&m_copyPaste);
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        m_preferences = std::make_unique<NUserPreferences>(m_application);
        Sheet::SetUserPreferences(m_preferences.get());
        const char* tmp = std::getenv("TMPDIR");
        m_folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-label-bench";
        std::filesystem::create_directories(m_folder);
        m_sheet = NewSheetOfKind(nullptr, NStr("Runs"), 0);
        m_host.sheet = m_sheet;
        // Kept program-wide, as the preferences keep them, when the buffer's source goes.
        SharedCategoryData::FindOrCreate(NStr("Note")).SetPersistent(true);
        CategoryData& rank = SharedCategoryData::FindOrCreate(NStr("Rank"));
        rank.SetNameAndType(NStr("Rank"), CategoryDataBase::kNumber);
        rank.unique = true;
        rank.SetPersistent(true);
        std::mt19937 random(11);
        std::uniform_int_distribution<int> coordinate(0, kSide - 1);
        for (int r = 0; r < kRuns; ++r)
        {
            m_runs.push_back(annotation_bench::OpenFlatRun(
                m_folder + "/run" + std::to_string(r) + ".ims", kSide));
            Gel& gel = *m_runs.back();
            GetFileIDManager().SetObject(gel.GetId(), &gel);
            m_panes.push_back(m_sheet->AddPane(gel, NStr(("s" + std::to_string(r)).c_str()), 0));
            m_panes.back()->ChangeState(NVisualObject::kSetSelected);
            AnnotationManager& manager = *gel.GetAnnotationManager();
            for (int i = 0; i < kPerRun; ++i)
            {
                const int x = coordinate(random);
                const int y = coordinate(random);
                Annotation* a = Annotation::CreateAt(manager, QRect(x, y, x, y), nullptr);
                (void)a->SetLabel(NStr("Gene"), NStr(GeneText(i).c_str()));
                m_annotations.push_back(a);
            }
        }
        // The buffer as "Copy Annotations and Labels" leaves it; its source goes again.
        Annotation* source =
            Annotation::CreateAt(*m_runs[0]->GetAnnotationManager(), QRect(0, 0, 0, 0), nullptr);
        (void)m_copyPaste.AddToBuffer(*source->SetLabel(NStr("Note"), NStr("pasted")));
        (void)m_copyPaste.AddToBuffer(*source->SetLabel(NStr("Rank"), NStr("7")));
        while (source->GetLabelCount() > 0)
            (void)source->DeleteLabel(source->GetLabel(0), true);
        new Command(40148, "Paste Labels", PasteLabelsCommand);
        new Command(40187, "Duplicate Labels", DuplicateLabelsCommand);
    }


    /// Runs body as a script without the commands' confirmations, as a script run can be asked.
    static void RunScript(const std::string& body)
    {
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(
            NStr("Bench"),
            NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>" + body + "</Script>")
                     .c_str()));
        NCommandManager::Instance().SetWithConfirmation(true);
    }

    /// Every annotation selected, and of its labels only those of category.
    void SelectAll(const char* category)
    {
        for (GelPane* pane : m_panes)
        {
            OverlayAnnotationContainer& container =
                *OverlayAnnotationManager::Of(*pane)->GetContainer();
            for (int i = 0; i < container.GetCount(); ++i)
            {
                OverlayAnnotation& overlay = *container.GetOverlay(i);
                overlay.ChangeState(NVisualObject::kSetSelected);
                for (int l = 0; l < overlay.GetLabelCount(); ++l)
                {
                    OverlayAnnotationLabel& label = *overlay.GetLabel(l);
                    label.ChangeState(label.GetLabel().GetCategory().GetName().IsEqual(
                                          NStr(category))
                                          ? NVisualObject::kSetSelected
                                          : NVisualObject::kClearSelected);
                }
            }
        }
    }

    /// The number of annotations carrying a label of category.
    [[nodiscard]] int CountLabelled(const char* category) const
    {
        int n = 0;
        for (const Annotation* a : m_annotations)
            n += a->FindLabel(NStr(category)) != nullptr ? 1 : 0;
        return n;
    }
    /// Takes the labels of category away again, outside any undo.
    void DropLabels(const char* category)
    {
        for (Annotation* a : m_annotations)
            if (AnnotationLabel* label = a->FindLabel(NStr(category)))
                (void)a->DeleteLabel(label, false);
    }

    void Undo() { (void)UndoRedo(m_sheet, true, 0xFF); }
    /// Drops the undo records, so that the lists do not grow over the iterations.
    void ClearUndo()
    {
        NUndoList::GetGlobal().Clear();
        for (GelPane* pane : m_panes)
            pane->GetUndoList().Clear();
        for (Ptr<Gel>& run : m_runs)
            run->GetUndoList().Clear();
        m_sheet->GetUndoList().Clear();
    }

    std::vector<Annotation*>& Annotations() { return m_annotations; }

private:
    Host m_host;
    CopyPasteManager m_copyPaste;
    ApplicationPreferences m_application;
    std::unique_ptr<NUserPreferences> m_preferences;
    std::string m_folder;
    Sheet* m_sheet = nullptr;
    std::vector<Ptr<Gel>> m_runs;
    std::vector<GelPane*> m_panes;
    std::vector<Annotation*> m_annotations;
};

World& GetWorld()
{
    static World* world = new World(); // lives to the end: the panes' threads may still read
    return *world;
}

/// Runs script over every "Gene" annotation selected, checks that each then has a label of
/// category (told as "<verb> <count>" otherwise), and undoes it untimed.
void RunSelectionScript(benchmark::State& state, const char* script, const std::string& category,
                        const std::string& verb)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        world.SelectAll("Gene");
        state.ResumeTiming();
        World::RunScript(script);
        state.PauseTiming();
        if (world.CountLabelled(category.c_str()) != kRuns * kPerRun)
        {
            state.SkipWithError(
                (verb + " " + std::to_string(world.CountLabelled(category.c_str()))).c_str());
            break;
        }
        world.Undo();
        world.ClearUndo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPerRun);
}

void BM_PasteLabels(benchmark::State& state)
{
    MessageRecorder boxes;
    RunSelectionScript(state, "<Paste_Labels/>", "Note", "pasted");
    // The unique category's refusals, told per annotation.
    state.counters["boxes"] = double(boxes.Messages().size());
}

void BM_PasteLabels_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (Annotation* a : world.Annotations())
        {
            benchmark::DoNotOptimize(a->SetLabel(NStr("Note"), NStr("pasted")));
            benchmark::DoNotOptimize(a->SetLabel(NStr("Rank"), NStr("7")));
        }
        state.PauseTiming();
        world.DropLabels("Note");
        world.DropLabels("Rank");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPerRun);
}

void BM_DuplicateLabels(benchmark::State& state)
{
    MessageRecorder boxes;
    RunSelectionScript(state,
                       "<Duplicate_Labels><Category>Gene copy</Category></Duplicate_Labels>",
                       "Gene copy", "duplicated");
}

void BM_DuplicateLabels_Baseline(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
    {
        for (Annotation* a : world.Annotations())
            benchmark::DoNotOptimize(
                a->SetLabel(NStr("Gene copy"), a->FindLabel(NStr("Gene"))->GetValueText()));
        state.PauseTiming();
        world.DropLabels("Gene copy");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPerRun);
}
} // namespace

BENCHMARK(BM_PasteLabels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PasteLabels_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DuplicateLabels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DuplicateLabels_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
