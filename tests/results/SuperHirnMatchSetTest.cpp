#include "results/SuperHirnImport.h"
#include "results/SuperHirnRun.h"

#include "MSImageReference.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "platform/NSettingsStore.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A finished run becomes a match set of the project it names, with the converted MS-Runs.
namespace
{
using msimage_test::PathOf;
constexpr int kFirst = NTaskDialogPresenter::kFirstButton;
constexpr int kSecond = NTaskDialogPresenter::kFirstButton + 1;

std::string Feature(int id, int run, double mz, const std::string& inner = "")
{
    return "<MS1_FEATURE m_z=\"" + std::to_string(mz) +
           "\" m_z_Original=\"0\" charge_state=\"1\" Tr=\"10\" Tr_Apex=\"10\" Tr_Start=\"5\" "
           "Tr_End=\"15\" Feature_ID=\"" +
           std::to_string(id) + "\" LC_MS_ID=\"" + std::to_string(run) +
           "\"><LC_INFO apex=\"5\" start=\"3\" end=\"8\" AREA=\"5\" "
           "apex_intensity=\"9\"/>" +
           inner + "</MS1_FEATURE>";
}

/// 40 features in r1 (the first 10 matched in r2) and 25 more in r2, 2 m/z apart.
std::string ResultText()
{
    std::string features;
    for (int i = 0; i < 40; ++i)
        features += Feature(i + 1, 0, 1 + 2 * i,
                            i < 10 ? "<MATCHED_FEATURES>" + Feature(100 + i, 1, 1 + 2 * i) +
                                         "</MATCHED_FEATURES>"
                                   : "");
    for (int i = 0; i < 25; ++i)
        features += Feature(200 + i, 1, 81 + 2 * i);
    return "<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\" "
           "number_of_features=\"65\"><CHILD_LC_MS_RUNS><LC_MS_CHILD name=\"r1\" ID=\"0\"/>"
           "<LC_MS_CHILD name=\"r2\" ID=\"1\"/></CHILD_LC_MS_RUNS><LC_MS_FEATURES>" +
           features + "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n";
}

bool WaitForEnd(pid_t pid)
{
    for (int i = 0; i < 500; ++i)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

/// A workspace with project "Lab" holding a match set "P", and converted MS-Runs r1, r2 in its
/// raw images folder (one m/z a column, one minute a row); the settings and the run folder's
/// parent live in a temporary home.
class SuperHirnMatchSet : public ::testing::Test
{
protected:
    SuperHirnMatchSet()
    {
        previousStore = NSettingsStore::Install(&store);
        std::filesystem::create_directories(home / "runtime");
        ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        // Loaded match sets hold their MS-Runs open, as in the program.
        MatchSetTables::Install();
        locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
        locations.defaultWorkspace = PathOf(home / "Spexia/Projects/W.mws");
        locations.importedFiles = NFolder(PathOf(home / "config"), NStr("Imported Files"));
        std::filesystem::create_directories(home / "config/Imported Files");
        workspace = std::make_unique<NWorkspace>(projects, locations);
        InstallWorkspace(workspace.get());
    }

    ~SuperHirnMatchSet() override
    {
        SuperHirn::DeleteAllSuperHirnRuns();
        QDelayedCallbackManager::Get().DeleteAll();
        InstallWorkspace(nullptr);
        workspace.reset();
        NSettingsStore::Install(previousStore);
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    void SetUp() override
    {
        ASSERT_TRUE(workspace->CreateNew(locations.defaultWorkspace, NStr("W")));
        project = projects.CreateProject(false, NStr("Lab"), NStr(""),
                                         PathOf(home / "Spexia/Projects/Lab/Lab.prj"));
        ASSERT_NE(project, nullptr);
        // A match set already named as the parameter file's project.
        ASSERT_NE(project->GetContainer().CreateMatchSet(NStr("P"), 0, true, NStr(""), false,
                                                         Tree<NPopulation>::kLast),
                  nullptr);
        NFolder folder;
        project->GetRawImagesFolder(folder);
        raw = folder.GetText();
        std::filesystem::create_directories(raw);
        for (int i = 1; i <= 2; ++i)
        {
            const std::string path = raw + "/r" + std::to_string(i) + ".ims";
            ASSERT_TRUE(
                msimage_test::WriteImage(path, msimage_test::RandomImage(200, 40, 5u + i, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            ASSERT_TRUE(gel->EnsureImage());
            auto axes = std::make_unique<MSImageAxes>();
            auto x = std::make_unique<MSAxis>();
            x->SetRegular(kAxisMz, 200, 0.0, 1.0);
            auto y = std::make_unique<MSAxis>();
            y->SetRegular(kAxisMinutes, 40, 0.0, 1.0);
            axes->SetXAxis(std::move(x));
            axes->SetYAxis(std::move(y));
            gel->SetAxes(std::move(axes));
            ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        }
        // Line feeds only, no final one: the name is all of "P".
        TempFolder::WriteBytes(parameterFile, "MY PROJECT NAME=P\nMZXML DIRECTORY=/m\n"
                                              "PEPXML DIRECTORY=\nROOT PARAMETER FILE=r");
    }

    /// A stand-in superHirn that copies result to target below its output folder.
    void InstallProgram(const std::string& result, const std::string& target)
    {
        TempFolder::WriteBytes(home / "result.xml", result);
        TempFolder::WriteBytes(program,
                               "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -OU ] && "
                               "mkdir -p \"$(dirname \"$2/" + target + "\")\" && cp \"" +
                                   (home / "result.xml") + "\" \"$2/" + target +
                                   "\"; shift; done\n");
        ::chmod(program.c_str(), 0755);
        ASSERT_TRUE(SuperHirn::SetProgramPath(NStr(program.c_str())));
    }

    /// A run of runs of the converted MS-Runs as serial 3, started; the process has ended and
    /// the conversions are done after two polls.
    SuperHirn::Run& StartRun(int runs)
    {
        NFilePathArray inputs;
        for (int i = 1; i <= runs; ++i)
            (void)inputs.Add(PathOf(sourceFolder + "/r" + std::to_string(i) + ".mzXML"));
        SuperHirn::RunParameters parameters;
        parameters.parameterFile = NStr(parameterFile.c_str());
        parameters.sourceFolder = NStr(sourceFolder.c_str());
        parameters.projectName = NStr("Lab");
        parameters.inputCount = runs;
        return SuperHirn::AddSuperHirnRun(parameters, inputs, 3);
    }

    void FinishConversions(SuperHirn::Run& run, int runs)
    {
        for (int i = 1; i <= runs; ++i)
        {
            *run.convertedFiles[i - 1] = PathOf(raw + "/r" + std::to_string(i) + ".ims");
            ++run.convertedCount;
        }
    }

    /// Lets the delayed callbacks due after 15 seconds fire.
    void Tick()
    {
        clock.Advance(15);
        QDelayedCallbackManager::Get().FireDue();
    }

    /// Runs superHirn on run, waits for it, hands it runs converted files and fires its check.
    bool RunAndConvert(SuperHirn::Run& run, int runs)
    {
        if (!RunSuperHirn(NStr("Run superHirn"), run, true) ||
            !WaitForEnd(run.process.GetProcessId()))
            return false;
        FinishConversions(run, runs);
        Tick();
        return true;
    }

    static std::vector<std::string> Texts(const MessageRecorder& recorder)
    {
        std::vector<std::string> texts;
        for (const auto& message : recorder.Messages())
            texts.push_back(message.text + (message.detail.empty() ? "" : " / " + message.detail));
        return texts;
    }

    TempFolder home;
    NSettingsStore store{PathOf(home / "settings.xml")};
    NSettingsStore* previousStore = nullptr;
    ManualClock clock;
    WorkspaceLocations locations;
    ProjectsManager projects;
    std::unique_ptr<NWorkspace> workspace;
    NProject* project = nullptr;
    std::string raw;
    const std::string sourceFolder = home / "mz files";
    const std::string parameterFile = home / "run.def";
    const std::string program = home / "superHirn";
};
} // namespace

TEST_F(SuperHirnMatchSet, AFinishedRunBecomesANewMatchSetWithItsPeaks)
{
    InstallProgram(ResultText(), "ANALYSIS_P/NORMALIZED_P.xml");
    SuperHirn::Run& run = StartRun(2);

    MessageRecorder recorder;
    recorder.Answer(kSecond); // "Create MatchSet"
    recorder.Answer(kSecond); // do not view the results
    ASSERT_TRUE(RunSuperHirn(NStr("Run superHirn"), run, true));
    ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
    Tick();
    // Waits on its conversions.
    EXPECT_TRUE(recorder.Messages().empty());
    FinishConversions(run, 2);
    Tick();

    EXPECT_EQ(Texts(recorder), (std::vector<std::string>{
                         "Do you want to replace the existing one or create a new one / A "
                         "MatchSet already exists with th name 'P'",
                         "75 peaks have been added to 2 MS-Runs.",
                         "superHirn process is finished for 'P_1'. Do you want to view results?"}));
    NPopulation* made = project->GetContainer().FindByName(NStr("P_1"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(MessageRecorder::Std(made->GetComment()), parameterFile);
    std::vector<NPopulationLeaf*> leaves;
    made->CollectAllLeaves(leaves, false);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(MessageRecorder::Std(leaves[1]->GetComment()), sourceFolder + "/r2.mzxml");
    NStringArray runNames;
    NStringArray sourceNames;
    CollectSuperHirnNames(*made, runNames, sourceNames);
    ASSERT_EQ(sourceNames.GetCount(), 2);
    EXPECT_EQ(MessageRecorder::Std(*sourceNames[0]), "r1");
    EXPECT_EQ(SuperHirn::FindSuperHirnRun(3), nullptr);
    // Saved: the ten matched groups are the matches, the peaks are in the MS-Run files.
    ASSERT_TRUE(made->Load());
    MatchSetTables* tables = MatchSetTables::Of(made->GetRootData()->GetMatchSet());
    ASSERT_NE(tables, nullptr);
    tables->UpdateAllMatches();
    EXPECT_EQ(tables->GetTable().GetPairCount(), 10);
    ASSERT_NE(leaves[0]->GetOpenGel(), nullptr);
    EXPECT_EQ(leaves[0]->GetOpenGel()->GetSpotsManager()->GetCount(), 80); // charges and isotopes
    made->Unload();
}

TEST_F(SuperHirnMatchSet, ARunOfOneFileImportsItsRunsResult)
{
    // One LC-MS run named as the MS-Run, without matches.
    std::string features;
    for (int i = 0; i < 5; ++i)
        features += Feature(i + 1, 0, 1 + 2 * i);
    InstallProgram("<?xml version=\"1.0\"?>\n<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"r1\" "
                   "number_of_features=\"5\"><CHILD_LC_MS_RUNS/><LC_MS_FEATURES>" +
                       features + "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>\n",
                   "ANALYSIS_P/LC_MS_RUNS/r1.xml");
    SuperHirn::Run& run = StartRun(1);

    MessageRecorder recorder;
    recorder.Answer(kSecond); // "Create MatchSet"
    recorder.Answer(kSecond); // do not view the results
    ASSERT_TRUE(RunAndConvert(run, 1));

    const std::vector<std::string> texts = Texts(recorder);
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    // The result read is the MS-Run's own file.
    EXPECT_TRUE(texts[1].starts_with("File " + (home / "runtime/Spexia-")));
    EXPECT_TRUE(texts[1].ends_with("/ANALYSIS_P/LC_MS_RUNS/r1.xml doesn't contain any matches"))
        << texts[1];
    EXPECT_EQ(texts[2], "5 peaks have been added to 1 MS-Runs.");
    NPopulation* made = project->GetContainer().FindByName(NStr("P_1"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->Load());
    std::vector<NPopulationLeaf*> leaves;
    made->CollectAllLeaves(leaves, false);
    ASSERT_EQ(leaves.size(), 1u);
    ASSERT_NE(leaves[0]->GetOpenGel(), nullptr);
    EXPECT_EQ(leaves[0]->GetOpenGel()->GetSpotsManager()->GetCount(), 10); // charges and isotopes
    made->Unload();
}

// A new analysis of a match set made by an earlier run, as command 41075 starts it: no
// conversions, the result goes into that match set after its peaks are deleted.
TEST_F(SuperHirnMatchSet, ANewAnalysisImportsIntoItsMatchSet)
{
    InstallProgram(ResultText(), "ANALYSIS_P/NORMALIZED_P.xml");
    {
        SuperHirn::Run& run = StartRun(2);
        MessageRecorder recorder;
        recorder.Answer(kSecond); // "Create MatchSet"
        recorder.Answer(kSecond); // do not view the results
        ASSERT_TRUE(RunAndConvert(run, 2));
    }
    NPopulation* made = project->GetContainer().FindByName(NStr("P_1"));
    ASSERT_NE(made, nullptr);
    // Its sheet holds it loaded.
    ASSERT_TRUE(made->Load());

    SuperHirn::RunParameters parameters;
    parameters.parameterFile = made->GetComment();
    parameters.projectName = NStr("Lab");
    parameters.sourceFolder = NStr(sourceFolder.c_str());
    SuperHirn::Run& run = SuperHirn::AddSuperHirnRun(parameters, NFilePathArray(), -1);
    run.matchSetName = made->GetName();
    MessageRecorder recorder;
    recorder.Answer(kFirst); // "Delete existing peaks"
    ASSERT_TRUE(RunSuperHirn(NStr("Import SuperHirn Analysis Results"), run, true));
    ImportSuperHirnAnalysis(&run);
    ASSERT_TRUE(WaitForEnd(run.process.GetProcessId()));
    Tick();

    const std::vector<std::string> texts = Texts(recorder);
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_TRUE(texts[0].starts_with("Do you want to replace existing peaks?")) << texts[0];
    EXPECT_EQ(texts[1], "75 peaks have been added to 2 MS-Runs.");
    EXPECT_EQ(project->GetContainer().FindByName(NStr("P_2")), nullptr);
    std::vector<NPopulationLeaf*> leaves;
    made->CollectAllLeaves(leaves, false);
    ASSERT_EQ(leaves.size(), 2u);
    ASSERT_NE(leaves[0]->GetOpenGel(), nullptr);
    EXPECT_EQ(leaves[0]->GetOpenGel()->GetSpotsManager()->GetCount(), 80);
    MatchSetTables* tables = MatchSetTables::Of(made->GetRootData()->GetMatchSet());
    ASSERT_NE(tables, nullptr);
    tables->UpdateAllMatches();
    EXPECT_EQ(tables->GetTable().GetPairCount(), 10);
    made->Unload();
}
