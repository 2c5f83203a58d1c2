/*
 * Checks that panes can ask for frames, change and be deleted in any order without the refresh
 * manager losing or keeping one. Panes made are counted in created and report their end through
 * ended, so the two must agree once all are gone, and the manager's queue, done list and request
 * count must then be empty.
 */
#include "display/RefreshMSImageManager.h"

#include "msrun/Gel.h"

#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

// Fifty panes over one MS image file, driven at random on this (the user-interface) thread
// while the refresh thread reads: requests, scrolls, zooms, the pane under the mouse, hiding
// and deletions, with the idle work pumped between them. Built once more with ThreadSanitizer
// (scripts/test.sh), where any data race fails it.
TEST(RefreshMSImageManagerStress, PanesComeAndGoWhileTheThreadReads)
{
    constexpr int kPanes = 50;
    constexpr int kSteps = 1500;
    TempFolder folder;
    WriteIms(folder / "run.ims", 300, 200);
    IdlePump pump;
    Ptr<Gel> gel = OpenRun(folder / "run.ims");
    ClipView clip(QPoint(64, 48));
    int created = 0;
    int ended = 0;
    std::vector<std::unique_ptr<TestPane>> panes;
    // The null gate leaves the reads unheld, so they overlap the steps freely.
    const auto make = [&]
    {
        ++created;
        return std::make_unique<TestPane>(&clip, *gel, nullptr, &ended);
    };
    for (int i = 0; i < kPanes; ++i)
        panes.push_back(make());

    // The fixed seed repeats the same choices in each run of a build; only the timing of the
    // refresh thread varies.
    std::mt19937 random(35);
    std::uniform_int_distribution<int> pick(0, kPanes - 1);
    std::uniform_int_distribution<int> action(0, 6);
    std::uniform_int_distribution<int> coordinate(-150, 150);
    std::uniform_real_distribution<float> zoom(0.1f, 3.0f);
    TestPane* hovered = nullptr;
    for (int step = 0; step < kSteps; ++step)
    {
        std::unique_ptr<TestPane>& pane = panes[std::size_t(pick(random))];
        switch (action(random))
        {
        case 0:
            pane->SetZoomAndOffset(ZoomScale{zoom(random), zoom(random)},
                                   QPoint(coordinate(random), coordinate(random)));
            break;
        case 1:
            pane->Scroll(pick(random) % 4);
            break;
        case 2:
            // The point runs from 0 to 300 across and -50 to 250 down, so it often lies outside
            // the 64 x 48 clip.
            pane->ZoomAtPoint(QPoint(coordinate(random) + 150, coordinate(random) + 100),
                              ZoomScale{zoom(random), zoom(random)});
            break;
        case 3:
        {
            TestPane* previous = hovered;
            hovered = pane.get();
            NVisualObject::SetHoverView(hovered);
            hovered->PublishViewState();
            // The pane that lost the mouse publishes too, as its state changed as well.
            if (previous != nullptr)
                previous->PublishViewState();
            break;
        }
        case 4:
            pane->ChangeState(pane->IsVisible() ? NVisualObject::kClearVisible
                                                : NVisualObject::kSetVisible);
            break;
        case 5:
            pane->RequestFrame();
            break;
        default:
            // The hover view and the local pointer must let go first, or both would dangle once
            // the pane is replaced.
            if (hovered == pane.get())
            {
                NVisualObject::SetHoverView(nullptr);
                hovered = nullptr;
            }
            pane->FlagForDeletion();
            // The replacement is built before the assignment destroys the old pane, so both exist
            // for a moment.
            pane = make();
            break;
        }
        pump.Pump();
    }
    NVisualObject::SetHoverView(nullptr);
    std::vector<GelPaneMS*> all;
    for (const auto& pane : panes)
        all.push_back(pane.get());
    // Waits for outstanding reads, then pumps once more so that finished work is handled before
    // the panes go.
    pump.WaitForWorker(all);
    pump.Pump();
    for (auto& pane : panes)
    {
        pane->FlagForDeletion();
        pane.reset();
    }
    EXPECT_EQ(ended, created);
    EXPECT_TRUE(RefreshMSImageManager::Get().GetQueue().empty());
    EXPECT_TRUE(RefreshMSImageManager::Get().GetDone().empty());
    EXPECT_EQ(RefreshMSImageManager::Get().GetRequestCount(), 0);
}
