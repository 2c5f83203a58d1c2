/*
 * Drives the label selection and the annotation deletion through the script runner, on one World
 * that is built on first use and shared by the whole process. The select benchmarks and their
 * plain-loop twins go over the same texts, so their ratio shows what the command costs beyond bare
 * matching. The two deletion benchmarks run the same cycle of select, delete, undo and clear, and
 * differ only in the step that the clock covers. Each cycle has to bring the deleted annotations
 * back, because whatever runs next meets the same World.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationCommands.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/RegexSearchField.h"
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
#include "native/TextRaster.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "view/DisplayPalettes.h"

#include "MessageRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

// A sheet of four panes over four MS-Runs of 25 000 annotations, each with one "Text" label
// (1 000 distinct values per MS-Run): "Select Labels by Content" from a script with an
// expression and a plain pattern, against the search field matching every label's text word
// by word in a plain loop; "Delete Annotations" of 10 000 selected annotations with its undo
// record, and one undo of it.
namespace
{
constexpr int kRuns = 4;
constexpr int kPerRun = 25000;
constexpr int kDistinct = 1000;
// Stays below kPerRun, so the whole deletion falls into the first pane's run; a larger number
// would spill over into the next one.
constexpr int kDeleted = 10000;
constexpr int kSide = 400;

using annotation_bench::Command;
using annotation_bench::Host;

// Indices 10 and 1010 both give "w10 kinase", because kDistinct is a multiple of ten; otherwise
// one number could come with either word and there would be more distinct values. Of the 25 000
// texts of a run, 2 500 hold "kinase".
std::string ValueText(int i)
{
    // Two words; one value in ten has a word that the patterns match.
    return "w" + std::to_string(i % kDistinct) + (i % 10 == 0 ? " kinase" : " other");
}

// Holds the program state that the commands work on. The host and the text metrics are handed out
// by address, so the object must stay in one place for as long as a benchmark runs.
class World
{
public:
    World()
    {
        (void)CommandHost::Install(&m_host);
        BuildPalettes();
        BuildColourTable();
        QFont::SetTextMetrics(&m_text);
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        GelPane::InstallFactory();
        SheetPaneHost::Ensure();
        m_preferences = std::make_unique<NUserPreferences>(m_application);
        Sheet::SetUserPreferences(m_preferences.get());
        const char* tmp = std::getenv("TMPDIR");
        m_folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-annotation-bench";
        std::filesystem::create_directories(m_folder);
        m_sheet = NewSheetOfKind(nullptr, NStr("Runs"), 0);
        // The host was installed before there was a sheet; it has to get this one before the first
        // script runs.
        m_host.sheet = m_sheet;
        std::mt19937 random(7);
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
                // Equal corners make a point annotation, and no peak is passed for it. The 25 000
                // points of a run fall on 160 000 pixels, so several can share one.
                Annotation* a = Annotation::CreateAt(manager, QRect(x, y, x, y), nullptr);
                (void)a->SetLabel(NStr("Gene"), NStr(ValueText(i).c_str()));
                // The texts of the runs follow one another: annotation i of run r has its text at
                // r * 25 000 + i. That makes 100 000 texts, the number of items both select
                // benchmarks report per iteration.
                m_texts.push_back(ValueText(i));
            }
        }
        // The sheet fills a screen, so the panes show their runs as the user sees them.
        m_sheet->SetSize(QPoint(1920, 1080));
        // Ends the process rather than measure panes that got no area from the layout.
        for (GelPane* pane : m_panes)
            if (pane->GetSize().x <= 0 || pane->GetSize().y <= 0)
                std::abort();
        // The scripts' element names are these titles with underscores for the spaces, such as
        // Select_Labels_by_Content.
        new Command(40121, "Select Labels by Content", SelectLabelsByContentCommand, 1);
        new Command(41047, "Delete Annotations", DeleteAnnotationsCommand, 1);
        new Command(5441, "Unselect All", UnselectAllCommand, 1);
    }


    // The body goes in unescaped, so it has to be well-formed XML itself.
    static void RunScript(const std::string& body)
    {
        NCommandManager::Instance().RunScript(
            NStr("Bench"),
            NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>" + body + "</Script>")
                     .c_str()));
    }

    /// The first kDeleted annotations of the runs selected, the others not.
    void SelectForDeletion()
    {
        for (GelPane* pane : m_panes)
            OverlayAnnotationManager::Of(*pane)->UnselectAll();
        // The quota carries over from pane to pane. The first pane gives 10 000 of its 25 000
        // overlays, left reaches 0, and the loops over the other three panes end at once.
        int left = kDeleted;
        for (GelPane* pane : m_panes)
        {
            OverlayAnnotationContainer& container =
                *OverlayAnnotationManager::Of(*pane)->GetContainer();
            for (int i = 0; i < container.GetCount() && left > 0; ++i, --left)
                container.GetOverlay(i)->ChangeState(NVisualObject::kSetSelected);
        }
    }

    // Counts in the runs' own containers, not in the panes' overlays, so it tells whether the
    // annotations themselves are gone or back.
    [[nodiscard]] int Count() const
    {
        int n = 0;
        for (const Ptr<Gel>& run : m_runs)
            n += const_cast<Gel&>(*run).GetAnnotationManager()->GetContainer().GetCount();
        return n;
    }

    void Undo() { (void)UndoRedo(m_sheet, true, 0xFF); }
    /// Drops the undo records, so that the lists do not grow over the iterations.
    void ClearUndo()
    {
        // Undo records sit in four kinds of list: the global one, one per pane, one per run and
        // the sheet's. A list left out here would go on growing.
        NUndoList::GetGlobal().Clear();
        for (GelPane* pane : m_panes)
            pane->GetUndoList().Clear();
        for (Ptr<Gel>& run : m_runs)
            run->GetUndoList().Clear();
        m_sheet->GetUndoList().Clear();
    }

    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    TextRaster m_text; // the program's text metrics
    Host m_host;
    ApplicationPreferences m_application;
    std::unique_ptr<NUserPreferences> m_preferences;
    std::string m_folder;
    Sheet* m_sheet = nullptr;
    std::vector<Ptr<Gel>> m_runs;
    std::vector<GelPane*> m_panes;
    std::vector<std::string> m_texts;
};

// Callers fetch the world before their timing loop, which keeps its long construction out of the
// measured time.
World& GetWorld()
{
    static World* world = new World(); // lives to the end: the panes' threads may still read
    return *world;
}

// The pattern is inserted as it stands; one with "<" or "&" would break the XML.
std::string SelectScript(const char* pattern, bool regex)
{
    return std::string("<Select_Labels_by_Content><Categories><Category>Gene</Category>"
                       "</Categories><Regular_Expression><Pattern>") +
           pattern + "</Pattern><Is_Regex>" + (regex ? "1" : "0") +
           "</Is_Regex></Regular_Expression></Select_Labels_by_Content>";
}

void SelectByContent(benchmark::State& state, const char* pattern, bool regex)
{
    World& world = GetWorld();
    MessageRecorder boxes;
    // Built once, ahead of the loop, so the timed part begins with handing the finished script to
    // the command manager.
    const std::string script = SelectScript(pattern, regex);
    for (auto _ : state)
    {
        World::RunScript(script);
        state.PauseTiming();
        world.ClearUndo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPerRun);
}

void MatchBaseline(benchmark::State& state, const char* pattern, bool regex)
{
    const std::vector<std::string>& texts = GetWorld().Texts();
    for (auto _ : state)
    {
        // Set up inside the loop, so that preparing the pattern is timed once per iteration, just
        // as the command receives its pattern anew with each script.
        RegexSearchField field;
        (void)field.Set(NStr(pattern), regex);
        int matched = 0;
        for (const std::string& text : texts)
        {
            TRange<int> word;
            // A label counts once however often the pattern occurs in it; the range that FindIn
            // fills is not read.
            matched += field.FindIn(NStr(text.c_str()), word) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * kRuns * kPerRun);
}

void BM_SelectLabelsByContent_Regex(benchmark::State& state)
{
    SelectByContent(state, "kin.*e", true);
}
void BM_SelectLabelsByContent_Regex_Baseline(benchmark::State& state)
{
    MatchBaseline(state, "kin.*e", true);
}
void BM_SelectLabelsByContent_Plain(benchmark::State& state)
{
    // The pattern is upper case and only a piece of "kinase", so it finds labels only if the
    // search ignores case and accepts part of a word.
    SelectByContent(state, "INAS", false);
}
void BM_SelectLabelsByContent_Plain_Baseline(benchmark::State& state)
{
    MatchBaseline(state, "INAS", false);
}

void BM_DeleteAnnotations(benchmark::State& state)
{
    World& world = GetWorld();
    MessageRecorder boxes; // answers "Yes"
    // Stays valid for all iterations, since each one undoes its own deletion.
    const int before = world.Count();
    for (auto _ : state)
    {
        state.PauseTiming();
        world.SelectForDeletion();
        state.ResumeTiming();
        World::RunScript("<Delete_Annotations/>");
        state.PauseTiming();
        if (world.Count() != before - kDeleted)
            state.SkipWithError("not deleted");
        // The undo has to come before the clearing: with the lists emptied first there would be no
        // record left, and the next iteration would start 10 000 annotations short.
        world.Undo();
        world.ClearUndo();
        state.ResumeTiming();
    }
}

void BM_DeleteAnnotations_Undo(benchmark::State& state)
{
    World& world = GetWorld();
    MessageRecorder boxes;
    const int before = world.Count();
    for (auto _ : state)
    {
        state.PauseTiming();
        world.SelectForDeletion();
        // Untimed here; it makes the record that the timed undo then uses up.
        World::RunScript("<Delete_Annotations/>");
        state.ResumeTiming();
        world.Undo();
        state.PauseTiming();
        if (world.Count() != before)
            state.SkipWithError("not restored");
        world.ClearUndo();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_SelectLabelsByContent_Regex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLabelsByContent_Regex_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLabelsByContent_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectLabelsByContent_Plain_Baseline)->Unit(benchmark::kMillisecond);
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the untimed selecting, undoing and clearing would be repeated just as often.
BENCHMARK(BM_DeleteAnnotations)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteAnnotations_Undo)->Unit(benchmark::kMillisecond)->Iterations(3);
