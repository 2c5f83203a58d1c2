#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"

class Gel;
class GelPane;
class NCmd;
class QBaseWindow;
class Sheet;

/// One detection and/or deisotoping run of the second detector's window over a list of panes:
/// which MS-Runs need it, the two phases under their progress windows, and the take-back of a
/// cancelled or failed run. The window keeps one and fills it from its controls. User-interface
/// thread only.
class DetectionRun
{
public:
    /// The commands that name the run's undo records.
    static constexpr int kDetectCommand = 40657;
    static constexpr int kDeisotopeCommand = 40658;
    static constexpr int kDetectAndDeisotopeCommand = 40659;

    bool detectionChecked = true;
    bool deisotopeChecked = true;
    /// The first detector's window: firstDetectorValues detect, through DetectOneMSRun.
    bool firstDetector = false;
    MSDetectionValues firstDetectorValues;
    MSDetectionValues2 detectionValues;
    DeisotopeValues deisotopeValues;
    /// The window's sheet: a run for another sheet does nothing.
    Sheet* sheet = nullptr;
    /// The parent and title of the question about MS-Runs already detected.
    QBaseWindow* parent = nullptr;
    NString title;

    /// Runs the checked phases on panes (all of them in preview mode, else those that
    /// SelectRunsToProcess keeps) for currentSheet. Exceptions pass to the caller, after a
    /// normal run took back what it had stored.
    void RunOnPanes(const NDynamicArray<GelPane*>& panes, Sheet* currentSheet, bool preview);
    /// Splits panes into those to detect (changed detection set, or no peak) and those only to
    /// deisotope; tells the user about the MS-Runs left out and answers whether to go on.
    bool SelectRunsToProcess(const NDynamicArray<GelPane*>& panes,
                             NDynamicArray<GelPane*>& detectList,
                             NDynamicArray<GelPane*>& deisotopeList);
    /// Detects each pane's MS-Run (its selection box in preview mode, else the whole image);
    /// false for another sheet. Without command, 40657 names the records.
    bool Detect(NCmd* command, Sheet* currentSheet, const NDynamicArray<GelPane*>& panes,
                bool preview);
    /// Deisotopes each pane's MS-Run; false for another sheet. Without command, 40658.
    bool Deisotope(NCmd* command, Sheet* currentSheet, const NDynamicArray<GelPane*>& panes,
                   bool preview);

private:
    /// Takes back the run's batch on each MS-Run the run changed, latest first.
    void TakeBack();
    /// The detection set of the run's detector, stamped.
    [[nodiscard]] std::unique_ptr<DetectionParameters> CreateDetectionSet() const;
    /// Warns about, and drops, the panes whose MS-Run has no m/z axis.
    void SkipRunsWithoutMzAxis(NDynamicArray<GelPane*>& panes);

    NDynamicArray<Gel*> m_changed; // MS-Runs whose undo lists got the run's records; not owned
};
