#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "results/SuperHirnRun.h"
#include "sheets/MatchSetSheet.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFileDialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// "Import SuperHirn Analysis Results" in the sheet of a match set analysed before: a new analysis
// of its sources' folder, the results-only question when a source is gone, and a chosen result
// file imported onto the MS-Runs of its sources.
namespace
{
using namespace std::chrono_literals;
using namespace lab_workspace;
constexpr int kImportSuperHirnResults = 41075;
constexpr int kSecond = NTaskDialogPresenter::kFirstButton + 1;

/// The analysed match set "M": its parameter file as its comment, each MS-Run's mzXML source
/// (in source) as the leaf's comment; the last source missing when told.
void MarkAnalysed(NPopulation& root, const std::string& parameterFile, const std::string& source,
                  bool lastMissing)
{
    root.SetComment(NStr(parameterFile.c_str()));
    std::vector<NPopulationLeaf*> leaves;
    root.CollectAllLeaves(leaves, false);
    std::filesystem::create_directories(source);
    for (std::size_t i = 0; i < leaves.size(); ++i)
    {
        const std::string path = source + "/r" + std::to_string(i + 1) + ".mzXML";
        if (!lastMissing || i + 1 < leaves.size())
            TempFolder::WriteBytes(path, "<mzXML/>");
        else
            std::filesystem::remove(path);
        leaves[i]->SetComment(NStr(path.c_str()));
    }
}
/// Open dialogs choose path; their titles are kept.
class ChoosePath : public QFileDialog::Presenter
{
public:
    explicit ChoosePath(std::string path)
        : m_path(std::move(path)), m_previous(QFileDialog::Install(this))
    {
    }
    ~ChoosePath() override { (void)QFileDialog::Install(m_previous); }
    ChoosePath(const ChoosePath&) = delete;
    ChoosePath& operator=(const ChoosePath&) = delete;
    bool RunSaveFileDialog(const QFileDialog::Request&, NFilePath&, int&) override { return false; }
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        titles.push_back(MessageRecorder::Std(request.title));
        (void)paths.Add(NFilePath(NFilePath::Empty(), NStr(m_path.c_str())));
        typeIndex = 0;
        return true;
    }
    std::vector<std::string> titles;

private:
    std::string m_path;
    QFileDialog::Presenter* m_previous;
};
} // namespace

TEST(SuperHirnProgram, AnAnalysedMatchSetIsAnalysedAgainOrGetsTheChosenResults)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr);
    // The shell takes the match-set sheet's mode at idle time.
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().GetApplicationMode() == 2; }));
    const std::string parameterFile = home / "run.def";
    TempFolder::WriteBytes(parameterFile, "MY PROJECT NAME=P\nMZXML DIRECTORY=x\n"
                                          "PEPXML DIRECTORY=\nROOT PARAMETER FILE=r\n");
    const std::string source = home / "mz \"files\"";
    MarkAnalysed(*root, parameterFile, source, false);
    // Records its arguments, one a line, and writes no result.
    const std::string program = home / "superHirn";
    TempFolder::WriteBytes(program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                        (home / "arguments.txt") + "\"\n");
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(SuperHirn::SetProgramPath(NStr(program.c_str())));

    ManualClock clock;
    MessageRecorder recorder;
    recorder.Answer(kSecond); // "Do new analysis"
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(shell.App().HandleMenuCommand(kImportSuperHirnResults));
    ASSERT_GE(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].text, "Do you want to import superHirn analysis results "
                                           "from file or perform new analysis?");
    EXPECT_EQ(recorder.Messages()[0].detail, "MatchSet 'M' has been analysed with superHirn.");
    ASSERT_EQ(SuperHirn::GetSuperHirnRuns().size(), 1u);
    SuperHirn::Run& run = *SuperHirn::GetSuperHirnRuns()[0];
    EXPECT_EQ(MessageRecorder::Std(run.matchSetName), "M");
    EXPECT_EQ(MessageRecorder::Std(run.parameters.sourceFolder), source);
    // Ended without a result: "fails to analyse", and the run leaves the list.
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            clock.Advance(1);
            RunDelayedCallbacks();
            QDelayedCallbackManager::Get().FireDue();
            return SuperHirn::GetSuperHirnRuns().empty();
        }));
    const std::string arguments = ReadFile(home / "arguments.txt");
    EXPECT_EQ(arguments.substr(0, arguments.find("-OU")), "-FE\n" + source + "\n") << arguments;
    ASSERT_GE(recorder.Messages().size(), 2u);
    EXPECT_EQ(recorder.Messages().back().text, "superHirn fails to analyse 'P'.");

    // One source gone: only the results can be imported; "No" ends the command.
    MarkAnalysed(*root, parameterFile, source, true);
    recorder.Answer(kSecond);
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(shell.App().HandleMenuCommand(kImportSuperHirnResults));
    EXPECT_EQ(recorder.Messages().back().text,
              "Do you want to import superHirn analysis results from file?");
    EXPECT_EQ(recorder.Messages().back().detail,
              "MatchSet 'M' has been analysed with superHirn but some files( def or mzXml) are "
              "missing to perform new analysis.");
    EXPECT_TRUE(SuperHirn::GetSuperHirnRuns().empty());

    // "Import results": the chosen file's features go to the MS-Runs named by their sources.
    MarkAnalysed(*root, parameterFile, source, false);
    const std::string feature =
        "m_z_Original=\"0\" charge_state=\"1\" Tr=\"0\" Tr_Apex=\"0\" Tr_Start=\"0\" "
        "Tr_End=\"0\" Feature_ID=\"7\"><LC_INFO apex=\"0\" start=\"0\" end=\"0\" AREA=\"5\" "
        "apex_intensity=\"9\"/></MS1_FEATURE>";
    TempFolder::WriteBytes(
        home / "result.xml",
        "<MASTER_RUN_SUMMARY><LC_MS_RUN name=\"P\" number_of_features=\"2\"><CHILD_LC_MS_RUNS>"
        "<LC_MS_CHILD name=\"r1\" ID=\"0\"/><LC_MS_CHILD name=\"r3\" ID=\"1\"/>"
        "</CHILD_LC_MS_RUNS><LC_MS_FEATURES><MS1_FEATURE m_z=\"5\" LC_MS_ID=\"0\" " +
            feature + "<MS1_FEATURE m_z=\"9\" LC_MS_ID=\"1\" " + feature +
            "</LC_MS_FEATURES></LC_MS_RUN></MASTER_RUN_SUMMARY>");
    ChoosePath chooser(home / "result.xml");
    recorder.Answer(NTaskDialogPresenter::kFirstButton); // "Import results"
    recorder.Answer(NTaskDialogPresenter::kFirstButton); // import the peaks
    const std::size_t before = recorder.Messages().size();
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(shell.App().HandleMenuCommand(kImportSuperHirnResults));
    EXPECT_EQ(chooser.titles, std::vector<std::string>{"Choose superHirn results file to import"});
    std::vector<std::string> texts;
    for (std::size_t i = before; i < recorder.Messages().size(); ++i)
        texts.push_back(recorder.Messages()[i].text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Do you want to import superHirn analysis results from file or "
                         "perform new analysis?",
                         "Do you want to import 2 peaks in 2 MS-Runs",
                         "2 peaks have been added to 2 MS-Runs."}));
    // Each feature on the MS-Run of its source: r1 and r3, none on r2.
    std::vector<NPopulationLeaf*> leaves;
    root->CollectAllLeaves(leaves, false);
    ASSERT_EQ(leaves.size(), 3u);
    std::vector<int> peaks;
    for (NPopulationLeaf* leaf : leaves)
        peaks.push_back(
            leaf->GetOpenGel() != nullptr ? leaf->GetOpenGel()->GetSpotsManager()->GetCount() : -1);
    EXPECT_EQ(peaks, (std::vector<int>{2, 0, 2})) << "a charge and its isotope each";
    EXPECT_TRUE(SuperHirn::GetSuperHirnRuns().empty());

    SuperHirn::DeleteAllSuperHirnRuns();
    QDelayedCallbackManager::Get().DeleteAll();
    ASSERT_TRUE(shell.shell->Close());
}
