/*
 * Opens an analysis-set sheet on three classes of two runs each and lets the event loop run until
 * the panes have drawn. It then saves a picture and checks each class's stack for its pane count
 * and colour. Project and sheet live in an inner block, so they are gone before the window is
 * deleted, and pending callbacks are run between the steps of the teardown.
 */
#include "sheets/MatchSetSheet.h"

#include "display/GelPane.h"
#include "display/RefreshMSImageManager.h"
#include "native/XRootPane.h"
#include "project/NClass.h"
#include "sheets/GelStackPane.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "view/DisplayPalettes.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "MSRunFixtures.h"
#include "TestOutput.h"
#include "WindowShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// An analysis-set sheet of three classes in a window under Xvfb: one stack per class, each
// drawn in its class's colour for the sheet.
TEST(AnalysisSetSheetGuiTest, EachClassHasAStackDrawnInItsColour)
{
    ShownApplication shown;
    TestCommandHost commands;
    // The palettes and the colour table are built before the first sheet opens and released as the
    // very last step, after the window is gone.
    BuildPalettes();
    BuildColourTable();
    GelPane::InstallFactory();
    auto* window = new QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false);
    window->SetSize(QPoint(660, 420));
    auto* manager = new SheetsManager(*window, QPoint(0, 0), QPoint(640, 400)); // the window's
    window->Show();
    {
        ProjectInFolder files;
        NPopulation* root = files.AddRoot("A");
        NClass& top = root->GetRootData()->GetClassRoot();
        NDynamicArray<NClass*> classes;
        std::uint32_t seed = 3;
        for (const char* name : {"Treated", "Control", "Blank"})
        {
            NClass* made = top.CreateChild(NStr(name), NStr(""), Tree<NClass>::kLast, false);
            for (int run = 0; run < 2; ++run)
            {
                const std::string file = std::string(name) + std::to_string(run);
                // Each run first becomes a leaf of the root match set and is then added to its
                // class, so class and match set refer to the same leaf.
                NPopulationLeaf* leaf = NPopulation::AddMSRun(
                    root, AddImage(files, file, seed++), Tree<NPopulation>::kLast, false);
                ASSERT_NE(leaf, nullptr);
                (void)made->AddGel(leaf, Tree<NClass>::kLast);
            }
            (void)classes.Add(made);
        }
        AnalysisSetSheet* sheet = OpenAnalysisSetSheet(NStr("Classes"), classes);
        ASSERT_NE(sheet, nullptr);
        // Until every pane shows its frame.
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                // Callbacks and finished frames are handed on by hand in each round, before the
                // panes are asked for their state.
                RunDelayedCallbacks();
                RefreshMSImageManager::Get().InstallFinishedFrames();
                NDynamicArray<GelPane*> panes;
                sheet->GetAllPanes(panes);
                for (GelPane* pane : panes)
                    if (pane->GetDisplayImage() == nullptr || pane->HasPendingFrame() ||
                        pane->GetState() != GelPaneMS::kIdle)
                        return false;
                // Three classes with two runs each make six panes. Without this count, a sheet
                // that has no panes yet would pass the loop above and end the wait too early.
                return panes.GetCount() == 6;
            }));
        RunLoopFor(100ms);
        static_cast<XRootPane*>(manager->GetPeer())->GetWindow()->Update();
        EXPECT_TRUE(SaveClientShot(*window, OutputFolder() / "analysis-set-sheet.png"));

        // A set keeps equal values once, so three entries at the end prove that no two stacks
        // share a colour.
        std::set<std::uint32_t> colours;
        for (NClass* cls : classes)
        {
            SCOPED_TRACE(Text(cls->GetName()));
            GelStackPane* stack = sheet->FindStackByName(cls->GetName());
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->GetPaneCount(), 2);
            EXPECT_EQ(stack->GetColour(), cls->GetColour(sheet).ToRGB());
            colours.insert(stack->GetColour());
        }
        EXPECT_EQ(colours.size(), 3u) << "three different colours";
        EXPECT_EQ(classes[0]->GetColour(sheet), QColor(0, 0, 255)) << "the cycle starts again";
        // The sheet goes while the classes and the project it shows still exist; both end with
        // this block.
        delete sheet;
    }
    // Runs what the deleted sheet may have left queued before its window goes too.
    RunDelayedCallbacks();
    delete window; // with the sheets manager
    RunLoopFor(50ms);
    RunDelayedCallbacks();
    QDelayedCallbackManager::Get().DeleteAll();
    SetCommandTarget(nullptr);
    ReleasePalettesAndColours();
}
