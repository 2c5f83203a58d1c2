/*
 * Implements OptionsRefresh for tests without refreshing anything: each request appends a short
 * text to calls, so a test can compare the whole sequence, order included, with a Calls list. The
 * two const queries record nothing and answer from gridLines and runs, which the test sets.
 */
#pragma once

#include "app/OptionsRefresh.h"

#include <string>
#include <vector>

/// Records what the pages ask the image area, the sheets and the windows to refresh.
class RecordingRefresh : public OptionsRefresh
{
public:
    void RelayoutCurrentSheet() override { calls.push_back("current sheet"); }
    void RelayoutAllStacks() override { calls.push_back("stacks"); }
    void SetPaneOrientation(bool inverted) override
    {
        calls.push_back(inverted ? "panes vertical" : "panes horizontal");
    }
    void SetPlotWindowsOrientation(bool inverted) override
    {
        calls.push_back(inverted ? "plots vertical" : "plots horizontal");
    }
    void InvalidateImageArea() override { calls.push_back("image area"); }
    [[nodiscard]] bool GridLinesShown() const override { return gridLines; }
    void ReapplyDualColor() override { calls.push_back("dual colour"); }
    // The colour is recorded only when backgroundChanged is true: red 255, green 128, blue 0 gives
    // "plot background 255,128,0". Otherwise background is ignored and the entry is "plot grids".
    void RefreshPlotReports(bool backgroundChanged, const QColor& background) override
    {
        calls.push_back(backgroundChanged ? "plot background " + std::to_string(background.red) +
                                                "," + std::to_string(background.green) + "," +
                                                std::to_string(background.blue)
                                          : "plot grids");
    }
    void RefreshAllReports() override { calls.push_back("reports"); }
    void RecomputePeakMeasures() override { calls.push_back("measures"); }
    void RefreshAnnotationReports() override { calls.push_back("annotation reports"); }
    void GetOpenRuns(NDynamicArray<Gel*>& out) const override
    {
        // Empties the caller's array first, so the answer holds exactly the entries of runs.
        out.SetCount(0);
        for (Gel* run : runs)
            (void)out.Add(run);
    }

    bool gridLines = false;
    // Not owned: the test keeps these runs alive as long as they may be asked for.
    std::vector<Gel*> runs;
    std::vector<std::string> calls;
};
using Calls = std::vector<std::string>;
