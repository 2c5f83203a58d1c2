#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "command/NCommandManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "results/SuperHirnRun.h"
#include "sheets/MatchSetSheet.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// "Import SuperHirn Analysis Results" on a match set analysed before: the question between its
// results and a new analysis, asked in the match set's sheet.
namespace
{
using namespace std::chrono_literals;
using namespace lab_workspace;
constexpr int kImportSuperHirnResults = 41075;
constexpr int kSecond = NTaskDialogPresenter::kFirstButton + 1;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
} // namespace

TEST(SuperHirnProgram, ANewAnalysisRunsOnTheSourcesFolderOfTheMatchSet)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* sheet = OpenMatchSetSheet(root);
    ASSERT_NE(sheet, nullptr);
    RunLoopFor(300ms);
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
        },
        30s));
    const std::string arguments = ReadText(home / "arguments.txt");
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

    SuperHirn::DeleteAllSuperHirnRuns();
    QDelayedCallbackManager::Get().DeleteAll();
    ASSERT_TRUE(shell.shell->Close());
}
