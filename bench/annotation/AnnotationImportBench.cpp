#include "ResidentMemory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationImport.h"
#include "annotation/AnnotationManager.h"
#include "annotation/LabelImport.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/AnnotationImportCommands.h"
#include "base/NFilePath.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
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
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/SpotsManager.h"
#include "native/TextRaster.h"
#include "prefs/ApplicationPreferences.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsCommandHost.h"
#include "tables/LabelData.h"
#include "tables/TableFileReader.h"
#include "view/DisplayPalettes.h"

#include "BoundedAxis.h"
#include "MessageRecorder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

// "Import Annotations" run from a script on a tab-separated table of 10 000 rows ("Real X",
// "Real Y", "PeakID" on every other row, "FileName", a unique "Number" category, a "Text" one and
// a "Set:" one) into one MS-Run of 100 000 peaks, against the table reader's read of the same
// file alone, and the import's reading of the records; then the Undo of the import.
// Then a table of a million rows of the same columns, each on a free place of its own: the
// import up to its question (answered "No") and the whole import, each with the resident memory
// it adds at its peak beside the table's size.
namespace
{
constexpr int kRows = 10000;
constexpr int kMillionRows = 1000000;
constexpr int kPeaks = 100000;
constexpr int kSide = 1000;

using annotation_bench::Command;
using annotation_bench::Host;

/// Peak i sits at pixel (2 (i mod 500), 5 (i / 500)); its identifier is i + 1.
QPoint PeakPixel(int i)
{
    return QPoint(2 * (i % 500), 5 * (i / 500));
}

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
        DefineCategories();

        const char* tmp = std::getenv("TMPDIR");
        m_folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-import-bench";
        std::filesystem::create_directories(m_folder);
        m_sheet = NewSheetOfKind(nullptr, NStr("Runs"), 0);
        m_host.sheet = m_sheet;
        m_run = annotation_bench::OpenFlatRun(m_folder + "/run.ims", kSide);
        Gel& gel = *m_run;
        GetFileIDManager().SetObject(gel.GetId(), &gel);
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(std::make_unique<BoundedAxis>(400.0, 0.1, kSide));
        axes->SetYAxis(std::make_unique<BoundedAxis>(10.0, 1.0, kSide));
        gel.SetAxes(std::move(axes));
        NDynamicArray<BaseSpot*> peaks;
        for (int i = 0; i < kPeaks; ++i)
        {
            auto* peak = new Isotope();
            const QPoint at = PeakPixel(i);
            peak->SetPositionAndBox(at, QRect(at.x, at.y, at.x + 1, at.y + 1));
            peak->SetId(i + 1);
            peaks.Add(peak);
        }
        gel.GetSpotsManager()->AddSpots(peaks, true);
        GelPane* pane = m_sheet->AddPane(gel, NStr("s0"), 0);
        pane->ChangeState(NVisualObject::kSetSelected);
        // The sheet fills a screen, so the pane shows the run as the user sees it.
        m_sheet->SetSize(QPoint(1920, 1080));
        if (pane->GetSize().x <= 0 || pane->GetSize().y <= 0)
            std::abort();
        m_pane = pane;
        WriteTable();
        new Command(40209, "Import Annotations", ImportAnnotationsCommand);
    }

    /// The table's categories; an undo that leaves them unused drops them again.
    static void DefineCategories()
    {
        CategoryData& score = SharedCategoryData::FindOrCreate(NStr("Score"));
        score.SetNameAndType(NStr("Score"), CategoryDataBase::kNumber);
        score.unique = true;
        (void)SharedCategoryData::FindOrCreate(NStr("Gene"));
        (void)SharedCategoryData::FindOrCreate(NStr("Set:Checked"));
    }


    /// Every other row names a peak (at its position); the others a free place.
    void WriteTable()
    {
        m_table = m_folder + "/table.txt";
        std::ofstream out(m_table, std::ios::binary);
        out << "Real X\tReal Y\tPeakID\tFileName\tScore\tGene\tSet:Checked\n";
        char line[160];
        for (int r = 0; r < kRows; ++r)
        {
            const int peak = r * (kPeaks / kRows);
            QPoint at = PeakPixel(peak);
            if (r % 2 == 1)
                at.y += 2;
            std::snprintf(line, sizeof line, "%.1f\t%.0f\t%s\trun\t%d\tg%d\t%d\n",
                          400.0 + 0.1 * at.x, 10.0 + at.y,
                          r % 2 == 0 ? std::to_string(peak + 1).c_str() : "", r, r % 97, r % 2);
            out << line;
        }
    }

    /// Row r sits on pixel (r mod 1000, r / 1000) without a peak. Answers the file's size.
    std::uintmax_t WriteMillionTable()
    {
        m_millionTable = m_folder + "/million.txt";
        if (!std::filesystem::exists(m_millionTable))
        {
            std::ofstream out(m_millionTable, std::ios::binary);
            out << "Real X\tReal Y\tPeakID\tFileName\tScore\tGene\tSet:Checked\n";
            char line[160];
            for (int r = 0; r < kMillionRows; ++r)
            {
                std::snprintf(line, sizeof line, "%.1f\t%d\t\trun\t%d\tg%d\t%d\n",
                              400.0 + 0.1 * (r % kSide), 10 + r / kSide, r, r % 97, r % 2);
                out << line;
            }
        }
        return std::filesystem::file_size(m_millionTable);
    }

    void Import() { Import(m_table); }
    void Import(const std::string& table)
    {
        NCommandManager::Instance().SetWithConfirmation(false);
        NCommandManager::Instance().RunScript(
            NStr("Bench"),
            NStr(("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script><Import_Annotations>"
                  "<File_Path>" +
                  table + "</File_Path></Import_Annotations></Script>")
                     .c_str()));
    }

    [[nodiscard]] int Count() const
    {
        return const_cast<Gel&>(*m_run).GetAnnotationManager()->GetContainer().GetCount();
    }
    [[nodiscard]] int OverlayCount() const
    {
        return OverlayAnnotationManager::Of(*m_pane)->GetContainer()->GetCount();
    }
    void Reset()
    {
        Undo();
        Forget();
    }
    void Undo() { (void)UndoRedo(m_sheet, true, 0xFF); }
    /// Drops the undo records, as the idle time between two runs does.
    void Forget()
    {
        NUndoList::GetGlobal().Clear();
        m_run->GetUndoList().Clear();
        m_sheet->GetUndoList().Clear();
        // As the idle time between two runs does.
        NPopUpDialogManager::Get().ClearAnswers();
        DefineCategories();
    }

    const std::string& TablePath() const { return m_table; }
    const std::string& MillionTablePath() const { return m_millionTable; }

private:
    TextRaster m_text; // the program's text metrics
    Host m_host;
    ApplicationPreferences m_application;
    std::unique_ptr<NUserPreferences> m_preferences;
    std::string m_folder;
    std::string m_table;
    std::string m_millionTable;
    Sheet* m_sheet = nullptr;
    Ptr<Gel> m_run;
    GelPane* m_pane = nullptr;
};

World& GetWorld()
{
    static World* world = new World(); // lives to the end: the panes' threads may still read
    return *world;
}

void BM_ImportAnnotations(benchmark::State& state)
{
    World& world = GetWorld();
    MessageRecorder boxes; // answers "Yes"
    for (auto _ : state)
    {
        world.Import();
        state.PauseTiming();
        // Every row's place takes one annotation, shown in the pane; the "0" of the set sets
        // nothing.
        const bool imported = world.Count() == kRows && world.OverlayCount() == kRows;
        world.Reset();
        state.ResumeTiming();
        if (!imported)
        {
            state.SkipWithError("not imported");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

/// The one Undo that takes the whole import back.
void BM_ImportAnnotations_Undo(benchmark::State& state)
{
    World& world = GetWorld();
    MessageRecorder boxes; // answers "Yes"
    bool undone = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        world.Import();
        const bool imported = world.Count() == kRows;
        state.ResumeTiming();
        world.Undo();
        state.PauseTiming();
        undone = imported && world.Count() == 0;
        world.Forget();
        state.ResumeTiming();
        if (!undone)
            break;
    }
    if (!undone)
        state.SkipWithError("not imported and undone");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ImportAnnotations_Baseline(benchmark::State& state)
{
    const std::string& path = GetWorld().TablePath();
    for (auto _ : state)
    {
        TableFileReader table;
        benchmark::DoNotOptimize(
            table.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
/// The import's own reading: the table and its label records, without placing them.
void BM_ImportAnnotations_Records(benchmark::State& state)
{
    const std::string& path = GetWorld().TablePath();
    for (auto _ : state)
    {
        TableFileReader table;
        (void)table.ReadFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), false);
        NStringArray names;
        std::vector<LabelData> records;
        (void)ReadLabelTable(table, names, records);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

/// Answers the import's question with answer, every other box with its first button.
class ImportAnswer : public NTaskDialogPresenter
{
public:
    explicit ImportAnswer(int answer) : m_answer(answer), m_previous(Install(this)) {}
    ~ImportAnswer() override
    {
        Install(m_previous);
        NPopUpDialogManager::Get().ClearAnswers();
    }
    int RunTaskDialog(const Dialog& dialog) override
    {
        const NBaseString& text = dialog.mainText;
        const bool importing =
            text.GetLength() > 20 && std::strncmp(text.GetText(), "Do you want to import", 21) == 0;
        return importing ? m_answer : kFirstButton;
    }

private:
    int m_answer;
    NTaskDialogPresenter* m_previous;
};

/// The million-row import, its question answered with answer; counters in MB of the table's
/// size, of the resident growth at the peak, and of what the import left (the annotations
/// made and their undo), with the peak beyond what was left per byte of the table.
void MeasureMillionImport(benchmark::State& state, int answer)
{
    World& world = GetWorld();
    const double tableBytes = double(world.WriteMillionTable());
    const ImportAnswer answers(answer);
    long peak = 0;
    long left = 0;
    int count = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Freed blocks go back to the system, so that the growth is this run's own.
        (void)malloc_trim(0);
        ResetPeakMemory();
        const long before = ResidentKilobytes("VmRSS:");
        state.ResumeTiming();
        world.Import(world.MillionTablePath());
        state.PauseTiming();
        peak = ResidentKilobytes("VmHWM:") - before;
        (void)malloc_trim(0);
        left = ResidentKilobytes("VmRSS:") - before;
        count = world.Count();
        world.Reset();
        state.ResumeTiming();
    }
    // The table is large: it goes once measured.
    std::filesystem::remove(world.MillionTablePath());
    const bool imported = answer == NTaskDialogPresenter::kFirstButton;
    if (count != (imported ? kMillionRows : 0))
        state.SkipWithError("not imported as asked");
    state.counters["table_MB"] = tableBytes / 1e6;
    state.counters["peak_MB"] = double(peak) * 1024 / 1e6;
    state.counters["left_MB"] = double(left) * 1024 / 1e6;
    state.counters["peak_beyond_left_per_table_byte"] = double(peak - left) * 1024 / tableBytes;
    state.SetItemsProcessed(state.iterations() * kMillionRows);
}

/// Everything before the import starts: the reading, up to the question.
void BM_ImportAnnotations_MillionRowsUpToTheQuestion(benchmark::State& state)
{
    MeasureMillionImport(state, NTaskDialogPresenter::kFirstButton + 1);
}

void BM_ImportAnnotations_MillionRows(benchmark::State& state)
{
    MeasureMillionImport(state, NTaskDialogPresenter::kFirstButton);
}
} // namespace

BENCHMARK(BM_ImportAnnotations)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAnnotations_Undo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportAnnotations_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAnnotations_Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAnnotations_MillionRowsUpToTheQuestion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ImportAnnotations_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);
