/*
 * Runs one GUI test in which two sample mzXML files are copied into a fresh folder and handed to
 * ConvertAndRunSuperHirn, with a shell script in the place of the analysis program. The settings
 * store, runtime folder, program path and window preferences are process-wide, so they are set
 * before the call. Two loops then drive the delayed callbacks, first until the import has ended
 * and then until the run has asked its failure question. The teardown undoes the shared state
 * before the locals behind it go out of scope.
 */
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "TempFolder.h"

#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "importwin/ImportConversions.h"
#include "importwin/ParsingListDialogNew.h"
#include "platform/NSettingsStore.h"
#include "prefs/NLCMSPreferences.h"
#include "project/ImportFileManager.h"
#include "results/SuperHirnRun.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;

// The import window converts a folder's mzXML files while a stand-in superHirn runs; the
// completion check follows the last converted file.
TEST(SuperHirnConversionGuiTest, TheRunFollowsItsConversionsInTheImportWindow)
{
    const std::string examples = SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples";
    ASSERT_TRUE(std::filesystem::exists(examples + "/A1-0_A1.mzXML"))
        << "scripts/setup.sh fetches the samples";
    ShownApplication shown;
    BuildColourTable();
    TempFolder folder;
    NSettingsStore store(NFilePath(NFilePath::Empty(), NStr((folder / "settings.xml").c_str())));
    NSettingsStore* previousStore = NSettingsStore::Install(&store);
    std::filesystem::create_directories(folder / "runtime");
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    // The blank and the quotes check that such a path reaches the conversion and the question text
    // unchanged.
    const std::string source = folder / "mz \"files\"";
    std::filesystem::create_directories(source);
    for (const char* name : {"A1-0_A1.mzXML", "A1-0_A2.mzXML"})
        std::filesystem::copy_file(examples + "/" + name, source + "/" + name);
    TempFolder::WriteBytes(folder / "run.def", "MY PROJECT NAME=P\nMZXML DIRECTORY=x\n"
                                               "PEPXML DIRECTORY=\nROOT PARAMETER FILE=r\n");
    // Ends at once with a trace and no result.
    const std::string program = folder / "superHirn";
    // The loop shifts through the arguments until $1 is -TR and then writes "failed" to the file
    // named by $2, so it works wherever the option stands in the command line.
    TempFolder::WriteBytes(program, "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -TR ] && "
                                    "echo failed > \"$2\"; shift; done\n");
    ::chmod(program.c_str(), 0755);
    ASSERT_TRUE(SuperHirn::SetProgramPath(NStr(program.c_str())));

    std::filesystem::create_directories(folder / "imported");
    ImportFileManager imports(NFolder(NFilePath::Empty(), NString((folder / "imported").c_str())));
    NLCMSPreferences preferences;
    // The checks read the recorded messages by position, 0 for the import question and 1 for the
    // failure question; a box at the end of the import would shift them.
    preferences.endImportMessage = false;
    ParsingListDialogNew::SetPreferences(&preferences);
    ParsingListDialogNew* window = ParsingListDialogNew::GetInstance();
    window->SetImportFileManager(&imports);

    // The answers are queued before the call that raises the boxes and have to stand in the order
    // in which the boxes appear.
    MessageRecorder recorder;
    recorder.Answer(NTaskDialogPresenter::kFirstButton);     // import both files
    recorder.Answer(NTaskDialogPresenter::kFirstButton + 1); // no trace report
    SuperHirn::RunParameters parameters;
    parameters.parameterFile = NStr((folder / "run.def").c_str());
    parameters.sourceFolder = NStr(source.c_str());
    parameters.projectName = NStr("Lab");
    ASSERT_TRUE(ConvertAndRunSuperHirn(NStr("Run superHirn"), parameters));
    ASSERT_EQ(SuperHirn::GetSuperHirnRuns().size(), 1u);
    SuperHirn::Run* run = SuperHirn::GetSuperHirnRuns()[0];
    // The run carries the serial of the window's list, and ImportConversions finds the run again
    // by that number.
    EXPECT_EQ(run->runNumber, window->GetList().GetSerial());
    EXPECT_EQ(ImportConversions::Get().Find(run->runNumber), run);
    // The condition itself runs the delayed callbacks before it looks, and the limit turns a stuck
    // import into a failure instead of a hang.
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            RunDelayedCallbacks();
            return !ParsingListDialogNew::IsImportRunning();
        },
        120s));
    // The last converted file schedules the check at once; the process has ended by then.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            return recorder.Messages().size() >= 2;
        },
        20s));
    const auto& messages = recorder.Messages();
    EXPECT_EQ(messages[0].text,
              "Do you want to import 2 'mzxml' files from folder '" + source + "'.");
    EXPECT_EQ(messages[1].text, "Do you want to see more details about failure?");
    EXPECT_TRUE(SuperHirn::GetSuperHirnRuns().empty());
    // Still alive until its delayed deletion: both files were converted, in input order.
    EXPECT_EQ(run->convertedCount, 2);
    // Fatal, since the next two checks index the array.
    ASSERT_EQ(run->convertedFiles.GetCount(), 2);
    EXPECT_EQ(std::string(run->convertedFiles[0]->GetText()), folder / "imported/A1-0_A1.ims");
    EXPECT_EQ(std::string(run->convertedFiles[1]->GetText()), folder / "imported/A1-0_A2.ims");

    // From here on the pointer in run must be taken as dangling.
    SuperHirn::DeleteAllSuperHirnRuns();
    QDelayedCallbackManager::Get().DeleteAll();
    window->CloseWindow();
    delete window;
    // The preferences are a local of this test, so the pointer to them has to be withdrawn before
    // it ends.
    ParsingListDialogNew::SetPreferences(nullptr);
    ReleasePalettesAndColours();
    // The previous store goes back while the local one still exists; otherwise the installed
    // pointer would outlive its object.
    NSettingsStore::Install(previousStore);
    ::unsetenv("XDG_RUNTIME_DIR");
}
