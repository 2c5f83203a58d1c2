// "Options" through the program's menu as a new user meets it: the import mass step typed there
// bins the next import and comes back after a restart.
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PoolImport.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "app/OptionsDialog.h"
#include "display/GelPane.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/Gel.h"
#include "msrun/GelMS.h"
#include "msrun/ImageAxes.h"
#include "prefs/NUserPreferences.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QEditField.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTabCtrl.h"
#include "ui/QTabDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace
{
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";
constexpr int kOptionsCommand = 40256;

// The dialog must be a QTabDialog, as the static_cast does not check it. The page's type is
// checked, and the result is null when page 0 is something else.
DlgPreference_TabGeneralSpexia* GeneralPage(QDialog& dialog)
{
    QTabCtrl* tabs = static_cast<QTabDialog&>(dialog).GetTabCtrl();
    return dynamic_cast<DlgPreference_TabGeneralSpexia*>(tabs->GetPage(0));
}

/// The mass-step text of the General page when "Options" runs from the menu, then OK with
/// typed (when not empty) or Cancel.
std::string RunOptions(Application& application, const std::string& typed)
{
    std::string shown;
    // Set up before the command is sent, because the dialog is answered while HandleMenuCommand
    // runs. The step writes to shown by reference, so the text is there when the command returns.
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           DlgPreference_TabGeneralSpexia* general = GeneralPage(dialog);
                           // Leaves shown empty, which fails the caller's comparison.
                           if (general == nullptr)
                               return;
                           NString text;
                           // Read before anything is typed, so the caller gets the text the page
                           // opened with.
                           general->GetEditField(1300)->GetText(text);
                           shown = text.GetText();
                           if (typed.empty())
                           {
                               dialog.GetPushText(2)->Click();
                               return;
                           }
                           general->GetEditField(1300)->SetText(NStr(typed.c_str()));
                           dialog.GetPushText(1)->Click();
                       }});
    // The command stands on the left of the "or", so it runs in both cases; its result counts only
    // when a step was typed.
    EXPECT_TRUE(application.HandleMenuCommand(kOptionsCommand) || typed.empty());
    EXPECT_FALSE(steps.HadToCancel());
    return shown;
}
} // namespace

TEST(OptionsProgramGuiTest, TheMassStepSetInOptionsBinsTheNextImportAndSurvivesARestart)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    // Declared outside both blocks, like home, so that it serves the first shell and the restarted
    // one.
    FirstButton answers;
    {
        ShellWindow window(home.Path());
        Application& application = window.App();
        application.GetUserPreferences().lcms.endImportMessage = false;
        RunLoopFor(300ms);
        EXPECT_EQ(RunOptions(application, "0.1"), "0.05") << "a new user's step";
        EXPECT_FLOAT_EQ(application.GetUserPreferences().lcms.importMassStep, 0.1f);

        ASSERT_NO_FATAL_FAILURE(ImportIntoPool(application, {kSample}));
        (void)RunLoopUntil(
            []
            {
                // Looked up again at each poll, since there may be no pool sheet yet. The wait's
                // own result is dropped; the checks after it decide, and the pane count shows the
                // last message box if it fails.
                Sheet* pool = GetImagePoolSheet();
                NDynamicArray<GelPane*> shown;
                if (pool != nullptr)
                    pool->GetAllPanes(shown);
                return shown.GetCount() == 1;
            });
        Sheet* pool = GetImagePoolSheet();
        ASSERT_NE(pool, nullptr);
        NDynamicArray<GelPane*> panes;
        pool->GetAllPanes(panes);
        ASSERT_EQ(panes.GetCount(), 1) << (answers.boxes.empty() ? "" : answers.boxes.back());
        const auto* run = dynamic_cast<const GelMS*>(&panes[0]->GetGel());
        ASSERT_NE(run, nullptr);
        ASSERT_NE(run->GetAxes(), nullptr);
        const ImageAxes::Axis* mz = run->GetAxes()->GetXAxis();
        ASSERT_NE(mz, nullptr);
        // Makes the three sample positions distinct and keeps i + 1 in range; size - 2 is the last
        // index that has a successor.
        ASSERT_GT(mz->GetSize(), 100);
        // Every pixel of the run spans 0.1 in m/z.
        for (const int i : {0, mz->GetSize() / 2, mz->GetSize() - 2})
            EXPECT_NEAR(mz->GetValue(i + 1) - mz->GetValue(i), 0.1, 1e-6) << i;
        // The first shell has to close before the second one starts on the same home folder, so a
        // failure here ends the test.
        ASSERT_TRUE(window.shell->Close());
    }
    {
        ShellWindow window(home.Path());
        RunLoopFor(300ms);
        // Empty text means Cancel, so the step is only read and the page is left as the restart
        // filled it.
        EXPECT_EQ(RunOptions(window.App(), ""), "0.1") << "after the restart";
        const std::filesystem::path shot = OutputFolder() / "options-after-restart.png";
        // Removes a picture left by an earlier run, so that it cannot pass for this one.
        std::filesystem::remove(shot);
        EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
        ASSERT_TRUE(window.shell->Close());
    }
}
