/*
 * Checks a range bar that stands in for a dialog's placeholder, once horizontal and once vertical.
 * A subclass counts the committed ranges. The test calls the change handler directly, in turn with
 * the window hidden, shown, and the view deactivated and activated again, so the count after each
 * call tells which states let a commit through. The order matters, as the count and the limits
 * carry over from step to step.
 */
#include "view/RangeControlRootView.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "resources/ResourceRegistry.h"
#include "ui/QDialog.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>

#include <chrono>

// The range bar of a window's placeholder: its control's size, the values between the limits,
// the committed ranges while the window is shown and the view active.
using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

constexpr int kBarDialogId = 7981;
constexpr int kHorizontalId = 1100;
constexpr int kVerticalId = 1101;

// clang-format off
const DialogTemplate kBarDialog{
    kBarDialogId, "Bars", 8, "MS Sans Serif", 200, 150, DialogFlag::kSysMenu,
    {
        {Static, 0, 0, kHorizontalId, "", 7, 7, 150, 10},
        {Static, 0, 0, kVerticalId, "", 170, 7, 10, 120},
        {Button, 1, ControlFlag::kTabStop, 1, "OK", 143, 129, 50, 14},
    }};
// clang-format on

const bool s_registered = []
{
    // The registry is given the template's address; the template is constructed earlier in this
    // file and lives as long as the program.
    ResourceRegistry::AddDialog(&kBarDialog);
    return true;
}();

/// Counts the committed ranges.
class CountingBar : public RangeControlRootView
{
public:
    using RangeControlRootView::RangeControlRootView;
    int committed = 0;

protected:
    // Reached through OnRangeChanged when a commit is let through; the test reads the count to see
    // which calls were.
    void OnRangeCommitted() override { ++committed; }
};
} // namespace

TEST(RangeControlRootViewGuiTest, BarMapsItsRangeBetweenTheLimitsAndCommitsWhileShown)
{
    ShownApplication shown;
    QDialog dialog(QWindowResource(kBarDialogId), nullptr, QApplication::Get(), false, nullptr);
    auto* bar = new CountingBar(dialog, QResource(kHorizontalId), true);
    auto* side = new CountingBar(dialog, QResource(kVerticalId), false);
    const QPoint size = bar->GetSize();
    // The control takes the view's full length and a fixed thickness, whatever the placeholder
    // measures across.
    EXPECT_EQ(bar->GetControl().GetSize(), QPoint(size.x, RangeControlRootView::kThickness));
    EXPECT_EQ(side->GetControl().GetSize(), QPoint(RangeControlRootView::kThickness,
                                                   side->GetSize().y));
    EXPECT_FALSE(side->GetControl().IsHorizontal());
    // Neither limit can be -1 here, so the checks show that GetLimits wrote both.
    double low = -1.0;
    double high = -1.0;
    EXPECT_TRUE(bar->GetLimits(low, high));
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 1.0);
    EXPECT_TRUE(bar->IsActive());
    EXPECT_FALSE(bar->IsRangeShown());

    bar->SetLimits(100.0, 200.0);
    bar->SetRange(0.25, 0.5, false);
    EXPECT_TRUE(bar->IsRangeShown());
    double first = 0.0;
    double second = 0.0;
    bar->GetValues(first, second);
    // The range is given as fractions of the span between the limits: 100 + 0.25 * 100 = 125, and
    // 100 + 0.5 * 100 = 150.
    EXPECT_DOUBLE_EQ(first, 125.0);
    EXPECT_DOUBLE_EQ(second, 150.0);

    // Committed only while the window is shown and the view active.
    bar->OnRangeChanged(RangeControlListener::kCommitted, 0);
    EXPECT_EQ(bar->committed, 0) << "the window is hidden";
    dialog.Show();
    ASSERT_TRUE(RunLoopUntil([&] { return dialog.IsVisible(); }, 2000ms));
    // A change that is still being dragged is not a commit, even with the window shown and the
    // view active.
    bar->OnRangeChanged(RangeControlListener::kDragging, 0);
    EXPECT_EQ(bar->committed, 0);
    bar->OnRangeChanged(RangeControlListener::kCommitted, 0);
    EXPECT_EQ(bar->committed, 1);
    bar->Deactivate();
    EXPECT_FALSE(bar->GetControl().IsActive());
    bar->OnRangeChanged(RangeControlListener::kCommitted, 0);
    EXPECT_EQ(bar->committed, 1);
    EXPECT_TRUE(bar->GetLimits(low, high));
    // The upper limit was 200 before Deactivate, so 1.0 shows the return to the default span of 0
    // to 1.
    EXPECT_EQ(high, 1.0) << "deactivation resets the limits";
    bar->Activate();
    bar->OnRangeChanged(RangeControlListener::kCommitted, 0);
    // Activating makes commits count again; the one sent while inactive is not made up for, or
    // this would be 3.
    EXPECT_EQ(bar->committed, 2);

    // Unsetting keeps the flag of a range once shown; the bar shows none.
    bar->SetRange(-1.0, -1.0, true);
    EXPECT_FALSE(bar->GetControl().IsRangeSet());
    EXPECT_TRUE(bar->IsRangeShown());
    RunLoopFor(200ms);
    dialog.Hide();
    // The views are deleted while the dialog they were created on still exists.
    delete side;
    delete bar;
}
