/*
 * Checks which projects and match sets the import dialog offers and which choice it hands back.
 * One test fills the lists directly and compares them as string vectors read through Entries. The
 * tests that call Run queue their clicks in DialogSteps first, because Run returns its answer only
 * after a step has closed the dialog. The workspace is built in SetUp, before a dialog reads
 * projects from it.
 */
#include "workspace/ImportFileInWorkspaceDlg.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QScrollList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
std::vector<std::string> Entries(QPopUpList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        NString text;
        list.GetItemText(i, text);
        out.push_back(Text(text));
    }
    return out;
}

std::vector<std::string> Entries(QScrollList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        NString text;
        list.GetItemText(i, text);
        out.push_back(Text(text));
    }
    return out;
}

class ImportFileInWorkspaceDlgGuiTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no dialog opens on a half-built
    // workspace.
    void SetUp() override { ASSERT_TRUE(fixture.Build()); }

    // Members are destroyed in reverse order, so the application object outlives the presenter and
    // the workspace.
    ShownApplication shown;
    RecordingPresenter presenter;
    WorkspaceTreeFixture fixture;
};

// One row of the table: the inputs, then the expected lists. selectedProject is an index into
// projects, so 1 in Alpha, Beta, <New...> means Beta.
struct FillCase
{
    const char* name;
    const char* defaultProject;
    bool filesMode;
    std::vector<std::string> projects;
    int selectedProject;
    std::vector<std::string> matchSets;
};

TEST_F(ImportFileInWorkspaceDlgGuiTest, ListsFollowTheDefaultProjectAndTheMode)
{
    const std::vector<std::string> listed{"Alpha", "Beta", "<New...>"};
    const std::vector<FillCase> cases = {
        {"FilesModeListsEveryMatchSetButDigeSets", "Beta", true, listed, 1,
         {"M", "S1", "S2", "Series", "<New...>"}},
        {"DigeModeLeavesOutMatchSetsOfRuns", "Beta", false, listed, 1,
         {"M", "Series", "<New...>"}},
        {"DefaultIsFoundIgnoringCase", "alpha", true, listed, 0,
         {"M", "S1", "S2", "Series", "<New...>"}},
        {"NoDefaultTakesTheFirst", "", true, listed, 0, {"M", "S1", "S2", "Series", "<New...>"}},
        {"UnknownDefaultIsInsertedBeforeNew", "Gamma", true,
         {"Alpha", "Beta", "Gamma", "<New...>"}, 2, {"<New...>"}},
    };
    for (const FillCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImportFileInWorkspaceDlg dialog(true, c.filesMode);
        // This one call also fills the match set list for the project it selects, which is why
        // both lists can be checked right after it.
        dialog.FillProjectList(NStr(c.defaultProject));
        EXPECT_EQ(Entries(*dialog.GetProjectList()), c.projects);
        EXPECT_EQ(dialog.GetProjectList()->GetSelection(), c.selectedProject);
        EXPECT_EQ(Entries(*dialog.GetMatchSetList()), c.matchSets);
        // For Gamma, which has no match sets, entry 0 is "<New...>" itself.
        EXPECT_EQ(dialog.GetMatchSetList()->GetValue(), 0) << "the first entry is selected";
    }
}

TEST_F(ImportFileInWorkspaceDlgGuiTest, OkAnswersTheChosenProjectAndMatchSet)
{
    ImportFileInWorkspaceDlg dialog(true, true);
    EXPECT_EQ(dialog.GetMinSize(), QPoint(200, 200));
    bool screenshot = false;
    DialogSteps steps({
        [&](QDialog&)
        {
            RunLoopFor(200ms); // painted
            screenshot = SaveScreenshot(dialog, "add-files-to-project.png");
            // Beta lists M, S1, S2, Series, <New...> in files mode, so index 2 is S2.
            dialog.GetMatchSetList()->SetSelected(2, true);
            dialog.GetPushText(1)->Click();
        },
    });
    ASSERT_TRUE(dialog.Run(NStr("Beta")));
    EXPECT_EQ(Text(dialog.GetProjectName()), "Beta");
    EXPECT_EQ(Text(dialog.GetMatchSetName()), "S2");
    EXPECT_TRUE(screenshot);
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(ImportFileInWorkspaceDlgGuiTest, ANewMatchSetNameUsedInTheProjectRunsTheDialogAgain)
{
    ImportFileInWorkspaceDlg dialog(true, true);
    DialogSteps steps({
        // "<New...>" stays selected: OK asks the name.
        [&](QDialog& running)
        {
            // "<New...>" is the last entry, hence count minus one.
            dialog.GetMatchSetList()->SetSelected(dialog.GetMatchSetList()->GetCount() - 1,
                                                   true);
            running.GetPushText(1)->Click();
        },
        [](QDialog& running)
        {
            // 1300 is the id of the field that takes the new name. Alpha already has S1, and the
            // check ignores case, so "s1" is refused.
            TextOf(running, 1300)->SetValue("s1");
            running.GetPushText(1)->Click();
        },
        // Refused: the dialog runs again; a new name is taken.
        [&](QDialog& running)
        {
            dialog.GetMatchSetList()->SetSelected(dialog.GetMatchSetList()->GetCount() - 1,
                                                   true);
            running.GetPushText(1)->Click();
        },
        [](QDialog& running)
        {
            TextOf(running, 1300)->SetValue("Fresh");
            running.GetPushText(1)->Click();
        },
    });
    ASSERT_TRUE(dialog.Run(NStr("Alpha")));
    EXPECT_EQ(Text(dialog.GetProjectName()), "Alpha");
    EXPECT_EQ(Text(dialog.GetMatchSetName()), "Fresh");
    // Two names were entered but only the refused one raised a box; "Fresh" passed silently.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Create MatchSet");
    EXPECT_EQ(presenter.boxes[0].mainText, "The matchSet 's1' already exists.");
    EXPECT_FALSE(steps.HadToCancel());
}

TEST_F(ImportFileInWorkspaceDlgGuiTest, CancelAnswersFalse)
{
    ImportFileInWorkspaceDlg dialog(true, true);
    // Push text 1 confirms and 2 cancels, in the dialog itself.
    DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
    EXPECT_FALSE(dialog.Run(NStr("Alpha")));
    EXPECT_FALSE(steps.HadToCancel());
}
} // namespace
