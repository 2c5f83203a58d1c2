#pragma once

#include "msrun/SpotsUndo.h"

#include <memory>

class DetectionParameters;
class Gel;

/// The undo record of all the peaks of an MS-Run: captures every peak of its MS-Run when
/// pushed.
class AllSpotsUndo : public SpotsUndo
{
public:
    explicit AllSpotsUndo(NCmd* command) : SpotsUndo(command) {}

    void SaveState() override;

    /// The creation function for RecordUndoForEachGel.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);
};

/// The undo record of a detection run on one MS-Run: the former peaks, captured when made, then
/// the detected ones stated absent; applying it also exchanges the MS-Run's detection set with
/// the one of the other side (the former set on undo, the run's on redo).
class SpotsDetectionUndo : public AllSpotsUndo
{
public:
    /// Captures every present peak of gel and a copy of its detection set.
    SpotsDetectionUndo(NCmd* command, Gel& gel);
    ~SpotsDetectionUndo() override;

    void SaveState() override {}
    /// Swaps the peaks, then the detection sets.
    void Apply() override;

    /// After the detected peaks were installed: states each of them absent (the last first) so
    /// that undoing removes them.
    void AddNewPeaks(Gel& gel);

private:
    std::unique_ptr<DetectionParameters> m_set; // the set to install on the next apply; or none
};

/// With a command, pushes on gel's undo list a SpotsDetectionUndo of its present peaks and
/// answers it (owned by the list); null without a command.
SpotsDetectionUndo* RecordDetectionUndo(NCmd* command, Gel& gel);
