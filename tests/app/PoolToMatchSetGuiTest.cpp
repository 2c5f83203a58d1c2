/*
 * Imports one sample run into the image pool, builds a project with an empty match set in a
 * temporary home folder and moves the run across with ImportFilesIntoMatchSet. The path handed
 * over is taken from the pane the pool shows. The checks then ask the import file manager, the
 * modified flags of project and match set, and the boxes that came up meanwhile.
 */
#include "GuiLoop.h"
#include "PoolImport.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "project/ImportFileManager.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// A run moved from the image pool into a match set leaves nothing unsaved behind: the pool's file
// is gone, so a killed program would otherwise lose the run with the project's unsaved leaf.
namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";
} // namespace

TEST(PoolToMatchSetGuiTest, ARunMovedIntoAMatchSetIsSavedAtOnce)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    application.GetUserPreferences().lcms.endImportMessage = false;
    // ImportIntoPool returns nothing and its own assertions leave only that helper, so the wrapper
    // is what ends the test when the import fails.
    ASSERT_NO_FATAL_FAILURE(ImportIntoPool(application, {kSample}));
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    NDynamicArray<GelPane*> panes;
    pool->GetAllPanes(panes);
    // ImportIntoPool drops the result of its last wait for the pane, so this count is what makes
    // panes[0] valid below.
    ASSERT_EQ(panes.GetCount(), 1);
    NFilePathArray files;
    (void)files.Add(panes[0]->GetGel().GetId().GetPath());

    NWorkspaceWindow* workspaceWindow = NWorkspaceWindow::Get();
    ASSERT_NE(workspaceWindow, nullptr);
    NWorkspaceView& view = workspaceWindow->GetView();
    NFilePath projectFile;
    const NFilePath projects(NFilePath::Empty(), NStr((home / "Projects").c_str()));
    MakeProjectFilePath(projects, NStr("Lab"), projectFile);
    NProject* project = view.CreateProject(NStr("Lab"), NStr(""), projectFile);
    ASSERT_NE(project, nullptr);
    NPopulation* matchSet = project->GetContainer().CreateMatchSet(NStr("M"), 0, true, NStr(""),
                                                                   false, NPopulation::kLast);
    ASSERT_NE(matchSet, nullptr);
    QMatchSetItem* item = QMatchSetItem::MakeMatchSetItem(view.FindProjectItem(project), matchSet,
                                                          NPopulation::kLast);
    ASSERT_NE(item, nullptr);

    ASSERT_TRUE(ImportFilesIntoMatchSet(item, files, NPopulation::kLast, true));
    EXPECT_EQ(application.GetWorkspace().GetImportFileManager().FindContainerOfFile(*files[0]),
              nullptr)
        << "the run left the pool";
    // No save is called between the move and these checks, so two false flags mean the move itself
    // did the saving.
    EXPECT_FALSE(project->IsModified());
    EXPECT_FALSE(matchSet->IsModified());
    // The message is evaluated only on failure, when boxes has an entry, so front() is not called
    // on an empty list.
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
}
