#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "importwin/ParsingListDialogNew.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "platform/NSettingsStore.h"
#include "prefs/NLCMSPreferences.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "results/SuperHirnRun.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// From a folder of mzXML files to a new match set: the import window converts the public
// samples while a stand-in superHirn analyses them, and its features land on the converted
// MS-Runs' own axes.
namespace
{
constexpr int kFirst = NTaskDialogPresenter::kFirstButton;
constexpr int kSecond = NTaskDialogPresenter::kFirstButton + 1;

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(text.c_str()));
    return path;
}

/// A one-scan feature (the samples hold one scan each, at time 0) of charge 1.
std::string Feature(int id, int run, double mz, const std::string& inner = "")
{
    return "<MS1_FEATURE m_z=\"" + std::to_string(mz) +
           "\" m_z_Original=\"0\" charge_state=\"1\" Tr=\"0\" Tr_Apex=\"0\" Tr_Start=\"0\" "
           "Tr_End=\"0\" Feature_ID=\"" +
           std::to_string(id) + "\" LC_MS_ID=\"" + std::to_string(run) +
           "\"><LC_INFO apex=\"1\" start=\"1\" end=\"1\" AREA=\"5\" apex_intensity=\"9\"/>" +
           inner + "</MS1_FEATURE>";
}

/// m/z of feature i: inside both samples' range, 999.9 to 10001.9.
double MzOf(int i)
{
    return 1100.0 + 200.0 * i;
}

/// 40 features in the first sample; with two samples the first 10 matched in the second, which
/// has 25 more.
std::string ResultText(int samples)
{
    std::string features;
    for (int i = 0; i < 40; ++i)
        features += Feature(i + 1, 0, MzOf(i),
                            samples > 1 && i < 10
                                ? "<MATCHED_FEATURES>" + Feature(100 + i, 1, MzOf(i) + 50.0) +
                                      "</MATCHED_FEATURES>"
                                : "");
    for (int i = 0; samples > 1 && i < 25; ++i)
        features += Feature(200 + i, 1, MzOf(i) + 120.0);
    // One run's own result is named after its sample.
    return "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"" +
           std::string(samples > 1 ? "P" : "A1-0_A1") +
           "\" number_of_features=\"65\"><CHILD_LC_MS_RUNS><LC_MS_CHILD name=\"A1-0_A1\" "
           "ID=\"0\"/>" +
           std::string(samples > 1 ? "<LC_MS_CHILD name=\"A1-0_A2\" ID=\"1\"/>" : "") +
           "</CHILD_LC_MS_RUNS><LC_MS_FEATURES>" + features +
           "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n";
}

/// What one analysis gives: the samples converted, the result's place under the analysis
/// folder, the first answer, the boxes told, the peaks per MS-Run and the matches.
struct Analysis
{
    int samples;
    std::string result;
    int firstAnswer;
    std::vector<std::string> texts; // "%s" stands for the source folder
    std::vector<int> peaks;
    int matches;
};

void RunAnalysis(const Analysis& analysis);
} // namespace

TEST(SuperHirnEndToEndGuiTest, ConvertedSamplesAndTheAnalysisBecomeANewMatchSet)
{
    const std::string replace = "Do you want to replace the existing one or create a new one / A "
                                "MatchSet already exists with th name 'P'";
    const std::string finished =
        "superHirn process is finished for 'P_1'. Do you want to view results?";
    const Analysis analyses[] = {
        {2,
         "NORMALIZED_P.xml",
         kFirst,
         {"Do you want to import 2 'mzxml' files from folder '%s'.", replace,
          "75 peaks have been added to 2 MS-Runs.", finished},
         {40, 35},
         10},
        // One file: its run's result in "LC_MS_RUNS", after "Continue".
        {1,
         "LC_MS_RUNS/A1-0_A1.xml",
         kSecond,
         {"Do you want to import only one file? / Only one file was found in '%s'. Importing "
          "only one file is not recommended ",
          replace, "File <run>/ANALYSIS_P/LC_MS_RUNS/A1-0_A1.xml doesn't contain any matches",
          "40 peaks have been added to 1 MS-Runs.", finished},
         {40},
         0}};
    for (const Analysis& analysis : analyses)
    {
        SCOPED_TRACE(analysis.result);
        RunAnalysis(analysis);
        if (HasFatalFailure())
            return;
    }
}

namespace
{
void RunAnalysis(const Analysis& analysis)
{
    const std::string examples = SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples";
    ASSERT_TRUE(std::filesystem::exists(examples + "/A1-0_A1.mzXML"))
        << "scripts/setup.sh fetches the samples";
    ShownApplication shown;
    BuildColourTable();
    TempFolder home;
    NSettingsStore store(PathOf(home / "settings.xml"));
    NSettingsStore* previousStore = NSettingsStore::Install(&store);
    std::filesystem::create_directories(home / "runtime");
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    MatchSetTables::Install();

    // A workspace with the project "Lab", which already has a match set "P".
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(home / "Spexia/Projects/W.mws");
    locations.importedFiles = NFolder(PathOf(home / "config"), NStr("Imported Files"));
    std::filesystem::create_directories(home / "config/Imported Files");
    ProjectsManager projects;
    NWorkspace workspace(projects, locations);
    InstallWorkspace(&workspace);
    ASSERT_TRUE(workspace.CreateNew(locations.defaultWorkspace, NStr("W")));
    NProject* project = projects.CreateProject(false, NStr("Lab"), NStr(""),
                                               PathOf(home / "Spexia/Projects/Lab/Lab.prj"));
    ASSERT_NE(project, nullptr);
    ASSERT_NE(project->GetContainer().CreateMatchSet(NStr("P"), 0, true, NStr(""), false,
                                                     Tree<NPopulation>::kLast),
              nullptr);

    const std::string source = home / "mz files";
    std::filesystem::create_directories(source);
    for (int i = 1; i <= analysis.samples; ++i)
    {
        const std::string name = "A1-0_A" + std::to_string(i) + ".mzXML";
        std::filesystem::copy_file(examples + "/" + name, source + "/" + name);
    }
    // Line feeds only: the name is all of "P".
    const std::string parameterFile = home / "run.def";
    TempFolder::WriteBytes(parameterFile, "MY PROJECT NAME=P\nMZXML DIRECTORY=x\n"
                                          "PEPXML DIRECTORY=\nROOT PARAMETER FILE=r\n");
    TempFolder::WriteBytes(home / "result.xml", ResultText(analysis.samples));
    // Writes the analysis after a short delay, then ends.
    const std::string program = home / "superHirn";
    TempFolder::WriteBytes(program, "#!/bin/sh\nsleep 1\nwhile [ $# -gt 0 ]; do [ \"$1\" = -OU ] "
                                    "&& mkdir -p \"$2/ANALYSIS_P/LC_MS_RUNS\" && cp \"" +
                                        (home / "result.xml") + "\" \"$2/ANALYSIS_P/" +
                                        analysis.result + "\"; shift; done\n");
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(SuperHirn::SetProgramPath(NStr(program.c_str())));

    NLCMSPreferences preferences;
    preferences.endImportMessage = false;
    ParsingListDialogNew::SetPreferences(&preferences);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    window->SetImportFileManager(&workspace.GetImportFileManager());

    ManualClock clock;
    MessageRecorder recorder;
    recorder.Answer(analysis.firstAnswer); // import the files
    recorder.Answer(kSecond);              // "Create MatchSet"
    recorder.Answer(kSecond);              // do not view the results
    SuperHirn::RunParameters parameters;
    parameters.parameterFile = NStr(parameterFile.c_str());
    parameters.sourceFolder = NStr(source.c_str());
    parameters.projectName = NStr("Lab");
    ASSERT_TRUE(ConvertAndRunSuperHirn(NStr("Run superHirn"), parameters));
    ASSERT_EQ(SuperHirn::GetSuperHirnRuns().size(), 1u);
    // Every look moves the clock on by a second, so that the 15-second checks come due.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            clock.Advance(1);
            RunDelayedCallbacks();
            QDelayedCallbackManager::Get().FireDue();
            return !ParsingListDialogNew::IsImportRunning() &&
                   SuperHirn::GetSuperHirnRuns().empty();
        },
        120s));

    // The run's private folder, "Spexia-" and six random characters, told as "<run>".
    const std::string runs = home / "runtime/Spexia-";
    std::vector<std::string> texts;
    for (const auto& message : recorder.Messages())
    {
        texts.push_back(message.text + (message.detail.empty() ? "" : " / " + message.detail));
        if (const std::size_t at = texts.back().find(runs); at != std::string::npos)
            texts.back().replace(at, runs.size() + 6, "<run>");
    }
    std::vector<std::string> expected = analysis.texts;
    expected[0].replace(expected[0].find("%s"), 2, source);
    EXPECT_EQ(texts, expected);

    NPopulation* made = project->GetContainer().FindByName(NStr("P_1"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(MessageRecorder::Std(made->GetComment()), parameterFile);
    ASSERT_TRUE(made->Load());
    std::vector<NPopulationLeaf*> leaves;
    made->CollectAllLeaves(leaves, false);
    ASSERT_EQ(leaves.size(), std::size_t(analysis.samples));
    MatchSetTables* tables = MatchSetTables::Of(made->GetRootData()->GetMatchSet());
    ASSERT_NE(tables, nullptr);
    tables->UpdateAllMatches();
    EXPECT_EQ(tables->GetTable().GetPairCount(), analysis.matches) << "one match per matched group";

    // Each run's peaks, keyed by their feature number, sit where the run's own axes put the
    // feature: the box from its m/z to m/z + 1 widened by 3 pixels on each side.
    const std::vector<int>& counts = analysis.peaks;
    for (std::size_t r = 0; r < leaves.size(); ++r)
    {
        Gel* gel = leaves[r]->GetOpenGel();
        ASSERT_NE(gel, nullptr);
        EXPECT_EQ(std::filesystem::path(gel->GetId().GetPath().GetText()).stem(),
                  "A1-0_A" + std::to_string(r + 1));
        std::map<int, const BaseSpot*> charges;
        for (const BaseSpot* spot : gel->GetSpotsManager()->GetSpots())
            if (spot->GetParent() == nullptr)
                charges[spot->GetId()] = spot;
        ASSERT_EQ(int(charges.size()), counts[r]) << "run " << r;
        for (const auto& [id, charge] : charges)
        {
            const int i = id < 100 ? id - 1 : id < 200 ? id - 100 : id - 200;
            const double mz = id < 100 ? MzOf(i) : id < 200 ? MzOf(i) + 50.0 : MzOf(i) + 120.0;
            const double low[2] = {mz, 0.0};
            const double high[2] = {mz + 1.0, 0.0};
            const QPoint from = gel->ValueToPixel(low);
            const QPoint to = gel->ValueToPixel(high);
            ASSERT_EQ(charge->GetChildren().GetCount(), 1) << id;
            const auto* isotope = dynamic_cast<const Isotope*>(charge->GetChildren()[0]);
            ASSERT_NE(isotope, nullptr) << id;
            EXPECT_EQ(isotope->GetBounds().left, from.x - 3) << id;
            EXPECT_EQ(isotope->GetBounds().right, to.x + 3) << id;
            EXPECT_EQ(isotope->GetPosition().x, from.x) << id;
            EXPECT_EQ(isotope->GetPosition().y, 0) << id;
        }
    }
    made->Unload();

    SuperHirn::DeleteAllSuperHirnRuns();
    QDelayedCallbackManager::Get().DeleteAll();
    window->CloseWindow();
    delete window;
    ParsingListDialogNew::SetPreferences(nullptr);
    ReleasePalettesAndColours();
    InstallWorkspace(nullptr);
    NSettingsStore::Install(previousStore);
    ::unsetenv("XDG_RUNTIME_DIR");
}
} // namespace
