/*
 * Times a peak import from a generated XML file and, as a yardstick, the bare parse of the same
 * text. WriteResult builds the file from nested Feature elements, and both benchmarks remove it
 * when they end. The import benchmark builds a new world of runs and kept peaks in every iteration
 * with the clock stopped, because the import adds peaks to the runs it is given. It then checks
 * the recorded messages, so a run that imported too little is reported as an error instead of a
 * good time.
 */
#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/XMLNode.h"
#include "msrun/SpotsManager.h"
#include "results/SuperHirnImport.h"
#include "ui/QDelayedCallbackManager.h"

#include "MessageRecorder.h"
#include "PairTableWorld.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// The peak import of a generated superHirn result (features of the first of four runs, each
// matched in the three others) onto MS-Runs holding 20 000 peaks each, against a plain parse of
// the same file by the XML layer.
namespace
{
constexpr int kRuns = 4;
constexpr int kKeptPeaks = 20000;

std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp");
}

/// One feature of run at column x, rows top .. top + 60 (minutes as the result gives them).
std::string Feature(int id, int run, int x, int top, const std::string& inner)
{
    // Mass and time follow from the pixel position: x = 100 gives m/z 401, and top = 120 gives a
    // start at minute 2 and an end at minute 3, which is the 60 rows.
    const double mz = 400.0 + 0.01 * x;
    const double start = top / 60.0;
    return "<MS1_FEATURE m_z=\"" + std::to_string(mz) + "\" m_z_Original=\"" + std::to_string(mz) +
           "\" charge_state=\"2\" Tr=\"" + std::to_string(start + 0.5) + "\" Tr_Apex=\"" +
           std::to_string(start + 0.5) + "\" Tr_Start=\"" + std::to_string(start) + "\" Tr_End=\"" +
           std::to_string(start + 1) + "\" Feature_ID=\"" + std::to_string(id) + "\" LC_MS_ID=\"" +
           std::to_string(run) +
           "\"><LC_INFO apex=\"1\" start=\"0\" end=\"2\" AREA=\"100\" apex_intensity=\"50\"/>" +
           inner + "</MS1_FEATURE>";
}

/// features groups of kRuns features; answers the file's path.
std::string WriteResult(int features)
{
    // The name depends on the feature count alone, so both benchmarks write and remove the same
    // path for the same argument.
    const std::string path = Folder() + "/spx-superhirn-bench-" + std::to_string(features) + ".xml";
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\" "
           "number_of_features=\""
        << features << "\"><CHILD_LC_MS_RUNS>";
    for (int r = 0; r < kRuns; ++r)
        out << "<LC_MS_CHILD name=\"s" << r << "\" ID=\"" << r << "\"/>";
    out << "</CHILD_LC_MS_RUNS><LC_MS_FEATURES>";
    // The count should be a multiple of kRuns: a remainder is dropped here, yet the header and the
    // expected message still use the full number.
    const int groups = features / kRuns;
    for (int g = 0; g < groups; ++g)
    {
        // Columns 100 apart, 60 rows a band, all above the kept peaks' rows.
        const int x = 100 + (g % 900) * 100;
        // With 20000 features there are 5000 groups, so g / 900 reaches 5 and the last band starts
        // at row 600; with 40000 the last one starts at row 1200. Both stay far from row 80000,
        // where the kept peaks begin.
        const int top = 100 + (g / 900) * 100;
        std::string matched;
        // The features of runs 1 to 3 are nested in the one of run 0, with consecutive ids: group
        // 2 holds 8 for run 0 and 9, 10 and 11 for its matches.
        for (int r = 1; r < kRuns; ++r)
            matched += Feature(g * kRuns + r, r, x, top, "");
        out << Feature(g * kRuns, 0, x, top,
                       "<MATCHED_FEATURES>" + matched + "</MATCHED_FEATURES>");
    }
    out << "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n";
    // The stream closes on return, so the caller gets the path of a completely written file.
    return path;
}

// The import is told its target runs by file name without extension, so the name is taken from the
// leaf's gel and not from the leaf.
std::string RunName(PairTableWorld& world, const std::string& leaf)
{
    NString name;
    NString extension;
    world.gels.at(leaf)->GetId().GetPath().GetBaseNameAndExtension(name, &extension);
    return MessageRecorder::Std(name);
}

void BM_SuperHirnImport(benchmark::State& state)
{
    const int features = int(state.range(0));
    const std::string path = WriteResult(features);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<PairTableWorld>();
        NStringArray sources;
        NStringArray runs;
        // sources and runs are filled in step: entry r pairs the file's run "s" + r with the
        // MS-Run of leaf 'a' + r.
        for (int r = 0; r < kRuns; ++r)
        {
            const std::string name(1, char('a' + r));
            world->AddLeaf(world->root, name, 0);
            NDynamicArray<BaseSpot*> peaks;
            // Below the features' rows.
            for (int i = 0; i < kKeptPeaks; ++i)
                (void)peaks.Add(MakeIsotope(50 + (i % 1000) * 90, 80000 + (i / 1000) * 50));
            SpotsManager& spots = *world->gels[name]->GetSpotsManager();
            spots.AddSpots(peaks, false);
            spots.Reindex();
            (void)sources.Add(NStr(("s" + std::to_string(r)).c_str()));
            (void)runs.Add(NStr(RunName(*world, name).c_str()));
        }
        BuildPairTables(world->root);
        MessageRecorder answers;
        // The answer must be queued before the import starts, since the import asks its question
        // while it runs.
        answers.Answer(NTaskDialogPresenter::kFirstButton + 1); // keep the peaks
        state.ResumeTiming();
        if (!ImportSuperHirnPeaks(NStr("Import"), NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                                  *world->root, sources, runs, true))
            state.SkipWithError("import failed");
        state.PauseTiming();
        // Two messages are expected, the question and then the report, whose total must equal the
        // features written.
        if (answers.Messages().size() != 2 ||
            answers.Messages()[1].text != std::to_string(features) + " peaks have been added to " +
                                              std::to_string(kRuns) + " MS-Runs.")
            state.SkipWithError(("unexpected: " + answers.Messages().back().text).c_str());
        // The world goes first, then the callbacks still queued are dropped, so that none is
        // carried into the next iteration's world.
        world.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}

void BM_SuperHirnImport_Baseline(benchmark::State& state)
{
    const std::string path = WriteResult(int(state.range(0)));
    for (auto _ : state)
    {
        NInputXML input;
        if (!input.Open(NFilePath(NFilePath::Empty(), NStr(path.c_str())),
                        NTagName(NStr("MASTER_RUN_SUMMARY")), false, false))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(input.GetNode());
    }
    std::filesystem::remove(path);
}
} // namespace

BENCHMARK(BM_SuperHirnImport)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuperHirnImport_Baseline)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
