#include "native/XStatusBarProgress.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ScreenGrey.h"
#include "base/NStr.h"
#include "native/XMainFrame.h"
#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

#include <optional>

// A status-bar progress scope's operation holds the user-interface thread, and no loop runs
// until it ends: each refresh must reach the screen by itself. The gauge took its new fill only
// in the toolkit's layout pass, which the operation held up, and showed the position of the
// scope's start throughout.
TEST(XStatusBarProgressGui, TheGaugeShowsEachPositionWhileTheOperationHoldsTheThread)
{
    ShownApplication shown;
    ASSERT_TRUE(RunLoopUntil([&shown] { return shown.frame->IsMapped(); }));
    RunLoopFor(std::chrono::milliseconds(0));
    XStatusBarProgress& bar = shown.frame->GetProgressDisplay();
    std::optional<XStatusBarProgress::Drawn> drawn;
    bar.SetDrawnListener([&drawn](const XStatusBarProgress::Drawn& shownNow) { drawn = shownNow; });

    // From here on no loop runs.
    ShowProgress scope(NStr("Detect Peaks"), NStr("MS-Run 1"), 100, true, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    for (const int position : {25, 50, 75})
    {
        SCOPED_TRACE(position);
        drawn.reset();
        (void)scope.SetPosition(position, -1);
        (void)scope.UpdateDisplay(false);
        ASSERT_TRUE(drawn.has_value()) << "the bar was not drawn";
        EXPECT_EQ(drawn->gaugeValue, position);
        // The display server has done every drawing asked of it before the screen is read.
        shown.frame->Update();
        const wxRect& gauge = drawn->gaugeRect;
        EXPECT_NEAR(FilledShare(ScreenGrey(gauge.x, gauge.y, gauge.width, gauge.height),
                                gauge.width, gauge.height),
                    position / 100.0, 0.1);
    }
}
