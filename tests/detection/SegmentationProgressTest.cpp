/*
 * Checks how SegmentationProgress turns runs, steps and sub-steps into one position from 0 to 100,
 * and which message goes with it. A table of actions drives a single progress object, so each
 * entry builds on the state left by those before it. A second test covers the exception that
 * stands for a cancel by the user.
 */
#include "detection/SegmentationProgress.h"

#include "ui/ShowProgress.h"

#include <gtest/gtest.h>

TEST(SegmentationProgress, PositionOverRunsStepsAndSubSteps)
{
    EXPECT_EQ(SegmentationProgress::GetCurrent(), nullptr);
    {
        SegmentationProgress progress(NStr("Peaks detection"), 4, false);
        EXPECT_EQ(SegmentationProgress::GetCurrent(), &progress);
        EXPECT_STREQ(progress.GetScope().GetTitle().GetText(), "Peaks detection");
        EXPECT_EQ(progress.GetScope().GetStepCount(), 100);
        struct Step
        {
            const char* what;
            // A plain function pointer is enough, since the lambdas below capture nothing and work
            // on the progress they are given.
            void (*act)(SegmentationProgress&);
            int position;
            const char* message;
        };
        // Four runs take 25 each. The first has 2 steps of 12.5, so half of the first step is
        // 6.25, shown as 6, and the second step starts at 12.5, shown as 12: fractions are cut
        // off. The run with 0 steps still uses up its share, so the third starts at 50, and its
        // only step ends at 75.
        const Step steps[] = {
            {"first run", [](SegmentationProgress& p) { p.BeginRun(NStr("A"), 2); }, 0, "'A'"},
            {"first step", [](SegmentationProgress& p) { p.BeginStep(NStr("Detecting..."), 10); },
             0, "'A': Detecting..."},
            {"half", [](SegmentationProgress& p) { p.SetSubPosition(5); }, 6, "'A': Detecting..."},
            {"second step", [](SegmentationProgress& p) { p.BeginStep(NStr("Deisotoping..."), 0); },
             12, "'A': Deisotoping..."},
            {"third run", [](SegmentationProgress& p)
             {
                 p.BeginRun(NStr("B"), 0);
                 p.BeginRun(NStr("C"), 1);
             },
             50, "'C'"},
            {"its step done", [](SegmentationProgress& p)
             {
                 p.BeginStep(NStr("x"), 3);
                 p.SetSubPosition(3);
             },
             75, "'C': x"},
        };
        for (const Step& step : steps)
        {
            step.act(progress);
            EXPECT_EQ(progress.GetPosition(), step.position) << step.what;
            EXPECT_EQ(progress.GetScope().GetCurrentStep(), step.position) << step.what;
            EXPECT_STREQ(progress.GetScope().GetMessage().GetText(), step.message) << step.what;
        }
    }
    // The current object is tied to the scope: once the block ends, neither the progress nor the
    // display scope beneath it may stay registered.
    EXPECT_EQ(SegmentationProgress::GetCurrent(), nullptr);
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
}

TEST(SegmentationProgress, CancelIsAnAbortWithItsOwnMessage)
{
    const SegmentationProgress::CancelException cancel;
    NString text;
    cancel.GetTitle(text);
    EXPECT_STREQ(text.GetText(), "User Interruption");
    cancel.GetMessage(text);
    EXPECT_STREQ(text.GetText(), "Peak detection was cancelled by the user.");
    try
    {
        throw SegmentationProgress::CancelException();
    }
    catch (const QAbortException& e)
    {
        // Code that catches only the general abort also receives the cancel, and by reference the
        // object keeps its own type.
        EXPECT_NE(dynamic_cast<const SegmentationProgress::CancelException*>(&e), nullptr);
    }
}
